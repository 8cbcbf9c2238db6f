// AnotherName ::= SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }
// GeneralName ::= CHOICE { otherName [0] AnotherName, rfc822Name [1] IA5String,
//                          dNSName [2] IA5String, uniformResourceIdentifier [6] IA5String }
// GeneralNames ::= SEQUENCE SIZE (1..MAX) OF GeneralName
//
// Callers see a name as a kind (GENERAL_NAME_*) and a text; the two private kinds are
// otherNames whose value is a UTF8String.
#ifndef QVX_X509_GENERAL_NAME_H
#define QVX_X509_GENERAL_NAME_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_string.h"
#include "quorvex/x509.h"

namespace qvx {

class AnotherName
    : public Structure<AnotherName, Interfaces<E_NO_INTERFACE, Answer<IAnotherName, IID_ANOTHER_NAME>>> {
 public:
  AnotherName() {
    Component(typeId_);
    Component(value_, ExplicitTag(0));
  }

  uint32_t QVX_CALL GetTypeId(char* out, uint32_t* outLength) override { return typeId_.GetText(out, outLength); }
  uint32_t QVX_CALL SetTypeId(const char* text) override { return typeId_.SetText(text); }
  uint32_t QVX_CALL GetValueAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return value_.GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetValueInto(IElement* element) override { return value_.DecodeInto(element); }
  uint32_t QVX_CALL SetValueFrom(IElement* element) override { return value_.SetFrom(element); }

  const ObjectIdentifierCodec& typeId() const { return typeId_; }

 private:
  Member<AsnObjectIdentifier> typeId_;
  Member<AsnAny> value_;
};

// A general name read for the caller: its kind and its text. The string holding the text
// is kept alive by `holder`.
struct GeneralNameText {
  int32_t kind = 0;
  Ref<IElement> holder;
  const Utf16Text* text = nullptr;
};

class GeneralName : public Object<GeneralName, ChoiceCodec, Interfaces<E_NO_INTERFACE, Answer<IGeneralName, IID_GENERAL_NAME>>> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

  GeneralName();

  // text (when given) gets the name and its terminator.
  uint32_t QVX_CALL GetName(int32_t* kind, char16_t* text) override;
  // The old selection stays until the new name is complete.
  uint32_t QVX_CALL SetName(int32_t kind, const char16_t* text) override;

  // The kind and, withText, the text without copying it; E_ABSENT without a selection,
  // E_BAD_VALUE for an otherName of a type this library does not know.
  uint32_t Read(GeneralNameText* out, bool withText) const;
};

class GeneralNames
    : public Structure<GeneralNames, Interfaces<E_NO_INTERFACE, Answer<IGeneralNames, IID_GENERAL_NAMES>>, SequenceOfCodec> {
 public:
  GeneralNames() {
    SetItemKind(&Create<GeneralName>, 0);
    minSize = 1;
  }

  uint32_t QVX_CALL GetCount(int32_t* out) override;
  // Texts are in the code page; names longer than ansi::kMaxLength are refused both ways.
  uint32_t QVX_CALL GetName(int32_t index, int32_t* kind, char* text, int32_t* length) override;
  uint32_t QVX_CALL AddName(int32_t kind, const char* text) override { return InsertName(kind, text, ItemCount()); }
  uint32_t QVX_CALL InsertName(int32_t kind, const char* text, int32_t index) override;
  uint32_t QVX_CALL RemoveName(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL Clear() override { return ClearItems(); }

  GeneralName* At(int32_t index) const { return static_cast<GeneralName*>(Item(index)); }
};

}  // namespace qvx

#endif

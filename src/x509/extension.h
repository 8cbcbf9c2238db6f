// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE,
//                          extnValue OCTET STRING }
// Extensions ::= SEQUENCE OF Extension, here of ExtensionDocument: extensions whose values
// become typed objects through the extension registry.
#ifndef QVX_X509_EXTENSION_H
#define QVX_X509_EXTENSION_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/x509.h"

namespace qvx {

// The extension structure and IExtension, for the plain class and the document class. Its
// operations also serve the document interface's slots of the same name.
template <class Self, class Map>
class ExtensionBase : public Structure<Self, Map> {
 public:
  ExtensionBase() {
    this->Component(extnId_);
    this->Component(critical_, 0, kAbsent);
    this->Component(extnValue_);
  }

  uint32_t QVX_CALL GetExtnId(char* out, uint32_t* outLength) override { return extnId_.GetText(out, outLength); }
  uint32_t QVX_CALL SetExtnId(const char* text) override { return extnId_.SetText(text); }
  // An absent flag is FALSE, whatever an earlier decode or set left in the BOOLEAN.
  uint32_t QVX_CALL GetCritical(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    if (!this->IsPresent(critical_.element())) {
      *out = 0;
      return E_OK;
    }
    return critical_.GetValue(out);
  }
  // FALSE is the DEFAULT and never written; a decoded explicit FALSE stays until this is called.
  uint32_t QVX_CALL SetCritical(int32_t value) override {
    this->SetPresence(critical_.element(), value != 0);
    return critical_.SetValue(value);
  }
  uint32_t QVX_CALL GetValue(uint8_t* out, uint32_t* outLength) override { return extnValue_.GetBytes(out, outLength); }
  uint32_t QVX_CALL GetValueAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return extnValue_.GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetValueInto(IElement* element) override { return extnValue_.DecodeInto(element); }
  uint32_t QVX_CALL SetValue(const uint8_t* data, uint32_t length) override { return extnValue_.SetBytes(data, length); }
  uint32_t QVX_CALL SetValueFrom(IElement* element) override { return extnValue_.SetFrom(element); }

  const ObjectIdentifierCodec& extnId() const { return extnId_; }
  const Octets& value() const { return extnValue_.octets(); }

 protected:
  Member<AsnObjectIdentifier> extnId_;
  Member<AsnBoolean> critical_;
  Member<AsnOctetString> extnValue_;
};

class Extension : public ExtensionBase<Extension, Interfaces<E_NO_INTERFACE, Answer<IExtension, IID_EXTENSION>>> {};

class ExtensionDocument
    : public ExtensionBase<ExtensionDocument, Interfaces<E_NO_INTERFACE, Answer<IExtensionDocument, IID_EXTENSION_DOCUMENT>,
                                                         Answer<IExtension, IID_EXTENSION>>> {
 public:
  uint32_t QVX_CALL IsKnownType(int32_t* out) override;
  uint32_t QVX_CALL GetTypeId(uint32_t* out) override;
  // Unregistered extnID: E_UNKNOWN_TYPE; the value must decode from all of extnValue.
  uint32_t QVX_CALL GetTypedValue(void** out) override;
  uint32_t QVX_CALL GetValueBlob(Blob* blob) override;
  uint32_t QVX_CALL SetTypedValue(IUnknown* value) override;
  uint32_t QVX_CALL SetValueBlob(const Blob* blob) override;
};

class Extensions
    : public Structure<Extensions, Interfaces<E_NO_INTERFACE, Answer<IExtensions, IID_EXTENSIONS>>, SequenceOfCodec> {
 public:
  Extensions() { SetItemKind(&Create<ExtensionDocument>, 0); }

  uint32_t QVX_CALL GetCount(int32_t* out) override;
  uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) override;
  uint32_t QVX_CALL AddExtension(uint32_t typeId, int32_t critical, IUnknown* value) override {
    return InsertExtension(ItemCount(), typeId, critical, value);
  }
  // index equal to the count appends.
  uint32_t QVX_CALL InsertExtension(int32_t index, uint32_t typeId, int32_t critical, IUnknown* value) override;
  uint32_t QVX_CALL RemoveExtension(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL Clear() override { return ClearItems(); }
};

}  // namespace qvx

#endif

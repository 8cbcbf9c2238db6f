// SubjectDirectoryAttributes ::= SEQUENCE OF Attribute   -- no SIZE bound: an empty list is 30 00
// Generic access by index, registry id and type text, and the four national code attributes,
// each treated as one optional PrintableString.
#ifndef QVX_VALUES_DIRECTORY_ATTRIBUTES_H
#define QVX_VALUES_DIRECTORY_ATTRIBUTES_H

#include "quorvex/ids.h"
#include "quorvex/values.h"
#include "values/value_support.h"
#include "x509/attribute.h"

namespace qvx {

// A national code attribute: its attribute registry id and its longest text.
struct NationalCode {
  uint32_t id;
  uint32_t longest;
};

class SubjectDirectoryAttributes
    : public ValueList<SubjectDirectoryAttributes, AttributeDocument,
                       Interfaces<E_NO_INTERFACE, Answer<ISubjectDirectoryAttributes, IID_SUBJECT_DIRECTORY_ATTRIBUTES,
                                                         IID_SUBJECT_DIRECTORY_ATTRIBUTES_2>>> {
 public:
  static constexpr NationalCode kCode1 = {ATTR_NATIONAL_CODE_1, NATIONAL_CODE_1_MAX};
  static constexpr NationalCode kCode2 = {ATTR_NATIONAL_CODE_2, NATIONAL_CODE_2_MAX};
  static constexpr NationalCode kCode3 = {ATTR_NATIONAL_CODE_3, NATIONAL_CODE_3_MAX};
  static constexpr NationalCode kCode4 = {ATTR_NATIONAL_CODE_4, NATIONAL_CODE_4_MAX};

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetCount(int32_t* out) override { return CountOut(out); }
  uint32_t QVX_CALL GetAttribute(int32_t index, IAttributeDocument** out) override;
  uint32_t QVX_CALL GetAttributeById(uint32_t id, int32_t occurrence, IAttributeDocument** out) override;
  uint32_t QVX_CALL GetAttributeByType(const char* type, int32_t occurrence, IAttributeDocument** out) override;
  uint32_t QVX_CALL CountById(uint32_t id, int32_t* out) override;
  uint32_t QVX_CALL CountByType(const char* type, int32_t* out) override;
  uint32_t QVX_CALL FindById(uint32_t id, int32_t occurrence, int32_t* outIndex) override;
  uint32_t QVX_CALL FindByType(const char* type, int32_t occurrence, int32_t* outIndex) override;
  uint32_t QVX_CALL AddAttribute(IUnknown* attribute) override { return InsertAttribute(ItemCount(), attribute); }
  uint32_t QVX_CALL InsertAttribute(int32_t index, IUnknown* attribute) override;
  uint32_t QVX_CALL RemoveAttribute(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllAttributes() override { return ClearItems(); }

  uint32_t QVX_CALL HasCode2(int32_t* out) override { return HasCode(kCode2, out); }
  uint32_t QVX_CALL GetCode2(char16_t* out) override { return GetCode(kCode2, out); }
  uint32_t QVX_CALL SetCode2(const char16_t* text) override { return SetCode(kCode2, text); }
  uint32_t QVX_CALL RemoveCode2() override { return RemoveCode(kCode2); }
  uint32_t QVX_CALL HasCode1(int32_t* out) override { return HasCode(kCode1, out); }
  uint32_t QVX_CALL GetCode1(char16_t* out) override { return GetCode(kCode1, out); }
  uint32_t QVX_CALL SetCode1(const char16_t* text) override { return SetCode(kCode1, text); }
  uint32_t QVX_CALL RemoveCode1() override { return RemoveCode(kCode1); }
  uint32_t QVX_CALL HasCode3(int32_t* out) override { return HasCode(kCode3, out); }
  uint32_t QVX_CALL GetCode3(char16_t* out) override { return GetCode(kCode3, out); }
  uint32_t QVX_CALL SetCode3(const char16_t* text) override { return SetCode(kCode3, text); }
  uint32_t QVX_CALL RemoveCode3() override { return RemoveCode(kCode3); }
  uint32_t QVX_CALL HasCode4(int32_t* out) override { return HasCode(kCode4, out); }
  uint32_t QVX_CALL GetCode4(char16_t* out) override { return GetCode(kCode4, out); }
  uint32_t QVX_CALL SetCode4(const char16_t* text) override { return SetCode(kCode4, text); }
  uint32_t QVX_CALL RemoveCode4() override { return RemoveCode(kCode4); }

 private:
  // The index of the attribute numbered occurrence among those whose type text is type
  // exactly; E_NOT_FOUND when there are fewer. Attributes whose type cannot be read match
  // nothing, as in the searches of the other attribute and extension lists.
  uint32_t Nth(const char* type, int32_t occurrence, int32_t* outIndex) const;
  // The first attribute of the code (-1 when there is none) and how many there are.
  uint32_t Locate(const NationalCode& code, int32_t* outFirst, int32_t* outCount) const;

  uint32_t HasCode(const NationalCode& code, int32_t* out) const;
  uint32_t GetCode(const NationalCode& code, char16_t* out) const;
  // The new text is checked and made a value before the old one is touched.
  uint32_t SetCode(const NationalCode& code, const char16_t* text);
  uint32_t RemoveCode(const NationalCode& code);
};

}  // namespace qvx

#endif

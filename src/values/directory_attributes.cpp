/*
 * Searches and edits a list of attributes, either generically or through the national code
 * helpers. The id and type searches end in Nth, which yields an index that GetAttribute turns into
 * an interface pointer. The code helpers instead start with Locate, whose count decides the
 * outcome: reading, replacing or removing a code needs an unambiguous match, so several attributes
 * of one code are refused with E_BAD_VALUE.
 */
#include "values/directory_attributes.h"

#include <cstring>

#include "x509/registry_documents.h"
#include "x509/x509_support.h"

namespace qvx {

uint32_t SubjectDirectoryAttributes::Nth(const char* type, int32_t occurrence, int32_t* outIndex) const {
  if (type == nullptr || outIndex == nullptr || occurrence < 0) return E_INVALID_ARG;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    x509::OidText text;
    if (x509::ReadItemType(Item(i), Registry::kAttributes, &text) != E_OK || std::strcmp(text.text, type) != 0) {
      continue;
    }
    // Occurrences count from 0, and only matches use them up. With matches at indexes 2 and 5 and
    // occurrence 1, index 2 lowers the counter to 0 and index 5 is returned. When the loop runs
    // out, outIndex is left unwritten.
    if (occurrence-- == 0) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_NOT_FOUND;
}

uint32_t SubjectDirectoryAttributes::Locate(const NationalCode& code, int32_t* outFirst, int32_t* outCount) const {
  return x509::LocateById(*this, Registry::kAttributes, code.id, outFirst, outCount);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::GetAttribute(int32_t index, IAttributeDocument** out) {
  if (out == nullptr || !ValidIndex(index)) return E_INVALID_ARG;
  AttributeDocument* attribute = At(index);
  if (attribute == nullptr) return E_NO_MEMORY;
  // Going through QueryInterface gives the caller a reference of its own, to be released by the
  // caller.
  return attribute->QueryInterface(IID_ATTRIBUTE_DOCUMENT, reinterpret_cast<void**>(out));
}

uint32_t QVX_CALL SubjectDirectoryAttributes::GetAttributeById(uint32_t id, int32_t occurrence,
                                                               IAttributeDocument** out) {
  int32_t index = -1;
  uint32_t rc = FindById(id, occurrence, &index);
  // A null out is noticed only in GetAttribute, so a failed search reports its own error first.
  return rc != E_OK ? rc : GetAttribute(index, out);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::GetAttributeByType(const char* type, int32_t occurrence,
                                                                 IAttributeDocument** out) {
  int32_t index = -1;
  uint32_t rc = FindByType(type, occurrence, &index);
  return rc != E_OK ? rc : GetAttribute(index, out);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::CountById(uint32_t id, int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t first = -1;
  return x509::LocateById(*this, Registry::kAttributes, id, &first, out);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::CountByType(const char* type, int32_t* out) {
  if (type == nullptr || out == nullptr) return E_INVALID_ARG;
  int32_t first = -1;
  x509::LocateByType(*this, Registry::kAttributes, type, &first, out);
  return E_OK;
}

uint32_t QVX_CALL SubjectDirectoryAttributes::FindById(uint32_t id, int32_t occurrence, int32_t* outIndex) {
  const RegistryRow* row = FindRegistryRowById(Registry::kAttributes, id);
  // The id is turned into its OID text so that both searches share Nth. An id outside the registry
  // is E_INVALID_ARG, while a registered one with too few matches is E_NOT_FOUND.
  if (row == nullptr) return E_INVALID_ARG;
  return Nth(row->oid, occurrence, outIndex);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::FindByType(const char* type, int32_t occurrence, int32_t* outIndex) {
  return Nth(type, occurrence, outIndex);
}

uint32_t QVX_CALL SubjectDirectoryAttributes::InsertAttribute(int32_t index, IUnknown* attribute) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(attribute, &element);
  return rc != E_OK ? rc : InsertChecked(element.get(), index);
}

uint32_t SubjectDirectoryAttributes::HasCode(const NationalCode& code, int32_t* out) const {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t count = 0, index = -1;
  uint32_t rc = Locate(code, &index, &count);
  // Duplicates still answer 1 here, although GetCode, SetCode and RemoveCode refuse them. On a
  // failed lookup out is not written.
  if (rc == E_OK) *out = count != 0 ? 1 : 0;
  return rc;
}

uint32_t SubjectDirectoryAttributes::GetCode(const NationalCode& code, char16_t* out) const {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t count = 0, index = -1;
  uint32_t rc = Locate(code, &index, &count);
  if (rc != E_OK) return rc;
  if (count == 0) return E_NOT_FOUND;
  // The index is used only when exactly one attribute matched; picking the first of several would
  // hide the ambiguity.
  if (count > 1) return E_BAD_VALUE;
  AttributeDocument* attribute = At(index);
  if (attribute == nullptr) return E_NO_MEMORY;
  // The code is treated as a single text, so an attribute with no value or with several is refused
  // too.
  if (attribute->ValueCount() != 1) return E_BAD_VALUE;
  Ref<IString> value;
  rc = attribute->GetTypedValue(0, value.out_void());
  if (rc != E_OK) return rc;
  // Measured first: a text longer than the code's (a decoded one can be) is not copied.
  uint32_t length = 0;
  rc = value->GetText(nullptr, &length);
  if (rc != E_OK) return rc;
  // The caller passes no buffer size, so this limit is the only bound on the copy: out must have
  // room for longest + 1 units, 11 for a code whose longest is 10.
  if (length > code.longest + 1) return E_BAD_VALUE;
  return value->GetText(out, &length);
}

uint32_t SubjectDirectoryAttributes::SetCode(const NationalCode& code, const char16_t* text) {
  if (text == nullptr) return E_INVALID_ARG;
  uint32_t units = 0;
  if (!MeasureBelow(text, code.longest + 1, &units)) return E_INVALID_ARG;
  int32_t count = 0, index = -1;
  uint32_t rc = Locate(code, &index, &count);
  if (rc != E_OK) return rc;
  if (count > 1) return E_BAD_VALUE;
  // The new value first: a text outside PrintableString changes nothing.
  Ref<IElement> element;
  // NewAttributeValue also reports which interface the new value answers to. The IString obtained
  // with it refers to the same element, so SetText fills the value that is attached below.
  uint32_t valueIid = 0;
  rc = NewAttributeValue(code.id, element.out(), &valueIid);
  if (rc != E_OK) return rc;
  Ref<IString> value;
  rc = element->QueryInterface(valueIid, value.out_void());
  if (rc == E_OK) rc = value->SetText(text);
  if (rc != E_OK) return rc;
  if (count == 1) {
    AttributeDocument* attribute = At(index);
    if (attribute == nullptr) return E_NO_MEMORY;
    // Clearing drops every old value, so an attribute that held several ends up with the single
    // one GetCode requires. The attribute keeps its place in the list.
    rc = attribute->ClearValues();
    return rc != E_OK ? rc : attribute->AddTypedValue(value.get());
  }
  // A new attribute joins the list only with its value, so the list stays encodable.
  Ref<IAttributeDocument> attribute;
  rc = NewAttributeDocument(code.id, attribute.out());
  if (rc == E_OK) rc = attribute->AddTypedValue(value.get());
  return rc != E_OK ? rc : AddAttribute(attribute.get());
}

uint32_t SubjectDirectoryAttributes::RemoveCode(const NationalCode& code) {
  int32_t count = 0, index = -1;
  uint32_t rc = Locate(code, &index, &count);
  if (rc != E_OK) return rc;
  if (count == 0) return E_NOT_FOUND;
  if (count > 1) return E_BAD_VALUE;
  // The whole attribute goes, not just its value, so HasCode answers 0 afterwards.
  return RemoveAt(index);
}

}  // namespace qvx

/*
 * Finds attributes in a set by registry id, and reads or replaces the single typed value one of
 * them holds. An id is first turned into its OID text and then handed to the by-type search, so
 * lookups by id and by type share one matching rule. Reading runs from FindOnly through
 * AttributeAt to the typed value. Replacing takes Prepare and then, for an attribute already in
 * the set, Commit; between the two calls that attribute holds its old values and the new one
 * together.
 */
#include "documents/attribute_shortcuts.h"

#include <utility>

#include "frame/registry.h"
#include "x509/registry_documents.h"

namespace qvx {
namespace attribute_shortcuts {
namespace {

// The OID text of registry row id; no such row: E_INVALID_ARG.
uint32_t OidOf(uint32_t id, const char** out) {
  const RegistryRow* row = FindRegistryRowById(Registry::kAttributes, id);
  if (row == nullptr) return E_INVALID_ARG;
  *out = row->oid;
  return E_OK;
}

}  // namespace

uint32_t CountById(const CollectionCodec& set, uint32_t id, int32_t* outCount) {
  if (outCount == nullptr) return E_INVALID_ARG;
  const char* oid = nullptr;
  uint32_t rc = OidOf(id, &oid);
  return rc != E_OK ? rc : x509::CountAttributesByType(set, oid, outCount);
}

uint32_t FindIndexById(const CollectionCodec& set, uint32_t id, int32_t n, int32_t* outIndex) {
  if (outIndex == nullptr) return E_INVALID_ARG;
  const char* oid = nullptr;
  uint32_t rc = OidOf(id, &oid);
  return rc != E_OK ? rc : x509::FindAttributeIndexByType(set, oid, n, outIndex);
}

uint32_t AttributeAt(const CollectionCodec& set, int32_t index, IAttributeDocument** out) {
  return x509::ItemOut(set, index, IID_ATTRIBUTE_DOCUMENT, reinterpret_cast<void**>(out));
}

uint32_t GetById(const CollectionCodec& set, uint32_t id, int32_t n, IAttributeDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindIndexById(set, id, n, &index);
  return rc != E_OK ? rc : AttributeAt(set, index, out);
}

uint32_t GetByType(const CollectionCodec& set, const char* typeText, int32_t n, IAttributeDocument** out) {
  return x509::GetAttributeByType(set, typeText, n, IID_ATTRIBUTE_DOCUMENT, reinterpret_cast<void**>(out));
}

uint32_t FindOnly(const CollectionCodec& set, uint32_t id, int32_t* outIndex) {
  int32_t count = 0;
  uint32_t rc = CountById(set, id, &count);
  if (rc != E_OK) return rc;
  if (count == 0) return E_NOT_FOUND;
  if (count > 1) return E_BAD_VALUE;
  // With exactly one match, occurrence 0 is that match.
  return FindIndexById(set, id, 0, outIndex);
}

uint32_t Get(const CollectionCodec& set, const Row& row, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindOnly(set, row.attributeId, &index);
  if (rc != E_OK) return rc;
  Ref<IAttributeDocument> attribute;
  rc = AttributeAt(set, index, attribute.out());
  if (rc != E_OK) return rc;
  int32_t values = 0;
  rc = attribute->GetValueCount(&values);
  if (rc != E_OK) return rc;
  // An attribute with no values is refused here just like one with two, so index 0 below always
  // exists.
  if (values != 1) return E_BAD_VALUE;
  return attribute->GetTypedValue(0, out);
}

uint32_t Prepare(const CollectionCodec& set, const Row& row, IUnknown* value, Ref<IAttributeDocument>* outAttribute,
                 bool* outIsNew) {
  if (value == nullptr) return E_INVALID_ARG;
  int32_t count = 0;
  uint32_t rc = CountById(set, row.attributeId, &count);
  if (rc != E_OK) return rc;
  // Duplicates are refused before any value is added, so the set stays as it was.
  if (count > 1) return E_BAD_VALUE;
  Ref<IAttributeDocument> attribute;
  // An attribute already in the set is edited in place, which is why Set inserts only a new one.
  if (count == 1) {
    int32_t index = -1;
    rc = FindIndexById(set, row.attributeId, 0, &index);
    if (rc == E_OK) rc = AttributeAt(set, index, attribute.out());
  } else {
    rc = NewAttributeDocument(row.attributeId, attribute.out());
  }
  if (rc != E_OK) return rc;
  // The new value is added beside the old ones, which Commit drops: a value that cannot be
  // encoded is refused here with the attribute as it was.
  rc = attribute->AddTypedValue(value);
  if (rc != E_OK) return rc;
  *outIsNew = count == 0;
  *outAttribute = std::move(attribute);
  return E_OK;
}

uint32_t Commit(IAttributeDocument* attribute) {
  int32_t values = 0;
  uint32_t rc = attribute->GetValueCount(&values);
  // The new value is last, so removing index 0 until one value remains keeps it: old A, old B, new
  // takes two removals. A failed removal ends the loop with its code, leaving the remaining old
  // values beside the new one.
  for (; rc == E_OK && values > 1; --values) rc = attribute->RemoveValue(0);
  return rc;
}

}  // namespace attribute_shortcuts
}  // namespace qvx

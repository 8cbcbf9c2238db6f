/*
 * Builds attribute and extension documents from a registry id. Both entry points pass their
 * registry, two interface ids and an OID setter to one template, which looks up the row, creates
 * the object, sets the row's OID and only then hands the object out.
 */
#include "x509/registry_documents.h"

#include "x509/attribute.h"
#include "x509/extension.h"

namespace qvx {
namespace {

// Creates a document of class T under iid `first`, sets its OID with set(document, oid),
// then hands it out under iid `second`.
template <class T, class First, class Second, class Set>
uint32_t NewDocument(Registry registry, uint32_t id, uint32_t firstIid, uint32_t secondIid, Set set,
                     Second** out) {
  if (out == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  Ref<First> document;
  // The setter belongs to the first interface, so the object is created under that one and queried
  // for the second at the end.
  uint32_t rc = CreateAndQuery(&Create<T>, firstIid, document.out_void());
  if (rc != E_OK) return rc;
  rc = set(document.get(), row->oid);
  if (rc != E_OK) return rc;
  // The query takes the caller's own reference, and the local one is released on return.
  return document->QueryInterface(secondIid, reinterpret_cast<void**>(out));
}

}  // namespace

uint32_t NewAttributeDocument(uint32_t id, IAttributeDocument** out) {
  return NewDocument<AttributeDocument, IAttribute>(
      Registry::kAttributes, id, IID_ATTRIBUTE, IID_ATTRIBUTE_DOCUMENT,
      [](IAttribute* attribute, const char* oid) { return attribute->SetType(oid); }, out);
}

uint32_t NewExtensionDocument(uint32_t id, IExtensionDocument** out) {
  return NewDocument<ExtensionDocument, IExtension>(
      Registry::kExtensions, id, IID_EXTENSION, IID_EXTENSION_DOCUMENT,
      [](IExtension* extension, const char* oid) { return extension->SetExtnId(oid); }, out);
}

}  // namespace qvx

/*
 * Ties an extension's extnID to the registry, so that its extnValue octets can be read and set as
 * typed objects. Reading turns the OID into text, the text into a type id and the id into a new
 * object that decodes the octets; the blob calls bypass the registry and work on the octets
 * themselves. Inserting into the list runs the other way, from a type id and a value object to a
 * finished extension document.
 */
#include "x509/extension.h"

#include "x509/registry_documents.h"
#include "x509/x509_support.h"

namespace qvx {

using ExtensionType = RegistryType<Registry::kExtensions>;

uint32_t QVX_CALL ExtensionDocument::IsKnownType(int32_t* out) { return ExtensionType::IsKnown(extnId_, out); }

uint32_t QVX_CALL ExtensionDocument::GetTypeId(uint32_t* out) { return ExtensionType::Id(extnId_, out); }

uint32_t QVX_CALL ExtensionDocument::GetTypedValue(void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  x509::OidText oid;
  uint32_t rc = x509::ReadOid(extnId_, &oid);
  if (rc != E_OK) return rc;
  uint32_t id = 0;
  // Whatever code the lookup fails with becomes E_UNKNOWN_TYPE, while a failure to read the OID
  // keeps its own code.
  if (ExtensionIdFromOid(oid.text, &id) != E_OK) return E_UNKNOWN_TYPE;
  return NewTypedValue(Registry::kExtensions, id, [this](IElement* value) { return extnValue_.DecodeInto(value); }, out);
}

uint32_t QVX_CALL ExtensionDocument::GetValueBlob(Blob* blob) { return x509::FillBlob(blob, extnValue_.octets()); }

uint32_t QVX_CALL ExtensionDocument::SetTypedValue(IUnknown* value) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(value, &element);
  return rc != E_OK ? rc : extnValue_.SetFrom(element.get());
}

uint32_t QVX_CALL ExtensionDocument::SetValueBlob(const Blob* blob) {
  if (!x509::ValidBlob(blob)) return E_INVALID_ARG;
  return extnValue_.SetBytes(blob->data, blob->length);
}

uint32_t QVX_CALL Extensions::GetCount(int32_t* out) { return x509::CountOut(*this, out); }

uint32_t QVX_CALL Extensions::GetExtension(int32_t index, IExtensionDocument** out) {
  return x509::ItemOut(*this, index, IID_EXTENSION_DOCUMENT, reinterpret_cast<void**>(out));
}

uint32_t QVX_CALL Extensions::InsertExtension(int32_t index, uint32_t typeId, int32_t critical, IUnknown* value) {
  if (index < 0 || index > ItemCount()) return E_INVALID_ARG;
  Ref<IExtensionDocument> extension;
  uint32_t rc = NewExtensionDocument(typeId, extension.out());
  if (rc != E_OK) return rc;
  extension->SetCritical(critical);
  rc = extension->SetTypedValue(value);
  if (rc != E_OK) return rc;
  // The list is touched last, so a failing type id or value leaves it as it was.
  return x509::InsertObject(*this, extension.get(), index);
}

}  // namespace qvx

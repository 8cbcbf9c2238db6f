// The registries as the document classes use them: lookups named after each registry, new
// attribute and extension documents made from a registry id, and typed values.
#ifndef QVX_X509_REGISTRY_DOCUMENTS_H
#define QVX_X509_REGISTRY_DOCUMENTS_H

#include <stdint.h>

#include "asn1/types/asn_object_identifier.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "quorvex/x509.h"
#include "x509/x509_support.h"

namespace qvx {

inline int32_t IsRegisteredAttributeOid(const char* oid) { return IsRegisteredOid(Registry::kAttributes, oid); }
inline uint32_t AttributeIdFromOid(const char* oid, uint32_t* outId) {
  return RegistryIdFromOid(Registry::kAttributes, oid, outId);
}
inline uint32_t AttributeOidFromId(uint32_t id, char* out, uint32_t* outLength) {
  return RegistryOidFromId(Registry::kAttributes, id, out, outLength);
}
inline uint32_t NewAttributeValue(uint32_t id, IElement** outElement, uint32_t* outValueIid) {
  return NewRegistryValue(Registry::kAttributes, id, outElement, outValueIid);
}

inline int32_t IsRegisteredExtensionOid(const char* oid) { return IsRegisteredOid(Registry::kExtensions, oid); }
inline uint32_t ExtensionIdFromOid(const char* oid, uint32_t* outId) {
  return RegistryIdFromOid(Registry::kExtensions, oid, outId);
}
inline uint32_t ExtensionOidFromId(uint32_t id, char* out, uint32_t* outLength) {
  return RegistryOidFromId(Registry::kExtensions, id, out, outLength);
}
inline uint32_t NewExtensionValue(uint32_t id, IElement** outElement, uint32_t* outValueIid) {
  return NewRegistryValue(Registry::kExtensions, id, outElement, outValueIid);
}

// IsKnownType and GetTypeId of the documents typed by an OID member (an attribute's type, an
// extension's extnID), over the registry kRegistry: whether a row has exactly the member's OID
// text, and that row's id (no row: E_INVALID_ARG). An unset OID: E_ABSENT.
template <Registry kRegistry>
struct RegistryType {
  static uint32_t IsKnown(const ObjectIdentifierCodec& type, int32_t* out) {
    if (out == nullptr) return E_INVALID_ARG;
    x509::OidText oid;
    uint32_t rc = x509::ReadOid(type, &oid);
    if (rc != E_OK) return rc;
    *out = IsRegisteredOid(kRegistry, oid.text);
    return E_OK;
  }
  static uint32_t Id(const ObjectIdentifierCodec& type, uint32_t* out) {
    if (out == nullptr) return E_INVALID_ARG;
    x509::OidText oid;
    uint32_t rc = x509::ReadOid(type, &oid);
    return rc != E_OK ? rc : RegistryIdFromOid(kRegistry, oid.text, out);
  }
};

// A new AttributeDocument whose type is the row's OID; no row: E_INVALID_ARG.
uint32_t NewAttributeDocument(uint32_t id, IAttributeDocument** out);
// A new ExtensionDocument whose extnID is the row's OID; no row: E_INVALID_ARG.
uint32_t NewExtensionDocument(uint32_t id, IExtensionDocument** out);

// A new value object of the row `id` of registry, filled by decode(element), handed out in
// *out under the row's value interface id. On failure the object is gone and *out untouched.
template <class Decode>
uint32_t NewTypedValue(Registry registry, uint32_t id, Decode decode, void** out) {
  Ref<IElement> value;
  uint32_t valueIid = 0;
  uint32_t rc = NewRegistryValue(registry, id, value.out(), &valueIid);
  if (rc != E_OK) return rc;
  rc = decode(value.get());
  if (rc != E_OK) return rc;
  void* typed = nullptr;
  rc = value->QueryInterface(valueIid, &typed);
  if (rc != E_OK) return rc;
  *out = typed;
  return E_OK;
}

}  // namespace qvx

#endif

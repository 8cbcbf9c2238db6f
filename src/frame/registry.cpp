// The lookups over the factory table and the registries; the tables themselves are the
// module's (src/module/), which lists every class.
#include "frame/registry.h"

#include <cstring>

#include "frame/object.h"
#include "quorvex/result.h"

namespace qvx {

// A null OID matches no row and is turned away here because strcmp needs two real strings. The
// scan returns the first match, so a second row with the same OID would never be reached. The
// result points into the constant table and must not be freed.
const RegistryRow* FindRegistryRowByOid(Registry registry, const char* oid) {
  if (oid == nullptr) return nullptr;
  uint32_t n = 0;
  const RegistryRow* rows = RegistryTable(registry, &n);
  for (uint32_t i = 0; i < n; ++i) {
    if (std::strcmp(rows[i].oid, oid) == 0) return &rows[i];
  }
  return nullptr;
}

const RegistryRow* FindRegistryRowById(Registry registry, uint32_t id) {
  uint32_t n = 0;
  const RegistryRow* rows = RegistryTable(registry, &n);
  for (uint32_t i = 0; i < n; ++i) {
    if (rows[i].id == id) return &rows[i];
  }
  return nullptr;
}

int32_t IsRegisteredOid(Registry registry, const char* oid) {
  // Shares the exact text comparison of the lookup, so a null OID answers 0.
  return FindRegistryRowByOid(registry, oid) != nullptr ? 1 : 0;
}

uint32_t RegistryIdFromOid(Registry registry, const char* oid, uint32_t* outId) {
  if (outId == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowByOid(registry, oid);
  if (row == nullptr) return E_INVALID_ARG;
  *outId = row->id;
  return E_OK;
}

uint32_t RegistryOidFromId(Registry registry, uint32_t id, char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  uint32_t length = static_cast<uint32_t>(std::strlen(row->oid)) + 1;
  *outLength = length;
  if (out != nullptr) std::memcpy(out, row->oid, length);
  return E_OK;
}

uint32_t NewRegistryValue(Registry registry, uint32_t id, IElement** outElement, uint32_t* outValueIid) {
  if (outElement == nullptr || outValueIid == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  uint32_t rc = CreateElement(row->valueCreator, outElement);
  // The interface id is written only when the object exists; on failure the caller's value stays
  // as it was.
  if (rc == E_OK) *outValueIid = row->valueIid;
  return rc;
}

// Finds the first row with the key by scanning, so it does not depend on the rows being sorted.
const FactoryRow* FindFactoryRow(uint32_t key) {
  uint32_t n = 0;
  const FactoryRow* rows = FactoryTable(&n);
  for (uint32_t i = 0; i < n; ++i) {
    if (rows[i].key == key) return &rows[i];
  }
  return nullptr;
}

}  // namespace qvx

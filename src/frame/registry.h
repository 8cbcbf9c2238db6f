// The constant tables that tie factory keys and registry ids to classes, as every layer looks
// them up. The tables list every class, so the module (src/module/) defines them on top of
// the layers; the lookups here are written once over them.
#ifndef QVX_FRAME_REGISTRY_H
#define QVX_FRAME_REGISTRY_H

#include <stdint.h>

#include "quorvex/types.h"

namespace qvx {

struct FactoryRow {
  uint32_t key;
  CreatorFn creator;
};

// The factory table: keys 0x1301..0x1331 in order. Defined by the module.
const FactoryRow* FactoryTable(uint32_t* rowCount);
// The creator of a factory row, or null when the key is not in the table.
const FactoryRow* FindFactoryRow(uint32_t key);

// A row of the attribute or the extension registry.
struct RegistryRow {
  const char* oid;
  uint32_t id;
  CreatorFn valueCreator;
  uint32_t valueIid;  // the id under which the value object is handed out
};

enum class Registry { kAttributes, kExtensions };

// The rows of a registry. Defined by the module.
const RegistryRow* RegistryTable(Registry registry, uint32_t* rowCount);
// Lookups search the rows in table order and compare OID texts exactly.
const RegistryRow* FindRegistryRowByOid(Registry registry, const char* oid);
const RegistryRow* FindRegistryRowById(Registry registry, uint32_t id);

// 1 when a row has exactly this OID text.
int32_t IsRegisteredOid(Registry registry, const char* oid);
// The row's id; no row: E_INVALID_ARG.
uint32_t RegistryIdFromOid(Registry registry, const char* oid, uint32_t* outId);
// The OID text length plus 1 in outLength; the text and terminator when out is given.
uint32_t RegistryOidFromId(Registry registry, uint32_t id, char* out, uint32_t* outLength);
// A new value object of the row's class (element view) and the id it is handed out under.
uint32_t NewRegistryValue(Registry registry, uint32_t id, IElement** outElement, uint32_t* outValueIid);

}  // namespace qvx

#endif

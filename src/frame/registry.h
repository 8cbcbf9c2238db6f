// The constant tables that tie factory keys and registry ids to classes.
#ifndef QVX_FRAME_REGISTRY_H
#define QVX_FRAME_REGISTRY_H

#include <stdint.h>

#include "quorvex/types.h"

namespace qvx {

struct FactoryRow {
  uint32_t key;
  CreatorFn creator;
};

// The factory table: keys 0x1301..0x1331 in order.
const FactoryRow* FactoryTable(uint32_t* rowCount);
// The creator of a factory row, or null when the key is not in the table.
const FactoryRow* FindFactoryRow(uint32_t key);

}  // namespace qvx

#endif

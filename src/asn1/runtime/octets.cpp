/*
 * Allocates the heap block for an Assign of more than 32 octets.
 */
#include "asn1/runtime/octets.h"

namespace qvx {

bool Octets::AssignLong(const uint8_t* source, uint32_t n) {
  uint8_t* fresh = static_cast<uint8_t*>(std::malloc(n));
  if (fresh == nullptr) {
    Clear();
    return false;
  }
  std::memcpy(fresh, source, n);
  // Freed only after the copy, since source may lie in the old block.
  Clear();
  heap_ = fresh;
  size_ = n;
  return true;
}

}  // namespace qvx

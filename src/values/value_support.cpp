/*
 * Checks and compares object identifiers and measures bounded text for the value classes.
 */
#include "values/value_support.h"

#include <cstdlib>
#include <cstring>

namespace qvx {

uint32_t CheckOidText(const char* text) {
  AsnObjectIdentifier scratch;
  return scratch.SetText(text);
}

uint32_t SetOidText(ObjectIdentifierCodec& oid, const char* text) {
  // The codec forgets its value on some refusals: try the text on a scratch value first.
  uint32_t rc = CheckOidText(text);
  return rc != E_OK ? rc : oid.SetText(text);
}

bool OidIs(const ObjectIdentifierCodec& oid, const uint32_t* arcs, uint32_t count) {
  uint32_t held[ObjectIdentifierCodec::kMaxArcs];
  // The count is compared first, so memcmp only reads arcs that were filled in, and a mere prefix
  // does not match.
  return oid.Arcs(held) == count && std::memcmp(held, arcs, count * sizeof arcs[0]) == 0;
}

template <class Unit>
static bool MeasureUnits(const Unit* text, uint32_t limit, uint32_t* length) {
  // Reads at most limit units, terminator included: with limit 4, "abc" gives 3 and "abcd" gives
  // false.
  for (uint32_t n = 0; n < limit; ++n) {
    if (text[n] == 0) {
      *length = n;
      return true;
    }
  }
  return false;
}

bool MeasureBelow(const char* text, uint32_t limit, uint32_t* length) { return MeasureUnits(text, limit, length); }
bool MeasureBelow(const char16_t* text, uint32_t limit, uint32_t* length) { return MeasureUnits(text, limit, length); }

}  // namespace qvx

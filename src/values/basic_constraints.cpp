#include "values/basic_constraints.h"

namespace qvx {

uint32_t QVX_CALL BasicConstraints::GetCA(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  if (!IsPresent(cA_.element())) {
    *out = 0;
    return E_OK;
  }
  return cA_.GetValue(out);
}

uint32_t QVX_CALL BasicConstraints::SetCA(int32_t value) {
  SetPresence(cA_.element(), value != 0);
  // A path length never given a value would be written as an INTEGER without octets (02 00),
  // which no decoder (this one included) reads back: a CA without one carries none.
  if (value == 0 || pathLength_.octets().empty()) RemovePathLength();
  return cA_.SetValue(value);
}

uint32_t QVX_CALL BasicConstraints::GetPathLength(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  // An INTEGER without octets was never given a value.
  return IfPresent(pathLength_.element(),
                   [&] { return pathLength_.octets().empty() ? E_ABSENT : pathLength_.GetValue(out); });
}

uint32_t QVX_CALL BasicConstraints::SetPathLength(int32_t value) {
  // A path length belongs to a CA only.
  if (!IsPresent(cA_.element())) return E_UNKNOWN_TYPE;
  SetPresence(pathLength_.element(), true);
  return pathLength_.SetValue(value);
}

}  // namespace qvx

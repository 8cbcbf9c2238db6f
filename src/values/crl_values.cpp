#include "values/crl_values.h"

namespace qvx {

uint32_t QVX_CALL CRLNumber::GetNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  // An INTEGER without octets was never given a number.
  if (octets().empty()) return E_ABSENT;
  if (octets().size() > SERIAL_NUMBER_SIZE) return E_INVALID_ARG;
  uint32_t length = 0;
  return GetBytes(out, &length, SERIAL_NUMBER_SIZE);
}

}  // namespace qvx

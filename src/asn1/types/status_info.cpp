#include "asn1/types/status_info.h"

namespace qvx {

uint32_t QVX_CALL StatusInfo::GetFailInfo(uint32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = 0;
  if (!IsPresent(failInfo_.element())) return E_NOT_FOUND;
  // Bits beyond the stored count read 0; a longer string gives its first 32 bits.
  const Octets& bits = failInfo_.octets();
  uint32_t value = 0;
  for (uint32_t i = 0; i < bits.size() && i < 4; ++i) value |= static_cast<uint32_t>(bits.data()[i]) << (8 * i);
  uint32_t count = failInfo_.bitCount();
  if (count < 32) value &= (1u << count) - 1;
  *out = value;
  return E_OK;
}

uint32_t QVX_CALL StatusInfo::SetFailInfo(uint32_t value) {
  SetPresence(failInfo_.element(), true);
  // Named bits: no trailing zero bits, except the single bit of the value 0.
  uint32_t count = 1;
  for (uint32_t p = 31; p >= 1; --p) {
    if ((value >> p) & 1) {
      count = p + 1;
      break;
    }
  }
  uint8_t octets[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                       static_cast<uint8_t>(value >> 24)};
  return failInfo_.SetBits(octets, count);
}

}  // namespace qvx

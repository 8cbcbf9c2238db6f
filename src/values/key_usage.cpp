#include "values/key_usage.h"

namespace qvx {

uint32_t QVX_CALL KeyUsage::GetUsage(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  uint32_t count = bitCount();
  if (count > 32) return E_BAD_VALUE;
  // No bits (a new value, or 03 01 00) is the empty set of usages.
  *out = 0;
  if (count == 0) return E_OK;
  const uint8_t* bits = octets().data();
  uint32_t value = 0;
  for (uint32_t i = 0; i < OctetsForBits(count); ++i) value |= static_cast<uint32_t>(bits[i]) << (8 * i);
  // Bits past the count sit in the unused bits of the last octet: they are not part of the value.
  if (count < 32) value &= (1u << count) - 1;
  *out = static_cast<int32_t>(value);
  return E_OK;
}

uint32_t QVX_CALL KeyUsage::SetUsage(int32_t value) {
  uint32_t named = static_cast<uint32_t>(value) & ((1u << kNamedBits) - 1);
  // The string ends at the highest bit set; bit 0 alone (or nothing) still gives one bit.
  uint32_t highest = 0;
  for (uint32_t bit = kNamedBits - 1; bit > 0; --bit) {
    if ((named >> bit) & 1) {
      highest = bit;
      break;
    }
  }
  const uint8_t octets[2] = {static_cast<uint8_t>(named), static_cast<uint8_t>(named >> 8)};
  return SetBits(octets, highest + 1);
}

}  // namespace qvx

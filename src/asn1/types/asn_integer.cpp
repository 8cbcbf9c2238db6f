/*
 * Converts between 32-bit numbers, caller buffers and big-endian two's complement octets.
 * RedundantLeadingOctets is the shared rule for the shortest form: the setters strip by it, and
 * ENUMERATED decoding refuses what it would strip. IntegerCodec holds octets of any length, while
 * EnumeratedCodec holds an int32_t and builds its octets when encoding.
 */
#include "asn1/types/asn_integer.h"

#include <cstring>

namespace qvx {

uint32_t RedundantLeadingOctets(const uint8_t* data, uint32_t length) {
  uint32_t skip = 0;
  // Stops with one octet left, so zero stays 00. In 00 00 80 only the first octet goes, because
  // dropping the second would make the value negative.
  while (length - skip > 1) {
    uint8_t first = data[skip];
    bool nextTop = (data[skip + 1] & 0x80) != 0;
    if (!((first == 0x00 && !nextTop) || (first == 0xFF && nextTop))) break;
    ++skip;
  }
  return skip;
}

// -129 is FF FF FF 7F; two octets are skipped and FF 7F remains, so the count is 2.
uint32_t MinimalTwosComplement(int32_t value, uint8_t out[4]) {
  uint32_t v = static_cast<uint32_t>(value);
  uint8_t all[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)};
  uint32_t skip = RedundantLeadingOctets(all, 4);
  std::memcpy(out, all + skip, 4 - skip);
  return 4 - skip;
}

uint32_t IntegerCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  *outLength = octets_.size();
  if (out != nullptr && !octets_.empty()) std::memcpy(out, octets_.data(), octets_.size());
  return E_OK;
}

uint32_t IntegerCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  // Cleared first, so refused content leaves an empty value and not the previous one.
  octets_.Clear();
  if (length == 0) return E_BAD_VALUE;
  // FF 80 is refused, since 80 alone already means -128.
  if (length >= 2 && data[0] == 0xFF && (data[1] & 0x80) != 0) return E_BAD_VALUE;
  return octets_.Assign(data, length) ? E_OK : E_NO_MEMORY;
}

uint32_t IntegerCodec::GetBytes(uint8_t* out, uint32_t* outLength, uint32_t width) {
  if (outLength == nullptr) return E_INVALID_ARG;
  uint32_t count = octets_.size();
  *outLength = count;
  if (out == nullptr) return E_OK;
  // Checked after the count is stored, so a caller with too small a buffer still learns the size
  // needed.
  if (width < count) return E_INVALID_ARG;
  // An empty value takes 00 as its sign octet.
  uint8_t sign = (count != 0 && (octets_.data()[0] & 0x80) != 0) ? 0xFF : 0x00;
  // Sign octets fill the front: FF 7F at width 4 becomes FF FF FF 7F.
  std::memset(out, sign, width - count);
  if (count != 0) std::memcpy(out + (width - count), octets_.data(), count);
  return E_OK;
}

uint32_t IntegerCodec::SetBytes(const uint8_t* data, uint32_t length) {
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  // RedundantLeadingOctets leaves at least one octet, so only a length of 0 empties the value.
  uint32_t skip = length == 0 ? 0 : RedundantLeadingOctets(data, length);
  return octets_.Assign(data + skip, length - skip) ? E_OK : E_NO_MEMORY;
}

uint32_t IntegerCodec::GetValue(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  uint32_t count = octets_.size();
  if (count > 4) return E_INVALID_ARG;
  const uint8_t* p = octets_.data();
  // Starting from all ones extends a negative sign: FF 7F shifts in to FFFFFF7F, which is -129. An
  // empty value gives 0.
  uint32_t v = (count != 0 && (p[0] & 0x80) != 0) ? 0xFFFFFFFFu : 0u;
  for (uint32_t i = 0; i < count; ++i) v = (v << 8) | p[i];
  *out = static_cast<int32_t>(v);
  return E_OK;
}

uint32_t IntegerCodec::SetValue(int32_t value) {
  uint8_t minimal[4];
  uint32_t n = MinimalTwosComplement(value, minimal);
  return octets_.Assign(minimal, n) ? E_OK : E_NO_MEMORY;
}

uint32_t EnumeratedCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  uint8_t minimal[4];
  uint32_t n = MinimalTwosComplement(value_, minimal);
  *outLength = n;
  if (out != nullptr) std::memcpy(out, minimal, n);
  return E_OK;
}

uint32_t EnumeratedCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  // Up to 4 octets fit value_, which changes only once all checks have passed.
  if (length == 0 || length > 4) return E_BAD_VALUE;
  if (RedundantLeadingOctets(data, length) != 0) return E_BAD_VALUE;
  uint32_t v = (data[0] & 0x80) != 0 ? 0xFFFFFFFFu : 0u;
  for (uint32_t i = 0; i < length; ++i) v = (v << 8) | data[i];
  value_ = static_cast<int32_t>(v);
  return E_OK;
}

}  // namespace qvx

/*
 * Converts between TLV header octets and plain numbers. Reading takes the identifier octet and
 * hands the rest to ReadLength; success means that the header fits, not the content, which callers
 * check themselves. Writing mirrors this, and a null out gives the size first.
 */
#include "asn1/runtime/tlv.h"

namespace qvx {

bool ReadLength(const uint8_t* data, uint32_t available, uint32_t* lengthOctets, uint32_t* length) {
  if (available == 0) return false;
  uint8_t first = data[0];
  if (first < 0x80) {
    *lengthOctets = 1;
    *length = first;
    return true;
  }
  uint32_t n = first & 0x7F;
  // The zero check above keeps available - 1 from wrapping. More than 4 octets would not fit
  // value.
  if (n == 0 || n > 4 || available - 1 < n) return false;
  uint32_t value = 0;
  // 82 01 00 gives n = 2, value 256 and 3 length octets.
  for (uint32_t i = 1; i <= n; ++i) value = (value << 8) | data[i];
  *lengthOctets = n + 1;
  *length = value;
  return true;
}

bool ReadHeader(const uint8_t* data, uint32_t available, TlvHeader* header) {
  if (available == 0) return false;
  uint8_t id = data[0];
  uint32_t lengthOctets = 0;
  uint32_t length = 0;
  if (!ReadLength(data + 1, available - 1, &lengthOctets, &length)) return false;
  header->number = id & 0x1F;
  header->tagClass = id & 0xC0;
  header->constructed = (id & 0x20) != 0;
  header->headerLength = 1 + lengthOctets;
  header->contentLength = length;
  return true;
}

uint32_t WriteLength(uint32_t length, uint8_t* out) {
  if (length < 0x80) {
    if (out != nullptr) out[0] = static_cast<uint8_t>(length);
    return 1;
  }
  // 300 is 0x12C, so n = 2 and the octets are 82 01 2C.
  uint32_t n = length > 0xFFFFFF ? 4 : length > 0xFFFF ? 3 : length > 0xFF ? 2 : 1;
  if (out != nullptr) {
    out[0] = static_cast<uint8_t>(0x80 | n);
    for (uint32_t i = 0; i < n; ++i) out[1 + i] = static_cast<uint8_t>(length >> (8 * (n - 1 - i)));
  }
  return n + 1;
}

uint32_t WriteHeader(uint32_t number, uint32_t tagClass, bool constructed, uint32_t length, uint8_t* out) {
  if (out != nullptr) out[0] = static_cast<uint8_t>((constructed ? 0x20 : 0) | (number & 0x1F) | (tagClass & 0xC0));
  return 1 + WriteLength(length, out != nullptr ? out + 1 : nullptr);
}

}  // namespace qvx

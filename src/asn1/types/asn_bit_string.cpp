/*
 * Translates BIT STRING content between the wire, where the first bit is the top one, and the held
 * octets. BitStringCodec reverses each octet on the way in and out and keeps an exact bit count
 * beside the octets, so the two must change together. OctetsBitStringCodec reverses nothing: it
 * wraps its octets in an inner OCTET STRING and derives the count from their number.
 */
#include "asn1/types/asn_bit_string.h"

#include <cstring>

#include "asn1/runtime/encapsulation.h"

namespace qvx {

// Swaps halves, then pairs, then single bits: 80 becomes 08, 02 and finally 01. Applying it twice
// restores the octet.
uint8_t ReverseBits(uint8_t octet) {
  octet = static_cast<uint8_t>((octet & 0xF0) >> 4 | (octet & 0x0F) << 4);
  octet = static_cast<uint8_t>((octet & 0xCC) >> 2 | (octet & 0x33) << 2);
  octet = static_cast<uint8_t>((octet & 0xAA) >> 1 | (octet & 0x55) << 1);
  return octet;
}

uint32_t BitStringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  uint32_t n = octets_.size();
  *outLength = n + 1;
  if (out == nullptr) return E_OK;
  // 10 bits leave 6 unused; the outer % 8 turns the 8 of a whole number of octets into 0.
  out[0] = static_cast<uint8_t>((8 - bitCount_ % 8) % 8);
  const uint8_t* bits = octets_.data();
  for (uint32_t i = 0; i < n; ++i) out[1 + i] = ReverseBits(bits[i]);
  return E_OK;
}

uint32_t BitStringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  octets_.Clear();
  bitCount_ = 0;
  if (length == 0) return E_BAD_VALUE;
  uint32_t unused = data[0];
  uint32_t n = length - 1;
  // With no bit octets nothing can be unused; this also keeps the subtraction below from going
  // under zero.
  if (unused >= 8 || (n == 0 && unused != 0)) return E_BAD_VALUE;
  // Two octets with 6 unused bits give 10. The product needs 64 bits once n reaches 0x20000000.
  uint64_t bits = uint64_t{8} * n - unused;
  if (bits > UINT32_MAX) return E_BAD_VALUE;
  if (!octets_.Resize(n)) return E_NO_MEMORY;
  uint8_t* to = octets_.data();
  for (uint32_t i = 0; i < n; ++i) to[i] = ReverseBits(data[1 + i]);
  bitCount_ = static_cast<uint32_t>(bits);
  return E_OK;
}

uint32_t BitStringCodec::GetBits(uint8_t* out, uint32_t* outBitCount) const {
  if (outBitCount == nullptr) return E_INVALID_ARG;
  *outBitCount = bitCount_;
  // Whole octets are copied, so 10 bits need room for 2.
  if (out != nullptr && bitCount_ != 0) std::memcpy(out, octets_.data(), octets_.size());
  return E_OK;
}

uint32_t BitStringCodec::SetBits(const uint8_t* data, uint32_t bitCount) {
  if (data == nullptr || bitCount == 0) {
    octets_.Clear();
    bitCount_ = 0;
    return E_OK;
  }
  bool ok = octets_.Assign(data, OctetsForBits(bitCount));
  bitCount_ = ok ? bitCount : 0;
  return ok ? E_OK : E_NO_MEMORY;
}

uint32_t BitStringCodec::GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) {
  // A count such as 10 makes the encapsulated length 0, so no octets are offered for decoding.
  return DecodeAsNew(octets_.data(), EncapsulatedLength(), creator, tag, iid, out, TagRefusal::kFails);
}

uint32_t BitStringCodec::DecodeInto(IElement* element) {
  return DecodeIntoElement(octets_.data(), EncapsulatedLength(), element);
}

uint32_t BitStringCodec::SetFrom(IElement* element) {
  if (element == nullptr) return E_INVALID_ARG;
  bitCount_ = 0;
  // The length limit keeps the multiplication by 8 below from wrapping.
  uint32_t rc = StoreEncoding(element, &octets_,
                              [](uint32_t length) { return length <= kMaxWholeBitOctets ? E_OK : E_BAD_VALUE; });
  if (rc == E_OK) bitCount_ = octets_.size() * 8;
  return rc;
}

uint32_t OctetsBitStringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  uint32_t n = octets_.size();
  uint32_t header = WriteHeader(4, 0, false, n, nullptr);
  uint32_t total = 0;
  // 32 octets take a 2-octet inner header, so the total is 35 and the content starts 00 04 20.
  if (!AddLength(1 + header, n, &total)) return E_NO_MEMORY;
  *outLength = total;
  if (out == nullptr) return E_OK;
  out[0] = 0x00;
  WriteHeader(4, 0, false, n, out + 1);
  if (n != 0) std::memcpy(out + 1 + header, octets_.data(), n);
  return E_OK;
}

uint32_t OctetsBitStringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  octets_.Clear();
  if (length == 0 || data[0] != 0x00) return E_BAD_VALUE;
  // A lone 00 holds no inner TLV and is read as the empty value.
  if (length == 1) return E_OK;
  TlvHeader inner;
  if (!ReadHeader(data + 1, length - 1, &inner)) return E_TRUNCATED;
  if (inner.number != 4 || inner.tagClass != 0 || inner.constructed) return E_BAD_VALUE;
  // ReadHeader has found the header within length - 1, so this cannot wrap. The equality test
  // below refuses both cut-off content and trailing octets.
  uint32_t rest = length - 1 - inner.headerLength;
  if (inner.contentLength != rest) return E_TRUNCATED;
  if (rest > kMaxWholeBitOctets) return E_BAD_VALUE;
  return octets_.Assign(data + 1 + inner.headerLength, rest) ? E_OK : E_NO_MEMORY;
}

uint32_t OctetsBitStringCodec::GetBits(uint8_t* out, uint32_t* outBitCount) const {
  if (outBitCount == nullptr) return E_INVALID_ARG;
  *outBitCount = octets_.size() * 8;
  if (out != nullptr && !octets_.empty()) std::memcpy(out, octets_.data(), octets_.size());
  return E_OK;
}

uint32_t OctetsBitStringCodec::SetBits(const uint8_t* data, uint32_t bitCount) {
  if (data == nullptr || bitCount == 0) {
    octets_.Clear();
    return E_OK;
  }
  uint32_t n = OctetsForBits(bitCount);
  // Rounding up can pass the limit: UINT32_MAX bits need 536870912 octets, one too many.
  if (n > kMaxWholeBitOctets) return E_BAD_VALUE;
  return octets_.Assign(data, n) ? E_OK : E_NO_MEMORY;
}

}  // namespace qvx

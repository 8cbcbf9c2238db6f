// BIT STRING, in two forms: AsnBitString keeps named bits in memory order (bit n in octet
// n / 8 at bit n % 8 from the least significant), AsnOctetsBitString keeps the octets of an
// OCTET STRING carried inside the bits (how national signatures and public keys travel).
#ifndef QVX_ASN1_TYPES_ASN_BIT_STRING_H
#define QVX_ASN1_TYPES_ASN_BIT_STRING_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/octets.h"
#include "asn1/runtime/size_bounds.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// The largest octet count whose bits a 32-bit bit count can still express.
constexpr uint32_t kMaxWholeBitOctets = UINT32_MAX / 8;

// Octets needed for a bit count, without overflow.
constexpr uint32_t OctetsForBits(uint32_t bits) { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Reverses the bit order of one octet (wire order to memory order and back).
uint8_t ReverseBits(uint8_t octet);

class BitStringCodec : public ElementCodec, public SizeBounds {
 public:
  BitStringCodec() = default;
  // A copy has the bits and the tag word; its bounds start unset.
  BitStringCodec(const BitStringCodec& other) : ElementCodec(other), octets_(other.octets_), bitCount_(other.bitCount_) {}
  BitStringCodec& operator=(const BitStringCodec&) = delete;

  uint32_t UniversalTag() const override { return 3; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  uint32_t GetBits(uint8_t* out, uint32_t* outBitCount) const;
  // Null data or a count of 0 empties the value.
  uint32_t SetBits(const uint8_t* data, uint32_t bitCount);
  // The bits as octets in memory order; only a whole number of octets carries an encoding.
  uint32_t GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out);
  uint32_t DecodeInto(IElement* element);
  uint32_t SetFrom(IElement* element);

  // Memory-order octets and the number of bits used.
  const Octets& octets() const { return octets_; }
  uint32_t bitCount() const { return bitCount_; }

 private:
  // The octets that hold an encoding: all of them when the count is a multiple of 8.
  uint32_t EncapsulatedLength() const { return bitCount_ % 8 == 0 ? bitCount_ / 8 : 0; }

  Octets octets_;
  uint32_t bitCount_ = 0;
};

class AsnBitString : public Object<AsnBitString, BitStringCodec, Interfaces<E_NO_INTERFACE, Answer<IBitString, IID_BIT_STRING>>> {
 public:
  uint32_t QVX_CALL GetBits(uint8_t* out, uint32_t* outBitCount) override { return BitStringCodec::GetBits(out, outBitCount); }
  uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return BitStringCodec::GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL DecodeInto(IElement* element) override { return BitStringCodec::DecodeInto(element); }
  uint32_t QVX_CALL SetBits(const uint8_t* data, uint32_t bitCount) override { return BitStringCodec::SetBits(data, bitCount); }
  uint32_t QVX_CALL SetFrom(IElement* element) override { return BitStringCodec::SetFrom(element); }
  uint32_t QVX_CALL GetMinSize(int32_t* out) override { return SizeBounds::GetMinSize(out); }
  uint32_t QVX_CALL SetMinSize(int32_t value) override { return SizeBounds::SetMinSize(value); }
  uint32_t QVX_CALL ClearMinSize() override { return SizeBounds::ClearMinSize(); }
  uint32_t QVX_CALL GetMaxSize(int32_t* out) override { return SizeBounds::GetMaxSize(out); }
  uint32_t QVX_CALL SetMaxSize(int32_t value) override { return SizeBounds::SetMaxSize(value); }
  uint32_t QVX_CALL ClearMaxSize() override { return SizeBounds::ClearMaxSize(); }
};

// Content 00, then a whole OCTET STRING TLV holding the octets.
class OctetsBitStringCodec : public ElementCodec {
 public:
  uint32_t UniversalTag() const override { return 3; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  // Eight bits per octet.
  uint32_t GetBits(uint8_t* out, uint32_t* outBitCount) const;
  // Keeps the octets the bits occupy; the bit count itself is not kept.
  uint32_t SetBits(const uint8_t* data, uint32_t bitCount);

  const Octets& octets() const { return octets_; }

 private:
  // Never more than kMaxWholeBitOctets, so the bit count always fits 32 bits.
  Octets octets_;
};

// Answers IID_BIT_STRING with the full IBitString table, so a host calling any slot gets an
// answer: the encapsulation operations and the SIZE bounds are not provided.
class AsnOctetsBitString
    : public Object<AsnOctetsBitString, OctetsBitStringCodec, Interfaces<E_NO_INTERFACE, Answer<IBitString, IID_BIT_STRING>>> {
 public:
  uint32_t QVX_CALL GetBits(uint8_t* out, uint32_t* outBitCount) override {
    return OctetsBitStringCodec::GetBits(out, outBitCount);
  }
  uint32_t QVX_CALL GetAs(CreatorFn, TagWord, uint32_t, void**) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL DecodeInto(IElement*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL SetBits(const uint8_t* data, uint32_t bitCount) override {
    return OctetsBitStringCodec::SetBits(data, bitCount);
  }
  uint32_t QVX_CALL SetFrom(IElement*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL GetMinSize(int32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL SetMinSize(int32_t) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL ClearMinSize() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL GetMaxSize(int32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL SetMaxSize(int32_t) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL ClearMaxSize() override { return E_NOT_SUPPORTED; }
};

}  // namespace qvx

#endif

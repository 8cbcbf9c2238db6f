// INTEGER and ENUMERATED. The codecs hold the value and its encoding rules, so value
// classes with interfaces of their own (CRL number, reason code) reuse them.
#ifndef QVX_ASN1_TYPES_ASN_INTEGER_H
#define QVX_ASN1_TYPES_ASN_INTEGER_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/octets.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// Big-endian two's complement octets exactly as set or received.
class IntegerCodec : public ElementCodec {
 public:
  uint32_t UniversalTag() const override { return 2; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  uint32_t GetBytes(uint8_t* out, uint32_t* outLength, uint32_t width);
  uint32_t SetBytes(const uint8_t* data, uint32_t length);
  uint32_t GetValue(int32_t* out);
  uint32_t SetValue(int32_t value);

  const Octets& octets() const { return octets_; }

 private:
  Octets octets_;
};

class AsnInteger : public Object<AsnInteger, IntegerCodec, Interfaces<E_INVALID_ARG, Answer<IInteger, IID_INTEGER>>> {
 public:
  uint32_t QVX_CALL GetBytes(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return IntegerCodec::GetBytes(out, outLength, width);
  }
  uint32_t QVX_CALL SetBytes(const uint8_t* data, uint32_t length) override {
    return IntegerCodec::SetBytes(data, length);
  }
  uint32_t QVX_CALL GetValue(int32_t* out) override { return IntegerCodec::GetValue(out); }
  uint32_t QVX_CALL SetValue(int32_t value) override { return IntegerCodec::SetValue(value); }
};

// A 32-bit value written in its minimal two's complement form, 1 to 4 octets.
class EnumeratedCodec : public ElementCodec {
 public:
  uint32_t UniversalTag() const override { return 10; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  uint32_t GetValue(int32_t* out) {
    if (out == nullptr) return E_INVALID_ARG;
    *out = value_;
    return E_OK;
  }
  uint32_t SetValue(int32_t value) {
    value_ = value;
    return E_OK;
  }

 private:
  int32_t value_ = 0;
};

class AsnEnumerated
    : public Object<AsnEnumerated, EnumeratedCodec, Interfaces<E_INVALID_ARG, Answer<IEnumerated, IID_ENUMERATED>>> {
 public:
  uint32_t QVX_CALL GetValue(int32_t* out) override { return EnumeratedCodec::GetValue(out); }
  uint32_t QVX_CALL SetValue(int32_t value) override { return EnumeratedCodec::SetValue(value); }
};

// The minimal two's complement octets of value (1 to 4) at out; returns their count.
uint32_t MinimalTwosComplement(int32_t value, uint8_t out[4]);
// The number of redundant leading octets (00 before a clear top bit, FF before a set one).
uint32_t RedundantLeadingOctets(const uint8_t* data, uint32_t length);

}  // namespace qvx

#endif

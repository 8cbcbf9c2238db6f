// BOOLEAN and NULL.
#ifndef QVX_ASN1_TYPES_ASN_BOOLEAN_NULL_H
#define QVX_ASN1_TYPES_ASN_BOOLEAN_NULL_H

#include "asn1/runtime/element_codec.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// Any int32 is kept as set; 0 is false and everything else encodes as FF.
class BooleanCodec : public ElementCodec {
 public:
  uint32_t UniversalTag() const override { return 1; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  // Refuses anything but a single 00 or FF, and then leaves value_ as it was.
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  // Gives the stored number, not a normalised one: 5 after SetValue(5), but 0 or 1 after a
  // successful decode.
  uint32_t GetValue(int32_t* out) const {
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

// The BooleanCodec:: prefix matters in these overrides: without it each would call itself.
class AsnBoolean : public Object<AsnBoolean, BooleanCodec, Interfaces<E_NO_INTERFACE, Answer<IBoolean, IID_BOOLEAN>>> {
 public:
  uint32_t QVX_CALL GetValue(int32_t* out) override { return BooleanCodec::GetValue(out); }
  uint32_t QVX_CALL SetValue(int32_t value) override { return BooleanCodec::SetValue(value); }
};

// No value: empty content.
class NullCodec : public ElementCodec {
 public:
  uint32_t UniversalTag() const override { return 5; }
  // out is not touched, as there are no content octets to write, so null and a buffer act alike.
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override {
    *outLength = 0;
    return E_OK;
  }
  // Only the length decides; data is not read.
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override { return length == 0 ? E_OK : E_BAD_VALUE; }
};

// With no value there are no accessors to forward.
class AsnNull : public Object<AsnNull, NullCodec, Interfaces<E_NO_INTERFACE, Answer<INull, IID_NULL>>> {};

}  // namespace qvx

#endif

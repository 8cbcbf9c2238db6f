// OCTET STRING with optional SIZE bounds, applied whenever the octets are set or decoded.
#ifndef QVX_ASN1_TYPES_ASN_OCTET_STRING_H
#define QVX_ASN1_TYPES_ASN_OCTET_STRING_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/octets.h"
#include "asn1/runtime/size_bounds.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

class OctetStringCodec : public ElementCodec, public SizeBounds {
 public:
  OctetStringCodec() = default;
  // Copies the bounds, then the octets through SetBytes: a copy whose bounds refuse the
  // octets raises that code.
  OctetStringCodec(const OctetStringCodec& other);
  OctetStringCodec& operator=(const OctetStringCodec&) = delete;

  uint32_t UniversalTag() const override { return 4; }
  // The octets as held; bounds set after them are not applied.
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override { return SetBytes(data, length); }

  uint32_t GetBytes(uint8_t* out, uint32_t* outLength) const { return CopyOut(octets_, out, outLength); }
  // Out of bounds: E_SIZE_CONSTRAINT and no octets.
  uint32_t SetBytes(const uint8_t* data, uint32_t length);
  // A tag word the new element refuses is ignored.
  uint32_t GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out);
  uint32_t DecodeInto(IElement* element);
  // The bounds apply to the element's encoding.
  uint32_t SetFrom(IElement* element);

  const Octets& octets() const { return octets_; }

 private:
  Octets octets_;
};

// The IOctetString table over an octet-string codec (OctetStringCodec, or the wiping one of
// secret octets), written once.
template <class Self, class Codec>
class OctetStringObject
    : public Object<Self, Codec, Interfaces<E_NO_INTERFACE, Answer<IOctetString, IID_OCTET_STRING, IID_SIZE_BOUNDED>>> {
 public:
  uint32_t QVX_CALL GetBytes(uint8_t* out, uint32_t* outLength) override { return Codec::GetBytes(out, outLength); }
  uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return Codec::GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL DecodeInto(IElement* element) override { return Codec::DecodeInto(element); }
  uint32_t QVX_CALL SetBytes(const uint8_t* data, uint32_t length) override { return Codec::SetBytes(data, length); }
  uint32_t QVX_CALL SetFrom(IElement* element) override { return Codec::SetFrom(element); }
  uint32_t QVX_CALL GetMinSize(int32_t* out) override { return SizeBounds::GetMinSize(out); }
  uint32_t QVX_CALL SetMinSize(int32_t value) override { return SizeBounds::SetMinSize(value); }
  uint32_t QVX_CALL ClearMinSize() override { return SizeBounds::ClearMinSize(); }
  uint32_t QVX_CALL GetMaxSize(int32_t* out) override { return SizeBounds::GetMaxSize(out); }
  uint32_t QVX_CALL SetMaxSize(int32_t value) override { return SizeBounds::SetMaxSize(value); }
  uint32_t QVX_CALL ClearMaxSize() override { return SizeBounds::ClearMaxSize(); }
};

class AsnOctetString : public OctetStringObject<AsnOctetString, OctetStringCodec> {};

}  // namespace qvx

#endif

// ANY: one complete encoding of any type, kept as received. Structures carry open types
// (algorithm parameters, attribute and extension values) in it until they are interpreted.
#ifndef QVX_ASN1_TYPES_ASN_ANY_H
#define QVX_ASN1_TYPES_ASN_ANY_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/octets.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// Holds a whole TLV; it has no universal tag of its own and is never implicitly tagged.
class AnyCodec : public ElementCodec {
 public:
  uint32_t EncodeTlv(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;
  // Only 0 or an EXPLICIT tag word: an IMPLICIT one would replace the held identifier.
  uint32_t AssignTag(TagWord tag) override;

  uint32_t GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out);
  uint32_t DecodeInto(IElement* element);
  uint32_t SetFrom(IElement* element);

  // The held TLV; empty when nothing was set.
  const Octets& octets() const { return octets_; }

 private:
  Octets octets_;
};

class AsnAny : public Object<AsnAny, AnyCodec, Interfaces<E_NO_INTERFACE, Answer<IAny, IID_ANY>>> {
 public:
  uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return AnyCodec::GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL DecodeInto(IElement* element) override { return AnyCodec::DecodeInto(element); }
  uint32_t QVX_CALL SetFrom(IElement* element) override { return AnyCodec::SetFrom(element); }
};

}  // namespace qvx

#endif

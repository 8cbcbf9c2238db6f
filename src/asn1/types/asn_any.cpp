/*
 * Keeps one whole TLV, header included, without looking at its content. Decoding finds the end
 * from the header alone and reports the octets used. GetAs and DecodeInto interpret the held
 * octets later, and SetFrom replaces them with an element's encoding.
 */
#include "asn1/types/asn_any.h"

#include <cstring>

#include "asn1/runtime/encapsulation.h"

namespace qvx {

uint32_t AnyCodec::EncodeTlv(uint8_t* out, uint32_t* outLength) {
  if (octets_.empty()) return E_ABSENT;
  return CopyOut(octets_, out, outLength);
}

uint32_t AnyCodec::DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  TlvHeader h;
  if (!ReadHeader(data, available, &h) || !FitsAvailable(h.headerLength, h.contentLength, available)) {
    octets_.Clear();
    return E_TRUNCATED;
  }
  // FitsAvailable has bounded this sum by available, so it cannot wrap.
  uint32_t total = h.headerLength + h.contentLength;
  if (!octets_.Assign(data, total)) return E_NO_MEMORY;
  *outConsumed = total;
  return E_OK;
}

uint32_t AnyCodec::AssignTag(TagWord tag) {
  // 0 lacks the TAG_EXPLICIT bit too, so it is let through separately.
  if (tag != 0 && (tag & TAG_EXPLICIT) == 0) return E_INVALID_ARG;
  return ElementCodec::AssignTag(tag);
}

uint32_t AnyCodec::GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  return DecodeAsNew(octets_.data(), octets_.size(), creator, tag, iid, out, TagRefusal::kFails);
}

uint32_t AnyCodec::DecodeInto(IElement* element) {
  return DecodeIntoElement(octets_.data(), octets_.size(), element);
}

uint32_t AnyCodec::SetFrom(IElement* element) { return StoreEncoding(element, &octets_); }

}  // namespace qvx

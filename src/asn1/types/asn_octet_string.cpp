/*
 * Stores an octet string behind its size bounds and converts it to and from other elements.
 * SetBytes and SetFrom test the length with Admits before storing; plain decoding also goes
 * through SetBytes. GetAs and DecodeInto hand the held octets to the shared encapsulation helpers,
 * which read them as another element's encoding.
 */
#include "asn1/types/asn_octet_string.h"

#include "asn1/runtime/encapsulation.h"

namespace qvx {

OctetStringCodec::OctetStringCodec(const OctetStringCodec& other) : ElementCodec(other), SizeBounds(other) {
  // The SizeBounds base is already copied here, so Admits judges the octets by the source's
  // bounds.
  uint32_t rc = SetBytes(other.octets_.data(), other.octets_.size());
  if (rc != E_OK) throw QvxException{rc};
}

uint32_t OctetStringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) { return CopyOut(octets_, out, outLength); }

uint32_t OctetStringCodec::SetBytes(const uint8_t* data, uint32_t length) {
  // Refused before anything is touched, so the old octets survive this error, unlike a refusal by
  // the bounds.
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  if (!Admits(length)) {
    octets_.Clear();
    return E_SIZE_CONSTRAINT;
  }
  // Assign replaces the old octets and is safe when data lies inside them.
  return octets_.Assign(data, length) ? E_OK : E_NO_MEMORY;
}

uint32_t OctetStringCodec::GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) {
  return DecodeAsNew(octets_.data(), octets_.size(), creator, tag, iid, out, TagRefusal::kIgnored);
}

uint32_t OctetStringCodec::DecodeInto(IElement* element) {
  return DecodeIntoElement(octets_.data(), octets_.size(), element);
}

uint32_t OctetStringCodec::SetFrom(IElement* element) {
  return StoreEncoding(element, &octets_, [this](uint32_t length) { return Admits(length) ? E_OK : E_SIZE_CONSTRAINT; });
}

}  // namespace qvx

// Octets that are themselves an encoding, as ANY (a whole TLV), OCTET STRING (its content)
// and BIT STRING (its bits taken as octets) hold them: read them as a new element, decode
// them into a given element, or replace them by an element's encoding. The holders apply
// their own rules (what counts as nothing stored, SIZE bounds) around these routines.
#ifndef QVX_ASN1_RUNTIME_ENCAPSULATION_H
#define QVX_ASN1_RUNTIME_ENCAPSULATION_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/octets.h"
#include "frame/object.h"

namespace qvx {

// Whether a tag word the new element refuses fails the read (OCTET STRING ignores it).
enum class TagRefusal { kFails, kIgnored };

// Creates an element of creator's class tagged `tag`, decodes all `length` octets into it and
// stores its `iid` interface in *out. length 0 means nothing is stored: E_ABSENT. On failure
// *out is left as it was and the new element is gone.
uint32_t DecodeAsNew(const uint8_t* data, uint32_t length, CreatorFn creator, TagWord tag, uint32_t iid,
                     void** out, TagRefusal refusal);

// Decodes all `length` octets into element, with the element's own tag word; length 0:
// E_ABSENT. Decodes from a copy, since the element may hold (itself or through containers)
// the owner of data, whose octets the decode would replace while reading them.
uint32_t DecodeIntoElement(const uint8_t* data, uint32_t length, IElement* element);

// Writes element's encoding of exactly `length` octets (its measured size) into target.
uint32_t WriteEncoding(IElement* element, uint32_t length, Octets* target);

// Replaces target by element's encoding. target is emptied before the element is measured
// and stays empty on failure; `admit(length)` may refuse the measured length with a code.
// The encoding is written into a fresh buffer and moved in, so the element may hold the
// owner of target: it sees the owner empty in both passes.
template <class Admit>
uint32_t StoreEncoding(IElement* element, Octets* target, Admit admit) {
  if (element == nullptr) return E_INVALID_ARG;
  target->Clear();
  // The measuring step's lengths serve the writing step.
  EncodingPass pass;
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  rc = admit(length);
  if (rc != E_OK) return rc;
  return WriteEncoding(element, length, target);
}

inline uint32_t StoreEncoding(IElement* element, Octets* target) {
  return StoreEncoding(element, target, [](uint32_t) { return E_OK; });
}

}  // namespace qvx

#endif

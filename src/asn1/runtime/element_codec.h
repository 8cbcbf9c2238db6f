// The codec part of every value object: the generic encode and decode steps (EXPLICIT
// wrapping, header writing and checking, two-pass sizing) written once; each class supplies
// its content octets, or replaces the whole TLV (ANY, CHOICE).
#ifndef QVX_ASN1_RUNTIME_ELEMENT_CODEC_H
#define QVX_ASN1_RUNTIME_ELEMENT_CODEC_H

#include "asn1/runtime/tlv.h"
#include "quorvex/element.h"
#include "quorvex/result.h"

namespace qvx {

class ElementCodec : public IElement {
 public:
  // The full encoding, with the EXPLICIT wrapper when the tag word asks for it.
  uint32_t EncodeElement(uint8_t* out, uint32_t* outLength);
  // Reads one full encoding, checking the EXPLICIT wrapper.
  uint32_t DecodeElement(const uint8_t* data, uint32_t available, uint32_t* outConsumed);

  // The element's own TLV; the universal codec unless a class replaces it.
  virtual uint32_t EncodeTlv(uint8_t* out, uint32_t* outLength);
  virtual uint32_t DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed);

  virtual uint32_t UniversalTag() const { return 0; }
  virtual bool IsConstructed() const { return false; }
  virtual uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) { return E_NOT_SUPPORTED; }
  virtual uint32_t DecodeValue(const uint8_t* data, uint32_t length) { return E_NOT_SUPPORTED; }

  bool HasImplicitTag() const { return (tag_ & 0x100) == 0 && (tag_ & 0xC0) != 0; }
  TagWord tag() const { return tag_; }
  // Classes that refuse some tag words (ANY, CHOICE) replace this.
  virtual uint32_t AssignTag(TagWord tag) {
    tag_ = tag;
    return E_OK;
  }

 protected:
  ElementCodec() = default;
  virtual ~ElementCodec() = default;
  ElementCodec(const ElementCodec& other) : IElement(other), tag_(other.tag_) {}
  ElementCodec& operator=(const ElementCodec&) = delete;

  TagWord tag_ = 0;

 private:
  // Lengths found by the measuring pass of the encode in progress, so that its writing
  // pass does not measure every subtree again at every level (which would cost the size
  // times the depth). Valid only while `pass_` is the pass that is writing.
  uint64_t pass_ = 0;
  uint32_t measuredTlv_ = 0;
  uint32_t measuredValue_ = 0;
};

// One encode of a tree: it measures the whole tree (every element remembers its lengths
// under the pass number), then writes, and the elements it writes use the lengths they
// remembered; an element not measured in the current pass measures itself. A writing Encode
// opens a pass of its own; code that measures a tree and then writes it, unchanged, holds an
// EncodingPass around both so that the writing step does not measure again. Nested passes
// join the outer one.
class EncodingPass {
 public:
  explicit EncodingPass(bool writing = true);
  ~EncodingPass();
  EncodingPass(const EncodingPass&) = delete;
  EncodingPass& operator=(const EncodingPass&) = delete;

 private:
  bool outer_;
};

// Encodes `element` at out + *position (or only measures when out is null) and advances the
// position; E_NO_MEMORY when the total would not fit 32 bits.
uint32_t EncodeAppend(IElement* element, uint8_t* out, uint32_t* position);

// Decodes exactly the octets given into element: all must be consumed.
uint32_t DecodeExactly(IElement* element, const uint8_t* data, uint32_t length);

}  // namespace qvx

#endif

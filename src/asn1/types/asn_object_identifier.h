// OBJECT IDENTIFIER: up to 16 arcs of 32 bits, read and written as dotted decimal text.
#ifndef QVX_ASN1_TYPES_ASN_OBJECT_IDENTIFIER_H
#define QVX_ASN1_TYPES_ASN_OBJECT_IDENTIFIER_H

#include "asn1/runtime/element_codec.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

class ObjectIdentifierCodec : public ElementCodec {
 public:
  static constexpr uint32_t kMaxArcs = 16;
  // 16 arcs of at most 10 digits, 15 dots and the terminator.
  static constexpr uint32_t kMaxText = kMaxArcs * 10 + (kMaxArcs - 1) + 1;

  uint32_t UniversalTag() const override { return 6; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  // The old value is kept when the content is refused.
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  // Fewer than two arcs: E_ABSENT. outLength gets the text length plus 2; out (when given)
  // the text and its terminator.
  uint32_t GetText(char* out, uint32_t* outLength) const;
  // "1.2.804", optionally prefixed "OID." or "oid.". A text with a character outside the
  // alphabet leaves the value as it was; any other refusal leaves it unset.
  uint32_t SetText(const char* text);

  uint32_t count() const { return count_; }
  const uint32_t* arcs() const { return arcs_; }
  bool IsSet() const { return count_ >= 2; }

 private:
  uint32_t arcs_[kMaxArcs] = {};
  uint32_t count_ = 0;
};

class AsnObjectIdentifier
    : public Object<AsnObjectIdentifier, ObjectIdentifierCodec,
                    Interfaces<E_NO_INTERFACE, Answer<IObjectIdentifier, IID_OBJECT_IDENTIFIER>>> {
 public:
  uint32_t QVX_CALL GetText(char* out, uint32_t* outLength) override { return ObjectIdentifierCodec::GetText(out, outLength); }
  uint32_t QVX_CALL SetText(const char* text) override { return ObjectIdentifierCodec::SetText(text); }
};

}  // namespace qvx

#endif

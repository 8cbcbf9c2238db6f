// OBJECT IDENTIFIER: up to 16 arcs of 32 bits, read and written as dotted decimal text, held
// as its content octets (inside the object for the usual lengths).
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

  ObjectIdentifierCodec() = default;
  // Copies raise QvxException(E_NO_MEMORY) when a long value cannot be allocated.
  ObjectIdentifierCodec(const ObjectIdentifierCodec& other);
  ObjectIdentifierCodec& operator=(const ObjectIdentifierCodec&) = delete;
  ~ObjectIdentifierCodec();

  uint32_t UniversalTag() const override { return 6; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  // Padded arcs are read and held minimal; the old value is kept when the content is refused.
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  // Fewer than two arcs: E_ABSENT. outLength gets the text length plus 2; out (when given)
  // the text and its terminator.
  uint32_t GetText(char* out, uint32_t* outLength) const;
  // "1.2.804", optionally prefixed "OID." or "oid.". A text with a character outside the
  // alphabet leaves the value as it was; any other refusal leaves it unset.
  uint32_t SetText(const char* text);

  // The arcs into out; their count (0 when unset).
  uint32_t Arcs(uint32_t (&out)[kMaxArcs]) const;
  bool IsSet() const { return size_ != 0; }

 private:
  // The first octet holds two arcs, each later arc at most five octets.
  static constexpr uint32_t kMaxOctets = 1 + (kMaxArcs - 2) * 5;
  static constexpr uint32_t kInline = 15;
  const uint8_t* octets() const { return size_ > kInline ? heap_ : inline_; }
  // Replaces the value with these checked octets; false (value unset) when out of memory.
  bool Store(const uint8_t* data, uint32_t length);
  void Clear();

  union {
    uint8_t inline_[kInline];
    uint8_t* heap_;
  };
  uint8_t size_ = 0;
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

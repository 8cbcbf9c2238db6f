// OCTET STRING for secret material (private-key octets): the octets live in one heap block
// that is overwritten with zeros before it is freed, whether the value is replaced, cleared
// or destroyed, and every working copy the class makes is wiped the same way.
#ifndef QVX_ASN1_TYPES_ASN_SECRET_OCTET_STRING_H
#define QVX_ASN1_TYPES_ASN_SECRET_OCTET_STRING_H

#include <stdint.h>

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/size_bounds.h"
#include "asn1/types/asn_octet_string.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// An owned octet buffer that never frees or gives up memory holding its octets unwiped.
// There is no inline part, so taking another buffer's octets moves the block itself and
// leaves no copy behind.
class SecretOctets {
 public:
  SecretOctets() = default;
  // Raises QvxException(E_NO_MEMORY) when the octets cannot be allocated (copying
  // constructors only).
  SecretOctets(const SecretOctets& other);
  SecretOctets& operator=(const SecretOctets&) = delete;
  ~SecretOctets() { Clear(); }

  const uint8_t* data() const { return block_; }
  uint8_t* data() { return block_; }
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Wipes and frees the block.
  void Clear();
  // Room for n zeroed octets, the old block wiped and freed; false (and empty) when the
  // allocation fails.
  bool Resize(uint32_t n);
  // A copy of n octets; safe when source lies inside this buffer. False (and empty) when the
  // allocation fails.
  bool Assign(const uint8_t* source, uint32_t n);
  // Takes other's block; other is left empty.
  void TakeFrom(SecretOctets& other);

  // Observes every block the class frees, right after it was wiped and before it goes back
  // to the allocator (tests check that it holds only zeros). Null: none. Not synchronised:
  // set it while no other thread uses the class.
  using FreeObserver = void (*)(const uint8_t* block, uint32_t size);
  static void SetFreeObserver(FreeObserver observer);

 private:
  static void Release(uint8_t* block, uint32_t size);

  uint8_t* block_ = nullptr;
  uint32_t size_ = 0;
};

class SecretOctetStringCodec : public ElementCodec, public SizeBounds {
 public:
  SecretOctetStringCodec() = default;
  SecretOctetStringCodec(const SecretOctetStringCodec& other) = default;
  SecretOctetStringCodec& operator=(const SecretOctetStringCodec&) = delete;

  uint32_t UniversalTag() const override { return 4; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override { return SetBytes(data, length); }

  // Two-pass: always the count; the octets when out is given.
  uint32_t GetBytes(uint8_t* out, uint32_t* outLength) const;
  // Out of bounds: E_SIZE_CONSTRAINT and no octets.
  uint32_t SetBytes(const uint8_t* data, uint32_t length);
  uint32_t GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out);
  uint32_t DecodeInto(IElement* element);
  uint32_t SetFrom(IElement* element);

  const SecretOctets& octets() const { return octets_; }

 private:
  SecretOctets octets_;
};

class AsnSecretOctetString : public OctetStringObject<AsnSecretOctetString, SecretOctetStringCodec> {};

}  // namespace qvx

#endif

// The values of the private extensions and attributes that hold one simple value, each on
// the universal class that encodes it, and the holder object that has no encoding at all.
#ifndef QVX_VALUES_SIMPLE_VALUES_H
#define QVX_VALUES_SIMPLE_VALUES_H

#include <cstring>

#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_time.h"
#include "quorvex/values.h"
#include "values/value_support.h"

namespace qvx {

class OidValue : public Object<OidValue, ObjectIdentifierCodec, Interfaces<E_NO_INTERFACE, Answer<IOidValue, IID_OID_VALUE>>> {
 public:
  uint32_t QVX_CALL GetText(char* out, uint32_t* outLength) override { return ObjectIdentifierCodec::GetText(out, outLength); }
  uint32_t QVX_CALL SetText(const char* text) override { return SetOidText(*this, text); }
};

// A BIT STRING of up to 608 bits moved through 76-octet buffers. The bound is kept, not
// applied: a longer string decodes, and GetMap refuses it.
template <class Self, class Itf, uint32_t Iid>
class BitMapValue : public Object<Self, BitStringCodec, Interfaces<E_NO_INTERFACE, Answer<Itf, Iid>>> {
 public:
  BitMapValue() { this->SetMaxSize(BIT_MAP_BITS); }
  BitMapValue(const BitMapValue& other) : BitMapValue::Object_(other) { this->SetMaxSize(BIT_MAP_BITS); }

  uint32_t QVX_CALL GetMap(uint8_t* out, int32_t* outBitCount) override {
    if (out == nullptr || outBitCount == nullptr) return E_INVALID_ARG;
    std::memset(out, 0, BIT_MAP_SIZE);
    if (this->bitCount() > BIT_MAP_BITS) return E_BAD_VALUE;
    uint32_t count = 0;
    uint32_t rc = this->GetBits(out, &count);
    if (rc == E_OK) *outBitCount = static_cast<int32_t>(count);
    return rc;
  }
  // A count of 0 empties the value without reading in.
  uint32_t QVX_CALL SetMap(const uint8_t* in, int32_t bitCount) override {
    if (bitCount < 0 || bitCount > static_cast<int32_t>(BIT_MAP_BITS)) return E_INVALID_ARG;
    if (bitCount == 0) return this->SetBits(nullptr, 0);
    if (in == nullptr) return E_INVALID_ARG;
    return this->SetBits(in, static_cast<uint32_t>(bitCount));
  }
};

class BitMap608 : public BitMapValue<BitMap608, IBitMap608, IID_BIT_MAP_608> {};
class BitMap608B : public BitMapValue<BitMap608B, IBitMap608B, IID_BIT_MAP_608_B> {};

// An OCTET STRING moved through a buffer of Size octets, reported as 8 bits per octet.
template <class Self, class Itf, uint32_t Iid, uint32_t Size>
class OctetMapValue : public Object<Self, OctetStringCodec, Interfaces<E_NO_INTERFACE, Answer<Itf, Iid>>> {
 public:
  uint32_t QVX_CALL GetMap(uint8_t* out, int32_t* outBitCount) override {
    if (out == nullptr || outBitCount == nullptr) return E_INVALID_ARG;
    std::memset(out, 0, Size);
    uint32_t length = this->octets().size();
    if (length > Size) return E_BAD_VALUE;
    uint32_t rc = this->GetBytes(out, &length);
    if (rc == E_OK) *outBitCount = static_cast<int32_t>(length * 8);
    return rc;
  }
  uint32_t QVX_CALL SetMap(const uint8_t* in, int32_t bitCount) override {
    if (bitCount < 0 || bitCount > static_cast<int32_t>(Size * 8)) return E_INVALID_ARG;
    uint32_t length = OctetsForBits(static_cast<uint32_t>(bitCount));
    if (length == 0) return this->SetBytes(nullptr, 0);
    if (in == nullptr) return E_INVALID_ARG;
    return this->SetBytes(in, length);
  }
};

// The 608-bit map kept as whole octets, SIZE (0..76) applied when set and decoded.
class OctetMap76 : public OctetMapValue<OctetMap76, IBitMap608, IID_BIT_MAP_608, BIT_MAP_SIZE> {
 public:
  OctetMap76() { SetMaxSize(BIT_MAP_SIZE); }
};

class OctetMap152 : public OctetMapValue<OctetMap152, IOctetMap152, IID_OCTET_MAP_152, OCTET_MAP_SIZE> {};

class OctetsDocument
    : public Object<OctetsDocument, OctetStringCodec, Interfaces<E_NO_INTERFACE, Answer<IOctetsDocument, IID_OCTETS_DOCUMENT>>> {
 public:
  // An empty value gives data null and length 0.
  uint32_t QVX_CALL GetOctets(Blob* blob) override;
  uint32_t QVX_CALL SetOctets(const Blob* blob) override {
    return x509::ValidBlob(blob) ? SetBytes(blob->data, blob->length) : E_INVALID_ARG;
  }
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return DecodeFromBlob(element(), blob); }
};

class TimeExtensionValue
    : public Object<TimeExtensionValue, GeneralizedTimeCodec,
                    Interfaces<E_NO_INTERFACE, Answer<ITimeExtensionValue, IID_TIME_EXTENSION_VALUE>>> {
 public:
  uint32_t QVX_CALL GetTime(Time* out) override { return TimeCodec::GetTime(out); }
  uint32_t QVX_CALL SetTime(const Time* in) override { return TimeCodec::SetTime(in); }
};

// Holds a reference to one object of any class under kind 0, 1 or 2. It has an element view
// for its creator only: it cannot be copied, encoded, decoded or tagged.
class ObjectHolder : public Object<ObjectHolder, ElementCodec, Interfaces<E_NO_INTERFACE, Answer<IObjectHolder, IID_OBJECT_HOLDER>>> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

  ObjectHolder() = default;
  ObjectHolder(const ObjectHolder&) = delete;
  ~ObjectHolder() { Hold(nullptr, -1); }

  uint32_t QVX_CALL GetHeldKind(int32_t* out) override;
  uint32_t QVX_CALL GetHeldObject(IUnknown** out) override;
  uint32_t QVX_CALL SetObject0(IUnknown* object) override { return Set(object, 0); }
  uint32_t QVX_CALL SetObject1(IUnknown* object) override { return Set(object, 1); }
  uint32_t QVX_CALL SetObject2(IUnknown* object) override { return Set(object, 2); }

  uint32_t QVX_CALL Encode(uint8_t*, uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Decode(const uint8_t*, uint32_t, uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL GetTag(TagWord*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL SetTag(TagWord) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL ClearTag() override { return E_NOT_SUPPORTED; }

 private:
  uint32_t Set(IUnknown* object, int32_t kind) {
    if (object == nullptr) return E_INVALID_ARG;
    Hold(object, kind);
    return E_OK;
  }
  // Takes a reference to object first, so setting the held object again keeps it alive.
  void Hold(IUnknown* object, int32_t kind);

  IUnknown* held_ = nullptr;
  int32_t kind_ = -1;
};

}  // namespace qvx

#endif

// The host object: HostServices first, the curve view at qvx::kCurveViewOffset.
#include <stddef.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "dstu4145.h"
#include "gost34311.h"
#include "host_records.h"
#include "services.h"
#include "quorvex/ids.h"
#include "quorvex/result.h"
#include "quorvex/types.h"
#include "qvx_host/reference_host.h"
#include "wipe.h"

namespace qvx_host {
namespace detail {

namespace {

// Streaming digests live in the host; the library's 32-bit state word holds a handle:
// slot index + 1 in the low half, the slot's generation in the high half, so a stale or
// foreign handle is refused rather than reaching another stream.
class DigestStreams {
 public:
  // Reuses the first free slot before growing the table, and writes the handle only on success.
  // The hash copies what it needs from parameters and start, so neither pointer has to outlive the
  // call.
  uint32_t Begin(const uint8_t* parameters, const uint8_t* start, uint32_t* state) {
    std::lock_guard<std::mutex> hold(lock_);
    size_t index = 0;
    while (index < slots_.size() && slots_[index].hash) ++index;
    if (index == slots_.size()) {
      // The limit also keeps index + 1 within the handle's low 16 bits. Slot 2 at generation 5,
      // for example, gives the handle 0x00050003.
      if (slots_.size() >= kLimit) return qvx::E_NO_MEMORY;
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.hash.reset(new Gost34311(parameters, start));
    *state = static_cast<uint32_t>(slot.generation) << 16 | static_cast<uint32_t>(index + 1);
    return qvx::E_OK;
  }

  // The lock is held through the hashing itself, not just the lookup: a concurrent Begin could
  // grow slots_ and move the slot that Find returned. Streams therefore take turns, even unrelated
  // ones.
  uint32_t Update(const uint8_t* data, uint32_t length, uint32_t handle) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot* slot = Find(handle);
    if (!slot) return qvx::E_INVALID_ARG;
    slot->hash->Update(data, length);
    return qvx::E_OK;
  }

  uint32_t End(uint8_t* digest, uint32_t* state) {
    std::lock_guard<std::mutex> hold(lock_);
    Slot* slot = Find(*state);
    if (!slot) return qvx::E_INVALID_ARG;
    slot->hash->Final(digest);
    slot->hash.reset();
    // The slot may be taken again at once, so its generation moves on and copies of the finished
    // handle stop matching. After 65535 it skips 0 and restarts at 1, so a handle whose high half
    // is zero matches no slot.
    slot->generation = static_cast<uint16_t>(slot->generation + 1);
    if (slot->generation == 0) slot->generation = 1;
    *state = 0;
    return qvx::E_OK;
  }

 private:
  // A null hash marks a free slot. Slots are not removed from the vector, so the generation
  // carries over from one stream to the next.
  struct Slot {
    uint16_t generation = 1;
    std::unique_ptr<Gost34311> hash;
  };
  static constexpr size_t kLimit = 4096;

  // Call with lock_ held, and drop the pointer before releasing it. Null means an index out of
  // range, a free slot or another generation.
  Slot* Find(uint32_t handle) {
    size_t index = (handle & 0xFFFF);
    // Index 0 has to be refused before the subtraction below; it is also what End leaves in the
    // caller's state, so ending a stream twice is refused.
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& slot = slots_[index - 1];
    if (!slot.hash || slot.generation != (handle >> 16)) return nullptr;
    return &slot;
  }

  std::mutex lock_;
  std::vector<Slot> slots_;
};

// Lives inside Host::Object and shares its lifetime, so the reference counts are constants and
// Release frees nothing. It must stay without data members, as CheckLayout requires.
class CurveView final : public qvx::ICurveView {
 public:
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override {
    if (!out) return qvx::E_INVALID_ARG;
    *out = iid == qvx::IID_UNKNOWN ? this : nullptr;
    return *out ? qvx::E_OK : qvx::E_NO_INTERFACE;
  }
  // Non-zero for success, as the library expects of this one operation.
  uint32_t QVX_CALL GetStandardCurve(int32_t basis, int32_t index, uint8_t* params, uint8_t* pointAndOrder) override {
    // Only basis 1 is served. Every refusal, an index that NamedCurve does not know included,
    // returns 0 before either buffer is written.
    if (basis != 1 || !params || !pointAndOrder) return 0;
    const Curve* curve = NamedCurve(index);
    if (!curve) return 0;
    CurveToRecords(*curve, params, pointAndOrder);
    return 1;
  }
};

// Octets per signature component for a key record's bit length; false if the layout
// cannot hold the curve's values or does not fit the 152-octet buffer.
bool ComponentWidth(const Curve& curve, uint32_t bitLength, size_t* width) {
  // Signature components are numbers modulo the curve's order, so a layout with fewer bits than
  // the order could not hold them all.
  if (bitLength < static_cast<uint32_t>(curve.orderBits)) return false;
  *width = (static_cast<size_t>(bitLength) + 7) / 8;
  // Both components share the buffer. A bit length of 257 gives 33 octets each, 66 in all; 608
  // bits, or 76 octets each, is the largest that fits in 152.
  return 2 * *width <= qvx::SIGNATURE_BUFFER_SIZE;
}

}  // namespace
}  // namespace detail

using namespace detail;

// The object handed to the library, whose layout matters as much as its methods: the library finds
// the curve view by offset, so new data members belong after view. Most methods check pointers and
// pass the work on to the functions in detail or to the stream tables.
struct Host::Object final : public qvx::HostServices {
  // The owning Host decides when the object dies, so counting references would change nothing.
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override {
    if (!out) return qvx::E_INVALID_ARG;
    *out = iid == qvx::IID_UNKNOWN ? this : nullptr;
    return *out ? qvx::E_OK : qvx::E_NO_INTERFACE;
  }
  uint32_t QVX_CALL Reserved3() override { return qvx::E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved4() override { return qvx::E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved5() override { return qvx::E_NOT_SUPPORTED; }
  // zero: passed as 0 by the library and not used.
  uint32_t QVX_CALL PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                    const uint8_t* startingVector, uint8_t* out4, uint8_t* outValue,
                                    int32_t* outValueLength, const char16_t* password, uint32_t) override {
    // The detail:: prefix is needed here and in the similar calls below: the bare name would find
    // this member function instead.
    return detail::PasswordEncrypt(data, length, parameters, startingVector, out4, outValue, outValueLength,
                                   password);
  }
  uint32_t QVX_CALL PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                    const uint8_t* startingVector, const uint8_t* value4, const uint8_t* value,
                                    int32_t valueLength, const char16_t* password, uint32_t) override {
    return detail::PasswordDecrypt(data, length, parameters, startingVector, value4, value, valueLength,
                                   password);
  }

  uint32_t QVX_CALL Digest(const uint8_t* data, uint32_t length, const uint8_t* parameters,
                           const uint8_t* startingVector, uint8_t* outDigest) override {
    // Null data is accepted for an empty message. startingVector is not checked because the hash
    // takes null as an all-zero start.
    if (!parameters || !outDigest || (!data && length != 0)) return qvx::E_INVALID_ARG;
    Gost34311 hash(parameters, startingVector);
    hash.Update(data, length);
    hash.Final(outDigest);
    return qvx::E_OK;
  }
  uint32_t QVX_CALL DigestBegin(const uint8_t* parameters, const uint8_t* startingVector, uint32_t* state) override {
    if (!parameters || !state) return qvx::E_INVALID_ARG;
    return streams.Begin(parameters, startingVector, state);
  }
  uint32_t QVX_CALL DigestUpdate(const uint8_t* data, uint32_t length, uint32_t* state) override {
    if (!state || (!data && length != 0)) return qvx::E_INVALID_ARG;
    // The handle goes by value, as updating leaves it unchanged; only DigestEnd resets the
    // caller's state word.
    return streams.Update(data, length, *state);
  }
  uint32_t QVX_CALL DigestEnd(uint8_t* outDigest, uint32_t* state) override {
    if (!outDigest || !state) return qvx::E_INVALID_ARG;
    return streams.End(outDigest, state);
  }

  uint32_t QVX_CALL Reserved12() override { return qvx::E_NOT_SUPPORTED; }
  uint32_t QVX_CALL EncryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outKey,
                                   uint8_t* outIv) override {
    return detail::EncryptContent(data, length, parameters, outKey, outIv);
  }
  uint32_t QVX_CALL DecryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters, const uint8_t* key,
                                   const uint8_t* iv) override {
    return detail::DecryptContent(data, length, parameters, key, iv);
  }
  // one: passed as 1 by the library and not used.
  uint32_t QVX_CALL EncryptBegin(const uint8_t* parameters, uint8_t* outKey, uint8_t* outIv, uint32_t,
                                 uint32_t* state) override {
    return ciphers.BeginEncrypt(parameters, outKey, outIv, state);
  }
  uint32_t QVX_CALL EncryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) override {
    if (!state) return qvx::E_INVALID_ARG;
    // The last argument tells the two directions apart: false from the encrypting calls, true from
    // the decrypting ones. state is read here, hence the null test above.
    return ciphers.Update(data, length, *state, false);
  }
  uint32_t QVX_CALL Reserved17() override { return qvx::E_NOT_SUPPORTED; }
  uint32_t QVX_CALL EncryptEnd(uint32_t* state) override { return ciphers.End(state, false); }
  uint32_t QVX_CALL DecryptBegin(const uint8_t* parameters, const uint8_t* key, const uint8_t* iv,
                                 uint32_t* state) override {
    return ciphers.BeginDecrypt(parameters, key, iv, state);
  }
  uint32_t QVX_CALL DecryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) override {
    if (!state) return qvx::E_INVALID_ARG;
    return ciphers.Update(data, length, *state, true);
  }
  uint32_t QVX_CALL Reserved21() override { return qvx::E_NOT_SUPPORTED; }
  uint32_t QVX_CALL DecryptEnd(uint32_t* state) override { return ciphers.End(state, true); }
  uint32_t QVX_CALL Reserved23() override { return qvx::E_NOT_SUPPORTED; }

  // publicRecord is not looked at and may be null; the key record must carry the private scalar.
  // Unusable records give E_INVALID_ARG, while a scalar out of range gives E_BAD_VALUE.
  // outSignature is written only on success.
  uint32_t QVX_CALL Sign(const uint8_t* digest, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                         uint8_t* outSignature) override {
    if (!digest || !domain || !key || !outSignature) return qvx::E_INVALID_ARG;
    const Curve* curve = ReadDomain(domain);
    KeyFields fields;
    size_t width = 0;
    if (!curve || !ReadKey(key, &fields) || (fields.flags & kKeyHasPrivate) == 0 ||
        !ComponentWidth(*curve, fields.bitLength, &width)) {
      return qvx::E_INVALID_ARG;
    }
    Nat d, r, s;
    Fe h;
    uint32_t rc = qvx::E_OK;
    // The scalar must lie in 1..n - 1. The tests run left to right, so d is examined only once it
    // has been read in full.
    if (!NatFromOctets(&d, fields.privateScalar, kKeyPrivateSize) || NatIsZero(d) || !NatLess(d, curve->n)) {
      rc = qvx::E_BAD_VALUE;
    } else {
      HashToField(*curve, digest, qvx::DIGEST_SIZE, &h);
      if (!detail::Sign(*curve, d, h, &r, &s)) {
        rc = qvx::E_HOST_FAILED;  // the random source failed
      } else {
        // The whole buffer is cleared first because the value may be shorter than it, and
        // VerifyRecords refuses a non-zero octet beyond the value.
        memset(outSignature, 0, qvx::SIGNATURE_BUFFER_SIZE);
        EncodeSignature(r, s, width, outSignature);
      }
    }
    // Failures after d is declared set rc rather than return, so the scalar is wiped on each of
    // those paths too.
    WipeObject(d);
    WipeObject(h);
    return rc;
  }

  // Wraps VerifyRecords so that each call is recorded whatever its answer, calls refused for bad
  // arguments included.
  uint32_t QVX_CALL Verify(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                           const uint8_t* publicRecord, const uint8_t* signature) override {
    uint32_t rc = VerifyRecords(digest, domain, key, publicRecord, signature);
    verifyAnswer.store(rc);
    verifyCalls.fetch_add(1);
    return rc;
  }

  // The public point is the public record when one is given, else the key record's own.
  // The library hands the signature zero-filled to 152 octets and keeps its length to itself,
  // so the value is the 2 * ceil(L / 8) octets the key record's L describes, and a non-zero
  // octet after them (a longer value than the key's layout) refuses it.
  uint32_t VerifyRecords(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                         const uint8_t* publicRecord, const uint8_t* signature) {
    if (!digest || !domain || !key || !signature) return qvx::E_INVALID_ARG;
    const Curve* curve = ReadDomain(domain);
    KeyFields fields;
    size_t width = 0;
    // Unlike Sign, this does not ask for a private scalar in the key record.
    if (!curve || !ReadKey(key, &fields) || !ComponentWidth(*curve, fields.bitLength, &width)) {
      return qvx::E_INVALID_ARG;
    }
    Point q;
    if (publicRecord) {
      // A public record that does not decompress ends the check; there is no falling back to the
      // point in the key record.
      if (!Decompress(*curve, publicRecord, qvx::PUBLIC_RECORD_SIZE, &q)) return qvx::E_BAD_VALUE;
    } else if (fields.flags & kKeyHasPublic) {
      if (!Decompress(*curve, fields.publicPoint, kKeyPublicSize, &q)) return qvx::E_BAD_VALUE;
    } else {
      return qvx::E_INVALID_ARG;
    }
    // With L = 257 the width is 33, so octets 66 to 151 must all be zero.
    for (size_t i = 2 * width; i < qvx::SIGNATURE_BUFFER_SIZE; ++i) {
      if (signature[i] != 0) return qvx::E_BAD_VALUE;
    }
    Nat r, s;
    if (!ReadSignatureValue(*curve, signature, 2 * width, &r, &s)) return qvx::E_BAD_VALUE;
    Fe h;
    // Must stay the same conversion as in Sign, or the two would work on different field elements
    // for one digest.
    HashToField(*curve, digest, qvx::DIGEST_SIZE, &h);
    // A signature that does not match gets the same code as a malformed one, so callers cannot
    // tell the two apart by the result.
    return detail::Verify(*curve, q, h, r, s) ? qvx::E_OK : qvx::E_BAD_VALUE;
  }

  // The public record of the caller's own key is not needed: the key record holds the scalar.
  uint32_t QVX_CALL WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t*, const uint8_t* recipientPublicKey,
                            uint8_t* outUkm, const uint8_t* agreementParameters, const uint8_t* startingVector,
                            uint8_t* cek, uint32_t cekLength, uint8_t* outWrapValue) override {
    return detail::WrapKey(domain, key, recipientPublicKey, outUkm, agreementParameters, startingVector, cek,
                           cekLength, outWrapValue);
  }
  // As in WrapKey, the third argument is left unnamed and not passed on, so the arguments after
  // key move up by one place.
  uint32_t QVX_CALL UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t*, const uint8_t* senderPublicKey,
                              const uint8_t* ukm, const uint8_t* agreementParameters, const uint8_t* startingVector,
                              uint8_t* wrappedKey, uint32_t keyLength, const uint8_t* wrapValue) override {
    return detail::UnwrapKey(domain, key, senderPublicKey, ukm, agreementParameters, startingVector, wrappedKey,
                             keyLength, wrapValue);
  }

  // Holds only compile-time checks, so nothing needs to call it.
  static void CheckLayout();

  // Words 1..42 of the layout the library expects; the curve view's table is word 43.
  void* reserved[42] = {};
  // The object's own table pointer is word 0 and reserved fills words 1 to 42, which puts this at
  // word 43, or 344 octets in with 8-octet pointers.
  CurveView view;
  DigestStreams streams;
  CipherStreams ciphers;
  std::atomic<uint32_t> verifyCalls{0};
  std::atomic<uint32_t> verifyAnswer{0};
};

void Host::Object::CheckLayout() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  static_assert(offsetof(Host::Object, view) == qvx::kCurveViewOffset, "the curve view must sit at its fixed offset");
#pragma GCC diagnostic pop
  static_assert(sizeof(CurveView) == sizeof(void*), "the curve view is its table pointer alone");
}

Host::Host() : object_(new Object()) {}

// Streams still open go with the object, and pointers obtained from services() are dead from here
// on, whatever AddRef calls were made.
Host::~Host() { delete object_; }

qvx::HostServices* Host::services() const { return object_; }

// The two values are loaded separately, so they describe the same call only if no Verify is
// running meanwhile.
Host::VerifyRecord Host::verifications() const {
  VerifyRecord record;
  record.lastAnswer = object_->verifyAnswer.load();
  record.calls = object_->verifyCalls.load();
  return record;
}

}  // namespace qvx_host

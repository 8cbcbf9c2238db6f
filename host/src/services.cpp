/*
 * Implements content encryption, cipher streams, key wrapping and password protection on top of
 * the cipher, agreement and digest helpers. Each entry point checks pointers first, transforms
 * data in place and returns a qvx result code. One-call services keep no state; streams live in a
 * slot table guarded by a mutex and follow the order begin, update as often as needed, end.
 * Freshly drawn keys, IVs, ukm and salts reach the caller's buffers only once the steps that can
 * fail are over.
 */
#include "services.h"

#include <string.h>

#include "agreement.h"
#include "host_records.h"
#include "kdf.h"
#include "quorvex/result.h"
#include "quorvex/types.h"
#include "random.h"
#include "text.h"
#include "wipe.h"

namespace qvx_host {
namespace detail {

uint32_t EncryptContent(uint8_t* data, uint32_t length, const uint8_t* box, uint8_t* outKey, uint8_t* outIv) {
  if ((!data && length != 0) || !box || !outKey || !outIv) return qvx::E_INVALID_ARG;
  uint8_t key[kContentKeyOctets], iv[kContentIvOctets];
  // Both draws come before the data is touched, so a failing generator leaves the plaintext and
  // the output buffers unchanged.
  if (!SystemRandom(key, sizeof key) || !SystemRandom(iv, sizeof iv)) {
    WipeObject(key);
    return qvx::E_HOST_FAILED;
  }
  Gost28147 cipher(BoxFromWorking(box), key);
  cipher.EncryptCfb(iv, data, data, length);
  memcpy(outKey, key, sizeof key);
  memcpy(outIv, iv, sizeof iv);
  WipeObject(key);
  return qvx::E_OK;
}

uint32_t DecryptContent(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* key, const uint8_t* iv) {
  if ((!data && length != 0) || !box || !key || !iv) return qvx::E_INVALID_ARG;
  Gost28147 cipher(BoxFromWorking(box), key);
  cipher.DecryptCfb(iv, data, data, length);
  return qvx::E_OK;
}

uint32_t CipherStreams::BeginEncrypt(const uint8_t* box, uint8_t* outKey, uint8_t* outIv, uint32_t* state) {
  if (!box || !outKey || !outIv || !state) return qvx::E_INVALID_ARG;
  uint8_t key[kContentKeyOctets], iv[kContentIvOctets];
  uint32_t rc = qvx::E_HOST_FAILED;
  if (SystemRandom(key, sizeof key) && SystemRandom(iv, sizeof iv)) {
    // Install can still fail when the table is full, so the key and IV are copied out only after
    // it succeeds.
    rc = Install(box, key, iv, false, state);
    if (rc == qvx::E_OK) {
      memcpy(outKey, key, sizeof key);
      memcpy(outIv, iv, sizeof iv);
    }
  }
  WipeObject(key);
  return rc;
}

uint32_t CipherStreams::BeginDecrypt(const uint8_t* box, const uint8_t* key, const uint8_t* iv, uint32_t* state) {
  if (!box || !key || !iv || !state) return qvx::E_INVALID_ARG;
  return Install(box, key, iv, true, state);
}

// Builds the stream before taking the lock, which keeps the key setup out of the critical section,
// then uses the first empty slot or appends one. With kLimit slots all occupied it returns
// E_NO_MEMORY and the new stream is destroyed.
uint32_t CipherStreams::Install(const uint8_t* box, const uint8_t* key, const uint8_t* iv, bool decrypt,
                                uint32_t* state) {
  std::unique_ptr<Stream> stream(new Stream(BoxFromWorking(box), key));
  stream->cipher.CfbStart(&stream->cfb, iv);
  stream->decrypt = decrypt;
  std::lock_guard<std::mutex> hold(lock_);
  size_t index = 0;
  while (index < slots_.size() && slots_[index].stream) ++index;
  if (index == slots_.size()) {
    if (slots_.size() >= kLimit) return qvx::E_NO_MEMORY;
    slots_.emplace_back();
  }
  // A reused slot keeps the generation that End advanced. The first stream in slot 0 gets handle
  // 0x00010001; after its End, the next stream there gets 0x00020001, and the old handle no longer
  // matches.
  Slot& slot = slots_[index];
  slot.stream = std::move(stream);
  *state = static_cast<uint32_t>(slot.generation) << 16 | static_cast<uint32_t>(index + 1);
  return qvx::E_OK;
}

// The caller must hold lock_, and must drop the returned pointer with it, because appending a slot
// may move the vector's elements. The low half is index + 1, so a state word of 0 matches no slot.
CipherStreams::Slot* CipherStreams::Find(uint32_t handle) {
  const size_t index = handle & 0xFFFF;
  if (index == 0 || index > slots_.size()) return nullptr;
  Slot& slot = slots_[index - 1];
  if (!slot.stream || slot.generation != (handle >> 16)) return nullptr;
  return &slot;
}

// The stream object does not move while it is in use (slots hold it by pointer), so the
// work runs outside the lock: one stream is fed by one caller at a time.
uint32_t CipherStreams::Update(uint8_t* data, uint32_t length, uint32_t handle, bool decrypt) {
  if (!data && length != 0) return qvx::E_INVALID_ARG;
  Stream* stream;
  {
    std::lock_guard<std::mutex> hold(lock_);
    Slot* slot = Find(handle);
    if (!slot || slot->stream->decrypt != decrypt) return qvx::E_INVALID_ARG;
    // The raw pointer is used after the lock is released, so the caller must not End this handle
    // until Update has returned.
    stream = slot->stream.get();
  }
  stream->cipher.CfbProcess(&stream->cfb, decrypt, data, data, length);
  return qvx::E_OK;
}

uint32_t CipherStreams::End(uint32_t* state, bool decrypt) {
  if (!state) return qvx::E_INVALID_ARG;
  // The stream is moved here under the lock and destroyed after it is released, so wiping its
  // state does not hold up other streams.
  std::unique_ptr<Stream> done;
  {
    std::lock_guard<std::mutex> hold(lock_);
    Slot* slot = Find(*state);
    if (!slot || slot->stream->decrypt != decrypt) return qvx::E_INVALID_ARG;
    done = std::move(slot->stream);
    slot->generation = static_cast<uint16_t>(slot->generation + 1);
    // Generation 65535 wraps to 0, which is skipped, so the high half of a handle is never zero.
    if (slot->generation == 0) slot->generation = 1;
  }
  done.reset();
  *state = 0;
  return qvx::E_OK;
}

namespace {

// The curve, the private scalar and the peer's point, or the code of what is missing.
uint32_t AgreementInputs(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, const Curve** curve,
                         Nat* d, Point* peer) {
  *curve = ReadDomain(domain);
  KeyFields fields;
  if (!*curve || !ReadKey(key, &fields) || (fields.flags & kKeyHasPrivate) == 0) return qvx::E_INVALID_ARG;
  // The scalar must satisfy 0 < d < n. A record that cannot be read or has no private part gives
  // E_INVALID_ARG above; a readable one with an unusable scalar or point gives E_BAD_VALUE.
  if (!NatFromOctets(d, fields.privateScalar, kKeyPrivateSize) || NatIsZero(*d) || !NatLess(*d, (*curve)->n)) {
    return qvx::E_BAD_VALUE;
  }
  if (!Decompress(**curve, peerPublic, qvx::PUBLIC_RECORD_SIZE, peer)) return qvx::E_BAD_VALUE;
  return qvx::E_OK;
}

// The KEK of the library's form for this pair and ukm.
uint32_t LibraryKek(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, const uint8_t* ukm,
                    const uint8_t* box, const uint8_t* start, uint8_t* kek) {
  const Curve* curve;
  Nat d;
  Point peer;
  uint32_t rc = AgreementInputs(domain, key, peerPublic, &curve, &d, &peer);
  uint8_t secret[kMaxSecretOctets];
  // Later steps test rc instead of returning early, so that the wipes of d and secret run on
  // failure as well.
  if (rc == qvx::E_OK && !SharedSecret(*curve, d, peer, secret)) rc = qvx::E_BAD_VALUE;
  if (rc == qvx::E_OK) {
    const std::vector<uint8_t> keyInfo = LibraryKeyWrapAlgorithm();
    // The secret buffer has room for the largest field; only the octets of this curve's field
    // enter the derivation.
    DeriveKek(box, start, secret, static_cast<size_t>(curve->field.octets()),
              SharedInfo(keyInfo.data(), keyInfo.size(), ukm, kLibraryUkmOctets), kek);
  }
  WipeObject(d);
  WipeObject(secret);
  return rc;
}

}  // namespace

uint32_t WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, uint8_t* outUkm,
                 const uint8_t* box, const uint8_t* start, uint8_t* cek, uint32_t length, uint8_t* outValue) {
  if (!domain || !key || !peerPublic || !outUkm || !box || !cek || !outValue) return qvx::E_INVALID_ARG;
  if (length != kContentKeyOctets) return qvx::E_INVALID_ARG;
  uint8_t ukm[kLibraryUkmOctets], kek[kKekOctets];
  // The ukm enters both the KEK derivation and the wrap, so unwrapping needs these same octets.
  // They are copied to outUkm only when the wrap has been made.
  if (!SystemRandom(ukm, sizeof ukm)) return qvx::E_HOST_FAILED;
  uint32_t rc = LibraryKek(domain, key, peerPublic, ukm, box, start, kek);
  if (rc == qvx::E_OK) {
    LibraryWrap(BoxFromWorking(box), kek, ukm, cek, length, outValue);
    memcpy(outUkm, ukm, sizeof ukm);
  }
  WipeObject(kek);
  return rc;
}

uint32_t UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, const uint8_t* ukm,
                   const uint8_t* box, const uint8_t* start, uint8_t* wrapped, uint32_t length,
                   const uint8_t* value4) {
  if (!domain || !key || !peerPublic || !ukm || !box || !wrapped || !value4) return qvx::E_INVALID_ARG;
  if (length != kContentKeyOctets) return qvx::E_INVALID_ARG;
  uint8_t kek[kKekOctets];
  uint32_t rc = LibraryKek(domain, key, peerPublic, ukm, box, start, kek);
  // A wrapped key that LibraryUnwrap refuses returns the same code as an unusable scalar or peer
  // point.
  if (rc == qvx::E_OK && !LibraryUnwrap(BoxFromWorking(box), kek, ukm, wrapped, length, value4)) {
    rc = qvx::E_BAD_VALUE;
  }
  WipeObject(kek);
  return rc;
}

namespace {

// K || IV from the password and the 7-octet value (iteration code, then salt).
constexpr size_t kPasswordKeyOctets = kContentKeyOctets + kContentIvOctets;

bool PasswordKey(const char16_t* password, const uint8_t* box, const uint8_t* start, const uint8_t* value,
                 uint8_t* out) {
  SecretBytes text;
  if (!Utf16ToUtf8(password, kMaxPasswordUnits, &text)) return false;
  // All seven octets of value serve as the salt, iteration code included, and the first also sets
  // the count: code 10 gives 10,000 iterations. The 40 octets derived are the 32-octet key
  // followed by the 8-octet IV.
  Pbkdf2(box, start, text.data(), text.size(), value, kPasswordValueOctets, 1000u * value[0], out,
         kPasswordKeyOctets);
  return true;
}

}  // namespace

uint32_t PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* start, uint8_t* out4,
                         uint8_t* outValue, int32_t* outValueLength, const char16_t* password) {
  if ((!data && length != 0) || !box || !out4 || !outValue || !outValueLength || !password) {
    return qvx::E_INVALID_ARG;
  }
  uint8_t value[kPasswordValueOctets];
  value[0] = kPasswordIterationCode;
  if (!SystemRandom(value + 1, sizeof value - 1)) return qvx::E_HOST_FAILED;
  uint8_t derived[kPasswordKeyOctets];
  if (!PasswordKey(password, box, start, value, derived)) return qvx::E_INVALID_ARG;
  Gost28147 cipher(BoxFromWorking(box), derived);
  // The MAC is taken over the plaintext, so it must come before EncryptCfb overwrites data in
  // place.
  cipher.Mac(data, length, out4);
  cipher.EncryptCfb(derived + kContentKeyOctets, data, data, length);
  memcpy(outValue, value, sizeof value);
  *outValueLength = static_cast<int32_t>(sizeof value);
  WipeObject(derived);
  return qvx::E_OK;
}

// A wrong password or changed octets fail the MAC; the data is then encrypted again, so the
// caller gets back exactly what it gave.
uint32_t PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* start,
                         const uint8_t* value4, const uint8_t* value, int32_t valueLength, const char16_t* password) {
  if ((!data && length != 0) || !box || !value4 || !value || !password) return qvx::E_INVALID_ARG;
  // An iteration code of 0 would ask for zero iterations, so it is refused before any derivation.
  if (valueLength != static_cast<int32_t>(kPasswordValueOctets) || value[0] == 0) return qvx::E_BAD_VALUE;
  uint8_t derived[kPasswordKeyOctets];
  if (!PasswordKey(password, box, start, value, derived)) return qvx::E_INVALID_ARG;
  Gost28147 cipher(BoxFromWorking(box), derived);
  const uint8_t* iv = derived + kContentKeyOctets;
  // The MAC covers the plaintext, so the data has to be decrypted before it can be checked.
  cipher.DecryptCfb(iv, data, data, length);
  uint8_t mac[kWrapValueOctets];
  cipher.Mac(data, length, mac);
  uint32_t rc = qvx::E_OK;
  if (!SameOctets(mac, value4, sizeof mac)) {
    cipher.EncryptCfb(iv, data, data, length);
    rc = qvx::E_BAD_VALUE;
  }
  WipeObject(derived);
  WipeObject(mac);
  return rc;
}

}  // namespace detail
}  // namespace qvx_host

/*
 * Derives a key-encryption key from an elliptic-curve agreement and wraps or unwraps keys with it.
 * SharedSecret yields the x coordinate, SharedInfo builds the context octets, DeriveKek hashes
 * both into the KEK, and the wrap pairs use that KEK. The national form is one 44-octet block that
 * carries its own IV; the library form works in place, with the IV and check value kept apart.
 * Both unwraps release a key only after its MAC matches.
 */
#include "agreement.h"

#include <string.h>

#include "der.h"
#include "kdf.h"
#include "wipe.h"

namespace qvx_host {
namespace detail {

const uint8_t kNationalWrapIv[8] = {0x4a, 0xdd, 0xa2, 0x2c, 0x79, 0xe8, 0x21, 0x05};

namespace {

std::vector<uint8_t> AlgorithmWithNull(const char* oid) {
  const std::vector<uint8_t> contents = OidContents(oid);
  std::vector<uint8_t> body;
  DerAppend(&body, kTagOid, contents.data(), contents.size());
  DerAppend(&body, kTagNull, nullptr, 0);
  std::vector<uint8_t> out;
  DerAppend(&out, kTagSequence, body.data(), body.size());
  return out;
}

// r = a * small, a < 2^(32 * (kNatWords - 1)), small < 2^8: no overflow.
void MulSmall(Nat* r, const Nat& a, uint32_t small) {
  uint64_t carry = 0;
  for (int i = 0; i < kNatWords; ++i) {
    carry += static_cast<uint64_t>(a.w[i]) * small;
    r->w[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
}

// r = |a - b|.
void AbsDiff(Nat* r, const Nat& a, const Nat& b) {
  const Nat& big = NatLess(a, b) ? b : a;
  const Nat& small = NatLess(a, b) ? a : b;
  int64_t borrow = 0;
  for (int i = 0; i < kNatWords; ++i) {
    int64_t d = static_cast<int64_t>(big.w[i]) - small.w[i] - borrow;
    // A negative difference borrows 2^32 from the next word: 0 - 1 stores 0xffffffff and sets
    // borrow to 1. Taking the smaller value from the larger leaves no borrow at the end.
    borrow = d < 0;
    r->w[i] = static_cast<uint32_t>(d + (borrow << 32));
  }
}

}  // namespace

std::vector<uint8_t> NationalKeyWrapAlgorithm() { return AlgorithmWithNull("1.2.804.2.1.1.1.1.1.1.5"); }

std::vector<uint8_t> LibraryKeyWrapAlgorithm() { return AlgorithmWithNull("1.3.6.1.4.1.99999.1.1.1.2"); }

// Finds h by trial from Hasse's bound: the group order h * n lies close to 2^m + 1. For m = 257, q
// sets bit 1 of word 8, and a distance of at most 130 bits is accepted. On failure *h is not
// written.
bool Cofactor(const Curve& c, uint32_t* h) {
  const int m = c.field.degree();
  Nat q;  // 2^m + 1
  NatZero(&q);
  q.w[m / 32] = 1u << (m % 32);
  q.w[0] |= 1;
  // |t| = |q - h n| <= 2 sqrt(2^m) < 2^(m / 2 + 2); n is far larger, so one h at most fits.
  for (uint32_t candidate = 1; candidate <= 128; ++candidate) {
    Nat hn, t;
    MulSmall(&hn, c.n, candidate);
    AbsDiff(&t, hn, q);
    if (NatBitLength(t) <= m / 2 + 2) {
      *h = candidate;
      return true;
    }
  }
  return false;
}

bool SharedSecret(const Curve& c, const Nat& d, const Point& q, uint8_t* out) {
  uint32_t h;
  // On a binary curve x = 0 is the point of order two, refused here along with infinity.
  if (q.infinity || FeIsZero(q.x) || !Cofactor(c, &h)) return false;
  Nat hn, e;
  NatSetWord(&hn, h);
  NatMulMod(&e, hn, d, c.n);
  Fe x;
  const bool finite = !NatIsZero(e) && ScalarMulX(c, &x, q, e);
  // out is written only for a finite result; d = 0 makes e zero and fails before any
  // multiplication.
  if (finite) {
    const size_t octets = static_cast<size_t>(c.field.octets());
    uint8_t little[kMaxSecretOctets];
    c.field.ToOctets(x, little, octets);
    // ToOctets gives the least significant octet first, while the KDF input is big-endian.
    for (size_t i = 0; i < octets; ++i) out[i] = little[octets - 1 - i];
    WipeObject(little);
  }
  WipeObject(e);
  WipeObject(x);
  return finite;
}

std::vector<uint8_t> SharedInfo(const uint8_t* keyInfo, size_t keyInfoLength, const uint8_t* ukm, size_t ukmLength) {
  // 256 as a big-endian 32-bit number: the KEK's length in bits.
  static const uint8_t kBits[4] = {0x00, 0x00, 0x01, 0x00};
  std::vector<uint8_t> body(keyInfo, keyInfo + keyInfoLength), inner;
  // The pointer decides, not the length: a non-null ukm of length 0 still adds a [0] element and
  // so changes the KEK.
  if (ukm) {
    DerAppend(&inner, kTagOctetString, ukm, ukmLength);
    DerAppend(&body, ContextConstructed(0), inner.data(), inner.size());
    inner.clear();
  }
  DerAppend(&inner, kTagOctetString, kBits, sizeof kBits);
  DerAppend(&body, ContextConstructed(2), inner.data(), inner.size());
  std::vector<uint8_t> out;
  DerAppend(&out, kTagSequence, body.data(), body.size());
  return out;
}

// One digest gives all 32 octets of the KEK, so the counter stays at 1.
void DeriveKek(const uint8_t* digestBox, const uint8_t* start, const uint8_t* secret, size_t secretLength,
               const std::vector<uint8_t>& sharedInfo, uint8_t* kek) {
  static const uint8_t kCounter[4] = {0, 0, 0, 1};
  Gost34311 hash(digestBox, start);
  hash.Update(secret, secretLength);
  hash.Update(kCounter, sizeof kCounter);
  hash.Update(sharedInfo.data(), sharedInfo.size());
  hash.Final(kek);
}

void NationalWrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* cek, const uint8_t* iv,
                  uint8_t* wrapped) {
  Gost28147 cipher(box, kek);
  uint8_t t[kNationalWrappedOctets];  // IV' || CFB(CEK || MAC)
  memcpy(t, iv, 8);
  memcpy(t + 8, cek, kKekOctets);
  // The MAC covers the plain key, and CFB then encrypts both, 32 + 4 octets, leaving the IV in
  // front as it is.
  cipher.Mac(cek, kKekOctets, t + 8 + kKekOctets);
  cipher.EncryptCfb(iv, t + 8, t + 8, kKekOctets + kWrapValueOctets);
  for (size_t i = 0; i < sizeof t; ++i) wrapped[i] = t[sizeof t - 1 - i];
  cipher.EncryptCfb(kNationalWrapIv, wrapped, wrapped, sizeof t);
  WipeObject(t);
}

bool NationalUnwrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* wrapped, uint8_t* cek) {
  Gost28147 cipher(box, kek);
  uint8_t t3[kNationalWrappedOctets], t2[kNationalWrappedOctets], mac[kWrapValueOctets];
  cipher.DecryptCfb(kNationalWrapIv, wrapped, t3, sizeof t3);
  for (size_t i = 0; i < sizeof t3; ++i) t2[i] = t3[sizeof t3 - 1 - i];
  // After the reversal t2 holds the IV in octets 0..7, the key in 8..39 and the MAC in 40..43.
  cipher.DecryptCfb(t2, t2 + 8, t2 + 8, kKekOctets + kWrapValueOctets);
  cipher.Mac(t2 + 8, kKekOctets, mac);
  const bool ok = SameOctets(mac, t2 + 8 + kKekOctets, sizeof mac);
  if (ok) memcpy(cek, t2 + 8, kKekOctets);
  WipeObject(t3);
  WipeObject(t2);
  WipeObject(mac);
  return ok;
}

void LibraryWrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* ukm, uint8_t* key, size_t length,
                 uint8_t* value4) {
  Gost28147 cipher(box, kek);
  // The MAC must come first, because the next call overwrites key with ciphertext.
  cipher.Mac(key, length, value4);
  cipher.EncryptCfb(ukm, key, key, length);
}

bool LibraryUnwrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* ukm, uint8_t* key, size_t length,
                   const uint8_t* value4) {
  if (length > kMaxLibraryKeyOctets) return false;
  Gost28147 cipher(box, kek);
  // Decrypting into a local buffer leaves key as ciphertext when the MAC differs.
  uint8_t plain[kMaxLibraryKeyOctets], mac[kWrapValueOctets];
  cipher.DecryptCfb(ukm, key, plain, length);
  cipher.Mac(plain, length, mac);
  const bool ok = SameOctets(mac, value4, sizeof mac);
  if (ok) memcpy(key, plain, length);
  WipeObject(plain);
  WipeObject(mac);
  return ok;
}

}  // namespace detail
}  // namespace qvx_host

/*
 * Builds HMAC, PBKDF2 and the PKCS #12 derivation on one hash, and avoids repeated setup by
 * copying prepared hash states. The HMAC object keeps two keyed states that stay fixed after
 * construction and a third that does the work, so a message runs as Begin, Update, Final. Pbkdf2
 * drives one such object through its rounds, while Pkcs12Derive uses the bare hash and restarts it
 * from an untouched state.
 */
#include "kdf.h"

#include <string.h>

#include <vector>

#include "wipe.h"

namespace qvx_host {
namespace detail {

HmacGost34311::HmacGost34311(const uint8_t* box, const uint8_t* start, const uint8_t* key, size_t keyLength)
    : inner_(box, start), outer_(box, start), work_(box, start) {
  uint8_t block[kHashOctets] = {};
  // A key of exactly 32 octets is used as it is; a shorter one keeps the zero padding of block.
  if (keyLength > kHashOctets) {
    work_.Update(key, keyLength);
    work_.Final(block);
  } else if (keyLength > 0) {
    memcpy(block, key, keyLength);
  }
  uint8_t pad[kHashOctets];
  for (size_t i = 0; i < kHashOctets; ++i) pad[i] = block[i] ^ 0x36;
  inner_.Update(pad, sizeof pad);
  for (size_t i = 0; i < kHashOctets; ++i) pad[i] = block[i] ^ 0x5c;
  outer_.Update(pad, sizeof pad);
  WipeObject(pad);
  WipeObject(block);
  // Leaves the object ready for a first message, which is why Hmac goes straight to Update.
  Begin();
}

void HmacGost34311::Begin() { work_.CopyStateFrom(inner_); }

void HmacGost34311::Update(const uint8_t* data, size_t length) { work_.Update(data, length); }

void HmacGost34311::Final(uint8_t* mac) {
  uint8_t digest[kHashOctets];
  work_.Final(digest);
  work_.CopyStateFrom(outer_);
  work_.Update(digest, sizeof digest);
  work_.Final(mac);
  WipeObject(digest);
}

void Hmac(const uint8_t* box, const uint8_t* start, const uint8_t* key, size_t keyLength, const uint8_t* data,
          size_t length, uint8_t* mac) {
  HmacGost34311 hmac(box, start, key, keyLength);
  hmac.Update(data, length);
  hmac.Final(mac);
}

void Pbkdf2(const uint8_t* box, const uint8_t* start, const uint8_t* password, size_t passwordLength,
            const uint8_t* salt, size_t saltLength, uint32_t iterations, uint8_t* out, size_t length) {
  HmacGost34311 prf(box, start, password, passwordLength);
  uint8_t u[kHashOctets], t[kHashOctets];
  // Block numbers start at 1 and are hashed big-endian after the salt. For length 40, block 1
  // gives 32 octets and block 2 the remaining 8.
  for (uint32_t block = 1; length > 0; ++block) {
    const uint8_t index[4] = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                              static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
    prf.Begin();
    prf.Update(salt, saltLength);
    prf.Update(index, sizeof index);
    prf.Final(u);
    memcpy(t, u, sizeof t);
    // U1 is already in t, so iterations counts it: a value of 1 skips this loop.
    for (uint32_t i = 1; i < iterations; ++i) {
      prf.Begin();
      prf.Update(u, sizeof u);
      prf.Final(u);
      for (size_t j = 0; j < kHashOctets; ++j) t[j] ^= u[j];
    }
    const size_t take = length < kHashOctets ? length : kHashOctets;
    memcpy(out, t, take);
    out += take;
    length -= take;
  }
  WipeObject(u);
  WipeObject(t);
}

void Pkcs12Derive(const uint8_t* box, const uint8_t* start, uint8_t id, const uint8_t* password,
                  size_t passwordLength, const uint8_t* salt, size_t saltLength, uint32_t iterations, uint8_t* out,
                  size_t length) {
  const size_t v = kHashOctets;
  auto stretch = [v](const uint8_t* in, size_t n) {
    // Rounds up to whole blocks: 8 octets become 32, 33 become 64. Empty input gives an empty
    // vector, so the modulo by n is never evaluated.
    std::vector<uint8_t> s((n + v - 1) / v * v);
    for (size_t i = 0; i < s.size(); ++i) s[i] = in[i % n];
    return s;
  };
  std::vector<uint8_t> i = stretch(salt, saltLength);
  std::vector<uint8_t> p = stretch(password, passwordLength);
  // The salt blocks must come before the password blocks in I.
  i.insert(i.end(), p.begin(), p.end());
  Wipe(p.data(), p.size());
  uint8_t d[kHashOctets], a[kHashOctets];
  memset(d, id, sizeof d);
  Gost34311 fresh(box, start), work(box, start);
  for (;;) {
    work.CopyStateFrom(fresh);
    work.Update(d, sizeof d);
    work.Update(i.data(), i.size());
    work.Final(a);
    for (uint32_t r = 1; r < iterations; ++r) {
      work.CopyStateFrom(fresh);
      work.Update(a, sizeof a);
      work.Final(a);
    }
    const size_t take = length < v ? length : v;
    memcpy(out, a, take);
    out += take;
    length -= take;
    if (length == 0) break;
    // Each v-octet block of I becomes (I_j + A + 1) mod 2^(8v), big-endian (B is A itself: u = v).
    for (size_t j = 0; j < i.size(); j += v) {
      // Starting at 1 supplies the "+ 1". If the last octets are 0xff and 0x01, the sum is 257:
      // 0x01 is stored and 1 carried. The carry left after the first octet is dropped, which gives
      // the modulus.
      unsigned carry = 1;
      for (size_t k = v; k-- > 0;) {
        carry += static_cast<unsigned>(i[j + k]) + a[k];
        i[j + k] = static_cast<uint8_t>(carry);
        carry >>= 8;
      }
    }
  }
  Wipe(i.data(), i.size());
  WipeObject(a);
}

// Differences are gathered over the full length with no early exit; zero length compares equal.
bool SameOctets(const uint8_t* a, const uint8_t* b, size_t length) {
  uint8_t diff = 0;
  for (size_t i = 0; i < length; ++i) diff = static_cast<uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace detail
}  // namespace qvx_host

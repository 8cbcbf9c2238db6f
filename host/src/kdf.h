// Password-based and keyed derivations over GOST 34.311-95: HMAC (RFC 2104, 32-octet block),
// PBKDF2 (RFC 8018) with that HMAC, and the PKCS #12 derivation (RFC 7292 appendix B) with
// u = v = 32. Every hash runs with the box (working form) and starting value given.
#ifndef QVX_HOST_KDF_H
#define QVX_HOST_KDF_H

#include <stddef.h>
#include <stdint.h>

#include "gost34311.h"

namespace qvx_host {
namespace detail {

constexpr size_t kHashOctets = 32;

// The key's inner and outer blocks are hashed once; Begin starts a message under them, so
// one object serves the many messages of PBKDF2 without rehashing the key. A key longer
// than the 32-octet block is hashed first, as RFC 2104 says.
class HmacGost34311 {
 public:
  HmacGost34311(const uint8_t* box, const uint8_t* start, const uint8_t* key, size_t keyLength);
  HmacGost34311(const HmacGost34311&) = delete;
  HmacGost34311& operator=(const HmacGost34311&) = delete;

  void Begin();
  void Update(const uint8_t* data, size_t length);
  void Final(uint8_t* mac);  // 32 octets; Begin again for the next message

 private:
  Gost34311 inner_, outer_, work_;
};

void Hmac(const uint8_t* box, const uint8_t* start, const uint8_t* key, size_t keyLength, const uint8_t* data,
          size_t length, uint8_t* mac);

// DK = T1 || T2 || ..., cut to length octets; iterations >= 1.
void Pbkdf2(const uint8_t* box, const uint8_t* start, const uint8_t* password, size_t passwordLength,
            const uint8_t* salt, size_t saltLength, uint32_t iterations, uint8_t* out, size_t length);

// id: 1 key, 2 IV, 3 MAC key. password: the BMPString octets with their terminator, as the
// caller prepared them. iterations >= 1.
void Pkcs12Derive(const uint8_t* box, const uint8_t* start, uint8_t id, const uint8_t* password,
                  size_t passwordLength, const uint8_t* salt, size_t saltLength, uint32_t iterations, uint8_t* out,
                  size_t length);

// Equality of secret-derived values in time that does not depend on where they differ.
bool SameOctets(const uint8_t* a, const uint8_t* b, size_t length);

}  // namespace detail
}  // namespace qvx_host

#endif

// The encryption services behind the host object's slots: content encryption (one call and
// streams), key wrapping by agreement, and password protection.
//
// Parameter blocks are 64-octet substitution boxes in working form: the cipher parameters
// give the content cipher's box, the agreement parameters the box of the key derivation's
// digest and of the wrap's cipher. The library's 32 zero octets of starting vector are the
// digests' starting value.
#ifndef QVX_HOST_SERVICES_H
#define QVX_HOST_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

#include "gost28147.h"
#include "wipe.h"

namespace qvx_host {
namespace detail {

constexpr size_t kContentKeyOctets = 32;
constexpr size_t kContentIvOctets = 8;

// Content: GOST 28147-89 in 64-bit CFB under a fresh random key and IV.
uint32_t EncryptContent(uint8_t* data, uint32_t length, const uint8_t* box, uint8_t* outKey, uint8_t* outIv);
uint32_t DecryptContent(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* key, const uint8_t* iv);

// Streams of content encryption live in the host. The 32-bit state word holds a handle:
// slot index + 1 in the low half, the slot's generation in the high half, so a stale or
// foreign handle is refused. A stream's cipher is made once, at Begin; Update allocates
// nothing and holds the lock only to find the stream.
class CipherStreams {
 public:
  // Encryption draws its key and IV and hands them out; decryption takes them.
  uint32_t BeginEncrypt(const uint8_t* box, uint8_t* outKey, uint8_t* outIv, uint32_t* state);
  uint32_t BeginDecrypt(const uint8_t* box, const uint8_t* key, const uint8_t* iv, uint32_t* state);
  uint32_t Update(uint8_t* data, uint32_t length, uint32_t handle, bool decrypt);
  uint32_t End(uint32_t* state, bool decrypt);

 private:
  struct Stream {
    Stream(const SubstitutionBox& box, const uint8_t* key) : cipher(box, key) {}
    ~Stream() { WipeObject(cfb); }  // the cipher wipes its key and tables itself
    Gost28147 cipher;
    CfbState cfb = {};
    bool decrypt = false;
  };
  struct Slot {
    uint16_t generation = 1;
    std::unique_ptr<Stream> stream;
  };
  static constexpr size_t kLimit = 4096;
  uint32_t Install(const uint8_t* box, const uint8_t* key, const uint8_t* iv, bool decrypt, uint32_t* state);
  Slot* Find(uint32_t handle);

  std::mutex lock_;
  std::vector<Slot> slots_;
};

// Key wrap by agreement between the key record's scalar and the peer's public record on the
// domain record's curve (construction in agreement.h). Wrap draws the 8-octet ukm.
uint32_t WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, uint8_t* outUkm,
                 const uint8_t* box, const uint8_t* start, uint8_t* cek, uint32_t length, uint8_t* outValue);
uint32_t UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* peerPublic, const uint8_t* ukm,
                   const uint8_t* box, const uint8_t* start, uint8_t* wrapped, uint32_t length,
                   const uint8_t* value4);

// Password protection (construction in README.md): PBKDF2 with HMAC-GOST34311 over the
// password's UTF-8 octets gives the CFB key and IV; the 4-octet value is the GOST MAC of the
// plaintext, the second value the iteration code and salt.
constexpr size_t kPasswordValueOctets = 7;
constexpr uint8_t kPasswordIterationCode = 10;  // thousands of iterations
constexpr size_t kMaxPasswordUnits = 256;
uint32_t PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* start, uint8_t* out4,
                         uint8_t* outValue, int32_t* outValueLength, const char16_t* password);
uint32_t PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* box, const uint8_t* start,
                         const uint8_t* value4, const uint8_t* value, int32_t valueLength, const char16_t* password);

}  // namespace detail
}  // namespace qvx_host

#endif

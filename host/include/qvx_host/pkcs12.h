// Opening PKCS #12 files of the national PKI and making keys of the PKCS #8 keys inside.
//
// A file is checked with its MAC (RFC 7292 appendix B derivation over GOST 34.311-95,
// u = v = 32, the password as a BMPString with its terminator; HMAC-GOST34311 over the
// AuthenticatedSafe octets). Shrouded key bags are PBES2: PBKDF2 with HMAC-GOST34311
// (1.2.804.2.1.1.1.1.1.2) over the password's octets as given, then GOST 28147-89 in CFB
// (1.2.804.2.1.1.1.1.1.1.3) with the IV and box of its parameters. Every digest uses DKE 1
// and a zero starting value. Passwords are UTF-8 octets.
#ifndef QVX_HOST_PKCS12_H
#define QVX_HOST_PKCS12_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "qvx_host/octets.h"
#include "qvx_host/reference_host.h"

namespace qvx_host {

// The steps, for checking each on its own.
// HMAC (RFC 2104) with GOST 34.311-95: 32-octet block and output; a key longer than the
// block is hashed first.
void HmacGost34311(OctetView key, OctetView message, uint8_t* mac);
// PBKDF2 (RFC 8018) with that HMAC; iterations >= 1, else E_INVALID_ARG.
uint32_t Pbkdf2Gost34311(OctetView password, OctetView salt, uint32_t iterations, uint8_t* out, size_t length);
// The RFC 7292 appendix B derivation (id 1 key, 2 IV, 3 MAC key) with the password as a
// BMPString with its terminator. E_INVALID_ARG for malformed UTF-8 or iterations 0.
uint32_t Pkcs12DeriveKey(uint8_t id, OctetView password, OctetView salt, uint32_t iterations, uint8_t* out,
                         size_t length);
// Decrypts PBES2 ciphertext: algorithm is the EncryptedPrivateKeyInfo's AlgorithmIdentifier
// DER. E_NOT_SUPPORTED for another scheme, PRF or cipher; E_BAD_VALUE for malformed
// parameters.
uint32_t DecryptPbes2(OctetView algorithm, OctetView password, OctetView ciphertext, SecretBytes* out);

// A key bag of the file: its PKCS #8 PrivateKeyInfo DER (the octets the library's
// PrivateKeyDocument reads) and its localKeyID attribute (empty when it has none).
struct Pkcs12Key {
  std::vector<uint8_t> localKeyId;
  SecretBytes privateKeyInfo;
};

struct Pkcs12Contents {
  std::vector<Pkcs12Key> keys;  // shrouded and plain key bags, in file order
  size_t otherBags = 0;         // certificate and other bags, not read
  size_t encryptedContents = 0; // password-encrypted parts of the safe (certificates in practice), not read
};

// Checks the MAC (when the file has one) and opens every key bag. E_BAD_VALUE for a MAC that
// does not match (a wrong password or a changed file), for a key bag that does not decrypt
// to a well-formed PrivateKeyInfo, or for DER that is no PKCS #12 file; E_NOT_SUPPORTED for
// algorithms other than the ones above. out is set on success only.
uint32_t OpenPkcs12(OctetView der, OctetView password, Pkcs12Contents* out);

// A signing key from a PKCS #8 PrivateKeyInfo of a DSTU 4145 polynomial-basis key: the
// curve from its parameters (named, or explicit; an explicit curve equal to a named one
// becomes that named curve), d little-endian from the privateKey octets, digest parameters
// from the dke (DKE 1 when absent). result gets E_BAD_VALUE for malformed DER or values,
// E_NOT_SUPPORTED for another algorithm or an optimal normal basis.
std::unique_ptr<SigningKey> KeyFromPrivateKeyInfo(OctetView der, uint32_t* result = nullptr);

}  // namespace qvx_host

#endif

// Key agreement and key wrapping, in one place for the national enveloped form and for the
// library's own.
//
// Both share the agreement and the key derivation:
//   Z = (h * d mod n) * Q, h the curve's cofactor, d one party's scalar, Q the other's point;
//   the secret is x(Z) big-endian in ceil(m / 8) octets;
//   KEK = GOST34311(secret || 00 00 00 01 || DER(SharedInfo)), one block of the ANSI X9.63
//   KDF, SharedInfo = SEQUENCE { keyInfo AlgorithmIdentifier, [0] EXPLICIT OCTET STRING ukm
//   (when there is one), [2] EXPLICIT OCTET STRING 00 00 01 00 (256, the KEK's bits) }.
// They differ in the wrap:
//   national: the 44-octet GOST 28147-89 wrap (CFB in place of the CBC of RFC 3217's layers,
//     the 32-bit GOST MAC of the key in place of its checksum), keyInfo 1.2.804.2.1.1.1.1.1.1.5;
//   library: the key's 32 octets in CFB under the KEK with the 8-octet ukm as IV, and the
//     32-bit GOST MAC of the key under the KEK as the 4-octet check value carried apart;
//     keyInfo 1.3.6.1.4.1.99999.1.1.1.2 (the library's key-encryption identifier) with NULL,
//     so that a KEK of one form is never the KEK of the other.
#ifndef QVX_HOST_AGREEMENT_H
#define QVX_HOST_AGREEMENT_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ec.h"
#include "gost28147.h"

namespace qvx_host {
namespace detail {

constexpr size_t kKekOctets = 32;
constexpr size_t kNationalWrappedOctets = 44;
constexpr size_t kLibraryUkmOctets = 8;
constexpr size_t kWrapValueOctets = 4;
constexpr size_t kMaxLibraryKeyOctets = 64;
constexpr size_t kMaxSecretOctets = (kMaxFieldDegree + 7) / 8;

// The fixed IV of the national wrap's outer layer.
extern const uint8_t kNationalWrapIv[8];
// DER of the key-wrap identifiers used as keyInfo, with NULL parameters.
std::vector<uint8_t> NationalKeyWrapAlgorithm();
std::vector<uint8_t> LibraryKeyWrapAlgorithm();

// h with #E = h * n, told from 2^m + 1 by the Hasse bound; false when no small h fits.
bool Cofactor(const Curve& curve, uint32_t* h);

// x(Z) big-endian in the field's octets. False when q is not a usable point (x zero) or
// Z = O (q of small order).
bool SharedSecret(const Curve& curve, const Nat& d, const Point& q, uint8_t* out);

// ukm null: no [0] component.
std::vector<uint8_t> SharedInfo(const uint8_t* keyInfo, size_t keyInfoLength, const uint8_t* ukm, size_t ukmLength);

// digestBox: working form; start: 32 octets or null.
void DeriveKek(const uint8_t* digestBox, const uint8_t* start, const uint8_t* secret, size_t secretLength,
               const std::vector<uint8_t>& sharedInfo, uint8_t* kek);

void NationalWrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* cek, const uint8_t* iv,
                  uint8_t* wrapped);
// False (cek untouched) when the MAC inside does not match.
bool NationalUnwrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* wrapped, uint8_t* cek);

// The library's form, in place on key (length octets, at most kMaxLibraryKeyOctets).
void LibraryWrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* ukm, uint8_t* key, size_t length,
                 uint8_t* value4);
// False (key untouched) when the check value does not match.
bool LibraryUnwrap(const SubstitutionBox& box, const uint8_t* kek, const uint8_t* ukm, uint8_t* key, size_t length,
                   const uint8_t* value4);

}  // namespace detail
}  // namespace qvx_host

#endif

/*
 * Signs and verifies documents with a host key, from choosing the algorithm OID to storing or
 * checking the signature. Sign and Verify reach the document through SignedParts, copy the key's
 * records into a KeyRecords object, encode the to-be-signed part, and pass it to SignOctets or
 * VerifyOctets, which digest it and hand the digest to the host. The digest takes its parameters
 * from the same loaded records as the signature operation, so Load has to succeed before any of
 * these helpers is used. Records and intermediate digests are wiped when their objects go out of
 * scope.
 */
#include "documents/signing.h"

#include <cstring>
#include <utility>

#include "frame/host_services.h"
#include "national/dstu4145_params.h"
#include "x509/algorithm_identifier.h"
#include "x509/signed_structure.h"

namespace qvx {
namespace signing {

// Any non-zero kind selects the polynomial OID, so 1 and -1 give the same answer. *outOid is
// written only on success.
QVX_FOREIGN_CALLS uint32_t AlgorithmOfKey(ISigningKey* key, const char** outOid) {
  if (key == nullptr) return E_INVALID_ARG;
  int32_t kind = 0;
  uint32_t rc = key->GetKind(&kind);
  if (rc != E_OK) return rc;
  *outOid = kind != 0 ? kDstu4145PolynomialOid : kDstu4145NormalOid;
  return E_OK;
}

// Whole strings are compared, so an OID that merely begins with an accepted one is refused. The
// long forms count only under kAllForms.
bool IsAccepted(const char* oid, Accepted accepted) {
  if (std::strcmp(oid, kDstu4145PolynomialOid) == 0 || std::strcmp(oid, kDstu4145NormalOid) == 0) return true;
  return accepted == Accepted::kAllForms &&
         (std::strcmp(oid, kDstu4145PolynomialLongOid) == 0 || std::strcmp(oid, kDstu4145NormalLongOid) == 0);
}

// Key records.

KeyRecords::KeyRecords() : domain(), key(), hashParameters() {}

// Wiping here covers every return path, so callers that leave early need no cleanup of their own.
KeyRecords::~KeyRecords() {
  host::Wipe(domain, sizeof domain);
  host::Wipe(key, sizeof key);
  host::Wipe(hashParameters, sizeof hashParameters);
}

QVX_FOREIGN_CALLS uint32_t KeyRecords::Load(ISigningKey* signingKey) {
  if (signingKey == nullptr) return E_INVALID_ARG;
  return signingKey->GetKeyRecords(domain, key, hashParameters);
}

uint32_t KeyRecords::BitLength() const {
  uint32_t bits = 0;
  // Copied octet by octet because the offset in the record need not be aligned for a uint32_t; the
  // value is taken in the machine's byte order.
  std::memcpy(&bits, key + KEY_RECORD_BIT_LENGTH_OFFSET, sizeof bits);
  return bits;
}

uint32_t KeyRecords::SignatureLength(uint32_t* outOctets) const {
  uint32_t bits = BitLength();
  // Records that were never loaded are still zero from the constructor, so they are refused here
  // too.
  if (bits == 0 || bits > kMaxKeyBits) return E_INVALID_ARG;
  *outOctets = 2 * ((bits + 7) / 8);
  return E_OK;
}

CipherRecords::CipherRecords() : domain(), key(), cipherParameters(), agreementParameters() {}

CipherRecords::~CipherRecords() {
  host::Wipe(domain, sizeof domain);
  host::Wipe(key, sizeof key);
  host::Wipe(cipherParameters, sizeof cipherParameters);
  host::Wipe(agreementParameters, sizeof agreementParameters);
}

QVX_FOREIGN_CALLS uint32_t CipherRecords::Load(ISigningKey* signingKey) {
  if (signingKey == nullptr) return E_INVALID_ARG;
  return signingKey->GetCipherRecords(domain, key, cipherParameters, agreementParameters);
}

// Digest, signature, verification.

uint32_t EncodeToBeSigned(IElement* element, Octets* out) {
  if (element == nullptr) return E_INVALID_ARG;
  return EncodeToBeSigned([element](uint8_t* o, uint32_t* n) { return element->Encode(o, n); }, out);
}

uint32_t DigestOf(const uint8_t* data, uint32_t length, const KeyRecords& records, uint8_t outDigest[DIGEST_SIZE]) {
  // A null pointer is accepted with length 0, so empty input still reaches the host's digest.
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  return host::Digest(data, length, records.hashParameters, outDigest);
}

uint32_t SignDigest(const uint8_t digest[DIGEST_SIZE], const KeyRecords& records, const uint8_t* publicRecord,
                    Signature* signature) {
  uint32_t length = 0;
  uint32_t rc = records.SignatureLength(&length);
  if (rc != E_OK) return rc;
  // Cleared before the host call, and the length is set only after it succeeds, so a host failure
  // leaves length 0. A refused key length returns earlier and leaves the signature untouched.
  std::memset(signature->octets, 0, sizeof signature->octets);
  signature->length = 0;
  rc = host::Sign(digest, records.domain, records.key, publicRecord, signature->octets);
  if (rc != E_OK) return rc;
  signature->length = length;
  return E_OK;
}

WipedDigest::~WipedDigest() { host::Wipe(octets, sizeof octets); }

uint32_t SignOctets(const uint8_t* data, uint32_t length, const KeyRecords& records, const uint8_t* publicRecord,
                    Signature* signature) {
  uint32_t octets = 0;
  uint32_t rc = records.SignatureLength(&octets);  // refused before the host digests anything
  if (rc != E_OK) return rc;
  WipedDigest digest;
  rc = DigestOf(data, length, records, digest.octets);
  if (rc != E_OK) return rc;
  return SignDigest(digest.octets, records, publicRecord, signature);
}

// No length goes to the host, so the caller must supply the full SIGNATURE_BUFFER_SIZE octets,
// however short the signature is.
uint32_t VerifyDigest(const uint8_t digest[DIGEST_SIZE], const KeyRecords& records, const uint8_t* publicRecord,
                      const uint8_t signature[SIGNATURE_BUFFER_SIZE]) {
  return host::Verify(digest, records.domain, records.key, publicRecord, signature);
}

uint32_t VerifyOctets(const uint8_t* data, uint32_t length, const KeyRecords& records, const uint8_t* publicRecord,
                      const uint8_t signature[SIGNATURE_BUFFER_SIZE]) {
  WipedDigest digest;
  uint32_t rc = DigestOf(data, length, records, digest.octets);
  if (rc != E_OK) return rc;
  return VerifyDigest(digest.octets, records, publicRecord, signature);
}

// The whole flow.

uint32_t NewAlgorithm(const char* oid, Ref<IAlgorithmIdentifier>* out) { return NewAlgorithmIdentifier(oid, out); }

uint32_t AlgorithmText(IAlgorithmIdentifier* algorithm, x509::OidText* out) {
  return x509::ReadOidThrough([algorithm](char* text, uint32_t* length) { return algorithm->GetAlgorithm(text, length); },
                              out);
}

namespace {

uint32_t ToBeSignedOf(SignedParts& document, Octets* out) {
  return EncodeToBeSigned([&document](uint8_t* o, uint32_t* n) { return document.EncodeToBeSigned(o, n); }, out);
}

}  // namespace

uint32_t Sign(SignedParts& document, ISigningKey* key, const uint8_t* publicRecord, int32_t usePublicRecord) {
  if (key == nullptr || (usePublicRecord != 0 && publicRecord == nullptr)) return E_INVALID_ARG;
  const char* algorithm = nullptr;
  uint32_t rc = AlgorithmOfKey(key, &algorithm);
  // Set before encoding, so a to-be-signed part that carries the algorithm is signed with the new
  // value. If a later step fails, the document keeps this algorithm.
  if (rc == E_OK) rc = document.SetSignatureAlgorithm(algorithm);
  if (rc != E_OK) return rc;

  KeyRecords records;
  rc = records.Load(key);
  if (rc != E_OK) return rc;
  uint32_t length = 0;
  rc = records.SignatureLength(&length);
  if (rc != E_OK) return rc;

  Signature signature;
  {
    Octets tbs;
    rc = ToBeSignedOf(document, &tbs);
    // With usePublicRecord 0 the host gets null, even when the caller passed a record.
    if (rc == E_OK) rc = SignOctets(tbs.data(), tbs.size(), records, usePublicRecord != 0 ? publicRecord : nullptr,
                                    &signature);
  }
  if (rc != E_OK) return rc;
  return document.SetSignature(signature.octets, signature.BitCount());
}

// Unlike Sign, this requires the public record in every call.
uint32_t Verify(SignedParts& document, Accepted accepted, ISigningKey* key, const uint8_t* publicRecord) {
  if (key == nullptr || publicRecord == nullptr) return E_INVALID_ARG;
  x509::OidText algorithm;
  uint32_t rc = document.GetSignatureAlgorithm(&algorithm);
  if (rc != E_OK) return rc;
  if (!IsAccepted(algorithm.text, accepted)) return E_BAD_VALUE;

  KeyRecords records;
  rc = records.Load(key);
  if (rc != E_OK) return rc;

  uint8_t signature[SIGNATURE_BUFFER_SIZE] = {};
  uint32_t bits = 0;
  // The null buffer only measures; the size must be checked before the second call writes into the
  // fixed array.
  rc = document.GetSignature(nullptr, &bits);
  if (rc != E_OK) return rc;
  if (bits > kMaxSignatureBits) return E_BAD_VALUE;
  rc = document.GetSignature(signature, &bits);
  if (rc != E_OK) return rc;

  Octets tbs;
  rc = ToBeSignedOf(document, &tbs);
  if (rc != E_OK) return rc;
  return VerifyOctets(tbs.data(), tbs.size(), records, publicRecord, signature);
}

}  // namespace signing
}  // namespace qvx

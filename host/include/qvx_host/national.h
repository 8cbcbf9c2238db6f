// Opening the national enveloped form: CMS EnvelopedData whose recipients are key-agreement
// entries (cofactor DSTU 4145 agreement, 1.2.804.2.1.1.1.1.3.4), whose keys are wrapped
// with the GOST 28147-89 key wrap (1.2.804.2.1.1.1.1.1.1.5) and whose content is GOST
// 28147-89 in CFB (1.2.804.2.1.1.1.1.1.1.3).
//
// Each step is a function on the octets a message carries, so that it can be checked on
// its own; ReadEnvelope finds those octets in a message and DecryptEnvelope runs the steps.
// Unless a box is named, every digest and cipher here uses DKE 1 and a zero starting value.
// Steps that hand out secrets (the agreement secret, the KEK, the content key) write them
// into the caller's buffers, which the caller wipes.
#ifndef QVX_HOST_NATIONAL_H
#define QVX_HOST_NATIONAL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "qvx_host/octets.h"
#include "qvx_host/reference_host.h"

namespace qvx_host {

enum : size_t {
  kMaxAgreementSecretOctets = 56,  // ceil(m / 8) for the largest field handled
  kKeyEncryptionKeyOctets = 32,
  kNationalWrappedKeyOctets = 44,
  kContentEncryptionKeyOctets = 32,
};

// 1. The agreement: Z = (h * d mod n) * Q, h the cofactor of the key's curve, d the key's
// scalar, Q the peer's point as a certificate stores it (compressed, little-endian), on the
// key's curve. out (kMaxAgreementSecretOctets) gets x(Z) big-endian in ceil(m / 8) octets,
// *outLength that count. E_INVALID_ARG for a key without its scalar, E_BAD_VALUE for a point
// that is not on the curve or gives Z = O.
uint32_t AgreementSecret(const SigningKey& own, OctetView peerPoint, uint8_t* out, size_t* outLength);

// 2. The KDF's SharedInfo: SEQUENCE { keyWrapAlgorithm (its DER as the message carries it),
// [0] EXPLICIT OCTET STRING ukm when ukm is present, [2] EXPLICIT OCTET STRING 00 00 01 00 }.
std::vector<uint8_t> KdfSharedInfo(OctetView keyWrapAlgorithm, OctetView ukm);

// 3. KEK (32 octets) = GOST34311(secret || 00 00 00 01 || sharedInfo).
void DeriveKek(OctetView secret, OctetView sharedInfo, uint8_t* kek);

// 4. The key wrap, 32 octets to 44 and back. Unwrap: CFB-decrypt under the KEK with the IV
// 4adda22c79e82105, reverse the octets, take the first 8 as an IV and CFB-decrypt the other
// 36 with it: the 32-octet key, then its 32-bit GOST MAC under the KEK. E_BAD_VALUE (cek not
// written) for a length other than 44 or a MAC that does not match. Wrap is the reverse, with
// the caller's 8-octet IV.
uint32_t UnwrapNationalKey(const uint8_t* kek, OctetView wrapped, uint8_t* cek);
void WrapNationalKey(const uint8_t* kek, const uint8_t* cek, const uint8_t* iv, uint8_t* wrapped);

// 5. The content: CFB in place under the 32-octet key with the 8-octet IV; the box is dke
// (64 octets, wire form, as in the algorithm's parameters) when present, DKE 1 otherwise.
// E_BAD_VALUE for an IV or dke of another length.
uint32_t DecryptCfbContent(const uint8_t* cek, OctetView iv, OctetView dke, uint8_t* data, size_t length);

// A certificate's fields this decryption needs. Views into the certificate's DER.
struct CertificateFields {
  OctetView serial;            // INTEGER contents as encoded
  OctetView issuer;            // the Name's DER
  OctetView subject;           // the Name's DER
  std::string keyAlgorithm;    // dotted
  OctetView keyParameters;     // DER of the algorithm's parameters (absent when there are none)
  OctetView publicKey;         // the compressed point: the contents of the OCTET STRING in the BIT STRING
};
// E_BAD_VALUE for DER that is no certificate.
uint32_t ReadCertificate(OctetView der, CertificateFields* out);

// One encrypted key of a recipient entry: the recipient by issuer (Name DER) and serial
// (INTEGER contents), and the wrapped key.
struct EnvelopeKey {
  OctetView issuer;
  OctetView serial;
  OctetView encryptedKey;
};

// A key-agreement recipient entry. The originator is either a key carried in the entry
// (originatorPoint present) or a certificate named by issuer and serial.
struct EnvelopeRecipient {
  OctetView originatorPoint;         // compressed point
  OctetView originatorKeyAlgorithm;  // its AlgorithmIdentifier DER
  OctetView originatorIssuer;
  OctetView originatorSerial;
  OctetView ukm;                     // absent when the entry has none
  std::string keyEncryptionAlgorithm;
  OctetView keyWrapAlgorithm;        // the key-encryption algorithm's parameters: the wrap's AlgorithmIdentifier DER
  std::string keyWrapAlgorithmOid;
  std::vector<EnvelopeKey> keys;
};

// A message's parts, as views into its DER (which must outlive this).
struct Envelope {
  uint32_t version = 0;
  std::vector<EnvelopeRecipient> recipients;  // the key-agreement entries, in order
  size_t otherRecipients = 0;                 // entries of other kinds, not read
  std::string contentType;
  std::string contentAlgorithm;
  OctetView iv;                               // the content parameters' IV
  OctetView dke;                              // their box (wire form), absent when not given
  OctetView encryptedContent;                 // absent when the content travels apart
};

// A ContentInfo holding EnvelopedData, or the EnvelopedData alone. E_BAD_VALUE for DER that
// is neither; unknown algorithms are read, not refused (DecryptEnvelope refuses them).
uint32_t ReadEnvelope(OctetView der, Envelope* out);

// Unwraps the content key of the entry addressed to (ownIssuer, ownSerial), e.g. the
// fields of the key's certificate, with the key's scalar. originatorPoint is the sender's
// point for an entry that names its originator by certificate (the caller finds that
// certificate); it is not used when the entry carries the originator's key. Codes:
// E_NOT_FOUND no entry for this recipient; E_NOT_SUPPORTED another key-encryption or wrap
// algorithm; E_INVALID_ARG no originator point for a named originator, or a key without
// scalar; E_BAD_VALUE an originator key on another named curve or off the key's curve, an
// encrypted key that is not 44 octets, or a MAC that does not match (a wrong key or changed
// octets). cek (32 octets) is written on success only.
uint32_t UnwrapEnvelopeKey(const Envelope& envelope, const SigningKey& key, OctetView ownIssuer, OctetView ownSerial,
                           OctetView originatorPoint, uint8_t* cek);

// UnwrapEnvelopeKey, then the content: E_NOT_SUPPORTED for a content algorithm other than
// CFB, E_ABSENT when the message carries no content, E_BAD_VALUE for parameters of the wrong
// size. content is set on success only.
uint32_t DecryptEnvelope(const Envelope& envelope, const SigningKey& key, OctetView ownIssuer, OctetView ownSerial,
                         OctetView originatorPoint, std::vector<uint8_t>* content);

}  // namespace qvx_host

#endif

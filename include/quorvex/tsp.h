// Interfaces of time-stamping, in slot order (slots 0-2 are IUnknown's): the request, the
// response and the token content, the request and response documents, the two values that
// carry a signature of their own, and the token information a verifier reads. Blobs filled
// here are freed with IModule::FreeBlob.
//
// Element arguments (IUnknown*) take any interface of a value object; the operation first
// queries it for IID_ELEMENT and returns that query's code when it fails. OID texts are the
// dotted form: getters report the text length plus 2. Signers are named by their issuer as
// UTF-16 name text and a serial number of exactly 20 octets, big-endian two's complement.
#ifndef QUORVEX_TSP_H
#define QUORVEX_TSP_H

#include <stdint.h>

#include "quorvex/cms.h"
#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/x509.h"

namespace qvx {

// Status values of a time-stamp response: only these two carry a token.
enum : int32_t {
  TIME_STAMP_GRANTED = 0,
  TIME_STAMP_GRANTED_WITH_MODS = 1,
  TIME_STAMP_REJECTION = 2,
  TIME_STAMP_WAITING = 3,
};

// Failure information of a response, as the bits of a 32-bit value (bit n is named bit n).
enum : uint32_t {
  TIME_STAMP_FAIL_BAD_ALG = 1u << 0,
  TIME_STAMP_FAIL_BAD_REQUEST = 1u << 2,
  TIME_STAMP_FAIL_BAD_DATA_FORMAT = 1u << 5,
  TIME_STAMP_FAIL_TIME_NOT_AVAILABLE = 1u << 14,
  TIME_STAMP_FAIL_UNACCEPTED_POLICY = 1u << 15,
  TIME_STAMP_FAIL_UNACCEPTED_EXTENSION = 1u << 16,
  TIME_STAMP_FAIL_ADD_INFO_NOT_AVAILABLE = 1u << 17,
  TIME_STAMP_FAIL_SYSTEM_FAILURE = 1u << 25,
};

// IID_TIME_STAMP_REQ: TimeStampReq ::= SEQUENCE { version INTEGER (1), messageImprint
// SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING }, reqPolicy OBJECT
// IDENTIFIER OPTIONAL, nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE, extensions [0]
// IMPLICIT Extensions OPTIONAL }. Extensions are written when there is one; certReq when it is
// true (or was read). Optional values that are absent answer E_NOT_FOUND.
struct ITimeStampReq : IUnknown {
  // A new request's first call makes an empty identifier.
  virtual uint32_t QVX_CALL GetHashAlgorithm(IAlgorithmIdentifier** out) = 0;
  // The identifier is shared, not copied; it must be an AlgorithmIdentifier (E_INVALID_ARG).
  virtual uint32_t QVX_CALL SetHashAlgorithm(IUnknown* algorithm) = 0;
  // Two-pass: out null measures.
  virtual uint32_t QVX_CALL GetHashedMessage(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetHashedMessage(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL IsPolicyPresent(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) = 0;
  // Present once the text is taken.
  virtual uint32_t QVX_CALL SetPolicy(const char* text) = 0;
  virtual uint32_t QVX_CALL RemovePolicy() = 0;
  virtual uint32_t QVX_CALL IsNoncePresent(int32_t* out) = 0;
  // The octets sign-extended to width (out null measures); a longer value: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  // Big-endian two's complement octets; a length of 0 removes the nonce.
  virtual uint32_t QVX_CALL SetNonce(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL RemoveNonce() = 0;
  // Absent: 0.
  virtual uint32_t QVX_CALL GetCertReq(int32_t* out) = 0;
  // 0 leaves certReq out, as its default requires.
  virtual uint32_t QVX_CALL SetCertReq(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  // The first extension whose extnID text equals oidText; none: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  // An extension of the list's item class (E_INVALID_ARG otherwise).
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_TIME_STAMP_RESP: TimeStampResp ::= SEQUENCE { status SEQUENCE { status INTEGER, failInfo
// BIT STRING OPTIONAL }, timeStampToken ContentInfo OPTIONAL }. There is no statusString: a
// response carrying one does not decode. Only a granted status (0 or 1) carries a token: with
// another status the token is not written, and a response read with one is refused.
struct ITimeStampResp : IUnknown {
  // A status of more than 4 octets: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetStatus(int32_t status) = 0;
  virtual uint32_t QVX_CALL IsFailInfoPresent(int32_t* out) = 0;
  // The failure bits; absent: 0.
  virtual uint32_t QVX_CALL GetFailInfo(uint32_t* out) = 0;
  // Written with no trailing zero bits (one bit for the value 0).
  virtual uint32_t QVX_CALL SetFailInfo(uint32_t value) = 0;
  virtual uint32_t QVX_CALL RemoveFailInfo() = 0;
  virtual uint32_t QVX_CALL IsTokenPresent(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetTokenPresent(int32_t present) = 0;
  // The response's own token, filled in place; the reference keeps the response alive.
  virtual uint32_t QVX_CALL GetToken(IContentInfo** out) = 0;
  virtual uint32_t QVX_CALL RemoveToken() = 0;
};

// IID_TST_INFO: TSTInfo ::= SEQUENCE { version INTEGER (1), policy OBJECT IDENTIFIER,
// messageImprint, serialNumber INTEGER, genTime GeneralizedTime, ordering BOOLEAN DEFAULT
// FALSE, nonce INTEGER OPTIONAL, extensions [1] IMPLICIT Extensions OPTIONAL }: the content a
// time-stamp authority signs. There is no accuracy and no tsa name: token information
// carrying either does not decode here (ITokenInfoDocument reads it).
struct ITSTInfo : IUnknown {
  virtual uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetPolicy(const char* text) = 0;
  virtual uint32_t QVX_CALL GetHashAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetHashAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetHashedMessage(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetHashedMessage(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetGenTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetGenTime(const Time* time) = 0;
  // Absent: 0.
  virtual uint32_t QVX_CALL GetOrdering(int32_t* out) = 0;
  // 0 leaves ordering out.
  virtual uint32_t QVX_CALL SetOrdering(int32_t value) = 0;
  virtual uint32_t QVX_CALL IsNoncePresent(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  // A length of 0 removes the nonce.
  virtual uint32_t QVX_CALL SetNonce(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL RemoveNonce() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_TIME_STAMP_REQUEST_DOCUMENT (and _2), TimeStampRequestDocument, key 0x1329: a request
// whose extensions are ExtensionDocument objects, with the national digest shortcut and a
// request signature carried in the extension EXT_SIGNED_CERTIFICATE_REFERENCE (a signed
// certificate reference over the DER of the message imprint). IID_TIME_STAMP_REQ gives the
// embedded ITimeStampReq.
struct ITimeStampRequestDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // Octets after the first complete encoding are ignored.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // The 32-octet imprint of a request whose hash algorithm is GOST 34.311-95
  // (1.2.804.2.1.1.1.1.2.1); another algorithm or length: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetHash(uint8_t* out) = 0;
  // That algorithm and the 32 octets at digest.
  virtual uint32_t QVX_CALL SetHash(const uint8_t* digest) = 0;
  virtual uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetNonce(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL RemoveNonce() = 0;
  virtual uint32_t QVX_CALL GetCertReq(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetCertReq(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  // By registry extension id: an id outside the registry is E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetExtensionById(uint32_t extensionId, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t extensionId, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  // An ExtensionDocument: the query for IID_EXTENSION comes first.
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t extensionId) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // Always E_OK: out 1 when the request carries a signature extension.
  virtual uint32_t QVX_CALL HasRequestSignature(int32_t* out) = 0;
  virtual uint32_t QVX_CALL RemoveRequestSignature() = 0;
  // Signs the DER of the message imprint with the key and names the signer; a second signing
  // replaces the value inside the same extension. usePublicRecord 0 hands the host no public
  // record. Nothing changes unless the signature was made.
  virtual uint32_t QVX_CALL SignRequest(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                        const char16_t* signerName, const uint8_t* signerSerial) = 0;
  // No signature: E_NOT_FOUND; flag is not used; a signature the host refuses: E_HOST_FAILED.
  virtual uint32_t QVX_CALL VerifyRequestSignature(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) = 0;
  // The signer's name text (nameLength counts units to provide, terminator included; nameOut
  // null measures) and, when serialOut is given, its 20-octet serial number.
  virtual uint32_t QVX_CALL GetRequestSigner(char16_t* nameOut, int32_t* nameLength, uint8_t* serialOut) = 0;
};

// IID_TIME_STAMP_RESPONSE_DOCUMENT, TimeStampResponseDocument, key 0x132a: a response that
// issues its token in one call. IID_TIME_STAMP_RESP gives the embedded ITimeStampResp.
struct ITimeStampResponseDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // The response of an authority: status and failure information (0: none), and for a granted
  // status (0 or 1) a token over a TSTInfo of version 1 with the policy, the GOST 34.311-95
  // imprint of the 32 octets at digest, the 20-octet serial number, genTime and the nonce (null
  // or a length of 0: none), signed as a SignedMessage (signer issuer and serial, the key; the
  // signed attributes contentType and messageDigest). Another status carries no token and
  // signs nothing. The response changes only when every step succeeded.
  virtual uint32_t QVX_CALL IssueToken(int32_t status, uint32_t failInfo, const char* policy, const uint8_t* digest,
                                       const uint8_t* serialNumber, const Time* genTime, const uint8_t* nonce,
                                       uint32_t nonceLength, const char16_t* signerIssuer, const uint8_t* signerSerial,
                                       const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL GetStatus(int32_t* out) = 0;
  // The token's ContentInfo encoding; no token: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetTokenEncoded(Blob* blob) = 0;
};

// IID_SIGNED_CERTIFICATE_REFERENCE, SignedCertificateReference (the value of the extension
// EXT_SIGNED_CERTIFICATE_REFERENCE): SEQUENCE { issuer Name, serialNumber INTEGER,
// signatureAlgorithm AlgorithmIdentifier, signature BIT STRING } with a DSTU 4145 signature
// over octets the caller supplies.
//
// Signing takes the algorithm from the key's kind (non-zero 1.2.804.2.1.1.1.1.3.1.1, zero
// 1.2.804.2.1.1.1.1.3.1.2) and sizes the signature at 2 * ceil(L / 8) octets for a key of L bits
// (outside 1..608: E_INVALID_ARG); the algorithm and the signature change together, only once
// the host has signed. Verification accepts those two algorithms only (another: E_BAD_VALUE,
// before the key or the host is asked) and a signature of at most 152 octets.
struct ISignedCertificateReference : IUnknown {
  virtual uint32_t QVX_CALL Sign(const uint8_t* data, uint32_t length, const uint8_t* publicRecord,
                                 int32_t usePublicRecord, ISigningKey* key) = 0;
  // flag is not used.
  virtual uint32_t QVX_CALL Verify(const uint8_t* data, uint32_t length, const uint8_t* publicRecord, int32_t flag,
                                   ISigningKey* key) = 0;
  // The issuer text (outIssuerLength counts units, terminator included; outIssuer null
  // measures) and, when outSerial is given, the serial number as 20 octets (longer:
  // E_INVALID_ARG).
  virtual uint32_t QVX_CALL GetReference(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outSerial) = 0;
  // A refused issuer text changes nothing.
  virtual uint32_t QVX_CALL SetReference(const char16_t* issuer, const uint8_t* serial) = 0;
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
};

// IID_SIGNED_TIME_REFERENCE, SignedTimeReference, key 0x1323 (the value of the attribute
// ATTR_SIGNED_TIME_REFERENCE): SEQUENCE { tbs SEQUENCE { time UTCTime, reference [0] EXPLICIT
// SEQUENCE { issuer Name, number1 INTEGER, number2 INTEGER } OPTIONAL }, signatureAlgorithm
// AlgorithmIdentifier, signature BIT STRING }, signed over the DER of tbs as
// ISignedCertificateReference signs. Changing the time or the reference after signing
// invalidates the signature.
struct ISignedTimeReference : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL GetTime(Time* out) = 0;
  // A year UTCTime cannot carry (outside 1950..2049): E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetTime(const Time* time) = 0;
  virtual uint32_t QVX_CALL HasReference(int32_t* out) = 0;
  // No reference: E_NOT_FOUND. The numbers (each optional) as 20 octets.
  virtual uint32_t QVX_CALL GetReference(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outNumber1,
                                         uint8_t* outNumber2) = 0;
  // A refused issuer text changes nothing.
  virtual uint32_t QVX_CALL SetReference(const char16_t* issuer, const uint8_t* number1, const uint8_t* number2) = 0;
  virtual uint32_t QVX_CALL RemoveReference() = 0;
};

// IID_TOKEN_INFO_DOCUMENT, TokenInfoDocument, key 0x1328: the token information of a
// time-stamp token (the eContent of the token's signed message) as a verifier reads it. It
// reads the whole TSTInfo of RFC 3161, accuracy and tsa name included, and genTime with
// fractions of a second (milliseconds kept). It is read-only: GetEncoded answers
// E_NOT_SUPPORTED. Before a successful SetEncoded the getters answer the codes of unset values.
struct ITokenInfoDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) = 0;
  // The 32-octet imprint when its algorithm is exactly GOST 34.311-95 (1.2.804.2.1.1.1.1.2.1)
  // and it has 32 octets; otherwise E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetDigest(uint8_t* out) = 0;
  // 20 octets, sign-extended; a longer number: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL GetGenTime(Time* out) = 0;
  // The imprint of any algorithm.
  virtual uint32_t QVX_CALL GetHashAlgorithm(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetHashedMessage(uint8_t* out, uint32_t* outLength) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  // Absent: 0.
  virtual uint32_t QVX_CALL GetOrdering(int32_t* out) = 0;
  // Accuracy absent: E_NOT_FOUND; a part it lacks reads 0; a part above 2^31 - 1: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetAccuracy(int32_t* outSeconds, int32_t* outMillis, int32_t* outMicros) = 0;
  // The tsa name's GeneralName encoding; absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetTsaName(Blob* blob) = 0;
  // The tsa name's text when it is a directoryName (outLength counts UTF-16 units, terminator
  // included; out null measures); absent: E_NOT_FOUND; another kind of name: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetTsaDirectoryName(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
};

}  // namespace qvx

#endif

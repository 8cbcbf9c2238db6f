// Certificate path validation as a host does it over the library's documents: candidates by
// name and key identifier, each certificate's signature checked by a caller-given check,
// validity at one time, CA constraints, path length and status from local revocation lists
// and OCSP responses.
#ifndef QVX_VALIDATE_VALIDATE_H
#define QVX_VALIDATE_VALIDATE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "quorvex/quorvex.h"

namespace qvxvalidate {

using Bytes = std::vector<uint8_t>;

// The facts of a certificate that validation needs, read once through its document.
struct Cert {
  qvx::Ref<qvx::ICertificateDocument> doc;
  Bytes encoding;      // identity: two CAs may share name and serial number
  std::string label;   // the subject as the report shows it
  std::string source;  // where it came from
  std::u16string subject, issuer;  // the library's texts, compared for name chaining
  uint8_t serial[qvx::SERIAL_NUMBER_SIZE] = {};
  Bytes ski, aki;      // empty when absent
  qvx::Time notBefore = {}, notAfter = {};
  bool hasBasic = false, ca = false;
  int32_t pathLength = -1;  // -1: no limit
  bool hasKeyUsage = false;
  int32_t keyUsage = 0;     // bit 0 digitalSignature ... bit 5 keyCertSign, bit 6 cRLSign
  bool hasExtKeyUsage = false;
  std::vector<std::string> extKeyUsage;  // purposes as dotted texts
  // From the encoding: what OCSP certificate identifiers are made of.
  Bytes subjectName;    // the subject Name's whole DER
  Bytes publicKey;      // the subject public key's BIT STRING content without its unused-bits octet
  Bytes serialContent;  // the serial number INTEGER's content octets
};
bool ReadCert(qvx::ICertificateDocument* doc, Cert* out);

// A revocation list, read once.
struct Crl {
  qvx::Ref<qvx::ICertificateListDocument> doc;
  std::string source;
  std::u16string issuer;
  Bytes aki;
  qvx::Time thisUpdate = {}, nextUpdate = {};
  bool hasNextUpdate = false;
  Bytes number;          // cRLNumber content octets, empty when absent
  bool delta = false;
  Bytes baseNumber;      // a delta list's base cRLNumber
};
bool ReadCrl(qvx::ICertificateListDocument* doc, Crl* out);

// One answer of an OCSP response (RFC 6960 SingleResponse).
struct OcspSingle {
  std::string hashAlgorithm;     // the CertID's hash algorithm, dotted
  Bytes nameHash, keyHash;
  Bytes serial;                  // the serial number INTEGER's content octets
  int status = 2;                // 0 good, 1 revoked, 2 unknown
  qvx::Time revocationTime = {};
  qvx::Time thisUpdate = {}, nextUpdate = {};
  bool hasNextUpdate = false;
};

// An OCSPResponse read once: the library has no document for RFC 6960 basic responses, so
// validation reads them from their DER.
struct Ocsp {
  std::string source;
  int responseStatus = -1;       // 0 successful
  bool basic = false;            // a basic response was read
  Bytes tbs;                     // tbsResponseData's whole DER: the octets signed
  std::string signatureAlgorithm;
  Bytes signature;               // the BIT STRING's content after its unused-bits octet
  Bytes responderName;           // ResponderID byName: the Name's DER
  Bytes responderKeyHash;        // ResponderID byKey
  qvx::Time producedAt = {};
  std::vector<OcspSingle> singles;
  std::vector<Bytes> certs;            // the certificates carried, as DER
  std::vector<const Cert*> carried;    // those the caller read
};
// false with *why for octets that are no OCSPResponse; a refusal (status alone) reads.
bool ReadOcsp(const uint8_t* der, size_t size, Ocsp* out, std::string* why);

// A UTCTime or GeneralizedTime TLV in UTC (ending in Z, fractions allowed); false for any
// other octets.
bool ParseDerTime(const uint8_t* der, size_t size, qvx::Time* out);
// YYYYMMDDHHMMSSZ as the command line gives times; false for other text.
bool ParseTimeText(const std::string& text, qvx::Time* out);

// -1, 0, 1 as a is before, at, after b (milliseconds ignored).
int Compare(const qvx::Time& a, const qvx::Time& b);

enum class Verdict { kValid, kIndeterminate, kInvalid };
const char* VerdictName(Verdict v);

// One certificate of a built path, leaf first.
struct Step {
  const Cert* cert = nullptr;
  std::string signature;  // "checked with <issuer>" or why not
  std::string status;     // "not revoked (list X)", "revoked on ...", "status unknown: ...", "trust anchor"
  Verdict verdict = Verdict::kValid;
};

struct PathResult {
  Verdict verdict = Verdict::kIndeterminate;
  std::string reason;  // the first reason when not valid
  std::vector<Step> steps;
};

// Whether issuer's key signed subject (true) or why not.
using CertCheck = std::function<bool(const Cert& subject, const Cert& issuer, std::string* why)>;
using CrlCheck = std::function<bool(const Crl& list, const Cert& issuer, std::string* why)>;
// Whether responder's key signed the response's tbsResponseData (true) or why not.
using OcspCheck = std::function<bool(const Ocsp& response, const Cert& responder, std::string* why)>;
// The digest of data by the hash algorithm named (dotted), for the identifiers of certificates
// issued by issuer (whose key parameters may choose a digest box); false when not offered.
using DigestFn = std::function<bool(const std::string& algorithm, const Bytes& data, const Cert& issuer, Bytes* out)>;

struct Context {
  std::vector<const Cert*> anchors;
  std::vector<const Cert*> pool;  // intermediates: the message's, --certs and the trust folder's
  std::vector<const Crl*> lists;
  std::vector<const Ocsp*> responses;
  qvx::Time at = {};
  CertCheck checkCert;
  CrlCheck checkCrl;
  OcspCheck checkOcsp;  // needed when responses are given
  DigestFn digest;
};

// The best path from leaf to an anchor: every candidate issuer tried, a valid path preferred
// to an indeterminate one, that to an invalid one. No candidate at all: INDETERMINATE.
PathResult Validate(const Cert& leaf, const Context& context);

// The status of cert (issued by issuer) at context.at from the lists and the responses: a
// revocation at or before the time from either is INVALID, a list or a usable response that
// clears it VALID, anything else INDETERMINATE ("status unknown").
Verdict Status(const Cert& cert, const Cert& issuer, const Context& context, std::string* text);

extern const char kOcspSigning[];   // id-kp-OCSPSigning
extern const char kTimeStamping[];  // id-kp-timeStamping
// Whether cert may sign for purpose: the purpose in its extended key usage when it has one
// (required when mustName), and a signing bit in its key usage when it has one.
bool AllowsPurpose(const Cert& cert, const char* purpose, bool mustName, std::string* why);

std::string TimeText(const qvx::Time& t);  // 2024-01-31 12:00:00 UTC

}  // namespace qvxvalidate

#endif

// Certificate path validation as a host does it over the library's documents: candidates by
// name and key identifier, each certificate's signature checked by a caller-given check,
// validity at one time, CA constraints, path length and status from local revocation lists.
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

struct Context {
  std::vector<const Cert*> anchors;
  std::vector<const Cert*> pool;  // intermediates: the message's, --certs and the trust folder's
  std::vector<const Crl*> lists;
  qvx::Time at = {};
  CertCheck checkCert;
  CrlCheck checkCrl;
};

// The best path from leaf to an anchor: every candidate issuer tried, a valid path preferred
// to an indeterminate one, that to an invalid one. No candidate at all: INDETERMINATE.
PathResult Validate(const Cert& leaf, const Context& context);

// The status of cert (issued by issuer) at context.at from the lists alone.
Verdict Status(const Cert& cert, const Cert& issuer, const Context& context, std::string* text);

std::string TimeText(const qvx::Time& t);  // 2024-01-31 12:00:00 UTC

}  // namespace qvxvalidate

#endif

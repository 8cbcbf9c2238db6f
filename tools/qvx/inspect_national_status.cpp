// Certificate-status requests and responses of the national profile, through
// IStatusRequestDocument and IStatusResponseDocument.
#include <string>
#include <vector>

#include "inspect.h"
#include "quorvex/status.h"
#include "quorvex/values.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Writes the fields of a status request or a status response as named lines, through the
// document's own interface. In a request each field is optional: one that fails is left out and
// the result is still E_OK. A response must yield its response status and its certificate status,
// or the failing code is returned; the certificate, the revocation and the shortcuts shared with
// requests are added when they can be read.
const char* CertStatusName(int32_t status) {
  switch (status) {
    case 0: return "good";
    case 1: return "revoked";
    case 2: return "unknown";
    default: return "unlisted status";
  }
}

// The time and certificate reference shortcuts both documents have.
template <class D>
void AddShortcuts(D* doc, Node& out) {
  Time t = {};
  if (doc->GetTimeExtension(&t) == E_OK) out.Add("time", "Time extension", FormatTime(t));
  Ref<ICertificateReference> reference;
  if (doc->GetCertificateReference(reference.out()) == E_OK) {
    DescribeCertificateReference(reference.get(), out.AddGroup("certificateReference", "Certificate reference"));
  }
}

}  // namespace

uint32_t DescribeNationalStatusRequest(Session&, IUnknown* document, Node* out) {
  IStatusRequestDocument* doc = static_cast<IStatusRequestDocument*>(document);
  Bytes hash(DIGEST_SIZE), serial(SERIAL_NUMBER_SIZE);
  if (doc->GetSerialNumber(serial.data()) == E_OK) out->Add("serialNumber", "Serial number", Hex(serial));
  if (doc->GetIssuerNameHash(hash.data()) == E_OK) out->Add("issuerNameHash", "Issuer name hash", Hex(hash));
  // The buffer of the issuer name hash is used again, which works because Hex has already made its
  // text from it.
  if (doc->GetIssuerKeyHash(hash.data()) == E_OK) out->Add("issuerKeyHash", "Issuer key hash", Hex(hash));
  int32_t count = 0;
  if (doc->GetExtensionCount(&count) == E_OK) out->AddNumber("extensions", "Extensions", static_cast<uint32_t>(count));
  AddShortcuts(doc, *out);
  return E_OK;
}

uint32_t DescribeNationalStatusResponse(Session&, IUnknown* document, Node* out) {
  IStatusResponseDocument* doc = static_cast<IStatusResponseDocument*>(document);
  int32_t status = 0;
  uint32_t rc = doc->GetResponseStatus(&status);
  // Written before the certificate status is asked for, so a response that fails at the next step
  // still shows this line.
  if (rc == E_OK) out->Add("responseStatus", "Response status", std::to_string(status));
  if (rc == E_OK) rc = doc->GetCertStatus(&status);
  if (rc != E_OK) return rc;
  // The number stays beside the name, as in "1 (revoked)", so a value outside the list can still
  // be told: 7 gives "7 (unlisted status)".
  out->Add("certStatus", "Certificate status", std::to_string(status) + " (" + CertStatusName(status) + ")");
  Ref<ICertificateDocument> certificate;
  if (doc->GetCertificate(certificate.out()) == E_OK) {
    Bytes serial(SERIAL_NUMBER_SIZE);
    if (certificate->GetSerialNumber(serial.data()) == E_OK) out->Add("certificate", "Certificate serial", Hex(serial));
  }
  Time t = {};
  int32_t reason = 0;
  if (doc->GetRevocation(&t, &reason) == E_OK) {
    Node& n = out->AddGroup("revocation", "Revocation");
    n.Add("time", "Time", FormatTime(t));
    n.Add("reason", "Reason", std::to_string(reason));
  }
  AddShortcuts(doc, *out);
  return E_OK;
}

}  // namespace qvxtool

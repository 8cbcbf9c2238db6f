// A revocation list and its entries, through ICertificateListDocument and ICertificateList.
#include <vector>

#include "inspect.h"
#include "names.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {

// Copies a revocation list into the output tree: version, signature algorithm, issuer and dates,
// then the revoked entries, then the list's own extensions and signature size. The document object
// supplies issuer, dates and entries, while the ICertificateList obtained from it supplies
// version, algorithm and signature. If that query fails, its code is returned with nothing added;
// a failing getter for version, algorithm, issuer or dates just leaves its field out.
uint32_t DescribeCertificateList(Session& s, IUnknown* document, Node* out) {
  ICertificateListDocument* doc = static_cast<ICertificateListDocument*>(document);
  Ref<ICertificateList> list;
  uint32_t rc = doc->QueryInterface(IID_CERTIFICATE_LIST, list.out_void());
  if (rc != E_OK) return rc;
  int32_t version = 0;
  // The encoded version counts from zero, so a stored 1 is shown as 2.
  if (list->GetVersion(&version) == E_OK) out->AddNumber("version", "Version", version + 1);
  Ref<IAlgorithmIdentifier> algorithm;
  if (list->GetSignatureAlgorithm(algorithm.out()) == E_OK) {
    uint32_t n = 0;
    std::vector<char> oid(256, 0);
    if (algorithm->GetAlgorithm(nullptr, &n) == E_OK && n <= oid.size() && algorithm->GetAlgorithm(oid.data(), &n) == E_OK) {
      out->Add("signatureAlgorithm", "Signature algorithm", Described(oid.data(), AlgorithmName(oid.data())));
    }
  }
  int32_t length = 0;
  if (doc->GetIssuer(nullptr, &length) == E_OK && length > 0) {
    std::vector<char16_t> issuer(static_cast<size_t>(length) + 1, 0);
    if (doc->GetIssuer(issuer.data(), &length) == E_OK) out->Add("issuer", "Issuer", Utf8(issuer.data()));
  }
  Time t = {};
  if (doc->GetThisUpdate(&t) == E_OK) out->Add("thisUpdate", "This update", FormatTime(t));
  if (doc->GetNextUpdate(&t) == E_OK) out->Add("nextUpdate", "Next update", FormatTime(t));
  int32_t count = 0;
  doc->GetRevokedCount(&count);
  Node& revoked = out->AddList("revoked", "Revoked certificates");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IRevokedCertificateDocument> entry;
    if (doc->GetRevoked(i, entry.out()) != E_OK) continue;
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    // Leading zero octets are skipped but the last octet is kept: a serial ending 00 01 2C is
    // shown from the 01, and an all-zero one as a single zero octet.
    size_t first = 0;
    if (entry->GetSerialNumber(serial) == E_OK) {
      while (first + 1 < sizeof serial && serial[first] == 0) ++first;
    }
    Node& item = revoked.AddItem(Hex(serial + first, sizeof serial - first));
    Time date = {};
    if (entry->GetRevocationDate(&date) == E_OK) item.Add("revocationDate", "Revoked", FormatTime(date));
    DescribeExtensions(s, entry.get(), item);
  }
  // Tests the reported count, so a list whose entries were skipped as unreadable is not labelled
  // empty.
  if (count == 0) revoked.AddItem("(none)");
  DescribeExtensions(s, doc, *out);
  uint32_t bits = 0;
  list->GetSignature(nullptr, &bits);
  out->AddNumber("signatureBits", "Signature bits", bits);
  return E_OK;
}

}  // namespace qvxtool

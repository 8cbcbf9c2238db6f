// The documents qvx recognises, tried in order: one row per document family.
#include <utility>

#include "enveloped_tool.h"
#include "inspect.h"
#include "signed_message.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Detect returns the first row that accepts the octets, so a narrow kind must stand before a
// broader one that would accept the same input. In the rows written out in full, the functions
// cast the IUnknown to a fixed interface without a check, so the identifier in a row and the type
// in its casts must name the same interface.
const DocumentKind kKinds[] = {
    Family<ICertificateDocument>("certificate", KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT,
                                 DescribeCertificate),
    Family<ICertificateListDocument>("revocation list", KEY_CERTIFICATE_LIST_DOCUMENT,
                                     IID_CERTIFICATE_LIST_DOCUMENT, DescribeCertificateList),
    Family<ISignedCertificateRecord>("signed certificate record", KEY_SIGNED_CERTIFICATE_RECORD,
                                     IID_SIGNED_CERTIFICATE_RECORD, DescribeCertificateRecord),
    Family<ICertificationRequestDocument>("certification request", KEY_CERTIFICATION_REQUEST_DOCUMENT,
                                          IID_CERTIFICATION_REQUEST_DOCUMENT, DescribeCertificationRequest),
    UnsignedFamily<IPrivateKeyDocument>("private key", KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT,
                                        DescribePrivateKey),
    UnsignedFamily<IDVCSRequestDocument>("DVCS request", KEY_DVCS_REQUEST_DOCUMENT, IID_DVCS_REQUEST_DOCUMENT,
                                         DescribeDvcsRequest),
    UnsignedFamily<IDVCSResponseDocument>("DVCS response", KEY_DVCS_RESPONSE_DOCUMENT, IID_DVCS_RESPONSE_DOCUMENT,
                                          DescribeDvcsResponse),
    Family<IStatusRequestDocument>("national status request", KEY_STATUS_REQUEST_DOCUMENT, IID_STATUS_REQUEST_DOCUMENT,
                                   DescribeNationalStatusRequest),
    Family<IStatusResponseDocument>("national status response", KEY_STATUS_RESPONSE_DOCUMENT, IID_STATUS_RESPONSE_DOCUMENT,
                                    DescribeNationalStatusResponse),
    DocumentKind{"time-stamp request", KEY_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT,
                 DescribeTimeStampRequest,
                 [](IUnknown* d, Blob* out) { return static_cast<ITimeStampRequestDocument*>(d)->GetEncoded(out); },
                 [](IUnknown* d, const Blob* b) { return static_cast<ITimeStampRequestDocument*>(d)->SetEncoded(b); },
                 VerifyRequestDocument},
    DocumentKind{"time-stamp response", KEY_TIME_STAMP_RESPONSE_DOCUMENT, IID_TIME_STAMP_RESPONSE_DOCUMENT,
                 DescribeTimeStampResponse,
                 [](IUnknown* d, Blob* out) { return static_cast<ITimeStampResponseDocument*>(d)->GetEncoded(out); },
                 [](IUnknown* d, const Blob* b) { return static_cast<ITimeStampResponseDocument*>(d)->SetEncoded(b); },
                 VerifyResponseDocument},
    // Before any kind that reads other signed data: a ContentInfo of signed data over a TSTInfo.
    DocumentKind{"time-stamp token", KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, DescribeTimeStampToken,
                 [](IUnknown* d, Blob* out) { return static_cast<IContentInfoDocument*>(d)->GetEncoded(out); },
                 SetTokenEncoded, VerifyTokenDocument},
    // After the time-stamp token: any other ContentInfo of signed data.
    SignedMessageKind(),
    EnvelopedMessageKind(),
    ProtectedKeyKind(),
};

}  // namespace

// Each call works on a newly created object, so a failed attempt leaves no half-filled state for
// the next. out is written only on success, which lets Detect pass the same reference to row after
// row.
uint32_t DocumentKind::Decode(Session& s, const Bytes& der, Ref<IUnknown>* out) const {
  Ref<IUnknown> doc;
  uint32_t rc = s.Create(factoryKey, iid, &doc);
  if (rc != E_OK) return rc;
  // Blob has a non-const data pointer, hence the cast. It borrows the octets of der and hands
  // setEncoded a const Blob.
  Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
  rc = setEncoded(doc.get(), &blob);
  if (rc == E_OK) *out = std::move(doc);
  return rc;
}

// The encoding is copied out of the library's blob into out, so the result outlives the local
// holder. On failure out keeps what it had.
uint32_t DocumentKind::Encode(Session& s, IUnknown* document, Bytes* out) const {
  OwnedBlob blob(s.module());
  uint32_t rc = getEncoded(document, &blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  return rc;
}

// The table is static: the pointer stays good for the whole run and is not the caller's to free.
const DocumentKind* DocumentKinds(size_t* count) {
  *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

// Returns the matching row and puts the decoded document in out, or returns null when no row
// accepts the octets. The code has meaning only with a null result: if the first row matches, it
// still holds the preset E_BAD_VALUE.
const DocumentKind* Detect(Session& session, const Bytes& der, Ref<IUnknown>* out, uint32_t* code) {
  *code = E_BAD_VALUE;
  for (size_t i = 0; i < sizeof kKinds / sizeof kKinds[0]; ++i) {
    uint32_t rc = kKinds[i].Decode(session, der, out);
    if (rc == E_OK) return &kKinds[i];
    // Only the first row's failure is kept, so unrecognised input is reported with the result of
    // decoding it as a certificate. Later rows do not overwrite it; moving another kind to the top
    // would change the code callers see.
    if (i == 0) *code = rc;
  }
  return nullptr;
}

}  // namespace qvxtool

// Reading documents through the library's typed interfaces into a report.
#ifndef QVX_TOOL_INSPECT_H
#define QVX_TOOL_INSPECT_H

#include <string>

#include "input.h"
#include "quorvex/documents.h"
#include "quorvex/request.h"
#include "quorvex/status.h"
#include "quorvex/tsp.h"
#include "report.h"
#include "session.h"

namespace qvx_host {
class Host;
}  // namespace qvx_host

namespace qvxtool {

// A kind of document qvx knows: the factory key and interface id of its document class, how
// to describe it, and its interface's GetEncoded, SetEncoded and Verify (filled by Family<I>).
// The document is handed around as the IUnknown view of that interface.
struct DocumentKind {
  const char* name;  // "certificate"
  uint32_t factoryKey;
  uint32_t iid;
  uint32_t (*describe)(Session& session, qvx::IUnknown* document, Node* out);
  uint32_t (*getEncoded)(qvx::IUnknown* document, qvx::Blob* out);
  uint32_t (*setEncoded)(qvx::IUnknown* document, const qvx::Blob* blob);
  // The document's signature checked against a public record and key; null for a kind that
  // carries no signature.
  uint32_t (*verify)(qvx::IUnknown* document, const uint8_t* publicRecord, qvx::ISigningKey* key);

  // Decodes der into a new document; its code on failure.
  uint32_t Decode(Session& session, const Bytes& der, qvx::Ref<qvx::IUnknown>* out) const;
  // The document's encoding.
  uint32_t Encode(Session& session, qvx::IUnknown* document, Bytes* out) const;
};

// The row of a document family whose interface I has GetEncoded, SetEncoded and Verify.
template <class I>
constexpr DocumentKind Family(const char* name, uint32_t factoryKey, uint32_t iid,
                              uint32_t (*describe)(Session&, qvx::IUnknown*, Node*)) {
  return DocumentKind{
      name,
      factoryKey,
      iid,
      describe,
      [](qvx::IUnknown* d, qvx::Blob* out) { return static_cast<I*>(d)->GetEncoded(out); },
      [](qvx::IUnknown* d, const qvx::Blob* blob) { return static_cast<I*>(d)->SetEncoded(blob); },
      [](qvx::IUnknown* d, const uint8_t* publicRecord, qvx::ISigningKey* key) {
        return static_cast<I*>(d)->Verify(publicRecord, 0, key);
      },
  };
}

// The row of a document family that carries no signature (a private key): verify is null.
template <class I>
constexpr DocumentKind UnsignedFamily(const char* name, uint32_t factoryKey, uint32_t iid,
                                      uint32_t (*describe)(Session&, qvx::IUnknown*, Node*)) {
  return DocumentKind{
      name,
      factoryKey,
      iid,
      describe,
      [](qvx::IUnknown* d, qvx::Blob* out) { return static_cast<I*>(d)->GetEncoded(out); },
      [](qvx::IUnknown* d, const qvx::Blob* blob) { return static_cast<I*>(d)->SetEncoded(blob); },
      nullptr,
  };
}

// The kinds in the order detection tries them.
const DocumentKind* DocumentKinds(size_t* count);

// Finds the first kind that decodes der; null (with the first kind's code) when none does.
const DocumentKind* Detect(Session& session, const Bytes& der, qvx::Ref<qvx::IUnknown>* out, uint32_t* code);

uint32_t DescribeCertificate(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeCertificateList(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeCertificateRecord(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeCertificationRequest(Session& session, qvx::IUnknown* document, Node* out);
// The key's length, algorithm and parameters and its attributes; never the key octets.
uint32_t DescribePrivateKey(Session& session, qvx::IUnknown* document, Node* out);
// Validation-service requests and responses: service, times, message or imprint, statuses,
// extensions.
uint32_t DescribeDvcsRequest(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeDvcsResponse(Session& session, qvx::IUnknown* document, Node* out);
// Certificate-status requests (the certificate identifier and the shortcut extensions) and
// responses (statuses, the certificate, the revocation, the shortcut extensions).
uint32_t DescribeNationalStatusRequest(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeNationalStatusResponse(Session& session, qvx::IUnknown* document, Node* out);
// A signed message (the document is its file's ContentInfo): content, signers with their
// attributes by name, the certificates it carries.
uint32_t DescribeSignedMessage(Session& session, qvx::IUnknown* document, Node* out);

// Time-stamp requests (imprint, policy, nonce, certReq, extensions, request signature),
// responses (status, failure information, the token) and tokens (their signer and token
// information: policy, serial, time, imprint, nonce). A token is a ContentInfo whose signed
// data holds a TSTInfo: SetTokenEncoded refuses any other ContentInfo.
uint32_t DescribeTimeStampRequest(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeTimeStampResponse(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeTimeStampToken(Session& session, qvx::IUnknown* document, Node* out);
uint32_t SetTokenEncoded(qvx::IUnknown* document, const qvx::Blob* blob);
// The request signature, and the token's signature (of a response: of its token).
uint32_t VerifyRequestDocument(qvx::IUnknown* document, const uint8_t* publicRecord, qvx::ISigningKey* key);
uint32_t VerifyResponseDocument(qvx::IUnknown* document, const uint8_t* publicRecord, qvx::ISigningKey* key);
uint32_t VerifyTokenDocument(qvx::IUnknown* document, const uint8_t* publicRecord, qvx::ISigningKey* key);

// The demo's time-stamp: the user asks for a token over the stamped octets (signing the
// request), the demo CA as the authority checks the request and issues the token, the user
// checks the token's signature, imprint and nonce. Writes the stamped octets, the request,
// the response and the token into dir and adds them to root.
struct DemoStamp {
  std::string dir;
  Bytes stamped;
  std::string stampedFile;  // the stamped octets' file name
  std::string stampedWhat;  // what they are
  const uint8_t* requesterPublicRecord;
  qvx::ISigningKey* requesterKey;       // signs the request
  qvx::ISigningKey* requesterVerifier;  // the key of the requester's certificate
  std::u16string requesterName;         // the issuer of the requester's certificate
  const uint8_t* requesterSerial;       // its serial number, 20 octets
  const uint8_t* authorityPublicRecord;
  qvx::ISigningKey* authorityKey;
  qvx::ISigningKey* authorityVerifier;
  std::u16string authorityName;
  const uint8_t* authoritySerial;
  const uint8_t* tokenSerial;
  qvx::Time now;
};
uint32_t DemoTimeStamp(Session& session, const qvx_host::Host& host, const DemoStamp& stamp, Node& root,
                       std::string* failed);
// The signature value of the first signer of a signed-data file (a ContentInfo); false when
// the file holds none.
bool SignatureOfSignedFile(Session& session, const std::string& path, Bytes* out);

// Typed values that certificates, requests and other documents carry, as fields of n. raw is
// the value's encoding (names of forms the library has no kind for are read from it).
void DescribePeriod(qvx::IPrivateKeyUsagePeriod* v, Node& n);
void DescribeDistributionPoints(Session& session, qvx::ICRLDistributionPoints* v, Node& n);
void DescribeGeneralNames(Session& session, qvx::IGeneralNames* v, const Bytes& raw, Node& n);
void DescribeDirectoryAttributes(qvx::ISubjectDirectoryAttributes* v, Node& n);
void DescribePurposes(qvx::IExtKeyUsage* v, Node& n);
void DescribeCertificateReference(qvx::ICertificateReference* v, Node& n);

// The curve and substitution box of DSTU 4145 parameters, as fields of key.
void DescribeDstuParameters(qvx::IDstu4145Params* params, Node& key);

// The key of a certificate or a request (document and its holder of the subject key info), as
// fields of key: the DSTU 4145 key and its parameters, or the raw bits and why it is not one.
template <class Document, class Holder>
void DescribeKeyValue(Document* document, Holder* holder, Node& key);

// The extensions of a document (certificate, list or entry) with their typed values.
template <class Document>
void DescribeExtensions(Session& session, Document* document, Node& out);

// An extension list value (a request's extensionRequest) under the two operations
// DescribeExtensions reads.
struct ExtensionListView {
  qvx::IExtensions* list;
  uint32_t GetExtensionCount(int32_t* out) { return list->GetCount(out); }
  uint32_t GetExtension(int32_t index, qvx::IExtensionDocument** out) { return list->GetExtension(index, out); }
};

}  // namespace qvxtool

#endif

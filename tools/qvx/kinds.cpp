// The documents qvx recognises, tried in order.
#include "inspect.h"

using namespace qvx;

namespace qvxtool {
namespace {

uint32_t DecodeCertificate(Session& s, const Bytes& der, Held<IUnknown>* out) {
  Held<ICertificateDocument> doc;
  uint32_t rc = s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &doc);
  if (rc != E_OK) return rc;
  Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
  rc = doc->SetEncoded(&blob);
  if (rc != E_OK) return rc;
  return doc->QueryInterface(IID_CERTIFICATE_DOCUMENT, out->out_void());
}

}  // namespace

uint32_t EncodeCertificateList(Session& s, IUnknown* document, Bytes* out) {
  OwnedBlob blob(s.module());
  uint32_t rc = static_cast<ICertificateListDocument*>(document)->GetEncoded(&blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  return rc;
}

uint32_t EncodeCertificate(Session& s, IUnknown* document, Bytes* out) {
  OwnedBlob blob(s.module());
  uint32_t rc = static_cast<ICertificateDocument*>(document)->GetEncoded(&blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  return rc;
}

namespace {

uint32_t VerifyCertificate(IUnknown* document, const uint8_t* publicRecord, ISigningKey* key) {
  return static_cast<ICertificateDocument*>(document)->Verify(publicRecord, 0, key);
}

uint32_t DecodeCertificateList(Session& s, const Bytes& der, Held<IUnknown>* out) {
  Held<ICertificateListDocument> doc;
  uint32_t rc = s.Create(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, &doc);
  if (rc != E_OK) return rc;
  Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
  rc = doc->SetEncoded(&blob);
  if (rc != E_OK) return rc;
  return doc->QueryInterface(IID_CERTIFICATE_LIST_DOCUMENT, out->out_void());
}

uint32_t VerifyCertificateList(IUnknown* document, const uint8_t* publicRecord, ISigningKey* key) {
  return static_cast<ICertificateListDocument*>(document)->Verify(publicRecord, 0, key);
}

const DocumentKind kKinds[] = {
    {"certificate", DecodeCertificate, EncodeCertificate, DescribeCertificate, VerifyCertificate},
    {"revocation list", DecodeCertificateList, EncodeCertificateList, DescribeCertificateList, VerifyCertificateList},
};

}  // namespace

const DocumentKind* DocumentKinds(size_t* count) {
  *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

const DocumentKind* Detect(Session& session, const Bytes& der, Held<IUnknown>* out, uint32_t* code) {
  size_t count = 0;
  const DocumentKind* kinds = DocumentKinds(&count);
  *code = E_BAD_VALUE;
  for (size_t i = 0; i < count; ++i) {
    uint32_t rc = kinds[i].decode(session, der, out);
    if (rc == E_OK) return &kinds[i];
    if (i == 0) *code = rc;
  }
  return nullptr;
}

}  // namespace qvxtool

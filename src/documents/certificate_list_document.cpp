#include "documents/certificate_list_document.h"

#include <cstring>

#include "documents/signing.h"

namespace qvx {
namespace {

// The private algorithm of a list that carries no signature.
constexpr const char kUnsignedOid[] = "1.3.6.1.4.1.99999.1.1.1.4";

}  // namespace

// The entry.

uint32_t QVX_CALL RevokedCertificateDocument::GetSerialNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  uint32_t length = 0;
  return Base::GetSerialNumber(out, &length, SERIAL_NUMBER_SIZE);
}

uint32_t QVX_CALL RevokedCertificateDocument::SetSerialNumber(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  return Base::SetSerialNumber(in, SERIAL_NUMBER_SIZE);
}

// Signing.

uint32_t QVX_CALL CertificateListDocument::Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
  signing::SignedThrough<ICertificateList> document(this);
  return signing::Sign(document, key, publicRecord, usePublicRecord);
}

uint32_t QVX_CALL CertificateListDocument::Verify(const uint8_t* publicRecord, int32_t, ISigningKey* key) {
  signing::SignedThrough<ICertificateList> document(this);
  return signing::Verify(document, signing::Accepted::kShortForms, key, publicRecord);
}

uint32_t QVX_CALL CertificateListDocument::MarkUnsigned() {
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = signing::NewAlgorithm(kUnsignedOid, &algorithm);
  if (rc == E_OK) rc = SetSignatureAlgorithm(algorithm.get());
  if (rc == E_OK) rc = SetSignature(nullptr, 0);
  return rc;
}

// Entries.

uint32_t QVX_CALL CertificateListDocument::FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindRevokedIndex(serial, &index);
  return rc != E_OK ? rc : GetRevoked(index, out);
}

// Serial numbers compare as 20-octet values, so a shorter encoding of the same number matches.
uint32_t QVX_CALL CertificateListDocument::FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) {
  if (serial == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  const CollectionCodec& entries = revoked();
  for (int32_t i = 0; i < entries.ItemCount(); ++i) {
    Ref<IRevokedCertificate> entry;
    uint32_t rc = entries.Item(i)->QueryInterface(IID_REVOKED_CERTIFICATE, entry.out_void());
    if (rc != E_OK) return rc;
    uint8_t number[SERIAL_NUMBER_SIZE];
    uint32_t length = 0;
    rc = entry->GetSerialNumber(number, &length, SERIAL_NUMBER_SIZE);
    if (rc != E_OK) return rc;
    if (std::memcmp(number, serial, SERIAL_NUMBER_SIZE) == 0) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_NOT_FOUND;
}

uint32_t QVX_CALL CertificateListDocument::AddRevoked(IUnknown* entry) { return InsertRevoked(entry, revoked().ItemCount()); }

uint32_t QVX_CALL CertificateListDocument::InsertRevoked(IUnknown* entry, int32_t index) {
  if (entry == nullptr) return E_INVALID_ARG;
  Ref<IRevokedCertificate> view;
  uint32_t rc = entry->QueryInterface(IID_REVOKED_CERTIFICATE, view.out_void());
  return rc != E_OK ? rc : Base::InsertRevoked(entry, index);
}

}  // namespace qvx

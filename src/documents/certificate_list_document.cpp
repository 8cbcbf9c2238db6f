#include "documents/certificate_list_document.h"

#include <cstring>

namespace qvx {

uint32_t QVX_CALL CertificateListDocument::FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindRevokedIndex(serial, &index);
  return rc != E_OK ? rc : GetRevoked(index, out);
}

// Serial numbers compare as 20-octet values, so a shorter encoding of the same number matches.
// The list holds entries of its own entry class only (the item type is checked on every insert
// and decode), so each is read directly, without a query and its two count changes.
uint32_t QVX_CALL CertificateListDocument::FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) {
  if (serial == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  const CollectionCodec& entries = revoked();
  for (int32_t i = 0; i < entries.ItemCount(); ++i) {
    RevokedCertificateDocument* entry = x509::InstanceOf<RevokedCertificateDocument>(entries.Item(i));
    if (entry == nullptr) continue;
    uint8_t number[SERIAL_NUMBER_SIZE];
    uint32_t length = 0;
    // A serial that does not fit 20 octets is no 20-octet serial: it matches nothing.
    if (entry->RevokedCertificateDocument::Base::GetSerialNumber(number, &length, SERIAL_NUMBER_SIZE) != E_OK) continue;
    if (std::memcmp(number, serial, SERIAL_NUMBER_SIZE) == 0) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_NOT_FOUND;
}

}  // namespace qvx

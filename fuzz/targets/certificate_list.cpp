// Revocation lists as a host reads them: CertificateListDocument (key 0x130b) through
// SetEncoded, its entries, searches, shortcuts and a verification the host refuses; and one
// entry on its own (RevokedCertificateDocument, key 0x1322).
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind list = DocumentOf<qvx::ICertificateListDocument>(
      "CertificateListDocument", qvx::KEY_CERTIFICATE_LIST_DOCUMENT, qvx::IID_CERTIFICATE_LIST_DOCUMENT);
  ExerciseDocument(list, data, size);
  static const Kind entry = {"RevokedCertificateDocument", nullptr, nullptr, qvx::KEY_REVOKED_CERTIFICATE_DOCUMENT};
  Exercise(entry, 0, data, size);
}

}  // namespace qvx_fuzz

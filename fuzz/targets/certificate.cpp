// Certificates as a host reads them: CertificateDocument (key 0x1306) through SetEncoded, every
// getter and shortcut, and a verification the host refuses. (The plain Certificate structure
// is its base and decodes the same way.)
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind document =
      DocumentOf<qvx::ICertificateDocument>("CertificateDocument", qvx::KEY_CERTIFICATE_DOCUMENT, qvx::IID_CERTIFICATE_DOCUMENT);
  ExerciseDocument(document, data, size);
}

}  // namespace qvx_fuzz

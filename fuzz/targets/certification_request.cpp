// Certification requests as a host reads them: CertificationRequestDocument (key 0x1309)
// through SetEncoded, the public key, attributes by id and type, every shortcut and a
// verification the host refuses; and the plain CertificationRequest structure, which has no
// factory key.
#include "harness.h"
#include "x509/certification_request.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind document = DocumentOf<qvx::ICertificationRequestDocument>(
      "CertificationRequestDocument", qvx::KEY_CERTIFICATION_REQUEST_DOCUMENT, qvx::IID_CERTIFICATION_REQUEST_DOCUMENT);
  ExerciseDocument(document, data, size);
  static const Kind structure = {"CertificationRequest", &qvx::Create<qvx::CertificationRequest>, nullptr, 0};
  Exercise(structure, 0, data, size);
}

}  // namespace qvx_fuzz

// Signed certificate records as a host reads them: SignedCertificateRecord (key 0x1305) through
// SetEncoded, every getter with buffers of exactly the measured or fixed size, and a
// verification the host refuses.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind record = DocumentOf<qvx::ISignedCertificateRecord>(
      "SignedCertificateRecord", qvx::KEY_SIGNED_CERTIFICATE_RECORD, qvx::IID_SIGNED_CERTIFICATE_RECORD);
  ExerciseDocument(record, data, size);
}

}  // namespace qvx_fuzz

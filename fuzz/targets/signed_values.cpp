// The values that carry a signature of their own: SignedTimeReference (key 0x1323) through
// SetEncoded, and SignedCertificateReference, which has no factory key; their getters and a
// signing and verification the host refuses.
#include "harness.h"
#include "tsp/signed_values.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind timeReference = DocumentOf<qvx::ISignedTimeReference>(
      "SignedTimeReference", qvx::KEY_SIGNED_TIME_REFERENCE, qvx::IID_SIGNED_TIME_REFERENCE);
  ExerciseDocument(timeReference, data, size);
  static const Kind certificateReference = {"SignedCertificateReference",
                                            &qvx::Create<qvx::SignedCertificateReference>, nullptr, 0};
  Exercise(certificateReference, 0, data, size);
}

}  // namespace qvx_fuzz

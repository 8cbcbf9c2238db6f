// Signed messages as a host reads them: SignedMessage (key 0x1324) through SetEncoded, every
// getter and per-signer operation, the encoding, verifications and signings that the harness's
// host refuses (a refused signing must leave the message as it was); and a message inside its
// ContentInfo, as files hold it.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind message =
      DocumentOf<qvx::ISignedMessage>("SignedMessage", qvx::KEY_SIGNED_MESSAGE, qvx::IID_SIGNED_MESSAGE);
  ExerciseDocument(message, data, size);
  static const DocumentKind wrapped = DocumentOf<qvx::IContentInfoDocument>(
      "ContentInfoDocument", qvx::KEY_CONTENT_INFO_DOCUMENT, qvx::IID_CONTENT_INFO_DOCUMENT);
  ExerciseDocument(wrapped, data, size);
}

}  // namespace qvx_fuzz

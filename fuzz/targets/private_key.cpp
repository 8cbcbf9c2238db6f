// Private keys as a host reads them: PrivateKeyDocument (key 0x131d) through SetEncoded, the key
// exchange, attributes by id and type and the shortcuts; the plain PrivateKeyInfo and
// EncryptedPrivateKeyInfo structures, which have no factory key.
#include "harness.h"
#include "x509/private_key_info.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind document =
      DocumentOf<qvx::IPrivateKeyDocument>("PrivateKeyDocument", qvx::KEY_PRIVATE_KEY_DOCUMENT, qvx::IID_PRIVATE_KEY_DOCUMENT);
  ExerciseDocument(document, data, size);
  static const Kind kinds[] = {
      {"PrivateKeyInfo", &qvx::Create<qvx::PrivateKeyInfo>, nullptr, 0},
      {"EncryptedPrivateKeyInfo", &qvx::Create<qvx::EncryptedPrivateKeyInfo>, nullptr, 0},
  };
  for (const Kind& kind : kinds) Exercise(kind, 0, data, size);
}

}  // namespace qvx_fuzz

// Enveloped messages as a host reads them: EnvelopedMessage (key 0x1313) through SetEncoded, the
// recipients' identities and originators, decryptions and an encryption that the harness's host
// refuses; a message inside its ContentInfo, as files hold it; and the plain structures, which
// have no factory key.
#include "cms/enveloped_data.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind message =
      DocumentOf<qvx::IEnvelopedMessage>("EnvelopedMessage", qvx::KEY_ENVELOPED_MESSAGE, qvx::IID_ENVELOPED_MESSAGE);
  ExerciseDocument(message, data, size);
  static const DocumentKind wrapped = DocumentOf<qvx::IContentInfoDocument>(
      "ContentInfoDocument", qvx::KEY_CONTENT_INFO_DOCUMENT, qvx::IID_CONTENT_INFO_DOCUMENT);
  ExerciseDocument(wrapped, data, size);
  static const Kind kinds[] = {
      {"EnvelopedData", &qvx::Create<qvx::EnvelopedData>, nullptr, 0},
      {"KeyAgreeRecipientInfo", &qvx::Create<qvx::KeyAgreeRecipientInfo>, nullptr, 0},
      {"RecipientEncryptedKey", &qvx::Create<qvx::RecipientEncryptedKey>, nullptr, 0},
      {"OriginatorPublicKey", &qvx::Create<qvx::OriginatorPublicKey>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

// The signed-data structures: ContentInfo and its document (key 0x130f), IssuerAndSerialNumber,
// SignerInfo and the message's signer in both attribute forms, SignedData.
#include "cms/content_info.h"
#include "cms/signed_data.h"
#include "cms/signer_info.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"ContentInfo", &qvx::Create<qvx::ContentInfo>, nullptr, 0},
      {"ContentInfoDocument", nullptr, nullptr, qvx::KEY_CONTENT_INFO_DOCUMENT},
      {"IssuerAndSerialNumber", &qvx::Create<qvx::IssuerAndSerialNumber>, nullptr, 0},
      {"SignerInfo", &qvx::Create<qvx::SignerInfo>, nullptr, 0},
      {"MessageSigner", &qvx::Create<qvx::MessageSigner>, nullptr, 0},
      {"SignedData", &qvx::Create<qvx::SignedData>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
  static const DocumentKind document = DocumentOf<qvx::IContentInfoDocument>(
      "ContentInfoDocument", qvx::KEY_CONTENT_INFO_DOCUMENT, qvx::IID_CONTENT_INFO_DOCUMENT);
  ExerciseDocument(document, data, size);
}

}  // namespace qvx_fuzz

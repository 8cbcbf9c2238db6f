// The validation-service messages: the request and response documents (keys 0x132e and
// 0x132f) through SetEncoded, and every structure they are made of on its own, under the tag
// words the input suggests (the error notice travels as [0] IMPLICIT, the token's status as
// [2] IMPLICIT).
#include "harness.h"
#include "status/dvcs.h"
#include "status/dvcs_documents.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind request = DocumentOf<qvx::IDVCSRequestDocument>(
      "DVCSRequestDocument", qvx::KEY_DVCS_REQUEST_DOCUMENT, qvx::IID_DVCS_REQUEST_DOCUMENT);
  static const DocumentKind response = DocumentOf<qvx::IDVCSResponseDocument>(
      "DVCSResponseDocument", qvx::KEY_DVCS_RESPONSE_DOCUMENT, qvx::IID_DVCS_RESPONSE_DOCUMENT);
  ExerciseDocument(request, data, size);
  ExerciseDocument(response, data, size);
  static const Kind kinds[] = {
      {"DVCSRequest", &qvx::Create<qvx::DVCSRequest>, nullptr, 0},
      {"DVCSRequestInformation", &qvx::Create<qvx::DVCSRequestInformation>, nullptr, 0},
      {"DVCSData", &qvx::Create<qvx::DVCSData>, nullptr, 0},
      {"DigestInfo", &qvx::Create<qvx::DigestInfo>, nullptr, 0},
      {"DVCSResponse", &qvx::Create<qvx::DVCSResponse>, nullptr, 0},
      {"DVCSCertInfo", &qvx::Create<qvx::DVCSCertInfo>, nullptr, 0},
      {"DVCSErrorNotice", &qvx::Create<qvx::DVCSErrorNotice>, nullptr, 0},
      {"TargetEtcChain", &qvx::Create<qvx::TargetEtcChain>, nullptr, 0},
      {"CertEtcToken", &qvx::Create<qvx::CertEtcToken>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

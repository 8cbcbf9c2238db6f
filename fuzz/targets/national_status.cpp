// The national status messages as a host reads them: StatusRequestDocument (key 0x131a) and
// StatusResponseDocument (key 0x131b) through SetEncoded, their getters, verification and a
// signing the host refuses; and the basic response the response octets carry, which has no
// factory key.
#include "harness.h"
#include "status/national_status.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind request = DocumentOf<qvx::IStatusRequestDocument>(
      "StatusRequestDocument", qvx::KEY_STATUS_REQUEST_DOCUMENT, qvx::IID_STATUS_REQUEST_DOCUMENT);
  static const DocumentKind response = DocumentOf<qvx::IStatusResponseDocument>(
      "StatusResponseDocument", qvx::KEY_STATUS_RESPONSE_DOCUMENT, qvx::IID_STATUS_RESPONSE_DOCUMENT);
  ExerciseDocument(request, data, size);
  ExerciseDocument(response, data, size);
  static const Kind basic = {"BasicStatusResponse", &qvx::Create<qvx::BasicStatusResponse>, nullptr, 0};
  Exercise(basic, 0, data, size);
}

}  // namespace qvx_fuzz

// Time-stamp messages as a host reads them: TimeStampRequestDocument (key 0x1329) and
// TimeStampResponseDocument (key 0x132a) through SetEncoded, their getters, a request signature
// and a token the host refuses; and the plain request, response and token content structures,
// which have no factory key.
#include "harness.h"
#include "tsp/time_stamp.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const DocumentKind request = DocumentOf<qvx::ITimeStampRequestDocument>(
      "TimeStampRequestDocument", qvx::KEY_TIME_STAMP_REQUEST_DOCUMENT, qvx::IID_TIME_STAMP_REQUEST_DOCUMENT);
  static const DocumentKind response = DocumentOf<qvx::ITimeStampResponseDocument>(
      "TimeStampResponseDocument", qvx::KEY_TIME_STAMP_RESPONSE_DOCUMENT, qvx::IID_TIME_STAMP_RESPONSE_DOCUMENT);
  ExerciseDocument(request, data, size);
  ExerciseDocument(response, data, size);
  static const Kind structures[] = {
      {"TimeStampReq", &qvx::Create<qvx::TimeStampReq>, nullptr, 0},
      {"TimeStampResp", &qvx::Create<qvx::TimeStampResp>, nullptr, 0},
      {"TSTInfo", &qvx::Create<qvx::TSTInfo>, nullptr, 0},
  };
  for (const Kind& kind : structures) Exercise(kind, 0, data, size);
}

}  // namespace qvx_fuzz

// The online status structures: the request with its single requests, optional signature and
// certificates in either form, and the response with or without responseBytes, each decoded,
// read through every getter and written back.
#include "harness.h"
#include "status/ocsp.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"OCSPRequest", &qvx::Create<qvx::OCSPRequest>, nullptr, 0},
      {"SingleRequest", &qvx::Create<qvx::SingleRequest>, nullptr, 0},
      {"OCSPResponse", &qvx::Create<qvx::OCSPResponse>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

// Certificate policies and qualified-certificate statements, with their items.
#include "harness.h"
#include "values/policies.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  // The two lists are made through their factory keys; the two item types carry a creator function
  // and key 0.
  static const Kind kinds[] = {
      {"CertificatePolicies", nullptr, nullptr, qvx::KEY_CERTIFICATE_POLICIES},
      {"QCStatements", nullptr, nullptr, qvx::KEY_QC_STATEMENTS},
      {"PolicyInformation", &qvx::Create<qvx::PolicyInformation>, nullptr, 0},
      {"QCStatement", &qvx::Create<qvx::QCStatement>, nullptr, 0},
  };
  // Every kind starts from the same unsplit input.
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

// CRL-related extension values: distribution points (and one point), number, reason,
// invalidity date.
#include "harness.h"
#include "values/distribution_points.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"CRLDistributionPoints", nullptr, nullptr, qvx::KEY_CRL_DISTRIBUTION_POINTS},
      {"CRLNumber", nullptr, nullptr, qvx::KEY_CRL_NUMBER},
      {"CRLReason", nullptr, nullptr, qvx::KEY_CRL_REASON},
      {"InvalidityDate", nullptr, nullptr, qvx::KEY_INVALIDITY_DATE},
      {"DistributionPoint", &qvx::Create<qvx::DistributionPoint>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

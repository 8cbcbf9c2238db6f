// UTCTime and GeneralizedTime.
#include "asn1/types/asn_time.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"UTCTime", &qvx::Create<qvx::AsnUtcTime>, nullptr, 0},
      {"GeneralizedTime", &qvx::Create<qvx::AsnGeneralizedTime>, nullptr, 0},
  };
  // Both kinds get the same octets, so input shaped for one time type is also tried on the other
  // one.
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

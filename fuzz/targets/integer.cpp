// INTEGER and ENUMERATED.
#include "asn1/types/asn_integer.h"
#include "harness.h"

namespace qvx_fuzz {

// Both entries give a creator and leave the factory key 0, so each element is made directly from
// its type.
void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"INTEGER", &qvx::Create<qvx::AsnInteger>, nullptr, 0},
      {"ENUMERATED", &qvx::Create<qvx::AsnEnumerated>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

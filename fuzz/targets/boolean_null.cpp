// BOOLEAN and NULL.
#include "asn1/types/asn_boolean_null.h"
#include "harness.h"

namespace qvx_fuzz {

// Runs the same input through both types in turn; the table is static, so later calls reuse it.
void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"BOOLEAN", &qvx::Create<qvx::AsnBoolean>, nullptr, 0},
      {"NULL", &qvx::Create<qvx::AsnNull>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

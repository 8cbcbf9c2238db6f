// Authority and subject information access, and one access description.
#include "harness.h"
#include "values/info_access.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"InfoAccessSyntax", nullptr, nullptr, qvx::KEY_INFO_ACCESS_SYNTAX},
      {"AccessDescription", &qvx::Create<qvx::AccessDescription>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

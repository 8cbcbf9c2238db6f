// Core certificate extension values, made by factory key as a host makes them: basic
// constraints, key usage, extended key usage, key identifiers, private-key usage period.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"BasicConstraints", nullptr, nullptr, qvx::KEY_BASIC_CONSTRAINTS},
      {"KeyUsage", nullptr, nullptr, qvx::KEY_KEY_USAGE},
      {"ExtKeyUsageSyntax", nullptr, nullptr, qvx::KEY_EXT_KEY_USAGE_SYNTAX},
      {"AuthorityKeyIdentifier", nullptr, nullptr, qvx::KEY_AUTHORITY_KEY_IDENTIFIER},
      {"SubjectKeyIdentifier", nullptr, nullptr, qvx::KEY_SUBJECT_KEY_IDENTIFIER},
      {"PrivateKeyUsagePeriod", nullptr, nullptr, qvx::KEY_PRIVATE_KEY_USAGE_PERIOD},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

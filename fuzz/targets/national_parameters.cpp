// The private parameter structures and the password-protected key container: DomainParameterSet
// (key 0x1311) and SBoxParameterSet (key 0x131e) against their records, the two algorithm
// parameter structures, which have no factory key, and ProtectedKeyContainer (key 0x1312)
// through SetEncoded, with unprotecting and protecting that the harness's host refuses.
#include "harness.h"
#include "national/parameter_sets.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"DomainParameterSet", nullptr, nullptr, qvx::KEY_DOMAIN_PARAMETER_SET},
      {"SBoxParameterSet", nullptr, nullptr, qvx::KEY_SBOX_PARAMETER_SET},
      {"Octets8Parameters", &qvx::Create<qvx::Octets8Parameters>, nullptr, 0},
      {"PasswordProtectionParameters", &qvx::Create<qvx::PasswordProtectionParameters>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
  static const DocumentKind container = DocumentOf<qvx::IProtectedKeyContainer>(
      "ProtectedKeyContainer", qvx::KEY_PROTECTED_KEY_CONTAINER, qvx::IID_PROTECTED_KEY_CONTAINER);
  ExerciseDocument(container, data, size);
}

}  // namespace qvx_fuzz

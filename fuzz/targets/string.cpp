// The four character strings.
#include "asn1/types/asn_string.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"BMPString", &qvx::Create<qvx::AsnBmpString>, nullptr},
      {"IA5String", &qvx::Create<qvx::AsnIa5String>, nullptr},
      {"PrintableString", &qvx::Create<qvx::AsnPrintableString>, nullptr},
      {"UTF8String", &qvx::Create<qvx::AsnUtf8String>, nullptr},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

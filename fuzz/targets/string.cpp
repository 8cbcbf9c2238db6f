// The four character strings.
#include "asn1/types/asn_string.h"
#include "harness.h"

namespace qvx_fuzz {

// All four types get the same octets, whatever tag these begin with, so one input shows how each
// type accepts or refuses it.
void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"BMPString", &qvx::Create<qvx::AsnBmpString>, nullptr, 0},
      {"IA5String", &qvx::Create<qvx::AsnIa5String>, nullptr, 0},
      {"PrintableString", &qvx::Create<qvx::AsnPrintableString>, nullptr, 0},
      {"UTF8String", &qvx::Create<qvx::AsnUtf8String>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

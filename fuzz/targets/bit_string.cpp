// BIT STRING in its two forms; whole-octet bits read as every universal class through GetAs.
#include "asn1/types/asn_bit_string.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind bits = {"BIT STRING", &qvx::Create<qvx::AsnBitString>, nullptr, 0};
  static const Kind octets = {"BIT STRING of octets", &qvx::Create<qvx::AsnOctetsBitString>, nullptr, 0};
  qvx::TagWord tags[3];
  int n = TagWordsFor(data, size, tags);
  for (int i = 0; i < n; ++i) {
    qvx::Ref<qvx::IElement> e;
    if (Exercise(bits, tags[i], data, size, e.out()) == qvx::E_OK) ExerciseEncapsulated(e.get(), qvx::IID_BIT_STRING);
    Exercise(octets, tags[i], data, size);
  }
}

}  // namespace qvx_fuzz

// ANY: holds any one TLV; its octets read as every universal class through GetAs.
#include "asn1/types/asn_any.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kind = {"ANY", &qvx::Create<qvx::AsnAny>, nullptr, 0};
  qvx::TagWord tags[3];
  int n = TagWordsFor(data, size, tags);
  for (int i = 0; i < n; ++i) {
    qvx::Ref<qvx::IElement> any;
    if (Exercise(kind, tags[i], data, size, any.out()) != qvx::E_OK) continue;
    ExerciseEncapsulated(any.get(), qvx::IID_ANY);
  }
}

}  // namespace qvx_fuzz

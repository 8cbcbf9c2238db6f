// ANY: holds any one TLV; its octets read as every universal class through GetAs.
#include "asn1/types/asn_any.h"
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kind = {"ANY", &qvx::Create<qvx::AsnAny>, nullptr, 0};
  qvx::TagWord tags[3];
  int n = TagWordsFor(data, size, tags);
  for (int i = 0; i < n; ++i) {
    qvx::IElement* any = nullptr;
    if (Exercise(kind, tags[i], data, size, &any) != qvx::E_OK) continue;
    ExerciseEncapsulated(any, qvx::IID_ANY);
    any->Release();
  }
}

}  // namespace qvx_fuzz

// DSTU 4145 parameters (key 0x1310): named and explicit curves, bases and substitution boxes.
#include "harness.h"
#include "national/dstu4145_params.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"Dstu4145Params", nullptr, nullptr, qvx::KEY_DSTU4145_PARAMS},
      {"ECBinary", &qvx::Create<qvx::ECBinary>, nullptr, 0},
      {"Pentanomial", &qvx::Create<qvx::Pentanomial>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

// Extensions: the document a host makes with key 0x1314 (typed values through the registry),
// the list of key 0x1330, and the plain structure.
#include "harness.h"
#include "x509/extension.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"ExtensionDocument", nullptr, nullptr, qvx::KEY_EXTENSION_DOCUMENT},
      {"Extensions", nullptr, nullptr, qvx::KEY_EXTENSIONS},
      {"Extension", &qvx::Create<qvx::Extension>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
}

}  // namespace qvx_fuzz

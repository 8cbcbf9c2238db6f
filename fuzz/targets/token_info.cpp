// Token information as a verifier reads it: TokenInfoDocument (key 0x1328), which is read-only
// (its round trip goes through the element view), with every getter.
#include "harness.h"

namespace qvx_fuzz {

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind document = {"TokenInfoDocument", nullptr, nullptr, qvx::KEY_TOKEN_INFO_DOCUMENT};
  Exercise(document, 0, data, size);
}

}  // namespace qvx_fuzz

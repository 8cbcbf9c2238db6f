#include "frame/module_digests.h"

#include "quorvex/result.h"

namespace qvx {

// Built with the name and octet-string classes.
uint32_t DigestNameText(const char16_t* text, uint8_t* outDigest) { return E_NOT_SUPPORTED; }
uint32_t DigestOctetString(const uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outDigest) {
  return E_NOT_SUPPORTED;
}

}  // namespace qvx

// The module's ready-made digests of a name text and of an octet string.
#ifndef QVX_MODULE_MODULE_DIGESTS_H
#define QVX_MODULE_MODULE_DIGESTS_H

#include <stdint.h>

namespace qvx {

uint32_t DigestNameText(const char16_t* text, uint8_t* outDigest);
uint32_t DigestOctetString(const uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outDigest);

}  // namespace qvx

#endif

// Password text in the encodings the derivations take, into buffers that wipe themselves.
#ifndef QVX_HOST_TEXT_H
#define QVX_HOST_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include "qvx_host/octets.h"

namespace qvx_host {
namespace detail {

// NUL-terminated UTF-16 to UTF-8. False for an unpaired surrogate or a text of more than
// maxUnits units before its terminator.
bool Utf16ToUtf8(const char16_t* text, size_t maxUnits, SecretBytes* out);
// UTF-8 to big-endian UTF-16 followed by two zero octets (a PKCS #12 BMPString password).
// False for malformed UTF-8.
bool Utf8ToBmp(const uint8_t* text, size_t length, SecretBytes* out);

}  // namespace detail
}  // namespace qvx_host

#endif

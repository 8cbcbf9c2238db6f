// The platform layer: the only code that touches the operating system.
#ifndef QVX_PLATFORM_PLATFORM_H
#define QVX_PLATFORM_PLATFORM_H

#include <stdint.h>

#include "quorvex/types.h"

namespace qvx {
namespace platform {

// Sets the runtime library's locale to the Ukrainian one, once, when the module loads.
void SetLoadLocale();

// The current UTC time; milliseconds are kept as the clock gives them.
void CurrentUtcTime(Time* out);

// Converts NUL-terminated text between the system ANSI code page and UTF-16. At most
// `limit` units (octets) are written, the terminator included; a text that does not fit is
// cut on a character boundary. The output is always terminated when limit > 0.
void AnsiToWide(const char* text, char16_t* out, uint32_t limit);
void WideToAnsi(const char16_t* text, char* out, uint32_t limit);

}  // namespace platform
}  // namespace qvx

#endif

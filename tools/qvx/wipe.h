// Overwriting secrets (keys, passwords, decrypted octets) before their memory is let go; the
// writes go through volatile so that they are not dropped as dead stores.
#ifndef QVX_TOOL_WIPE_H
#define QVX_TOOL_WIPE_H

#include <cstddef>
#include <string>

#include "input.h"

namespace qvxtool {

void Wipe(void* data, size_t size);
// The text or octets overwritten, then emptied.
void Wipe(std::string* text);
void Wipe(Bytes* octets);

}  // namespace qvxtool

#endif

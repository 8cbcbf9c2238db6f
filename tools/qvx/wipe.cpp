/*
 * Zeroes memory octet by octet; the text and octet overloads overwrite their contents through the
 * raw one before emptying them.
 */
#include "wipe.h"

namespace qvxtool {

void Wipe(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- != 0) *p++ = 0;
}

void Wipe(std::string* text) {
  if (!text->empty()) Wipe(&(*text)[0], text->size());
  text->clear();
}

void Wipe(Bytes* octets) {
  if (!octets->empty()) Wipe(octets->data(), octets->size());
  octets->clear();
}

}  // namespace qvxtool

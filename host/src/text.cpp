/*
 * Converts password text between UTF-16 and UTF-8 into SecretBytes buffers. Each converter walks
 * its input twice, first to validate and measure, then to write into a buffer of exactly that
 * size, so no reallocation leaves copies behind. The caller's output is replaced only on success.
 */
#include "text.h"

#include <vector>

namespace qvx_host {
namespace detail {

namespace {

// Code points of a UTF-16 text; false on an unpaired surrogate or an overlong text.
template <class Sink>
bool WalkUtf16(const char16_t* text, size_t maxUnits, Sink sink) {
  for (size_t i = 0; text[i] != 0; ++i) {
    if (i >= maxUnits) return false;
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00) {
      // text[i] is not the terminator, so the next unit can be read; if it is the terminator, the
      // range test below refuses the pair.
      const uint32_t low = text[i + 1];
      if (i + 1 >= maxUnits || low < 0xDC00 || low >= 0xE000) return false;
      // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
    sink(c);
  }
  return true;
}

size_t Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void PutUtf8(uint32_t c, uint8_t* p) {
  switch (Utf8Length(c)) {
    case 1: p[0] = static_cast<uint8_t>(c); break;
    case 2:
      p[0] = static_cast<uint8_t>(0xC0 | c >> 6);
      p[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    case 3:
      p[0] = static_cast<uint8_t>(0xE0 | c >> 12);
      p[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      p[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      break;
    default:
      p[0] = static_cast<uint8_t>(0xF0 | c >> 18);
      p[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      p[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      p[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[*i]; false for malformed, overlong or surrogate forms.
bool NextUtf8(const uint8_t* text, size_t length, size_t* i, uint32_t* out) {
  const uint8_t lead = text[*i];
  size_t n;
  uint32_t c;
  if (lead < 0x80) {
    n = 1;
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    n = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4;
    c = lead & 0x07;
  } else {
    return false;
  }
  // Callers keep *i below length, so the subtraction cannot wrap.
  if (length - *i < n) return false;
  for (size_t k = 1; k < n; ++k) {
    const uint8_t b = text[*i + k];
    if ((b & 0xC0) != 0x80) return false;
    c = c << 6 | (b & 0x3F);
  }
  // An overlong form is one whose value needs fewer octets than it used: C0 80 decodes to 0, which
  // takes one octet, not two.
  if (Utf8Length(c) != n || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
  *i += n;
  *out = c;
  return true;
}

}  // namespace

bool Utf16ToUtf8(const char16_t* text, size_t maxUnits, SecretBytes* out) {
  size_t length = 0;
  if (!WalkUtf16(text, maxUnits, [&](uint32_t c) { length += Utf8Length(c); })) return false;
  SecretBytes bytes(length);
  uint8_t* p = bytes.data();
  // The result is ignored because the same text has already passed the first walk.
  WalkUtf16(text, maxUnits, [&](uint32_t c) {
    PutUtf8(c, p);
    p += Utf8Length(c);
  });
  *out = static_cast<SecretBytes&&>(bytes);
  return true;
}

bool Utf8ToBmp(const uint8_t* text, size_t length, SecretBytes* out) {
  size_t units = 0;
  for (size_t i = 0; i < length;) {
    uint32_t c;
    if (!NextUtf8(text, length, &i, &c)) return false;
    units += c >= 0x10000 ? 2 : 1;
  }
  // The two extra octets are the terminator; the buffer starts zeroed, so they are not written
  // below.
  SecretBytes bytes(2 * units + 2);
  uint8_t* p = bytes.data();
  auto put = [&p](uint32_t unit) {
    *p++ = static_cast<uint8_t>(unit >> 8);
    *p++ = static_cast<uint8_t>(unit);
  };
  for (size_t i = 0; i < length;) {
    uint32_t c;
    NextUtf8(text, length, &i, &c);
    if (c >= 0x10000) {
      // Code point 0x1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  *out = static_cast<SecretBytes&&>(bytes);
  return true;
}

}  // namespace detail
}  // namespace qvx_host

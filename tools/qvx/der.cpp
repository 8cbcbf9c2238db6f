/*
 * Builds small DER values in memory and turns encoded object identifiers and character strings
 * into readable text. On the writing side the identifier and time builders make their content
 * octets and pass them to Encode, which adds tag and length; Join puts finished parts side by
 * side. On the reading side StringText has CodePoints split the content by the width of its string
 * type, then writes the characters out again as UTF-8. The readers report malformed input by
 * returning false. The functions share no changing state and can be called in any order.
 */
#include "der.h"

#include <cstdio>

namespace qvxtool {
namespace der {

Bytes Encode(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    // The length octets are collected lowest first and written out in reverse. A content of 300
    // octets (0x12C) gives the length 82 01 2C, while one below 128 takes the single octet above.
    uint8_t octets[sizeof(size_t)];
    int count = 0;
    for (size_t v = n; v != 0; v >>= 8) octets[count++] = static_cast<uint8_t>(v);
    out.push_back(static_cast<uint8_t>(0x80 | count));
    while (count-- > 0) out.push_back(octets[count]);
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Oid(const char* text) {
  std::vector<unsigned long long> arcs;
  for (const char* p = text; *p != 0;) {
    unsigned long long arc = 0;
    while (*p >= '0' && *p <= '9') arc = arc * 10 + static_cast<unsigned>(*p++ - '0');
    arcs.push_back(arc);
    if (*p == '.') ++p;
  }
  while (arcs.size() < 2) arcs.push_back(0);
  // The first two arcs share one number, 40 times the first plus the second: 1.2 becomes 42, or
  // 0x2A.
  Bytes body{static_cast<uint8_t>(arcs[0] * 40 + arcs[1])};
  for (size_t i = 2; i < arcs.size(); ++i) {
    // Ten groups of seven bits are enough for a 64-bit arc. The groups come out lowest first and
    // are written in reverse, with the top bit set on those before the last: 840 becomes 86 48.
    // The do loop gives arc 0 its one octet.
    uint8_t groups[10];
    int n = 0;
    unsigned long long v = arcs[i];
    do {
      groups[n++] = static_cast<uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (n-- > 0) body.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
  }
  return Encode(0x06, body);
}

Bytes GeneralizedTime(const qvx::Time& t) {
  // The remainders hold each field to its width, so the text is 15 characters whatever the numbers
  // are, as the fixed count below expects.
  char text[32];
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02uZ", t.year % 10000u, t.month % 100u, t.day % 100u,
                t.hour % 100u, t.minute % 100u, t.second % 100u);
  return Encode(0x18, Bytes(text, text + 15));
}

Bytes TimeOfYear(const qvx::Time& t) {
  if (t.year >= 2050) return GeneralizedTime(t);
  char text[32];
  std::snprintf(text, sizeof text, "%02u%02u%02u%02u%02u%02uZ", t.year % 100u, t.month % 100u, t.day % 100u,
                t.hour % 100u, t.minute % 100u, t.second % 100u);
  return Encode(0x17, Bytes(text, text + 13));
}

bool OidText(const uint8_t* content, size_t length, std::string* out) {
  // An octet with its top bit set promises another, so a last octet like that means the final arc
  // is cut off.
  if (length == 0 || (content[length - 1] & 0x80) != 0) return false;
  std::string text;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < length; ++i) {
    // Tested before the shift, since an arc above 2^57 - 1 would lose its upper bits.
    if (arc > (UINT64_MAX >> 7)) return false;
    arc = (arc << 7) | (content[i] & 0x7F);
    if (content[i] & 0x80) continue;
    // Undoes the joining of the first two arcs: 42 gives 1.2, and 120 gives 2.40, as numbers from
    // 80 up belong to top arc 2.
    if (first) {
      uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      text = std::to_string(top) + "." + std::to_string(arc - top * 40);
      first = false;
    } else {
      text += "." + std::to_string(arc);
    }
    arc = 0;
  }
  *out = text;
  return true;
}

int CharacterWidth(uint8_t tag) {
  switch (tag) {
    case 0x0C: return 0;  // UTF8String
    case 0x12:            // NumericString
    case 0x13:            // PrintableString
    case 0x14:            // TeletexString, one octet per character as Latin-1
    case 0x16:            // IA5String
    case 0x17:            // UTCTime
    case 0x18:            // GeneralizedTime
    case 0x1A: return 1;  // VisibleString
    case 0x1C: return 4;  // UniversalString
    case 0x1E: return 2;  // BMPString
    default: return -1;
  }
}

namespace {

bool Scalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool DecodeUtf8(const uint8_t* p, size_t n, std::vector<uint32_t>* out) {
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    // The value 4 marks an octet that cannot start a character. The length test then makes sure
    // that the following octets are there before they are read.
    size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || n - i <= extra) return false;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    // The least value for each length refuses overlong forms: C0 80 decodes to 0, which is below
    // 0x80.
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || !Scalar(c)) return false;
    out->push_back(c);
    i += extra + 1;
  }
  return true;
}

}  // namespace

bool CodePoints(uint8_t tag, const uint8_t* content, size_t length, std::vector<uint32_t>* out) {
  out->clear();
  int width = CharacterWidth(tag);
  if (width < 0) return false;
  if (width == 0) return DecodeUtf8(content, length, out);
  if (length % static_cast<size_t>(width) != 0) return false;
  for (size_t i = 0; i < length; i += static_cast<size_t>(width)) {
    uint32_t c = 0;
    for (int k = 0; k < width; ++k) c = (c << 8) | content[i + static_cast<size_t>(k)];
    // A surrogate pair in a BMPString becomes one character: D83D DE00 gives 0x1F600. The extra
    // step of 2 adds to the loop's own; a surrogate without its partner stays as it is and is
    // refused by Scalar.
    if (width == 2 && c >= 0xD800 && c <= 0xDBFF && i + 3 < length) {
      uint32_t low = (static_cast<uint32_t>(content[i + 2]) << 8) | content[i + 3];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (!Scalar(c)) return false;
    out->push_back(c);
  }
  return true;
}

// Expects a value that has passed Scalar, as those from CodePoints have; it makes no check itself.
// 0xE9 gives C3 A9.
void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// out is cleared after decoding has succeeded, so the caller's text is left alone when the result
// is false.
bool StringText(const Tlv& s, std::string* out) {
  std::vector<uint32_t> chars;
  if (!CodePoints(s.tag, s.content(), s.length, &chars)) return false;
  out->clear();
  for (uint32_t c : chars) AppendUtf8(c, out);
  return true;
}

}  // namespace der
}  // namespace qvxtool

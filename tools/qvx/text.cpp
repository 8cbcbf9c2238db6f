/*
 * Converts between UTF-16 and UTF-8 and turns byte strings, times and result codes into text for
 * the tool's reports. Both converters work one code point at a time and write U+FFFD for a lone
 * surrogate, a stray byte or a sequence cut off by the end of the input. Calls share no state.
 * UtcNow fills its fields in UTC, and FormatTime prints the fields it is given with a UTC suffix,
 * converting nothing.
 */
#include "text.h"

#include <cstdio>
#include <ctime>

#include "quorvex/result.h"

namespace qvxtool {

std::string Utf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    // Reading text[i + 1] stays inside the string, since text[i] is not the terminator. D83D DE00
    // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of s stays U+FFFD, and i += n then ends the loop. E2 82 AC has
    // n = 3: the mask 0x0F leaves 2, and the next two bytes make it 0x82, then 0x20AC.
    if (i + n <= s.size()) {
      cp = n == 1 ? c : c & (0x3F >> (n - 1));
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      if (n == 1 && c >= 0x80) cp = 0xFFFD;
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Hex(const uint8_t* data, size_t length, char separator) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < length; ++i) {
    // A separator of 0 means none.
    if (i && separator) s += separator;
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

std::string Hex(const std::vector<uint8_t>& data, char separator) { return Hex(data.data(), data.size(), separator); }

qvx::Time UtcNow(int addYears) {
  std::time_t now = std::time(nullptr);
  std::tm parts = {};
#ifdef _WIN32
  gmtime_s(&parts, &now);
#else
  gmtime_r(&now, &parts);
#endif
  qvx::Time t = {};
  t.year = static_cast<uint16_t>(parts.tm_year + 1900 + addYears);
  t.month = static_cast<uint16_t>(parts.tm_mon + 1);
  const bool leapDay = parts.tm_mday == 29 && parts.tm_mon == 1;
  // 2024-02-29 becomes the 28th with addYears 1 and with addYears 4 alike: whether the target is a
  // leap year is not looked at.
  t.day = static_cast<uint16_t>(leapDay && addYears != 0 ? 28 : parts.tm_mday);
  t.hour = static_cast<uint16_t>(parts.tm_hour);
  t.minute = static_cast<uint16_t>(parts.tm_min);
  t.second = static_cast<uint16_t>(parts.tm_sec);
  return t;
}

std::string FormatTime(const qvx::Time& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

std::string ResultText(uint32_t code) {
  const char* name = qvx::ResultName(code);
  if (name != nullptr) return name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "result 0x%X", code);
  return buf;
}

}  // namespace qvxtool

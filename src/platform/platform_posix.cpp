// Platform layer for POSIX systems. The ANSI code page is Windows-1251.
#include <clocale>
#include <ctime>

#include "platform/platform.h"

namespace qvx {
namespace platform {
namespace {

// Windows-1251 octets 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
const char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Octets below 0x80 are ASCII and map to themselves. 0xE0 gives 0x0410 + 0x20 = U+0430, while 0xB3
// takes table entry 0x33, U+0456.
char16_t DecodeCp1251(unsigned char c) {
  if (c < 0x80) return c;
  if (c >= 0xC0) return static_cast<char16_t>(0x0410 + (c - 0xC0));
  return kCp1251High[c - 0x80];
}

char EncodeCp1251(char16_t u) {
  if (u < 0x80) return static_cast<char>(u);
  if (u >= 0x0410 && u <= 0x044F) return static_cast<char>(0xC0 + (u - 0x0410));
  // Searches the decoding table backwards, so both directions share one source; a character found
  // nowhere becomes '?'.
  for (int i = 0; i < 64; ++i) {
    if (kCp1251High[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Runs when the module is loaded, before main or before dlopen returns.
__attribute__((constructor)) void OnLoad() { SetLoadLocale(); }

}  // namespace

void SetLoadLocale() {
  static const char* const kNames[] = {"uk_UA.CP1251", "uk_UA.cp1251", "uk_UA.UTF-8", "uk_UA"};
  for (const char* name : kNames) {
    // setlocale returns null and changes nothing when a name is not installed, so the first
    // available name wins, and with none the locale stays as it was.
    if (std::setlocale(LC_ALL, name) != nullptr) return;
  }
}

void CurrentUtcTime(Time* out) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm parts;
  time_t seconds = now.tv_sec;
  gmtime_r(&seconds, &parts);
  // struct tm counts years from 1900 and months from 0.
  out->year = static_cast<uint16_t>(parts.tm_year + 1900);
  out->month = static_cast<uint16_t>(parts.tm_mon + 1);
  out->dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  out->day = static_cast<uint16_t>(parts.tm_mday);
  out->hour = static_cast<uint16_t>(parts.tm_hour);
  out->minute = static_cast<uint16_t>(parts.tm_min);
  out->second = static_cast<uint16_t>(parts.tm_sec);
  out->milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

void AnsiToWide(const char* text, char16_t* out, uint32_t limit) {
  if (limit == 0) return;
  uint32_t n = 0;
  // The bound keeps one unit for the terminator: limit 4 writes at most three characters. The
  // unsigned cast keeps octets from 0x80 up from turning negative.
  for (; text[n] != 0 && n + 1 < limit; ++n) out[n] = DecodeCp1251(static_cast<unsigned char>(text[n]));
  out[n] = 0;
}

void WideToAnsi(const char16_t* text, char* out, uint32_t limit) {
  if (limit == 0) return;
  uint32_t n = 0;
  for (uint32_t i = 0; text[i] != 0 && n + 1 < limit; ++i) {
    char16_t u = text[i];
    // A surrogate pair is one character without a mapping.
    if (u >= 0xD800 && u <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    // For a pair, u still holds the high surrogate, which has no mapping, so the whole pair yields
    // one '?'.
    out[n++] = EncodeCp1251(u);
  }
  out[n] = 0;
}

}  // namespace platform
}  // namespace qvx

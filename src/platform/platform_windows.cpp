// Platform layer for Windows: the system ANSI code page, the system clock, DllMain.
#include <windows.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace qvx {
namespace platform {

void SetLoadLocale() { std::setlocale(LC_ALL, "Ukrainian"); }

void CurrentUtcTime(Time* out) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  static_assert(sizeof(SYSTEMTIME) == sizeof(Time), "time record layout");
  std::memcpy(out, &now, sizeof now);
}

// Scratch copies of converted text are overwritten before they are freed: passwords pass
// through the conversion too.
static void WipeScratch(void* data, size_t octets) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (octets-- != 0) *p++ = 0;
}

void AnsiToWide(const char* text, char16_t* out, uint32_t limit) {
  if (limit == 0) return;
  out[0] = 0;
  int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0) return;
  wchar_t* all = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<size_t>(needed)));
  if (all == nullptr) return;
  MultiByteToWideChar(CP_ACP, 0, text, -1, all, needed);
  uint32_t n = 0;
  while (all[n] != 0 && n + 1 < limit) {
    bool pair = all[n] >= 0xD800 && all[n] <= 0xDBFF && all[n + 1] >= 0xDC00 && all[n + 1] <= 0xDFFF;
    if (pair && n + 2 >= limit) break;  // never split a surrogate pair
    out[n] = static_cast<char16_t>(all[n]);
    ++n;
    if (pair) {
      out[n] = static_cast<char16_t>(all[n]);
      ++n;
    }
  }
  out[n] = 0;
  WipeScratch(all, sizeof(wchar_t) * static_cast<size_t>(needed));
  std::free(all);
}

void WideToAnsi(const char16_t* text, char* out, uint32_t limit) {
  if (limit == 0) return;
  out[0] = 0;
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
  int needed = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  char* all = static_cast<char*>(std::malloc(static_cast<size_t>(needed)));
  if (all == nullptr) return;
  WideCharToMultiByte(CP_ACP, 0, wide, -1, all, needed, nullptr, nullptr);
  uint32_t n = 0;
  while (all[n] != 0 && n + 1 < limit) {
    bool lead = IsDBCSLeadByte(static_cast<BYTE>(all[n])) != 0 && all[n + 1] != 0;
    if (lead && n + 2 >= limit) break;  // never split a double-octet character
    out[n] = all[n];
    ++n;
    if (lead) {
      out[n] = all[n];
      ++n;
    }
  }
  out[n] = 0;
  std::free(all);
}

}  // namespace platform
}  // namespace qvx

// The locale is set once, at process attach: setting it on thread notifications would race
// with the host's own threads.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) qvx::platform::SetLoadLocale();
  return TRUE;
}

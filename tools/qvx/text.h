// Text helpers: UTF-16 from the library to UTF-8 for the terminal, hex, times.
#ifndef QVX_TOOL_TEXT_H
#define QVX_TOOL_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "quorvex/result.h"
#include "quorvex/types.h"
#include "quorvex/x509.h"

namespace qvxtool {

std::string Utf8(const char16_t* text);
std::u16string Utf16(const std::string& utf8);
std::string Hex(const uint8_t* data, size_t length, char separator = ':');
std::string Hex(const std::vector<uint8_t>& data, char separator = ':');
std::string FormatTime(const qvx::Time& t);  // 2024-01-31 12:00:00 UTC
// Now in UTC, addYears later; a 29 February moved to another year becomes the 28th.
qvx::Time UtcNow(int addYears = 0);
std::string ResultText(uint32_t code);        // "E_BAD_VALUE" or "result 0x123"

// The dotted text of a two-pass OID-text getter (get(out or null, &length)); empty when it fails.
template <class Get>
std::string OidTextOf(Get get) {
  uint32_t n = 0;
  if (get(static_cast<char*>(nullptr), &n) != qvx::E_OK || n == 0) return std::string();
  std::vector<char> text(n + 1, 0);
  if (get(text.data(), &n) != qvx::E_OK) return std::string();
  return text.data();
}
// An algorithm identifier's OID text; empty when it has none.
inline std::string AlgorithmOidText(qvx::IAlgorithmIdentifier* a) {
  return OidTextOf([a](char* out, uint32_t* n) { return a->GetAlgorithm(out, n); });
}

}  // namespace qvxtool

#endif

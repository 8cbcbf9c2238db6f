// Text helpers: UTF-16 from the library to UTF-8 for the terminal, hex, times.
#ifndef QVX_TOOL_TEXT_H
#define QVX_TOOL_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "quorvex/types.h"

namespace qvxtool {

std::string Utf8(const char16_t* text);
std::u16string Utf16(const std::string& utf8);
std::string Hex(const uint8_t* data, size_t length, char separator = ':');
std::string Hex(const std::vector<uint8_t>& data, char separator = ':');
std::string FormatTime(const qvx::Time& t);  // 2024-01-31 12:00:00 UTC
std::string ResultText(uint32_t code);        // "E_BAD_VALUE" or "result 0x123"

}  // namespace qvxtool

#endif

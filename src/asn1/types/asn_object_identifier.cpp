#include "asn1/types/asn_object_identifier.h"

#include <cstring>

namespace qvx {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Base-128 groups of one arc, most significant first, at out (when given); returns their count.
uint32_t WriteArc(uint32_t arc, uint8_t* out) {
  uint32_t groups = 1;
  for (uint32_t rest = arc >> 7; rest != 0; rest >>= 7) ++groups;
  if (out != nullptr) {
    for (uint32_t i = 0; i < groups; ++i) {
      uint32_t shift = 7 * (groups - 1 - i);
      uint8_t more = i + 1 < groups ? 0x80 : 0x00;
      out[i] = static_cast<uint8_t>(((arc >> shift) & 0x7F) | more);
    }
  }
  return groups;
}

// Decimal digits of value at out; returns their count.
uint32_t WriteDecimal(uint32_t value, char* out) {
  char reversed[10];
  uint32_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (uint32_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

}  // namespace

uint32_t ObjectIdentifierCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  if (!IsSet()) return E_ABSENT;
  uint32_t n = 1;
  if (out != nullptr) out[0] = static_cast<uint8_t>(arcs_[0] * 40 + arcs_[1]);
  for (uint32_t i = 2; i < count_; ++i) n += WriteArc(arcs_[i], out != nullptr ? out + n : nullptr);
  *outLength = n;
  return E_OK;
}

uint32_t ObjectIdentifierCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  if (length == 0 || data[0] >= 120) return E_BAD_VALUE;
  uint32_t arcs[kMaxArcs] = {data[0] / 40u, data[0] % 40u};
  uint32_t count = 2;
  uint32_t arc = 0;
  bool open = false;  // an arc has started and not yet ended
  for (uint32_t i = 1; i < length; ++i) {
    if (count == kMaxArcs || arc > (UINT32_MAX >> 7)) return E_BAD_VALUE;
    arc = (arc << 7) | (data[i] & 0x7Fu);
    open = (data[i] & 0x80) != 0;
    if (!open) {
      arcs[count++] = arc;
      arc = 0;
    }
  }
  if (open) return E_BAD_VALUE;
  std::memcpy(arcs_, arcs, sizeof arcs_);
  count_ = count;
  return E_OK;
}

uint32_t ObjectIdentifierCodec::GetText(char* out, uint32_t* outLength) const {
  if (outLength == nullptr) return E_INVALID_ARG;
  if (!IsSet()) return E_ABSENT;
  char text[kMaxText];
  uint32_t n = 0;
  for (uint32_t i = 0; i < count_; ++i) {
    if (i != 0) text[n++] = '.';
    n += WriteDecimal(arcs_[i], text + n);
  }
  text[n] = '\0';
  *outLength = n + 2;
  if (out != nullptr) std::memcpy(out, text, n + 1);
  return E_OK;
}

uint32_t ObjectIdentifierCodec::SetText(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  if (std::strncmp(text, "OID.", 4) == 0 || std::strncmp(text, "oid.", 4) == 0) text += 4;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p) && *p != '.') return E_INVALID_ARG;
  }
  count_ = 0;
  uint32_t arcs[kMaxArcs];
  uint32_t count = 0;
  uint32_t arc = 0;
  for (const char* p = text;; ++p) {
    if (IsDigit(*p)) {
      uint32_t digit = static_cast<uint32_t>(*p - '0');
      if (arc > (UINT32_MAX - digit) / 10) return E_INVALID_ARG;
      arc = arc * 10 + digit;
      continue;
    }
    // "." or the end completes an arc; an empty one is 0.
    if (count == kMaxArcs) return E_INVALID_ARG;
    arcs[count++] = arc;
    arc = 0;
    if (*p == '\0') break;
  }
  if (count < 2 || arcs[0] > 2 || arcs[1] > 39) return E_INVALID_ARG;
  std::memcpy(arcs_, arcs, count * sizeof arcs[0]);
  count_ = count;
  return E_OK;
}

}  // namespace qvx

#include "asn1/types/asn_object_identifier.h"

#include <cstdlib>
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

// The minimal content octets of arcs at out; their count.
uint32_t WriteArcs(const uint32_t* arcs, uint32_t count, uint8_t* out) {
  uint32_t n = 1;
  out[0] = static_cast<uint8_t>(arcs[0] * 40 + arcs[1]);
  for (uint32_t i = 2; i < count; ++i) n += WriteArc(arcs[i], out + n);
  return n;
}

// The arcs of content octets into arcs (room for max); their count, or 0 when the octets hold
// no more than max arcs of 32 bits. Leading 80 octets inside an arc are read (and *padded set).
uint32_t ReadArcs(const uint8_t* data, uint32_t length, uint32_t* arcs, uint32_t max, bool* padded = nullptr) {
  if (length == 0 || data[0] >= 120) return 0;
  arcs[0] = data[0] / 40u;
  arcs[1] = data[0] % 40u;
  uint32_t count = 2;
  uint32_t arc = 0;
  bool open = false;  // an arc has started and not yet ended
  for (uint32_t i = 1; i < length; ++i) {
    if (!open && data[i] == 0x80 && padded != nullptr) *padded = true;
    if (count == max || arc > (UINT32_MAX >> 7)) return 0;
    arc = (arc << 7) | (data[i] & 0x7Fu);
    open = (data[i] & 0x80) != 0;
    if (!open) {
      arcs[count++] = arc;
      arc = 0;
    }
  }
  return open ? 0 : count;
}

}  // namespace

ObjectIdentifierCodec::ObjectIdentifierCodec(const ObjectIdentifierCodec& other) : ElementCodec(other) {
  if (!Store(other.octets(), other.size_)) throw QvxException{E_NO_MEMORY};
}

ObjectIdentifierCodec::~ObjectIdentifierCodec() { Clear(); }

void ObjectIdentifierCodec::Clear() {
  if (size_ > kInline) std::free(heap_);
  size_ = 0;
}

bool ObjectIdentifierCodec::Store(const uint8_t* data, uint32_t length) {
  uint8_t copy[kMaxOctets];
  std::memcpy(copy, data, length);  // data may be this value's own octets
  Clear();
  if (length > kInline) {
    heap_ = static_cast<uint8_t*>(std::malloc(length));
    if (heap_ == nullptr) return false;
    std::memcpy(heap_, copy, length);
  } else if (length != 0) {
    std::memcpy(inline_, copy, length);
  }
  size_ = static_cast<uint8_t>(length);
  return true;
}

uint32_t ObjectIdentifierCodec::Arcs(uint32_t (&out)[kMaxArcs]) const {
  return IsSet() ? ReadArcs(octets(), size_, out, kMaxArcs) : 0;
}

uint32_t ObjectIdentifierCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  if (!IsSet()) return E_ABSENT;
  if (out != nullptr) std::memcpy(out, octets(), size_);
  *outLength = size_;
  return E_OK;
}

uint32_t ObjectIdentifierCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  uint32_t arcs[kMaxArcs];
  bool padded = false;
  uint32_t count = ReadArcs(data, length, arcs, kMaxArcs, &padded);
  if (count == 0) return E_BAD_VALUE;
  // A padded arc is held (and written) in its minimal form.
  uint8_t minimal[kMaxOctets];
  if (padded || length > kMaxOctets) {
    length = WriteArcs(arcs, count, minimal);
    data = minimal;
  }
  return Store(data, length) ? E_OK : E_NO_MEMORY;
}

uint32_t ObjectIdentifierCodec::GetText(char* out, uint32_t* outLength) const {
  if (outLength == nullptr) return E_INVALID_ARG;
  uint32_t arcs[kMaxArcs];
  uint32_t count = Arcs(arcs);
  if (count < 2) return E_ABSENT;
  char text[kMaxText];
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) text[n++] = '.';
    n += WriteDecimal(arcs[i], text + n);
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
  Clear();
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
  uint8_t octets[kMaxOctets];
  return Store(octets, WriteArcs(arcs, count, octets)) ? E_OK : E_NO_MEMORY;
}

}  // namespace qvx

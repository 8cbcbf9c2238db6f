// A bounded DER reader for the encodings the host layer reads itself (validation's names, keys,
// OCSP responses and times; what qvx shows beyond the library's interfaces): single-octet
// tags, definite lengths of up to four octets, every length checked against what encloses it.
#ifndef QVX_VALIDATE_DER_READER_H
#define QVX_VALIDATE_DER_READER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvxvalidate {
namespace der {

struct Tlv {
  uint8_t tag = 0;
  const uint8_t* start = nullptr;
  size_t header = 0;
  size_t length = 0;
  const uint8_t* content() const { return start + header; }
  size_t size() const { return header + length; }
  bool constructed() const { return (tag & 0x20) != 0; }
};

// One TLV at data within size; false for anything that does not fit or is not of that form.
inline bool Read(const uint8_t* data, size_t size, Tlv* out) {
  if (data == nullptr || size < 2 || (data[0] & 0x1F) == 0x1F) return false;
  size_t header = 2, length = data[1];
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 4 || size < 2 + count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | data[2 + i];
    header += count;
  }
  if (length > size - header) return false;
  out->tag = data[0];
  out->start = data;
  out->header = header;
  out->length = length;
  return true;
}

// The TLVs filling a constructed TLV's content exactly.
inline bool Children(const Tlv& parent, std::vector<Tlv>* out) {
  out->clear();
  if (!parent.constructed()) return false;
  const uint8_t* p = parent.content();
  size_t left = parent.length;
  while (left > 0) {
    Tlv t;
    if (!Read(p, left, &t)) return false;
    out->push_back(t);
    p += t.size();
    left -= t.size();
  }
  return true;
}

}  // namespace der
}  // namespace qvxvalidate

#endif

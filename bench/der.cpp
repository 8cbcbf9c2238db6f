/*
 * Writes and reads single DER elements on byte vectors. Nested structures are built from the
 * inside out, because AppendTlv needs the finished content to write its length; ReadTlv checks a
 * header against the buffer before it reports success.
 */
#include "der.h"

#include <cstdio>

namespace qvx_bench {

void AppendTlv(Bytes& out, uint8_t tag, const uint8_t* content, size_t length) {
  out.push_back(tag);
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
  } else {
    // Long form: the lead octet counts the length octets, which follow high octet first. Length
    // 300 is written 82 01 2C.
    int octets = 0;
    for (size_t n = length; n; n >>= 8) ++octets;
    out.push_back(static_cast<uint8_t>(0x80 | octets));
    for (int i = octets - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
  }
  out.insert(out.end(), content, content + length);
}

Bytes Tlv(uint8_t tag, const Bytes& content) {
  Bytes out;
  out.reserve(content.size() + 6);
  AppendTlv(out, tag, content);
  return out;
}

Bytes OidContent(const std::vector<uint32_t>& arcs) {
  Bytes out;
  // Groups of seven bits are collected low first and written high first, with the top bit set on
  // all but the last: 840 becomes 86 48.
  auto base128 = [&out](uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = value & 0x7F;
      value >>= 7;
    } while (value);
    while (n > 1) out.push_back(static_cast<uint8_t>(0x80 | groups[--n]));
    out.push_back(groups[0]);
  };
  // The first two arcs share one value, so arcs must hold at least two: 1.2 gives 42.
  base128(arcs[0] * 40 + arcs[1]);
  for (size_t i = 2; i < arcs.size(); ++i) base128(arcs[i]);
  return out;
}

bool ReadTlv(const Bytes& data, size_t at, TlvView* out) {
  if (at + 2 > data.size()) return false;
  out->tag = data[at];
  size_t length = data[at + 1];
  size_t header = 2;
  if (length & 0x80) {
    size_t octets = length & 0x7F;
    // Refuses the indefinite form (80) and more than four length octets.
    if (octets == 0 || octets > 4 || at + 2 + octets > data.size()) return false;
    length = 0;
    for (size_t i = 0; i < octets; ++i) length = (length << 8) | data[at + 2 + i];
    header += octets;
  }
  if (at + header + length > data.size()) return false;
  out->header = header;
  out->length = length;
  return true;
}

Bytes ReadFile(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

}  // namespace qvx_bench

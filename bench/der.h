// A few DER writing and reading helpers for the synthetic inputs of the growth benchmarks.
#ifndef QVX_BENCH_DER_H
#define QVX_BENCH_DER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvx_bench {

using Bytes = std::vector<uint8_t>;

// Appends one TLV with a definite length.
void AppendTlv(Bytes& out, uint8_t tag, const uint8_t* content, size_t length);
inline void AppendTlv(Bytes& out, uint8_t tag, const Bytes& content) { AppendTlv(out, tag, content.data(), content.size()); }
Bytes Tlv(uint8_t tag, const Bytes& content);
// The content octets of an OBJECT IDENTIFIER given as arcs.
Bytes OidContent(const std::vector<uint32_t>& arcs);

// One element's header as read at data[at]: false when it does not fit in size.
struct TlvView {
  uint8_t tag;
  size_t header;
  size_t length;
  size_t total() const { return header + length; }
};
bool ReadTlv(const Bytes& data, size_t at, TlvView* out);

Bytes ReadFile(const std::string& path);

}  // namespace qvx_bench

#endif

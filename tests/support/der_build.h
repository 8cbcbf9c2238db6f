// Building DER by hand in tests: a TLV around content, and octets joined.
#ifndef QVX_TESTS_SUPPORT_DER_BUILD_H
#define QVX_TESTS_SUPPORT_DER_BUILD_H

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qvx_support {

// A TLV with the shortest length form (up to 65535 octets of content).
inline std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> out{tag};
  size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace qvx_support

#endif

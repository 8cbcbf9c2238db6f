// Helpers of the internal unit tests, which link the library's core directly.
#ifndef QVX_TESTS_SUPPORT_INTERNAL_H
#define QVX_TESTS_SUPPORT_INTERNAL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/object.h"
#include "support/hex.h"

namespace qvx_internal {

using Bytes = std::vector<uint8_t>;

using qvx_support::Hex;
using qvx_support::ToHex;

// A new object of class T, through its creator; the caller owns the reference.
template <class T>
qvx::IElement* New() {
  return qvx::Create<T>();
}

// Queries an interface, failing the test when it is not answered.
template <class I>
qvx::Ref<I> Query(qvx::IUnknown* object, uint32_t iid) {
  qvx::Ref<I> out;
  EXPECT_EQ(qvx::E_OK, object->QueryInterface(iid, out.out_void()));
  return out;
}

// Measures, writes, and checks that both passes agree and nothing is written past the end.
inline Bytes Encoded(qvx::IElement* element, uint32_t expectCode = qvx::E_OK) {
  uint32_t measured = 0;
  uint32_t rc = element->Encode(nullptr, &measured);
  EXPECT_EQ(expectCode, rc);
  if (rc != qvx::E_OK) return Bytes();
  Bytes out(measured + 4, 0xEE);
  uint32_t written = 0;
  EXPECT_EQ(qvx::E_OK, element->Encode(out.data(), &written));
  EXPECT_EQ(measured, written);
  for (size_t i = measured; i < out.size(); ++i) EXPECT_EQ(0xEE, out[i]);
  out.resize(measured);
  return out;
}

// Decodes octets into element; returns the code and, through consumed, the octets read.
inline uint32_t DecodeHex(qvx::IElement* element, const std::string& hex, uint32_t* consumed = nullptr) {
  Bytes data = Hex(hex);
  uint32_t n = 0;
  uint32_t rc = element->Decode(data.data(), static_cast<uint32_t>(data.size()), &n);
  if (consumed) *consumed = n;
  return rc;
}

// Every test ends with the live-object counter where it started.
class LiveCountTest : public ::testing::Test {
 protected:
  void SetUp() override { start_ = qvx::live::Get(); }
  void TearDown() override { EXPECT_EQ(start_, qvx::live::Get()) << "objects left alive"; }
  int32_t LiveAtStart() const { return start_; }

 private:
  int32_t start_ = 0;
};

}  // namespace qvx_internal

#endif

// Header reading and writing vectors.
#include <gtest/gtest.h>

#include <vector>

#include "asn1/runtime/tlv.h"

using namespace qvx;

namespace {

// Checks the functions that read and write tag-length headers against fixed octets, with H turning
// integer lists into byte vectors. Reading splits a header into tag number, class, constructed
// flag and lengths; writing is tested for the length alone and then for the whole header. The last
// test covers the 32-bit sums that header and content lengths go through.
std::vector<uint8_t> H(std::initializer_list<int> v) { return std::vector<uint8_t>(v.begin(), v.end()); }

TEST(Tlv, ReadHeaderVectors) {
  // Content need not be present: 04 81 05 passes with no content octets, and its long-form length
  // of 5 is accepted. 1F is read as plain tag number 31. Refused are the indefinite length 80,
  // more than four length octets, and input that ends inside the header. The class is kept in
  // place as 0x80, not shifted down.
  struct Case {
    std::vector<uint8_t> octets;
    bool ok;
    uint32_t number, tagClass;
    bool constructed;
    uint32_t header, content;
  } cases[] = {
      {H({0x02, 0x01, 0x05}), true, 2, 0, false, 2, 1},
      {H({0x04, 0x81, 0x05}), true, 4, 0, false, 3, 5},
      {H({0xA0, 0x03}), true, 0, 0x80, true, 2, 3},
      {H({0x1F, 0x01}), true, 31, 0, false, 2, 1},
      {H({0x30, 0x84, 0x00, 0x00, 0x01, 0x00}), true, 16, 0, true, 6, 256},
      {H({0x30, 0x80}), false, 0, 0, false, 0, 0},
      {H({0x30, 0x85, 0, 0, 0, 0, 1}), false, 0, 0, false, 0, 0},
      {H({0x30, 0x84, 0x00, 0x00}), false, 0, 0, false, 0, 0},
      {H({}), false, 0, 0, false, 0, 0},
      {H({0x30}), false, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    TlvHeader h;
    ASSERT_EQ(c.ok, ReadHeader(c.octets.data(), static_cast<uint32_t>(c.octets.size()), &h));
    if (!c.ok) continue;
    EXPECT_EQ(c.number, h.number);
    EXPECT_EQ(c.tagClass, h.tagClass);
    EXPECT_EQ(c.constructed, h.constructed);
    EXPECT_EQ(c.header, h.headerLength);
    EXPECT_EQ(c.content, h.contentLength);
  }
}

TEST(Tlv, WriteLengthAndHeaderVectors) {
  struct Case {
    uint32_t length;
    std::vector<uint8_t> octets;
  } cases[] = {
      {5, H({0x05})},
      {127, H({0x7F})},
      {128, H({0x81, 0x80})},
      {256, H({0x82, 0x01, 0x00})},
      {65536, H({0x83, 0x01, 0x00, 0x00})},
      {16777216, H({0x84, 0x01, 0x00, 0x00, 0x00})},
      {0xFFFFFFFF, H({0x84, 0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    uint8_t out[8] = {};
    // With a null output the function just returns the size, which must match what the writing
    // call produces. Lengths up to 127 take one octet; 128 is the first to need a count octet,
    // giving 81 80.
    EXPECT_EQ(c.octets.size(), WriteLength(c.length, nullptr));
    ASSERT_EQ(c.octets.size(), WriteLength(c.length, out));
    EXPECT_EQ(c.octets, std::vector<uint8_t>(out, out + c.octets.size()));
  }
  uint8_t out[8] = {};
  // The arguments are number, class, constructed flag and content length: 0 with 0x80 and the
  // constructed bit 0x20 gives A0.
  ASSERT_EQ(2u, WriteHeader(0, 0x80, true, 3, out));
  EXPECT_EQ(H({0xA0, 0x03}), std::vector<uint8_t>(out, out + 2));
  ASSERT_EQ(2u, WriteHeader(2, 0, false, 1, out));
  EXPECT_EQ(H({0x02, 0x01}), std::vector<uint8_t>(out, out + 2));
}

TEST(Tlv, LengthArithmeticNeverWraps) {
  uint32_t sum = 0;
  // In 32 bits, 6 + 0xFFFFFFFF would wrap to 5; the next call reaches exactly 0xFFFFFFFF, the
  // largest sum allowed.
  EXPECT_FALSE(AddLength(6, 0xFFFFFFFF, &sum));
  EXPECT_TRUE(AddLength(6, 0xFFFFFFF9, &sum));
  EXPECT_EQ(0xFFFFFFFFu, sum);
  // A wrapped sum of 5 would seem to fit into 10. In the last case the header alone exceeds what
  // is available, so subtracting it from 10 would wrap instead.
  EXPECT_FALSE(FitsAvailable(6, 0xFFFFFFFF, 10));
  EXPECT_FALSE(FitsAvailable(6, 5, 10));
  EXPECT_TRUE(FitsAvailable(6, 4, 10));
  EXPECT_FALSE(FitsAvailable(12, 0, 10));
}

}  // namespace

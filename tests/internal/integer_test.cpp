// INTEGER and ENUMERATED: production and acceptance rules, and the element protocol's tagging.
#include <gtest/gtest.h>

#include "asn1/types/asn_integer.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Pins down how INTEGER and ENUMERATED values are written, read and tagged, mostly with tables of
// values or octets and the expected DER or result code. Values go in through the typed view and
// come out through the element view of the same object, or the other way round. Writing is
// stricter than reading: setters produce the shortest form, while the INTEGER decoder tolerates
// some longer ones and keeps them.
class Integer : public LiveCountTest {};

TEST_F(Integer, SetValueGivesMinimalForms) {
  // The top bit of the first octet is the sign. 128 therefore needs a leading 00, as 80 alone
  // means -128, and -129 needs FF 7F.
  struct Case {
    int32_t value;
    const char* der;
  } cases[] = {
      {0, "02 01 00"},          {127, "02 01 7F"},          {128, "02 02 00 80"},
      {-1, "02 01 FF"},         {-128, "02 01 80"},         {-129, "02 02 FF 7F"},
      {65535, "02 03 00 FF FF"}, {INT32_MIN, "02 04 80 00 00 00"}, {INT32_MAX, "02 04 7F FF FF FF"},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<AsnInteger>());
    Query<IInteger>(e.get(), IID_INTEGER)->SetValue(c.value);
    EXPECT_EQ(Hex(c.der), Encoded(e.get())) << c.value;
    int32_t back = 0;
    EXPECT_EQ(E_OK, Query<IInteger>(e.get(), IID_INTEGER)->GetValue(&back));
    EXPECT_EQ(c.value, back);
  }
}

TEST_F(Integer, SetBytesDropsRedundantOctets) {
  // A leading octet goes only if the next one keeps the sign: 00 00 80 loses one 00, and the
  // second stays because 80 alone would be negative. Empty input stays empty.
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {{"00 00 80", "00 80"}, {"FF FF 7F", "FF 7F"}, {"00", "00"}, {"00 00", "00"}, {"FF FF", "FF"}, {"", ""}};
  for (const Case& c : cases) {
    Ref<IElement> e(New<AsnInteger>());
    Ref<IInteger> i = Query<IInteger>(e.get(), IID_INTEGER);
    Bytes in = Hex(c.in);
    ASSERT_EQ(E_OK, i->SetBytes(in.data(), static_cast<uint32_t>(in.size())));
    Bytes out(8);
    uint32_t n = 0;
    // The first call measures with a null buffer, the second passes that count as the exact width.
    ASSERT_EQ(E_OK, i->GetBytes(nullptr, &n, 0));
    ASSERT_EQ(E_OK, i->GetBytes(out.data(), &n, n));
    out.resize(n);
    EXPECT_EQ(Hex(c.stored), out) << c.in;
  }
}

TEST_F(Integer, DecodeRules) {
  // Redundancy is judged unevenly: FF 80 is refused, 00 05 accepted. 22 is the INTEGER tag with
  // the constructed bit set.
  struct Case {
    const char* der;
    uint32_t code;
  } cases[] = {
      {"02 00", E_BAD_VALUE},       {"02 02 FF 80", E_BAD_VALUE}, {"02 02 00 05", E_OK}, {"02 01 05", E_OK},
      {"02 02 FF 7F", E_OK},        {"02 03 01 02", E_TRUNCATED}, {"03 01 00", E_BAD_VALUE},
      {"22 01 00", E_BAD_VALUE},    {"", E_TRUNCATED},            {"02 81 01 07", E_OK},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<AsnInteger>());
    EXPECT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
  }
  // A redundant leading 00 is kept and reproduced; a non-minimal length is not.
  Ref<IElement> e(New<AsnInteger>());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "02 81 02 00 05"));
  int32_t v = 0;
  Query<IInteger>(e.get(), IID_INTEGER)->GetValue(&v);
  EXPECT_EQ(5, v);
  EXPECT_EQ(Hex("02 02 00 05"), Encoded(e.get()));
}

TEST_F(Integer, GetBytesWidthAndValueLimits) {
  Ref<IElement> e(New<AsnInteger>());
  Ref<IInteger> i = Query<IInteger>(e.get(), IID_INTEGER);
  i->SetValue(-2);
  uint8_t out[4] = {};
  uint32_t n = 0;
  // A width beyond the value's size pads on the left with the sign, so the single octet FE becomes
  // FF FF FF FE.
  ASSERT_EQ(E_OK, i->GetBytes(out, &n, 4));
  EXPECT_EQ(Hex("FF FF FF FE"), Bytes(out, out + 4));
  n = 0;
  EXPECT_EQ(E_INVALID_ARG, i->GetBytes(out, &n, 0));
  EXPECT_EQ(1u, n) << "the count is reported even when the width is too small";
  uint8_t five[5] = {1, 2, 3, 4, 5};
  // Five octets can be stored, but GetValue returns 32 bits; it refuses and leaves the output
  // alone.
  i->SetBytes(five, 5);
  int32_t v = 77;
  EXPECT_EQ(E_INVALID_ARG, i->GetValue(&v));
  EXPECT_EQ(77, v);
}

TEST_F(Integer, EmptyValue) {
  Ref<IElement> e(New<AsnInteger>());
  Ref<IInteger> i = Query<IInteger>(e.get(), IID_INTEGER);
  int32_t v = 9;
  EXPECT_EQ(E_OK, i->GetValue(&v));
  EXPECT_EQ(0, v);
  // An object without a value encodes as 02 00, which the decoder itself refuses.
  EXPECT_EQ(Hex("02 00"), Encoded(e.get()));
  uint8_t out[3] = {0xAA, 0xAA, 0xAA};
  uint32_t n = 9;
  EXPECT_EQ(E_OK, i->GetBytes(out, &n, 3));
  EXPECT_EQ(0u, n);
  EXPECT_EQ(Hex("00 00 00"), Bytes(out, out + 3)) << "an empty value takes 00 as its sign";
}

TEST_F(Integer, Tagging) {
  Ref<IElement> e(New<AsnInteger>());
  Query<IInteger>(e.get(), IID_INTEGER)->SetValue(5);
  // 0x81 replaces the tag, while the 0x100 bit wraps the whole INTEGER in a constructed outer tag,
  // so 0x180 gives A0 03 around 02 01 05. The universal 0x02 changes nothing.
  struct Case {
    TagWord tag;
    const char* der;
  } cases[] = {{0, "02 01 05"}, {0x81, "81 01 05"}, {0x180, "A0 03 02 01 05"}, {0x1C3, "E3 03 02 01 05"}, {0x02, "02 01 05"}};
  for (const Case& c : cases) {
    e->SetTag(c.tag);
    EXPECT_EQ(Hex(c.der), Encoded(e.get())) << c.tag;
    uint32_t consumed = 0;
    EXPECT_EQ(E_OK, DecodeHex(e.get(), c.der, &consumed));
    EXPECT_EQ(Hex(c.der).size(), consumed);
  }
  // The outer length must match the inner element exactly. The length FF FF FF FF checks that the
  // bounds test does not wrap around.
  struct Bad {
    TagWord tag;
    const char* der;
    uint32_t code;
  } bad[] = {
      {0, "A0 03 02 01 05", E_BAD_VALUE},         {0x181, "A0 03 02 01 05", E_BAD_VALUE},
      {0x180, "80 03 02 01 05", E_BAD_VALUE},     {0x180, "A0 04 02 01 05 00", E_BAD_VALUE},
      {0x180, "A0 05 02 01 05", E_TRUNCATED},     {0x180, "A0", E_TRUNCATED},
      {0x180, "A0 84 FF FF FF FF 02", E_TRUNCATED}, {0x81, "02 01 05", E_BAD_VALUE},
  };
  for (const Bad& c : bad) {
    e->SetTag(c.tag);
    EXPECT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
  }
  TagWord t = 7;
  e->ClearTag();
  e->GetTag(&t);
  EXPECT_EQ(0u, t);
}

TEST_F(Integer, EnumeratedRules) {
  // Stricter than INTEGER: the redundant 00 7F and an empty value are refused, as is anything over
  // four octets. 00 FF is minimal, since FF alone means -1.
  struct Case {
    const char* der;
    uint32_t code;
    int32_t value;
  } cases[] = {
      {"0A 01 FF", E_OK, -1},          {"0A 02 00 FF", E_OK, 255},  {"0A 02 00 7F", E_BAD_VALUE, 0},
      {"0A 02 FF 80", E_BAD_VALUE, 0}, {"0A 00", E_BAD_VALUE, 0},   {"0A 05 00 00 00 00 01", E_BAD_VALUE, 0},
      {"0A 04 80 00 00 00", E_OK, INT32_MIN},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<AsnEnumerated>());
    ASSERT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
    if (c.code != E_OK) continue;
    int32_t v = 0;
    Query<IEnumerated>(e.get(), IID_ENUMERATED)->GetValue(&v);
    EXPECT_EQ(c.value, v);
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));
  }
}

}  // namespace

// BIT STRING in memory bit order, and the BIT STRING that carries an OCTET STRING.
#include <gtest/gtest.h>

#include "asn1/types/asn_bit_string.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks two BIT STRING elements that share one interface. AsnBitString takes bits in memory
// order, bit 0 lowest in the first octet, and mirrors each octet for the encoding;
// AsnOctetsBitString leaves the octets as they are and puts them in an OCTET STRING inside the BIT
// STRING. Values go in through SetBits or DecodeHex and come out through Encoded or BitsOf, so
// setting and decoding are checked against the same octets. The refusal tests store a value first,
// because what is left after an error is part of the contract.
class BitString : public LiveCountTest {};

// Reads in two calls: a null buffer asks for the bit count only, then the octets are copied. The
// buffer holds at most 512 bits, and its 0xEE filling makes an octet that GetBits failed to write
// show up in the comparison.
Bytes BitsOf(IBitString* b, uint32_t* count) {
  Bytes out(64, 0xEE);
  EXPECT_EQ(E_OK, b->GetBits(nullptr, count));
  EXPECT_EQ(E_OK, b->GetBits(out.data(), count));
  out.resize(OctetsForBits(*count));
  return out;
}

TEST_F(BitString, ReverseBits) {
  struct Case {
    // Each pair mirrors one octet: 0x21 is 0010 0001 and becomes 1000 0100, which is 0x84. 0x5A
    // reads the same both ways.
    uint8_t in, out;
  } cases[] = {{0x01, 0x80}, {0x21, 0x84}, {0x0F, 0xF0}, {0x00, 0x00}, {0xFF, 0xFF}, {0x5A, 0x5A}, {0xC4, 0x23}};
  for (const Case& c : cases) EXPECT_EQ(c.out, ReverseBits(c.in)) << int(c.in);
}

TEST_F(BitString, MemoryOrderBothWays) {
  struct Case {
    const char* memory;
    uint32_t bits;
    // The first content octet counts the unused bits at the end. Nine bits need two octets, so 16
    // - 9 = 7 are unused, and the memory octet 01 is written as 80.
    const char* der;
  } cases[] = {
      {"21", 6, "03 02 02 84"},           // bits 0 and 5
      {"", 0, "03 01 00"},
      {"01", 1, "03 02 07 80"},
      {"0F", 8, "03 02 00 F0"},
      {"FF 01", 9, "03 03 07 FF 80"},
      {"80 00 00 00", 32, "03 05 00 01 00 00 00"},  // bit 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<AsnBitString>());
    Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
    Bytes memory = Hex(c.memory);
    ASSERT_EQ(E_OK, b->SetBits(memory.data(), c.bits));
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));

    Ref<IElement> d(New<AsnBitString>());
    ASSERT_EQ(E_OK, DecodeHex(d.get(), c.der));
    // Starts at a value no case expects, so a count left unwritten is noticed even for the empty
    // string.
    uint32_t count = 99;
    EXPECT_EQ(memory, BitsOf(Query<IBitString>(d.get(), IID_BIT_STRING).get(), &count));
    EXPECT_EQ(c.bits, count);
  }
}

TEST_F(BitString, UnusedBitsAsStoredAndAsReceived) {
  Ref<IElement> e(New<AsnBitString>());
  Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
  const uint8_t all = 0xFF;
  ASSERT_EQ(E_OK, b->SetBits(&all, 6));
  EXPECT_EQ(Hex("03 02 02 FF"), Encoded(e.get())) << "unused bits are not cleared";
  // Seven unused bits leave one bit of value, yet the whole octet comes back. A caller must use
  // the count and ignore the bits above it.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "03 02 07 FF"));
  uint32_t count = 0;
  EXPECT_EQ(Hex("FF"), BitsOf(b.get(), &count)) << "nor tested";
  EXPECT_EQ(1u, count);
}

TEST_F(BitString, DecodeRefusals) {
  struct Case {
    const char* der;
    bool dropsOld;  // refused in the content, after the old bits were dropped
  } cases[] = {
      {"03 01 01", true}, {"03 02 08 00", true}, {"03 00", true}, {"03 01 07", true},
      {"23 02 00 00", false},  // the constructed form is not DER
  };
  // 03 01 01 claims an unused bit without having an octet, 03 02 08 00 claims eight where seven is
  // the limit, and 03 00 lacks even the count octet. 23 is tag 03 with the constructed bit 0x20,
  // refused before the content is touched, so there the old bit survives.
  for (const Case& c : cases) {
    Ref<IElement> e(New<AsnBitString>());
    Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
    const uint8_t one = 1;
    b->SetBits(&one, 1);
    EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), c.der)) << c.der;
    uint32_t count = 99;
    b->GetBits(nullptr, &count);
    EXPECT_EQ(c.dropsOld ? 0u : 1u, count) << c.der;
  }
}

TEST_F(BitString, SetBitsEdges) {
  Ref<IElement> e(New<AsnBitString>());
  Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
  const uint8_t two[2] = {0x01, 0x02};
  ASSERT_EQ(E_OK, b->SetBits(two, 16));
  EXPECT_EQ(E_OK, b->SetBits(nullptr, 16)) << "null data empties the value";
  uint32_t count = 99;
  b->GetBits(nullptr, &count);
  EXPECT_EQ(0u, count);
  ASSERT_EQ(E_OK, b->SetBits(two, 0));
  EXPECT_EQ(Hex("03 01 00"), Encoded(e.get()));
  EXPECT_EQ(E_INVALID_ARG, b->GetBits(nullptr, nullptr));
  // Only (count + 7) / 8 octets are read.
  ASSERT_EQ(E_OK, b->SetBits(two, 8));
  // The octet 01 is mirrored to 80. Had the second octet been read as well, a 40 would follow it.
  EXPECT_EQ(Hex("03 02 00 80"), Encoded(e.get()));
}

TEST_F(BitString, BoundsAreKeptNotAppliedAndNotCopied) {
  Ref<IElement> e(New<AsnBitString>());
  Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
  int32_t v = 0;
  b->GetMinSize(&v);
  EXPECT_EQ(-1, v);
  // Minimum 3 with maximum 1 fits no size, so a bound applied by SetBits or by the decoder would
  // refuse the two octets below. An unset bound reads as -1.
  b->SetMinSize(3);
  b->SetMaxSize(1);
  const uint8_t two[2] = {0x01, 0x02};
  EXPECT_EQ(E_OK, b->SetBits(two, 16));
  EXPECT_EQ(E_OK, DecodeHex(e.get(), "03 03 00 01 02"));
  b->GetMinSize(&v);
  EXPECT_EQ(3, v);
  b->GetMaxSize(&v);
  EXPECT_EQ(1, v);
  Ref<IBitString> copy;
  ASSERT_EQ(E_OK, e->Clone(IID_BIT_STRING, copy.out_void()));
  copy->GetMinSize(&v);
  EXPECT_EQ(-1, v);
  copy->GetMaxSize(&v);
  EXPECT_EQ(-1, v);
  b->ClearMinSize();
  b->ClearMaxSize();
  b->GetMaxSize(&v);
  EXPECT_EQ(-1, v);
  EXPECT_EQ(E_INVALID_ARG, b->GetMinSize(nullptr));
}

// Counts near 2^32 bits: refused before any octet beyond the first is read.
TEST_F(BitString, BitCountsThatDoNotFit32Bits) {
  // The length claims far more octets than the array holds, so the refusal has to come from
  // arithmetic alone. After the count octet 0x20000001 octets remain, or 2^32 + 8 bits; less 7
  // that is 2^32 + 1, which cut to 32 bits would pass for a single bit.
  AsnBitString bits;
  uint8_t head[8] = {0x07};
  EXPECT_EQ(E_BAD_VALUE, bits.DecodeValue(head, 0x20000002u)) << "8 * 0x20000001 - 7 bits";
  AsnOctetsBitString octets;
  EXPECT_EQ(E_BAD_VALUE, octets.SetBits(head, 0xFFFFFFFFu)) << "0x20000000 octets are 2^32 bits";
  // The inner header is consistent: 04 84 20 00 00 00 announces 0x20000000 octets, and the count
  // octet plus this header make the 7 added to the length below. Only the bit count, 2^32, is left
  // to refuse.
  uint8_t inner[8] = {0x00, 0x04, 0x84, 0x20, 0x00, 0x00, 0x00};
  EXPECT_EQ(E_BAD_VALUE, octets.DecodeValue(inner, 7 + 0x20000000u));
}

TEST_F(BitString, OctetsForm) {
  Ref<IElement> e(New<AsnOctetsBitString>());
  Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
  EXPECT_EQ(Hex("03 03 00 04 00"), Encoded(e.get()));
  const uint8_t two[2] = {0x11, 0x22};
  ASSERT_EQ(E_OK, b->SetBits(two, 16));
  EXPECT_EQ(Hex("03 05 00 04 02 11 22"), Encoded(e.get()));
  // Twelve bits round up to (12 + 7) / 8 = 2 octets, and only whole octets are stored, so 16 bits
  // are read back.
  ASSERT_EQ(E_OK, b->SetBits(two, 12));
  uint32_t count = 0;
  EXPECT_EQ(Hex("11 22"), BitsOf(b.get(), &count));
  EXPECT_EQ(16u, count) << "the bit count is not kept";
  EXPECT_EQ(E_OK, b->SetBits(nullptr, 16));
  b->GetBits(nullptr, &count);
  EXPECT_EQ(0u, count);

  struct Case {
    const char* der;
    uint32_t code;
    const char* octets;
  } cases[] = {
      {"03 05 00 04 02 11 22", E_OK, "11 22"},
      {"03 01 00", E_OK, ""},
      {"03 03 00 04 00", E_OK, ""},
      {"03 04 00 04 81 00", E_OK, ""},
      {"03 05 00 04 03 11 22", E_TRUNCATED, nullptr},
      {"03 05 00 04 01 11 22", E_TRUNCATED, nullptr},  // the inner TLV must fill the content
      {"03 02 00 04", E_TRUNCATED, nullptr},
      {"03 05 01 04 02 11 22", E_BAD_VALUE, nullptr},
      {"03 05 00 05 02 11 22", E_BAD_VALUE, nullptr},
      {"03 05 00 24 02 11 22", E_BAD_VALUE, nullptr},
      {"03 05 00 84 02 11 22", E_BAD_VALUE, nullptr},
      {"03 00", E_BAD_VALUE, nullptr},
  };
  // A missing inner TLV (03 01 00) reads as empty, and the long length form 81 00 is accepted. An
  // inner length of 3 overruns the content, while a length of 1 leaves the octet 22 over. The tags
  // 05, 24 and 84 are refused because only the primitive universal 04 is taken.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> d(New<AsnOctetsBitString>());
    Ref<IBitString> db = Query<IBitString>(d.get(), IID_BIT_STRING);
    db->SetBits(two, 16);
    ASSERT_EQ(c.code, DecodeHex(d.get(), c.der));
    uint32_t n = 99;
    Bytes held = BitsOf(db.get(), &n);
    EXPECT_EQ(c.octets != nullptr ? Hex(c.octets) : Bytes(), held) << "a failed decode leaves no octets";
  }
}

TEST_F(BitString, OctetsFormProvidesNoEncapsulationOrBounds) {
  Ref<IElement> e(New<AsnOctetsBitString>());
  Ref<IBitString> b = Query<IBitString>(e.get(), IID_BIT_STRING);
  // A marker no allocation would return, so the check after GetAs shows that the refusal leaves
  // the caller's pointer unwritten.
  void* out = reinterpret_cast<void*>(0x1);
  int32_t v = 0;
  EXPECT_EQ(E_NOT_SUPPORTED, b->GetAs(&Create<AsnOctetsBitString>, 0, IID_ELEMENT, &out));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), out);
  EXPECT_EQ(E_NOT_SUPPORTED, b->DecodeInto(e.get()));
  EXPECT_EQ(E_NOT_SUPPORTED, b->SetFrom(e.get()));
  EXPECT_EQ(E_NOT_SUPPORTED, b->GetMinSize(&v));
  EXPECT_EQ(E_NOT_SUPPORTED, b->SetMinSize(1));
  EXPECT_EQ(E_NOT_SUPPORTED, b->ClearMinSize());
  EXPECT_EQ(E_NOT_SUPPORTED, b->GetMaxSize(&v));
  EXPECT_EQ(E_NOT_SUPPORTED, b->SetMaxSize(1));
  EXPECT_EQ(E_NOT_SUPPORTED, b->ClearMaxSize());
}

}  // namespace

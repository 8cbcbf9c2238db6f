// OCTET STRING and its SIZE bounds.
#include <gtest/gtest.h>

#include "asn1/types/asn_octet_string.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// The live count taken at the start lets a test show that a refused call leaves no object behind.
class OctetString : public LiveCountTest {};

// Measures with a null buffer, then reads. The four spare octets keep out.data() non-null for an
// empty value, so the second call is still a read; the resize then cuts them off.
Bytes BytesOf(IOctetString* o) {
  uint32_t n = 0;
  EXPECT_EQ(E_OK, o->GetBytes(nullptr, &n));
  Bytes out(n + 4, 0xEE);
  EXPECT_EQ(E_OK, o->GetBytes(out.data(), &n));
  out.resize(n);
  return out;
}

TEST_F(OctetString, SetAndDecode) {
  Ref<IElement> e(New<AsnOctetString>());
  Ref<IOctetString> o = Query<IOctetString>(e.get(), IID_OCTET_STRING);
  EXPECT_EQ(Hex("04 00"), Encoded(e.get()));
  // 300 is 0x012C, too long for a short-form length, so the header becomes 82 (two length octets
  // follow) and then 01 2C.
  Bytes value(300, 0x42);
  ASSERT_EQ(E_OK, o->SetBytes(value.data(), 300));
  Bytes der = Hex("04 82 01 2C");
  der.insert(der.end(), value.begin(), value.end());
  EXPECT_EQ(der, Encoded(e.get()));
  // Null is refused together with a length of 3, yet with length 0 it is the way to empty the
  // value.
  EXPECT_EQ(E_INVALID_ARG, o->SetBytes(nullptr, 3));
  EXPECT_EQ(value, BytesOf(o.get())) << "a refused argument leaves the value";
  EXPECT_EQ(E_OK, o->SetBytes(nullptr, 0));
  EXPECT_EQ(Bytes(), BytesOf(o.get()));
  EXPECT_EQ(E_INVALID_ARG, o->GetBytes(nullptr, nullptr));

  // Null octets mean that the value is not compared after a refusal. The length 81 01 is accepted
  // although 01 would do, while 24 (constructed) and 03 (another tag) are bad values.
  struct Case {
    const char* der;
    uint32_t code;
    const char* octets;
  } cases[] = {
      {"04 02 AA BB", E_OK, "AA BB"},     {"04 00", E_OK, ""},            {"04 81 01 AA", E_OK, "AA"},
      {"04 03 AA", E_TRUNCATED, nullptr}, {"24 00", E_BAD_VALUE, nullptr}, {"03 01 00", E_BAD_VALUE, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
    if (c.octets != nullptr) {
      EXPECT_EQ(Hex(c.octets), BytesOf(o.get())) << c.der;
    }
  }
}

TEST_F(OctetString, Bounds) {
  // A maximum of 0 is a real bound that still admits the empty value, whereas -1 switches a bound
  // off.
  struct Case {
    int32_t min, max;
    uint32_t length;
    uint32_t code;
  } cases[] = {
      {-1, 2, 3, E_SIZE_CONSTRAINT}, {-1, 2, 2, E_OK}, {2, -1, 1, E_SIZE_CONSTRAINT}, {2, -1, 2, E_OK},
      {1, 1, 1, E_OK},               {1, 1, 0, E_SIZE_CONSTRAINT}, {-1, 0, 0, E_OK},  {-1, -1, 5, E_OK},
      {-5, -1, 0, E_OK},  // only -1 means no bound; other negative minimums admit everything
  };
  const Bytes five = Hex("01 02 03 04 05");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.length);
    Ref<IElement> e(New<AsnOctetString>());
    Ref<IOctetString> o = Query<IOctetString>(e.get(), IID_OCTET_STRING);
    // One octet goes in before the bounds are set, so a size of 0 afterwards shows that the
    // refused call emptied the value.
    ASSERT_EQ(E_OK, o->SetBytes(five.data(), 1));
    o->SetMinSize(c.min);
    o->SetMaxSize(c.max);
    EXPECT_EQ(c.code, o->SetBytes(five.data(), c.length));
    EXPECT_EQ(c.code == E_OK ? c.length : 0u, BytesOf(o.get()).size()) << "refused: no octets left";

    // Decoding applies the same bounds.
    Bytes der = {0x04, static_cast<uint8_t>(c.length)};
    // Lengths here are at most 5, so one length octet is enough: length 3 gives 04 03 01 02 03.
    der.insert(der.end(), five.begin(), five.begin() + c.length);
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  }
}

TEST_F(OctetString, BoundsAreNotRetestedOrEncoded) {
  Ref<IElement> e(New<AsnOctetString>());
  Ref<IOctetString> o = Query<IOctetString>(e.get(), IID_OCTET_STRING);
  o->SetMinSize(1);
  EXPECT_EQ(Hex("04 00"), Encoded(e.get())) << "an empty value below the minimum still encodes";
  const Bytes three = Hex("01 02 03");
  o->ClearMinSize();
  ASSERT_EQ(E_OK, o->SetBytes(three.data(), 3));
  // Lowering the maximum below the present three octets succeeds and leaves them in place.
  EXPECT_EQ(E_OK, o->SetMaxSize(2));
  EXPECT_EQ(Hex("04 03 01 02 03"), Encoded(e.get()));
  int32_t v = 0;
  o->GetMaxSize(&v);
  EXPECT_EQ(2, v);

  // A copy takes the bounds and then the octets through SetBytes, so this one is refused.
  void* out = reinterpret_cast<void*>(0x1);
  // The pointer starts non-null, so finding nullptr afterwards proves that Clone cleared it.
  EXPECT_EQ(E_SIZE_CONSTRAINT, e->Clone(IID_OCTET_STRING, &out));
  EXPECT_EQ(nullptr, out);
  // The one extra live object is the element itself, so the half-made copy was released.
  EXPECT_EQ(LiveAtStart() + 1, live::Get());
  // With the maximum raised to 3 the same octets fit, and the same Clone succeeds.
  o->SetMaxSize(3);
  Ref<IOctetString> copy;
  ASSERT_EQ(E_OK, e->Clone(IID_OCTET_STRING, copy.out_void()));
  copy->GetMaxSize(&v);
  EXPECT_EQ(3, v);
  EXPECT_EQ(three, BytesOf(copy.get()));
}

}  // namespace

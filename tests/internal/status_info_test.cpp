// StatusInfo: the first structure on the structure base.
#include <gtest/gtest.h>

#include "asn1/types/status_info.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class StatusInfoTest : public LiveCountTest {};

TEST_F(StatusInfoTest, FailInfoBits) {
  // Bit n of the value becomes bit n of the BIT STRING, counted from the left, and the string ends
  // at the highest set bit. 0x24 has bits 2 and 5, so six bits are used, two are unused, and the
  // octet is 24. 0x1FF needs nine bits: FF 80 with 7 unused. Zero is still written, as a single 0
  // bit.
  struct Case {
    uint32_t value;
    const char* der;
  } cases[] = {
      {1, "30 07 02 01 00 03 02 07 80"},
      {4, "30 07 02 01 00 03 02 05 20"},
      {0x24, "30 07 02 01 00 03 02 02 24"},
      {0x80000000u, "30 0A 02 01 00 03 05 00 00 00 00 01"},
      {0, "30 07 02 01 00 03 02 07 00"},
      {0x1FF, "30 08 02 01 00 03 03 07 FF 80"},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<StatusInfo>());
    Ref<IStatusInfo> s = Query<IStatusInfo>(e.get(), IID_STATUS_INFO);
    ASSERT_EQ(E_OK, s->SetStatus(0));
    ASSERT_EQ(E_OK, s->SetFailInfo(c.value));
    EXPECT_EQ(Hex(c.der), Encoded(e.get())) << c.value;
    // Starts at a value found in no row, so a getter that writes nothing fails the comparison.
    uint32_t back = 7;
    EXPECT_EQ(E_OK, s->GetFailInfo(&back));
    EXPECT_EQ(c.value, back);
  }
}

TEST_F(StatusInfoTest, OptionalFailInfo) {
  Ref<IElement> e(New<StatusInfo>());
  Ref<IStatusInfo> s = Query<IStatusInfo>(e.get(), IID_STATUS_INFO);
  EXPECT_EQ(Hex("30 02 02 00"), Encoded(e.get())) << "a new status has no octets";
  s->SetStatus(0);
  EXPECT_EQ(Hex("30 03 02 01 00"), Encoded(e.get()));
  s->SetFailInfo(0x24);
  s->RemoveFailInfo();
  uint32_t v = 9;
  EXPECT_EQ(E_NOT_FOUND, s->GetFailInfo(&v));
  // The getter clears its result even when the component is absent.
  EXPECT_EQ(0u, v);
  EXPECT_EQ(Hex("30 03 02 01 00"), Encoded(e.get()));

  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 03 02 01 02"));
  int32_t status = 0;
  EXPECT_EQ(E_OK, s->GetStatus(&status));
  EXPECT_EQ(2, status);
  EXPECT_EQ(E_NOT_FOUND, s->GetFailInfo(&v));
  // Six unused bits leave the two bits 01, so just bit 1 is set and the value is 2.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 07 02 01 02 03 02 06 40"));
  EXPECT_EQ(E_OK, s->GetFailInfo(&v));
  EXPECT_EQ(2u, v);
  // More than 32 bits from another sender: the first 32.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0A 02 01 02 03 05 00 80 00 00 01"));
  EXPECT_EQ(E_OK, s->GetFailInfo(&v));
  EXPECT_EQ(0x80000001u, v);
  // Here the string has 36 bits; the four ones in F0 lie past bit 31 and are dropped.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0B 02 01 02 03 06 04 80 00 00 01 F0"));
  EXPECT_EQ(E_OK, s->GetFailInfo(&v));
  EXPECT_EQ(0x80000001u, v);
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 07 02 05 01 02 03 04 05"));
  EXPECT_EQ(E_INVALID_ARG, s->GetStatus(&status)) << "five octets do not fit 32 bits";
}

TEST_F(StatusInfoTest, StructureRules) {
  Ref<IElement> e(New<StatusInfo>());
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOT_SUPPORTED, e->Clone(IID_ELEMENT, &out));
  EXPECT_EQ(E_NO_INTERFACE, e->QueryInterface(IID_INTEGER, &out));
  // Asking for IID_UNKNOWN must yield the same pointer as the structure's own interface, which is
  // what makes this typed query and the comparison below valid.
  Ref<IStatusInfo> a = Query<IStatusInfo>(e.get(), IID_UNKNOWN);
  Ref<IStatusInfo> b = Query<IStatusInfo>(e.get(), IID_STATUS_INFO);
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 00")) << "status is mandatory";
}

}  // namespace

// ANY, BOOLEAN and NULL: what each accepts and produces.
#include <gtest/gtest.h>

#include "asn1/types/asn_any.h"
#include "asn1/types/asn_boolean_null.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class AnyBooleanNull : public LiveCountTest {};

TEST_F(AnyBooleanNull, AnyKeepsOneWholeTlv) {
  // Tag word 0x180 stands for an EXPLICIT wrapper with identifier A0. With it, consumed counts the
  // wrapper too: A0 03 02 01 05 00 takes 5 octets and leaves the last one.
  struct Case {
    TagWord tag;
    const char* input;
    uint32_t code;
    uint32_t consumed;
    const char* encoded;  // after a successful decode
  } cases[] = {
      {0, "30 03 02 01 05 FF", E_OK, 5, "30 03 02 01 05"},  // trailing octets are left alone
      {0, "FF 00", E_OK, 2, "FF 00"},                       // any identifier
      {0, "04 81 01 AA", E_OK, 4, "04 81 01 AA"},           // kept as received, length form included
      {0x180, "A0 05 30 03 02 01 05", E_OK, 7, "A0 05 30 03 02 01 05"},
      {0x180, "A0 03 02 01 05 00", E_OK, 5, "A0 03 02 01 05"},
      {0, "", E_TRUNCATED, 0, nullptr},
      {0, "30", E_TRUNCATED, 0, nullptr},
      {0, "30 80 00 00", E_TRUNCATED, 0, nullptr},
      {0, "30 05 02 01 05", E_TRUNCATED, 0, nullptr},
      {0, "30 85 00 00 00 00 01", E_TRUNCATED, 0, nullptr},
      {0x180, "A0 04 02 01 05", E_TRUNCATED, 0, nullptr},
      {0x180, "A0 04 02 01 05 00", E_BAD_VALUE, 0, nullptr},  // the TLV does not fill the wrapper
      {0x180, "A1 03 02 01 05", E_BAD_VALUE, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Ref<IElement> any(New<AsnAny>());
    // Gives the object an old value, so that a failed decode has something to drop. It comes
    // before SetTag because 05 00 has no wrapper and would not decode under 0x180.
    ASSERT_EQ(E_OK, DecodeHex(any.get(), "05 00"));
    ASSERT_EQ(E_OK, any->SetTag(c.tag));
    uint32_t consumed = 0;
    ASSERT_EQ(c.code, DecodeHex(any.get(), c.input, &consumed));
    if (c.code == E_OK) {
      EXPECT_EQ(c.consumed, consumed);
      EXPECT_EQ(Hex(c.encoded), Encoded(any.get()));
    } else if (c.tag == 0) {
      Encoded(any.get(), E_ABSENT);  // a failed read of the TLV drops the old one
    }
  }
  Ref<IElement> fresh(New<AsnAny>());
  Encoded(fresh.get(), E_ABSENT);
}

TEST_F(AnyBooleanNull, AnyTakesOnlyExplicitTagWords) {
  Ref<IElement> any(New<AsnAny>());
  // One object runs through the rows in order, so held carries over: 0x81 and 0x40 must leave
  // 0x180 in place, and 0x02 must leave 0x1C5. The accepted words other than 0 have bit 0x100 set.
  struct Case {
    TagWord tag;
    uint32_t code;
  } cases[] = {{0x180, E_OK}, {0x81, E_INVALID_ARG}, {0x40, E_INVALID_ARG}, {0x1C5, E_OK}, {0x02, E_INVALID_ARG}, {0, E_OK}};
  TagWord held = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, any->SetTag(c.tag)) << c.tag;
    if (c.code == E_OK) held = c.tag;
    // Starts at a value no row uses, so a GetTag that wrote nothing would fail the comparison.
    TagWord now = 0xDEAD;
    any->GetTag(&now);
    EXPECT_EQ(held, now) << "a refused tag word leaves the old one";
  }
  // The loop ends on tag word 0, so a tag is set again to give ClearTag something to remove.
  any->SetTag(0x180);
  EXPECT_EQ(E_OK, any->ClearTag());
  TagWord now = 0xDEAD;
  any->GetTag(&now);
  EXPECT_EQ(0u, now);
}

TEST_F(AnyBooleanNull, Boolean) {
  // The number is kept as given, but its encoding has two forms: 2 and -1 both read back unchanged
  // and both encode as FF.
  struct Set {
    int32_t value;
    const char* der;
  } sets[] = {{0, "01 01 00"}, {1, "01 01 FF"}, {2, "01 01 FF"}, {-1, "01 01 FF"}, {INT32_MIN, "01 01 FF"}};
  for (const Set& c : sets) {
    Ref<IElement> e(New<AsnBoolean>());
    Ref<IBoolean> b = Query<IBoolean>(e.get(), IID_BOOLEAN);
    ASSERT_EQ(E_OK, b->SetValue(c.value));
    int32_t back = 0;
    EXPECT_EQ(E_OK, b->GetValue(&back));
    EXPECT_EQ(c.value, back) << "stored unchanged";
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));
  }
  // Only 00 and FF are accepted as content, and FF reads back as 1. The other rows have a wrong
  // content length, the constructed bit (21) or another type's identifier (02).
  struct Decode {
    const char* der;
    uint32_t code;
    int32_t value;
  } decodes[] = {
      {"01 01 FF", E_OK, 1},           {"01 01 00", E_OK, 0},         {"01 01 01", E_BAD_VALUE, 0},
      {"01 01 7F", E_BAD_VALUE, 0},    {"01 02 FF FF", E_BAD_VALUE, 0}, {"01 00", E_BAD_VALUE, 0},
      {"21 01 FF", E_BAD_VALUE, 0},    {"02 01 FF", E_BAD_VALUE, 0},
  };
  for (const Decode& c : decodes) {
    Ref<IElement> e(New<AsnBoolean>());
    ASSERT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
    int32_t v = -5;
    Query<IBoolean>(e.get(), IID_BOOLEAN)->GetValue(&v);
    if (c.code == E_OK) {
      EXPECT_EQ(c.value, v);
    }
  }
  Ref<IElement> e(New<AsnBoolean>());
  EXPECT_EQ(E_INVALID_ARG, Query<IBoolean>(e.get(), IID_BOOLEAN)->GetValue(nullptr));
  // Unlike a new ANY, which has nothing to encode, a new BOOLEAN already has a value.
  EXPECT_EQ(Hex("01 01 00"), Encoded(e.get())) << "false by default";
}

TEST_F(AnyBooleanNull, Null) {
  Ref<IElement> e(New<AsnNull>());
  EXPECT_EQ(Hex("05 00"), Encoded(e.get()));
  // 05 81 00 is accepted although its length is not in the shortest form; what counts is that the
  // content is empty. 25 00 is refused for its constructed bit.
  struct Case {
    const char* der;
    uint32_t code;
  } cases[] = {{"05 00", E_OK}, {"05 01 00", E_BAD_VALUE}, {"25 00", E_BAD_VALUE}, {"05 81 00", E_OK}, {"05", E_TRUNCATED}};
  for (const Case& c : cases) EXPECT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
  e->SetTag(0x84);
  // 0x84 is an implicit tag: it takes the place of the identifier 05 and adds no wrapper, so the
  // length stays 0.
  EXPECT_EQ(Hex("84 00"), Encoded(e.get()));
}

}  // namespace

// OBJECT IDENTIFIER: text rules, DER both ways, the 16-arc limit and 32-bit arcs.
#include <gtest/gtest.h>

#include <string>

#include "asn1/types/asn_object_identifier.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks AsnObjectIdentifier by driving it from tables of text and of DER. Each table row uses new
// objects, so no value carries over from one row to the next. Text goes in through SetText and
// comes back through TextOf, which also checks the length and terminator rules of GetText. The DER
// tests compare exact octets, decode them again, and confirm that accepted but longer encodings
// are written back in minimal form.
class ObjectIdentifier : public LiveCountTest {};

// The text, or "(unset)" when GetText answers E_ABSENT.
std::string TextOf(IObjectIdentifier* oid) {
  // The first call, with no buffer, asks for the length; the second fills a buffer of that size.
  // For "2.39" the length is 6: four characters, the terminator at index 4, and an untouched '#'
  // at index 5. The final resize to n - 2 leaves the four characters.
  uint32_t n = 0;
  if (oid->GetText(nullptr, &n) == E_ABSENT) return "(unset)";
  std::string text(n, '#');
  EXPECT_EQ(E_OK, oid->GetText(&text[0], &n));
  EXPECT_EQ('\0', text[n - 2]) << "text plus terminator is length - 1 octets";
  EXPECT_EQ('#', text[n - 1]) << "nothing is written past the terminator";
  text.resize(n - 2);
  return text;
}

// Builds an identifier with count arcs, counting the two in "1.2": Arcs(16) ends in ".16". A count
// below 2 still gives "1.2".
std::string Arcs(int count) {
  std::string text = "1.2";
  for (int i = 3; i <= count; ++i) text += "." + std::to_string(i);
  return text;
}

TEST_F(ObjectIdentifier, SetText) {
  // Kept in a named string because the table stores a pointer to its characters as the expected
  // result, which must stay valid through the loop.
  const std::string sixteen = Arcs(16);
  const std::string seventeen = Arcs(17);
  struct Case {
    std::string text;
    uint32_t code;
    const char* result;  // after starting from 1.2.3
  } cases[] = {
      {"1.2.840.113549.1.9.3", E_OK, "1.2.840.113549.1.9.3"},
      {"OID.2.5.29.35", E_OK, "2.5.29.35"},
      {"oid.2.5.29.35", E_OK, "2.5.29.35"},
      {"2.39", E_OK, "2.39"},
      {"0.0", E_OK, "0.0"},
      {"1..2", E_OK, "1.0.2"},
      {"1.2.", E_OK, "1.2.0"},
      {".1.2", E_OK, "0.1.2"},
      {"1.2.00000000000000000007", E_OK, "1.2.7"},
      {"1.2.4294967295", E_OK, "1.2.4294967295"},
      {sixteen, E_OK, sixteen.c_str()},
      // A character outside the alphabet: refused, the old value stays.
      {"Oid.2.5.29.35", E_INVALID_ARG, "1.2.3"},
      {"2.5.29.x", E_INVALID_ARG, "1.2.3"},
      {"2.5 .29", E_INVALID_ARG, "1.2.3"},
      {"OID", E_INVALID_ARG, "1.2.3"},
      {"OID.OID.1.2", E_INVALID_ARG, "1.2.3"},
      {"-1.2", E_INVALID_ARG, "1.2.3"},
      // Any other refusal leaves the value unset.
      {"3.1", E_INVALID_ARG, "(unset)"},
      {"1.40", E_INVALID_ARG, "(unset)"},
      {"1", E_INVALID_ARG, "(unset)"},
      {"", E_INVALID_ARG, "(unset)"},
      {"OID.", E_INVALID_ARG, "(unset)"},
      {"1.2.4294967296", E_INVALID_ARG, "(unset)"},  // would wrap to 0
      {"1.2.99999999999", E_INVALID_ARG, "(unset)"},
      {seventeen, E_INVALID_ARG, "(unset)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<IElement> e(New<AsnObjectIdentifier>());
    Ref<IObjectIdentifier> oid = Query<IObjectIdentifier>(e.get(), IID_OBJECT_IDENTIFIER);
    // Starting from a known value lets the result tell the two kinds of refusal apart: "1.2.3"
    // means the old value was kept, "(unset)" means it was dropped.
    ASSERT_EQ(E_OK, oid->SetText("1.2.3"));
    EXPECT_EQ(c.code, oid->SetText(c.text.c_str()));
    EXPECT_EQ(c.result, TextOf(oid.get()));
  }
}

TEST_F(ObjectIdentifier, GetTextReportsLengthPlusTwo) {
  Ref<IElement> e(New<AsnObjectIdentifier>());
  Ref<IObjectIdentifier> oid = Query<IObjectIdentifier>(e.get(), IID_OBJECT_IDENTIFIER);
  uint32_t n = 77;
  EXPECT_EQ(E_ABSENT, oid->GetText(nullptr, &n));
  // An identifier without a value has no encoding either; the expected code is passed to the
  // helper.
  Encoded(e.get(), E_ABSENT);
  ASSERT_EQ(E_OK, oid->SetText("1.2.840.113549.1.9.3"));
  EXPECT_EQ(E_OK, oid->GetText(nullptr, &n));
  // The text has 20 characters, and 20 + 2 is 22.
  EXPECT_EQ(22u, n);
  EXPECT_EQ(E_INVALID_ARG, oid->GetText(nullptr, nullptr));
  EXPECT_EQ(E_INVALID_ARG, oid->SetText(nullptr));
  // The longest text: 16 arcs of ten digits.
  std::string longest = "2.39";
  // "2.39" supplies two arcs and the loop fourteen, which reaches the limit of 16. The text is 4 +
  // 14 * 11 = 158 characters.
  for (int i = 0; i < 14; ++i) longest += ".4294967295";
  ASSERT_EQ(E_OK, oid->SetText(longest.c_str()));
  EXPECT_EQ(longest, TextOf(oid.get()));
}

// The first two arcs share one number, 40 * first + second: 2.39 gives 119, or 77 hex. Larger arcs
// are split into groups of seven bits, with the high bit set on each octet but the last: 128
// becomes 81 00, and 4294967295 takes five octets, 8F FF FF FF 7F.
TEST_F(ObjectIdentifier, Der) {
  struct Case {
    const char* text;
    const char* der;
  } cases[] = {
      {"1.2.840.113549.1.9.3", "06 09 2A 86 48 86 F7 0D 01 09 03"},
      {"1.2.804.2.1.1.1.1.3.1.1", "06 0B 2A 86 24 02 01 01 01 01 03 01 01"},
      {"2.39", "06 01 77"},
      {"0.0", "06 01 00"},
      {"1.2.0", "06 02 2A 00"},
      {"1.2.127.128", "06 04 2A 7F 81 00"},
      {"1.2.4294967295", "06 06 2A 8F FF FF FF 7F"},
      {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", "06 0F 2A 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"},
      {"1.2.4294967295.4294967295.4294967295", "06 10 2A 8F FF FF FF 7F 8F FF FF FF 7F 8F FF FF FF 7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<IElement> e(New<AsnObjectIdentifier>());
    ASSERT_EQ(E_OK, Query<IObjectIdentifier>(e.get(), IID_OBJECT_IDENTIFIER)->SetText(c.text));
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));
    Ref<IElement> d(New<AsnObjectIdentifier>());
    ASSERT_EQ(E_OK, DecodeHex(d.get(), c.der));
    EXPECT_EQ(c.text, TextOf(Query<IObjectIdentifier>(d.get(), IID_OBJECT_IDENTIFIER).get()));
    Ref<IElement> copy;
    ASSERT_EQ(E_OK, d->Clone(IID_ELEMENT, copy.out_void()));
    // The source is released before the copy is encoded, so the copy must hold its own value.
    d.reset();
    EXPECT_EQ(Hex(c.der), Encoded(copy.get()));
  }
}

// The first octet is split back into two arcs: 4F is 79, so 1.39, and 50 is 80, so 2.0. 78 is 120,
// which would be 2.40, and is refused. In the row marked 2^32 the five groups hold 16 * 2^28, one
// more than 32 bits can carry.
TEST_F(ObjectIdentifier, DecodeAcceptance) {
  struct Case {
    const char* der;
    uint32_t code;
    // Null for rows that must be refused, which skips the text and re-encoding checks.
    const char* text;
  } cases[] = {
      {"06 03 2A 80 01", E_OK, "1.2.1"},  // leading 80 inside an arc is accepted
      {"06 01 4F", E_OK, "1.39"},
      {"06 01 50", E_OK, "2.0"},
      {"06 01 78", E_BAD_VALUE, nullptr},
      {"06 00", E_BAD_VALUE, nullptr},
      {"06 02 2A 86", E_BAD_VALUE, nullptr},              // the last arc is unfinished
      {"06 06 2A 90 80 80 80 00", E_BAD_VALUE, nullptr},  // 2^32
      {"06 07 2A 80 8F FF FF FF 7F", E_OK, "1.2.4294967295"},  // leading 80 does not count to the limit
      {"06 10 2A 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11", E_BAD_VALUE, nullptr},  // a 17th arc
      {"26 01 2A", E_BAD_VALUE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<AsnObjectIdentifier>());
    ASSERT_EQ(c.code, DecodeHex(e.get(), c.der));
    if (c.text != nullptr) {
      Ref<IObjectIdentifier> oid = Query<IObjectIdentifier>(e.get(), IID_OBJECT_IDENTIFIER);
      EXPECT_EQ(c.text, TextOf(oid.get()));
      // Written in the minimal form, as the text would be.
      Ref<IElement> minimal(New<AsnObjectIdentifier>());
      ASSERT_EQ(E_OK, Query<IObjectIdentifier>(minimal.get(), IID_OBJECT_IDENTIFIER)->SetText(c.text));
      // The octets read are not kept as they came: 06 03 2A 80 01 is written back as 06 02 2A 01.
      EXPECT_EQ(Encoded(minimal.get()), Encoded(e.get()));
    }
  }
}

}  // namespace

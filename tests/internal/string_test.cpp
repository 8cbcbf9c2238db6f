// The character strings: alphabets, content octets, and the UTF-8 and U+0000 rules.
#include <gtest/gtest.h>

#include <string>

#include "asn1/types/asn_string.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class String : public LiveCountTest {};

// Reads text in two calls: the first, with no buffer, gives the length in UTF-16 units including
// the terminator, the second fills the buffer. The buffer has one extra unit holding '#', so a
// write past the reported length is noticed.
std::u16string TextOf(IString* s) {
  uint32_t n = 0;
  EXPECT_EQ(E_OK, s->GetText(nullptr, &n));
  std::u16string text(n + 1, u'#');
  EXPECT_EQ(E_OK, s->GetText(&text[0], &n));
  EXPECT_EQ(u'\0', text[n - 1]);
  EXPECT_EQ(u'#', text[n]) << "nothing is written past the terminator";
  // Drops the guard unit and the terminator, leaving the text alone for comparison.
  text.resize(n - 1);
  return text;
}

const CreatorFn kBmp = &Create<AsnBmpString>;
const CreatorFn kIa5 = &Create<AsnIa5String>;
const CreatorFn kPrintable = &Create<AsnPrintableString>;
const CreatorFn kUtf8 = &Create<AsnUtf8String>;

// Text that is written and read back unchanged.
struct RoundTrip {
  CreatorFn creator;
  std::u16string text;
  std::string der;
};

TEST_F(String, RoundTrips) {
  std::u16string cyrillic(40, u'\u0416');  // beyond the inline part
  // 40 letters of two octets each make 80 content octets, which is the length 0x50.
  std::string cyrillicDer = "0C 50";
  for (int i = 0; i < 40; ++i) cyrillicDer += " D0 96";
  // Each row is checked in both directions. SetText takes a terminated string without a length, so
  // no text here may contain U+0000. For BMP strings a surrogate is just another 16-bit unit,
  // while UTF-8 joins a proper pair into one sequence.
  const RoundTrip cases[] = {
      {kBmp, u"Ab", "1E 04 00 41 00 62"},
      {kBmp, u"\u0410\uFFFF\xD800", "1E 06 04 10 FF FF D8 00"},
      {kIa5, u"a&b.c", "16 05 61 26 62 2E 63"},
      {kIa5, u"\x01\x7F", "16 02 01 7F"},
      {kPrintable, u"O'Brien (1-2)", "13 0D 4F 27 42 72 69 65 6E 20 28 31 2D 32 29"},
      {kPrintable, u" '()+,-./:=?", "13 0C 20 27 28 29 2B 2C 2D 2E 2F 3A 3D 3F"},
      {kUtf8, u"A", "0C 01 41"},
      {kUtf8, u"\u0410", "0C 02 D0 90"},
      {kUtf8, u"\u20AC", "0C 03 E2 82 AC"},
      {kUtf8, u"\u007F\u0080\u07FF\u0800\uFFFF", "0C 0B 7F C2 80 DF BF E0 A0 80 EF BF BF"},
      {kUtf8, u"\U0001F600", "0C 04 F0 9F 98 80"},   // a pair is one 4-octet sequence
      {kUtf8, u"\U0010FFFF", "0C 04 F4 8F BF BF"},
      {kUtf8, u"\U00010000", "0C 04 F0 90 80 80"},
      {kUtf8, u"\xD800" u"A", "0C 04 ED A0 80 41"},  // a lone surrogate takes 3 octets
      {kUtf8, u"\xDE00\xD83D", "0C 06 ED B8 80 ED A0 BD"},  // a pair in the wrong order is two
      {kUtf8, cyrillic, cyrillicDer},
      {kBmp, u"", "1E 00"},
      {kIa5, u"", "16 00"},
      {kPrintable, u"", "13 00"},
      {kUtf8, u"", "0C 00"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(c.creator());
    ASSERT_EQ(E_OK, Query<IString>(e.get(), IID_STRING)->SetText(c.text.c_str()));
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));
    // Decodes into a new element, so the text read back can't be left over from SetText above.
    Ref<IElement> d(c.creator());
    ASSERT_EQ(E_OK, DecodeHex(d.get(), c.der));
    EXPECT_EQ(c.text, TextOf(Query<IString>(d.get(), IID_STRING).get()));
  }
}

// These inputs have a correct tag and length; the content octets are at fault, which is why each
// one gives E_BAD_VALUE. The UTF-8 rows also cover sequences whose lead octet promises more than
// the content holds, so the decoder must check the remaining length before reading on.
TEST_F(String, DecodeRefusals) {
  struct Case {
    CreatorFn creator;
    const char* der;
  } cases[] = {
      {kBmp, "1E 03 00 41 00"},
      {kBmp, "1E 04 00 41 00 00"},  // U+0000 would cut the text short
      {kIa5, "16 01 80"},
      {kIa5, "16 03 61 00 62"},
      {kPrintable, "13 01 2A"},
      {kPrintable, "13 01 40"},
      {kPrintable, "13 01 00"},
      {kUtf8, "0C 01 00"},
      {kUtf8, "0C 01 80"},            // a stray continuation octet
      {kUtf8, "0C 02 41 BF"},
      {kUtf8, "0C 01 C3"},            // cut off
      {kUtf8, "0C 02 E2 82"},
      {kUtf8, "0C 03 F0 9F 98"},
      {kUtf8, "0C 02 C3 41"},         // a continuation octet missing
      {kUtf8, "0C 03 E2 C2 AC"},
      {kUtf8, "0C 02 C0 80"},         // overlong forms, U+0000 among them
      {kUtf8, "0C 02 C1 BF"},
      {kUtf8, "0C 03 E0 9F BF"},
      {kUtf8, "0C 04 F0 8F BF BF"},
      {kUtf8, "0C 04 F4 90 80 80"},   // above U+10FFFF
      {kUtf8, "0C 01 F8"},
      {kUtf8, "0C 01 FF"},
      {kUtf8, "0C 05 F8 88 80 80 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(c.creator());
    Ref<IString> s = Query<IString>(e.get(), IID_STRING);
    // Gives the element some text first, so the check below can tell a cleared value from an
    // untouched one. Decoding differs from SetText here: a refused SetText keeps the old text.
    ASSERT_EQ(E_OK, s->SetText(u"old"));
    EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), c.der));
    EXPECT_EQ(u"", TextOf(s.get())) << "a refused decode leaves no text";
  }
  // The 3-octet form of a surrogate is accepted.
  Ref<IElement> e(New<AsnUtf8String>());
  // ED A0 BD decodes to D83D and ED B8 80 to DE00. Side by side in UTF-16 the two units are the
  // pair for U+1F600, which SetText would write as the four octets F0 9F 98 80.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "0C 06 ED A0 BD ED B8 80"));
  EXPECT_EQ(u"\U0001F600", TextOf(Query<IString>(e.get(), IID_STRING).get()));
}

// IsValidText and SetText have to agree on every row. The characters are tested as full 16-bit
// units: judging U+0141 by its low octet alone would let it through as 'A'. BMP and UTF-8 strings
// take any unit, lone surrogates and U+FFFF included.
TEST_F(String, Alphabets) {
  struct Case {
    CreatorFn creator;
    std::u16string text;
    bool valid;
  } cases[] = {
      {kIa5, u"a&b\x7F", true},        {kIa5, u"\u0141", false},       {kIa5, u"a\x80", false},
      {kPrintable, u"O'Brien (1-2)", true}, {kPrintable, u"a&b", false}, {kPrintable, u"*", false},
      {kPrintable, u"@", false},       {kPrintable, u"_", false},      {kPrintable, u"\u0141", false},  // low octet 41 is 'A'
      {kPrintable, u"\x01", false},    {kBmp, u"\u0141\xD800", true},  {kUtf8, u"\uFFFF", true},
      {kBmp, u"", true},               {kIa5, u"", true},              {kPrintable, u"", true},
      {kUtf8, u"", true},
  };
  for (const Case& c : cases) {
    // Prints the length and the first unit as numbers, which identifies the row even when its text
    // is not printable.
    SCOPED_TRACE(testing::Message() << c.text.size() << " units, first " << int(c.text.empty() ? 0 : c.text[0]));
    Ref<IElement> e(c.creator());
    Ref<IString> s = Query<IString>(e.get(), IID_STRING);
    // The answer is exactly 1 or 0, not a status code; E_OK is not what signals a valid text.
    EXPECT_EQ(c.valid ? 1u : 0u, s->IsValidText(c.text.c_str()));
    ASSERT_EQ(E_OK, s->SetText(u"old"));
    EXPECT_EQ(c.valid ? E_OK : E_INVALID_ARG, s->SetText(c.text.c_str()));
    EXPECT_EQ(c.valid ? c.text : u"old", TextOf(s.get())) << "a refused text keeps the old one";
  }
}

TEST_F(String, TypesAndEmptyText) {
  struct Case {
    CreatorFn creator;
    int32_t type;
    const char* emptyDer;
  } cases[] = {{kBmp, 1, "1E 00"}, {kIa5, 2, "16 00"}, {kPrintable, 3, "13 00"}, {kUtf8, 4, "0C 00"}};
  for (const Case& c : cases) {
    Ref<IElement> e(c.creator());
    Ref<IString> s = Query<IString>(e.get(), IID_STRING);
    int32_t type = 0;
    EXPECT_EQ(E_OK, s->GetStringType(&type));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(Hex(c.emptyDer), Encoded(e.get()));
    uint32_t n = 0;
    EXPECT_EQ(E_OK, s->GetText(nullptr, &n));
    // The count includes the terminator, so an empty text needs room for one unit.
    EXPECT_EQ(1u, n);
    char16_t out[2] = {u'#', u'#'};
    EXPECT_EQ(E_OK, s->GetText(out, &n));
    EXPECT_EQ(u'\0', out[0]) << "no text reads as the empty string";
    ASSERT_EQ(E_OK, s->SetText(u"A"));
    // A null text empties the value and is no error, so the encoding goes back to a bare tag and
    // zero length. IsValidText accepts null for the same reason.
    EXPECT_EQ(E_OK, s->SetText(nullptr));
    EXPECT_EQ(Hex(c.emptyDer), Encoded(e.get()));
    // The length is required even when a buffer is given, whereas the buffer itself may be null.
    EXPECT_EQ(E_INVALID_ARG, s->GetText(out, nullptr));
    EXPECT_EQ(E_INVALID_ARG, s->GetStringType(nullptr));
    EXPECT_EQ(1u, s->IsValidText(nullptr));
  }
}

}  // namespace

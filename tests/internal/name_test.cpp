// Distinguished names and their text form: the attribute table, the order and length GetText
// reports, the scanner's rules and limits, and the string types of the values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asn1/types/asn_boolean_null.h"
#include "support/internal.h"
#include "x509/algorithm_identifier.h"
#include "x509/name.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class Names : public LiveCountTest {};

// The cast is unchecked, so the element must have been created as a Name. The result is a borrowed
// pointer that adds no reference; it stays usable only while the caller's Ref keeps the element
// alive.
IName* NameOf(IElement* element) { return static_cast<Name*>(element); }

// GetText through the two-call protocol, into a buffer of exactly the reported size with a
// guard after it; the length must be the text's plus 2 (the last ";" is replaced).
std::u16string TextOf(IElement* element) {
  int32_t n = 0;
  EXPECT_EQ(E_OK, NameOf(element)->GetText(nullptr, &n));
  // One unit more than the reported size, all filled with 0xEEEE, so a write at index n shows up
  // in the guard check below.
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\xEEEE');
  int32_t again = 0;
  EXPECT_EQ(E_OK, NameOf(element)->GetText(&buffer[0], &again));
  EXPECT_EQ(n, again);
  EXPECT_EQ(u'\xEEEE', buffer[static_cast<size_t>(n)]) << "written past the reported length";
  std::u16string text(buffer.c_str());
  // A non-empty text is measured as if each pair ended in ";" and a terminator followed: "CN=A"
  // has 4 units and reports 4 + 1 + 1 = 6. An empty text reports just its terminator, 1.
  EXPECT_EQ(static_cast<size_t>(n), text.empty() ? 1 : text.size() + 2);
  return text;
}

// Every name of the table sets its OID with its string type; the short names come back.
TEST_F(Names, EachTableNameSetsItsAttribute) {
  // Two rows per attribute, one for each accepted spelling. Both spellings must give the same OID
  // content octets, and GetText must answer with shortKey whichever spelling was set.
  struct Row {
    const char16_t* key;
    const char* oidHex;
    const char16_t* shortKey;
  } rows[] = {
      {u"CN", "55 04 03", u"CN"},        {u"commonName", "55 04 03", u"CN"},
      {u"SN", "55 04 04", u"SN"},        {u"surname", "55 04 04", u"SN"},
      {u"Serial", "55 04 05", u"Serial"}, {u"serialNumber", "55 04 05", u"Serial"},
      {u"C", "55 04 06", u"C"},          {u"countryName", "55 04 06", u"C"},
      {u"L", "55 04 07", u"L"},          {u"localityName", "55 04 07", u"L"},
      {u"ST", "55 04 08", u"ST"},        {u"stateOrProvinceName", "55 04 08", u"ST"},
      {u"O", "55 04 0A", u"O"},          {u"organizationName", "55 04 0A", u"O"},
      {u"OU", "55 04 0B", u"OU"},        {u"organizationUnitName", "55 04 0B", u"OU"},
      {u"Title", "55 04 0C", u"Title"},  {u"title", "55 04 0C", u"Title"},
      {u"GivenName", "55 04 2A", u"GivenName"}, {u"givenName", "55 04 2A", u"GivenName"},
  };
  for (const Row& row : rows) {
    // Copied into a string so that the comparisons with "C" and "countryName" below look at the
    // characters and not at the pointers.
    std::u16string key = row.key;
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    Ref<IElement> name(New<Name>());
    ASSERT_EQ(E_OK, NameOf(name.get())->SetText((key + u"=UA").c_str()));
    // The country is a PrintableString (13), every other value a UTF8String (0C).
    const char* tag = key == u"C" || key == u"countryName" ? "13" : "0C";
    // The lengths are fixed because the value is always the two letters "UA": OID 5 octets plus
    // value 4 gives 09, the attribute's header makes it 0B, and the SET's header makes it 0D.
    EXPECT_EQ(Hex(std::string("30 0D 31 0B 30 09 06 03 ") + row.oidHex + " " + tag + " 02 55 41"), Encoded(name.get()));
    EXPECT_EQ(std::u16string(row.shortKey) + u"=UA", TextOf(name.get()));
  }
}

// The scanner: pairs separated by ";", keys exact and case-sensitive, unknown keys and pairs
// without "=" skipped, never a read past the terminator.
TEST_F(Names, TextScannerRules) {
  // The first "=" ends the key, so "CN==A" has the value "=A", and blanks belong to the key or
  // value they touch. "CN=" stores an empty value while a bare "CN" stores nothing. A repeated key
  // gets an RDN of its own, and equal OIDs keep their input order, as CN=B before CN=A shows.
  struct Case {
    const char16_t* text;
    const char16_t* back;
    int rdns;
  } cases[] = {
      {u"", u"", 0},
      {u"CN=Test;C=UA", u"CN=Test;C=UA", 2},
      {u"CN=A;", u"CN=A", 1},
      {u";CN=A", u"CN=A", 1},
      {u";;CN=A;;", u"CN=A", 1},
      {u"cn=Test", u"", 0},
      {u"X=1;CN=Test", u"CN=Test", 1},
      {u"CN", u"", 0},
      {u"CN;O=X", u"O=X", 1},
      {u"CN=", u"CN=", 1},
      {u"CN==A", u"CN==A", 1},
      {u" CN=A", u"", 0},
      {u"CN= A ", u"CN= A ", 1},
      {u"commonName=Test", u"CN=Test", 1},
      {u"CN=B;O=X;CN=A", u"O=X;CN=B;CN=A", 3},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    Ref<IElement> name(New<Name>());
    // Skipped input is no error: texts that yield no pair at all, such as "cn=Test", still return
    // E_OK.
    ASSERT_EQ(E_OK, NameOf(name.get())->SetText(c.text));
    EXPECT_EQ(std::u16string(c.back), TextOf(name.get()));
    // Counting the RDNs proves that a skipped pair was never stored. The text alone could not show
    // it, since GetText leaves out attributes it does not know.
    EXPECT_EQ(c.rdns, static_cast<Name*>(name.get())->ItemCount());
  }
}

TEST_F(Names, GetTextSortsByOidTextAndSkipsUnknownAttributes) {
  Ref<IElement> name(New<Name>());
  EXPECT_EQ(Hex("30 00"), Encoded(name.get())) << "a new name has no RDNs";
  EXPECT_EQ(u"", TextOf(name.get()));
  // CN then O, encoded in that order: GetText gives O first ("2.5.4.10" < "2.5.4.3").
  ASSERT_EQ(E_OK, DecodeHex(name.get(), "30 21 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74 "
                                        "31 10 30 0E 06 03 55 04 0A 0C 07 45 78 61 6D 70 6C 65"));
  int32_t n = 0;
  NameOf(name.get())->GetText(nullptr, &n);
  // "O=Example;CN=Test" has 9 + 1 + 7 = 17 units, and the two extra units make 19.
  EXPECT_EQ(19, n);
  EXPECT_EQ(u"O=Example;CN=Test", TextOf(name.get()));
  // Only an attribute outside the table (emailAddress as a UTF8String): empty text.
  ASSERT_EQ(E_OK, DecodeHex(name.get(), "30 16 31 14 30 12 06 09 2A 86 48 86 F7 0D 01 09 01 0C 05 61 40 62 2E 63"));
  EXPECT_EQ(u"", TextOf(name.get()));
  // A multi-valued RDN: both attributes, by OID.
  ASSERT_EQ(E_OK, DecodeHex(name.get(), "30 18 31 16 30 09 06 03 55 04 06 13 02 55 41 30 09 06 03 55 04 03 0C 02 41 42"));
  EXPECT_EQ(u"CN=AB;C=UA", TextOf(name.get()));
  // The length pointer is required even when no buffer is passed, since measuring has nowhere else
  // to put its result.
  EXPECT_EQ(E_INVALID_ARG, NameOf(name.get())->GetText(nullptr, nullptr));
}

// The value CHOICE: UTF8String, BMPString and PrintableString decode; other string types do not.
TEST_F(Names, ValueStringTypes) {
  struct Case {
    const char* valueHex;
    uint32_t code;
    const char16_t* text;
  } cases[] = {
      {"0C 04 D0 86 D0 86", E_OK, u"CN=ІІ"},
      {"1E 04 04 06 04 56", E_OK, u"CN=Іі"},
      {"13 02 41 42", E_OK, u"CN=AB"},
      {"16 02 41 42", E_BAD_VALUE, nullptr},  // IA5String
      {"14 02 41 42", E_BAD_VALUE, nullptr},  // TeletexString
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valueHex);
    Bytes value = Hex(c.valueHex);
    // The second octet is a placeholder for the SEQUENCE length, which is known only after the
    // value has been appended.
    Bytes atv = Hex("30 00 06 03 55 04 03");
    atv.insert(atv.end(), value.begin(), value.end());
    // For "13 02 41 42" the attribute takes 7 + 4 = 11 octets, so its length becomes 9, the SET's
    // 0B and the outer SEQUENCE's 0D. One-octet lengths are enough because these values are short.
    atv[1] = static_cast<uint8_t>(atv.size() - 2);
    Bytes der = {0x30, static_cast<uint8_t>(atv.size() + 2), 0x31, static_cast<uint8_t>(atv.size())};
    der.insert(der.end(), atv.begin(), atv.end());
    Ref<IElement> name(New<Name>());
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, name->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    if (c.code != E_OK) continue;
    EXPECT_EQ(std::u16string(c.text), TextOf(name.get()));
    // Text alone would not reveal a BMPString turned into a UTF8String on the way; comparing the
    // whole encoding does.
    EXPECT_EQ(der, Encoded(name.get())) << "the value keeps its string type";
  }
}

TEST_F(Names, SetTextFailuresAndLimits) {
  Ref<IElement> name(New<Name>());
  IName* view = NameOf(name.get());
  // A country outside PrintableString: refused; the RDN of the earlier pair stays.
  EXPECT_EQ(E_INVALID_ARG, view->SetText(u"CN=Test;C=U@;O=X"));
  EXPECT_EQ(u"CN=Test", TextOf(name.get()));
  EXPECT_EQ(E_INVALID_ARG, view->SetText(nullptr));

  // Keys and values hold at most 255 units, known keys or not.
  std::u16string v255(255, u'я'), v256(256, u'я');
  EXPECT_EQ(E_OK, view->SetText((u"CN=" + v255).c_str()));
  EXPECT_EQ(u"CN=" + v255, TextOf(name.get()));
  EXPECT_EQ(E_INVALID_ARG, view->SetText((u"CN=" + v256).c_str()));
  // The length limit is applied before an unknown key is skipped, so an overlong pair fails the
  // call even though its value would never be stored.
  EXPECT_EQ(E_INVALID_ARG, view->SetText((u"X=" + v256).c_str()));
  EXPECT_EQ(E_INVALID_ARG, view->SetText((std::u16string(256, u'K') + u"=1").c_str()));
  // An unknown key of exactly 255 units is within the limit; it is skipped and the scan goes on to
  // the next pair.
  EXPECT_EQ(E_OK, view->SetText((std::u16string(255, u'K') + u"=1;O=2").c_str()));
  EXPECT_EQ(u"O=2", TextOf(name.get()));

  // A decoded value longer than the text form allows is refused by GetText, not cut; one
  // of an attribute the text leaves out does not matter.
  std::string longValue(256 * 2, 'a');
  for (size_t i = 0; i < longValue.size(); i += 2) longValue[i] = '\xD1', longValue[i + 1] = '\x8F';  // я
  // Builds a name with one attribute from the inside out. The value header 0C 82 02 00 announces
  // 512 octets, and each enclosing header uses the two-octet long form, which fits since the
  // bodies run from 521 to 529 octets.
  auto nameWith = [&](const char* oidHex) {
    Bytes oid = Hex(oidHex);
    Bytes atv = {0x06, static_cast<uint8_t>(oid.size())};
    atv.insert(atv.end(), oid.begin(), oid.end());
    atv.insert(atv.end(), {0x0C, 0x82, 0x02, 0x00});
    atv.insert(atv.end(), longValue.begin(), longValue.end());
    Bytes seq = {0x30, 0x82, static_cast<uint8_t>(atv.size() >> 8), static_cast<uint8_t>(atv.size())};
    seq.insert(seq.end(), atv.begin(), atv.end());
    Bytes set = {0x31, 0x82, static_cast<uint8_t>(seq.size() >> 8), static_cast<uint8_t>(seq.size())};
    set.insert(set.end(), seq.begin(), seq.end());
    Bytes der = {0x30, 0x82, static_cast<uint8_t>(set.size() >> 8), static_cast<uint8_t>(set.size())};
    der.insert(der.end(), set.begin(), set.end());
    return der;
  };
  Bytes known = nameWith("55 04 03");
  uint32_t consumed = 0;
  // The 255-unit limit belongs to the text form, so decoding must accept the longer value; only
  // the GetText call that follows refuses it.
  ASSERT_EQ(E_OK, name->Decode(known.data(), static_cast<uint32_t>(known.size()), &consumed));
  int32_t n = 7;
  // The first unit starts as "x" so that writing an empty text is distinguishable from leaving the
  // buffer alone.
  char16_t untouched[4] = {u'x', 0, 0, 0};
  EXPECT_EQ(E_INVALID_ARG, view->GetText(untouched, &n));
  EXPECT_EQ(0, untouched[0]) << "out holds the empty text";
  Bytes unknown = nameWith("55 04 61");
  ASSERT_EQ(E_OK, name->Decode(unknown.data(), static_cast<uint32_t>(unknown.size()), &consumed));
  EXPECT_EQ(u"", TextOf(name.get()));
}

TEST_F(Names, InterfacesAndDecodeReplaces) {
  Ref<IElement> name(New<Name>());
  void* unknown = nullptr;
  ASSERT_EQ(E_OK, name->QueryInterface(IID_UNKNOWN, &unknown));
  EXPECT_EQ(static_cast<void*>(name.get()), unknown) << "IID_UNKNOWN gives the element view";
  // QueryInterface handed out a reference that no Ref owns here, so it has to be given back by
  // hand.
  static_cast<IUnknown*>(unknown)->Release();
  Ref<IName> view = Query<IName>(name.get(), IID_NAME);
  void* none = nullptr;
  // A name is stored as a list of RDNs but does not offer the generic list interface, nor that of
  // its items; callers have to go through IName.
  EXPECT_EQ(E_NO_INTERFACE, name->QueryInterface(IID_SEQUENCE_OF, &none));
  EXPECT_EQ(E_NO_INTERFACE, name->QueryInterface(IID_RELATIVE_DISTINGUISHED_NAME, &none));
  ASSERT_EQ(E_OK, view->SetText(u"CN=A;O=B"));
  // The two RDNs set from text must be gone afterwards: decoding replaces the content and does not
  // append to it.
  ASSERT_EQ(E_OK, DecodeHex(name.get(), "30 0D 31 0B 30 09 06 03 55 04 07 0C 02 4B 79"));
  EXPECT_EQ(u"L=Ky", TextOf(name.get()));
  ASSERT_EQ(E_OK, view->SetText(u"ST=S"));
  EXPECT_EQ(u"ST=S", TextOf(name.get())) << "SetText replaces the decoded RDNs";
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(name.get(), "30 05 31 03 02 01 00")) << "an RDN item that is no attribute";
}

// The internal attribute operations Name is built on.
TEST_F(Names, AttributeTypeAndValueOperations) {
  Ref<IElement> element(New<AttributeTypeAndValue>());
  Ref<IAttributeTypeAndValue> attribute = Query<IAttributeTypeAndValue>(element.get(), IID_ATTRIBUTE_TYPE_AND_VALUE);
  uint32_t n = 0;
  EXPECT_EQ(E_ABSENT, attribute->GetValue(nullptr, &n)) << "no alternative selected";
  EXPECT_EQ(E_INVALID_ARG, attribute->SetValue(u"x", 4));
  EXPECT_EQ(E_INVALID_ARG, attribute->SetValue(u"a@b", kValuePrintable));
  ASSERT_EQ(E_OK, attribute->SetValue(u"Ab", kValueBmp));
  EXPECT_EQ(E_INVALID_ARG, attribute->SetValue(u"a@b", kValuePrintable));
  ASSERT_EQ(E_OK, attribute->SetType("2.5.4.3"));
  // The value was set before the type, yet the encoding puts the OID first. The BMPString stays
  // with its two octets per character, so the refused PrintableString changed neither the text nor
  // the selected alternative.
  EXPECT_EQ(Hex("30 0B 06 03 55 04 03 1E 04 00 41 00 62"), Encoded(element.get())) << "the refused value left the old one";
  char16_t text[4] = {};
  EXPECT_EQ(E_OK, attribute->GetValue(text, &n));
  // This length counts the terminator, 2 + 1 = 3, unlike the one from the name's GetText, which is
  // the text's plus 2.
  EXPECT_EQ(3u, n);
  EXPECT_EQ(u"Ab", std::u16string(text));

  Ref<IElement> rdnElement(New<RelativeDistinguishedName>());
  Ref<IRelativeDistinguishedName> rdn = Query<IRelativeDistinguishedName>(rdnElement.get(), IID_RELATIVE_DISTINGUISHED_NAME);
  ASSERT_EQ(E_OK, rdn->SetSingle(attribute.get()));
  ASSERT_EQ(E_OK, rdn->SetSingle(attribute.get()));
  int32_t count = 0;
  rdn->GetCount(&count);
  EXPECT_EQ(1, count) << "SetSingle empties the set first";
  Ref<IAttributeTypeAndValue> item;
  EXPECT_EQ(E_OK, rdn->GetItem(0, item.out()));
  // The set holds the very object it was given, not a copy, so a change made through attribute is
  // also seen through the set.
  EXPECT_EQ(attribute.get(), item.get());
  EXPECT_EQ(E_INVALID_ARG, rdn->GetItem(1, item.out()));
  EXPECT_EQ(E_INVALID_ARG, rdn->SetSingle(nullptr));
}

// AlgorithmIdentifier, the other building block every structure holds.
TEST_F(Names, AlgorithmIdentifierParameters) {
  Ref<IElement> element(New<AlgorithmIdentifier>());
  Ref<IAlgorithmIdentifier> algorithm = Query<IAlgorithmIdentifier>(element.get(), IID_ALGORITHM_IDENTIFIER);
  uint32_t n = 0;
  // Measuring fails just as encoding would, so the missing OID is noticed before a buffer is
  // allocated.
  EXPECT_EQ(E_ABSENT, element->Encode(nullptr, &n)) << "no OID yet";
  EXPECT_EQ(E_ABSENT, algorithm->GetAlgorithm(nullptr, &n));
  const char* sha1Rsa = "30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00";
  ASSERT_EQ(E_OK, DecodeHex(element.get(), sha1Rsa));
  int32_t has = 0;
  algorithm->HasParameters(&has);
  EXPECT_EQ(1, has) << "a NULL is a parameter";
  EXPECT_EQ(Hex(sha1Rsa), Encoded(element.get()));
  Ref<INull> null;
  // The caller supplies the factory for the parameter's type; a new object is made by it and
  // returned through the requested interface.
  EXPECT_EQ(E_OK, algorithm->GetParametersAs(&Create<AsnNull>, 0, IID_NULL, null.out_void()));
  EXPECT_EQ(E_OK, algorithm->RemoveParameters());
  EXPECT_EQ(Hex("30 0B 06 09 2A 86 48 86 F7 0D 01 01 05"), Encoded(element.get()));
  // A non-null marker, so that an untouched pointer can be told from one set to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOT_FOUND, algorithm->GetParametersAs(&Create<AsnNull>, 0, IID_NULL, &out));
  EXPECT_EQ(reinterpret_cast<void*>(1), out) << "nothing created";
  Ref<IElement> target(New<AsnNull>());
  EXPECT_EQ(E_NOT_FOUND, algorithm->GetParametersInto(target.get()));
  EXPECT_EQ(E_INVALID_ARG, algorithm->SetParametersFrom(nullptr));
  algorithm->HasParameters(&has);
  EXPECT_EQ(0, has) << "a refused argument marks nothing";
  // An element that cannot be encoded: present and empty, so the identifier cannot be encoded.
  Ref<IElement> unset(New<AsnObjectIdentifier>());
  // The call reports the failure and still marks the parameters as present. After such an error
  // the identifier stays unencodable until parameters are set successfully, as happens below, or
  // removed.
  EXPECT_EQ(E_ABSENT, algorithm->SetParametersFrom(unset.get()));
  algorithm->HasParameters(&has);
  EXPECT_EQ(1, has);
  EXPECT_EQ(E_ABSENT, element->Encode(nullptr, &n));
  // A good element repairs the state left by the failed one. The target is still a plain NULL, so
  // the encoding returns to the 05 00 ending.
  EXPECT_EQ(E_OK, algorithm->SetParametersFrom(target.get()));
  EXPECT_EQ(Hex(sha1Rsa), Encoded(element.get()));
  EXPECT_EQ(E_INVALID_ARG, algorithm->SetAlgorithm("1.2.x"));
  // A structure does not clone.
  EXPECT_EQ(E_NOT_SUPPORTED, element->Clone(IID_ELEMENT, &out));
}

}  // namespace

// Values built on general names, attributes and names: CRL distribution points, information
// access, subject directory attributes with the national codes, and the certificate reference.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module/module.h"
#include "values/certificate_reference.h"
#include "values/directory_attributes.h"
#include "values/distribution_points.h"
#include "values/info_access.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// The URL conversions go through the module's code page.
class NameValues : public LiveCountTest {
 protected:
  void SetUp() override {
    // The module comes up before the base fixture starts and TearDown undoes this in reverse, so
    // both base steps run while the module is initialized. If the initialization fails, the ASSERT
    // leaves SetUp early and gtest skips the test body.
    ASSERT_EQ(E_OK, ModuleInitialize());
    LiveCountTest::SetUp();
  }
  void TearDown() override {
    LiveCountTest::TearDown();
    ModuleFinalize();
  }
};

// Converting to octets and back brings hand-written, spaced hex into the same layout as
// EncodedHex, so the two can be compared as strings and a mismatch prints readably.
std::string Der(const std::string& hex) { return ToHex(Hex(hex)); }
std::string EncodedHex(IElement* e) { return ToHex(Encoded(e)); }

// The hex of a text's characters.
std::string HexOf(const std::string& text) { return ToHex(Bytes(text.begin(), text.end())); }
// Gives a one-octet DER length, so it holds for bodies of up to 127 octets; larger ones need the
// long form, which the tests below write out by hand.
std::string Length(size_t n) { return ToHex(Bytes{static_cast<uint8_t>(n)}); }

std::string UrlAt(ICRLDistributionPoints* points, int32_t index, uint32_t* length = nullptr) {
  uint32_t n = 0;
  EXPECT_EQ(E_OK, points->GetUrl(index, nullptr, &n));
  // One octet more than the reported length leaves room for a terminator that the length does not
  // count. The 0x7F filling makes sure that a zero found later was written by GetUrl.
  std::string text(n + 1, '\x7F');
  EXPECT_EQ(E_OK, points->GetUrl(index, &text[0], &n));
  EXPECT_NE(nullptr, std::memchr(text.data(), 0, n + 1)) << "terminated within the length";
  // Passes on the length of the second, writing call, which lets a caller check it against the
  // text.
  if (length != nullptr) *length = n;
  return std::string(text.c_str());
}

TEST_F(NameValues, DistributionPointWritesFullNameUri) {
  const std::string url = "http://czo.gov.ua/download/crls/CZO-2020-Full.crl";
  const size_t n = url.size();
  Ref<IElement> e(New<DistributionPoint>());
  Ref<IDistributionPoint> p = Query<IDistributionPoint>(e.get(), IID_DISTRIBUTION_POINT);
  Encoded(e.get(), E_ABSENT);
  uint32_t length = 0;
  EXPECT_EQ(E_ABSENT, p->GetUrl(nullptr, &length));
  ASSERT_EQ(E_OK, p->SetUrl(url.c_str()));
  // Four nested headers of two octets each: the URI, the fullName, the distributionPoint and the
  // SEQUENCE. Each adds 2 to the length outside it, so 49 characters give 49, 51, 53 and 55 from
  // the inside out.
  EXPECT_EQ(Der("30 " + Length(n + 6) + " A0 " + Length(n + 4) + " A0 " + Length(n + 2) + " 86 " + Length(n) + " " + HexOf(url)),
            EncodedHex(e.get()));
  EXPECT_EQ(E_OK, p->GetUrl(nullptr, &length));
  EXPECT_EQ(n, length);
  // The octets C0 and C1 lie above 7F and so outside the 7-bit range of an IA5String.
  EXPECT_EQ(E_INVALID_ARG, p->SetUrl("http://\xC0\xC1"));
  EXPECT_EQ(E_INVALID_ARG, p->SetUrl(nullptr));
  EXPECT_EQ(E_INVALID_ARG, p->GetUrl(nullptr, nullptr));
  // The 8 octets taken off are the four two-octet headers; what remains is the length of the first
  // URL.
  EXPECT_EQ(n, Encoded(e.get()).size() - 8) << "a refused URL keeps the old one";
}

TEST_F(NameValues, DistributionPointsList) {
  Ref<IElement> e(New<CRLDistributionPoints>());
  Ref<ICRLDistributionPoints> points = Query<ICRLDistributionPoints>(e.get(), IID_CRL_DISTRIBUTION_POINTS);
  // A list of distribution points must hold at least one item, so a new list cannot be encoded.
  // The same code answers the decoding of "30 00" at the end.
  Encoded(e.get(), E_SIZE_CONSTRAINT);
  ASSERT_EQ(E_OK, points->AddUrl("http://a/full.crl"));
  // Inserting at 0 moves the first URL to index 1. An index beyond the end is refused, as 3 is for
  // a list of two.
  ASSERT_EQ(E_OK, points->InsertUrl("http://b/other.crl", 0));
  EXPECT_EQ(E_INVALID_ARG, points->InsertUrl("http://c", 3));
  EXPECT_EQ(E_INVALID_ARG, points->AddUrl("http://\xFF"));
  int32_t count = 0;
  EXPECT_EQ(E_OK, points->GetCount(&count));
  // Still two, so neither the refused insert nor the refused add left a half-built item behind.
  EXPECT_EQ(2, count);
  EXPECT_EQ("http://b/other.crl", UrlAt(points.get(), 0));
  EXPECT_EQ("http://a/full.crl", UrlAt(points.get(), 1));
  uint32_t length = 0;
  EXPECT_EQ(E_INVALID_ARG, points->GetUrl(2, nullptr, &length));
  Bytes der = Encoded(e.get());
  Ref<IElement> d(New<CRLDistributionPoints>());
  ASSERT_EQ(E_OK, d->Decode(der.data(), static_cast<uint32_t>(der.size()), &length));
  // The temporary Ref lives until the end of the full expression, so the raw pointer passed to
  // UrlAt stays valid during the call.
  EXPECT_EQ("http://a/full.crl", UrlAt(Query<ICRLDistributionPoints>(d.get(), IID_CRL_DISTRIBUTION_POINTS).get(), 1));
  // Later items move down by one, so the URL from index 1 is now found at index 0.
  EXPECT_EQ(E_OK, points->RemoveUrl(0));
  EXPECT_EQ("http://a/full.crl", UrlAt(points.get(), 0));
  EXPECT_EQ(E_OK, points->RemoveAllUrls());
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "30 00"));
}

TEST_F(NameValues, DistributionPointForms) {
  const std::string uri = "86 08 " + HexOf("http://x");
  const std::string dns = "82 03 " + HexOf("a.b");
  // The rows show which parts are accepted. GetUrl looks at the first name and does not search on
  // for a URI behind it; cRLIssuer may hold one name but not two; reasons need the constructed tag
  // A1 around a BIT STRING; and a point without distributionPoint is refused even when it has a
  // cRLIssuer.
  struct Case {
    const char* what;
    std::string der;  // one DistributionPoint
    uint32_t code;    // of decoding it inside a list
    std::string url;  // GetUrl's text ("" and length 1 for a name that is no URI)
  } cases[] = {
      {"URI", "30 0E A0 0C A0 0A " + uri, E_OK, "http://x"},
      {"DNS name first, URI second", "30 13 A0 11 A0 0F " + dns + uri, E_OK, ""},
      {"named relative to the issuer", "30 0F A0 0D A1 0B 30 09 06 03 55 04 03 0C 02 43 41", E_OK, "-"},
      {"cRLIssuer with one name", "30 14 A0 0C A0 0A " + uri + "A2 04 " + "82 02 61 62", E_OK, "http://x"},
      {"cRLIssuer with two names", "30 18 A0 0C A0 0A " + uri + "A2 08 82 02 61 62 82 02 63 64", E_BAD_VALUE, ""},
      {"reasons in the IMPLICIT form", "30 12 A0 0C A0 0A " + uri + "81 02 05 60", E_BAD_VALUE, ""},
      {"reasons EXPLICIT", "30 14 A0 0C A0 0A " + uri + "A1 04 03 02 05 60", E_OK, "http://x"},
      {"no distributionPoint", "30 06 A2 04 82 02 61 62", E_BAD_VALUE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes point = Hex(c.der);
    // Wraps the single point in a list. The points are at most 26 octets long, so a one-octet
    // length is enough.
    std::string list = "30 " + Length(point.size()) + " " + c.der;
    Ref<IElement> e(New<CRLDistributionPoints>());
    ASSERT_EQ(c.code, DecodeHex(e.get(), list));
    if (c.code != E_OK) continue;
    EXPECT_EQ(Der(list), EncodedHex(e.get())) << "re-encoded as received";
    Ref<ICRLDistributionPoints> points = Query<ICRLDistributionPoints>(e.get(), IID_CRL_DISTRIBUTION_POINTS);
    // Starts at a value that no row expects, so the comparison below fails if GetUrl leaves the
    // length alone.
    uint32_t length = 99;
    // "-" marks a name that decodes but for which GetUrl fails. That differs from the empty text
    // for a first name of another kind, where GetUrl succeeds and reports length 1.
    if (c.url == "-") {
      EXPECT_EQ(E_BAD_VALUE, points->GetUrl(0, nullptr, &length)) << "not a fullName";
      continue;
    }
    EXPECT_EQ(c.url, UrlAt(points.get(), 0, &length));
    EXPECT_EQ(c.url.empty() ? 1u : c.url.size(), length);
  }
}

TEST_F(NameValues, UrlLimits) {
  Ref<IElement> e(New<DistributionPoint>());
  Ref<IDistributionPoint> p = Query<IDistributionPoint>(e.get(), IID_DISTRIBUTION_POINT);
  // 7 characters of scheme and 2040 more make 2047, the longest URL accepted; one further
  // character is refused below.
  std::string longest = "http://" + std::string(2040, 'a');
  ASSERT_EQ(2047u, longest.size());
  ASSERT_EQ(E_OK, p->SetUrl(longest.c_str()));
  uint32_t length = 0;
  EXPECT_EQ(E_OK, p->GetUrl(nullptr, &length));
  EXPECT_EQ(2047u, length);
  EXPECT_EQ(E_INVALID_ARG, p->SetUrl((longest + "b").c_str()));
  // A decoded URL longer than the conversions take is refused, and nothing is written.
  std::string tooLong(3000, 'u');
  // The URI has 0B B8 = 3000 octets. Each header with a long-form length takes 4 octets, so the
  // enclosing lengths are 3004, 3008 and 3012.
  Bytes der = Hex("30 82 0B C4 A0 82 0B C0 A0 82 0B BC 86 82 0B B8");
  der.insert(der.end(), tooLong.begin(), tooLong.end());
  uint32_t consumed = 0;
  // Decoding does not apply the URL limit, so an object can hold a URL that SetUrl would have
  // refused and that GetUrl cannot return.
  ASSERT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  // Far too small for the decoded URL, so the refusal has to come before anything is copied.
  char out[8] = "unset";
  EXPECT_EQ(E_BAD_VALUE, p->GetUrl(out, &length));
  EXPECT_STREQ("unset", out);
}

TEST_F(NameValues, UrlNeedsTheModule) {
  Ref<IElement> e(New<DistributionPoint>());
  Ref<IDistributionPoint> p = Query<IDistributionPoint>(e.get(), IID_DISTRIBUTION_POINT);
  // Set while the module is still up, so that the calls after ModuleFinalize fail for want of the
  // module and not for want of a URL.
  ASSERT_EQ(E_OK, p->SetUrl("http://x"));
  ModuleFinalize();
  char out[16];
  uint32_t length = 0;
  EXPECT_EQ(E_NOT_INITIALIZED, p->SetUrl("http://y"));
  EXPECT_EQ(E_NOT_INITIALIZED, p->GetUrl(out, &length));
  // Callers must not take a successful measuring call as proof that the text can be fetched; the
  // writing call just above failed on the same object.
  EXPECT_EQ(E_OK, p->GetUrl(nullptr, &length)) << "measuring needs no conversion";
  EXPECT_EQ(8u, length);
  // Restores the module so that the base fixture's TearDown and the ModuleFinalize after it find
  // the state they expect.
  ASSERT_EQ(E_OK, ModuleInitialize());
}

// Access method OIDs in text form: the first marks an OCSP service, the second the issuer's
// certificates. Both encode to 8 octets, 2B 06 01 05 05 07 30 followed by 01 or 02.
const char* kOcsp = "1.3.6.1.5.5.7.48.1";
const char* kIssuers = "1.3.6.1.5.5.7.48.2";

TEST_F(NameValues, InfoAccessWrites) {
  Ref<IElement> e(New<InfoAccessSyntax>());
  Ref<IInfoAccess> access = Query<IInfoAccess>(e.get(), IID_INFO_ACCESS);
  // Unlike the distribution point list, an empty access list is encodable.
  EXPECT_EQ(Der("30 00"), EncodedHex(e.get()));
  ASSERT_EQ(E_OK, access->AddAccess(u"urn:x:12", kIssuers));
  // The OID and the 8-character URI take 10 octets each with their headers, so the entry has
  // length 20 (14) and the list 22 (16).
  EXPECT_EQ(Der("30 16 30 14 06 08 2B 06 01 05 05 07 30 02 86 08 75 72 6E 3A 78 3A 31 32"), EncodedHex(e.get()));
  // The index comes first here, whereas InsertUrl of the distribution points takes it last.
  ASSERT_EQ(E_OK, access->InsertAccess(0, u"http://ocsp/", kOcsp));
  EXPECT_EQ(E_INVALID_ARG, access->AddAccess(u"http://x", "1.2.x"));
  EXPECT_EQ(E_INVALID_ARG, access->AddAccess(u"http://\u0416", kOcsp)) << "not IA5";
  EXPECT_EQ(E_INVALID_ARG, access->InsertAccess(3, u"http://x", kOcsp));
  int32_t count = 0;
  EXPECT_EQ(E_OK, access->GetCount(&count));
  EXPECT_EQ(2, count);
  // GetAccess takes no buffer sizes, so the caller must provide enough room for both texts
  // beforehand.
  char16_t location[64] = {};
  char method[64] = {};
  ASSERT_EQ(E_OK, access->GetAccess(0, location, method));
  EXPECT_EQ(std::u16string(u"http://ocsp/"), location);
  EXPECT_STREQ(kOcsp, method);
  ASSERT_EQ(E_OK, access->GetAccess(1, location, method));
  EXPECT_EQ(std::u16string(u"urn:x:12"), location);
  EXPECT_STREQ(kIssuers, method);
  // With two entries the valid indexes are 0 and 1; an index equal to the count is refused for
  // reading.
  EXPECT_EQ(E_INVALID_ARG, access->GetAccess(2, location, method));
  EXPECT_EQ(E_OK, access->RemoveAccess(0));
  EXPECT_EQ(E_OK, access->RemoveAllAccess());
  EXPECT_EQ(Der("30 00"), EncodedHex(e.get()));
}

TEST_F(NameValues, InfoAccessReads) {
  // authorityInfoAccess of a certificate: the status service, then the issuer's certificates.
  const std::string der =
      "30 5F 30 2F 06 08 2B 06 01 05 05 07 30 01 86 23 " + HexOf("http://ca.example.ua/services/ocsp/") +
      " 30 2C 06 08 2B 06 01 05 05 07 30 02 86 20 " + HexOf("http://ca.example.ua/issuers.p7b");
  Ref<IElement> e(New<InfoAccessSyntax>());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), der));
  Ref<IInfoAccess> access = Query<IInfoAccess>(e.get(), IID_INFO_ACCESS);
  char16_t location[64] = {};
  char method[64] = {};
  // Reads the second entry, so the first one has to be stepped over correctly although its URI has
  // a different length.
  ASSERT_EQ(E_OK, access->GetAccess(1, location, method));
  EXPECT_EQ(std::u16string(u"http://ca.example.ua/issuers.p7b"), location);
  EXPECT_STREQ(kIssuers, method);
  EXPECT_EQ(Der(der), EncodedHex(e.get()));

  // A DNS name location decodes and re-encodes, but is no URI.
  const std::string dns = "30 12 30 10 06 08 2B 06 01 05 05 07 30 01 82 04 6F 63 73 70";
  ASSERT_EQ(E_OK, DecodeHex(e.get(), dns));
  EXPECT_EQ(Der(dns), EncodedHex(e.get()));
  // Both buffers are cleared because they still hold the texts of the previous read, which would
  // hide what the next call writes.
  method[0] = 0;
  std::memset(location, 0, sizeof location);
  // The location's kind is noticed after the method has been copied out. A caller must therefore
  // go by the return code and not by whether the method buffer was filled.
  EXPECT_EQ(E_BAD_VALUE, access->GetAccess(0, location, method));
  EXPECT_STREQ(kOcsp, method) << "the method is written first";
  EXPECT_EQ(0, location[0]);
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 0E 30 0C 06 08 2B 06 01 05 05 07 30 01 A4 00"))
      << "a directoryName is no GeneralName here";
}

TEST_F(NameValues, AccessDescription) {
  Ref<IElement> e(New<AccessDescription>());
  Ref<IAccessDescription> a = Query<IAccessDescription>(e.get(), IID_ACCESS_DESCRIPTION);
  Encoded(e.get(), E_ABSENT);
  // Preset to a non-null value to show that a refused interface request sets the pointer to null.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_INVALID_ARG, e->QueryInterface(IID_GENERAL_NAME, &out)) << "unknown ids answer 2 here";
  EXPECT_EQ(nullptr, out);
  ASSERT_EQ(E_OK, a->SetAccess(u"http://a", kOcsp));
  const std::string der = "30 14 06 08 2B 06 01 05 05 07 30 01 86 08 68 74 74 70 3A 2F 2F 61";
  // Neither part changes when either is refused.
  EXPECT_EQ(E_INVALID_ARG, a->SetAccess(u"http://b", "9.9"));
  // The reverse case: the OID is good but the location has a character outside IA5. The encoding
  // compared below still ends in the old URI and has the old method.
  EXPECT_EQ(E_INVALID_ARG, a->SetAccess(u"http://\u00E9", kIssuers));
  // 7 + 2041 = 2048 units before the terminator, one more than the longest URL the distribution
  // point accepts.
  std::u16string longest = u"http://" + std::u16string(2041, u'a');
  EXPECT_EQ(E_INVALID_ARG, a->SetAccess(longest.c_str(), kIssuers)) << "2048 units do not fit a location buffer";
  EXPECT_EQ(Der(der), EncodedHex(e.get()));
  EXPECT_EQ(E_INVALID_ARG, a->GetAccess(nullptr, nullptr));
  // A decoded location longer than a location buffer is refused without writing it.
  std::string uri(3000, 'u');
  // The inner length 0B C6 = 3014 is the OID's 10 octets, the URI's 4-octet header and its 3000
  // characters.
  Bytes big = Hex("30 82 0B C6 06 08 2B 06 01 05 05 07 30 01 86 82 0B B8");
  big.insert(big.end(), uri.begin(), uri.end());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, e->Decode(big.data(), static_cast<uint32_t>(big.size()), &consumed));
  // Holds a short text in a short buffer, so that any write of the long location would be seen.
  char16_t location[8] = u"unset";
  char method[32] = {};
  EXPECT_EQ(E_BAD_VALUE, a->GetAccess(location, method));
  EXPECT_EQ(std::u16string(u"unset"), location);
}

// Attributes of the national code kinds, as they sit in a certificate.
std::string CodeAttribute(const char* arc, const std::string& text) {
  // type 1.2.804.2.1.1.1.11.1.4.<arc>.1, one PrintableString value
  std::string oid = std::string("06 0C 2A 86 24 02 01 01 01 0B 01 04 ") + arc + " 01";
  std::string value = "13 " + Length(text.size()) + " " + HexOf(text);
  std::string set = "31 " + Length(text.size() + 2) + " " + value;
  // 14 octets for the OID with its header and 4 for the headers of the SET and the string. With
  // "12345678" this gives 14 + 8 + 4 = 26 (1A), the length that NationalCodes expects from
  // SetCode2.
  size_t inner = 14 + text.size() + 4;
  return "30 " + Length(inner) + " " + oid + " " + set;
}

// The length comes from the converted octets and not from the hex text, whose digits and blanks
// would give a far larger number.
std::string List(const std::string& items) { return "30 " + Length(Hex(items).size()) + " " + items; }

// The code slots, as member pointers in the interfaces' calling convention.
using GetCodeSlot = uint32_t (QVX_CALL ISubjectDirectoryAttributes::*)(char16_t*);
using SetCodeSlot = uint32_t (QVX_CALL ISubjectDirectoryAttributes::*)(const char16_t*);

std::u16string CodeOf(GetCodeSlot get, ISubjectDirectoryAttributes* s,
                      uint32_t expect = E_OK) {
  // The longest code has 12 units and a terminator, so 14 leaves one spare. The getters take no
  // size; the buffer must be large enough for the code asked for.
  char16_t out[14];
  for (char16_t& c : out) c = u'#';
  EXPECT_EQ(expect, (s->*get)(out));
  if (expect != E_OK) {
    // On failure all 14 units are compared, not just the first, so a partial write is caught too.
    for (char16_t c : out) EXPECT_EQ(u'#', c) << "nothing written";
    return u"";
  }
  // The array turns into a string up to its terminator; the "#" filling behind it is left out.
  return out;
}

TEST_F(NameValues, NationalCodes) {
  Ref<IElement> e(New<SubjectDirectoryAttributes>());
  Ref<ISubjectDirectoryAttributes> s = Query<ISubjectDirectoryAttributes>(e.get(), IID_SUBJECT_DIRECTORY_ATTRIBUTES);
  EXPECT_EQ(Der("30 00"), EncodedHex(e.get()));
  ASSERT_EQ(E_OK, s->SetCode2(u"12345678"));
  EXPECT_EQ(Der("30 1C 30 1A 06 0C 2A 86 24 02 01 01 01 0B 01 04 02 01 31 0A 13 08 31 32 33 34 35 36 37 38"),
            EncodedHex(e.get()));
  ASSERT_EQ(E_OK, s->SetCode2(u"87654321"));
  int32_t count = 0;
  EXPECT_EQ(E_OK, s->GetCount(&count));
  EXPECT_EQ(1, count) << "a second set replaces the value";
  // Reading back the second text, together with the count of 1, shows that the attribute was
  // reused and not joined by another.
  EXPECT_EQ(u"87654321", CodeOf(&ISubjectDirectoryAttributes::GetCode2, s.get()));

  // The longest texts, and one more.
  struct Case {
    // Setter and getter of the same code are kept in one row, so a getter wired to another code's
    // attribute would return the wrong text. Codes 1 and 2 take up to 12 units, codes 3 and 4 up
    // to 6.
    SetCodeSlot set;
    GetCodeSlot get;
    const char16_t* longest;
    const char16_t* tooLong;
  } cases[] = {
      {&ISubjectDirectoryAttributes::SetCode1, &ISubjectDirectoryAttributes::GetCode1, u"123456789012", u"1234567890123"},
      {&ISubjectDirectoryAttributes::SetCode2, &ISubjectDirectoryAttributes::GetCode2, u"ABCDEFGHIJKL", u"ABCDEFGHIJKLM"},
      {&ISubjectDirectoryAttributes::SetCode3, &ISubjectDirectoryAttributes::GetCode3, u"123456", u"1234567"},
      {&ISubjectDirectoryAttributes::SetCode4, &ISubjectDirectoryAttributes::GetCode4, u"ab cd.", u"ab cd.e"},
  };
  for (const Case& c : cases) {
    // Six units is the length of the shortest of these texts, so the range never runs past a
    // terminator.
    SCOPED_TRACE(std::string(c.longest, c.longest + 6));
    ASSERT_EQ(E_OK, (s.get()->*c.set)(c.longest));
    // Both refusals come after a successful set, so the read that follows can tell whether they
    // disturbed the stored value.
    EXPECT_EQ(E_INVALID_ARG, (s.get()->*c.set)(c.tooLong));
    EXPECT_EQ(E_INVALID_ARG, (s.get()->*c.set)(u"AB&CD")) << "not a PrintableString";
    EXPECT_EQ(c.longest, CodeOf(c.get, s.get())) << "refused texts keep the old value";
  }
  EXPECT_EQ(E_OK, s->GetCount(&count));
  // Code 2 was already in the list and had its value replaced; the other three were added, which
  // makes four.
  EXPECT_EQ(4, count);
  EXPECT_EQ(E_OK, s->RemoveCode4());
  EXPECT_EQ(E_NOT_FOUND, s->RemoveCode4());
  int32_t has = -1;
  // Absence is an ordinary answer for HasCode4, E_OK with 0, while RemoveCode4 and GetCode4 report
  // it as E_NOT_FOUND.
  EXPECT_EQ(E_OK, s->HasCode4(&has));
  EXPECT_EQ(0, has);
  CodeOf(&ISubjectDirectoryAttributes::GetCode4, s.get(), E_NOT_FOUND);
  EXPECT_EQ(E_INVALID_ARG, s->GetCode1(nullptr));
  EXPECT_EQ(E_INVALID_ARG, s->SetCode1(nullptr));

  // A refused first set adds nothing: the list stays encodable.
  Ref<IElement> fresh(New<SubjectDirectoryAttributes>());
  EXPECT_EQ(E_INVALID_ARG, Query<ISubjectDirectoryAttributes>(fresh.get(), IID_SUBJECT_DIRECTORY_ATTRIBUTES)->SetCode3(u"a*b"));
  EXPECT_EQ(Der("30 00"), EncodedHex(fresh.get()));
}

TEST_F(NameValues, NationalCodesDecoded) {
  // Getting and setting fail under different conditions. Two attributes of the same type make both
  // fail, though HasCode1 still answers 1. A single overlong text cannot be read but can be
  // overwritten. A missing code is not found on reading and is added on setting.
  struct Case {
    const char* what;
    std::string der;
    int32_t has;
    uint32_t getCode;
    uint32_t setCode;
  } cases[] = {
      {"one code 1", List(CodeAttribute("01", "3020001234")), 1, E_OK, E_OK},
      {"two code 1 attributes", List(CodeAttribute("01", "1") + CodeAttribute("01", "2")), 1, E_BAD_VALUE, E_BAD_VALUE},
      {"a text longer than code 1 allows", List(CodeAttribute("01", "1234567890123")), 1, E_BAD_VALUE, E_OK},
      {"code 2 only", List(CodeAttribute("02", "43395033")), 0, E_NOT_FOUND, E_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> e(New<SubjectDirectoryAttributes>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    EXPECT_EQ(Der(c.der), EncodedHex(e.get()));
    // Asks through the second interface id, which has to lead to the same interface as the one
    // used in the other tests.
    Ref<ISubjectDirectoryAttributes> s = Query<ISubjectDirectoryAttributes>(e.get(), IID_SUBJECT_DIRECTORY_ATTRIBUTES_2);
    int32_t has = -1;
    EXPECT_EQ(E_OK, s->HasCode1(&has));
    EXPECT_EQ(c.has, has);
    CodeOf(&ISubjectDirectoryAttributes::GetCode1, s.get(), c.getCode);
    // Runs after the read, so the second and third rows also show whether a code that could not be
    // read can still be replaced.
    EXPECT_EQ(c.setCode, s->SetCode1(u"999"));
    if (c.setCode == E_OK) {
      EXPECT_EQ(u"999", CodeOf(&ISubjectDirectoryAttributes::GetCode1, s.get()));
    }
  }
}

TEST_F(NameValues, DirectoryAttributesByTypeAndId) {
  // Two attributes of code 2 stand around one of code 1, at indexes 0, 2 and 1. An occurrence
  // number therefore differs from a list index, which the searches below depend on.
  const std::string der = List(CodeAttribute("02", "A") + CodeAttribute("01", "B") + CodeAttribute("02", "C"));
  Ref<IElement> e(New<SubjectDirectoryAttributes>());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), der));
  Ref<ISubjectDirectoryAttributes> s = Query<ISubjectDirectoryAttributes>(e.get(), IID_SUBJECT_DIRECTORY_ATTRIBUTES);
  const char* code2 = "1.2.804.2.1.1.1.11.1.4.2.1";
  int32_t n = -1, index = -1;
  EXPECT_EQ(E_OK, s->CountByType(code2, &n));
  EXPECT_EQ(2, n);
  EXPECT_EQ(E_OK, s->CountById(ATTR_NATIONAL_CODE_2, &n));
  EXPECT_EQ(2, n);
  // The text names the same OID with a prefix. It is not normalized and is not an error either; it
  // simply matches nothing.
  EXPECT_EQ(E_OK, s->CountByType("OID.1.2.804.2.1.1.1.11.1.4.2.1", &n));
  EXPECT_EQ(0, n) << "texts compare exactly";
  // The second argument counts matches from 0, while the result is a position in the whole list:
  // match 1 of code 2 is the attribute at index 2.
  EXPECT_EQ(E_OK, s->FindByType(code2, 1, &index));
  EXPECT_EQ(2, index);
  EXPECT_EQ(E_NOT_FOUND, s->FindByType(code2, 2, &index));
  // A negative occurrence is a bad argument, whereas one beyond the last match is merely not
  // found.
  EXPECT_EQ(E_INVALID_ARG, s->FindByType(code2, -1, &index));
  EXPECT_EQ(E_OK, s->FindById(ATTR_NATIONAL_CODE_1, 0, &index));
  EXPECT_EQ(1, index);
  // Ids are looked up before the list is searched, so an unknown one is an invalid argument. An
  // unknown type text, by contrast, is just a type with no matches.
  EXPECT_EQ(E_INVALID_ARG, s->FindById(0x1118, 0, &index)) << "not a registry id";
  EXPECT_EQ(E_INVALID_ARG, s->CountById(0x1118, &n));

  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, s->GetAttributeById(ATTR_NATIONAL_CODE_2, 1, attribute.out()));
  Ref<IString> value;
  // The result goes through a void pointer, so the compiler cannot check that the Ref's interface
  // fits the value; the caller has to know that it is a string.
  ASSERT_EQ(E_OK, attribute->GetTypedValue(0, value.out_void()));
  char16_t text[4] = {};
  uint32_t length = 0;
  EXPECT_EQ(E_OK, value->GetText(text, &length));
  EXPECT_EQ(std::u16string(u"C"), text);
  EXPECT_EQ(E_NOT_FOUND, s->GetAttributeByType("1.2.3", 0, attribute.out()));
  EXPECT_EQ(E_INVALID_ARG, s->GetAttribute(3, attribute.out()));

  // Attributes in and out by index: only attribute documents are items.
  Ref<IAttributeDocument> first;
  ASSERT_EQ(E_OK, s->GetAttribute(0, first.out()));
  // The Ref in first keeps the attribute alive after its removal, which is what allows it to be
  // inserted again.
  EXPECT_EQ(E_OK, s->RemoveAttribute(0));
  // After the removal two items are left, so index 2 equals the count and appends. The order is
  // now B, C, A, and the second match of code 2 is at index 2.
  EXPECT_EQ(E_OK, s->InsertAttribute(2, first.get()));
  EXPECT_EQ(E_OK, s->FindByType(code2, 1, &index));
  EXPECT_EQ(2, index);
  EXPECT_EQ(E_INVALID_ARG, s->AddAttribute(nullptr));
  EXPECT_EQ(E_INVALID_ARG, s->AddAttribute(s.get())) << "a list is no attribute";
  EXPECT_EQ(E_OK, s->RemoveAllAttributes());
  EXPECT_EQ(Der("30 00"), EncodedHex(e.get()));

  Blob blob = {0, nullptr};
  Bytes in = Hex(der);
  // Points into the vector, which must outlive the SetEncoded call; there is nothing to free for
  // this blob.
  Blob encoded = {static_cast<uint32_t>(in.size()), in.data()};
  ASSERT_EQ(E_OK, s->SetEncoded(&encoded));
  ASSERT_EQ(E_OK, s->GetEncoded(&blob));
  EXPECT_EQ(Der(der), ToHex(Bytes(blob.data, blob.data + blob.length)));
  // The octets returned by GetEncoded belong to the caller and are released with free.
  std::free(blob.data);
}

TEST_F(NameValues, CertificateReference) {
  Ref<IElement> e(New<CertificateReference>());
  Ref<ICertificateReference> r = Query<ICertificateReference>(e.get(), IID_CERTIFICATE_REFERENCE);
  // A reference with nothing set still encodes, as an empty issuer and an INTEGER without content
  // octets. An unset serial number therefore shows up in GetSerialNumber and not in encoding.
  EXPECT_EQ(Der("30 04 30 00 02 00"), EncodedHex(e.get()));
  uint8_t serial[20] = {};
  // The buffer is a 20-octet big-endian number, so 5 goes in the last place. The encoding drops
  // the leading zeros and holds just 02 01 05.
  serial[19] = 5;
  uint8_t out[20];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(E_ABSENT, r->GetSerialNumber(out)) << "never set";
  EXPECT_EQ(0xEE, out[0]);
  ASSERT_EQ(E_OK, r->SetIssuer(u"CN=A"));
  ASSERT_EQ(E_OK, r->SetSerialNumber(serial));
  const char* der = "30 11 30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41 02 01 05";
  EXPECT_EQ(Der(der), EncodedHex(e.get()));
  Ref<IElement> d(New<CertificateReference>());
  ASSERT_EQ(E_OK, DecodeHex(d.get(), der));
  Ref<ICertificateReference> read = Query<ICertificateReference>(d.get(), IID_CERTIFICATE_REFERENCE);
  ASSERT_EQ(E_OK, read->GetSerialNumber(out));
  // All 20 octets must match, so reading has to put the leading zeros back; out was filled with
  // 0xEE before and would show any octet left unwritten.
  EXPECT_EQ(0, std::memcmp(serial, out, 20));
  int32_t length = 0;
  ASSERT_EQ(E_OK, read->GetIssuer(nullptr, &length));
  std::u16string issuer(static_cast<size_t>(length), u'#');
  ASSERT_EQ(E_OK, read->GetIssuer(&issuer[0], &length));
  // Going through c_str() cuts the text at its terminator, so units that the reported length
  // counts beyond the text do not disturb the comparison.
  EXPECT_EQ(u"CN=A", std::u16string(issuer.c_str()));
  // A 21-octet serial number does not fit the buffer.
  ASSERT_EQ(E_OK, DecodeHex(d.get(), "30 19 30 00 02 15 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(E_INVALID_ARG, read->GetSerialNumber(out));
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(E_INVALID_ARG, r->SetSerialNumber(nullptr));
  EXPECT_EQ(E_INVALID_ARG, r->SetIssuer(nullptr));
  // A refused issuer text keeps the old issuer.
  std::u16string overlong = u"CN=" + std::u16string(300, u'x');
  EXPECT_EQ(E_INVALID_ARG, r->SetIssuer(overlong.c_str()));
  EXPECT_EQ(Der(der), EncodedHex(e.get()));
}

}  // namespace

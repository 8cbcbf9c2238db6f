// Revocation lists as a host uses them (factory keys 0x130b and 0x1322): the real delta list
// read and verified, a list built and signed from scratch and read by independent decoders,
// the profile rules on decoding, the extension presence rules and the signing failures.
#include <cstring>
#include <string>
#include <vector>

#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"
#include "support/time_values.h"

using namespace qvx;
using namespace qvx_test;

namespace {

const char kDelta[] = "fixtures/real/crls/diia-delta.der";
const char kPolynomialOid[] = "1.2.804.2.1.1.1.1.3.1.1";

using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_support::SameTime;
using qvx_support::TimeOf;

// DER for a SEQUENCE holding just an OBJECT IDENTIFIER with no parameters. The 11 octets spell the
// same OID as kPolynomialOid: 2A is 1.2, and 86 24 is 6 * 128 + 36 = 804.
const Bytes kAlgorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
const Bytes kIssuerC = Hex("30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41");  // C=UA
// UTCTime 230919165111Z, which tests read back as TimeOf(2023, 9, 19, 16, 51, 11). Handmade
// entries use it as their revocation date too.
const Bytes kThisUpdate = Hex("17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A");
// A BIT STRING whose single content octet says "no unused bits", so it carries zero signature
// bits. Decoding needs the third component to be there, not to verify.
const Bytes kEmptySignature = Hex("03 01 00");

// A whole list around the given tbsCertList components.
Bytes ListOf(const Bytes& tbsContent) { return Tlv(0x30, Cat({Tlv(0x30, tbsContent), kAlgorithm, kEmptySignature})); }

// The fixed 20-octet big-endian form that the document interfaces take for serials: Serial(5) is
// nineteen zero octets and then 05. DER holds the same number as 02 01 05, so lookups have to
// bridge the two widths.
Bytes Serial(uint8_t last) {
  Bytes s(20, 0);
  s[19] = last;
  return s;
}

// Shared helpers for the tests below. Pointers returned by NewList, NewEntry, Embedded and Delta
// each carry a reference that the test must Release. The helpers that return values use EXPECT
// because the ASSERT macros only work in functions returning void.
class CertificateListTest : public ModuleTest {
 protected:
  ICertificateListDocument* NewList() {
    return Create<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  }
  IRevokedCertificateDocument* NewEntry() {
    return Create<IRevokedCertificateDocument>(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT);
  }
  // The blob borrows the vector's memory, and the const_cast is there because Blob has a mutable
  // pointer. Several callers pass a temporary vector, so the document must not depend on these
  // octets once SetEncoded has returned.
  uint32_t Load(ICertificateListDocument* doc, const Bytes& der) {
    Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
    return doc->SetEncoded(&blob);
  }
  // The module allocates the blob, so the octets are copied out and the memory goes back through
  // FreeBlob. A call that left the pointer null yields an empty vector.
  Bytes Encoded(ICertificateListDocument* doc, uint32_t expectCode = E_OK) {
    Blob blob = {0, nullptr};
    EXPECT_EQ(expectCode, doc->GetEncoded(&blob));
    Bytes out;
    if (blob.data != nullptr) out.assign(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
    return out;
  }
  // The list structure is reached by QueryInterface on the document. It is a second view of the
  // same data: tests change one and read the result through the other.
  static ICertificateList* Embedded(ICertificateListDocument* doc) {
    ICertificateList* list = nullptr;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE_LIST, reinterpret_cast<void**>(&list)));
    return list;
  }
  // Asks for the size with a null buffer first, then encodes into a buffer of that size. The
  // result includes the outer SEQUENCE tag and length, which is why tests can run der::Root on it.
  static Bytes Tbs(ICertificateList* list) {
    uint32_t length = 0;
    EXPECT_EQ(E_OK, list->EncodeTbs(nullptr, &length));
    Bytes out(length);
    EXPECT_EQ(E_OK, list->EncodeTbs(out.data(), &length));
    return out;
  }
  // Two calls again, length and then text. One spare character keeps a zero at the end whether or
  // not the reported length counts the terminator, and the resize cuts the string at the first
  // zero.
  static std::u16string Issuer(ICertificateListDocument* doc) {
    int32_t length = 0;
    EXPECT_EQ(E_OK, doc->GetIssuer(nullptr, &length));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    EXPECT_EQ(E_OK, doc->GetIssuer(&text[0], &length));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  // Loads the real list into a fresh document. A failed load is reported but the pointer is still
  // returned, so the caller can release it in either case.
  ICertificateListDocument* Delta() {
    ICertificateListDocument* doc = NewList();
    EXPECT_EQ(E_OK, Load(doc, ReadShared(kDelta)));
    return doc;
  }

  TestHost host_;
  TestKey key_;
};

TEST_F(CertificateListTest, InterfacesAndReservedSlots) {
  ICertificateListDocument* doc = NewList();
  void* p = nullptr;
  // The explicit uint32_t conversions give the braced list one element type, which a range-for
  // over it needs.
  for (uint32_t iid : {uint32_t{IID_UNKNOWN}, uint32_t{IID_CERTIFICATE_LIST_DOCUMENT}, uint32_t{IID_CERTIFICATE_LIST_DOCUMENT_2}}) {
    ASSERT_EQ(E_OK, doc->QueryInterface(iid, &p)) << iid;
    // These ids answer with the document's own pointer, so a caller may hold any of the three as
    // the same object. The embedded list below answers with a different address.
    EXPECT_EQ(static_cast<void*>(doc), p) << iid;
    static_cast<IUnknown*>(p)->Release();
  }
  ICertificateList* list = Embedded(doc);
  EXPECT_NE(static_cast<void*>(doc), static_cast<void*>(list));
  int32_t version = 0;
  EXPECT_EQ(E_OK, list->GetVersion(&version));
  // X.509 stores version 2 as the integer 1, and a new list already starts there.
  EXPECT_EQ(1, version);
  list->Release();
  IElement* element = nullptr;
  ASSERT_EQ(E_OK, doc->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
  element->Release();
  // Preset to a non-null value so the check after the call proves that a refused id writes null to
  // the output instead of leaving it untouched.
  p = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, doc->QueryInterface(IID_CERTIFICATE, &p));
  EXPECT_EQ(nullptr, p);
  int dummy = 0;
  EXPECT_EQ(E_OK, doc->Reserved8(&dummy));
  EXPECT_EQ(E_OK, doc->Reserved10(nullptr));

  IRevokedCertificateDocument* entry = NewEntry();
  for (uint32_t iid : {uint32_t{IID_UNKNOWN}, uint32_t{IID_REVOKED_CERTIFICATE_DOCUMENT}, uint32_t{IID_REVOKED_CERTIFICATE_DOCUMENT_2}}) {
    ASSERT_EQ(E_OK, entry->QueryInterface(iid, &p)) << iid;
    EXPECT_EQ(static_cast<void*>(entry), p) << iid;
    static_cast<IUnknown*>(p)->Release();
  }
  IRevokedCertificate* plain = nullptr;
  ASSERT_EQ(E_OK, entry->QueryInterface(IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(&plain)));
  plain->Release();
  for (uint32_t iid : {uint32_t{0x0201}, uint32_t{IID_CERTIFICATE_LIST}, uint32_t{IID_EXTENSION}}) {
    p = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NO_INTERFACE, entry->QueryInterface(iid, &p)) << iid;
    EXPECT_EQ(nullptr, p);
  }
  entry->Release();
  doc->Release();
}

// Reads a real signed list and compares each accessor with values known from the file, using the
// der helpers as a second parser. Verify comes last and shows which octets reach the host.
TEST_F(CertificateListTest, RealDeltaListFieldByField) {
  const Bytes file = ReadShared(kDelta);
  ASSERT_FALSE(file.empty());
  ICertificateListDocument* doc = Delta();
  EXPECT_EQ(file, Encoded(doc)) << "byte for byte";

  der::Tlv root = der::Root(file);
  // The three components of a CertificateList: tbsCertList, signatureAlgorithm and signatureValue.
  // top[0] is used again after Verify as the expected digest input.
  std::vector<der::Tlv> top = der::Children(file, root);
  ASSERT_EQ(3u, top.size());
  ICertificateList* list = Embedded(doc);
  EXPECT_EQ(der::Whole(file, top[0]), Tbs(list)) << "the to-be-signed octets are the original slice";

  int32_t version = 0;
  EXPECT_EQ(E_OK, list->GetVersion(&version));
  EXPECT_EQ(1, version);
  std::u16string issuer = Issuer(doc);
  EXPECT_NE(std::u16string::npos, issuer.find(u"C=UA")) << "the issuer's text";
  EXPECT_NE(std::u16string::npos, issuer.find(u"L=Київ"));
  Time t = {};
  ASSERT_EQ(E_OK, doc->GetThisUpdate(&t));
  EXPECT_TRUE(SameTime(TimeOf(2023, 9, 19, 16, 51, 11), t));
  ASSERT_EQ(E_OK, doc->GetNextUpdate(&t));
  EXPECT_TRUE(SameTime(TimeOf(2023, 9, 19, 18, 53, 12), t));
  int32_t n = -1;
  EXPECT_EQ(E_OK, doc->GetRevokedCount(&n));
  EXPECT_EQ(0, n);
  EXPECT_EQ(E_OK, doc->GetExtensionCount(&n));
  EXPECT_EQ(3, n);

  ICRLNumber* number = nullptr;
  ASSERT_EQ(E_OK, doc->GetCrlNumber(&number));
  uint8_t octets[20];
  ASSERT_EQ(E_OK, number->GetNumber(octets));
  // The number is right-aligned in 20 octets behind 17 zeros. 0A BE A7 is 10 * 65536 + 190 * 256 +
  // 167 = 704167.
  EXPECT_EQ(Cat({Bytes(17, 0), Hex("0A BE A7")}), Bytes(octets, octets + 20)) << "704167";
  number->Release();
  IKeyIdentifier* aki = nullptr;
  ASSERT_EQ(E_OK, doc->GetAuthorityKeyIdentifier(&aki));
  uint8_t id[32];
  ASSERT_EQ(E_OK, aki->GetKeyIdentifier(id));
  EXPECT_EQ(Hex("BED5083160DBC59BCDDF707C10293F58BB6ED263C6EA5893D3781B61F493BE57"), Bytes(id, id + 32));
  aki->Release();
  // The delta indicator has no shortcut but reads by OID; its critical flag as stored.
  IExtensionDocument* delta = nullptr;
  ASSERT_EQ(E_OK, doc->FindExtension("2.5.29.27", &delta));
  int32_t critical = 0;
  EXPECT_EQ(E_OK, delta->GetCritical(&critical));
  EXPECT_EQ(1, critical);
  delta->Release();
  int32_t index = -1;
  EXPECT_EQ(E_OK, doc->FindExtensionIndexById(EXT_AUTHORITY_KEY_IDENTIFIER, &index));
  // Indexes count from zero, so this is the last of the three extensions. An id that is known but
  // absent from the list gives E_NOT_FOUND, unlike an unknown id, which the entry test shows to be
  // E_INVALID_ARG.
  EXPECT_EQ(2, index);
  EXPECT_EQ(E_NOT_FOUND, doc->FindExtensionIndexById(EXT_KEY_USAGE, &index));

  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, list->GetSignatureAlgorithm(&algorithm));
  char oid[64] = {};
  uint32_t oidLength = 0;
  ASSERT_EQ(E_OK, algorithm->GetAlgorithm(oid, &oidLength));
  EXPECT_STREQ(kPolynomialOid, oid);
  algorithm->Release();
  uint32_t bits = 0;
  // The length is in bits, not octets: 512 bits are 64 octets, and they are the last 64 of the
  // file because signatureValue closes the list.
  ASSERT_EQ(E_OK, list->GetSignature(nullptr, &bits));
  EXPECT_EQ(512u, bits);
  Bytes signature(bits / 8);
  ASSERT_EQ(E_OK, list->GetSignature(signature.data(), &bits));
  EXPECT_EQ(Bytes(file.end() - 64, file.end()), signature);

  // Verify hands the host exactly the original to-be-signed octets and the stored signature.
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  host_.verifySignatureLength = 152;
  uint8_t publicRecord[76] = {};
  ASSERT_EQ(E_OK, doc->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(der::Whole(file, top[0]), host_.digestInput);
  EXPECT_EQ(signature, Bytes(host_.verifySignature.begin(), host_.verifySignature.begin() + 64));
  EXPECT_EQ(Bytes(88, 0), Bytes(host_.verifySignature.begin() + 64, host_.verifySignature.end()))
      << "the rest of the signature buffer is zero";
  list->Release();
  doc->Release();
}

// Builds a list through setters and compares the octets after each group of changes. It covers the
// default state, the shared algorithm identifier, optional components that come and go, and
// refused dates.
TEST_F(CertificateListTest, NewListEncoding) {
  ICertificateListDocument* doc = NewList();
  ICertificateList* list = Embedded(doc);
  Time t = {};
  EXPECT_EQ(E_OK, doc->GetThisUpdate(&t));
  EXPECT_GE(t.year, 2024) << "construction time";
  // nextUpdate is optional and has no default, whereas thisUpdate is filled in when the list is
  // created.
  EXPECT_EQ(E_NOT_FOUND, doc->GetNextUpdate(&t));
  ASSERT_EQ(E_OK, doc->SetIssuer(u"C=UA"));
  Time when = TimeOf(2023, 9, 19, 16, 51, 11);
  ASSERT_EQ(E_OK, doc->SetThisUpdate(&when));
  // The holder is created empty on first use and serves both positions.
  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, list->GetSignatureAlgorithm(&algorithm));
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm(kPolynomialOid));
  // The smallest list the module writes: version, algorithm, issuer, thisUpdate and an empty
  // SEQUENCE of entries. nextUpdate and the extensions leave no octets when absent.
  const Bytes bare = Tlv(0x30, Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")}));
  EXPECT_EQ(bare, Tbs(list));

  // Another list's identifier set into this one: one object in both positions.
  ICertificateListDocument* other = NewList();
  ICertificateList* otherList = Embedded(other);
  IAlgorithmIdentifier* foreign = nullptr;
  ASSERT_EQ(E_OK, otherList->GetSignatureAlgorithm(&foreign));
  ASSERT_EQ(E_OK, foreign->SetAlgorithm(kPolynomialOid));
  ASSERT_EQ(E_OK, list->SetSignatureAlgorithm(foreign));
  // Changed after it was handed over. The new last arc 2 must show up in this list's encoding,
  // which proves that the list keeps the object itself and not a copy of its value.
  ASSERT_EQ(E_OK, foreign->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.2"));
  foreign->Release();
  otherList->Release();
  // The other list is gone before the encoding below, so the identifier has to stay alive through
  // the reference this document took.
  other->Release();
  Bytes whole = Encoded(doc);
  der::Tlv root = der::Root(whole);
  std::vector<der::Tlv> top = der::Children(whole, root);
  ASSERT_EQ(3u, top.size());
  Bytes outer = der::Whole(whole, top[1]);
  EXPECT_EQ(Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 02"), outer);
  std::vector<der::Tlv> tbs = der::Children(whole, top[0]);
  // Child 1 of tbsCertList, right after the version, is the inner algorithm. X.509 requires it to
  // equal the outer one, and sharing one object keeps the two from drifting apart.
  EXPECT_EQ(outer, der::Whole(whole, tbs[1]));
  algorithm->Release();

  // The extensions appear with their first item and go with their last; nextUpdate likewise.
  IKeyIdentifier* aki = Create<IKeyIdentifier>(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  Bytes id(32, 0x11);
  ASSERT_EQ(E_OK, aki->SetKeyIdentifier(id.data()));
  ASSERT_EQ(E_OK, doc->SetAuthorityKeyIdentifier(aki));
  aki->Release();
  ASSERT_EQ(E_OK, doc->SetNextUpdate(&when));
  Bytes withExtension = Tbs(list);
  std::vector<der::Tlv> parts = der::Children(withExtension, der::Root(withExtension));
  // In order: version, algorithm, issuer, thisUpdate, nextUpdate, entries and [0] extensions. That
  // puts nextUpdate at index 4, the empty entry list at 5 and the extensions, tagged A0, at 6.
  ASSERT_EQ(7u, parts.size());
  EXPECT_EQ(0x17, parts[4].tag) << "nextUpdate";
  EXPECT_EQ(Hex("30 00"), der::Whole(withExtension, parts[5]));
  EXPECT_EQ(0xA0, parts[6].tag);
  EXPECT_EQ(E_OK, doc->RemoveAuthorityKeyIdentifier());
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveAuthorityKeyIdentifier());
  EXPECT_EQ(E_OK, doc->RemoveNextUpdate());
  EXPECT_EQ(E_NOT_FOUND, doc->GetNextUpdate(&t));
  Bytes again = Tbs(list);
  EXPECT_EQ(5u, der::Children(again, der::Root(again)).size()) << "[0] and nextUpdate gone";

  // Dates UTCTime cannot carry are refused and leave the value as it was.
  Time far = TimeOf(2050, 1, 1, 0, 0, 0), early = TimeOf(1949, 12, 31, 0, 0, 0);
  EXPECT_EQ(E_INVALID_ARG, doc->SetThisUpdate(&far));
  EXPECT_EQ(E_INVALID_ARG, doc->SetNextUpdate(&early));
  EXPECT_EQ(E_NOT_FOUND, doc->GetNextUpdate(&t)) << "a refused nextUpdate is not made present";
  EXPECT_EQ(E_INVALID_ARG, doc->SetThisUpdate(nullptr));
  EXPECT_EQ(E_OK, doc->GetThisUpdate(&t));
  EXPECT_TRUE(SameTime(when, t));
  list->Release();
  doc->Release();
}

// Feeds handmade lists to the decoder, each differing from a valid one in a single respect, and
// expects the exact error code. Accepted lists must also encode back to the same octets.
TEST_F(CertificateListTest, DecodingProfileRules) {
  // A revoked entry with serial 5 and a date, but no extensions.
  const Bytes entry = Tlv(0x30, Cat({Hex("02 01 05"), kThisUpdate}));
  struct Case {
    const char* what;
    Bytes der;
    uint32_t code;
  };
  // The five-octet version is 0x0100000001. Its low 32 bits are 1, so a decoder that cut it down
  // would accept it as version 2. In the case with extensions, [0] directly follows thisUpdate and
  // must not be taken for the entry list. The GeneralizedTime case names the same instant as
  // kThisUpdate, so its tag is the sole reason to refuse it. The second case is used again below
  // by its index, so keep its position.
  const Case cases[] = {
      {"minimal version 2 list", ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")})), E_OK},
      {"one entry", ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate, Tlv(0x30, entry)})), E_OK},
      {"version 1 written as 0", ListOf(Cat({Hex("02 01 00"), kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")})),
       E_BAD_VALUE},
      {"version 3", ListOf(Cat({Hex("02 01 02"), kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")})), E_BAD_VALUE},
      {"version too long for 32 bits",
       ListOf(Cat({Hex("02 05 01 00 00 00 01"), kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")})), E_BAD_VALUE},
      {"version absent", ListOf(Cat({kAlgorithm, kIssuerC, kThisUpdate, Hex("30 00")})), E_BAD_VALUE},
      {"entries absent", ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate})), E_BAD_VALUE},
      {"entries absent before extensions",
       ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate,
                   Tlv(0xA0, Tlv(0x30, Hex("30 0A 06 03 55 1D 14 04 03 02 01 07")))})),
       E_BAD_VALUE},
      {"GeneralizedTime thisUpdate",
       ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, Hex("18 0F 32 30 32 33 30 39 31 39 31 36 35 31 31 31 5A"),
                   Hex("30 00")})),
       E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    // Each case gets its own document, so a refused list cannot influence the next result.
    ICertificateListDocument* doc = NewList();
    uint32_t rc = Load(doc, c.der);
    if (c.code == E_OK) {
      EXPECT_EQ(E_OK, rc) << c.what;
      EXPECT_EQ(c.der, Encoded(doc)) << c.what;
    } else {
      EXPECT_NE(E_OK, rc) << c.what;
      EXPECT_EQ(c.code, rc) << c.what;
    }
    doc->Release();
  }

  // Trailing octets are left alone; a truncated list is refused.
  ICertificateListDocument* doc = NewList();
  Bytes good = cases[1].der, longer = good;
  longer.insert(longer.end(), {0xDE, 0xAD});
  EXPECT_EQ(E_OK, Load(doc, longer));
  EXPECT_EQ(good, Encoded(doc));
  // One octet short: the outer length now promises more than the buffer holds. Extra octets after
  // a complete list, by contrast, are accepted and dropped from the encoding.
  EXPECT_NE(E_OK, Load(doc, Bytes(good.begin(), good.end() - 1)));
  // A blob that claims three octets but has no data is an argument error, reported before any
  // decoding could read the pointer.
  Blob nullData = {3, nullptr};
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(&nullData));
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(nullptr));
  EXPECT_EQ(E_INVALID_ARG, doc->GetEncoded(nullptr));
  doc->Release();
}

// Checks lookup by serial across the two widths, insertion and removal, the item types a list
// takes, and index limits. The same document is loaded twice, and the second load replaces the
// entries of the first.
TEST_F(CertificateListTest, EntriesAndTheirSearch) {
  ICertificateListDocument* doc = NewList();
  // An entry decoded with a one-octet serial is found by its 20-octet form.
  const Bytes entry = Tlv(0x30, Cat({Hex("02 01 05"), kThisUpdate}));
  // The INTEGER has 21 content octets: a leading 00 that keeps the number positive, then FF and
  // nineteen EE. That is one octet more than the 20-octet form. The entry is loaded further down,
  // ahead of serial 5.
  const Bytes wide = Tlv(0x30, Cat({Tlv(0x02, Cat({Hex("00 FF"), Bytes(19, 0xEE)})), kThisUpdate}));
  ASSERT_EQ(E_OK, Load(doc, ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate, Tlv(0x30, entry)}))));
  int32_t index = -1;
  EXPECT_EQ(E_OK, doc->FindRevokedIndex(Serial(5).data(), &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(E_NOT_FOUND, doc->FindRevokedIndex(Serial(6).data(), &index));
  IRevokedCertificateDocument* found = nullptr;
  EXPECT_EQ(E_NOT_FOUND, doc->FindRevoked(Serial(6).data(), &found));
  // A failed search leaves the output null, so there is nothing to release.
  EXPECT_EQ(nullptr, found);
  ASSERT_EQ(E_OK, doc->FindRevoked(Serial(5).data(), &found));
  Time t = {};
  EXPECT_EQ(E_OK, found->GetRevocationDate(&t));
  EXPECT_TRUE(SameTime(TimeOf(2023, 9, 19, 16, 51, 11), t));
  found->Release();

  // Entries set from a 20-octet serial and inserted through the structure's interface.
  IRevokedCertificateDocument* mine = NewEntry();
  Bytes serial = Serial(0x90);
  // Gives the serial a non-zero first octet, 7F 00 .. 00 90, so all 20 octets count. The top bit
  // of 7F is clear, so DER needs no extra sign octet.
  serial[0] = 0x7F;
  ASSERT_EQ(E_OK, mine->SetSerialNumber(serial.data()));
  ICertificateList* list = Embedded(doc);
  // Inserting at 0 moves the decoded entry to index 1, where it is fetched below.
  ASSERT_EQ(E_OK, list->InsertRevoked(mine, 0));
  EXPECT_EQ(E_OK, doc->FindRevokedIndex(serial.data(), &index));
  EXPECT_EQ(0, index);
  IRevokedCertificate* plainView = nullptr;
  ASSERT_EQ(E_OK, list->GetRevoked(1, &plainView));
  uint8_t small[4];
  uint32_t length = 0;
  // The structure's interface reports the serial at its DER length, one octet for 5, and takes the
  // buffer capacity as its last argument. The document's interface fills 20 octets instead.
  EXPECT_EQ(E_OK, plainView->GetSerialNumber(small, &length, 4));
  EXPECT_EQ(1u, length);
  plainView->Release();

  // Only RevokedCertificateDocument entries are taken by a list document.
  EXPECT_EQ(E_INVALID_ARG, doc->AddRevoked(nullptr));
  IKeyIdentifier* stranger = Create<IKeyIdentifier>(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  EXPECT_EQ(E_NO_INTERFACE, doc->AddRevoked(stranger));
  EXPECT_NE(E_OK, list->AddRevoked(stranger));
  stranger->Release();
  int32_t n = 0;
  EXPECT_EQ(E_OK, doc->GetRevokedCount(&n));
  // One decoded entry plus one inserted. The refused additions above must not have changed the
  // count.
  EXPECT_EQ(2, n);

  // An entry whose serial does not fit 20 octets matches nothing; the search goes on, so it
  // cannot hide a later revoked serial.
  ASSERT_EQ(E_OK, Load(doc, ListOf(Cat({Hex("02 01 01"), kAlgorithm, kIssuerC, kThisUpdate, Tlv(0x30, Cat({wide, entry}))}))));
  EXPECT_EQ(E_OK, doc->FindRevokedIndex(Serial(5).data(), &index));
  // Index 1 shows both that the oversized entry was stepped over and that the second load
  // discarded the earlier entries.
  EXPECT_EQ(1, index);
  EXPECT_EQ(E_NOT_FOUND, doc->FindRevokedIndex(Serial(6).data(), &index));
  EXPECT_EQ(E_INVALID_ARG, doc->FindRevokedIndex(nullptr, &index));
  EXPECT_EQ(E_INVALID_ARG, doc->FindRevokedIndex(Serial(5).data(), nullptr));
  // With two entries the valid indexes are 0 and 1, so 2 and -1 are the nearest wrong values on
  // each side.
  EXPECT_EQ(E_INVALID_ARG, doc->GetRevoked(2, &found));
  EXPECT_EQ(E_INVALID_ARG, doc->GetRevoked(-1, &found));
  EXPECT_EQ(E_OK, doc->RemoveRevoked(0));
  EXPECT_EQ(E_OK, doc->FindRevokedIndex(Serial(5).data(), &index));
  EXPECT_EQ(E_OK, doc->RemoveAllRevoked());
  EXPECT_EQ(E_OK, doc->GetRevokedCount(&n));
  EXPECT_EQ(0, n);
  // The list pointer was obtained before the second load and still shows the document's current
  // state, so loading must keep the embedded object.
  Bytes tbs = Tbs(list);
  EXPECT_EQ(Hex("30 00"), Bytes(tbs.end() - 2, tbs.end())) << "the empty list is still written";
  list->Release();
  mine->Release();
  doc->Release();
}

// Follows one entry through typed extension setters, the critical flag, duplicates and removal,
// and ends with the exact encoding of an entry that has no extensions. The steps build on each
// other, so their order matters.
TEST_F(CertificateListTest, EntryExtensionsAndShortcuts) {
  IRevokedCertificateDocument* entry = NewEntry();
  Time t = {};
  EXPECT_EQ(E_OK, entry->GetRevocationDate(&t));
  EXPECT_GE(t.year, 2024) << "construction time";
  ICRLReason* reason = nullptr;
  EXPECT_EQ(E_NOT_FOUND, entry->GetReasonCode(&reason));
  EXPECT_EQ(E_NOT_FOUND, entry->RemoveInvalidityDate());
  EXPECT_EQ(E_INVALID_ARG, entry->FindExtensionIndexById(0x9999, nullptr));
  int32_t index = -1;
  // An id the module does not know is a caller's mistake, not a missing extension, hence
  // E_INVALID_ARG instead of E_NOT_FOUND.
  EXPECT_EQ(E_INVALID_ARG, entry->FindExtensionIndexById(0x9999, &index)) << "an id outside the registry";
  EXPECT_EQ(E_INVALID_ARG, entry->RemoveExtensionById(0x1101));

  ICRLReason* value = Create<ICRLReason>(KEY_CRL_REASON, IID_CRL_REASON);
  ASSERT_EQ(E_OK, value->SetReason(1));
  ASSERT_EQ(E_OK, entry->SetReasonCode(value));
  ASSERT_EQ(E_OK, value->SetReason(4));
  ASSERT_EQ(E_OK, entry->SetReasonCode(value)) << "the existing extension takes the new value";
  value->Release();
  int32_t n = 0;
  EXPECT_EQ(E_OK, entry->GetExtensionCount(&n));
  EXPECT_EQ(1, n);
  IExtensionDocument* extension = nullptr;
  ASSERT_EQ(E_OK, entry->FindExtensionById(EXT_CRL_REASON, &extension));
  int32_t critical = -1;
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(0, critical) << "a new extension is not critical";
  // Made critical here so the next SetReasonCode can show that it swaps the value inside the
  // existing extension. If it built a new extension, the flag would fall back to 0.
  ASSERT_EQ(E_OK, extension->SetCritical(1));
  extension->Release();
  ICRLReason* again = Create<ICRLReason>(KEY_CRL_REASON, IID_CRL_REASON);
  ASSERT_EQ(E_OK, again->SetReason(5));
  ASSERT_EQ(E_OK, entry->SetReasonCode(again));
  again->Release();
  ASSERT_EQ(E_OK, entry->FindExtension("2.5.29.21", &extension));
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(1, critical) << "an existing extension keeps its flag";
  extension->Release();
  ASSERT_EQ(E_OK, entry->GetReasonCode(&reason));
  int32_t code = 0;
  EXPECT_EQ(E_OK, reason->GetReason(&code));
  EXPECT_EQ(5, code);
  reason->Release();

  IInvalidityDate* date = Create<IInvalidityDate>(KEY_INVALIDITY_DATE, IID_INVALIDITY_DATE);
  Time when = TimeOf(2023, 1, 2, 3, 4, 5);
  ASSERT_EQ(E_OK, date->SetDate(&when));
  ASSERT_EQ(E_OK, entry->SetInvalidityDate(date));
  date->Release();
  // The reason code sits at index 0 and the invalidity date was appended at 1, which makes 2 the
  // first index out of range.
  ASSERT_EQ(E_OK, entry->GetExtension(1, &extension));
  extension->Release();
  EXPECT_EQ(E_INVALID_ARG, entry->GetExtension(2, &extension));

  // Two of one type: the get answers E_BAD_VALUE; the remove takes the first.
  IExtensionDocument* twin = Create<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  IExtension* twinView = nullptr;
  ASSERT_EQ(E_OK, twin->QueryInterface(IID_EXTENSION, reinterpret_cast<void**>(&twinView)));
  ASSERT_EQ(E_OK, twinView->SetExtnId("2.5.29.21"));
  // An ENUMERATED with value 1. The extension already present holds 5, so reading 1 after the
  // removal proves that the first one went and the added one stayed.
  Bytes enumerated = Hex("0A 01 01");
  ASSERT_EQ(E_OK, twinView->SetValue(enumerated.data(), 3));
  twinView->Release();
  ASSERT_EQ(E_OK, entry->AddExtension(twin));
  twin->Release();
  EXPECT_EQ(E_BAD_VALUE, entry->GetReasonCode(&reason));
  EXPECT_EQ(E_OK, entry->RemoveExtensionById(EXT_CRL_REASON));
  ASSERT_EQ(E_OK, entry->GetReasonCode(&reason));
  EXPECT_EQ(E_OK, reason->GetReason(&code));
  EXPECT_EQ(1, code);
  reason->Release();
  EXPECT_EQ(E_OK, entry->RemoveExtensionByOid("2.5.29.21"));
  EXPECT_EQ(E_NOT_FOUND, entry->RemoveExtensionByOid("2.5.29.21"));

  // A plain Extension is not an entry document's item type.
  IRevokedCertificate* plain = nullptr;
  ASSERT_EQ(E_OK, entry->QueryInterface(IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(&plain)));
  EXPECT_EQ(E_OK, plain->GetExtensionCount(&n));
  // Both reason codes have been removed by now, which leaves just the invalidity date.
  EXPECT_EQ(1, n);
  IExtension* asPlain = nullptr;
  EXPECT_EQ(E_OK, plain->GetExtension(0, &asPlain));
  asPlain->Release();
  EXPECT_EQ(E_OK, entry->RemoveAllExtensions());
  // Without extensions the entry is two components.
  Bytes serial = Serial(9);
  ASSERT_EQ(E_OK, entry->SetSerialNumber(serial.data()));
  ASSERT_EQ(E_OK, entry->SetRevocationDate(&when));
  IElement* element = nullptr;
  ASSERT_EQ(E_OK, entry->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
  // The length 0x12 is 18: three octets for the serial, 02 01 09, and fifteen for the UTCTime
  // 230102030405Z. The 20-octet serial shrinks to its shortest DER form.
  EXPECT_EQ(Hex("30 12 02 01 09 17 0D 32 33 30 31 30 32 30 33 30 34 30 35 5A"), EncodeOf(element));
  Time far = TimeOf(2050, 1, 1, 0, 0, 0);
  EXPECT_EQ(E_INVALID_ARG, entry->SetRevocationDate(&far));
  EXPECT_EQ(E_INVALID_ARG, entry->SetSerialNumber(nullptr));
  EXPECT_EQ(E_INVALID_ARG, entry->GetSerialNumber(nullptr));
  element->Release();
  plain->Release();
  entry->Release();
}

// Forces each failure of signing and verifying in turn, resetting it before the next so that one
// cause is active at a time. It then checks which algorithm texts may be verified and what an
// unsigned list looks like.
TEST_F(CertificateListTest, SignAndVerifyFailures) {
  ICertificateListDocument* doc = Delta();
  uint8_t publicRecord[76] = {};
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key())) << "no host services";
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(publicRecord, 0, key_.key())) << "no host services";

  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  doc->Release();
  doc = Delta();
  const Bytes original = Encoded(doc);
  // Any failure from the host becomes E_HOST_FAILED, whatever value it returned. The key's own
  // codes, 0x77 and 5 below, reach the caller unchanged.
  host_.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key()));
  host_.verifyResult = 0;
  host_.digestResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(publicRecord, 0, key_.key()));
  host_.digestResult = 0;
  key_.recordsResult = 0x77;
  EXPECT_EQ(0x77u, doc->Verify(publicRecord, 0, key_.key())) << "the key's failure";
  key_.recordsResult = 0;
  EXPECT_EQ(E_INVALID_ARG, doc->Verify(publicRecord, 0, nullptr));
  EXPECT_EQ(E_INVALID_ARG, doc->Verify(nullptr, 0, key_.key()));
  host_.signResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(publicRecord, 0, key_.key()));
  host_.signResult = 0;
  key_.kindResult = 5;
  EXPECT_EQ(5u, doc->Sign(publicRecord, 0, key_.key()));
  key_.kindResult = 0;
  // Lengths of 0 and 609 bits are refused as arguments, before the host is asked to sign.
  for (uint32_t bits : {0u, 609u}) {
    key_.bitLength = bits;
    EXPECT_EQ(E_INVALID_ARG, doc->Sign(publicRecord, 0, key_.key())) << bits;
  }
  // Set to a usable length so that the null public record is the one thing wrong with the next
  // call.
  key_.bitLength = 257;
  EXPECT_EQ(E_INVALID_ARG, doc->Sign(nullptr, 1, key_.key()));
  // The counter must be exactly 1, from the call made with signResult set. The digest failure, the
  // key failure, the bad lengths and the null record all have to stop Sign before that point.
  EXPECT_EQ(0, host_.signCalls - 1) << "only the failing host signature reached the host";
  Bytes after = Encoded(doc);
  // The last 67 octets are the whole BIT STRING: tag, length, the unused-bits octet and 64 octets
  // of signature.
  EXPECT_EQ(Bytes(original.end() - 67, original.end()), Bytes(after.end() - 67, after.end()))
      << "failed signings leave the signature";

  // Only the two texts signing writes verify; the others are refused before the host is asked.
  ICertificateList* list = Embedded(doc);
  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, list->GetSignatureAlgorithm(&algorithm));
  // Counters taken before the refused calls. If they are unchanged afterwards, neither the host
  // nor the key was asked.
  int verifies = host_.verifyCalls, records = key_.recordCalls;
  // The first two texts are the accepted ones with .1.1 appended, so comparing just the beginning
  // would let them through. The third is the RSA with SHA-1 identifier.
  for (const char* oid : {"1.2.804.2.1.1.1.1.3.1.1.1.1", "1.2.804.2.1.1.1.1.3.1.2.1.1", "1.2.840.113549.1.1.5"}) {
    ASSERT_EQ(E_OK, algorithm->SetAlgorithm(oid));
    EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key_.key())) << oid;
  }
  EXPECT_EQ(verifies, host_.verifyCalls);
  EXPECT_EQ(records, key_.recordCalls);
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.2"));
  EXPECT_EQ(E_OK, doc->Verify(publicRecord, 0, key_.key()));
  algorithm->Release();

  // Unsigned: the private algorithm, an empty BIT STRING, and no verification.
  ASSERT_EQ(E_OK, doc->MarkUnsigned());
  Bytes marked = Encoded(doc);
  // The outer algorithm, a 12-octet OID without parameters, followed by a BIT STRING with no bits.
  // These 19 octets must be the very end of the list.
  const Bytes tail = Hex("30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 04 03 01 00");
  ASSERT_GE(marked.size(), tail.size());
  EXPECT_EQ(tail, Bytes(marked.end() - tail.size(), marked.end()));
  EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key_.key()));
  list->Release();
  doc->Release();
}

// Fills a list with two entries and two list extensions and signs it. The result is then read by
// openssl and pyasn1 where they are installed, and finally by the module itself.
TEST_F(CertificateListTest, BuiltFromScratchAndSigned) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  ICertificateListDocument* doc = NewList();
  ASSERT_EQ(E_OK, doc->SetIssuer(u"CN=Test CA;O=Quorvex;C=UA"));
  Time thisUpdate = TimeOf(2024, 3, 1, 10, 0, 0), nextUpdate = TimeOf(2024, 3, 8, 10, 0, 0);
  ASSERT_EQ(E_OK, doc->SetThisUpdate(&thisUpdate));
  ASSERT_EQ(E_OK, doc->SetNextUpdate(&nextUpdate));

  struct Revocation {
    uint8_t serial;
    int32_t reason;
    Time revoked, invalid;
  };
  // The second serial, 0x9B, has its top bit set, so DER must write it as 02 02 00 9B or a decoder
  // would read a negative number. The outside tools are expected to show 2A and 9B, or 42 and 155
  // in decimal.
  const Revocation revocations[] = {
      {0x2A, 1, TimeOf(2024, 2, 20, 8, 30, 0), TimeOf(2024, 2, 19, 0, 0, 0)},
      {0x9B, 4, TimeOf(2024, 2, 28, 17, 45, 15), TimeOf(2024, 2, 27, 12, 0, 0)},
  };
  for (const Revocation& r : revocations) {
    IRevokedCertificateDocument* entry = NewEntry();
    ASSERT_EQ(E_OK, entry->SetSerialNumber(Serial(r.serial).data()));
    ASSERT_EQ(E_OK, entry->SetRevocationDate(&r.revoked));
    ICRLReason* reason = Create<ICRLReason>(KEY_CRL_REASON, IID_CRL_REASON);
    ASSERT_EQ(E_OK, reason->SetReason(r.reason));
    ASSERT_EQ(E_OK, entry->SetReasonCode(reason));
    reason->Release();
    IInvalidityDate* date = Create<IInvalidityDate>(KEY_INVALIDITY_DATE, IID_INVALIDITY_DATE);
    ASSERT_EQ(E_OK, date->SetDate(&r.invalid));
    ASSERT_EQ(E_OK, entry->SetInvalidityDate(date));
    date->Release();
    ASSERT_EQ(E_OK, doc->AddRevoked(entry));
    // The loop gives up its reference right after adding, so the list has to hold its own. The
    // same goes for the reason and date objects released above.
    entry->Release();
  }
  ICRLNumber* number = Create<ICRLNumber>(KEY_CRL_NUMBER, IID_CRL_NUMBER);
  Bytes crlNumber(20, 0);
  crlNumber[18] = 0x01;
  // 0x01 * 256 + 0x2C = 256 + 44 = 300, the value the outside decoders must print.
  crlNumber[19] = 0x2C;  // 300
  ASSERT_EQ(E_OK, number->SetNumber(crlNumber.data()));
  ASSERT_EQ(E_OK, doc->SetCrlNumber(number));
  number->Release();
  IKeyIdentifier* aki = Create<IKeyIdentifier>(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  Bytes keyId(32);
  // Octets C0 to DF, all different, so a shifted or reordered identifier would not compare equal.
  for (size_t i = 0; i < keyId.size(); ++i) keyId[i] = static_cast<uint8_t>(0xC0 + i);
  ASSERT_EQ(E_OK, aki->SetKeyIdentifier(keyId.data()));
  ASSERT_EQ(E_OK, doc->SetAuthorityKeyIdentifier(aki));
  aki->Release();

  uint8_t publicRecord[76];
  // The values 0 to 75 make a misplaced or shortened copy visible when the record that reached the
  // host is compared.
  for (int i = 0; i < 76; ++i) publicRecord[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(E_OK, doc->Sign(publicRecord, 1, key_.key()));
  EXPECT_EQ(Bytes(publicRecord, publicRecord + 76), host_.signPublic);
  Bytes file = Encoded(doc);
  std::vector<der::Tlv> top = der::Children(file, der::Root(file));
  ASSERT_EQ(3u, top.size());
  EXPECT_EQ(der::Whole(file, top[0]), host_.digestInput) << "the host digested tbsCertList";
  // No algorithm was set on this list, so this identifier was written by Sign itself.
  EXPECT_EQ(kAlgorithm, der::Whole(file, top[1]));
  // 03 45 is a BIT STRING of 69 octets: one for unused bits, two for the OCTET STRING header 04
  // 42, and 66 of signature. 257 bits need 33 octets, and 66 is twice that.
  EXPECT_EQ(Hex("03 45 00 04 42"), Bytes(file.begin() + top[2].start, file.begin() + top[2].start + 5))
      << "a 66-octet signature for L = 257";

#ifndef _WIN32
  using qvx_internal::RunCommand;
  int status = 0;
  qvx_internal::BuildDirFile crl(file);
  ASSERT_TRUE(crl.ok());
  const std::string& path = crl.path();
  // Probes for the tool first. Where it is not installed the checks are skipped and the test can
  // still pass.
  RunCommand("openssl version >/dev/null", &status);
  if (status == 0) {
    std::string text = RunCommand("openssl crl -inform DER -noout -text -in " + path, &status);
    EXPECT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("Version 2 (0x1)")) << text;
    EXPECT_NE(std::string::npos, text.find("CN = Test CA")) << text;
    EXPECT_NE(std::string::npos, text.find("Last Update: Mar  1 10:00:00 2024 GMT")) << text;
    EXPECT_NE(std::string::npos, text.find("Next Update: Mar  8 10:00:00 2024 GMT")) << text;
    EXPECT_NE(std::string::npos, text.find("Serial Number: 2A")) << text;
    EXPECT_NE(std::string::npos, text.find("Serial Number: 9B")) << text;
    EXPECT_NE(std::string::npos, text.find("Key Compromise")) << text;
    EXPECT_NE(std::string::npos, text.find("Superseded")) << text;
    EXPECT_NE(std::string::npos, text.find("Feb 19 00:00:00 2024 GMT")) << text;
    EXPECT_NE(std::string::npos, text.find("300")) << text;
  }
  // Decodes the list with pyasn1 and encodes it again; equal octets mean the module wrote
  // canonical DER with nothing left over. Each extension value gets the same treatment. A failed
  // assert or an extension type missing from the table ends the script with a non-zero status,
  // which the test checks.
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1_modules import rfc5280\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "crl, rest = decoder.decode(data, asn1Spec=rfc5280.CertificateList())\n"
      "assert not rest and encoder.encode(crl) == data\n"
      "tbs = crl['tbsCertList']\n"
      "print('version', int(tbs['version']))\n"
      "types = {rfc5280.id_ce_cRLNumber: rfc5280.CRLNumber(), rfc5280.id_ce_authorityKeyIdentifier:\n"
      "         rfc5280.AuthorityKeyIdentifier(), rfc5280.id_ce_cRLReasons: rfc5280.CRLReason(),\n"
      "         rfc5280.id_ce_invalidityDate: rfc5280.InvalidityDate()}\n"
      "def show(ext):\n"
      "    value, rest = decoder.decode(ext['extnValue'], asn1Spec=types[ext['extnID']])\n"
      "    assert not rest and encoder.encode(value) == bytes(ext['extnValue'])\n"
      "    print(ext['extnID'], bool(ext['critical']), value.prettyPrint().replace('\\n', ' '))\n"
      "for ext in tbs['crlExtensions']:\n"
      "    show(ext)\n"
      "for entry in tbs['revokedCertificates']:\n"
      "    print('serial', int(entry['userCertificate']))\n"
      "    for ext in entry['crlEntryExtensions']:\n"
      "        show(ext)\n";
  qvx_internal::BuildDirFile checker(Bytes(script.begin(), script.end()));
  ASSERT_TRUE(checker.ok());
  RunCommand("/usr/bin/python3 -c 'import pyasn1_modules' >/dev/null", &status);
  if (status == 0) {
    std::string out = RunCommand("/usr/bin/python3 " + checker.path() + " " + path, &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("version 1")) << out;
    // The printed fields are OID, critical flag and value. False confirms that extensions created
    // by the typed setters are not critical.
    EXPECT_NE(std::string::npos, out.find("2.5.29.20 False 300")) << out;
    EXPECT_NE(std::string::npos, out.find("serial 42")) << out;
    EXPECT_NE(std::string::npos, out.find("serial 155")) << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.21 False keyCompromise")) << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.21 False superseded")) << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.24 False 20240227120000Z")) << out;
  }
#endif

  // Decoded back: the same fields, the same octets, and the signature verifies.
  ICertificateListDocument* back = NewList();
  ASSERT_EQ(E_OK, Load(back, file));
  EXPECT_EQ(file, Encoded(back));
  EXPECT_EQ(Issuer(doc), Issuer(back));
  Time t = {};
  ASSERT_EQ(E_OK, back->GetNextUpdate(&t));
  EXPECT_TRUE(SameTime(nextUpdate, t));
  for (const Revocation& r : revocations) {
    IRevokedCertificateDocument* entry = nullptr;
    ASSERT_EQ(E_OK, back->FindRevoked(Serial(r.serial).data(), &entry)) << int(r.serial);
    uint8_t serial[20];
    ASSERT_EQ(E_OK, entry->GetSerialNumber(serial));
    // The serial comes back padded to 20 octets. For 0x9B the sign octet that DER needs must not
    // appear as part of the number.
    EXPECT_EQ(Serial(r.serial), Bytes(serial, serial + 20));
    ASSERT_EQ(E_OK, entry->GetRevocationDate(&t));
    EXPECT_TRUE(SameTime(r.revoked, t));
    ICRLReason* reason = nullptr;
    ASSERT_EQ(E_OK, entry->GetReasonCode(&reason));
    int32_t code = -1;
    EXPECT_EQ(E_OK, reason->GetReason(&code));
    EXPECT_EQ(r.reason, code);
    reason->Release();
    IInvalidityDate* date = nullptr;
    ASSERT_EQ(E_OK, entry->GetInvalidityDate(&date));
    ASSERT_EQ(E_OK, date->GetDate(&t));
    EXPECT_TRUE(SameTime(r.invalid, t));
    date->Release();
    entry->Release();
  }
  ICRLNumber* numberBack = nullptr;
  ASSERT_EQ(E_OK, back->GetCrlNumber(&numberBack));
  uint8_t numberOctets[20];
  ASSERT_EQ(E_OK, numberBack->GetNumber(numberOctets));
  EXPECT_EQ(crlNumber, Bytes(numberOctets, numberOctets + 20));
  numberBack->Release();
  // Sign left the same octets here. Without the clear, the comparison after Verify would pass even
  // if Verify had digested nothing.
  host_.digestInput.clear();
  ASSERT_EQ(E_OK, back->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(der::Whole(file, top[0]), host_.digestInput);
  EXPECT_EQ(E_OK, back->RemoveCrlNumber());
  EXPECT_EQ(E_NOT_FOUND, back->GetCrlNumber(&numberBack));
  back->Release();
  doc->Release();
}

}  // namespace

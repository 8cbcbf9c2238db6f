// The certificate structure: the real certificates of the national PKI round trip byte for
// byte, the profile's refusals, the field accessors, and a certificate built field by field
// that independent decoders accept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asn1/runtime/tlv.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_object_identifier.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "x509/certificate.h"
#include "x509/general_name.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Exercises the certificate structure from both ends: files are decoded and must encode to the
// same octets, and certificates built through the setters must decode again. The helpers turn the
// library's two-call getters into values that can be compared, and FirstInnerTlv cuts
// tbsCertificate out of a file without using the certificate class. Several tests patch single
// octets of a good encoding, finding the place by a fixed offset or by a search in its hex text.
// Others check what a refused call leaves behind. The last test hands a built certificate to
// outside decoders.
class Certificates : public LiveCountTest {};

// The full TLV of the first element inside the SEQUENCE at data: tbsCertificate.
Bytes FirstInnerTlv(const Bytes& data) {
  // Any header that cannot be read, or an inner element longer than what is left, gives an empty
  // result, which cannot equal a real to-be-signed part.
  TlvHeader outer, inner;
  if (!ReadHeader(data.data(), static_cast<uint32_t>(data.size()), &outer)) return Bytes();
  // Only the outer header is skipped, so p stands on the header of the first inner element. That
  // header belongs to the result, because the signed octets include it.
  const uint8_t* p = data.data() + outer.headerLength;
  uint32_t left = static_cast<uint32_t>(data.size()) - outer.headerLength;
  if (!ReadHeader(p, left, &inner) || !FitsAvailable(inner.headerLength, inner.contentLength, left)) return Bytes();
  return Bytes(p, p + inner.headerLength + inner.contentLength);
}

// The size query and the real call must report the same length; a difference would mean that the
// buffer was sized for another encoding.
Bytes TbsOf(ICertificate* certificate) {
  uint32_t n = 0;
  EXPECT_EQ(E_OK, certificate->EncodeTbs(nullptr, &n));
  Bytes out(n);
  uint32_t written = 0;
  EXPECT_EQ(E_OK, certificate->EncodeTbs(out.data(), &written));
  EXPECT_EQ(n, written);
  return out;
}

std::string OidOf(IAlgorithmIdentifier* algorithm) {
  // Zeroed so that a failed call yields an empty string instead of stray characters.
  char text[256] = {};
  uint32_t n = 0;
  EXPECT_EQ(E_OK, algorithm->GetAlgorithm(text, &n));
  return text;
}

// Takes the getter as a member pointer, so subject and issuer go through the same length checks.
// An empty name reports 1, the terminator alone; the text C=UA of 4 units reports 6.
std::u16string NameText(uint32_t (QVX_CALL ICertificate::*get)(char16_t*, int32_t*), ICertificate* certificate) {
  int32_t n = 0;
  EXPECT_EQ(E_OK, (certificate->*get)(nullptr, &n));
  std::u16string text(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(E_OK, (certificate->*get)(&text[0], &n));
  // The string was sized from the reported length, so it ends in terminators; this cuts it at the
  // first one before the lengths are compared.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  // The reported length counts the units written, the last ";" included, and a terminator.
  EXPECT_EQ(static_cast<size_t>(n), text.empty() ? 1 : text.size() + 2);
  return text;
}

TEST_F(Certificates, EveryRealCertificateRoundTrips) {
  std::vector<ManifestRow> rows = ManifestRows("cert");
  ASSERT_FALSE(rows.empty()) << "no manifest at " << SharedFilePath("fixtures/real/MANIFEST.tsv");
  int national = 0;
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.file);
    Bytes file = ReadSharedFile(row.file);
    ASSERT_FALSE(file.empty());
    Ref<IElement> element(New<Certificate>());
    uint32_t consumed = 0;
    uint32_t rc = element->Decode(file.data(), static_cast<uint32_t>(file.size()), &consumed);
    // The ECDSA certificate's key and signature are plain bits, kept as read.
    ASSERT_EQ(E_OK, rc);
    EXPECT_EQ(file.size(), consumed);
    EXPECT_EQ(file, Encoded(element.get())) << "re-encoded byte for byte";
    Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
    EXPECT_EQ(FirstInnerTlv(file), TbsOf(certificate.get())) << "the to-be-signed octets are the original slice";
    // The checks above hold for every certificate in the manifest. Those below expect the national
    // algorithm OIDs and curve parameters, which an ECDSA certificate does not have.
    if (row.what.find("ECDSA") != std::string::npos) continue;
    ++national;

    Ref<IAlgorithmIdentifier> signature, key;
    ASSERT_EQ(E_OK, certificate->GetSignatureAlgorithm(signature.out()));
    ASSERT_EQ(E_OK, certificate->GetPublicKeyAlgorithm(key.out()));
    // A find result of 0 means that the text starts with this arc; the last number may differ
    // between certificates.
    EXPECT_EQ(0u, OidOf(signature.get()).find("1.2.804.2.1.1.1.1.3.1."));
    EXPECT_EQ(0u, OidOf(key.get()).find("1.2.804.2.1.1.1.1.3.1."));
    int32_t hasParameters = 0;
    key->HasParameters(&hasParameters);
    EXPECT_EQ(1, hasParameters) << "national keys carry their curve";
    uint32_t bits = 0;
    EXPECT_EQ(E_OK, certificate->GetPublicKey(nullptr, &bits));
    EXPECT_GT(bits, 0u);
    EXPECT_NE(std::u16string::npos, NameText(&ICertificate::GetSubject, certificate.get()).find(u"Serial="));
    EXPECT_NE(std::u16string::npos, NameText(&ICertificate::GetIssuer, certificate.get()).find(u"O="));
    int32_t count = 0;
    certificate->GetExtensionCount(&count);
    EXPECT_GE(count, 3);
  }
  // Pins the number of rows that reached the national checks, so a shrunken manifest or a changed
  // description cannot quietly skip them.
  EXPECT_EQ(11, national) << "the DSTU 4145 certificates of the manifest";
}

TEST_F(Certificates, RealFieldsReadAsTheyAreWritten) {
  Bytes file = ReadSharedFile("fixtures/real/certs/diia-ca.der");
  ASSERT_FALSE(file.empty());
  Ref<IElement> element(New<Certificate>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, element->Decode(file.data(), static_cast<uint32_t>(file.size()), &consumed));
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  // Sorted by OID text: O (2.5.4.10), CN (.3), Serial (.5), C (.6), L (.7); the
  // organizationIdentifier 2.5.4.97 is not in the name table and is left out.
  EXPECT_EQ(std::u16string(u"O=ДП \"ДІЯ\";CN=\"Дія\". Кваліфікований надавач електронних довірчих послуг;"
                           u"Serial=UA-43395033-1000;C=UA;L=Київ"),
            NameText(&ICertificate::GetSubject, certificate.get()));
  EXPECT_EQ(std::u16string(u"O=Міністерство цифрової трансформації України;OU=Адміністратор ІТС ЦЗО;"
                           u"CN=Центральний засвідчувальний орган;Serial=UA-43220851-2020;C=UA;L=Київ"),
            NameText(&ICertificate::GetIssuer, certificate.get()));
  Time notBefore = {}, notAfter = {};
  ASSERT_EQ(E_OK, certificate->GetValidity(&notBefore, &notAfter));
  EXPECT_EQ(2020, notBefore.year);
  EXPECT_EQ(6, notBefore.month);
  EXPECT_EQ(3, notBefore.day);
  EXPECT_EQ(7, notBefore.hour);
  EXPECT_EQ(39, notBefore.minute);
  EXPECT_EQ(2025, notAfter.year);
  uint8_t serial[20] = {};
  uint32_t serialLength = 0;
  // The buffer is exactly as long as this serial number, 20 octets, the most that RFC 5280 allows.
  ASSERT_EQ(E_OK, certificate->GetSerialNumber(serial, &serialLength, 20));
  EXPECT_EQ(20u, serialLength);

  int32_t index = -1;
  EXPECT_EQ(E_OK, certificate->FindExtensionIndex("2.5.29.15", &index));
  // Indexes count from 0, so the key usage is the second extension of this file.
  EXPECT_EQ(1, index);
  Ref<IExtension> keyUsage;
  ASSERT_EQ(E_OK, certificate->FindExtension("2.5.29.15", keyUsage.out()));
  int32_t critical = 0;
  keyUsage->GetCritical(&critical);
  EXPECT_EQ(1, critical);
  // This OID begins with the text of one that is present, so a comparison by prefix would wrongly
  // find it.
  EXPECT_EQ(E_NOT_FOUND, certificate->FindExtensionIndex("2.5.29.150", &index));
  EXPECT_EQ(E_NOT_FOUND, certificate->FindExtensionIndex("OID.2.5.29.15", &index)) << "texts compared exactly";
  Ref<IExtension> none;
  EXPECT_EQ(E_NOT_FOUND, certificate->FindExtension("1.2.3", none.out()));

  // The subject's other names use an arc the library does not register: they read as
  // E_BAD_VALUE, the DNS name and the e-mail address as kinds 2 and 1.
  Ref<IExtension> altName;
  ASSERT_EQ(E_OK, certificate->FindExtension("2.5.29.17", altName.out()));
  Ref<IGeneralNames> names;
  // The extension holds its value as octets; the creator passed here says which class is to decode
  // them.
  ASSERT_EQ(E_OK, altName->GetValueAs(&Create<GeneralNames>, 0, IID_GENERAL_NAMES, names.out_void()));
  int32_t nameCount = 0;
  names->GetCount(&nameCount);
  EXPECT_EQ(2, nameCount);
}

// The extension list typed as ExtensionDocument: every real extension decodes as a document,
// registered OIDs are known types, the others stay raw and the certificate still round trips.
TEST_F(Certificates, ExtensionDocumentItemsKeepUnregisteredExtensionsRaw) {
  Bytes file = ReadSharedFile("fixtures/real/certs/diia-test-sign.der");
  ASSERT_FALSE(file.empty());
  Ref<IElement> element(New<Certificate>());
  // Must come before Decode, because the list makes its items while decoding and uses the creator
  // set at that time. The setter is called on the concrete class.
  static_cast<Certificate*>(element.get())->SetExtensionItemType(&Create<ExtensionDocument>);
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, element->Decode(file.data(), static_cast<uint32_t>(file.size()), &consumed));
  EXPECT_EQ(file, Encoded(element.get()));
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  int32_t count = 0;
  certificate->GetExtensionCount(&count);
  int32_t known = 0, raw = 0;
  for (int32_t i = 0; i < count; ++i) {
    Ref<IExtension> extension;
    ASSERT_EQ(E_OK, certificate->GetExtension(i, extension.out()));
    Ref<IExtensionDocument> document = Query<IExtensionDocument>(extension.get(), IID_EXTENSION_DOCUMENT);
    int32_t isKnown = -1;
    ASSERT_EQ(E_OK, document->IsKnownType(&isKnown));
    if (isKnown == 1) {
      ++known;
      continue;
    }
    ++raw;
    // A marker value: for an unregistered OID GetTypedValue must report the unknown type and leave
    // the caller's pointer alone. The raw octets stay available through GetValue.
    void* value = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_UNKNOWN_TYPE, document->GetTypedValue(&value));
    EXPECT_EQ(reinterpret_cast<void*>(1), value);
    uint32_t n = 0;
    EXPECT_EQ(E_OK, extension->GetValue(nullptr, &n));
    EXPECT_GT(n, 0u);
  }
  // Known and raw together account for all 13 extensions of this file, so a newly registered OID
  // moves the split and this test has to follow.
  EXPECT_EQ(12, known);
  EXPECT_EQ(1, raw) << "freshestCRL 2.5.29.46 is not registered";
  Ref<IElement> plain(New<Extension>());
  EXPECT_EQ(E_INVALID_ARG, certificate->AddExtension(plain.get())) << "a plain Extension is not the list's item type";
}

TEST_F(Certificates, ProfileRefusals) {
  Bytes file = ReadSharedFile("fixtures/real/certs/selfsigned-curve6.der");
  ASSERT_FALSE(file.empty());
  // The patches below use fixed offsets, so the layout is checked first. The outer header takes
  // octets 0 to 3 and the tbsCertificate header 4 to 7. The [0] tag A0 is at 8, and the version
  // value of 02 01 02 is at 12.
  ASSERT_EQ(0x30, file[0]);
  ASSERT_EQ(0x82, file[1]);
  ASSERT_EQ(Hex("30 82 01 B1 A0 03 02 01 02"), Bytes(file.begin() + 4, file.begin() + 13));
  struct Case {
    const char* what;
    size_t offset;  // where the patch goes, from the start of the file
    Bytes patch;
    uint32_t code;
  } cases[] = {
      {"version 1 (value 0)", 12, {0x00}, E_BAD_VALUE},
      {"version 2 (value 1)", 12, {0x01}, E_BAD_VALUE},
      {"the version field missing: [0] turned into [4]", 8, {0xA4}, E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that every decode sees a single change.
    Bytes patched = file;
    std::memcpy(patched.data() + c.offset, c.patch.data(), c.patch.size());
    Ref<IElement> element(New<Certificate>());
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, element->Decode(patched.data(), static_cast<uint32_t>(patched.size()), &consumed));
  }
  // Short input at every length answers without reading past it.
  for (size_t length = 0; length < file.size(); length += 7) {
    Ref<IElement> element(New<Certificate>());
    uint32_t consumed = 0;
    uint32_t rc = element->Decode(file.data(), static_cast<uint32_t>(length), &consumed);
    EXPECT_TRUE(rc == E_TRUNCATED || rc == E_BAD_VALUE) << length << ": " << rc;
  }
}

// Every octet of a real certificate replaced in turn: each decode answers a code, and what
// decodes can be read and written again.
TEST_F(Certificates, MutatedInputNeverBreaksTheReader) {
  Bytes file = ReadSharedFile("fixtures/real/certs/diia-test-kep.der");
  ASSERT_FALSE(file.empty());
  int decoded = 0;
  for (size_t offset = 0; offset < file.size(); ++offset) {
    // Three variants per octet: all bits clear, all bits set, and the lowest bit flipped. The flip
    // always changes the octet; the other two leave the copy unchanged where the file already
    // holds that value.
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(file[offset] ^ 0x01)}) {
      Bytes mutated = file;
      mutated[offset] = value;
      Ref<IElement> element(New<Certificate>());
      uint32_t consumed = 0;
      // A refusal is a valid answer here whatever its code; only the inputs that decode go on to
      // the reading calls.
      if (element->Decode(mutated.data(), static_cast<uint32_t>(mutated.size()), &consumed) != E_OK) continue;
      ++decoded;
      // A mutated outer length may end the certificate early, so fewer octets than given may be
      // consumed, but never more.
      ASSERT_LE(consumed, mutated.size());
      Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
      // The codes of Encode and FindExtensionIndex are ignored on purpose: a mutated value may be
      // refused, and the point is that the calls return.
      uint32_t n = 0;
      element->Encode(nullptr, &n);
      int32_t length = 0;
      // The buffer is sized and filled only if the size query succeeds, since the length means
      // nothing after a refusal.
      if (certificate->GetSubject(nullptr, &length) == E_OK) {
        std::u16string text(static_cast<size_t>(length), u'\0');
        certificate->GetSubject(&text[0], &length);
      }
      int32_t index = 0;
      certificate->FindExtensionIndex("2.5.29.17", &index);
    }
  }
  EXPECT_GT(decoded, 0) << "some changes (inside values) still decode";
}

// Validity years 1950..2049 round trip; a GeneralizedTime validity and a key that is a
// SEQUENCE inside the BIT STRING do not decode.
TEST_F(Certificates, ValidityAndKeyForms) {
  Ref<IElement> element(New<Certificate>());
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  const uint8_t serial = 0x2A;
  certificate->SetSerialNumber(&serial, 1);
  Ref<IElement> algorithm(New<AlgorithmIdentifier>());
  Query<IAlgorithmIdentifier>(algorithm.get(), IID_ALGORITHM_IDENTIFIER)->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  ASSERT_EQ(E_OK, certificate->SetSignatureAlgorithm(algorithm.get()));
  ASSERT_EQ(E_OK, certificate->SetPublicKeyAlgorithm(algorithm.get()));
  // The third field is the day of the week, left at 0. The two years are the ends of what UTCTime
  // can carry: two-digit years from 50 to 99 mean 19xx and those from 00 to 49 mean 20xx.
  Time t2049 = {2049, 12, 0, 31, 23, 59, 59, 0};
  Time t1950 = {1950, 1, 0, 1, 0, 0, 0, 0};
  ASSERT_EQ(E_OK, certificate->SetValidity(&t1950, &t2049));
  Bytes der = Encoded(element.get());
  ASSERT_FALSE(der.empty());
  Ref<IElement> back(New<Certificate>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Time a = {}, b = {};
  Query<ICertificate>(back.get(), IID_CERTIFICATE)->GetValidity(&a, &b);
  // Decoding sets the calendar fields; the day of week is not encoded.
  auto same = [](const Time& x, const Time& y) {
    return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour && x.minute == y.minute &&
           x.second == y.second;
  };
  EXPECT_TRUE(same(t1950, a));
  EXPECT_TRUE(same(t2049, b));

  std::string hex = ToHex(der);
  // The hex text spends three characters on each octet, two digits and a space, so a text position
  // divided by 3 is the octet's index.
  size_t at = hex.find("17 0D 35 30 30 31 30 31 30 30 30 30 30 30 5A");  // 500101000000Z
  ASSERT_NE(std::string::npos, at);
  Bytes generalized = der;
  // Changes the tag from UTCTime (17) to GeneralizedTime (18) and leaves length and digits alone,
  // so all enclosing lengths still fit.
  generalized[at / 3] = 0x18;
  EXPECT_EQ(E_BAD_VALUE, back->Decode(generalized.data(), static_cast<uint32_t>(generalized.size()), &consumed))
      << "a GeneralizedTime validity";
  // A key that is not an OCTET STRING inside the BIT STRING (here a SEQUENCE, as RSA keys are)
  // is kept as plain bits and written back as read.
  ASSERT_EQ(E_OK, certificate->SetPublicKey(Hex("AA BB").data(), 16));
  der = Encoded(element.get());
  hex = ToHex(der);
  at = hex.find("03 05 00 04 02 AA BB");
  ASSERT_NE(std::string::npos, at);
  Bytes sequenceKey = der;
  // The match starts at the BIT STRING tag; three octets on, after 03 05 00, stands the inner tag
  // 04. Turning it into 30 gives a SEQUENCE of the same length.
  sequenceKey[at / 3 + 3] = 0x30;
  ASSERT_EQ(E_OK, back->Decode(sequenceKey.data(), static_cast<uint32_t>(sequenceKey.size()), &consumed));
  EXPECT_EQ(ToHex(sequenceKey), ToHex(Encoded(back.get())));
  uint8_t plain[8] = {};
  uint32_t plainBits = 0;
  Ref<ICertificate> reread = Query<ICertificate>(back.get(), IID_CERTIFICATE);
  ASSERT_EQ(E_OK, reread->GetPublicKey(plain, &plainBits));
  // All four octets 30 02 AA BB are the value now, 4 * 8 = 32 bits. With the OCTET STRING inside,
  // the wrapper is removed and only the 16 bits of AA BB are returned.
  EXPECT_EQ(32u, plainBits);
  EXPECT_EQ("30 02 AA BB", ToHex(Bytes(plain, plain + 4)));

  Time t2050 = {2050, 1, 0, 1, 0, 0, 0, 0};
  Time t1949 = {1949, 12, 0, 31, 0, 0, 0, 0};
  EXPECT_EQ(E_INVALID_ARG, certificate->SetValidity(&t1950, &t2050)) << "UTCTime cannot carry 2050";
  EXPECT_EQ(E_INVALID_ARG, certificate->SetValidity(&t1949, &t2049));
  certificate->GetValidity(&a, &b);
  EXPECT_TRUE(same(t1950, a) && same(t2049, b)) << "a refused pair changes neither time";
}

TEST_F(Certificates, NewCertificateAndAccessors) {
  Ref<IElement> element(New<Certificate>());
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  uint32_t n = 0;
  // A new certificate has its validity filled in but no algorithm OIDs, so even the size query is
  // refused.
  EXPECT_EQ(E_ABSENT, element->Encode(nullptr, &n)) << "no algorithm OIDs yet";
  Time a = {}, b = {};
  ASSERT_EQ(E_OK, certificate->GetValidity(&a, &b));
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << "both times are the construction time";
  EXPECT_EQ(0, a.milliseconds);
  EXPECT_EQ(E_INVALID_ARG, certificate->GetValidity(&a, nullptr));
  EXPECT_EQ(E_INVALID_ARG, certificate->SetValidity(nullptr, &b));

  // Unique ids: absent until set, independent of each other.
  uint32_t bits = 0;
  EXPECT_EQ(E_NOT_FOUND, certificate->GetIssuerUniqueId(nullptr, &bits));
  const uint8_t id[2] = {0xA5, 0x03};
  // Ten bits take two octets, and the count comes back as 10. Unique ids keep their exact bit
  // count, unlike the public key further down, which is rounded up to whole octets.
  EXPECT_EQ(E_OK, certificate->SetSubjectUniqueId(id, 10));
  EXPECT_EQ(E_NOT_FOUND, certificate->GetIssuerUniqueId(nullptr, &bits));
  uint8_t out[2] = {};
  EXPECT_EQ(E_OK, certificate->GetSubjectUniqueId(out, &bits));
  EXPECT_EQ(10u, bits);
  EXPECT_EQ(0xA5, out[0]);
  // Null data with a non-zero count is an error here, whereas SetBits on a bare BIT STRING takes
  // it as a request to empty the value.
  EXPECT_EQ(E_INVALID_ARG, certificate->SetIssuerUniqueId(nullptr, 8));
  EXPECT_EQ(E_NOT_FOUND, certificate->GetIssuerUniqueId(nullptr, &bits)) << "a refused set marks nothing present";
  EXPECT_EQ(E_OK, certificate->RemoveSubjectUniqueId());
  EXPECT_EQ(E_NOT_FOUND, certificate->GetSubjectUniqueId(nullptr, &bits));

  // Key and signature octets.
  const uint8_t key[3] = {1, 2, 3};
  EXPECT_EQ(E_OK, certificate->SetPublicKey(key, 20));
  EXPECT_EQ(E_OK, certificate->GetPublicKey(nullptr, &bits));
  EXPECT_EQ(24u, bits) << "(20 + 7) / 8 octets, eight bits each";
  EXPECT_EQ(E_INVALID_ARG, certificate->SetSignature(nullptr, 16));

  // Only an AlgorithmIdentifier with tag word 0 can be an algorithm.
  Ref<IElement> notAlgorithm(New<AsnBoolean>());
  EXPECT_EQ(E_INVALID_ARG, certificate->SetSignatureAlgorithm(notAlgorithm.get()));
  EXPECT_EQ(E_INVALID_ARG, certificate->SetPublicKeyAlgorithm(nullptr));
  Ref<IElement> tagged(New<AlgorithmIdentifier>());
  // The object has the right class, so the non-zero tag word is the only reason left for the
  // refusal that follows.
  tagged->SetTag(0x180);
  EXPECT_EQ(E_INVALID_ARG, certificate->SetSignatureAlgorithm(tagged.get()));

  // Extensions: written only when there is one.
  Ref<IElement> algorithm(New<AlgorithmIdentifier>());
  Query<IAlgorithmIdentifier>(algorithm.get(), IID_ALGORITHM_IDENTIFIER)->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  certificate->SetSignatureAlgorithm(algorithm.get());
  certificate->SetPublicKeyAlgorithm(algorithm.get());
  // Kept as the reference: after an extension is added and removed again, the encoding must return
  // to exactly this text.
  std::string without = ToHex(Encoded(element.get()));
  // A3 is the tag of the [3] field that wraps the extensions. Nothing else set in this certificate
  // yields that octet, so a plain text search is enough.
  EXPECT_EQ(std::string::npos, without.find("A3 ")) << without;
  Ref<IElement> extension(New<Extension>());
  Ref<IExtension> view = Query<IExtension>(extension.get(), IID_EXTENSION);
  view->SetExtnId("2.5.29.15");
  const uint8_t usage[4] = {0x03, 0x02, 0x01, 0x06};
  view->SetValue(usage, 4);
  view->SetCritical(1);
  ASSERT_EQ(E_OK, certificate->AddExtension(view.get()));
  std::string with = ToHex(Encoded(element.get()));
  // The lengths nest: the extension has 5 + 3 + 6 = 14 octets (0E) for OID, critical flag and
  // value, its list 16 (10) and the [3] wrapper 18 (12).
  EXPECT_NE(std::string::npos, with.find("A3 12 30 10 30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 01 06")) << with;
  EXPECT_EQ(E_OK, certificate->RemoveAllExtensions());
  EXPECT_EQ(without, ToHex(Encoded(element.get())));
  // The list is empty again, so index 1 lies beyond its end and there is no item 0 to remove or to
  // get.
  EXPECT_EQ(E_INVALID_ARG, certificate->InsertExtension(view.get(), 1));
  EXPECT_EQ(E_INVALID_ARG, certificate->RemoveExtension(0));
  Ref<IExtension> missing;
  EXPECT_EQ(E_INVALID_ARG, certificate->GetExtension(0, missing.out()));
}

// One identifier in both signature positions encodes alike there; a decode gives each
// position its own object again, so differing positions survive a round trip.
TEST_F(Certificates, SignatureAlgorithmPositions) {
  Ref<IElement> element(New<Certificate>());
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  Ref<IElement> algorithm(New<AlgorithmIdentifier>());
  Ref<IAlgorithmIdentifier> view = Query<IAlgorithmIdentifier>(algorithm.get(), IID_ALGORITHM_IDENTIFIER);
  view->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  const uint8_t serial = 0x2A;
  certificate->SetSerialNumber(&serial, 1);
  ASSERT_EQ(E_OK, certificate->SetSignatureAlgorithm(view.get()));
  certificate->SetPublicKeyAlgorithm(view.get());
  Ref<IElement> curve(New<AsnObjectIdentifier>());
  Query<IObjectIdentifier>(curve.get(), IID_OBJECT_IDENTIFIER)->SetText("1.2.804.2.1.1.1.1.3.1.1.2.6");
  // The parameters are set after the certificate was given the identifier. They still appear in
  // the encodings below, because the certificate refers to this object and not to a copy.
  view->SetParametersFrom(curve.get());
  const std::string identifier = "30 1C 06 0B 2A 86 24 02 01 01 01 01 03 01 01 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 06";
  std::string tbs = ToHex(TbsOf(certificate.get()));
  std::string full = ToHex(Encoded(element.get()));
  EXPECT_NE(std::string::npos, tbs.find(identifier));
  // Different first and last positions prove at least two occurrences. The last one is the outer
  // identifier, since it follows the whole of tbsCertificate.
  EXPECT_NE(full.find(identifier), full.rfind(identifier)) << "inside tbsCertificate and after it";

  Ref<IAlgorithmIdentifier> held;
  ASSERT_EQ(E_OK, certificate->GetSignatureAlgorithm(held.out()));
  EXPECT_EQ(view.get(), held.get()) << "the object itself is held";

  // Differing positions: decode must not merge them through a shared object.
  Bytes der = Encoded(element.get());
  std::string hex = ToHex(der);
  size_t last = hex.rfind(identifier);
  Bytes patched = der;
  // The identifier is 30 octets long, so this is its last octet, the final arc of the curve OID.
  // Changing 06 to 07 keeps all lengths.
  patched[last / 3 + Hex(identifier).size() - 1] = 0x07;  // the outer one names curve 7
  uint32_t consumed = 0;
  // Decodes into the same certificate, whose positions share one object at this moment. If the
  // decode filled that object in place, the value read last would overwrite the earlier one and
  // the inner identifier would also name curve 7.
  ASSERT_EQ(E_OK, element->Decode(patched.data(), static_cast<uint32_t>(patched.size()), &consumed));
  EXPECT_EQ(patched, Encoded(element.get()));
}

#ifndef _WIN32
// A certificate built field by field, read by openssl and by pyasn1-modules' RFC 5280 module.
TEST_F(Certificates, BuiltCertificateIsAcceptedByIndependentDecoders) {
  Ref<IElement> element(New<Certificate>());
  Ref<ICertificate> certificate = Query<ICertificate>(element.get(), IID_CERTIFICATE);
  // The leading 00 keeps the INTEGER positive, because 9A has its top bit set. The openssl output
  // checked further down prints the number without it.
  const uint8_t serial[20] = {0x00, 0x9A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,
                              0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02, 0x03};
  ASSERT_EQ(E_OK, certificate->SetSerialNumber(serial, 20));
  ASSERT_EQ(E_OK, certificate->SetIssuer(u"O=Тестовий центр;CN=Test CA;Serial=UA-00000000;C=UA;L=Київ"));
  ASSERT_EQ(E_OK, certificate->SetSubject(u"CN=Іван Петренко;SN=Петренко;GivenName=Іван;C=UA;ST=Київська;Title=Директор"));
  Time notBefore = {2024, 3, 0, 1, 10, 0, 0, 0}, notAfter = {2026, 3, 0, 1, 10, 0, 0, 0};
  certificate->SetValidity(&notBefore, &notAfter);

  Ref<IElement> signature(New<AlgorithmIdentifier>());
  Query<IAlgorithmIdentifier>(signature.get(), IID_ALGORITHM_IDENTIFIER)->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  ASSERT_EQ(E_OK, certificate->SetSignatureAlgorithm(signature.get()));
  Ref<IElement> keyAlgorithm(New<AlgorithmIdentifier>());
  Ref<IAlgorithmIdentifier> keyView = Query<IAlgorithmIdentifier>(keyAlgorithm.get(), IID_ALGORITHM_IDENTIFIER);
  keyView->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  Bytes parameters = Hex("30 0F 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 06");
  // AsnAny holds any complete TLV, so parameters already encoded as a SEQUENCE around the curve
  // OID can be passed on without a class of their own.
  Ref<IElement> any(New<AsnAny>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, any->Decode(parameters.data(), static_cast<uint32_t>(parameters.size()), &consumed));
  ASSERT_EQ(E_OK, keyView->SetParametersFrom(any.get()));
  ASSERT_EQ(E_OK, certificate->SetPublicKeyAlgorithm(keyView.get()));
  // The key and the signature below are mere counting patterns. The decoders are asked to parse
  // the certificate, not to verify it.
  uint8_t key[33];
  for (int i = 0; i < 33; ++i) key[i] = static_cast<uint8_t>(0x40 + i);
  ASSERT_EQ(E_OK, certificate->SetPublicKey(key, 8 * 33));

  struct Raw {
    const char* oid;
    int32_t critical;
    // The DER that goes inside the extension's OCTET STRING. For the key usage, 03 02 06 C0 is a
    // BIT STRING with 6 unused bits, so two bits are present and both are set.
    Bytes value;
  } extensions[] = {
      {"2.5.29.15", 1, Hex("03 02 06 C0")},
      {"2.5.29.19", 1, Hex("30 03 01 01 FF")},
      {"2.5.29.14", 0, Hex("04 04 01 02 03 04")},
  };
  for (const Raw& raw : extensions) {
    // This Ref ends with each pass, so the certificate has to hold the added extension itself.
    Ref<IElement> extension(New<Extension>());
    Ref<IExtension> view = Query<IExtension>(extension.get(), IID_EXTENSION);
    view->SetExtnId(raw.oid);
    view->SetCritical(raw.critical);
    view->SetValue(raw.value.data(), static_cast<uint32_t>(raw.value.size()));
    ASSERT_EQ(E_OK, certificate->AddExtension(view.get()));
  }
  uint8_t signatureValue[64];
  for (int i = 0; i < 64; ++i) signatureValue[i] = static_cast<uint8_t>(i * 3 + 1);
  ASSERT_EQ(E_OK, certificate->SetSignature(signatureValue, 8 * 64));
  Bytes der = Encoded(element.get());
  ASSERT_FALSE(der.empty());

  BuildDirFile file(der);
  ASSERT_TRUE(file.ok());
  int status = 0;
  std::string out = RunCommand("openssl version", &status);
  // Without an openssl command its checks are skipped. The Python check further down has no such
  // condition: it needs the interpreter at that path and the pyasn1 modules.
  if (status == 0) {
    out = RunCommand("openssl x509 -inform DER -noout -in " + file.path(), &status);
    EXPECT_EQ(0, status) << out;
    out = RunCommand("openssl x509 -inform DER -noout -serial -dates -in " + file.path(), &status);
    EXPECT_NE(std::string::npos, out.find("serial=9A112233445566778899AABBCCDDEEFF010203")) << out;
    EXPECT_NE(std::string::npos, out.find("notAfter=Mar  1 10:00:00 2026 GMT")) << out;
  }
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1_modules import rfc5280\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "cert, rest = decoder.decode(data, asn1Spec=rfc5280.Certificate())\n"
      "assert not rest and encoder.encode(cert) == data\n"
      "tbs = cert['tbsCertificate']\n"
      "print(int(tbs['version']), len(tbs['extensions']), tbs['extensions'][0]['critical'])\n";
  // BuildDirFile takes octets, so the script text is copied into a vector first. The script gets
  // the certificate's path as its first argument.
  std::vector<uint8_t> scriptBytes(script.begin(), script.end());
  BuildDirFile scriptFile(scriptBytes);
  out = RunCommand("/usr/bin/python3 " + scriptFile.path() + " " + file.path(), &status);
  EXPECT_EQ(0, status) << out;
  // Version 3 is encoded as the value 2. Then come the three extensions added above and the
  // critical flag of the first. The script has by then also asserted that nothing is left over and
  // that its own encoding equals the file.
  EXPECT_EQ("2 3 True\n", out);

  // And the library reads back what it wrote.
  Ref<IElement> back(New<Certificate>());
  ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  // Outside decoders could accept an encoding that this library reads differently, so the octets
  // and the issuer text are compared here as well.
  EXPECT_EQ(der, Encoded(back.get()));
  EXPECT_EQ(std::u16string(u"O=Тестовий центр;CN=Test CA;Serial=UA-00000000;C=UA;L=Київ"),
            NameText(&ICertificate::GetIssuer, Query<ICertificate>(back.get(), IID_CERTIFICATE).get()));
}
#endif

}  // namespace

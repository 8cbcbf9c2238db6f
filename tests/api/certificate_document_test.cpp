// The certificate document as a host uses it (factory key 0x1306): the real certificates
// read field by field and verified, a certificate built and signed from scratch and read
// by independent decoders, the shortcuts, keys and the signing failures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"
#include "support/time_values.h"

using namespace qvx;
using namespace qvx_test;
using qvx_support::SameTime;

namespace {

// NationalCertificates picks its files by this key algorithm, and MakeEncodable names both
// algorithms of a new document with it. Under this short form the document returns the key octets
// in stored order, while longer OIDs below it reverse them, as PublicKeyByteOrderAndLimits checks.
const char kPolynomialOid[] = "1.2.804.2.1.1.1.1.3.1.1";
// The signature algorithm as signing writes it: the polynomial-basis OID, no parameters.
const char* const kSignatureAlgorithmDer = "30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01";

// Objects returned by NewDocument, NewValue, Load and Embedded carry a reference that the test
// must release itself. The helpers that return a value check with EXPECT, because ASSERT can only
// be used in a function returning void, so a failed step is reported and the test goes on.
class CertificateDocumentTest : public ModuleTest {
 protected:
  ICertificateDocument* NewDocument() {
    return Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
  }
  template <class I>
  I* NewValue(uint32_t key, uint32_t iid) {
    return Create<I>(key, iid);
  }
  // The blob only borrows the octets of der for the duration of SetEncoded. The const_cast is
  // needed because Blob has a single mutable pointer for both input and output.
  ICertificateDocument* Load(const Bytes& der) {
    ICertificateDocument* doc = NewDocument();
    Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
    EXPECT_EQ(E_OK, doc->SetEncoded(&blob));
    return doc;
  }
  // Copies the module's blob into a vector and gives the blob back through FreeBlob, so callers
  // own nothing of the module's. When an encoding fails, data stays null and the result is an
  // empty vector.
  Bytes Encoded(ICertificateDocument* doc, uint32_t expectCode = E_OK) {
    Blob blob = {0, nullptr};
    EXPECT_EQ(expectCode, doc->GetEncoded(&blob));
    Bytes out;
    if (blob.data != nullptr) out.assign(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
    return out;
  }
  static std::u16string Subject(ICertificateDocument* doc) { return NameText(doc, false); }
  static std::u16string Issuer(ICertificateDocument* doc) { return NameText(doc, true); }
  // Reads a name in two calls: a null buffer asks for the length, then a second call fills a
  // buffer of that size. The buffer gets one zeroed unit more than reported and the text is cut at
  // its first terminator, so the result is the same whether or not the reported length counts the
  // terminator.
  static std::u16string NameText(ICertificateDocument* doc, bool issuer) {
    int32_t length = 0;
    EXPECT_EQ(E_OK, issuer ? doc->GetIssuer(nullptr, &length) : doc->GetSubject(nullptr, &length));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    EXPECT_EQ(E_OK, issuer ? doc->GetIssuer(&text[0], &length) : doc->GetSubject(&text[0], &length));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  static ICertificate* Embedded(ICertificateDocument* doc) {
    ICertificate* c = nullptr;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&c)));
    return c;
  }
  int32_t ExtensionCount(ICertificateDocument* doc) {
    // Starting at -1 keeps a failed call apart from an empty list, which answers 0.
    int32_t n = -1;
    EXPECT_EQ(E_OK, doc->GetExtensionCount(&n));
    return n;
  }

  // Keeps what the module handed to the host (digest input, signature, public record, call counts)
  // and lets a test choose the result codes. It takes effect only after a test passes its services
  // to SetHostServices; without that, Sign and Verify answer E_HOST_FAILED.
  TestHost host_;
  TestKey key_;
};

// Selects files with the separate DER parser rather than the document under test. A file that does
// not parse is skipped without a report, so the caller must check that enough names came back.
std::vector<std::string> NationalCertificates() {
  std::vector<std::string> names;
  for (const std::string& name : ListShared("fixtures/real/certs", ".der")) {
    der::Certificate c;
    if (der::Parse(ReadShared(name), &c) && c.keyAlgorithm == kPolynomialOid) names.push_back(name);
  }
  return names;
}

// Reads UTCTime text of the form YYMMDDHHMMSS; the text must have at least 12 digits, since
// nothing checks its length. For example, 491231235959Z becomes 31 December 2049, 23:59:59. Fields
// that are not assigned here stay zero.
Time TimeOfUtc(const std::string& text) {
  auto two = [&](size_t i) { return static_cast<uint16_t>((text[i] - '0') * 10 + (text[i + 1] - '0')); };
  Time t = {};
  uint16_t yy = two(0);
  // The two-digit year pivots at 50: 49 gives 2049 and 50 gives 1950. This is the same 1950 to
  // 2049 window that ValidityYearsUtcTimeCanCarry expects the setters to enforce.
  t.year = static_cast<uint16_t>(yy < 50 ? 2000 + yy : 1900 + yy);
  t.month = two(2);
  t.day = two(4);
  t.hour = two(6);
  t.minute = two(8);
  t.second = two(10);
  return t;
}

// The octets inside the BIT STRING's OCTET STRING (the national key and signature form).
Bytes WrappedOctets(const Bytes& bitStringContent) {
  // The first content octet of a BIT STRING counts its unused bits and has to be dropped before
  // the inner OCTET STRING can be parsed. From the content 00 04 42 and 66 more octets, this
  // leaves 04 42 and the 66, and the result is those 66. The content must not be empty.
  Bytes inner(bitStringContent.begin() + 1, bitStringContent.end());
  der::Tlv t = der::Root(inner);
  return der::Content(inner, t);
}

// The registered OIDs of the shortcut rows, in slot order.
struct ShortcutRow {
  // Used only in failure messages; the match against a certificate goes by oid.
  const char* name;
  const char* oid;
};
// The position in this table is the row number that ShortcutGet switches on and that kRefused
// stores, and the real-certificate test treats rows 0 and 9 specially. Moving or inserting a row
// means changing all of these together.
const ShortcutRow kRows[] = {
    {"AuthorityKeyIdentifier", "2.5.29.35"},   {"BasicConstraints", "2.5.29.19"},
    {"CertificatePolicies", "2.5.29.32"},      {"CrlDistributionPoints", "2.5.29.31"},
    {"BitMapExtension", "1.3.6.1.4.1.99999.1.1.3.2"}, {"PrivateKeyIdentifier", "1.3.6.1.4.1.99999.1.1.3.3"},
    {"ExtKeyUsage", "2.5.29.37"},              {"IssuerAltName", "2.5.29.18"},
    {"SubjectDirectoryAttributes", "2.5.29.9"}, {"KeyUsage", "2.5.29.15"},
    {"PrivateKeyUsagePeriod", "2.5.29.16"},    {"QcStatements", "1.3.6.1.5.5.7.1.3"},
    {"SubjectAltName", "2.5.29.17"},           {"SubjectKeyIdentifier", "2.5.29.14"},
};

// The shortcut get of row i, through the document's table as a host calls it.
uint32_t ShortcutGet(ICertificateDocument* doc, int row, IUnknown** out) {
  // Each getter has its own interface type for the result, so the address of the caller's pointer
  // is recast per case. The caller then releases whatever came back through IUnknown.
  void** out_ = reinterpret_cast<void**>(out);
  switch (row) {
    case 0: return doc->GetAuthorityKeyIdentifier(reinterpret_cast<IKeyIdentifier**>(out_));
    case 1: return doc->GetBasicConstraints(reinterpret_cast<IBasicConstraints**>(out_));
    case 2: return doc->GetCertificatePolicies(reinterpret_cast<ICertificatePolicies**>(out_));
    case 3: return doc->GetCrlDistributionPoints(reinterpret_cast<ICRLDistributionPoints**>(out_));
    // The bit map is returned as octets and a bit count, not as an object. The octets are dropped
    // here, only the result code matters, and out is set to null so that the caller has nothing to
    // release.
    case 4: {
      uint8_t map[76];
      int32_t bits = 0;
      *out = nullptr;
      return doc->GetBitMapExtension(map, &bits);
    }
    case 5: return doc->GetPrivateKeyIdentifier(reinterpret_cast<IKeyIdentifier**>(out_));
    case 6: return doc->GetExtKeyUsage(reinterpret_cast<IExtKeyUsage**>(out_));
    case 7: return doc->GetIssuerAltName(reinterpret_cast<IGeneralNames**>(out_));
    case 8: return doc->GetSubjectDirectoryAttributes(reinterpret_cast<ISubjectDirectoryAttributes**>(out_));
    case 9: return doc->GetKeyUsage(reinterpret_cast<IKeyUsage**>(out_));
    case 10: return doc->GetPrivateKeyUsagePeriod(reinterpret_cast<IPrivateKeyUsagePeriod**>(out_));
    case 11: return doc->GetQcStatements(reinterpret_cast<IQCStatements**>(out_));
    case 12: return doc->GetSubjectAltName(reinterpret_cast<IGeneralNames**>(out_));
    // Row 13 lands here, and so would a number outside the table, so callers must stay within 0 to
    // 13.
    default: return doc->GetSubjectKeyIdentifier(reinterpret_cast<IKeyIdentifier**>(out_));
  }
}

// Real extensions whose value the registered class refuses (the get passes on its code): an
// authority key identifier written as a bare OCTET STRING.
struct Refusal {
  // Compared with the end of the path, because the listed names include their directory.
  const char* file;
  // Index into kRows of the shortcut expected to fail with E_BAD_VALUE.
  int row;
};
const Refusal kRefused[] = {
    {"selfsigned-curve6.der", 0},
    {"selfsigned-enc-curve9.der", 0},
};

bool Refused(const std::string& name, int row) {
  for (const Refusal& r : kRefused) {
    // The length test has to come first: with a name shorter than the file, the unsigned
    // subtraction in the compare would wrap to a huge position and std::string::compare would
    // throw.
    if (r.row == row && name.size() >= std::strlen(r.file) &&
        name.compare(name.size() - std::strlen(r.file), std::string::npos, r.file) == 0) {
      return true;
    }
  }
  return false;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list) {
    if (s == item) return true;
  }
  return false;
}

TEST_F(CertificateDocumentTest, InterfacesAndSlots) {
  ICertificateDocument* doc = NewDocument();
  ASSERT_NE(nullptr, doc);
  // All of these ids must give the very same pointer, so a host may keep using one table whichever
  // version it asked for. Each successful query adds a reference, which is released inside the
  // loop.
  for (uint32_t iid : {IID_UNKNOWN, IID_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT_2, IID_CERTIFICATE_DOCUMENT_3,
                       IID_CERTIFICATE_DOCUMENT_4}) {
    void* out = nullptr;
    EXPECT_EQ(E_OK, doc->QueryInterface(iid, &out)) << iid;
    EXPECT_EQ(static_cast<void*>(doc), out) << iid;
    static_cast<IUnknown*>(out)->Release();
  }
  ICertificate* certificate = Embedded(doc);
  // ICertificate sits at another address inside the object, so it can be reached only through
  // QueryInterface and never by casting the document pointer.
  EXPECT_NE(static_cast<void*>(doc), static_cast<void*>(certificate));
  int32_t count = -1;
  EXPECT_EQ(E_OK, certificate->GetExtensionCount(&count)) << "the embedded interface works";
  certificate->Release();
  // A non-null start value proves that a refused query clears the output instead of leaving it
  // alone.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, doc->QueryInterface(IID_EXTENSION_DOCUMENT, &out));
  EXPECT_EQ(nullptr, out);

  // A host calls the table by slot number: the reserved slots take one argument, the table
  // has 75 slots.
  using OneArgument = uint32_t(QVX_CALL*)(void*, void*);
  using NoArgument = uint32_t(QVX_CALL*)(void*);
  // Reads the function table through the object's first pointer, the way a binary host does. The
  // numbers below therefore pin the declaration order of the interface: a method inserted or moved
  // there shifts the slots and breaks existing callers even though everything still compiles.
  void** table = *reinterpret_cast<void***>(doc);
  int marker = 0;
  for (int slot : {10, 12, 16, 18}) {
    EXPECT_EQ(E_NOT_SUPPORTED, reinterpret_cast<OneArgument>(table[slot])(doc, &marker)) << "slot " << slot;
  }
  // On a document without extensions, removing all of them succeeds, while the two removals of a
  // single type below answer E_NOT_FOUND. The different codes also help to show that the right
  // slot was reached.
  EXPECT_EQ(E_OK, reinterpret_cast<NoArgument>(table[32])(doc)) << "slot 32: RemoveAllExtensions";
  EXPECT_EQ(E_NOT_FOUND, reinterpret_cast<NoArgument>(table[74])(doc)) << "slot 74: RemoveSubjectKeyIdentifier";
  EXPECT_EQ(E_NOT_FOUND, reinterpret_cast<NoArgument>(table[35])(doc)) << "slot 35: RemoveAuthorityKeyIdentifier";
  doc->Release();
}

TEST_F(CertificateDocumentTest, RealCertificatesFieldByField) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  // The signature record compared further down is 152 octets long: the signature itself followed
  // by zeros.
  host_.verifySignatureLength = 152;
  std::vector<std::string> names = NationalCertificates();
  // Without this check a missing fixture directory would leave the loop empty and the test would
  // pass having checked nothing.
  ASSERT_GE(names.size(), 5u) << "the real certificates were found";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Bytes file = ReadShared(name);
    der::Certificate c;
    ASSERT_TRUE(der::Parse(file, &c));
    ICertificateDocument* doc = Load(file);
    EXPECT_EQ(file, Encoded(doc)) << "byte for byte";

    EXPECT_NE(std::u16string::npos, Subject(doc).find(u"=")) << "the subject has attributes";
    EXPECT_FALSE(Issuer(doc).empty());

    uint8_t serial[20];
    // The 0xEE fill makes any octet the getter fails to write show up in the comparison of all 20.
    std::memset(serial, 0xEE, sizeof serial);
    ASSERT_LE(c.serial.size(), 20u);
    ASSERT_EQ(E_OK, doc->GetSerialNumber(serial));
    // The 20-octet record holds the serial number right-aligned and sign-extended, as an ASN.1
    // INTEGER is signed. A 16-octet serial starting with 3A gets four 00 octets in front, and one
    // starting with 9A gets four FF octets.
    Bytes expect(20 - c.serial.size(), (c.serial[0] & 0x80) ? 0xFF : 0x00);
    expect.insert(expect.end(), c.serial.begin(), c.serial.end());
    EXPECT_EQ(expect, Bytes(serial, serial + 20));

    Time notBefore, notAfter;
    ASSERT_EQ(E_OK, doc->GetValidity(&notBefore, &notAfter));
    EXPECT_TRUE(SameTime(TimeOfUtc(c.notBefore), notBefore)) << c.notBefore;
    EXPECT_TRUE(SameTime(TimeOfUtc(c.notAfter), notAfter)) << c.notAfter;

    uint8_t key[76];
    uint32_t bits = 0;
    IDstu4145Params* params = nullptr;
    ASSERT_EQ(E_OK, doc->GetPublicKey(key, &bits, &params));
    Bytes stored = WrappedOctets(c.keyBits);
    // The bit count is derived from whole stored octets, not from the degree of the curve: a
    // 33-octet key reports 264 bits.
    EXPECT_EQ(stored.size() * 8, bits);
    EXPECT_EQ(stored, Bytes(key, key + stored.size())) << "stored order under the short algorithm form";
    // The getter fills the whole 76-octet record, so a 33-octet key must be followed by 43 zero
    // octets.
    EXPECT_EQ(Bytes(76 - stored.size(), 0), Bytes(key + stored.size(), key + 76)) << "zero-filled";
    IElement* paramsElement = nullptr;
    ASSERT_EQ(E_OK, params->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&paramsElement)));
    EXPECT_EQ(c.keyParameters, EncodeOf(paramsElement));
    int32_t named = -1;
    EXPECT_EQ(E_OK, params->IsNamedCurve(&named));
    // GetCurve is tried only where the parameters spell the curve out instead of naming it by OID.
    if (named == 0) {
      CurveParams curve;
      CurvePointAndOrder point;
      EXPECT_EQ(E_OK, params->GetCurve(&curve, &point, nullptr)) << "explicit ECBinary";
    }
    paramsElement->Release();
    params->Release();

    // Every shortcut get: present extensions give their values, absent ones E_NOT_FOUND,
    // apart from the two with a fallback.
    int present = 0;
    // The bound is the number of rows in kRows and has to grow with it.
    for (int row = 0; row < 14; ++row) {
      IUnknown* value = nullptr;
      uint32_t rc = ShortcutGet(doc, row, &value);
      bool has = Contains(c.extensionOids, kRows[row].oid);
      // Two gets can succeed without their extension: the authority key identifier (row 0) answers
      // with the subject's when there is one, and key usage (row 9) answers with a default value
      // in every case.
      bool fallback = (row == 0 && Contains(c.extensionOids, "2.5.29.14")) || row == 9;
      // The refusal has to be tested first, because the extension is present in those files too
      // and the next branch would expect E_OK.
      if (has && Refused(name, row)) {
        EXPECT_EQ(E_BAD_VALUE, rc) << kRows[row].name;
      } else if (has || fallback) {
        EXPECT_EQ(E_OK, rc) << kRows[row].name;
        // Adds 1 only for an extension that is really there. Answers from a fallback are left out,
        // so the check after the loop cannot be met by defaults alone.
        present += has;
      } else {
        EXPECT_EQ(E_NOT_FOUND, rc) << kRows[row].name;
      }
      if (value != nullptr) value->Release();
    }
    EXPECT_GT(present, 0);
    // The fallback gets build their answer without adding an extension to the certificate.
    EXPECT_EQ(static_cast<int32_t>(c.extensionOids.size()), ExtensionCount(doc)) << "reading changed nothing";

    // Verify hands the host the original to-be-signed octets and the signature.
    host_.digestInput.clear();
    // The distinct leading octets show that the caller's own record reaches the host; an all-zero
    // record could not be told from an untouched buffer.
    uint8_t publicRecord[76] = {1, 2, 3};
    ASSERT_EQ(E_OK, doc->Verify(publicRecord, 0, key_.key()));
    EXPECT_EQ(c.tbs, host_.digestInput);
    EXPECT_EQ(Bytes(key_.hashParameters, key_.hashParameters + 64), host_.digestParameters);
    Bytes signature = WrappedOctets(c.signatureBits);
    ASSERT_LE(signature.size(), 152u);
    // Verify passes a fixed record, so the shorter signature is expected at its start with zeros
    // up to 152 octets.
    Bytes padded = signature;
    padded.resize(152, 0);
    EXPECT_EQ(padded, host_.verifySignature);
    EXPECT_EQ(Bytes(publicRecord, publicRecord + 76), host_.verifyPublic);
    doc->Release();
  }
}

TEST_F(CertificateDocumentTest, RealChainNames) {
  // A certificate's issuer text is its issuer's subject text; a root names itself.
  ICertificateDocument* root = Load(ReadShared("fixtures/real/certs/cao-root-2020.der"));
  ICertificateDocument* ca = Load(ReadShared("fixtures/real/certs/diia-ca.der"));
  ICertificateDocument* user = Load(ReadShared("fixtures/real/certs/diia-test-sign.der"));
  EXPECT_EQ(Subject(root), Issuer(root));
  EXPECT_EQ(Subject(root), Issuer(ca));
  EXPECT_EQ(Subject(ca), Issuer(user));
  // Guards the equalities above: a getter that returned one and the same text for every
  // certificate would satisfy them all.
  EXPECT_NE(Subject(ca), Subject(user));
  user->Release();
  ca->Release();
  root->Release();
}

TEST_F(CertificateDocumentTest, VerifyFailures) {
  Bytes file = ReadShared("fixtures/real/certs/diia-ca.der");
  ICertificateDocument* doc = Load(file);
  uint8_t publicRecord[76] = {};
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key())) << "no host services";

  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  // The host's own code is not passed on; a failing verify or digest callback becomes
  // E_HOST_FAILED.
  host_.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key()));
  // Each injected failure is cleared before the next one is set, so that only one cause is active
  // for each expected code.
  host_.verifyResult = 0;
  host_.digestResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key_.key()));
  host_.digestResult = 0;
  key_.recordsResult = 0x77;
  // Unlike a host failure, a failure of the key object reaches the caller unchanged.
  EXPECT_EQ(0x77u, doc->Verify(publicRecord, 0, key_.key())) << "the key's failure";
  key_.recordsResult = 0;
  EXPECT_EQ(E_INVALID_ARG, doc->Verify(publicRecord, 0, nullptr));

  // A foreign signature algorithm is refused before the key or the host is asked.
  ICertificate* certificate = Embedded(doc);
  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, certificate->GetSignatureAlgorithm(&algorithm));
  // The algorithm object is a live part of the certificate: changing it here is enough for Verify
  // to see the foreign OID, with no setter called afterwards.
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.840.113549.1.1.5"));
  algorithm->Release();
  // Taken just before the call, these counters show that the refusal happens before the digest,
  // the verification and the key's records are asked for.
  int digests = host_.digestCalls, verifies = host_.verifyCalls, records = key_.recordCalls;
  EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(digests, host_.digestCalls);
  EXPECT_EQ(verifies, host_.verifyCalls);
  EXPECT_EQ(records, key_.recordCalls);
  certificate->Release();
  doc->Release();
}

TEST_F(CertificateDocumentTest, SignFailuresAndBitLength) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  ICertificateDocument* doc = Load(ReadShared("fixtures/real/certs/diia-ca.der"));
  Bytes original = Encoded(doc);
  uint8_t publicRecord[76] = {};
  // The valid range is 1 to 608 bits, as 76 octets hold 608. 609 is the first value past it, and
  // 0x80000000 would turn negative if it were handled as a signed 32-bit number.
  for (uint32_t bits : {0u, 609u, 0x80000000u}) {
    key_.bitLength = bits;
    EXPECT_EQ(E_INVALID_ARG, doc->Sign(publicRecord, 0, key_.key())) << bits;
  }
  // Both counters only go up from zero, so a zero sum means that neither callback ran.
  EXPECT_EQ(0, host_.signCalls + host_.digestCalls) << "the host is not called for such a key";
  // A usable length from here on, so that the failures below come from the cause each one sets up.
  key_.bitLength = 257;
  host_.signResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(publicRecord, 0, key_.key()));
  key_.kindResult = 5;
  // The host is still set to fail at this point, so getting 5 back shows that the key's failure
  // takes precedence over the host's.
  EXPECT_EQ(5u, doc->Sign(publicRecord, 0, key_.key()));
  key_.kindResult = 0;
  EXPECT_EQ(E_INVALID_ARG, doc->Sign(nullptr, 1, key_.key())) << "a wanted public record is missing";
  module_->SetHostServices(nullptr);
  // The host's result is reset and its services are withdrawn, so this E_HOST_FAILED can only come
  // from having no services.
  host_.signResult = 0;
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(publicRecord, 0, key_.key()));

  // The failed signings changed at most the algorithm, never the signature.
  der::Certificate before, after;
  ASSERT_TRUE(der::Parse(original, &before));
  ASSERT_TRUE(der::Parse(Encoded(doc), &after));
  // Only the signature bits are compared, since a failed Sign may already have written the
  // algorithm and the encodings as a whole can differ.
  EXPECT_EQ(before.signatureBits, after.signatureBits);
  doc->Release();
}


#ifndef _WIN32
using qvx_internal::RunCommand;

// A file next to the test binary, inside the build directory.
std::string BuildFile(const std::string& name, const Bytes& contents) {
  // readlink writes no terminator. The zeroed buffer and the one octet held back keep the path
  // terminated.
  char exe[4096] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // Everything after the last slash is cut off, so /b/tests/run gives /b/tests/. The fallback ./x
  // has a slash for the same reason and yields ./, the working directory.
  std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./x");
  std::string path = dir.substr(0, dir.rfind('/') + 1) + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  // A file that cannot be opened is not reported here. The path is returned all the same, and the
  // command that later reads it fails instead.
  if (f != nullptr) {
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
  return path;
}
#endif

// Ascending octets make a reversed, shifted or truncated copy visible, which a constant fill would
// hide. Sequence(0x01, 3) gives 01 02 03, and values wrap past FF.
Bytes Sequence(uint8_t first, size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

TEST_F(CertificateDocumentTest, BuiltFromScratchAndSigned) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  ICertificateDocument* doc = NewDocument();
  // Uses the full 20 octets of the record, and the leading 01 keeps the INTEGER positive without
  // an extra octet.
  Bytes serial = Sequence(0x01, 20);
  ASSERT_EQ(E_OK, doc->SetSerialNumber(serial.data()));
  ASSERT_EQ(E_OK, doc->SetIssuer(u"CN=Test CA;O=Quorvex;C=UA"));
  ASSERT_EQ(E_OK, doc->SetSubject(u"CN=Test Subject;O=Quorvex;L=Київ;C=UA"));
  // The day is the fourth value, after a field left at zero: 2 January 2024, 03:04:05. The end
  // date lies in 2049, the last year a UTCTime can express.
  Time notBefore = {2024, 1, 0, 2, 3, 4, 5, 0}, notAfter = {2049, 12, 0, 31, 23, 59, 59, 0};
  ASSERT_EQ(E_OK, doc->SetValidity(&notBefore, &notAfter));

  IDstu4145Params* params = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, params->SetNamedCurve(1, 6, nullptr));
  // 33 octets are the 264 bits given below; the rest of the 76-octet record is zero, so that it
  // can be compared whole with what GetPublicKey returns.
  Bytes key = Sequence(0x30, 33);
  key.resize(76, 0);
  ASSERT_EQ(E_OK, doc->SetPublicKey(key.data(), 264, params));
  params->Release();

  IKeyUsage* usage = NewValue<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
  ASSERT_EQ(E_OK, usage->SetUsage(KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION));
  ASSERT_EQ(E_OK, doc->SetKeyUsage(usage));
  usage->Release();
  IBasicConstraints* constraints = NewValue<IBasicConstraints>(KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS);
  ASSERT_EQ(E_OK, constraints->SetCA(1));
  ASSERT_EQ(E_OK, constraints->SetPathLength(0));
  ASSERT_EQ(E_OK, doc->SetBasicConstraints(constraints));
  constraints->Release();
  Bytes subjectId = Sequence(0xA0, 32), authorityId = Sequence(0xC0, 32);
  IKeyIdentifier* ski = NewValue<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  ASSERT_EQ(E_OK, ski->SetKeyIdentifier(subjectId.data()));
  ASSERT_EQ(E_OK, doc->SetSubjectKeyIdentifier(ski));
  ski->Release();
  IKeyIdentifier* aki = NewValue<IKeyIdentifier>(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  ASSERT_EQ(E_OK, aki->SetKeyIdentifier(authorityId.data()));
  ASSERT_EQ(E_OK, doc->SetAuthorityKeyIdentifier(aki));
  aki->Release();
  ICertificatePolicies* policies = NewValue<ICertificatePolicies>(KEY_CERTIFICATE_POLICIES, IID_CERTIFICATE_POLICIES);
  ASSERT_EQ(E_OK, policies->AddPolicy("1.2.804.2.1.1.1.2.2"));
  ASSERT_EQ(E_OK, doc->SetCertificatePolicies(policies));
  policies->Release();
  ICRLDistributionPoints* points =
      NewValue<ICRLDistributionPoints>(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS);
  ASSERT_NE(nullptr, points);
  ASSERT_EQ(E_OK, points->AddUrl("http://ca.example.test/full.crl"));
  ASSERT_EQ(E_OK, doc->SetCrlDistributionPoints(points));
  points->Release();
  // One for each of the six setters above; every one of them started from an absent extension and
  // added it.
  EXPECT_EQ(6, ExtensionCount(doc));

  uint8_t publicRecord[76];
  for (int i = 0; i < 76; ++i) publicRecord[i] = static_cast<uint8_t>(i);
  // 257 bits round up to 33 octets. The signature holds two values of that size, 66 octets in all,
  // which the end of the encoded file is checked for below.
  key_.bitLength = 257;
  ASSERT_EQ(E_OK, doc->Sign(publicRecord, 1, key_.key()));
  EXPECT_EQ(Bytes(publicRecord, publicRecord + 76), host_.signPublic);

  Bytes file = Encoded(doc);
  der::Certificate c;
  ASSERT_TRUE(der::Parse(file, &c));
  EXPECT_EQ(c.tbs, host_.digestInput) << "the host digested the to-be-signed part";
  EXPECT_EQ(Hex(kSignatureAlgorithmDer), c.signatureAlgorithm);
  EXPECT_EQ(Hex(kSignatureAlgorithmDer), c.innerAlgorithm) << "both signature algorithm positions";
  // The lengths nest: 66 signature octets are 42 in hex, their OCTET STRING takes 68 with its
  // header, and the octet for unused bits makes 69, which is 45 in hex.
  Bytes signatureTail = Hex("03 45 00 04 42");
  Bytes fill = Sequence(0x5A, 66);
  signatureTail.insert(signatureTail.end(), fill.begin(), fill.end());
  // Keeps the iterator arithmetic on the next line inside the vector when the file is unexpectedly
  // short.
  ASSERT_GE(file.size(), signatureTail.size());
  EXPECT_EQ(signatureTail, Bytes(file.end() - signatureTail.size(), file.end())) << "a 66-octet signature for L = 257";
  EXPECT_EQ(Hex("30 0F 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 06"), c.keyParameters);

#ifndef _WIN32
  int status = 0;
  std::string path = BuildFile("certificate_document_built.der", file);
  // Only probes whether the tool can be run. Where it cannot, the outside check is skipped and the
  // test still passes on its other checks.
  RunCommand("openssl version >/dev/null 2>&1", &status);
  if (status == 0) {
    std::string text = RunCommand("openssl x509 -inform DER -noout -text -in " + path + " 2>&1", &status);
    EXPECT_EQ(0, status) << text;
    EXPECT_NE(std::string::npos, text.find("CN = Test Subject")) << text;
    EXPECT_NE(std::string::npos, text.find("Not After : Dec 31 23:59:59 2049 GMT")) << text;
    EXPECT_NE(std::string::npos, text.find("CA:TRUE, pathlen:0")) << text;
    EXPECT_NE(std::string::npos, text.find("Digital Signature, Non Repudiation")) << text;
    EXPECT_NE(std::string::npos, text.find("URI:http://ca.example.test/full.crl")) << text;
  }
  // Decodes the certificate and each extension value with an independent library and requires that
  // encoding them again gives the same octets, which shows the output is proper DER. An extension
  // type missing from the library's map raises an error, so one added to this certificate must be
  // known there. The printed lines are searched below for the critical flags.
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1_modules import rfc5280\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "cert, rest = decoder.decode(data, asn1Spec=rfc5280.Certificate())\n"
      "assert not rest and encoder.encode(cert) == data\n"
      "for ext in cert['tbsCertificate']['extensions']:\n"
      "    value_type = rfc5280.certificateExtensionsMap[ext['extnID']]\n"
      "    value, rest = decoder.decode(ext['extnValue'], asn1Spec=value_type)\n"
      "    assert not rest and encoder.encode(value) == bytes(ext['extnValue'])\n"
      "    print(ext['extnID'], bool(ext['critical']))\n"
      "print('serial', int(cert['tbsCertificate']['serialNumber']))\n";
  std::string scriptPath = BuildFile("certificate_document_check.py", Bytes(script.begin(), script.end()));
  RunCommand("/usr/bin/python3 -c 'import pyasn1_modules' >/dev/null 2>&1", &status);
  if (status == 0) {
    std::string out = RunCommand("/usr/bin/python3 " + scriptPath + " " + path + " 2>&1", &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.15 True")) << "keyUsage is critical\n" << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.19 False")) << out;
    EXPECT_NE(std::string::npos, out.find("2.5.29.31 False")) << out;
  }
#endif

  // Decoded back, the same fields.
  ICertificateDocument* back = Load(file);
  EXPECT_EQ(file, Encoded(back));
  // The subject was set in the order CN, O, L, C. The text does not keep the order of the input
  // but comes back in a fixed one.
  EXPECT_EQ(u"O=Quorvex;CN=Test Subject;C=UA;L=Київ", Subject(back)) << "attributes in the name text order";
  EXPECT_EQ(Subject(doc), Subject(back));
  EXPECT_EQ(Issuer(doc), Issuer(back));
  uint8_t serialBack[20];
  ASSERT_EQ(E_OK, back->GetSerialNumber(serialBack));
  EXPECT_EQ(serial, Bytes(serialBack, serialBack + 20));
  Time nb, na;
  ASSERT_EQ(E_OK, back->GetValidity(&nb, &na));
  EXPECT_TRUE(SameTime(notBefore, nb));
  EXPECT_TRUE(SameTime(notAfter, na));
  uint8_t keyBack[76];
  uint32_t bits = 0;
  IDstu4145Params* paramsBack = nullptr;
  ASSERT_EQ(E_OK, back->GetPublicKey(keyBack, &bits, &paramsBack));
  EXPECT_EQ(264u, bits);
  EXPECT_EQ(key, Bytes(keyBack, keyBack + 76));
  int32_t basis = -1, index = -1;
  EXPECT_EQ(E_OK, paramsBack->GetNamedCurve(&basis, &index, nullptr));
  EXPECT_EQ(1, basis);
  EXPECT_EQ(6, index);
  paramsBack->Release();
  IKeyUsage* usageBack = nullptr;
  ASSERT_EQ(E_OK, back->GetKeyUsage(&usageBack));
  int32_t bitsOfUsage = 0;
  usageBack->GetUsage(&bitsOfUsage);
  EXPECT_EQ(KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION, bitsOfUsage);
  usageBack->Release();
  IKeyIdentifier* skiBack = nullptr;
  ASSERT_EQ(E_OK, back->GetSubjectKeyIdentifier(&skiBack));
  uint8_t id[32];
  skiBack->GetKeyIdentifier(id);
  EXPECT_EQ(subjectId, Bytes(id, id + 32));
  skiBack->Release();
  ICRLDistributionPoints* pointsBack = nullptr;
  ASSERT_EQ(E_OK, back->GetCrlDistributionPoints(&pointsBack));
  int32_t pointCount = 0;
  pointsBack->GetCount(&pointCount);
  EXPECT_EQ(1, pointCount);
  pointsBack->Release();
  ASSERT_EQ(E_OK, back->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(c.tbs, host_.digestInput);
  back->Release();
  doc->Release();
}

TEST_F(CertificateDocumentTest, ValidityYearsUtcTimeCanCarry) {
  ICertificateDocument* doc = NewDocument();
  ICertificate* certificate = Embedded(doc);
  Time good = {2000, 6, 0, 15, 12, 0, 0, 0};
  // Gives the document a valid period first, so that the opening case, which is refused, has a
  // state to be compared with.
  ASSERT_EQ(E_OK, doc->SetValidity(&good, &good));
  struct Case {
    uint16_t year;
    uint32_t code;
  } cases[] = {{1949, E_INVALID_ARG}, {1950, E_OK}, {1999, E_OK}, {2049, E_OK}, {2050, E_INVALID_ARG}, {0, E_INVALID_ARG}};
  for (const Case& c : cases) {
    Time t = good;
    t.year = c.year;
    Time before, after;
    doc->GetValidity(&before, &after);
    // The tested year is the end of the period here and its start in the next call, so both ends
    // and both interfaces are covered for each year.
    EXPECT_EQ(c.code, doc->SetValidity(&good, &t)) << c.year;
    EXPECT_EQ(c.code, certificate->SetValidity(&t, &good)) << c.year << " through ICertificate";
    Time nb, na;
    doc->GetValidity(&nb, &na);
    if (c.code != E_OK) {
      EXPECT_TRUE(SameTime(before, nb) && SameTime(after, na)) << "a refused time changes nothing";
    } else {
      // The call through ICertificate came last and put the tested year at the start. For 2049 the
      // period then starts after it ends in 2000 and is still accepted: the setters check each
      // time by itself, not their order.
      EXPECT_EQ(c.year, nb.year);
    }
  }
  EXPECT_EQ(E_INVALID_ARG, doc->SetValidity(nullptr, &good));
  certificate->Release();
  doc->Release();
}

TEST_F(CertificateDocumentTest, PublicKeyByteOrderAndLimits) {
  ICertificateDocument* doc = NewDocument();
  IDstu4145Params* params = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, params->SetNamedCurve(0, 1, nullptr));
  Bytes key = Sequence(0x01, 76);
  // The bit count is rounded up to whole octets, (20 + 7) / 8 = 3, and the unused bits are not
  // remembered, so reading back gives 24 bits.
  ASSERT_EQ(E_OK, doc->SetPublicKey(key.data(), 20, params)) << "20 bits: 3 octets";
  uint8_t out[76];
  uint32_t bits = 0;
  IDstu4145Params* got = nullptr;
  ASSERT_EQ(E_OK, doc->GetPublicKey(out, &bits, &got));
  EXPECT_EQ(24u, bits);
  EXPECT_EQ(Hex("01 02 03"), Bytes(out, out + 3));
  EXPECT_EQ(Bytes(73, 0), Bytes(out + 3, out + 76));
  int32_t polynomial = -1;
  got->IsPolynomialBasis(&polynomial);
  EXPECT_EQ(0, polynomial);
  got->Release();

  // The algorithm follows the parameters' basis; the longer forms reverse the key octets.
  ICertificate* certificate = Embedded(doc);
  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, certificate->GetPublicKeyAlgorithm(&algorithm));
  char text[64] = {};
  uint32_t length = 0;
  ASSERT_EQ(E_OK, algorithm->GetAlgorithm(text, &length));
  // Basis 0 in SetNamedCurve gives the OID ending in 2, where basis 1 in the test above gives the
  // one ending in 1.
  EXPECT_STREQ("1.2.804.2.1.1.1.1.3.1.2", text);
  struct Case {
    const char* oid;
    uint32_t code;
    const char* first;
  } cases[] = {
      {"1.2.804.2.1.1.1.1.3.1.1.1.1", E_OK, "03 02 01"}, {"1.2.804.2.1.1.1.1.3.1.2.1.1", E_OK, "03 02 01"},
      {"1.2.804.2.1.1.1.1.3.1.1", E_OK, "01 02 03"},     {"1.2.840.10045.2.1", E_BAD_VALUE, nullptr},
  };
  // The stored octets stay 01 02 03 throughout; only the algorithm OID changes, and with it the
  // order in which GetPublicKey returns them.
  for (const Case& c : cases) {
    ASSERT_EQ(E_OK, algorithm->SetAlgorithm(c.oid));
    EXPECT_EQ(c.code, doc->GetPublicKey(out, &bits, &got)) << c.oid;
    // A refused case has no expected octets to compare and no parameters object to release.
    if (c.code != E_OK) continue;
    EXPECT_EQ(Hex(c.first), Bytes(out, out + 3)) << c.oid;
    got->Release();
  }
  // The loop ended on an OID that is refused by itself. Putting an accepted one back leaves the
  // missing parameters as the only reason for the next failure.
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1"));
  ASSERT_EQ(E_OK, algorithm->RemoveParameters());
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, &got)) << "no parameters";
  algorithm->Release();

  // A key larger than the 76-octet buffer: refused on the way in and on the way out.
  EXPECT_EQ(E_INVALID_ARG, doc->SetPublicKey(key.data(), 609, params));
  // ICertificate takes a key of any of these sizes, as it is not tied to the 76-octet record. The
  // limit shows only when the document's getter has to fit the 77 octets into its record.
  Bytes wide(77, 0x11);
  ASSERT_EQ(E_OK, certificate->SetPublicKey(wide.data(), 77 * 8));
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, &got));
  // 608 bits are exactly the 76 octets of the record, the largest key accepted. The call also
  // restores the parameters removed above.
  ASSERT_EQ(E_OK, doc->SetPublicKey(key.data(), 608, params));
  EXPECT_EQ(E_INVALID_ARG, doc->GetPublicKey(out, &bits, nullptr));

  // Parameters without a curve cannot name the algorithm: nothing changes.
  IDstu4145Params* empty = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  // A 16-bit key is offered over the stored 608-bit one, so the 608 read back below proves that
  // the key was not replaced before the algorithm failed.
  EXPECT_EQ(E_ABSENT, doc->SetPublicKey(Sequence(0x70, 76).data(), 16, empty));
  ASSERT_EQ(E_OK, doc->GetPublicKey(out, &bits, &got));
  EXPECT_EQ(608u, bits);
  got->Release();
  empty->Release();
  certificate->Release();
  params->Release();
  doc->Release();
}

// Adds an extension built by hand (ExtensionDocument, key 0x1314).
void AddRaw(ICertificateDocument* doc, const char* oid, int32_t critical, const std::string& valueHex) {
  void* out = nullptr;
  // A free function has no access to the fixture's module, so it takes its own reference and drops
  // it as soon as the object exists. The ASSERT macros here leave only this function; the calling
  // test goes on.
  IModule* module = nullptr;
  ASSERT_EQ(E_OK, QvxGetInterface(&module));
  ASSERT_EQ(E_OK, module->CreateObject(KEY_EXTENSION_DOCUMENT, IID_EXTENSION, &out));
  module->Release();
  IExtension* extension = static_cast<IExtension*>(out);
  ASSERT_EQ(E_OK, extension->SetExtnId(oid));
  extension->SetCritical(critical);
  Bytes value = Hex(valueHex);
  ASSERT_EQ(E_OK, extension->SetValue(value.data(), static_cast<uint32_t>(value.size())));
  // AddExtension appends without looking for an extension of the same type. That is how the tests
  // get two of one type, which the shortcut setters would avoid by replacing the first.
  ASSERT_EQ(E_OK, doc->AddExtension(extension));
  extension->Release();
}

// Names both algorithms of a new document, so that it encodes.
void MakeEncodable(ICertificateDocument* doc) {
  ICertificate* certificate = nullptr;
  ASSERT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&certificate)));
  IAlgorithmIdentifier* algorithm = nullptr;
  ASSERT_EQ(E_OK, certificate->GetSignatureAlgorithm(&algorithm));
  // This changes the certificate's own algorithm in place. The signature algorithm is then also
  // handed to its setter, while for the public key algorithm the change in place is enough.
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm(kPolynomialOid));
  ASSERT_EQ(E_OK, certificate->SetSignatureAlgorithm(algorithm));
  algorithm->Release();
  ASSERT_EQ(E_OK, certificate->GetPublicKeyAlgorithm(&algorithm));
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm(kPolynomialOid));
  algorithm->Release();
  certificate->Release();
}

// A start value of -1 cannot be mistaken for either flag value, 0 or 1.
int32_t CriticalOf(ICertificateDocument* doc, int32_t index) {
  IExtensionDocument* extension = nullptr;
  EXPECT_EQ(E_OK, doc->GetExtension(index, &extension));
  int32_t critical = -1;
  extension->GetCritical(&critical);
  extension->Release();
  return critical;
}

TEST_F(CertificateDocumentTest, ShortcutRules) {
  ICertificateDocument* doc = NewDocument();
  // Needed because the encoding is compared before and after the refused setters below, and a
  // document without algorithms answers E_ABSENT.
  MakeEncodable(doc);

  // Absent key usage reads as keyCertSign and cRLSign without touching the certificate.
  IKeyUsage* usage = nullptr;
  ASSERT_EQ(E_OK, doc->GetKeyUsage(&usage));
  int32_t bits = 0;
  usage->GetUsage(&bits);
  EXPECT_EQ(0x60, bits);
  EXPECT_EQ(0, ExtensionCount(doc));
  IBasicConstraints* none = nullptr;
  EXPECT_EQ(E_NOT_FOUND, doc->GetBasicConstraints(&none));
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveBasicConstraints());

  // The critical flag: keyUsage is made critical, others keep theirs.
  AddRaw(doc, "2.5.29.15", 0, "03 02 07 80");
  AddRaw(doc, "2.5.29.19", 1, "30 00");
  ASSERT_EQ(E_OK, doc->SetKeyUsage(usage));
  // Setting replaced the value where the extension stood, so it is still at index 0 although
  // another one follows it.
  EXPECT_EQ(1, CriticalOf(doc, 0)) << "keyUsage made critical";
  IBasicConstraints* constraints = NewValue<IBasicConstraints>(KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS);
  constraints->SetCA(1);
  ASSERT_EQ(E_OK, doc->SetBasicConstraints(constraints));
  EXPECT_EQ(1, CriticalOf(doc, 1)) << "an existing flag stays";
  ASSERT_EQ(E_OK, doc->RemoveBasicConstraints());
  // With the old extension gone there is no flag to inherit. The setter appends a new one, which
  // again lands at index 1 because only key usage is left before it.
  ASSERT_EQ(E_OK, doc->SetBasicConstraints(constraints));
  EXPECT_EQ(0, CriticalOf(doc, 1)) << "a new extension is non-critical";
  EXPECT_EQ(2, ExtensionCount(doc));

  // A value that cannot be encoded changes nothing, whether the extension exists or not.
  IDstu4145Params* unencodable = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  // Parameters without a curve cannot be encoded, and the setters accept any object and encode it,
  // so this stands in for a failing value. Basic constraints exist at this point and the QC
  // statements do not, which covers both replacing and adding.
  Bytes before = Encoded(doc);
  EXPECT_EQ(E_ABSENT, doc->SetBasicConstraints(unencodable));
  EXPECT_EQ(E_ABSENT, doc->SetQcStatements(unencodable));
  EXPECT_EQ(2, ExtensionCount(doc));
  EXPECT_EQ(before, Encoded(doc));
  EXPECT_EQ(E_INVALID_ARG, doc->SetQcStatements(nullptr));
  unencodable->Release();

  // Two extensions of one type: the get refuses, set and remove take the first.
  AddRaw(doc, "2.5.29.19", 0, "30 03 01 01 FF");
  EXPECT_EQ(E_BAD_VALUE, doc->GetBasicConstraints(&none));
  // Removing the first match leaves a single extension of the type, so the get that was refused as
  // ambiguous succeeds again.
  ASSERT_EQ(E_OK, doc->RemoveBasicConstraints());
  ASSERT_EQ(E_OK, doc->GetBasicConstraints(&none));
  int32_t ca = 0;
  none->GetCA(&ca);
  EXPECT_EQ(1, ca) << "the second one remained";
  none->Release();

  // The authority key identifier falls back to the subject's.
  IKeyIdentifier* identifier = nullptr;
  // The fallback needs a subject key identifier. With neither extension present, the get reports
  // that nothing was found.
  EXPECT_EQ(E_NOT_FOUND, doc->GetAuthorityKeyIdentifier(&identifier));
  IKeyIdentifier* ski = NewValue<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  Bytes id = Sequence(0x40, 32);
  ski->SetKeyIdentifier(id.data());
  ASSERT_EQ(E_OK, doc->SetSubjectKeyIdentifier(ski));
  ski->Release();
  ASSERT_EQ(E_OK, doc->GetAuthorityKeyIdentifier(&identifier));
  uint8_t got[32];
  identifier->GetKeyIdentifier(got);
  EXPECT_EQ(id, Bytes(got, got + 32));
  identifier->Release();

  // The bit map moves as a map and its bit count.
  Bytes map = Sequence(0x11, 76);
  EXPECT_EQ(E_INVALID_ARG, doc->SetBitMapExtension(map.data(), 609));
  // Counted after the refused 609-bit map, so the single extension added next is measured from
  // there.
  int32_t count = ExtensionCount(doc);
  ASSERT_EQ(E_OK, doc->SetBitMapExtension(map.data(), 608));
  EXPECT_EQ(count + 1, ExtensionCount(doc));
  uint8_t mapBack[76] = {};
  int32_t mapBits = 0;
  ASSERT_EQ(E_OK, doc->GetBitMapExtension(mapBack, &mapBits));
  EXPECT_EQ(608, mapBits);
  EXPECT_EQ(map, Bytes(mapBack, mapBack + 76));
  ASSERT_EQ(E_OK, doc->RemoveBitMapExtension());
  EXPECT_EQ(E_NOT_FOUND, doc->GetBitMapExtension(mapBack, &mapBits));

  constraints->Release();
  usage->Release();
  doc->Release();
}

TEST_F(CertificateDocumentTest, ExtensionAccess) {
  ICertificateDocument* doc = Load(ReadShared("fixtures/real/certs/diia-test-sign.der"));
  int32_t count = ExtensionCount(doc);
  ASSERT_GT(count, 3);
  IExtensionDocument* extension = nullptr;
  ASSERT_EQ(E_OK, doc->GetExtension(0, &extension));
  int32_t known = -1;
  EXPECT_EQ(E_OK, extension->IsKnownType(&known));
  extension->Release();
  // The count itself is the first index out of range, since indexes start at 0.
  EXPECT_EQ(E_INVALID_ARG, doc->GetExtension(count, &extension));

  int32_t index = -1, byOid = -1;
  ASSERT_EQ(E_OK, doc->FindExtensionIndexById(EXT_KEY_USAGE, &index));
  ASSERT_EQ(E_OK, doc->FindExtensionIndex("2.5.29.15", &byOid));
  EXPECT_EQ(index, byOid);
  ASSERT_EQ(E_OK, doc->FindExtensionById(EXT_KEY_USAGE, &extension));
  uint32_t id = 0;
  EXPECT_EQ(E_OK, extension->GetTypeId(&id));
  EXPECT_EQ(static_cast<uint32_t>(EXT_KEY_USAGE), id);
  extension->Release();
  ASSERT_EQ(E_OK, doc->FindExtension("2.5.29.15", &extension));
  extension->Release();
  // An id that names no extension type is an invalid argument, whereas a known type that the
  // certificate lacks, such as the CRL number below, gives E_NOT_FOUND. Callers can tell a wrong
  // id from an absent extension.
  EXPECT_EQ(E_INVALID_ARG, doc->FindExtensionById(0x1299, &extension)) << "not a registry id";
  EXPECT_EQ(E_INVALID_ARG, doc->RemoveExtensionById(0x1100));
  EXPECT_EQ(E_NOT_FOUND, doc->FindExtensionIndexById(EXT_CRL_NUMBER, &index));
  EXPECT_EQ(E_NOT_FOUND, doc->FindExtension("1.2.3.4", &extension));

  // Only extension documents join the list.
  IKeyUsage* notAnExtension = NewValue<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
  // The object is valid but is not an extension. The count checked below shows that neither this
  // nor the null pointer added anything.
  EXPECT_NE(E_OK, doc->AddExtension(notAnExtension));
  notAnExtension->Release();
  EXPECT_EQ(E_INVALID_ARG, doc->AddExtension(nullptr));
  EXPECT_EQ(count, ExtensionCount(doc));

  ASSERT_EQ(E_OK, doc->RemoveExtensionById(EXT_KEY_USAGE));
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveExtensionById(EXT_KEY_USAGE));
  ASSERT_EQ(E_OK, doc->RemoveExtensionByOid("2.5.29.14"));
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveExtensionByOid("2.5.29.14"));
  EXPECT_EQ(count - 2, ExtensionCount(doc));
  ASSERT_EQ(E_OK, doc->RemoveAllExtensions());
  der::Certificate c;
  ASSERT_TRUE(der::Parse(Encoded(doc), &c));
  EXPECT_TRUE(c.extensionOids.empty()) << "no [3] field without extensions";

  // A length with null data is refused before anything is read; the document keeps its content.
  Blob bad = {5, nullptr};
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(&bad));
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(nullptr));
  EXPECT_EQ(E_INVALID_ARG, doc->GetEncoded(nullptr));
  doc->Release();

  // A new document cannot be encoded until its algorithms are set.
  ICertificateDocument* fresh = NewDocument();
  // The blob starts with values that are not zero so that the checks below prove a failed
  // GetEncoded resets both fields. The pointer is only a marker and must never be read or freed.
  Blob blob = {7, reinterpret_cast<uint8_t*>(1)};
  EXPECT_EQ(E_ABSENT, fresh->GetEncoded(&blob));
  EXPECT_EQ(nullptr, blob.data);
  EXPECT_EQ(0u, blob.length);
  fresh->Release();
}

}  // namespace

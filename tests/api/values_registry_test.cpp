// The registry path as a host takes it: an extension or attribute document hands out the
// typed value of every registered type under its registered interface id, also for the
// extensions of the real certificates of the national PKI.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/fixture.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// Sets, reads and rewrites extension and attribute values through the document interfaces, then
// compares interface pointers and DER bytes. Two table-driven tests give a fresh document an OID
// and a short encoding, ask for the typed value and expect the listed interface and the same
// octets back. A third test cuts the extensions out of certificate fixtures with a small DER
// walker, decodes them into extension documents and passes the typed values on to checks of their
// content. The helpers of the fixture class borrow the typed pointer, so the test that received it
// still has to release it.
class ValueRegistry : public ModuleTest {
 protected:
  // The document's typed value, queried back under iid: both must be the same interface.
  void ExpectTypedAs(void* typed, uint32_t iid) {
    // The comparison is on raw addresses, so typed must be exactly the pointer that iid yields,
    // not just another interface of the same object. The extra reference is dropped here, which
    // leaves the caller's own untouched.
    void* again = nullptr;
    ASSERT_EQ(E_OK, static_cast<IUnknown*>(typed)->QueryInterface(iid, &again));
    EXPECT_EQ(typed, again);
    static_cast<IUnknown*>(again)->Release();
  }
  Bytes EncodingOf(void* typed) {
    IElement* element = nullptr;
    EXPECT_EQ(E_OK, static_cast<IUnknown*>(typed)->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
    // EXPECT_EQ does not stop the helper, so a missing element interface returns empty bytes, and
    // the caller's comparison with a non-empty encoding then fails instead of crashing.
    if (element == nullptr) return Bytes();
    Bytes out = EncodeOf(element);
    element->Release();
    return out;
  }
  Bytes BlobOf(Blob* blob) {
    // The bytes are copied before FreeBlob, because blob->data must not be read afterwards. The
    // caller must not free the blob a second time.
    Bytes out(blob->data, blob->data + blob->length);
    module_->FreeBlob(blob);
    return out;
  }
};

// The nested lengths depend on each other: each half is 2 + 17 = 19 octets, and two of them make
// the 38 (hex 26) in the outer header. An edit to one half has to be carried outwards.
const char* kPeriod =
    "30 26 A0 11 18 0F 32 30 31 36 31 31 30 32 32 32 30 30 30 30 5A "
    "A1 11 18 0F 32 30 31 38 31 31 30 32 32 32 30 30 30 30 5A";
const char* kTime = "18 0F 32 30 32 31 30 33 30 34 30 35 30 36 30 37 5A";
// Four content octets grow by a two-octet header at each level: 4, 6, 8, 10, 12, which are the
// lengths 04, 06, 08, 0A and 0C read from the inside out.
const char* kPoints = "30 0C 30 0A A0 08 A0 06 86 04 68 74 74 70";
const char* kReference = "30 11 30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41 02 01 05";
const char* kPurposes = "30 0A 06 08 2B 06 01 05 05 07 03 08";

struct RegisteredCase {
  const char* oid;
  uint32_t iid;  // the registered value interface id
  // Must be the exact DER the value writes, since the test compares octet for octet after decoding
  // and encoding again.
  const char* der;
};

// The same octets 30 00 stand under several OIDs with different interfaces, so the OID and not the
// content has to select the type. The reverse also occurs: a SEQUENCE and a bare OCTET STRING both
// answer IID_KEY_IDENTIFIER under their own OIDs.
const RegisteredCase kExtensionCases[] = {
    {"2.5.29.35", IID_KEY_IDENTIFIER, "30 06 80 04 01 02 03 04"},
    {"2.5.29.19", IID_BASIC_CONSTRAINTS, "30 03 01 01 FF"},
    {"2.5.29.32", IID_CERTIFICATE_POLICIES, "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 02"},
    {"2.5.29.31", IID_CRL_DISTRIBUTION_POINTS, kPoints},
    {"2.5.29.20", IID_CRL_NUMBER, "02 01 05"},
    {"2.5.29.21", IID_CRL_REASON, "0A 01 01"},
    {"1.3.6.1.4.1.99999.1.1.3.2", IID_BIT_MAP_608, "03 02 07 80"},
    {"1.3.6.1.4.1.99999.1.1.3.3", IID_KEY_IDENTIFIER, "04 02 01 02"},
    {"2.5.29.37", IID_EXT_KEY_USAGE, kPurposes},
    {"2.5.29.24", IID_INVALIDITY_DATE, kTime},
    {"2.5.29.15", IID_KEY_USAGE, "03 02 01 06"},
    {"2.5.29.16", IID_PRIVATE_KEY_USAGE_PERIOD, kPeriod},
    {"1.3.6.1.5.5.7.1.3", IID_QC_STATEMENTS, "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 01"},
    {"1.3.6.1.4.1.99999.1.1.3.4", IID_CERTIFICATE_REFERENCE, kReference},
    {"2.5.29.9", IID_SUBJECT_DIRECTORY_ATTRIBUTES_2, "30 00"},
    {"2.5.29.14", IID_KEY_IDENTIFIER, "04 02 01 02"},
    {"1.3.6.1.4.1.99999.1.1.3.6", IID_TIME_EXTENSION_VALUE, kTime},
    {"1.3.6.1.5.5.7.1.1", IID_INFO_ACCESS, "30 00"},
    {"1.3.6.1.5.5.7.1.11", IID_INFO_ACCESS, "30 00"},
};

TEST_F(ValueRegistry, ExtensionDocumentHandsOutTypedValues) {
  for (const RegisteredCase& c : kExtensionCases) {
    SCOPED_TRACE(c.oid);
    // A new document for each row keeps the OID and value of one case from reaching the next.
    IExtensionDocument* document = Create<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
    ASSERT_NE(nullptr, document);
    IExtension* extension = nullptr;
    // Both pointers are views of one object: the OID and raw octets go in through extension, and
    // the typed value comes out through document. Each view holds a reference of its own and is
    // released separately.
    ASSERT_EQ(E_OK, document->QueryInterface(IID_EXTENSION, reinterpret_cast<void**>(&extension)));
    ASSERT_EQ(E_OK, extension->SetExtnId(c.oid));
    Bytes der = Hex(c.der);
    ASSERT_EQ(E_OK, extension->SetValue(der.data(), static_cast<uint32_t>(der.size())));
    void* typed = nullptr;
    ASSERT_EQ(E_OK, document->GetTypedValue(&typed));
    ExpectTypedAs(typed, c.iid);
    EXPECT_EQ(ToHex(der), ToHex(EncodingOf(typed)));
    // Written back through the document, the same octets.
    ASSERT_EQ(E_OK, extension->SetValue(nullptr, 0));
    // The raw value was emptied just before, so the octets read back below can only come from the
    // typed object. That object outlives the clearing because the test holds its own reference.
    ASSERT_EQ(E_OK, document->SetTypedValue(static_cast<IUnknown*>(typed)));
    Blob blob = {0, nullptr};
    ASSERT_EQ(E_OK, document->GetValueBlob(&blob));
    EXPECT_EQ(ToHex(der), ToHex(BlobOf(&blob)));
    static_cast<IUnknown*>(typed)->Release();
    extension->Release();
    document->Release();
  }
}

struct AttributeCase {
  const char* oid;
  // Needed here because the value object is made by the factory and decoded before it is added,
  // while the extension test hands raw octets to the document.
  uint32_t key;  // the factory key of the value class
  uint32_t iid;
  const char* der;
};

// Two OIDs may share one value class, and two factory keys may share one interface. In 03 03 04 D5
// 00 the 04 counts unused bits, so 16 - 4 = 12 bits are carried and the last four must be zero in
// DER.
const AttributeCase kAttributeCases[] = {
    {"1.3.6.1.4.1.99999.1.1.2.12", KEY_OID_VALUE, IID_OID_VALUE, "06 02 2A 03"},
    {"1.3.6.1.4.1.99999.1.1.2.10", KEY_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD, kPeriod},
    {"1.3.6.1.4.1.99999.1.1.2.11", KEY_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD, kPeriod},
    {"1.3.6.1.4.1.99999.1.1.2.8", KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS, kPoints},
    {"1.3.6.1.4.1.99999.1.1.2.1", KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, "04 01 AA"},
    {"1.3.6.1.4.1.99999.1.1.2.5", KEY_SUBJECT_KEY_IDENTIFIER_2, IID_KEY_IDENTIFIER, "04 01 AA"},
    {"1.3.6.1.4.1.99999.1.1.2.3", KEY_BIT_MAP_608_B, IID_BIT_MAP_608_B, "03 03 04 D5 00"},
    {"1.3.6.1.4.1.99999.1.1.2.4", KEY_BIT_MAP_608, IID_BIT_MAP_608, "03 03 04 D5 00"},
    {"1.3.6.1.4.1.99999.1.1.2.13", KEY_EXT_KEY_USAGE_SYNTAX, IID_EXT_KEY_USAGE, kPurposes},
    {"1.3.6.1.4.1.99999.1.1.2.7", KEY_CERTIFICATE_REFERENCE, IID_CERTIFICATE_REFERENCE, kReference},
    {"1.3.6.1.4.1.99999.1.1.2.15", KEY_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2, "30 00"},
};

TEST_F(ValueRegistry, AttributeDocumentHandsOutTypedValues) {
  for (const AttributeCase& c : kAttributeCases) {
    SCOPED_TRACE(c.oid);
    IAttributeDocument* document = Create<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
    ASSERT_NE(nullptr, document);
    ASSERT_EQ(E_OK, document->SetType(c.oid));
    IElement* value = Create<IElement>(c.key, IID_ELEMENT);
    ASSERT_NE(nullptr, value);
    Bytes der = Hex(c.der);
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, value->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    // The test drops its reference to value right after this call, so reading the value back also
    // shows that the document does not depend on the caller keeping it alive.
    ASSERT_EQ(E_OK, document->AddTypedValue(value));
    value->Release();
    void* typed = nullptr;
    // Index 0 is the only value, as exactly one was added to this new document.
    ASSERT_EQ(E_OK, document->GetTypedValue(0, &typed));
    ExpectTypedAs(typed, c.iid);
    EXPECT_EQ(ToHex(der), ToHex(EncodingOf(typed)));
    static_cast<IUnknown*>(typed)->Release();
    document->Release();
  }
}

// A test-only walk over DER: the children of a constructed TLV.
struct Tlv {
  // Here start is an offset into the whole buffer, header counts the tag and length octets, and
  // length counts the content alone. A TLV at 4 with header 4 and length 256 therefore ends at
  // 264, one past its last octet.
  size_t start, header, length;
  uint8_t tag;
  size_t end() const { return start + header + length; }
};

// Reads the header at offset at and succeeds only if the whole TLV ends by limit, which must not
// exceed the buffer size. The tag is taken as a single octet. On false, t may be partly filled and
// must not be used.
bool ReadTlv(const Bytes& d, size_t at, size_t limit, Tlv* t) {
  if (at + 2 > limit) return false;
  t->start = at;
  t->tag = d[at];
  size_t n = d[at + 1];
  t->header = 2;
  // With the high bit set, the low seven bits count the length octets that follow. For 82 01 2C
  // the count is 2, n goes 1 and then 1 * 256 + 44 = 300, and the header becomes 4 octets.
  if (n & 0x80) {
    size_t count = n & 0x7F;
    // A count of 0 is the indefinite form, which DER forbids. More than four length octets are
    // refused too, and so are length octets that would run past limit.
    if (count == 0 || count > 4 || at + 2 + count > limit) return false;
    n = 0;
    for (size_t i = 0; i < count; ++i) n = (n << 8) | d[at + 2 + i];
    t->header += count;
  }
  t->length = n;
  return t->end() <= limit;
}

std::vector<Tlv> Children(const Bytes& d, const Tlv& parent) {
  std::vector<Tlv> out;
  for (size_t at = parent.start + parent.header; at < parent.end();) {
    Tlv t;
    // An unreadable child ends the walk, and those found so far are returned. The loop always
    // advances, since a TLV that was read has at least two header octets.
    if (!ReadTlv(d, at, parent.end(), &t)) break;
    out.push_back(t);
    at = t.end();
  }
  return out;
}

// The extensions of a certificate, each as its whole DER.
std::vector<Bytes> ExtensionsOf(const Bytes& cert) {
  std::vector<Bytes> out;
  Tlv top;
  if (!ReadTlv(cert, 0, cert.size(), &top)) return out;
  std::vector<Tlv> parts = Children(cert, top);
  if (parts.empty()) return out;
  // The first child of a certificate is its signed part, and the extensions sit there under the
  // explicit context tag 3, encoded as A3. A malformed certificate or one without that field gives
  // an empty list.
  for (const Tlv& field : Children(cert, parts[0])) {
    if (field.tag != 0xA3) continue;
    // The explicit tag wraps one SEQUENCE, so the extensions are the children of list[0], not of
    // the tagged field itself.
    std::vector<Tlv> list = Children(cert, field);
    if (list.empty()) break;
    for (const Tlv& e : Children(cert, list[0])) out.emplace_back(cert.begin() + e.start, cert.begin() + e.end());
  }
  return out;
}

// Registered extensions of the real certificates that are refused, and why.
struct Refusal {
  const char* oid;
  // Matched as a substring anywhere in the fixture's path, so a short text can cover a group of
  // files.
  const char* file;  // null: any certificate
  uint32_t code;
  const char* reason;
};

// A row permits a refusal but does not demand one: the test looks at it only when GetTypedValue
// fails, and then the code must match too.
const Refusal kRefusals[] = {
    {"2.5.29.35", "selfsigned-", E_BAD_VALUE, "the identifier is a bare OCTET STRING, not the SEQUENCE"},
};

// Maps the type id a document reports to the interface its typed value must answer. A known
// extension in the fixtures whose value is handed out but whose id has no entry here fails the
// test.
const std::map<uint32_t, uint32_t> kValueIids = {
    {EXT_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER},   {EXT_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS},
    {EXT_CERTIFICATE_POLICIES, IID_CERTIFICATE_POLICIES}, {EXT_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS},
    {EXT_EXT_KEY_USAGE, IID_EXT_KEY_USAGE},               {EXT_KEY_USAGE, IID_KEY_USAGE},
    {EXT_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD},
    {EXT_QC_STATEMENTS, IID_QC_STATEMENTS},               {EXT_SUBJECT_ALT_NAME, IID_GENERAL_NAMES},
    {EXT_ISSUER_ALT_NAME, IID_GENERAL_NAMES},
    {EXT_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2},
    {EXT_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER},     {EXT_AUTHORITY_INFO_ACCESS, IID_INFO_ACCESS},
    {EXT_SUBJECT_INFO_ACCESS, IID_INFO_ACCESS},
};

// The CPS pointer of each real certificate's one policy (none for the others), as OpenSSL
// shows it.
const char* ExpectedCps(const std::string& file) {
  static const struct {
    const char* file;
    const char* uri;
  } kCps[] = {
      {"diia-ca.der", "https://czo.gov.ua/cps"},
      {"diia-tsp.der", "https://czo.gov.ua/cps"},
      {"justice-ca-ecdsa.der", "https://czo.gov.ua/cps"},
      {"diia-ocsp.der", "https://ca.informjust.ua/reglament/"},
      {"diia-test-kep.der", "https://ca.informjust.ua/reglament/"},
      {"diia-test-sign.der", "https://ca.informjust.ua/reglament/"},
  };
  for (const auto& c : kCps) {
    // Compares the end of the path only. The size test has to come first, or the subtraction would
    // wrap around for a short path. For certs/diia-ca.der, 17 - 11 = 6, so the comparison starts
    // at the file name.
    if (file.size() >= std::strlen(c.file) && file.compare(file.size() - std::strlen(c.file), std::string::npos, c.file) == 0) {
      return c.uri;
    }
  }
  // Null tells the caller that the policy must have no CPS pointer, and it then expects
  // E_NOT_FOUND.
  return nullptr;
}

// What the typed values of the real certificates say, read through their interfaces.
void CheckRealValue(uint32_t id, void* typed, const std::string& file) {
  // Each branch casts the void pointer directly, so typed must have been handed out under the
  // interface that kValueIids gives for id. Ids without a branch pass with no content check.
  if (id == EXT_CERTIFICATE_POLICIES) {
    ICertificatePolicies* policies = static_cast<ICertificatePolicies*>(typed);
    int32_t count = 0;
    ASSERT_EQ(E_OK, policies->GetCount(&count));
    ASSERT_EQ(1, count);
    char oid[64] = {};
    uint32_t length = 0;
    EXPECT_EQ(E_OK, policies->GetPolicy(0, oid, &length));
    EXPECT_STREQ("1.2.804.2.1.1.1.2.2", oid);
    const char* cps = ExpectedCps(file);
    // A null buffer asks for the length only; the second call below writes into a buffer of that
    // size.
    uint32_t rc = policies->GetCpsUri(0, 0, nullptr, &length);
    if (cps == nullptr) {
      EXPECT_EQ(E_NOT_FOUND, rc);
      return;
    }
    ASSERT_EQ(E_OK, rc);
    // The filler is not zero, so the comparison through c_str() succeeds only if the getter writes
    // the terminator itself.
    std::string uri(length, '\x7F');
    ASSERT_EQ(E_OK, policies->GetCpsUri(0, 0, &uri[0], &length));
    EXPECT_EQ(cps, std::string(uri.c_str()));
    EXPECT_EQ(E_NOT_FOUND, policies->GetCpsUri(0, 1, nullptr, &length)) << "one CPS pointer";
    // A host calls the table by slot number: the CPS getter is the last slot, after
    // RemoveAllPolicies (slot 8).
    using GetCps = uint32_t(QVX_CALL*)(void*, int32_t, int32_t, char*, uint32_t*);
    // The first word of the object points to its function table, and the object is passed
    // explicitly as the first argument. Slots count from 0, so index 9 is the tenth entry; moving
    // or inserting a method in the interface breaks this call.
    GetCps slot9 = (*reinterpret_cast<GetCps**>(policies))[9];
    uint32_t measured = 0;
    EXPECT_EQ(E_OK, slot9(policies, 0, 0, nullptr, &measured));
    EXPECT_EQ(std::strlen(cps) + 2, measured);
  } else if (id == EXT_QC_STATEMENTS) {
    int32_t qualified = 0;
    EXPECT_EQ(E_OK, static_cast<IQCStatements*>(typed)->IsQualified(&qualified));
    EXPECT_EQ(1, qualified) << "every certificate here carries the national statement";
  } else if (id == EXT_SUBJECT_DIRECTORY_ATTRIBUTES) {
    char16_t code[13] = {};
    EXPECT_EQ(E_OK, static_cast<ISubjectDirectoryAttributes*>(typed)->GetCode2(code));
    EXPECT_EQ(file.find("sfs-stamp") != std::string::npos ? u"39292197" : u"43395033", std::u16string(code));
  } else if (id == EXT_KEY_USAGE) {
    int32_t usage = 0;
    EXPECT_EQ(E_OK, static_cast<IKeyUsage*>(typed)->GetUsage(&usage));
    EXPECT_NE(0, usage);
  } else if (id == EXT_BASIC_CONSTRAINTS && file.find("cao-root-2020") != std::string::npos) {
    int32_t ca = 0, path = 0;
    EXPECT_EQ(E_OK, static_cast<IBasicConstraints*>(typed)->GetCA(&ca));
    EXPECT_EQ(E_OK, static_cast<IBasicConstraints*>(typed)->GetPathLength(&path));
    EXPECT_EQ(1, ca);
    EXPECT_EQ(2, path);
  } else if (id == EXT_CRL_DISTRIBUTION_POINTS) {
    uint32_t length = 0;
    ICRLDistributionPoints* points = static_cast<ICRLDistributionPoints*>(typed);
    ASSERT_EQ(E_OK, points->GetUrl(0, nullptr, &length));
    // The extra zeroed character leaves room for a terminator whether or not the measured length
    // counts one.
    std::string url(length + 1, 0);
    EXPECT_EQ(E_OK, points->GetUrl(0, &url[0], &length));
    EXPECT_EQ(0u, url.find("http://")) << url;
  } else if (id == EXT_AUTHORITY_INFO_ACCESS || id == EXT_SUBJECT_INFO_ACCESS) {
    // GetAccess is given no buffer sizes, so the locations and method OIDs in the fixtures must
    // fit these arrays together with their terminators.
    char16_t location[256] = {};
    char method[64] = {};
    EXPECT_EQ(E_OK, static_cast<IInfoAccess*>(typed)->GetAccess(0, location, method));
    EXPECT_EQ(0u, std::u16string(location).find(u"http")) << method;
    EXPECT_EQ(0u, std::string(method).find("1.3.6.1.5.5.7.48.")) << method;
  } else if (id == EXT_AUTHORITY_KEY_IDENTIFIER || id == EXT_SUBJECT_KEY_IDENTIFIER) {
    uint8_t identifier[32] = {};
    EXPECT_EQ(E_OK, static_cast<IKeyIdentifier*>(typed)->GetKeyIdentifier(identifier));
  }
}

TEST_F(ValueRegistry, RealCertificateExtensions) {
  std::vector<std::string> files = ListShared("fixtures/real/certs", ".der");
  // Without the shared fixtures the test is reported as skipped, not as passed or failed.
  if (files.empty()) GTEST_SKIP() << "no shared fixtures at " << SharedPath("fixtures/real/certs");
  int typedCount = 0;
  std::map<std::string, int> refused;
  for (const std::string& file : files) {
    Bytes cert = ReadShared(file);
    std::vector<Bytes> extensions = ExtensionsOf(cert);
    EXPECT_FALSE(extensions.empty()) << file;
    for (const Bytes& der : extensions) {
      IElement* element = Create<IElement>(KEY_EXTENSION_DOCUMENT, IID_ELEMENT);
      uint32_t consumed = 0;
      ASSERT_EQ(E_OK, element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed)) << file;
      IExtensionDocument* document = nullptr;
      // Decoding went through the element view; this second view of the same object gives access
      // to the OID and the typed value.
      ASSERT_EQ(E_OK, element->QueryInterface(IID_EXTENSION_DOCUMENT, reinterpret_cast<void**>(&document)));
      char oid[64] = {};
      uint32_t length = 0;
      ASSERT_EQ(E_OK, document->GetExtnId(oid, &length));
      int32_t known = 0;
      ASSERT_EQ(E_OK, document->IsKnownType(&known));
      if (known) {
        SCOPED_TRACE(file + " " + oid);
        uint32_t id = 0;
        ASSERT_EQ(E_OK, document->GetTypeId(&id));
        void* typed = nullptr;
        uint32_t rc = document->GetTypedValue(&typed);
        // Looked up before the result is examined. There is no break, so the last matching row
        // would win if several fitted.
        const Refusal* refusal = nullptr;
        for (const Refusal& r : kRefusals) {
          if (std::strcmp(r.oid, oid) == 0 && (r.file == nullptr || file.find(r.file) != std::string::npos)) refusal = &r;
        }
        if (rc != E_OK) {
          EXPECT_NE(nullptr, refusal) << "refused with " << rc;
          if (refusal == nullptr) {
            // The continue jumps over the releases at the end of the loop body, so both references
            // are dropped here. There is no typed value to release after a refusal.
            document->Release();
            element->Release();
            continue;
          }
          EXPECT_EQ(refusal->code, rc) << refusal->reason;
          ++refused[oid];
        } else {
          ++typedCount;
          // Checked first because at() throws for an id that is missing from the map.
          ASSERT_TRUE(kValueIids.count(id)) << std::hex << id;
          ExpectTypedAs(typed, kValueIids.at(id));
          Blob blob = {0, nullptr};
          ASSERT_EQ(E_OK, document->GetValueBlob(&blob));
          // Compares the raw value in the document with a fresh encoding of the typed object, so
          // decoding must lose nothing, even for encodings the module did not write.
          EXPECT_EQ(ToHex(BlobOf(&blob)), ToHex(EncodingOf(typed))) << "re-encoded as received";
          CheckRealValue(id, typed, file);
          static_cast<IUnknown*>(typed)->Release();
        }
      }
      document->Release();
      element->Release();
    }
  }
  // Keeps the test from passing when no extension at all was recognised and handed out.
  EXPECT_GT(typedCount, 0);
  for (const auto& r : refused) std::printf("  refused %s in %d certificates\n", r.first.c_str(), r.second);
}

}  // namespace

// The extension and attribute values as a host sees them: made by factory key, reached only
// through their own ids, and writing the DER their extensions carry.
#include <cstring>
#include <functional>
#include <string>

#include "support/fixture.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// Creates value objects by factory key and checks three things: which interface ids they answer or
// refuse, what DER they write after their setters are called, and who owns the buffers and objects
// passed in and out. The first two kinds of check run over tables, with a new object for each row.
// The remaining tests follow one object through a set and get sequence. References are counted by
// hand, so each successful Create, QueryInterface or getter of an object is paired with a Release,
// and blobs filled by the module go back through FreeBlob.
class Values : public ModuleTest {};

// Every factory class of the values, its main id and an id it must not answer (the
// universal or list view it is built on).
struct FactoryCase {
  uint32_t key;
  uint32_t iid;
  // Refusing this id keeps a host from reaching the value through the generic interface and
  // changing it behind the specific one.
  uint32_t hidden;
};

// A key appears twice when its class answers two main ids. The two subject key identifier keys
// name different hidden ids, and since both make one class, that class is checked against both.
const FactoryCase kFactoryValues[] = {
    {KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, IID_SEQUENCE},
    {KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS, IID_SEQUENCE},
    {KEY_CERTIFICATE_POLICIES, IID_CERTIFICATE_POLICIES, IID_SEQUENCE_OF},
    {KEY_OID_VALUE, IID_OID_VALUE, IID_OBJECT_IDENTIFIER},
    {KEY_OBJECT_HOLDER, IID_OBJECT_HOLDER, IID_ANY},
    {KEY_CRL_NUMBER, IID_CRL_NUMBER, IID_INTEGER},
    {KEY_CRL_REASON, IID_CRL_REASON, IID_ENUMERATED},
    {KEY_EXT_KEY_USAGE_SYNTAX, IID_EXT_KEY_USAGE, IID_SEQUENCE_OF},
    {KEY_INVALIDITY_DATE, IID_INVALIDITY_DATE, IID_TIME},
    {KEY_KEY_USAGE, IID_KEY_USAGE, IID_BIT_STRING},
    {KEY_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD, IID_SEQUENCE},
    {KEY_BIT_MAP_608_B, IID_BIT_MAP_608_B, IID_BIT_STRING},
    {KEY_BIT_MAP_608, IID_BIT_MAP_608, IID_BIT_STRING},
    {KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, IID_OCTET_STRING},
    {KEY_QC_STATEMENTS, IID_QC_STATEMENTS, IID_SIZE_BOUNDED},
    {KEY_OCTETS_DOCUMENT, IID_OCTETS_DOCUMENT, IID_OCTET_STRING},
    {KEY_SUBJECT_KEY_IDENTIFIER_2, IID_KEY_IDENTIFIER, IID_SIZE_BOUNDED},
    {KEY_OCTET_MAP_152, IID_OCTET_MAP_152, IID_OCTET_STRING},
    {KEY_OCTET_MAP_76, IID_BIT_MAP_608, IID_OCTET_STRING},
    {KEY_TIME_EXTENSION_VALUE, IID_TIME_EXTENSION_VALUE, IID_TIME},
    {KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS, IID_SEQUENCE_OF},
    {KEY_CERTIFICATE_REFERENCE, IID_CERTIFICATE_REFERENCE, IID_NAME},
    {KEY_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES, IID_ATTRIBUTES},
    {KEY_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2, IID_SEQUENCE_OF},
    {KEY_INFO_ACCESS_SYNTAX, IID_INFO_ACCESS, IID_SEQUENCE_OF},
};

TEST_F(Values, FactoryClassesAnswerTheirOwnIds) {
  for (const FactoryCase& c : kFactoryValues) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key);
    IUnknown* main = Create<IUnknown>(c.key, c.iid);
    ASSERT_NE(nullptr, main);
    void* unknown = nullptr;
    EXPECT_EQ(E_OK, main->QueryInterface(IID_UNKNOWN, &unknown));
    // Holds for each main id in the table, so where a class has two of them, both must lead to the
    // same pointer as IID_UNKNOWN.
    EXPECT_EQ(static_cast<void*>(main), unknown) << "IID_UNKNOWN gives the main interface";
    static_cast<IUnknown*>(unknown)->Release();
    IElement* element = nullptr;
    EXPECT_EQ(E_OK, main->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
    ASSERT_NE(nullptr, element);
    element->Release();
    // Starts as a non-null marker, so the null check below proves that a refused QueryInterface
    // clears the output pointer.
    void* hidden = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NO_INTERFACE, main->QueryInterface(c.hidden, &hidden));
    EXPECT_EQ(nullptr, hidden);
    main->Release();
  }
}

TEST_F(Values, BothSubjectKeyIdentifierKeysMakeOneClass) {
  IElement* a = Create<IElement>(KEY_SUBJECT_KEY_IDENTIFIER, IID_ELEMENT);
  IElement* b = Create<IElement>(KEY_SUBJECT_KEY_IDENTIFIER_2, IID_ELEMENT);
  // The creator function serves as the identity of the class: equal pointers mean that both keys
  // lead to the same creator.
  CreatorFn ca = nullptr, cb = nullptr;
  ASSERT_EQ(E_OK, a->GetCreator(&ca));
  ASSERT_EQ(E_OK, b->GetCreator(&cb));
  EXPECT_EQ(ca, cb);
  a->Release();
  b->Release();
}

TEST_F(Values, ExtensionValuesAHostBuilds) {
  struct Case {
    const char* what;
    uint32_t key;
    // The setters' return codes are dropped in these functions, so a failed setter shows up only
    // as a wrong encoding.
    std::function<void(IUnknown*)> fill;
    const char* der;
  };
  // A fixed 20-octet big-endian number: the last two octets give 1 * 256 + 0 = 256. The leading
  // zeros must vanish from the INTEGER, which leaves 02 02 01 00.
  const uint8_t serial[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00};
  // Some of the encodings can be worked out by hand. The OID 1.2.3 packs its first two arcs as 1 *
  // 40 + 2 = 42, hex 2A, followed by 03. Two usage bits leave six unused bits in the octet, hence
  // 03 02 06 C0.
  const Case cases[] = {
      {"CA certificate", KEY_BASIC_CONSTRAINTS,
       [](IUnknown* v) {
         static_cast<IBasicConstraints*>(v)->SetCA(1);
         static_cast<IBasicConstraints*>(v)->SetPathLength(2);
       },
       "30 06 01 01 FF 02 01 02"},
      {"signing key", KEY_KEY_USAGE,
       [](IUnknown* v) { static_cast<IKeyUsage*>(v)->SetUsage(KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION); },
       "03 02 06 C0"},
      {"time stamping", KEY_EXT_KEY_USAGE_SYNTAX,
       [](IUnknown* v) { static_cast<IExtKeyUsage*>(v)->AddPurpose("1.3.6.1.5.5.7.3.8"); },
       "30 0A 06 08 2B 06 01 05 05 07 03 08"},
      {"national policy", KEY_CERTIFICATE_POLICIES,
       [](IUnknown* v) { static_cast<ICertificatePolicies*>(v)->AddPolicy("1.2.804.2.1.1.1.2.2"); },
       "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 02"},
      {"qualified certificate", KEY_QC_STATEMENTS, [](IUnknown* v) { static_cast<IQCStatements*>(v)->SetQualified(); },
       "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 01"},
      {"CRL number 256", KEY_CRL_NUMBER, [&](IUnknown* v) { static_cast<ICRLNumber*>(v)->SetNumber(serial); },
       "02 02 01 00"},
      {"reason keyCompromise", KEY_CRL_REASON, [](IUnknown* v) { static_cast<ICRLReason*>(v)->SetReason(1); },
       "0A 01 01"},
      {"private OID attribute", KEY_OID_VALUE, [](IUnknown* v) { static_cast<IOidValue*>(v)->SetText("1.2.3"); },
       "06 02 2A 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Asked for as IID_UNKNOWN, yet fill casts it straight to the specific interface. That works
    // only because IID_UNKNOWN gives the main interface, as the factory test above checks.
    IUnknown* value = Create<IUnknown>(c.key, IID_UNKNOWN);
    ASSERT_NE(nullptr, value);
    c.fill(value);
    IElement* element = nullptr;
    ASSERT_EQ(E_OK, value->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
    // The expected text goes through Hex and ToHex as well, so the spacing in the table does not
    // matter and a mismatch prints as readable octets.
    EXPECT_EQ(ToHex(Hex(c.der)), ToHex(EncodeOf(element)));
    element->Release();
    value->Release();
  }
}

TEST_F(Values, UrlsAndNationalCodes) {
  ICRLDistributionPoints* points = Create<ICRLDistributionPoints>(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS);
  ASSERT_EQ(E_OK, points->AddUrl("http://czo.gov.ua/download/crls/CZO-2020-Full.crl"));
  uint32_t length = 0;
  ASSERT_EQ(E_OK, points->GetUrl(0, nullptr, &length));
  // Filled with a visible character, so the string comparison holds only if GetUrl writes its own
  // terminator.
  std::string url(length + 1, '#');
  ASSERT_EQ(E_OK, points->GetUrl(0, &url[0], &length));
  EXPECT_STREQ("http://czo.gov.ua/download/crls/CZO-2020-Full.crl", url.c_str());
  points->Release();

  ISubjectDirectoryAttributes* attributes =
      Create<ISubjectDirectoryAttributes>(KEY_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES);
  ASSERT_EQ(E_OK, attributes->SetCode2(u"12345678"));
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, attributes->GetEncoded(&blob));
  // The eight 16-bit characters become one octet each: 8 + 2 = 10 (0A) for the string, 12 with the
  // set around it, 14 + 12 = 26 (1A) with the OID, and 28 (1C) for the outer content.
  EXPECT_EQ(ToHex(Hex("30 1C 30 1A 06 0C 2A 86 24 02 01 01 01 0B 01 04 02 01 31 0A 13 08 31 32 33 34 35 36 37 38")),
            ToHex(Bytes(blob.data, blob.data + blob.length)));
  // Must follow the comparison above, which copies the bytes out of the module's buffer.
  module_->FreeBlob(&blob);
  char16_t code[13] = {};
  EXPECT_EQ(E_OK, attributes->GetCode2(code));
  EXPECT_EQ(std::u16string(u"12345678"), code);
  attributes->Release();
}

TEST_F(Values, OctetsDocumentBlobsAreTheModules) {
  IOctetsDocument* d = Create<IOctetsDocument>(KEY_OCTETS_DOCUMENT, IID_OCTETS_DOCUMENT);
  uint8_t octets[] = {9, 8, 7};
  // The input blob points at an array on the stack, so it must not be passed to FreeBlob; only the
  // blobs the module fills are.
  Blob in = {3, octets};
  ASSERT_EQ(E_OK, d->SetOctets(&in));
  Blob out = {0, nullptr};
  ASSERT_EQ(E_OK, d->GetEncoded(&out));
  EXPECT_EQ("04 03 09 08 07", ToHex(Bytes(out.data, out.data + out.length)));
  EXPECT_EQ(E_OK, module_->FreeBlob(&out));
  // GetOctets returns the three content octets alone, while GetEncoded above put the header 04 03
  // before them. The blob can be reused because its earlier buffer has been freed.
  ASSERT_EQ(E_OK, d->GetOctets(&out));
  EXPECT_EQ("09 08 07", ToHex(Bytes(out.data, out.data + out.length)));
  EXPECT_EQ(E_OK, module_->FreeBlob(&out));
  d->Release();
}

TEST_F(Values, ObjectHolderKeepsAHostObject) {
  IObjectHolder* holder = Create<IObjectHolder>(KEY_OBJECT_HOLDER, IID_OBJECT_HOLDER);
  IKeyUsage* usage = Create<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
  ASSERT_EQ(E_OK, holder->SetObject2(usage));
  // Dropping the test's reference leaves the holder's as the one that keeps the key usage alive,
  // which the calls below rely on.
  usage->Release();
  IUnknown* held = nullptr;
  ASSERT_EQ(E_OK, holder->GetHeldObject(&held));
  EXPECT_EQ(static_cast<IUnknown*>(usage), held) << "the interface pointer as it was stored";
  // The cast back is valid because the stored pointer was an IKeyUsage and came back unchanged.
  EXPECT_EQ(E_OK, static_cast<IKeyUsage*>(held)->SetUsage(1)) << "still alive";
  held->Release();
  EXPECT_EQ(E_INVALID_ARG, holder->SetObject0(nullptr));
  // Starts at a value the check below does not accept, so GetHeldKind has to write it. The 2 also
  // shows that the refused null did not replace what SetObject2 stored.
  int32_t kind = -1;
  EXPECT_EQ(E_OK, holder->GetHeldKind(&kind));
  EXPECT_EQ(2, kind);
  holder->Release();  // releases the key usage with it; the fixture checks the count
}

}  // namespace

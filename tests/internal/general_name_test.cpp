// General names: the four alternatives with their tags, the private other-name kinds, the
// list with its code-page texts, and the names of the real certificates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "module/module.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "x509/certificate.h"
#include "x509/general_name.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// GeneralNames converts texts through the module: these tests run with it initialised.
class GeneralNamesTest : public LiveCountTest {
 protected:
  // The base fixture is set up first and torn down last, so the module's whole lifetime lies
  // inside it. With the order reversed, objects owned by the module could still exist when the
  // base finishes.
  void SetUp() override {
    LiveCountTest::SetUp();
    ASSERT_EQ(E_OK, ModuleInitialize());
  }
  // gtest also calls this when the assertion in SetUp has failed, so finalising must cope with a
  // module that did not start.
  void TearDown() override {
    ModuleFinalize();
    LiveCountTest::TearDown();
  }
};

// A complete element with its 06 0C header, ready to be pasted into longer encodings. The arc
// 99999 is the three octets 86 8D 1F, since 6*16384 + 13*128 + 31 = 99999.
const char* const kPrivateOid1 = "06 0C 2B 06 01 04 01 86 8D 1F 01 01 04 01";  // 1.3.6.1.4.1.99999.1.1.4.1

TEST_F(GeneralNamesTest, AlternativesAndTheirTags) {
  // The plain kinds put their text directly under a primitive context tag. The private ones wrap
  // an OID and an explicitly tagged UTF8String in A0: for "abc" that is 14 octets of OID plus 7 of
  // value, 21 or 0x15. "Ї" is one UTF-16 unit but two octets in UTF-8, hence 0C 02 D0 87.
  struct Case {
    int32_t kind;
    const char16_t* text;
    std::string der;
  } cases[] = {
      {GENERAL_NAME_EMAIL, u"a@b.c", "81 05 61 40 62 2E 63"},
      {GENERAL_NAME_DNS, u"node1", "82 05 6E 6F 64 65 31"},
      {GENERAL_NAME_URI, u"http://x", "86 08 68 74 74 70 3A 2F 2F 78"},
      {GENERAL_NAME_PRIVATE_1, u"abc", std::string("A0 15 ") + kPrivateOid1 + " A0 05 0C 03 61 62 63"},
      {GENERAL_NAME_PRIVATE_2, u"Ї", "A0 14 06 0C 2B 06 01 04 01 86 8D 1F 01 01 04 02 A0 04 0C 02 D0 87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Ref<IElement> element(New<GeneralName>());
    Ref<IGeneralName> name = Query<IGeneralName>(element.get(), IID_GENERAL_NAME);
    ASSERT_EQ(E_OK, name->SetName(c.kind, c.text));
    Bytes der = Encoded(element.get());
    EXPECT_EQ(Hex(c.der), der);
    // Decoding goes into a new object, so the kind and the text can come only from the octets and
    // not from what SetName left behind.
    Ref<IElement> back(New<GeneralName>());
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    int32_t kind = 0;
    // GetName is told no buffer size, so the array has to hold the longest text of the table,
    // eight units, and its terminator.
    char16_t text[16] = {};
    ASSERT_EQ(E_OK, Query<IGeneralName>(back.get(), IID_GENERAL_NAME)->GetName(&kind, text));
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(std::u16string(c.text), text);
  }
}

TEST_F(GeneralNamesTest, RefusedNamesAndForms) {
  Ref<IElement> element(New<GeneralName>());
  Ref<IGeneralName> name = Query<IGeneralName>(element.get(), IID_GENERAL_NAME);
  int32_t kind = -1;
  // A null text asks for the kind alone, which also needs a selection.
  EXPECT_EQ(E_ABSENT, name->GetName(&kind, nullptr)) << "no selection";
  ASSERT_EQ(E_OK, name->SetName(GENERAL_NAME_DNS, u"keep"));
  // Kinds are not tag numbers: 6 is refused although a URI is written with the tag 86. Each of
  // these four refusals has to happen before the current selection is touched, which the encoding
  // afterwards shows.
  EXPECT_EQ(E_INVALID_ARG, name->SetName(6, u"x"));
  EXPECT_EQ(E_INVALID_ARG, name->SetName(0, u"x"));
  EXPECT_EQ(E_INVALID_ARG, name->SetName(GENERAL_NAME_EMAIL, u"пошта@x"));
  EXPECT_EQ(E_INVALID_ARG, name->SetName(GENERAL_NAME_EMAIL, nullptr));
  EXPECT_EQ(Hex("82 04 6B 65 65 70"), Encoded(element.get())) << "the old selection stays";
  // The text output is optional, the kind output is not.
  EXPECT_EQ(E_INVALID_ARG, name->GetName(nullptr, nullptr));

  // Decoding and reading refuse different things. Unsupported alternatives and non-IA5 octets fail
  // in the decoder; an otherName of another type, or one without a UTF8String, decodes and fails
  // only in GetName. Where decoding fails, the read column is unused.
  struct Case {
    const char* der;
    uint32_t decode;
    uint32_t read;
  } cases[] = {
      {"A4 05 30 03 31 01 00", E_BAD_VALUE, 0},        // directoryName
      {"87 04 7F 00 00 01", E_BAD_VALUE, 0},           // iPAddress
      {"88 03 2A 03 04", E_BAD_VALUE, 0},              // registeredID
      {"A0 0A 06 03 2A 03 04 A0 03 0C 01 61", E_OK, E_BAD_VALUE},  // otherName 1.2.3.4
      {"A0 13 06 0C 2B 06 01 04 01 86 8D 1F 01 01 04 01 A0 03 13 01 61", E_OK, E_BAD_VALUE},  // value not UTF8
      {"81 02 C3 A9", E_BAD_VALUE, 0},                 // not IA5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> decoded(New<GeneralName>());
    EXPECT_EQ(c.decode, DecodeHex(decoded.get(), c.der));
    // An object whose decoding was refused has nothing to read, so the second half applies to
    // accepted encodings only.
    if (c.decode != E_OK) continue;
    Ref<IGeneralName> view = Query<IGeneralName>(decoded.get(), IID_GENERAL_NAME);
    char16_t text[8] = {};
    EXPECT_EQ(c.read, view->GetName(&kind, text));
  }
  // The kind of a private otherName reads without its value.
  Ref<IElement> other(New<GeneralName>());
  ASSERT_EQ(E_OK, DecodeHex(other.get(), "A0 13 06 0C 2B 06 01 04 01 86 8D 1F 01 01 04 01 A0 03 13 01 61"));
  EXPECT_EQ(E_OK, Query<IGeneralName>(other.get(), IID_GENERAL_NAME)->GetName(&kind, nullptr));
  EXPECT_EQ(GENERAL_NAME_PRIVATE_1, kind);
}

TEST_F(GeneralNamesTest, ListOperations) {
  Ref<IElement> element(New<GeneralNames>());
  Ref<IGeneralNames> names = Query<IGeneralNames>(element.get(), IID_GENERAL_NAMES);
  uint32_t n = 0;
  EXPECT_EQ(E_SIZE_CONSTRAINT, element->Encode(nullptr, &n)) << "at least one name";
  ASSERT_EQ(E_OK, names->AddName(GENERAL_NAME_DNS, "node1"));
  EXPECT_EQ(Hex("30 07 82 05 6E 6F 64 65 31"), Encoded(element.get()));
  int32_t kind = 0, length = 0;
  // Without a text buffer this call measures. The length leaves out the terminator, so a caller
  // allocates one octet more.
  ASSERT_EQ(E_OK, names->GetName(0, &kind, nullptr, &length));
  EXPECT_EQ(GENERAL_NAME_DNS, kind);
  EXPECT_EQ(5, length);
  char text[8];
  // Filling the buffer with a marker shows how far GetName writes: five letters and the terminator
  // use positions 0 to 5, and position 6 must still hold the marker.
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(E_OK, names->GetName(0, &kind, text, &length));
  EXPECT_STREQ("node1", text);
  EXPECT_EQ('x', text[6]) << "length plus one octets";

  // Code-page texts: Windows-1251 "Київ" is a UTF8String inside the other name, and reads back.
  const char kyiv[] = "\xCA\xE8\xBF\xE2";
  // Inserting at 0 moves the DNS name to position 1, so the reads that follow see the new name
  // first.
  ASSERT_EQ(E_OK, names->InsertName(GENERAL_NAME_PRIVATE_2, kyiv, 0));
  ASSERT_EQ(E_OK, names->GetName(0, &kind, text, &length));
  EXPECT_EQ(GENERAL_NAME_PRIVATE_2, kind);
  // The length counts code-page octets, one for each letter here, not the octets of the stored
  // UTF-8 text.
  EXPECT_EQ(4, length);
  EXPECT_STREQ(kyiv, text);
#ifndef _WIN32
  // Windows converts with the system's code page; elsewhere it is Windows-1251.
  EXPECT_NE(std::string::npos, ToHex(Encoded(element.get())).find("0C 08 D0 9A D0 B8 D1 97 D0 B2"));
#endif

  EXPECT_EQ(E_INVALID_ARG, names->AddName(6, "x"));
  EXPECT_EQ(E_INVALID_ARG, names->AddName(GENERAL_NAME_EMAIL, nullptr));
  EXPECT_EQ(E_INVALID_ARG, names->AddName(GENERAL_NAME_EMAIL, kyiv)) << "not IA5";
  // Two names are held, so 2 would be the last valid position for inserting, while reading stops
  // at 1.
  EXPECT_EQ(E_INVALID_ARG, names->InsertName(GENERAL_NAME_DNS, "a", 3));
  EXPECT_EQ(E_INVALID_ARG, names->GetName(2, &kind, nullptr, &length));
  EXPECT_EQ(E_INVALID_ARG, names->GetName(0, nullptr, nullptr, &length));
  int32_t count = 0;
  names->GetCount(&count);
  EXPECT_EQ(2, count) << "refusals add nothing";

  // Names hold at most 2047 units: the conversions' limit.
  std::string longest(2047, 'a'), tooLong(2048, 'a');
  EXPECT_EQ(E_OK, names->AddName(GENERAL_NAME_URI, longest.c_str()));
  ASSERT_EQ(E_OK, names->GetName(2, &kind, nullptr, &length));
  EXPECT_EQ(2047, length);
  EXPECT_EQ(E_INVALID_ARG, names->AddName(GENERAL_NAME_URI, tooLong.c_str()));
  Ref<IElement> decoded(New<GeneralNames>());
  // The outer length is in the long form with leading zeros: 0x804 is four octets of inner header,
  // 86 82 08 00, plus 2048 letters. The decoder accepts it, since the limit on units applies only
  // when a text is converted or measured.
  Bytes der = Hex("30 84 00 00 08 04 86 82 08 00");
  der.resize(der.size() + 2048, 'a');
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, decoded->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  // Markers again: the name is far longer than the eight-octet buffer, so the refusal must come
  // before anything is written.
  kind = 77;
  length = 77;
  EXPECT_EQ(E_INVALID_ARG, Query<IGeneralNames>(decoded.get(), IID_GENERAL_NAMES)->GetName(0, &kind, text, &length));
  EXPECT_EQ(77, kind) << "a refused name leaves the outputs";
  EXPECT_EQ(77, length);

  EXPECT_EQ(E_OK, names->RemoveName(0));
  // Two names are left at this point, so position 5 lies outside the list.
  EXPECT_EQ(E_INVALID_ARG, names->RemoveName(5));
  EXPECT_EQ(E_OK, names->Clear());
  EXPECT_EQ(E_SIZE_CONSTRAINT, element->Encode(nullptr, &n));
  // One item of an unsupported alternative makes the whole list fail, it is not skipped.
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(element.get(), "30 07 A4 05 30 03 31 01 00")) << "a directoryName item";
}

TEST_F(GeneralNamesTest, OtherNamesOfForeignTypesLeaveOutputs) {
  Ref<IElement> element(New<GeneralNames>());
  ASSERT_EQ(E_OK, DecodeHex(element.get(), "30 0C A0 0A 06 03 2A 03 04 A0 03 0C 01 61"));
  // The list itself decodes, as its item is a well-formed otherName. Reading the item fails
  // because its OID is foreign, and the three presets must survive that.
  int32_t kind = 9, length = 9;
  char text[4] = {'x', 0, 0, 0};
  EXPECT_EQ(E_BAD_VALUE, Query<IGeneralNames>(element.get(), IID_GENERAL_NAMES)->GetName(0, &kind, text, &length));
  EXPECT_EQ(9, kind);
  EXPECT_EQ(9, length);
  EXPECT_EQ('x', text[0]);
}

// The subject alternative names of the real certificates: e-mail and DNS names read, other
// names under an arc this library does not register answer E_BAD_VALUE.
TEST_F(GeneralNamesTest, RealAlternativeNames) {
  // An unreadable name is listed with an empty text: the buffer is zeroed for each name and a
  // refused one writes nothing into it.
  struct Case {
    const char* file;
    std::vector<std::pair<uint32_t, std::string>> names;  // code, text
  } cases[] = {
      {"fixtures/real/certs/diia-ca.der", {{E_OK, "ca.informjust.ua"}, {E_OK, "ca@informjust.ua"}}},
      {"fixtures/real/certs/diia-test-kep.der", {{E_BAD_VALUE, ""}, {E_OK, "vladko@gmail.com"}, {E_BAD_VALUE, ""}}},
      {"fixtures/real/certs/sfs-stamp.der", {{E_BAD_VALUE, ""}, {E_BAD_VALUE, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes file = ReadSharedFile(c.file);
    ASSERT_FALSE(file.empty());
    Ref<IElement> certificate(New<Certificate>());
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, certificate->Decode(file.data(), static_cast<uint32_t>(file.size()), &consumed));
    Ref<IExtension> extension;
    // The certificate is searched by OID text, and the value is then decoded with a class named by
    // the caller, so no registry lookup is involved.
    ASSERT_EQ(E_OK, Query<ICertificate>(certificate.get(), IID_CERTIFICATE)->FindExtension("2.5.29.17", extension.out()));
    Ref<IGeneralNames> names;
    ASSERT_EQ(E_OK, extension->GetValueAs(&Create<GeneralNames>, 0, IID_GENERAL_NAMES, names.out_void()));
    int32_t count = 0;
    names->GetCount(&count);
    // This has to stop the test on a mismatch, because the loop uses the count to index the
    // expected names.
    ASSERT_EQ(static_cast<int32_t>(c.names.size()), count);
    for (int32_t i = 0; i < count; ++i) {
      int32_t kind = 0, length = 0;
      char text[64] = {};
      EXPECT_EQ(c.names[i].first, names->GetName(i, &kind, text, &length)) << i;
      EXPECT_EQ(c.names[i].second, std::string(text)) << i;
    }
    Ref<IElement> view;
    names->QueryInterface(IID_ELEMENT, view.out_void());
    uint32_t n = 0;
    // GetValue receives no capacity, so a new certificate added to the table needs an extension
    // value of at most 256 octets.
    uint8_t value[256];
    ASSERT_EQ(E_OK, extension->GetValue(value, &n));
    // The comparison also covers the names that GetName refused: they are kept as decoded even
    // though their text cannot be read.
    EXPECT_EQ(Bytes(value, value + n), Encoded(view.get())) << "the names re-encode as received";
  }
}

// A fixture of its own, because the other one starts the module before each test.
class GeneralNamesWithoutModule : public LiveCountTest {};

TEST_F(GeneralNamesWithoutModule, ConversionsNeedTheModule) {
  // The test means something only without a module, so it stops here if an earlier test left one
  // running.
  ASSERT_EQ(nullptr, CurrentModule());
  Ref<IElement> element(New<GeneralNames>());
  Ref<IGeneralNames> names = Query<IGeneralNames>(element.get(), IID_GENERAL_NAMES);
  EXPECT_EQ(E_NOT_INITIALIZED, names->AddName(GENERAL_NAME_DNS, "a"));
  // Decoding works without the module; only turning a text from or to the code page needs it.
  ASSERT_EQ(E_OK, DecodeHex(element.get(), "30 03 82 01 61"));
  int32_t kind = 0, length = 0;
  EXPECT_EQ(E_OK, names->GetName(0, &kind, nullptr, &length)) << "measuring converts nothing";
  EXPECT_EQ(1, length);
  char text[4];
  // The same name was measured just before. Asking for the text is what brings in the conversion
  // and with it the error.
  EXPECT_EQ(E_NOT_INITIALIZED, names->GetName(0, &kind, text, &length));
}

}  // namespace

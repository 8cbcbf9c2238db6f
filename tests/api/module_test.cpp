// The entry points and the module interface as a host uses them.
#include <cstring>
#include <string>

#include "support/fixture.h"

using namespace qvx;
using namespace qvx_test;

// Checks the counted start and stop of the library, then the module object's own methods:
// interface queries, blobs, object creation, TLV lengths, text conversion and name records. Many
// out parameters are preset to odd values, so that a written zero can be told from an untouched
// variable. The first test works on the bare entry points and ends with the initialisation count
// back at zero; the others use module_ from the shared fixture.
TEST(EntryPoints, InitialiseAndFinaliseAreCounted) {
  IModule* module = reinterpret_cast<IModule*>(0x1);
  EXPECT_EQ(E_NOT_INITIALIZED, QvxGetInterface(&module));
  EXPECT_EQ(reinterpret_cast<IModule*>(0x1), module) << "out untouched when not initialised";
  EXPECT_EQ(E_OK, QvxFinalize()) << "finalise without initialise changes nothing";

  // Two initialisations must need two finalisations. Had the surplus finalise above taken the
  // count to -1, it would now reach only 1, and the request after the next finalise would fail.
  ASSERT_EQ(E_OK, QvxInitialize());
  ASSERT_EQ(E_OK, QvxInitialize());
  ASSERT_EQ(E_OK, QvxGetInterface(&module));
  uint32_t version = 0;
  EXPECT_EQ(E_OK, module->GetVersion(&version));
  EXPECT_EQ(0x100u, version);
  module->Release();
  EXPECT_EQ(E_OK, QvxFinalize());
  EXPECT_EQ(E_OK, QvxGetInterface(&module)) << "one initialisation left";
  module->Release();
  EXPECT_EQ(E_OK, QvxFinalize());
  EXPECT_EQ(E_NOT_INITIALIZED, QvxGetInterface(&module));
}

class ModuleSlots : public ModuleTest {};

TEST_F(ModuleSlots, QueryInterfaceAndCounts) {
  void* out = nullptr;
  EXPECT_EQ(E_OK, module_->QueryInterface(IID_UNKNOWN, &out));
  EXPECT_EQ(static_cast<void*>(module_), out);
  EXPECT_EQ(E_OK, module_->QueryInterface(IID_MODULE, &out));
  EXPECT_EQ(static_cast<void*>(module_), out);
  uint32_t count = module_->AddRef();
  EXPECT_EQ(count - 1, module_->Release());
  // These two calls give back the references taken by the two successful queries; the AddRef is
  // already matched.
  module_->Release();
  module_->Release();
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NO_INTERFACE, module_->QueryInterface(IID_ELEMENT, &out));
  // A refused query clears the pointer, whereas a refused CreateObject leaves it as it was.
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_INVALID_ARG, module_->QueryInterface(IID_MODULE, nullptr));
}

TEST_F(ModuleSlots, Blobs) {
  // The preset 77 shows that a zero-length allocation writes 0. Its data is still non-null, so an
  // empty blob differs from a freed one.
  Blob blob = {77, nullptr};
  EXPECT_EQ(E_OK, module_->AllocBlob(&blob, 0));
  EXPECT_EQ(0u, blob.length);
  EXPECT_NE(nullptr, blob.data);
  EXPECT_EQ(E_OK, module_->FreeBlob(&blob));
  EXPECT_EQ(nullptr, blob.data);
  EXPECT_EQ(E_OK, module_->AllocBlob(&blob, 1000));
  EXPECT_EQ(1000u, blob.length);
  std::memset(blob.data, 0xAB, 1000);
  EXPECT_EQ(E_OK, module_->FreeBlob(&blob));
  // A freed blob with a stale length is accepted again: null data is no error, and the length
  // returns to 0.
  blob.length = 5;
  EXPECT_EQ(E_OK, module_->FreeBlob(&blob));
  EXPECT_EQ(0u, blob.length);
  EXPECT_EQ(E_INVALID_ARG, module_->AllocBlob(nullptr, 4));
  EXPECT_EQ(E_INVALID_ARG, module_->FreeBlob(nullptr));
}

TEST_F(ModuleSlots, CreateObjectKeys) {
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_INVALID_ARG, module_->CreateObject(0x1300, IID_ELEMENT, &out));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), out);
  EXPECT_EQ(E_INVALID_ARG, module_->CreateObject(0x1332, IID_ELEMENT, &out));
  EXPECT_EQ(reinterpret_cast<void*>(0x1), out);
  EXPECT_EQ(E_INVALID_ARG, module_->CreateObject(0x1301, IID_ELEMENT, nullptr));
}

TEST_F(ModuleSlots, ObjectCountReset) {
  int32_t before = 0;
  EXPECT_EQ(E_OK, module_->GetObjectCount(&before));
  EXPECT_EQ(E_OK, module_->ResetObjectCount());
  int32_t after = -5;
  EXPECT_EQ(E_OK, module_->GetObjectCount(&after));
  EXPECT_EQ(0, after);
  // The reset moved the module's counter to zero, so the fixture's starting count has to follow
  // it.
  startCount_ = 0;
  EXPECT_EQ(E_INVALID_ARG, module_->GetObjectCount(nullptr));
}

TEST_F(ModuleSlots, TlvLength) {
  // The result is header plus content, worked out from the header alone: 30 82 01 00 gives 4 + 256
  // = 260. The indefinite form 80 and five length octets are refused, the latter even for a length
  // of 1. With a six-octet header, FFFFFFF9 + 6 is exactly FFFFFFFF, the largest total that fits;
  // FFFFFFFA is one too many.
  struct Case {
    const char* octets;
    uint32_t code;
    uint32_t length;
  } cases[] = {
      {"30 82 01 00", E_OK, 260},
      {"02 01 05", E_OK, 3},
      {"04 81 05", E_OK, 8},
      {"30 80", E_TRUNCATED, 0},
      {"30 85 00 00 00 00 01", E_TRUNCATED, 0},
      {"30 84 FF FF FF FF", E_TRUNCATED, 0},  // the total would not fit 32 bits
      {"30 84 FF FF FF FA", E_TRUNCATED, 0},
      {"30 84 FF FF FF F9", E_OK, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    Bytes data = Hex(c.octets);
    // GetTlvLength gets no buffer size, so the short cases are padded to keep its header reads
    // inside the vector.
    data.resize(16, 0);
    uint32_t length = 0xDEAD;
    EXPECT_EQ(c.code, module_->GetTlvLength(data.data(), &length)) << c.octets;
    if (c.code == E_OK) {
      EXPECT_EQ(c.length, length) << c.octets;
    }
  }
  uint32_t length = 0;
  EXPECT_EQ(E_INVALID_ARG, module_->GetTlvLength(nullptr, &length));
}

TEST_F(ModuleSlots, TextConversion) {
  // Windows-1251 octets of the Ukrainian alphabet and their UTF-16 forms.
  const char ansi[] = "\xCA\xE8\xBF\xE2 \xB2\xB3\xA5\xB4 Kyiv";
  // Compared only off Windows, hence maybe_unused; on Windows the round trip alone checks the wide
  // text.
  [[maybe_unused]] const char16_t wide[] = u"\u041A\u0438\u0457\u0432 \u0406\u0456\u0490\u0491 Kyiv";
  char16_t out[kTextConversionLimit];
  EXPECT_EQ(E_OK, module_->AnsiToWide(ansi, out));
#ifndef _WIN32
  EXPECT_EQ(std::u16string(wide), std::u16string(out));
#endif
  char back[kTextConversionLimit];
  EXPECT_EQ(E_OK, module_->WideToAnsi(out, back));
  EXPECT_STREQ(ansi, back);
  // A character without a Windows-1251 octet becomes a question mark, and the call still succeeds.
  EXPECT_EQ(E_OK, module_->WideToAnsi(u"\u4E2D", back));
  EXPECT_STREQ("?", back);
}

TEST_F(ModuleSlots, TextConversionNeverWritesPastTheLimit) {
  std::string longAnsi(5000, 'a');
  // The 16 extra elements are a guard. The text must be cut so that its terminator sits at limit -
  // 1 and the fill at limit survives.
  std::vector<char16_t> wide(kTextConversionLimit + 16, 0x7777);
  EXPECT_EQ(E_OK, module_->AnsiToWide(longAnsi.c_str(), wide.data()));
  EXPECT_EQ(0, wide[kTextConversionLimit - 1]);
  EXPECT_EQ(0x7777, wide[kTextConversionLimit]);
  std::u16string longWide(5000, u'b');
  std::vector<char> ansi(kTextConversionLimit + 16, 0x55);
  EXPECT_EQ(E_OK, module_->WideToAnsi(longWide.c_str(), ansi.data()));
  EXPECT_EQ(0, ansi[kTextConversionLimit - 1]);
  EXPECT_EQ(0x55, ansi[kTextConversionLimit]);
}

TEST_F(ModuleSlots, NameRecordParseAndFormat) {
  NameRecord record;
  std::memset(&record, 0x11, sizeof record);
  EXPECT_EQ(E_OK, module_->ParseNameText(u"CN=Ivan;O=Org;C=UA", &record));
  EXPECT_EQ(std::u16string(u"Ivan"), record.commonName);
  EXPECT_EQ(std::u16string(u"Org"), record.organization);
  EXPECT_EQ(std::u16string(u"UA"), record.country);
  EXPECT_EQ(0, record.title[0]) << "every field is reset first";
  char16_t text[1024];
  uint32_t length = 0;
  EXPECT_EQ(E_OK, module_->FormatNameText(&record, text, &length));
  EXPECT_EQ(std::u16string(u"C=UA;O=Org;CN=Ivan"), text);
  // The text has 18 characters, so the length counts the terminator; yet an empty record below
  // gives 0, not 1.
  EXPECT_EQ(19u, length);

  // Keys are case-sensitive, unknown keys and parts without an equals sign are skipped, empty
  // parts do no harm, and the last duplicate wins. The record is reused between cases, so "CN="
  // after "CN=A;CN=B" also shows that B does not linger.
  struct Case {
    const char16_t* text;
    const char16_t* commonName;
  } cases[] = {
      {u"cn=Ivan", u""}, {u"X=1;CN=A", u"A"}, {u"CN=A;CN=B", u"B"}, {u"CN=", u""},
      {u";CN=A", u"A"},  {u"CN=A;", u"A"},    {u"CN;CN=A", u"A"},   {u"CN", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(E_OK, module_->ParseNameText(c.text, &record));
    EXPECT_EQ(std::u16string(c.commonName), record.commonName);
  }
  std::memset(&record, 0, sizeof record);
  EXPECT_EQ(E_OK, module_->FormatNameText(&record, text, &length));
  EXPECT_EQ(0u, length);
  EXPECT_EQ(0, text[0]);
}

TEST_F(ModuleSlots, NameRecordFieldsAreNeverOverrun) {
  NameRecord record;
  std::u16string title = u"Title=" + std::u16string(64, u'T');
  EXPECT_EQ(E_OK, module_->ParseNameText(title.c_str(), &record));
  EXPECT_EQ(64u, std::u16string(record.title).size());
  // The country field takes two characters; a third is an error, not a silent cut.
  std::u16string tooLong = u"C=UAX";
  EXPECT_EQ(E_INVALID_ARG, module_->ParseNameText(tooLong.c_str(), &record));
  std::u16string longTitle = u"Title=" + std::u16string(65, u'T');
  EXPECT_EQ(E_INVALID_ARG, module_->ParseNameText(longTitle.c_str(), &record));
  // A field without its terminator is refused rather than read past its capacity.
  std::memset(&record, 0, sizeof record);
  for (char16_t& c : record.country) c = u'X';
  char16_t text[1024];
  uint32_t length = 0;
  EXPECT_EQ(E_INVALID_ARG, module_->FormatNameText(&record, text, &length));
}

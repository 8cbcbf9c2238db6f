// Algorithm identifiers and distinguished names: decoded, and names also made from their text
// form (Name.SetText, and the module's fixed ten-field name record).
#include <string.h>

#include <memory>

#include "harness.h"
#include "x509/algorithm_identifier.h"
#include "x509/name.h"

namespace qvx_fuzz {
namespace {

// The input as UTF-16 units (little-endian pairs), terminated.
std::unique_ptr<char16_t[]> TextOf(const uint8_t* data, size_t size) {
  size_t units = size / 2;
  std::unique_ptr<char16_t[]> text(new char16_t[units + 1]);
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  text[units] = 0;
  return text;
}

// The longest text FormatNameText can write: ten names, "=" and ";" each, the values at
// their capacities less the terminator, and the terminator.
constexpr uint32_t kLongestRecordText = 31 + 10 + 9 + (64 + 2 + 128 + 128 + 64 + 64 + 64 + 40 + 32 + 64) + 1;

void NameFromText(const char16_t* text) {
  qvx::Ref<qvx::IElement> e;
  QVX_FUZZ_CHECK_RC(qvx::CreateElement(&qvx::Create<qvx::Name>, e.out()), "creating a Name");
  qvx::Ref<qvx::IName> name;
  QVX_FUZZ_CHECK_RC(e.Query(qvx::IID_NAME, &name), "IName");
  if (name->SetText(text) == qvx::E_OK) CheckRoundTrip(e.get());
  ReadGeneric(e.get(), 2);
}

void RecordFromText(const char16_t* text) {
  std::unique_ptr<qvx::NameRecord> record(new qvx::NameRecord);
  // Values longer than their field are refused or cut; either way every field stays
  // terminated within its capacity.
  uint32_t rc = Module()->ParseNameText(text, record.get());
  QVX_FUZZ_CHECK(rc == qvx::E_OK || rc == qvx::E_INVALID_ARG, "ParseNameText");
  const char16_t* fields[] = {record->serial, record->country, record->state, record->locality,
                              record->organization, record->organizationalUnit, record->commonName,
                              record->surname, record->givenName, record->title};
  const size_t capacities[] = {65, 3, 129, 129, 65, 65, 65, 41, 33, 65};
  for (int i = 0; i < 10; ++i) {
    size_t n = 0;
    while (n < capacities[i] && fields[i][n] != 0) ++n;
    QVX_FUZZ_CHECK(n < capacities[i], "a name record field without its terminator");
  }
  std::unique_ptr<char16_t[]> out(new char16_t[kLongestRecordText]);
  uint32_t length = 0;
  QVX_FUZZ_CHECK_RC(Module()->FormatNameText(record.get(), out.get(), &length), "FormatNameText");
  QVX_FUZZ_CHECK(length <= kLongestRecordText, "a name record text past its longest form");
  std::unique_ptr<uint8_t[]> digest(new uint8_t[qvx::DIGEST_SIZE]);
  Module()->DigestNameText(text, digest.get());
}

}  // namespace

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind kinds[] = {
      {"Name", &qvx::Create<qvx::Name>, nullptr, 0},
      {"AlgorithmIdentifier", &qvx::Create<qvx::AlgorithmIdentifier>, nullptr, 0},
  };
  for (const Kind& kind : kinds) ExerciseAllTags(kind, data, size);
  std::unique_ptr<char16_t[]> text = TextOf(data, size);
  NameFromText(text.get());
  RecordFromText(text.get());
}

}  // namespace qvx_fuzz

// Our DER read back by an independent decoder (openssl asn1parse), where one is installed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "asn1/runtime/tlv.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "asn1/types/asn_time.h"
#include "support/internal.h"
#include "support/shared_files.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Encodes one element per type, gathers the encodings in a single SEQUENCE, writes it to a
// temporary file and searches the openssl asn1parse output for the line expected of each. The item
// list owns the elements until the test ends. The test is skipped where openssl cannot be run, and
// the code is not built on Windows.
class DerOracle : public LiveCountTest {};

TEST_F(DerOracle, OpensslReadsOurEncodings) {
  int status = 0;
  RunCommand("openssl version >/dev/null 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "openssl is not installed";

  // Each element with the line asn1parse prints for it.
  struct Item {
    // May be null: such an item adds no octets and only names a line that must appear in the
    // output.
    Ref<IElement> element;
    std::string expected;
  };
  std::vector<Item> items;
  // Takes over the reference returned by New, so the raw pointers below need no Release of their
  // own.
  auto add = [&](IElement* e, const std::string& expected) { items.push_back({Ref<IElement>(e), expected}); };

  IElement* oid = New<AsnObjectIdentifier>();
  Query<IObjectIdentifier>(oid, IID_OBJECT_IDENTIFIER)->SetText("1.3.6.1.4.1.99999.1.2");
  add(oid, "OBJECT            :1.3.6.1.4.1.99999.1.2");
  IElement* wide = New<AsnObjectIdentifier>();
  // The first two arcs share one number, 2 * 40 + 39 = 119. 4294967295 needs five base-128 octets
  // and 128 needs two, 81 00.
  Query<IObjectIdentifier>(wide, IID_OBJECT_IDENTIFIER)->SetText("2.39.4294967295.0.128");
  add(wide, "OBJECT            :2.39.4294967295.0.128");
  IElement* utf8 = New<AsnUtf8String>();
  // The three characters take two, three and four UTF-8 octets; the last is a surrogate pair in
  // UTF-16.
  Query<IString>(utf8, IID_STRING)->SetText(u"\u0410\u20AC\U0001F600");
  add(utf8, "UTF8STRING        :\xD0\x90\xE2\x82\xAC\xF0\x9F\x98\x80");
  IElement* printable = New<AsnPrintableString>();
  Query<IString>(printable, IID_STRING)->SetText(u"O'Brien (1-2)");
  add(printable, "PRINTABLESTRING   :O'Brien (1-2)");
  IElement* ia5 = New<AsnIa5String>();
  Query<IString>(ia5, IID_STRING)->SetText(u"a&b.c");
  add(ia5, "IA5STRING         :a&b.c");
  IElement* bmp = New<AsnBmpString>();
  Query<IString>(bmp, IID_STRING)->SetText(u"Ab");
  add(bmp, "BMPSTRING");
  // One record feeds both time types: UTCTime writes the year as 99, GeneralizedTime as 1999.
  Time t = {1999, 12, 0, 31, 23, 59, 58, 0};
  IElement* utc = New<AsnUtcTime>();
  Query<ITime>(utc, IID_TIME)->SetTime(&t);
  add(utc, "UTCTIME           :991231235958Z");
  IElement* generalized = New<AsnGeneralizedTime>();
  Query<ITime>(generalized, IID_TIME)->SetTime(&t);
  add(generalized, "GENERALIZEDTIME   :19991231235958Z");
  IElement* boolean = New<AsnBoolean>();
  // DER writes true as FF, so the 2 must come out as 255.
  Query<IBoolean>(boolean, IID_BOOLEAN)->SetValue(2);
  add(boolean, "BOOLEAN           :255");
  add(New<AsnNull>(), "NULL");
  IElement* octets = New<AsnOctetString>();
  const uint8_t ab[2] = {0xAA, 0xBB};
  Query<IOctetString>(octets, IID_OCTET_STRING)->SetBytes(ab, 2);
  add(octets, "OCTET STRING      [HEX DUMP]:AABB");
  IElement* bits = New<AsnBitString>();
  const uint8_t named = 0x21;
  Query<IBitString>(bits, IID_BIT_STRING)->SetBits(&named, 6);
  add(bits, "BIT STRING");
  IElement* keyBits = New<AsnOctetsBitString>();
  Query<IBitString>(keyBits, IID_BIT_STRING)->SetBits(ab, 16);
  add(keyBits, "BIT STRING");
  IElement* any = New<AsnAny>();
  Bytes integer = Hex("02 01 05");
  uint32_t consumed = 0;
  any->Decode(integer.data(), 3, &consumed);
  // The explicit tag wraps the decoded INTEGER as A3 03 02 01 05, so asn1parse prints the wrapper
  // and, nested in it, the INTEGER that the null item below looks for.
  any->SetTag(0x183);
  add(any, "cont [ 3 ]");
  add(nullptr, "INTEGER           :05");

  // One SEQUENCE around them all.
  Bytes content;
  for (Item& item : items) {
    if (!item.element) continue;
    Bytes der = Encoded(item.element.get());
    content.insert(content.end(), der.begin(), der.end());
  }
  // Six octets fit the longest header: one tag, one length-of-length and four length octets.
  // WriteHeader returns how many it used and resize cuts the rest.
  Bytes file(6);
  file.resize(WriteHeader(16, 0, true, static_cast<uint32_t>(content.size()), file.data()));
  file.insert(file.end(), content.begin(), content.end());

  // mkstemp writes the chosen name over the X characters, so this must be a writable array.
  char path[] = "/tmp/qvx-der-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(file.size()), write(fd, file.data(), file.size()));
  close(fd);
  std::string out = RunCommand(std::string("openssl asn1parse -inform DER -in ") + path + " 2>&1", &status);
  // Removed before the checks on the output, so a failed parse does not leave the file behind.
  std::remove(path);
  ASSERT_EQ(0, status) << out;
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(std::string::npos, out.find("rror")) << out;
  for (const Item& item : items) EXPECT_NE(std::string::npos, out.find(item.expected)) << item.expected << "\n" << out;
}

}  // namespace

#endif

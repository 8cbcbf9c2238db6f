// Values of the core certificate extensions: basic constraints, key usage, extended key usage,
// the two key identifiers and the private-key usage period.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "values/basic_constraints.h"
#include "values/key_identifiers.h"
#include "values/key_usage.h"
#include "values/key_usage_period.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Drives each extension value through its interface and compares the DER it writes, the fields it
// gives back and the codes it returns. A test creates an element, gets the typed interface from it
// with Query, then sets or decodes a value and encodes it again. Table rows each work on a fresh
// element, so no state passes between them, while the purpose list and the usage period keep one
// element across steps whose order matters. Decoding and getting are checked apart, because some
// values decode and round-trip although the getter cannot deliver them.
class CertificateValues : public LiveCountTest {};

// Hex text in the form ToHex writes, for readable failures.
std::string Der(const std::string& hex) { return ToHex(Hex(hex)); }
std::string EncodedHex(IElement* e) { return ToHex(Encoded(e)); }

// n octets counting up from first, as hex text ending in a space (for joining).
std::string Counting(uint32_t n, uint32_t first = 1) {
  // The cast wraps past FF. Counting(32, 0xA0) gives A0 to BF, and Counting(20) gives 01 to 14.
  Bytes octets;
  for (uint32_t i = 0; i < n; ++i) octets.push_back(static_cast<uint8_t>(first + i));
  return ToHex(octets) + " ";
}

TEST_F(CertificateValues, BasicConstraintsWrites) {
  using Ops = std::function<void(IBasicConstraints*)>;
  // Each row starts from a new element, runs ops and compares the whole encoding, so a component
  // that should have been dropped shows up as extra octets.
  struct Case {
    const char* what;
    Ops ops;
    const char* der;
  } cases[] = {
      {"new: both components until cA is set", [](IBasicConstraints*) {}, "30 05 01 01 00 02 00"},
      {"CA with path length 0",
       [](IBasicConstraints* b) {
         b->SetCA(1);
         b->SetPathLength(0);
       },
       "30 06 01 01 FF 02 01 00"},
      {"not a CA", [](IBasicConstraints* b) { b->SetCA(0); }, "30 00"},
      {"a CA whose path length was never given: none written (02 00 would not read back)",
       [](IBasicConstraints* b) { b->SetCA(1); }, "30 03 01 01 FF"},
      {"SetCA(0) drops a path length",
       [](IBasicConstraints* b) {
         b->SetCA(1);
         b->SetPathLength(3);
         b->SetCA(0);
       },
       "30 00"},
      {"path length after it was removed",
       [](IBasicConstraints* b) {
         // After SetCA(1) a removed path length can be set again, whereas after SetCA(0) the
         // setter refuses it, as the next test shows.
         b->SetCA(1);
         b->RemovePathLength();
         b->SetPathLength(3);
       },
       "30 06 01 01 FF 02 01 03"},
      {"CA without path length",
       [](IBasicConstraints* b) {
         b->SetCA(1);
         b->RemovePathLength();
       },
       "30 03 01 01 FF"},
      {"path length in two octets",
       [](IBasicConstraints* b) {
         b->SetCA(1);
         // 200 is C8, whose top bit would make a one-octet INTEGER negative, so a leading 00 is
         // written and the length becomes 2.
         b->SetPathLength(200);
       },
       "30 07 01 01 FF 02 02 00 C8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> e(New<BasicConstraints>());
    // The Ref that Query returns is a temporary that lives to the end of this statement, so the
    // raw pointer stays valid while ops runs.
    c.ops(Query<IBasicConstraints>(e.get(), IID_BASIC_CONSTRAINTS).get());
    EXPECT_EQ(Der(c.der), EncodedHex(e.get()));
  }
}

TEST_F(CertificateValues, BasicConstraintsPathLengthNeedsCA) {
  Ref<IElement> e(New<BasicConstraints>());
  Ref<IBasicConstraints> b = Query<IBasicConstraints>(e.get(), IID_BASIC_CONSTRAINTS);
  int32_t n = -1;
  // Two codes tell two states apart: E_ABSENT means the component is there without a value,
  // E_NOT_FOUND below means SetCA(0) has removed it.
  EXPECT_EQ(E_ABSENT, b->GetPathLength(&n)) << "a new path length holds no value";
  b->SetCA(0);
  // The refused call must not bring the component back, hence the getter and the encoding are both
  // checked after it.
  EXPECT_EQ(E_UNKNOWN_TYPE, b->SetPathLength(5));
  EXPECT_EQ(E_NOT_FOUND, b->GetPathLength(&n));
  EXPECT_EQ(Der("30 00"), EncodedHex(e.get())) << "nothing changed";
  EXPECT_EQ(E_INVALID_ARG, b->GetCA(nullptr));
  EXPECT_EQ(E_INVALID_ARG, b->GetPathLength(nullptr));
}

TEST_F(CertificateValues, BasicConstraintsReads) {
  struct Case {
    const char* der;
    int32_t ca;
    // Expected code of GetPathLength only; decoding succeeds for each row, even for 01 00 00 00
    // 00, which is 2^32 and fails first in the getter.
    uint32_t pathCode;
    int32_t path;
  } cases[] = {
      {"30 03 01 01 FF", 1, E_NOT_FOUND, 0},
      {"30 00", 0, E_NOT_FOUND, 0},
      {"30 06 01 01 FF 02 01 02", 1, E_OK, 2},
      {"30 03 01 01 00", 0, E_NOT_FOUND, 0},        // an explicit FALSE is kept as received
      {"30 03 02 01 05", 0, E_OK, 5},               // a path length without cA
      {"30 0A 01 01 FF 02 05 01 00 00 00 00", 1, E_INVALID_ARG, 0},  // beyond 32 bits
      {"30 06 01 01 FF 02 01 FF", 1, E_OK, -1},     // no sign check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<BasicConstraints>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    Ref<IBasicConstraints> b = Query<IBasicConstraints>(e.get(), IID_BASIC_CONSTRAINTS);
    // The odd start value of ca shows up if GetCA returns E_OK without writing; path is compared
    // only when its getter succeeds.
    int32_t ca = -7, path = 0;
    EXPECT_EQ(E_OK, b->GetCA(&ca));
    EXPECT_EQ(c.ca, ca);
    EXPECT_EQ(c.pathCode, b->GetPathLength(&path));
    if (c.pathCode == E_OK) {
      EXPECT_EQ(c.path, path);
    }
    // The octets come back as received, including the explicit FALSE and the INTEGER too large for
    // the getter.
    EXPECT_EQ(Der(c.der), EncodedHex(e.get()));
  }
  // In order: a BOOLEAN content other than 00 or FF, a NULL where the path length belongs, a SET
  // tag instead of SEQUENCE, and an INTEGER with no content.
  for (const char* bad : {"30 03 01 01 01", "30 05 01 01 FF 05 00", "31 00", "30 03 02 00 00"}) {
    Ref<IElement> e(New<BasicConstraints>());
    EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), bad)) << bad;
  }
}

TEST_F(CertificateValues, KeyUsageWrites) {
  // Mask bit n becomes BIT STRING bit n, counted from the top of the first octet. 0x60 has bits 5
  // and 6, giving 0000 0110 = 06 with 1 unused bit. Trailing zero bits are cut, but one bit
  // remains even for usage 0, and nothing past bit 8 is written, so -1 gives FF 80.
  struct Case {
    int32_t usage;
    const char* der;
  } cases[] = {
      {0x01, "03 02 07 80"},
      {0x60, "03 02 01 06"},
      {0x03, "03 02 06 C0"},
      {0x101, "03 03 07 80 80"},
      {0, "03 02 07 00"},
      {0x100, "03 03 07 00 80"},
      {0x301, "03 03 07 80 80"},                // bit 9 is not a named bit
      {0x201, "03 02 07 80"},
      {-1, "03 03 07 FF 80"},
      {KEY_USAGE_KEY_CERT_SIGN | KEY_USAGE_CRL_SIGN, "03 02 01 06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    Ref<IElement> e(New<KeyUsage>());
    ASSERT_EQ(E_OK, Query<IKeyUsage>(e.get(), IID_KEY_USAGE)->SetUsage(c.usage));
    EXPECT_EQ(Der(c.der), EncodedHex(e.get()));
  }
}

TEST_F(CertificateValues, KeyUsageReads) {
  // The reverse mapping: 86 80 with 7 unused bits has bits 0, 5, 6 and 8 set, so 0x01 + 0x20 +
  // 0x40 + 0x100 = 0x161. Five octets less 7 unused bits make 33 bits, which decode but do not fit
  // the 32-bit result.
  struct Case {
    const char* der;
    uint32_t code;
    int32_t usage;
  } cases[] = {
      {"03 02 05 A0", E_OK, 0x005},
      {"03 02 07 80", E_OK, 0x001},
      {"03 03 07 86 80", E_OK, 0x161},
      {"03 02 07 FF", E_OK, 0x001},                   // set unused bits are no usage
      {"03 05 00 FF FF FF FF", E_OK, -1},             // 32 bits still fit
      {"03 06 07 00 00 00 00 80", E_BAD_VALUE, 0},     // 33 bits do not
      {"03 01 00", E_OK, 0},                          // no bits: no usages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<KeyUsage>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    // A marker that must survive a failing GetUsage, since the output is written only on success.
    int32_t usage = 0x7EADBEEF;
    EXPECT_EQ(c.code, Query<IKeyUsage>(e.get(), IID_KEY_USAGE)->GetUsage(&usage));
    EXPECT_EQ(c.code == E_OK ? c.usage : 0x7EADBEEF, usage);
  }
  Ref<IElement> e(New<KeyUsage>());
  int32_t usage = 0x55;
  EXPECT_EQ(E_OK, Query<IKeyUsage>(e.get(), IID_KEY_USAGE)->GetUsage(&usage)) << "no bits: no usages";
  EXPECT_EQ(0, usage);
  // A value never set has no bits at all, unlike SetUsage(0), which writes one zero bit as 03 02
  // 07 00.
  EXPECT_EQ(Der("03 01 00"), EncodedHex(e.get()));
}

TEST_F(CertificateValues, ExtendedKeyUsageList) {
  Ref<IElement> e(New<ExtKeyUsageSyntax>());
  Ref<IExtKeyUsage> k = Query<IExtKeyUsage>(e.get(), IID_EXT_KEY_USAGE);
  // An empty list cannot be encoded; the matching decode of 30 00 further down fails with the same
  // code.
  Encoded(e.get(), E_SIZE_CONSTRAINT);
  EXPECT_EQ(E_OK, k->AddPurpose("1.2"));
  // The first arc of an object identifier is at most 2, so 3.1 is refused and the list keeps its
  // single entry.
  EXPECT_EQ(E_INVALID_ARG, k->AddPurpose("3.1"));
  EXPECT_EQ(E_INVALID_ARG, k->AddPurpose(nullptr));
  EXPECT_EQ(E_OK, k->InsertPurpose("1.3.6.1.5.5.7.3.8", 1)) << "index equal to the count appends";
  EXPECT_EQ(E_OK, k->InsertPurpose("1.3.6.1.5.5.7.3.9", 0));
  // The list now holds 3 purposes, so 3 would be the last valid insert index and 4 is one too far.
  EXPECT_EQ(E_INVALID_ARG, k->InsertPurpose("1.2.3", 4));
  EXPECT_EQ(E_INVALID_ARG, k->InsertPurpose("1.2.3", -1));
  int32_t count = 0;
  EXPECT_EQ(E_OK, k->GetCount(&count));
  EXPECT_EQ(3, count);
  // Order follows the inserts: the purpose ending in 9 went to the front, then 1.2, then the one
  // ending in 8. The content is 10 + 3 + 10 = 23 octets, hence 17.
  EXPECT_EQ(Der("30 17 06 08 2B 06 01 05 05 07 03 09 06 01 2A 06 08 2B 06 01 05 05 07 03 08"), EncodedHex(e.get()));

  char text[64] = {};
  uint32_t length = 0;
  // A null buffer is allowed here and asks for the length alone.
  EXPECT_EQ(E_OK, k->GetPurpose(2, nullptr, &length));
  EXPECT_EQ(E_OK, k->GetPurpose(2, text, &length));
  EXPECT_STREQ("1.3.6.1.5.5.7.3.8", text);
  EXPECT_EQ(E_INVALID_ARG, k->GetPurpose(3, text, &length));
  EXPECT_EQ(E_INVALID_ARG, k->RemovePurpose(3));
  // Removal closes the gap, so 1.2 moves from index 1 to index 0.
  EXPECT_EQ(E_OK, k->RemovePurpose(0));
  EXPECT_EQ(E_OK, k->GetPurpose(0, text, &length));
  EXPECT_STREQ("1.2", text);
  EXPECT_EQ(E_OK, k->RemoveAllPurposes());
  EXPECT_EQ(E_OK, k->GetCount(&count));
  EXPECT_EQ(0, count);

  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "30 00"));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 03 02 01 05"));
  // The same element must still decode after the two failures above.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0A 06 08 2B 06 01 05 05 07 03 04"));
  EXPECT_EQ(E_OK, k->GetPurpose(0, text, &length));
  EXPECT_STREQ("1.3.6.1.5.5.7.3.4", text);
}

TEST_F(CertificateValues, AuthorityKeyIdentifierForms) {
  const std::string twenty = Counting(20);
  struct Case {
    std::string der;
    uint32_t getCode;
    uint32_t octets;  // identifier octets returned
  } cases[] = {
      {"30 16 80 14 " + twenty, E_OK, 20},
      {"30 18 A0 16 04 14 " + twenty, E_OK, 20},                 // EXPLICIT keyIdentifier
      {"30 19 80 14 " + twenty + "82 01 05", E_OK, 20},           // with a serial number
      {"30 1B 80 14 " + twenty + "A2 03 02 01 05", E_OK, 20},     // EXPLICIT serial number
      {"30 23 80 21 " + Counting(33), E_BAD_VALUE, 0},                 // decodes, does not fit out
      {"30 02 80 00", E_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<AuthorityKeyIdentifier>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    EXPECT_EQ(Der(c.der), EncodedHex(e.get()));
    // GetKeyIdentifier takes no size and fills 32 octets. The 8 extra octets here catch a write
    // past that end.
    uint8_t out[40];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(c.getCode, Query<IKeyIdentifier>(e.get(), IID_KEY_IDENTIFIER)->GetKeyIdentifier(out));
    Bytes expected(40, 0xEE);
    if (c.getCode == E_OK) {
      // On success the identifier is padded with zeros to 32 octets, so 20 octets are followed by
      // 12 zeros, and an empty identifier gives 32 zeros. On failure the buffer keeps its EE fill.
      std::fill(expected.begin(), expected.begin() + 32, 0);
      for (uint32_t i = 0; i < c.octets; ++i) expected[i] = static_cast<uint8_t>(1 + i);
    }
    EXPECT_EQ(expected, Bytes(out, out + 40));
  }
  // The last entry carries tag 81 where keyIdentifier needs 80. A serial number is accepted only
  // beside a keyIdentifier, and an issuer not even then.
  for (std::string bad : {"30 1A 80 14 " + twenty + "A1 02 30 00",   // authorityCertIssuer
                          std::string("30 03 82 01 05"),              // no keyIdentifier
                          std::string("30 00"), "30 16 81 14 " + twenty}) {
    Ref<IElement> e(New<AuthorityKeyIdentifier>());
    EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), bad)) << bad;
  }
}

TEST_F(CertificateValues, KeyIdentifiersSet) {
  // SetKeyIdentifier takes no length either and stores 32 octets, so the source array must be that
  // long.
  uint8_t id[32];
  for (int i = 0; i < 32; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
  const std::string idHex = Counting(32, 0xA0);
  // Both types share the interface and differ only in wrapping: 30 22 80 20 is a SEQUENCE of 2 +
  // 32 = 34 octets, 04 20 a bare OCTET STRING.
  struct Case {
    CreatorFn creator;
    const char* prefix;
  } cases[] = {{&Create<AuthorityKeyIdentifier>, "30 22 80 20 "}, {&Create<SubjectKeyIdentifier>, "04 20 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    Ref<IElement> e(c.creator());
    Ref<IKeyIdentifier> k = Query<IKeyIdentifier>(e.get(), IID_KEY_IDENTIFIER);
    uint8_t out[32];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(E_ABSENT, k->GetKeyIdentifier(out)) << "never set";
    EXPECT_EQ(0xEE, out[0]);
    EXPECT_EQ(E_INVALID_ARG, k->SetKeyIdentifier(nullptr));
    EXPECT_EQ(E_INVALID_ARG, k->GetKeyIdentifier(nullptr));
    ASSERT_EQ(E_OK, k->SetKeyIdentifier(id));
    EXPECT_EQ(Der(c.prefix + idHex), EncodedHex(e.get()));
    EXPECT_EQ(E_OK, k->GetKeyIdentifier(out));
    EXPECT_EQ(0, std::memcmp(id, out, 32));
  }
  // An EXPLICIT identifier is written back IMPLICIT once it is set.
  Ref<IElement> a(New<AuthorityKeyIdentifier>());
  ASSERT_EQ(E_OK, DecodeHex(a.get(), "30 18 A0 16 04 14 " + Counting(20)));
  Query<IKeyIdentifier>(a.get(), IID_KEY_IDENTIFIER)->SetKeyIdentifier(id);
  EXPECT_EQ(Der("30 22 80 20 " + idHex), EncodedHex(a.get()));
  Ref<IElement> fresh(New<AuthorityKeyIdentifier>());
  // An authority identifier without a value fails to encode, whereas a new subject identifier
  // writes 04 00.
  Encoded(fresh.get(), E_ABSENT);
}

TEST_F(CertificateValues, SubjectKeyIdentifierSizes) {
  Ref<IElement> e(New<SubjectKeyIdentifier>());
  EXPECT_EQ(Der("04 00"), EncodedHex(e.get()));
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "04 00"));
  // The 32-octet limit applies while decoding here; the authority form accepts 33 octets and fails
  // only in the getter.
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "04 21 " + Counting(33)));
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "04 14 " + Counting(20)));
  uint8_t out[32];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(E_OK, Query<IKeyIdentifier>(e.get(), IID_KEY_IDENTIFIER)->GetKeyIdentifier(out));
  EXPECT_EQ(Hex(Counting(20) + "00 00 00 00 00 00 00 00 00 00 00 00"), Bytes(out, out + 32));
}

TEST_F(CertificateValues, PrivateKeyUsagePeriod) {
  Ref<IElement> e(New<PrivateKeyUsagePeriod>());
  Ref<IPrivateKeyUsagePeriod> p = Query<IPrivateKeyUsagePeriod>(e.get(), IID_PRIVATE_KEY_USAGE_PERIOD);
  // The day is the fourth number, not the third: this is 2 November 2016, 22:00:00, written as
  // 20161102220000Z. The third number does not appear in the text.
  Time from = {2016, 11, 0, 2, 22, 0, 0, 0};
  Time to = {2018, 11, 0, 2, 22, 0, 1, 0};
  ASSERT_EQ(E_OK, p->SetPeriod(&from, &to));
  const char* der =
      "30 26 A0 11 18 0F 32 30 31 36 31 31 30 32 32 32 30 30 30 30 5A "
      "A1 11 18 0F 32 30 31 38 31 31 30 32 32 32 30 30 30 31 5A";
  EXPECT_EQ(Der(der), EncodedHex(e.get()));
  // Decoding into a second element proves that the times come from the octets and not from what
  // SetPeriod stored.
  Ref<IElement> d(New<PrivateKeyUsagePeriod>());
  ASSERT_EQ(E_OK, DecodeHex(d.get(), der));
  Time a = {}, b = {};
  ASSERT_EQ(E_OK, Query<IPrivateKeyUsagePeriod>(d.get(), IID_PRIVATE_KEY_USAGE_PERIOD)->GetPeriod(&a, &b));
  EXPECT_EQ(2016, a.year);
  EXPECT_EQ(22, a.hour);
  EXPECT_EQ(2018, b.year);
  EXPECT_EQ(1, b.second);
  EXPECT_EQ(E_INVALID_ARG, p->GetPeriod(&a, nullptr));
  EXPECT_EQ(E_INVALID_ARG, p->SetPeriod(nullptr, &to));
  // The IMPLICIT OPTIONAL form of other profiles is not this value.
  for (const char* bad : {"30 11 80 0F 32 30 31 36 31 31 30 32 32 32 30 30 30 30 5A",
                          "30 13 A0 11 18 0F 32 30 31 36 31 31 30 32 32 32 30 30 30 30 5A",
                          "30 00"}) {
    EXPECT_EQ(E_BAD_VALUE, DecodeHex(d.get(), bad)) << bad;
  }
}

}  // namespace

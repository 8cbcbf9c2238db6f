// The time-stamp structures as value classes: the token content a response document builds,
// the plain request and response, the fractional time of token information, and the shapes
// that are refused.
#include <gtest/gtest.h>

#include "support/internal.h"
#include "tsp/time_stamp.h"
#include "tsp/token_info.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Builds time-stamp objects through their interfaces and compares their encodings, octet by octet,
// with hand-written DER. TokenContent fills a TSTInfo, while TokenHead spells out the same content
// as hex without its outer SEQUENCE, so the two must change together. Tests append optional
// components to that head, wrap it with Sequence and compare it with the encoder's output or feed
// it to a decoder. The request, response and fractional-time tests stand apart from these helpers
// and write out their own octets or text.
class TimeStampStructureTest : public LiveCountTest {};

// The SEQUENCE holds 0x30 = 48 octets: 14 for the algorithm identifier and 34 for the OCTET STRING
// header and hash. The string stops after the header 04 20, so exactly 32 hash octets must follow
// it.
const char kGostImprint[] = "30 30 30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01 04 20";
const char kPolicy[] = "1.2.804.2.1.1.1.2.3.1";

Bytes Filled(size_t n, uint8_t value) { return Bytes(n, value); }

// A TSTInfo with every mandatory component.
Ref<IElement> TokenContent() {
  // The element owns the structure and info is a second interface on it, so what is set through
  // info shows when e is encoded.
  Ref<IElement> e(New<TSTInfo>());
  Ref<ITSTInfo> info = Query<ITSTInfo>(e.get(), IID_TST_INFO);
  EXPECT_EQ(E_OK, info->SetPolicy(kPolicy));
  Ref<IAlgorithmIdentifier> algorithm;
  // The algorithm comes from the structure itself and is filled in place; no call hands it back,
  // yet its OID appears in the encoding.
  EXPECT_EQ(E_OK, info->GetHashAlgorithm(algorithm.out()));
  EXPECT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.2.1"));
  Bytes hash = Filled(32, 0x11);
  EXPECT_EQ(E_OK, info->SetHashedMessage(hash.data(), 32));
  const uint8_t serial[] = {0x05};
  EXPECT_EQ(E_OK, info->SetSerialNumber(serial, 1));
  // The third field is the day of the week, which is not encoded, so the date is 2 January 2026
  // and the text is 20260102030405Z.
  Time t = {2026, 1, 0, 2, 3, 4, 5, 0};
  EXPECT_EQ(E_OK, info->SetGenTime(&t));
  return e;
}

// The components are version 1, policy, imprint, serial number 5 and the time, 3 + 12 + 50 + 3 +
// 17 = 85 octets. The policy and time here repeat the values TokenContent sets.
std::string TokenHead() {
  return "02 01 01 06 0A 2A 86 24 02 01 01 01 02 03 01 " + std::string(kGostImprint) + " " + ToHex(Filled(32, 0x11)) +
         " 02 01 05 18 0F 32 30 32 36 30 31 30 32 30 33 30 34 30 35 5A";
}

// The length is written as one octet, so content must stay below 128 octets. The longest here is
// the 85-octet head plus 17 octets of ordering, nonce and extensions, 102 in all.
std::string Sequence(const std::string& content) {
  Bytes c = Hex(content);
  Bytes out{0x30, static_cast<uint8_t>(c.size())};
  out.insert(out.end(), c.begin(), c.end());
  return ToHex(out);
}

TEST_F(TimeStampStructureTest, TokenContentOptionalComponents) {
  Ref<IElement> e = TokenContent();
  Ref<ITSTInfo> info = Query<ITSTInfo>(e.get(), IID_TST_INFO);
  EXPECT_EQ(Sequence(TokenHead()), ToHex(Encoded(e.get())));

  ASSERT_EQ(E_OK, info->SetOrdering(0));
  // Starting from 7 shows that the getter really wrote the 0.
  int32_t ordering = 7;
  EXPECT_EQ(E_OK, info->GetOrdering(&ordering));
  EXPECT_EQ(0, ordering);
  EXPECT_EQ(Sequence(TokenHead()), ToHex(Encoded(e.get()))) << "a false ordering is left out";
  ASSERT_EQ(E_OK, info->SetOrdering(1));
  // The octet 80 has its top bit set and is expected unchanged as 02 01 80, with no leading 00
  // added.
  const uint8_t nonce[] = {0x80};
  ASSERT_EQ(E_OK, info->SetNonce(nonce, 1));
  Ref<IElement> extension(New<Extension>());
  Ref<IExtension> x = Query<IExtension>(extension.get(), IID_EXTENSION);
  ASSERT_EQ(E_OK, x->SetExtnId("1.2.3"));
  ASSERT_EQ(E_OK, x->SetValue(nonce, 1));
  ASSERT_EQ(E_OK, info->AddExtension(extension.get()));
  Bytes der = Encoded(e.get());
  // The optional parts follow in a fixed order: ordering, nonce, then the extensions under [1]. A1
  // 09 holds one 9-octet extension: 30 07, the OID 1.2.3 in four octets and the value in three.
  EXPECT_EQ(Sequence(TokenHead() + " 01 01 FF 02 01 80 A1 09 30 07 06 02 2A 03 04 01 80"), ToHex(der));

  // Read back into a new structure, the same; removed, they go.
  Ref<IElement> back(New<TSTInfo>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  EXPECT_EQ(der, Encoded(back.get()));
  // A length of zero removes the nonce, although the pointer is still valid.
  ASSERT_EQ(E_OK, info->SetNonce(nonce, 0));
  ASSERT_EQ(E_OK, info->RemoveAllExtensions());
  // Setting the ordering to false is how it is removed, since false is not written. After these
  // three calls the encoding must shrink back to the bare head.
  ASSERT_EQ(E_OK, info->SetOrdering(0));
  EXPECT_EQ(Sequence(TokenHead()), ToHex(Encoded(e.get())));
  int32_t present = 1;
  EXPECT_EQ(E_OK, info->IsNoncePresent(&present));
  EXPECT_EQ(0, present);
}

TEST_F(TimeStampStructureTest, UnsetMandatoryComponents) {
  // Nothing has been set, so encoding must stop with E_ABSENT rather than write a partial
  // structure.
  Ref<IElement> e(New<TSTInfo>());
  Encoded(e.get(), E_ABSENT);
  Ref<IElement> request(New<TimeStampReq>());
  Encoded(request.get(), E_ABSENT);
}

// The shapes outside this library's token content do not decode; the token information
// document reads them.
TEST_F(TimeStampStructureTest, RefusedShapes) {
  // The plain field is the code expected from TSTInfo; the result for TokenInfoDocument is worked
  // out in the loop. The last row adds nothing, which proves that the head itself decodes and that
  // the extra octets cause the refusals.
  struct Case {
    const char* what;
    std::string extra;
    uint32_t plain;
  } cases[] = {
      {"accuracy", "30 03 02 01 01", E_BAD_VALUE},
      {"tsa name", "A0 05 82 03 61 62 63", E_BAD_VALUE},
      {"extensions [0]", "A0 09 30 07 06 02 2A 03 04 01 80", E_BAD_VALUE},
      {"nothing more", "", E_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string der = Sequence(TokenHead() + " " + c.extra);
    Ref<IElement> plain(New<TSTInfo>());
    EXPECT_EQ(c.plain, DecodeHex(plain.get(), der));
    Ref<IElement> full(New<TokenInfoDocument>());
    // The name is compared as a std::string because == on two char pointers would compare
    // addresses. Extensions tagged [0] are refused by both classes, since the extension list
    // belongs under [1].
    EXPECT_EQ(c.what == std::string("extensions [0]") ? E_BAD_VALUE : E_OK, DecodeHex(full.get(), der));
  }
  // A version that is no INTEGER.
  Ref<IElement> plain(New<TSTInfo>());
  std::string head = TokenHead();
  // The first eight characters are the version, 02 01 01. Replacing them with 01 01 01 keeps the
  // lengths right and changes just the tag, to BOOLEAN.
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(plain.get(), Sequence("01 01 01" + head.substr(8))));
}

TEST_F(TimeStampStructureTest, ResponseFailInfo) {
  // Bit n of the value becomes bit n of the BIT STRING, counted from the top of the first octet,
  // and trailing zero bits are cut. Bit 2 gives 20 with 5 unused bits; bits 0 and 25 give 80 00 00
  // 40 with 6 unused.
  struct Case {
    uint32_t value;
    const char* der;
  } cases[] = {
      {1u << 2, "30 09 30 07 02 01 02 03 02 05 20"},
      {1u, "30 09 30 07 02 01 02 03 02 07 80"},
      {(1u << 25) | 1u, "30 0C 30 0A 02 01 02 03 05 06 80 00 00 40"},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<TimeStampResp>());
    Ref<ITimeStampResp> r = Query<ITimeStampResp>(e.get(), IID_TIME_STAMP_RESP);
    ASSERT_EQ(E_OK, r->SetStatus(2));
    ASSERT_EQ(E_OK, r->SetFailInfo(c.value));
    EXPECT_EQ(Hex(c.der), Encoded(e.get()));
    uint32_t back = 0;
    EXPECT_EQ(E_OK, r->GetFailInfo(&back));
    EXPECT_EQ(c.value, back);
    ASSERT_EQ(E_OK, r->RemoveFailInfo());
    // A missing failure info is no error: the call succeeds and reads as 0. The variable still
    // held the old value, so the 0 must have been written.
    EXPECT_EQ(E_OK, r->GetFailInfo(&back));
    EXPECT_EQ(0u, back);
  }
}

// The token a response holds is filled in place; it is written only under a granted status.
TEST_F(TimeStampStructureTest, ResponseTokenInPlace) {
  Ref<IElement> e(New<TimeStampResp>());
  Ref<ITimeStampResp> r = Query<ITimeStampResp>(e.get(), IID_TIME_STAMP_RESP);
  ASSERT_EQ(E_OK, r->SetStatus(0));
  {
    Ref<IContentInfo> token;
    // The response hands out its own token object, so what is set here stays in the response after
    // this reference is released at the end of the block.
    ASSERT_EQ(E_OK, r->GetToken(token.out()));
    ASSERT_EQ(E_OK, token->SetContentType("1.2.840.113549.1.7.2"));
    Ref<IElement> content(New<AsnNull>());
    ASSERT_EQ(E_OK, token->SetContentFrom(content.get()));
  }
  EXPECT_EQ(Hex("30 05 30 03 02 01 00"), Encoded(e.get())) << "not marked present yet";
  // Filling the token does not mark it present; without this call the response is written with its
  // status alone.
  ASSERT_EQ(E_OK, r->SetTokenPresent(1));
  EXPECT_EQ(Hex("30 16 30 03 02 01 00 30 0F 06 09 2A 86 48 86 F7 0D 01 07 02 A0 02 05 00"), Encoded(e.get()));
  // The token is still held and marked present here, but status 4 keeps it out of the encoding.
  ASSERT_EQ(E_OK, r->SetStatus(4));
  EXPECT_EQ(Hex("30 05 30 03 02 01 04"), Encoded(e.get()));
  ASSERT_EQ(E_OK, r->RemoveToken());
  int32_t present = 1;
  EXPECT_EQ(E_OK, r->IsTokenPresent(&present));
  EXPECT_EQ(0, present);
}

// The hash algorithm is the identifier set, shared; a decode reads into a new one.
TEST_F(TimeStampStructureTest, RequestHashAlgorithmShared) {
  Ref<IElement> e(New<TimeStampReq>());
  Ref<ITimeStampReq> request = Query<ITimeStampReq>(e.get(), IID_TIME_STAMP_REQ);
  Ref<IElement> algorithm(New<AlgorithmIdentifier>());
  Ref<IAlgorithmIdentifier> a = Query<IAlgorithmIdentifier>(algorithm.get(), IID_ALGORITHM_IDENTIFIER);
  ASSERT_EQ(E_OK, a->SetAlgorithm("1.2.3"));
  ASSERT_EQ(E_OK, request->SetHashAlgorithm(algorithm.get()));
  // The identifier is changed after it was handed over, so 1.2.4 in the encoding shows that the
  // request refers to the same object.
  ASSERT_EQ(E_OK, a->SetAlgorithm("1.2.4"));
  Bytes hash = {1, 2};
  ASSERT_EQ(E_OK, request->SetHashedMessage(hash.data(), 2));
  EXPECT_EQ(Hex("30 0F 02 01 01 30 0A 30 04 06 02 2A 04 04 02 01 02"), Encoded(e.get())) << "shared, not copied";
  Ref<IElement> other(New<AsnNull>());
  // An element that is not an algorithm identifier is refused.
  EXPECT_EQ(E_INVALID_ARG, request->SetHashAlgorithm(other.get()));
  // The octets carry 1.2.5. Had the decode reused the shared identifier, the caller's object would
  // now read 1.2.5 too.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0F 02 01 01 30 0A 30 04 06 02 2A 05 04 02 01 02"));
  uint32_t n = 0;
  char text[16] = {};
  // The count goes in as the size of the buffer.
  n = sizeof text;
  ASSERT_EQ(E_OK, a->GetAlgorithm(text, &n));
  EXPECT_STREQ("1.2.4", text) << "the caller's identifier is not overwritten";
  // The plain request takes plain extensions only.
  Ref<IElement> document(New<ExtensionDocument>());
  EXPECT_EQ(E_INVALID_ARG, request->AddExtension(document.get()));
  Ref<IElement> plain(New<Extension>());
  Ref<IExtension> x = Query<IExtension>(plain.get(), IID_EXTENSION);
  ASSERT_EQ(E_OK, x->SetExtnId("1.2.3"));
  ASSERT_EQ(E_OK, request->AddExtension(plain.get()));
  // The list holds one extension, so position 5 is out of range.
  EXPECT_EQ(E_INVALID_ARG, request->InsertExtension(plain.get(), 5));
  int32_t index = -1;
  EXPECT_EQ(E_OK, request->FindExtension("1.2.3", &index));
  EXPECT_EQ(0, index);
  // 1.2 is a prefix of the stored 1.2.3, and a search has to match the whole identifier.
  EXPECT_EQ(E_NOT_FOUND, request->FindExtension("1.2", &index));
}

TEST_F(TimeStampStructureTest, FractionalTime) {
  // The fraction is milliseconds as three digits with trailing zeros dropped: 120 gives .12, 7
  // keeps its leading zeros as .007, and 0 drops the point as well.
  struct Case {
    uint16_t milliseconds;
    const char* text;
  } cases[] = {
      {0, "20260102030405Z"},   {500, "20260102030405.5Z"}, {120, "20260102030405.12Z"},
      {7, "20260102030405.007Z"}, {999, "20260102030405.999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<IElement> e(New<FractionalTime>());
    Ref<ITime> t = Query<ITime>(e.get(), IID_TIME);
    Time time = {2026, 1, 0, 2, 3, 4, 5, c.milliseconds};
    ASSERT_EQ(E_OK, t->SetTime(&time));
    Bytes der = Encoded(e.get());
    std::string text(c.text);
    // The two extra octets are the tag and a one-octet length, skipped below to compare the text
    // alone.
    ASSERT_EQ(text.size() + 2, der.size());
    EXPECT_EQ(text, std::string(der.begin() + 2, der.end()));
    Ref<IElement> back(New<FractionalTime>());
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    Time got = {};
    ASSERT_EQ(E_OK, Query<ITime>(back.get(), IID_TIME)->GetTime(&got));
    EXPECT_EQ(c.milliseconds, got.milliseconds);
    EXPECT_EQ(5, got.second);
  }
  Ref<IElement> e(New<FractionalTime>());
  Time bad = {2026, 1, 0, 2, 3, 4, 5, 1000};
  // Setting the time makes no range check; 1000 does not fit three digits and is refused when the
  // value is encoded.
  ASSERT_EQ(E_OK, Query<ITime>(e.get(), IID_TIME)->SetTime(&bad));
  Encoded(e.get(), E_BAD_VALUE);
  // In turn: a point without digits, no closing Z, a seconds field one digit short, a comma for
  // the point, and a letter in the fraction.
  for (const char* text : {"20260102030405.Z", "20260102030405.1", "2026010203040.1Z", "20260102030405,1Z",
                           "20260102030405.1aZ"}) {
    SCOPED_TRACE(text);
    std::string s(text);
    Bytes der{0x18, static_cast<uint8_t>(s.size())};
    der.insert(der.end(), s.begin(), s.end());
    uint32_t consumed = 0;
    EXPECT_EQ(E_BAD_VALUE, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  }
}

}  // namespace

// Certificate policies, qualified-certificate statements, and the CRL number, reason and
// invalidity date.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "values/crl_values.h"
#include "values/policies.h"
#include "support/der_build.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class PolicyValues : public LiveCountTest {};
class CrlValues : public LiveCountTest {};

// Passes the hex through octets and back, so that the spacing of a literal cannot make it differ
// from EncodedHex.
std::string Der(const std::string& hex) { return ToHex(Hex(hex)); }
std::string EncodedHex(IElement* e) { return ToHex(Encoded(e)); }

// The text starts zeroed, so a failed call that writes nothing gives an empty string. The length
// is not looked at here; CpsUris checks that convention for its own getter.
std::string PolicyAt(ICertificatePolicies* p, int32_t index) {
  char text[200] = {};
  uint32_t length = 0;
  EXPECT_EQ(E_OK, p->GetPolicy(index, text, &length));
  return text;
}

// A whole policies list: the outer SEQUENCE, one policy and its OID 1.2.804.2.1.1.1.2.2. 2A is 1 *
// 40 + 2, and 86 24 is 6 * 128 + 36 = 804.
const char* kCzoPolicy = "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 02";
// One statement of 13 octets without the outer SEQUENCE, so the tests can put 30 0D in front of it
// or combine it with others.
const char* kQualified = "30 0B 06 09 2A 86 24 02 01 01 01 02 01";

TEST_F(PolicyValues, PoliciesList) {
  Ref<IElement> e(New<CertificatePolicies>());
  Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
  // A list without policies cannot be encoded; the second argument is the expected failure.
  Encoded(e.get(), E_SIZE_CONSTRAINT);
  ASSERT_EQ(E_OK, p->AddPolicy("1.2.804.2.1.1.1.2.2"));
  EXPECT_EQ(Der(kCzoPolicy), EncodedHex(e.get()));
  ASSERT_EQ(E_OK, p->AddPolicy("1.2.3"));
  EXPECT_EQ(E_INVALID_ARG, p->AddPolicy("1.2.x"));
  // Two policies are in the list, so index 3 lies past the position after the last one.
  EXPECT_EQ(E_INVALID_ARG, p->InsertPolicy("1.2.4", 3));
  ASSERT_EQ(E_OK, p->InsertPolicy("1.2.4", 0));
  int32_t count = 0;
  EXPECT_EQ(E_OK, p->GetCount(&count));
  // Three successful calls make three entries; the refused text and the refused index added none.
  EXPECT_EQ(3, count);
  EXPECT_EQ("1.2.4", PolicyAt(p.get(), 0));
  EXPECT_EQ("1.2.3", PolicyAt(p.get(), 2));
  char text[8];
  uint32_t length = 0;
  EXPECT_EQ(E_INVALID_ARG, p->GetPolicy(3, text, &length));
  EXPECT_EQ(E_INVALID_ARG, p->GetPolicy(-1, text, &length));
  // The order is 1.2.4, 1.2.804.2.1.1.1.2.2, 1.2.3. Removing the middle one moves 1.2.3 from index
  // 2 to 1.
  EXPECT_EQ(E_OK, p->RemovePolicy(1));
  EXPECT_EQ("1.2.3", PolicyAt(p.get(), 1));
  EXPECT_EQ(E_OK, p->RemoveAllPolicies());
  Encoded(e.get(), E_SIZE_CONSTRAINT);
}

TEST_F(PolicyValues, PoliciesDecode) {
  Ref<IElement> e(New<CertificatePolicies>());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), kCzoPolicy));
  EXPECT_EQ("1.2.804.2.1.1.1.2.2", PolicyAt(Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES).get(), 0));
  // Decoding refuses an empty list with the same code as encoding does. A policy without its
  // identifier is a bad value instead.
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "30 00"));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 02 30 00"));
}

// Hand-made qualifiers: the policy identifier, a qualifier of each kind, and policies made of
// them.
Bytes Oid(const std::string& hex) { return qvx_support::Tlv(0x06, Hex(hex)); }
// Copies the characters without checking them; the rows that need octets outside IA5 build the
// value by hand.
Bytes Ia5(const std::string& text) { return qvx_support::Tlv(0x16, Bytes(text.begin(), text.end())); }
Bytes Seq(std::initializer_list<Bytes> parts) { return qvx_support::Tlv(0x30, qvx_support::Cat(parts)); }

// The constants here are built before the tests run, in the order they stand in. The identifiers
// must stay above the constants made from them, such as the notice below.
const Bytes kPolicyOid = Oid("2A 86 24 02 01 01 01 02 02");  // 1.2.804.2.1.1.1.2.2
// 1.3.6.1.5.5.7.2.1, the qualifier that carries a CPS URI. The next one, ending in 2, marks a user
// notice.
const Bytes kCpsId = Oid("2B 06 01 05 05 07 02 01");
const Bytes kNoticeId = Oid("2B 06 01 05 05 07 02 02");
Bytes Cps(const std::string& uri) { return Seq({kCpsId, Ia5(uri)}); }
// UserNotice ::= SEQUENCE { noticeRef OPTIONAL, explicitText DisplayText OPTIONAL }
const Bytes kNotice = Seq({kNoticeId, Seq({qvx_support::Tlv(0x0C, Hex("D0 A2 D0 B5 D1 81 D1 82"))})});
const Bytes kUnknown = Seq({Oid("2A 03 04"), Hex("02 01 05")});
// Without qualifiers the inner SEQUENCE is left out altogether, because a policy with an empty one
// does not decode.
Bytes Policy(std::initializer_list<Bytes> qualifiers) {
  if (qualifiers.size() == 0) return Seq({kPolicyOid});
  return Seq({kPolicyOid, Seq(qualifiers)});
}

// Every CPS URI of the policy at index, read with the two calls a host makes; checks the
// measured length, that nothing is written past the text, and E_NOT_FOUND after the last.
std::vector<std::string> CpsUris(ICertificatePolicies* p, int32_t index) {
  std::vector<std::string> out;
  // n counts the CPS pointers alone: after a user notice the first URI still has number 0. There
  // is no upper limit, so any code other than E_OK must end the loop.
  for (int32_t n = 0;; ++n) {
    uint32_t length = 0;
    uint32_t rc = p->GetCpsUri(index, n, nullptr, &length);
    if (rc == E_NOT_FOUND) break;
    EXPECT_EQ(E_OK, rc) << n;
    if (rc != E_OK) break;
    // The four extra characters and the 7F filling reveal a write beyond what was measured.
    std::string text(length + 4, '\x7F');
    uint32_t again = 0;
    EXPECT_EQ(E_OK, p->GetCpsUri(index, n, &text[0], &again));
    EXPECT_EQ(length, again);
    size_t size = std::strlen(text.c_str());
    EXPECT_EQ(length, size + 2) << "the text length plus 2, as GetPolicy";
    EXPECT_EQ(std::string(4 + 1, '\x7F'), text.substr(size + 1)) << "written past the terminator";
    out.push_back(text.substr(0, size));
  }
  return out;
}

TEST_F(PolicyValues, QualifiersRoundTripAndCpsUrisReadBack) {
  using Uris = std::vector<std::string>;
  struct Case {
    const char* what;
    Bytes der;
    // An empty inner list means no CPS pointer at all, while a list holding one empty string means
    // a pointer whose URI is empty. CpsUris must tell the two apart.
    std::vector<Uris> uris;  // per policy
  } cases[] = {
      {"no qualifiers", Seq({Policy({})}), {{}}},
      {"a CPS pointer", Seq({Policy({Cps("https://cps/")})}), {{"https://cps/"}}},
      {"a user notice", Seq({Policy({kNotice})}), {{}}},
      {"an unknown qualifier", Seq({Policy({kUnknown})}), {{}}},
      {"a notice, then a CPS pointer", Seq({Policy({kNotice, Cps("https://a/")})}), {{"https://a/"}}},
      {"two CPS pointers around an unknown qualifier",
       Seq({Policy({Cps("https://a/"), kUnknown, Cps("http://b.example/cps")})}),
       {{"https://a/", "http://b.example/cps"}}},
      {"an empty URI", Seq({Policy({Cps("")})}), {{""}}},
      {"a policy without, then one with", Seq({Policy({}), Policy({Cps("https://c/")})}), {{}, {"https://c/"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> e(New<CertificatePolicies>());
    Bytes der = c.der;
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    EXPECT_EQ(der.size(), consumed);
    // Notices and unknown qualifiers have no getter in this test, so the encoding is what shows
    // that they were kept.
    EXPECT_EQ(ToHex(der), EncodedHex(e.get())) << "re-encoded as read";
    Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
    int32_t count = 0;
    ASSERT_EQ(E_OK, p->GetCount(&count));
    // The counts must agree before the loop, which uses the same index for the policies and for
    // the expected lists.
    ASSERT_EQ(static_cast<int32_t>(c.uris.size()), count);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ("1.2.804.2.1.1.1.2.2", PolicyAt(p.get(), i));
      EXPECT_EQ(c.uris[i], CpsUris(p.get(), i)) << "policy " << i;
    }
  }
}

TEST_F(PolicyValues, QualifierRefusals) {
  const Bytes cpsUtf8 = Seq({kCpsId, qvx_support::Tlv(0x0C, Hex("61 62"))});
  // Broken structure is refused while decoding: wrong tags, missing or surplus components, and an
  // empty qualifier list.
  struct Decode {
    const char* what;
    // In the last row the outer lengths do add up: the identifier has 10 octets and the string 3,
    // which makes 0D, and two more make 0F. Only the string's own length, 5 with one octet
    // present, runs past its SEQUENCE.
    Bytes der;
    uint32_t code;
  } decodes[] = {
      {"an empty qualifier list", Seq({Seq({kPolicyOid, Hex("30 00")})}), E_BAD_VALUE},
      {"a qualifier without its value", Seq({Policy({Seq({kCpsId})})}), E_BAD_VALUE},
      {"a qualifier with a third component", Seq({Policy({Seq({kCpsId, Ia5("a"), Ia5("b")})})}), E_BAD_VALUE},
      {"a qualifier identifier that is no OID", Seq({Policy({Seq({Hex("02 01 01"), Ia5("a")})})}), E_BAD_VALUE},
      {"qualifiers in a SET", Seq({Seq({kPolicyOid, qvx_support::Tlv(0x31, Cps("a"))})}), E_BAD_VALUE},
      {"a qualifier that is no SEQUENCE", Seq({Policy({Ia5("https://cps/")})}), E_BAD_VALUE},
      {"octets after the qualifiers", Seq({qvx_support::Tlv(0x30, qvx_support::Cat({kPolicyOid, Seq({Cps("a")}),
                                                                                     Hex("05 00")}))}),
       E_BAD_VALUE},
      {"a qualifier value longer than its SEQUENCE",
       Seq({Seq({kPolicyOid, Hex("30 0F 30 0D"), kCpsId, Hex("16 05 61")})}), E_BAD_VALUE},
  };
  for (const Decode& c : decodes) {
    SCOPED_TRACE(c.what);
    Ref<IElement> e(New<CertificatePolicies>());
    Bytes der = c.der;
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  }
  // CPS qualifiers whose value decodes as kept octets but is no usable IA5String.
  struct Read {
    const char* what;
    // Each of these is placed after a good pointer, so it has number 1 and the good one number 0.
    Bytes qualifier;
  } reads[] = {
      {"a UTF8String", cpsUtf8},
      {"an octet above 0x7F", Seq({kCpsId, qvx_support::Tlv(0x16, Hex("61 80"))})},
      {"a NUL octet", Seq({kCpsId, qvx_support::Tlv(0x16, Hex("61 00 62"))})},
      {"a constructed IA5String", Seq({kCpsId, qvx_support::Tlv(0x36, Ia5("a"))})},
  };
  for (const Read& c : reads) {
    SCOPED_TRACE(c.what);
    Ref<IElement> e(New<CertificatePolicies>());
    Bytes der = Seq({Policy({Cps("https://first/"), c.qualifier})});
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    // Decoding and encoding leave the value alone; its type and characters are judged when the URI
    // is asked for.
    EXPECT_EQ(ToHex(der), EncodedHex(e.get()));
    Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
    char text[64];
    std::memset(text, 0x7F, sizeof text);
    uint32_t length = 99;
    // The qualifier still counts as a CPS pointer, so the answer is E_BAD_VALUE and not
    // E_NOT_FOUND.
    EXPECT_EQ(E_BAD_VALUE, p->GetCpsUri(0, 1, text, &length));
    EXPECT_EQ(99u, length) << "untouched on failure";
    EXPECT_EQ(0x7F, text[0]);
    EXPECT_EQ(E_OK, p->GetCpsUri(0, 0, text, &length)) << "the qualifier before it still reads";
    EXPECT_STREQ("https://first/", text);
  }
  // Bad arguments.
  Ref<IElement> e(New<CertificatePolicies>());
  Bytes der = Seq({Policy({Cps("https://cps/")})});
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
  uint32_t length = 0;
  // A policy index outside the list and a negative pointer number are bad arguments. A pointer
  // number past the last one is E_NOT_FOUND, which is what lets CpsUris find the end.
  EXPECT_EQ(E_INVALID_ARG, p->GetCpsUri(-1, 0, nullptr, &length));
  EXPECT_EQ(E_INVALID_ARG, p->GetCpsUri(1, 0, nullptr, &length));
  EXPECT_EQ(E_INVALID_ARG, p->GetCpsUri(0, -1, nullptr, &length));
  // The length pointer is required even when only measuring.
  EXPECT_EQ(E_INVALID_ARG, p->GetCpsUri(0, 0, nullptr, nullptr));
  EXPECT_EQ(E_NOT_FOUND, p->GetCpsUri(0, 1, nullptr, &length));
}

TEST_F(PolicyValues, NewPoliciesCarryNoQualifiers) {
  // A policy added to a decoded list encodes as it always did, next to the kept qualifiers.
  Ref<IElement> e(New<CertificatePolicies>());
  Bytes der = Seq({Policy({Cps("https://cps/")})});
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
  ASSERT_EQ(E_OK, p->AddPolicy("1.2.804.2.1.1.1.2.2"));
  // The same OID may be in the list twice, and the new entry does not take over the qualifiers of
  // the old one.
  EXPECT_EQ(ToHex(Seq({Policy({Cps("https://cps/")}), Policy({})})), EncodedHex(e.get()));
  uint32_t length = 0;
  EXPECT_EQ(E_NOT_FOUND, p->GetCpsUri(1, 0, nullptr, &length));
  // The qualifiers go away with their policy, so the rest equals a list that never had any.
  ASSERT_EQ(E_OK, p->RemovePolicy(0));
  EXPECT_EQ(Der(kCzoPolicy), EncodedHex(e.get()));

  // A policy decoded again without qualifiers drops the ones it read before.
  Ref<IElement> policy(New<PolicyInformation>());
  Bytes with = Policy({Cps("https://cps/")});
  ASSERT_EQ(E_OK, policy->Decode(with.data(), static_cast<uint32_t>(with.size()), &consumed));
  EXPECT_EQ(ToHex(with), EncodedHex(policy.get()));
  Bytes without = Policy({});
  // The same object is decoded again, so a leftover from the first decode would show up in the
  // encoding.
  ASSERT_EQ(E_OK, policy->Decode(without.data(), static_cast<uint32_t>(without.size()), &consumed));
  EXPECT_EQ(ToHex(without), EncodedHex(policy.get()));
}

TEST_F(PolicyValues, PolicyInformationKeepsItsValueOnRefusal) {
  Ref<IElement> e(New<PolicyInformation>());
  Ref<IPolicyInformation> p = Query<IPolicyInformation>(e.get(), IID_POLICY_INFORMATION);
  char text[64];
  uint32_t length = 0;
  // Before anything is set the identifier is absent, not an empty text.
  EXPECT_EQ(E_ABSENT, p->GetPolicyId(text, &length));
  ASSERT_EQ(E_OK, p->SetPolicyId("1.2.3"));
  // In turn: a first arc above 2, a part that is no number, a single arc, 17 arcs, and an empty
  // text.
  for (const char* bad : {"3.1", "1.2.x", "1", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", ""}) {
    EXPECT_EQ(E_INVALID_ARG, p->SetPolicyId(bad)) << bad;
  }
  EXPECT_EQ(E_INVALID_ARG, p->SetPolicyId(nullptr));
  EXPECT_EQ(E_OK, p->GetPolicyId(text, &length));
  EXPECT_STREQ("1.2.3", text);
  // 1.2.3 takes two octets: 2A for 1.2, then 03. The OID is 06 02 2A 03, and the policy around it
  // has length 4.
  EXPECT_EQ(Der("30 04 06 02 2A 03"), EncodedHex(e.get()));
}

TEST_F(PolicyValues, QualifiedStatement) {
  Ref<IElement> e(New<QCStatements>());
  Ref<IQCStatements> q = Query<IQCStatements>(e.get(), IID_QC_STATEMENTS);
  // Starts at -1, so the 0 expected next has to be written by the call.
  int32_t qualified = -1;
  EXPECT_EQ(E_OK, q->IsQualified(&qualified));
  EXPECT_EQ(0, qualified);
  // Removing a statement that is not there is reported, not passed over as a success.
  EXPECT_EQ(E_NOT_FOUND, q->RemoveQualified());
  ASSERT_EQ(E_OK, q->SetQualified());
  // Setting it a second time succeeds but adds no second statement.
  ASSERT_EQ(E_OK, q->SetQualified());
  EXPECT_EQ(Der(std::string("30 0D ") + kQualified), EncodedHex(e.get())) << "one statement";
  EXPECT_EQ(E_OK, q->IsQualified(&qualified));
  EXPECT_EQ(1, qualified);
  EXPECT_EQ(E_OK, q->RemoveQualified());
  EXPECT_EQ(E_OK, q->IsQualified(&qualified));
  EXPECT_EQ(0, qualified);
  EXPECT_EQ(E_NOT_FOUND, q->RemoveQualified());
  EXPECT_EQ(E_INVALID_ARG, q->IsQualified(nullptr));
}

TEST_F(PolicyValues, StatementsDecode) {
  // The statements of a qualified certificate: two ETSI statements with and without
  // information, then the national one.
  const std::string etsiCompliance = "30 08 06 06 04 00 8E 46 01 01";
  const std::string etsiRetention = "30 0B 06 06 04 00 8E 46 01 03 02 01 14";
  // The lengths add up from statements of 10, 13 and 13 octets: all three make 36, which is 24 in
  // hex, and the two without the national one make 23, which is 17. The rows with 0 show that the
  // whole OID must match: neither a longer one nor one ending in 0A counts.
  struct Case {
    std::string der;
    int32_t qualified;
    int32_t countAfterRemove;  // -1: nothing to remove
  } cases[] = {
      {"30 0D " + std::string(kQualified), 1, 0},
      {"30 24 " + etsiCompliance + etsiRetention + kQualified, 1, 2},
      {"30 0E 30 0C 06 0A 2A 86 24 02 01 01 01 02 01 01", 0, -1},  // a longer OID with that prefix
      {"30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 0A", 0, -1},
      {"30 17 " + etsiRetention + "30 08 06 06 04 00 8E 46 01 01", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<QCStatements>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    EXPECT_EQ(Der(c.der), EncodedHex(e.get())) << "statement information is kept as received";
    Ref<IQCStatements> q = Query<IQCStatements>(e.get(), IID_QC_STATEMENTS);
    int32_t qualified = -1;
    EXPECT_EQ(E_OK, q->IsQualified(&qualified));
    EXPECT_EQ(c.qualified, qualified);
    if (c.countAfterRemove >= 0) {
      EXPECT_EQ(E_OK, q->RemoveQualified());
      if (c.countAfterRemove > 0) {
        // The two remaining statements keep their order and their information.
        EXPECT_EQ(Der("30 17 " + etsiCompliance + etsiRetention), EncodedHex(e.get()));
      } else {
        // Removing the only statement leaves an empty list, which cannot be encoded.
        Encoded(e.get(), E_SIZE_CONSTRAINT);
      }
    }
  }
  Ref<IElement> e(New<QCStatements>());
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(e.get(), "30 00"));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 04 30 02 05 00")) << "statementId is mandatory";
}

TEST_F(PolicyValues, StatementId) {
  Ref<IElement> e(New<QCStatement>());
  Ref<IQCStatement> s = Query<IQCStatement>(e.get(), IID_QC_STATEMENT);
  // A statement on its own reports the missing identifier as E_ABSENT; the list reported its
  // emptiness as a size error.
  Encoded(e.get(), E_ABSENT);
  ASSERT_EQ(E_OK, s->SetStatementId("1.2.804.2.1.1.1.2.1"));
  // The last arc, 99999999999, is larger than 4294967295, the most that 32 bits can hold.
  EXPECT_EQ(E_INVALID_ARG, s->SetStatementId("1.2.804.2.1.1.1.2.1.99999999999"));
  EXPECT_EQ(Der(kQualified), EncodedHex(e.get())) << "a refused text keeps the old value";
  char text[64];
  uint32_t length = 0;
  EXPECT_EQ(E_OK, s->GetStatementId(text, &length));
  EXPECT_STREQ("1.2.804.2.1.1.1.2.1", text);
}

TEST_F(CrlValues, Number) {
  struct Case {
    const char* der;
    // The number is right-aligned and filled with its sign: FF is -1 and gives twenty times FF,
    // while 00 FF is 255 and gives zeros before the FF.
    const char* number;  // the 20 octets GetNumber gives
  } reads[] = {
      {"02 01 FF", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
      {"02 02 00 FF", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF"},
      {"02 01 05", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05"},
      {"02 14 7F 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13",
       "7F 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13"},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.der);
    Ref<IElement> e(New<CRLNumber>());
    ASSERT_EQ(E_OK, DecodeHex(e.get(), c.der));
    // Four octets more than the getter writes; the first of them is checked for a write past the
    // end.
    uint8_t out[24];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(E_OK, Query<ICRLNumber>(e.get(), IID_CRL_NUMBER)->GetNumber(out));
    EXPECT_EQ(Der(c.number), ToHex(Bytes(out, out + 20)));
    EXPECT_EQ(0xEE, out[20]);
    // Written back through SetNumber, the same DER.
    Ref<IElement> w(New<CRLNumber>());
    // Writing drops the octets that merely repeat the sign. Twenty times FF shrinks to 02 01 FF,
    // but 255 keeps one 00, since FF alone would read as -1.
    ASSERT_EQ(E_OK, Query<ICRLNumber>(w.get(), IID_CRL_NUMBER)->SetNumber(out));
    EXPECT_EQ(Der(c.der), EncodedHex(w.get()));
  }
  Ref<IElement> e(New<CRLNumber>());
  Ref<ICRLNumber> n = Query<ICRLNumber>(e.get(), IID_CRL_NUMBER);
  uint8_t out[20];
  std::memset(out, 0xEE, sizeof out);
  // A number that was never set still encodes, as an INTEGER without content, though its getter
  // answers E_ABSENT.
  EXPECT_EQ(Der("02 00"), EncodedHex(e.get()));
  EXPECT_EQ(E_ABSENT, n->GetNumber(out)) << "never set";
  // Length 15 in hex is 21 octets. Such a number decodes, but the getter has room for 20 and
  // refuses it without writing.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "02 15 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(E_INVALID_ARG, n->GetNumber(out)) << "21 octets do not fit";
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(E_INVALID_ARG, n->GetNumber(nullptr));
  EXPECT_EQ(E_INVALID_ARG, n->SetNumber(nullptr));
}

TEST_F(CrlValues, ReasonAndDate) {
  Ref<IElement> r(New<CRLReason>());
  Ref<ICRLReason> reason = Query<ICRLReason>(r.get(), IID_CRL_REASON);
  // A new reason has the value 0 and can be encoded at once.
  EXPECT_EQ(Der("0A 01 00"), EncodedHex(r.get()));
  struct Case {
    // The value is a signed number and is not limited to known reasons: -1 becomes FF, and 300
    // needs two octets, 01 2C.
    int32_t value;
    const char* der;
  } cases[] = {{1, "0A 01 01"}, {10, "0A 01 0A"}, {-1, "0A 01 FF"}, {300, "0A 02 01 2C"}};
  for (const Case& c : cases) {
    ASSERT_EQ(E_OK, reason->SetReason(c.value));
    EXPECT_EQ(Der(c.der), EncodedHex(r.get()));
    // Set back to 0, so that the value read below can only come from the decode.
    ASSERT_EQ(E_OK, reason->SetReason(0));
    ASSERT_EQ(E_OK, DecodeHex(r.get(), c.der));
    int32_t v = 0;
    EXPECT_EQ(E_OK, reason->GetReason(&v));
    EXPECT_EQ(c.value, v);
  }
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(r.get(), "02 01 01")) << "an INTEGER is not a reason code";

  Ref<IElement> d(New<InvalidityDate>());
  Ref<IInvalidityDate> date = Query<IInvalidityDate>(d.get(), IID_INVALIDITY_DATE);
  // In the encoding 2021 and 3 are followed by 04, so the 0 in third place is not written and the
  // 4 is the day. The last member, 0, is not written either.
  Time t = {2021, 3, 0, 4, 5, 6, 7, 0};
  ASSERT_EQ(E_OK, date->SetDate(&t));
  // The fifteen octets are the text 20210304050607Z.
  EXPECT_EQ(Der("18 0F 32 30 32 31 30 33 30 34 30 35 30 36 30 37 5A"), EncodedHex(d.get()));
  // 19991231235958Z, a date that differs from the one set before, so old values cannot pass for
  // decoded ones.
  ASSERT_EQ(E_OK, DecodeHex(d.get(), "18 0F 31 39 39 39 31 32 33 31 32 33 35 39 35 38 5A"));
  Time got = {};
  EXPECT_EQ(E_OK, date->GetDate(&got));
  EXPECT_EQ(1999, got.year);
  EXPECT_EQ(58, got.second);
  // Tag 17 with a two-digit year is refused; the date must be a GeneralizedTime, tag 18.
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(d.get(), "17 0D 39 39 31 32 33 31 32 33 35 39 35 38 5A")) << "UTCTime";
  EXPECT_EQ(E_INVALID_ARG, date->GetDate(nullptr));
  EXPECT_EQ(E_INVALID_ARG, date->SetDate(nullptr));
}

}  // namespace

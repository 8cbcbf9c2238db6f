// Certificate policies, qualified-certificate statements, and the CRL number, reason and
// invalidity date.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "values/crl_values.h"
#include "values/policies.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class PolicyValues : public LiveCountTest {};
class CrlValues : public LiveCountTest {};

std::string Der(const std::string& hex) { return ToHex(Hex(hex)); }
std::string EncodedHex(IElement* e) { return ToHex(Encoded(e)); }

std::string PolicyAt(ICertificatePolicies* p, int32_t index) {
  char text[200] = {};
  uint32_t length = 0;
  EXPECT_EQ(E_OK, p->GetPolicy(index, text, &length));
  return text;
}

const char* kCzoPolicy = "30 0D 30 0B 06 09 2A 86 24 02 01 01 01 02 02";
const char* kQualified = "30 0B 06 09 2A 86 24 02 01 01 01 02 01";

TEST_F(PolicyValues, PoliciesList) {
  Ref<IElement> e(New<CertificatePolicies>());
  Ref<ICertificatePolicies> p = Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES);
  Encoded(e.get(), E_SIZE_CONSTRAINT);
  ASSERT_EQ(E_OK, p->AddPolicy("1.2.804.2.1.1.1.2.2"));
  EXPECT_EQ(Der(kCzoPolicy), EncodedHex(e.get()));
  ASSERT_EQ(E_OK, p->AddPolicy("1.2.3"));
  EXPECT_EQ(E_INVALID_ARG, p->AddPolicy("1.2.x"));
  EXPECT_EQ(E_INVALID_ARG, p->InsertPolicy("1.2.4", 3));
  ASSERT_EQ(E_OK, p->InsertPolicy("1.2.4", 0));
  int32_t count = 0;
  EXPECT_EQ(E_OK, p->GetCount(&count));
  EXPECT_EQ(3, count);
  EXPECT_EQ("1.2.4", PolicyAt(p.get(), 0));
  EXPECT_EQ("1.2.3", PolicyAt(p.get(), 2));
  char text[8];
  uint32_t length = 0;
  EXPECT_EQ(E_INVALID_ARG, p->GetPolicy(3, text, &length));
  EXPECT_EQ(E_INVALID_ARG, p->GetPolicy(-1, text, &length));
  EXPECT_EQ(E_OK, p->RemovePolicy(1));
  EXPECT_EQ("1.2.3", PolicyAt(p.get(), 1));
  EXPECT_EQ(E_OK, p->RemoveAllPolicies());
  Encoded(e.get(), E_SIZE_CONSTRAINT);
}

TEST_F(PolicyValues, PoliciesDecode) {
  Ref<IElement> e(New<CertificatePolicies>());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), kCzoPolicy));
  EXPECT_EQ("1.2.804.2.1.1.1.2.2", PolicyAt(Query<ICertificatePolicies>(e.get(), IID_CERTIFICATE_POLICIES).get(), 0));
  struct Case {
    const char* der;
    uint32_t code;
  } refused[] = {
      // A CPS qualifier after the policy identifier.
      {"30 29 30 27 06 09 2A 86 24 02 01 01 01 02 02 30 1A 30 18 06 08 2B 06 01 05 05 07 02 01 16 0C "
       "68 74 74 70 73 3A 2F 2F 63 70 73 2F",
       E_BAD_VALUE},
      {"30 00", E_SIZE_CONSTRAINT},
      {"30 02 30 00", E_BAD_VALUE},
  };
  for (const Case& c : refused) EXPECT_EQ(c.code, DecodeHex(e.get(), c.der)) << c.der;
}

TEST_F(PolicyValues, PolicyInformationKeepsItsValueOnRefusal) {
  Ref<IElement> e(New<PolicyInformation>());
  Ref<IPolicyInformation> p = Query<IPolicyInformation>(e.get(), IID_POLICY_INFORMATION);
  char text[64];
  uint32_t length = 0;
  EXPECT_EQ(E_ABSENT, p->GetPolicyId(text, &length));
  ASSERT_EQ(E_OK, p->SetPolicyId("1.2.3"));
  for (const char* bad : {"3.1", "1.2.x", "1", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17", ""}) {
    EXPECT_EQ(E_INVALID_ARG, p->SetPolicyId(bad)) << bad;
  }
  EXPECT_EQ(E_INVALID_ARG, p->SetPolicyId(nullptr));
  EXPECT_EQ(E_OK, p->GetPolicyId(text, &length));
  EXPECT_STREQ("1.2.3", text);
  EXPECT_EQ(Der("30 04 06 02 2A 03"), EncodedHex(e.get()));
}

TEST_F(PolicyValues, QualifiedStatement) {
  Ref<IElement> e(New<QCStatements>());
  Ref<IQCStatements> q = Query<IQCStatements>(e.get(), IID_QC_STATEMENTS);
  int32_t qualified = -1;
  EXPECT_EQ(E_OK, q->IsQualified(&qualified));
  EXPECT_EQ(0, qualified);
  EXPECT_EQ(E_NOT_FOUND, q->RemoveQualified());
  ASSERT_EQ(E_OK, q->SetQualified());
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
        EXPECT_EQ(Der("30 17 " + etsiCompliance + etsiRetention), EncodedHex(e.get()));
      } else {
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
  Encoded(e.get(), E_ABSENT);
  ASSERT_EQ(E_OK, s->SetStatementId("1.2.804.2.1.1.1.2.1"));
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
    uint8_t out[24];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(E_OK, Query<ICRLNumber>(e.get(), IID_CRL_NUMBER)->GetNumber(out));
    EXPECT_EQ(Der(c.number), ToHex(Bytes(out, out + 20)));
    EXPECT_EQ(0xEE, out[20]);
    // Written back through SetNumber, the same DER.
    Ref<IElement> w(New<CRLNumber>());
    ASSERT_EQ(E_OK, Query<ICRLNumber>(w.get(), IID_CRL_NUMBER)->SetNumber(out));
    EXPECT_EQ(Der(c.der), EncodedHex(w.get()));
  }
  Ref<IElement> e(New<CRLNumber>());
  Ref<ICRLNumber> n = Query<ICRLNumber>(e.get(), IID_CRL_NUMBER);
  uint8_t out[20];
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(Der("02 00"), EncodedHex(e.get()));
  EXPECT_EQ(E_ABSENT, n->GetNumber(out)) << "never set";
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "02 15 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(E_INVALID_ARG, n->GetNumber(out)) << "21 octets do not fit";
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(E_INVALID_ARG, n->GetNumber(nullptr));
  EXPECT_EQ(E_INVALID_ARG, n->SetNumber(nullptr));
}

TEST_F(CrlValues, ReasonAndDate) {
  Ref<IElement> r(New<CRLReason>());
  Ref<ICRLReason> reason = Query<ICRLReason>(r.get(), IID_CRL_REASON);
  EXPECT_EQ(Der("0A 01 00"), EncodedHex(r.get()));
  struct Case {
    int32_t value;
    const char* der;
  } cases[] = {{1, "0A 01 01"}, {10, "0A 01 0A"}, {-1, "0A 01 FF"}, {300, "0A 02 01 2C"}};
  for (const Case& c : cases) {
    ASSERT_EQ(E_OK, reason->SetReason(c.value));
    EXPECT_EQ(Der(c.der), EncodedHex(r.get()));
    ASSERT_EQ(E_OK, reason->SetReason(0));
    ASSERT_EQ(E_OK, DecodeHex(r.get(), c.der));
    int32_t v = 0;
    EXPECT_EQ(E_OK, reason->GetReason(&v));
    EXPECT_EQ(c.value, v);
  }
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(r.get(), "02 01 01")) << "an INTEGER is not a reason code";

  Ref<IElement> d(New<InvalidityDate>());
  Ref<IInvalidityDate> date = Query<IInvalidityDate>(d.get(), IID_INVALIDITY_DATE);
  Time t = {2021, 3, 0, 4, 5, 6, 7, 0};
  ASSERT_EQ(E_OK, date->SetDate(&t));
  EXPECT_EQ(Der("18 0F 32 30 32 31 30 33 30 34 30 35 30 36 30 37 5A"), EncodedHex(d.get()));
  ASSERT_EQ(E_OK, DecodeHex(d.get(), "18 0F 31 39 39 39 31 32 33 31 32 33 35 39 35 38 5A"));
  Time got = {};
  EXPECT_EQ(E_OK, date->GetDate(&got));
  EXPECT_EQ(1999, got.year);
  EXPECT_EQ(58, got.second);
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(d.get(), "17 0D 39 39 31 32 33 31 32 33 35 39 35 38 5A")) << "UTCTime";
  EXPECT_EQ(E_INVALID_ARG, date->GetDate(nullptr));
  EXPECT_EQ(E_INVALID_ARG, date->SetDate(nullptr));
}

}  // namespace

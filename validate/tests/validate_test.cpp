// Path building, CA constraints, validity and list status on a small PKI made here: the
// certificates are unsigned, the signature checks answer from a table the test keeps.
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "validate.h"

using namespace qvx;
using namespace qvxvalidate;

namespace {

Time Year(uint16_t y) { return Time{y, 1, 0, 1, 0, 0, 0, 0}; }

struct CertSpec {
  std::u16string subject, issuer;
  uint8_t serial;
  int ca = -1;             // -1: no basic constraints
  int pathLength = -1;
  int32_t usage = -1;      // -1: no key usage
  uint16_t from = 2020, to = 2040;
  uint8_t ski = 0, aki = 0;  // 0: absent
};

struct Revoked {
  uint8_t serial;
  uint16_t year;
};

class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(E_OK, QvxInitialize());
    ASSERT_EQ(E_OK, QvxGetInterface(&module_));
  }
  void TearDown() override {
    certs_.clear();
    lists_.clear();
    module_->Release();
    QvxFinalize();
  }

  template <class T>
  Ref<T> Make(uint32_t key, uint32_t iid) {
    Ref<T> out;
    EXPECT_EQ(E_OK, module_->CreateObject(key, iid, out.out_void()));
    return out;
  }

  static void Serial(uint8_t last, uint8_t out[SERIAL_NUMBER_SIZE]) {
    for (size_t i = 0; i < SERIAL_NUMBER_SIZE; ++i) out[i] = 0;
    out[0] = 0x10;
    out[SERIAL_NUMBER_SIZE - 1] = last;
  }

  const Cert* AddCert(const CertSpec& s) {
    auto doc = Make<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    uint8_t serial[SERIAL_NUMBER_SIZE];
    Serial(s.serial, serial);
    EXPECT_EQ(E_OK, doc->SetSerialNumber(serial));
    EXPECT_EQ(E_OK, doc->SetIssuer(s.issuer.c_str()));
    EXPECT_EQ(E_OK, doc->SetSubject(s.subject.c_str()));
    Time from = Year(s.from), to = Year(s.to);
    EXPECT_EQ(E_OK, doc->SetValidity(&from, &to));
    auto params = Make<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
    EXPECT_EQ(E_OK, params->SetNamedCurve(1, 6, nullptr));
    uint8_t key[76] = {0x30, s.serial};
    EXPECT_EQ(E_OK, doc->SetPublicKey(key, 264, params.get()));
    if (s.ca >= 0) {
      auto basic = Make<IBasicConstraints>(KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS);
      EXPECT_EQ(E_OK, basic->SetCA(s.ca));
      if (s.ca && s.pathLength >= 0) {
        EXPECT_EQ(E_OK, basic->SetPathLength(s.pathLength));
      }
      EXPECT_EQ(E_OK, doc->SetBasicConstraints(basic.get()));
    }
    if (s.usage >= 0) {
      auto usage = Make<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
      EXPECT_EQ(E_OK, usage->SetUsage(s.usage));
      EXPECT_EQ(E_OK, doc->SetKeyUsage(usage.get()));
    }
    for (auto [value, subject] : {std::pair<uint8_t, bool>{s.ski, true}, {s.aki, false}}) {
      if (value == 0) continue;
      uint8_t octets[KEY_IDENTIFIER_SIZE];
      for (uint8_t& o : octets) o = value;
      auto id = Make<IKeyIdentifier>(subject ? KEY_SUBJECT_KEY_IDENTIFIER : KEY_AUTHORITY_KEY_IDENTIFIER,
                                     IID_KEY_IDENTIFIER);
      EXPECT_EQ(E_OK, id->SetKeyIdentifier(octets));
      EXPECT_EQ(E_OK, subject ? doc->SetSubjectKeyIdentifier(id.get()) : doc->SetAuthorityKeyIdentifier(id.get()));
    }
    // A signature value of the serial's octet, so that each certificate encodes (unverified).
    Ref<ICertificate> view;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE, view.out_void()));
    uint8_t signature[64];
    for (uint8_t& o : signature) o = s.serial;
    EXPECT_EQ(E_OK, view->SetSignature(signature, 512));
    // Both algorithms named, as a new certificate needs to encode.
    for (auto get : {&ICertificate::GetSignatureAlgorithm, &ICertificate::GetPublicKeyAlgorithm}) {
      Ref<IAlgorithmIdentifier> algorithm;
      EXPECT_EQ(E_OK, (view.get()->*get)(algorithm.out()));
      EXPECT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1"));
      EXPECT_EQ(E_OK, get == &ICertificate::GetSignatureAlgorithm ? view->SetSignatureAlgorithm(algorithm.get())
                                                                 : view->SetPublicKeyAlgorithm(algorithm.get()));
    }
    // Read back from its encoding, as certificates from files are.
    Blob encoded = {0, nullptr};
    EXPECT_EQ(E_OK, doc->GetEncoded(&encoded));
    auto decoded = Make<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    EXPECT_EQ(E_OK, decoded->SetEncoded(&encoded));
    module_->FreeBlob(&encoded);
    doc = std::move(decoded);
    Cert c;
    EXPECT_TRUE(ReadCert(doc.get(), &c));
    c.label = std::string(s.subject.begin(), s.subject.end());
    certs_.push_back(std::move(c));
    return &certs_.back();
  }

  Crl* AddList(const std::u16string& issuer, uint16_t year, const std::vector<Revoked>& revoked) {
    auto doc = Make<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
    EXPECT_EQ(E_OK, doc->SetIssuer(issuer.c_str()));
    Time update = Year(year);
    EXPECT_EQ(E_OK, doc->SetThisUpdate(&update));
    for (const Revoked& r : revoked) {
      auto entry = Make<IRevokedCertificateDocument>(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT);
      uint8_t serial[SERIAL_NUMBER_SIZE];
      Serial(r.serial, serial);
      Time date = Year(r.year);
      EXPECT_EQ(E_OK, entry->SetSerialNumber(serial));
      EXPECT_EQ(E_OK, entry->SetRevocationDate(&date));
      EXPECT_EQ(E_OK, doc->AddRevoked(entry.get()));
    }
    Crl l;
    EXPECT_TRUE(ReadCrl(doc.get(), &l));
    l.source = "list of " + std::string(issuer.begin(), issuer.end()) + " " + std::to_string(year);
    lists_.push_back(std::move(l));
    return &lists_.back();
  }

  // The signatures that do not verify, as subject serial -> issuer serial.
  std::set<std::pair<uint8_t, uint8_t>> badSignatures_;
  Context ContextAt(uint16_t year, const std::vector<const Cert*>& anchors, const std::vector<const Cert*>& pool) {
    Context c;
    c.anchors = anchors;
    c.pool = pool;
    for (const Crl& l : lists_) c.lists.push_back(&l);
    c.at = Year(year);
    c.checkCert = [this](const Cert& subject, const Cert& issuer, std::string* why) {
      if (badSignatures_.count({subject.serial[SERIAL_NUMBER_SIZE - 1], issuer.serial[SERIAL_NUMBER_SIZE - 1]})) {
        *why = "the signature does not verify";
        return false;
      }
      return true;
    };
    c.checkCrl = [](const Crl&, const Cert&, std::string*) { return true; };
    return c;
  }

  IModule* module_ = nullptr;
  std::deque<Cert> certs_;
  std::deque<Crl> lists_;
};

const std::u16string kRoot = u"CN=Root;O=Test;C=UA", kCa = u"CN=CA;O=Test;C=UA", kLeaf = u"CN=Leaf;O=Test;C=UA";
const int32_t kCertSign = KEY_USAGE_KEY_CERT_SIGN, kSign = KEY_USAGE_DIGITAL_SIGNATURE;

TEST_F(ValidateTest, RulesOnARootCaLeafPath) {
  struct Case {
    const char* name;
    CertSpec ca;
    uint16_t leafTo;
    std::vector<Revoked> caList;  // the CA's list, covering the leaf
    bool rootList;                // the root's list, covering the CA
    uint16_t at;
    Verdict verdict;
    const char* reason;  // part of the reason, or null
  };
  const CertSpec goodCa{kCa, kRoot, 2, 1, -1, kCertSign, 2020, 2040, 0x22, 0x11};
  CertSpec notCa = goodCa, noUsage = goodCa, noLimit = goodCa;
  notCa.ca = 0;
  noUsage.usage = kSign;
  noLimit.ca = -1;
  const Case cases[] = {
      {"all checked", goodCa, 2040, {}, true, 2030, Verdict::kValid, nullptr},
      {"revoked before the time", goodCa, 2040, {{3, 2029}}, true, 2030, Verdict::kInvalid, "revoked on 2029-01-01"},
      {"revoked after the time", goodCa, 2040, {{3, 2031}}, true, 2030, Verdict::kValid, nullptr},
      {"another serial revoked", goodCa, 2040, {{9, 2021}}, true, 2030, Verdict::kValid, nullptr},
      {"CA without cA", notCa, 2040, {}, true, 2030, Verdict::kInvalid, "is not a CA"},
      {"CA without basic constraints", noLimit, 2040, {}, true, 2030, Verdict::kInvalid, "is not a CA"},
      {"CA without keyCertSign", noUsage, 2040, {}, true, 2030, Verdict::kInvalid, "lacks keyCertSign"},
      {"leaf expired at the time", goodCa, 2029, {}, true, 2030, Verdict::kInvalid, "is not valid at 2030"},
      {"leaf not yet valid", goodCa, 2040, {}, true, 2019, Verdict::kInvalid, "is not valid at 2019"},
      {"no list of the root", goodCa, 2040, {}, false, 2030, Verdict::kIndeterminate, "status unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    certs_.clear();
    lists_.clear();
    const Cert* root = AddCert({kRoot, kRoot, 1, 1, -1, kCertSign | KEY_USAGE_CRL_SIGN, 2020, 2040, 0x11, 0x11});
    const Cert* ca = AddCert(c.ca);
    const Cert* leaf = AddCert({kLeaf, kCa, 3, 0, -1, kSign, 2020, c.leafTo, 0x33, 0x22});
    AddList(kCa, 2030, c.caList);
    if (c.rootList) AddList(kRoot, 2030, {});
    PathResult r = Validate(*leaf, ContextAt(c.at, {root}, {ca}));
    EXPECT_EQ(c.verdict, r.verdict) << r.reason;
    ASSERT_EQ(3u, r.steps.size());
    if (c.reason != nullptr) {
      EXPECT_NE(std::string::npos, r.reason.find(c.reason)) << r.reason;
    }
  }
}

TEST_F(ValidateTest, PathLengthCountsIntermediatesBelow) {
  for (int limit : {0, 1}) {
    SCOPED_TRACE(limit);
    certs_.clear();
    lists_.clear();
    const Cert* root = AddCert({kRoot, kRoot, 1, 1, limit, kCertSign, 2020, 2040, 0x11, 0x11});
    const Cert* ca = AddCert({kCa, kRoot, 2, 1, -1, kCertSign, 2020, 2040, 0x22, 0x11});
    const Cert* leaf = AddCert({kLeaf, kCa, 3, 0, -1, kSign, 2020, 2040, 0x33, 0x22});
    AddList(kCa, 2030, {});
    AddList(kRoot, 2030, {});
    PathResult r = Validate(*leaf, ContextAt(2030, {root}, {ca}));
    EXPECT_EQ(limit == 0 ? Verdict::kInvalid : Verdict::kValid, r.verdict) << r.reason;
  }
}

TEST_F(ValidateTest, CasOfOneNameAreEachTried) {
  const Cert* root = AddCert({kRoot, kRoot, 1, 1, -1, kCertSign, 2020, 2040, 0x11, 0x11});
  // The first CA names no key identifier, so it is a candidate too; its key does not verify.
  const Cert* stranger = AddCert({kCa, kRoot, 4, 1, -1, kCertSign, 2020, 2040, 0, 0x11});
  const Cert* ca = AddCert({kCa, kRoot, 2, 1, -1, kCertSign, 2020, 2040, 0x22, 0x11});
  // A third by name whose key identifier is another's: never a candidate.
  const Cert* other = AddCert({kCa, kRoot, 5, 1, -1, kCertSign, 2020, 2040, 0x55, 0x11});
  const Cert* leaf = AddCert({kLeaf, kCa, 3, 0, -1, kSign, 2020, 2040, 0x33, 0x22});
  AddList(kCa, 2030, {});
  AddList(kRoot, 2030, {});
  badSignatures_ = {{3, 4}, {3, 5}};
  PathResult r = Validate(*leaf, ContextAt(2030, {root}, {stranger, ca, other}));
  EXPECT_EQ(Verdict::kValid, r.verdict) << r.reason;
  ASSERT_EQ(3u, r.steps.size());
  EXPECT_EQ(ca, r.steps[1].cert);
  // Only the stranger left: its signature decides.
  r = Validate(*leaf, ContextAt(2030, {root}, {stranger, other}));
  EXPECT_EQ(Verdict::kInvalid, r.verdict);
  EXPECT_NE(std::string::npos, r.reason.find("does not verify")) << r.reason;
  // No CA at all: no path.
  r = Validate(*leaf, ContextAt(2030, {root}, {}));
  EXPECT_EQ(Verdict::kIndeterminate, r.verdict);
  EXPECT_NE(std::string::npos, r.reason.find("no path to a trust anchor")) << r.reason;
}

TEST_F(ValidateTest, DeltaListsApplyOnTheirBase) {
  const Cert* root = AddCert({kRoot, kRoot, 1, 1, -1, kCertSign, 2020, 2040, 0x11, 0x11});
  const Cert* leaf = AddCert({kLeaf, kRoot, 3, 0, -1, kSign, 2020, 2040, 0x33, 0x11});
  struct Case {
    const char* name;
    bool base;
    uint8_t baseNumber;  // the number the delta names as its base
    std::vector<Revoked> delta;
    Verdict verdict;
    const char* status;
  };
  const Case cases[] = {
      {"delta alone, not naming it", false, 5, {}, Verdict::kIndeterminate, "base list is not given"},
      {"delta alone, naming it", false, 5, {{3, 2029}}, Verdict::kInvalid, "revoked on 2029"},
      {"delta on its base names it", true, 5, {{3, 2029}}, Verdict::kInvalid, "over base"},
      {"delta on its base, not naming it", true, 5, {}, Verdict::kValid, "with delta list"},
      {"delta on a newer base than given", true, 6, {{3, 2029}}, Verdict::kInvalid, "revoked on 2029"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lists_.clear();
    if (c.base) AddList(kRoot, 2028, {})->number = {5};
    Crl* delta = AddList(kRoot, 2030, c.delta);
    delta->delta = true;
    delta->number = {7};
    delta->baseNumber = {c.baseNumber};
    PathResult r = Validate(*leaf, ContextAt(2030, {root}, {}));
    EXPECT_EQ(c.verdict, r.verdict) << r.reason;
    ASSERT_EQ(2u, r.steps.size());
    EXPECT_NE(std::string::npos, r.steps[0].status.find(c.status)) << r.steps[0].status;
  }
}

}  // namespace

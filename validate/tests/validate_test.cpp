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

// Checks path validation, purpose checks and the OCSP and time readers. The fixture builds
// certificates and lists through the module's objects, converts them to Cert and Crl records and
// keeps them in deques. ContextAt gathers pointers to these records and adds callbacks that
// replace the cryptography, so a test chooses failing signatures by serial number. Lists and
// responses must be added before ContextAt is called, because it collects their pointers at that
// moment. The reader tests use no fixture and assemble their DER octet by octet.
Time Year(uint16_t y) { return Time{y, 1, 0, 1, 0, 0, 0, 0}; }

// The tests fill this by position, so the order of the fields matters. The defaults leave the
// optional extensions out.
struct CertSpec {
  std::u16string subject, issuer;
  uint8_t serial;
  int ca = -1;             // -1: no basic constraints
  // -1 sets no limit, and the value is used only when ca is above 0.
  int pathLength = -1;
  int32_t usage = -1;      // -1: no key usage
  uint16_t from = 2020, to = 2040;
  uint8_t ski = 0, aki = 0;  // 0: absent
  std::vector<const char*> purposes = {};  // extended key usage; empty: absent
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
    // The fixture's members outlive TearDown, so the records are emptied here, while the module
    // that made their contents is still initialized.
    certs_.clear();
    lists_.clear();
    responses_.clear();
    module_->Release();
    QvxFinalize();
  }

  // The interface type is erased by out_void, so the caller must pass the iid that belongs to T. A
  // failure is recorded but does not stop the test, and the Ref is returned as it is.
  template <class T>
  Ref<T> Make(uint32_t key, uint32_t iid) {
    Ref<T> out;
    EXPECT_EQ(E_OK, module_->CreateObject(key, iid, out.out_void()));
    return out;
  }

  // Within a test the last octet alone tells certificates apart, and the signature callbacks look
  // it up at that same index.
  static void Serial(uint8_t last, uint8_t out[SERIAL_NUMBER_SIZE]) {
    for (size_t i = 0; i < SERIAL_NUMBER_SIZE; ++i) out[i] = 0;
    out[0] = 0x10;
    out[SERIAL_NUMBER_SIZE - 1] = last;
  }

  // Builds a certificate from the spec, encodes it, decodes it again and stores the resulting
  // record. The pointer returned stays good while more certificates are added, because push_back
  // on a deque does not move existing elements; certs_.clear() ends its life.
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
    // The serial in the second octet gives certificates with different serials different keys. The
    // OCSP cases need this, since they identify an issuer by its key as well as its name.
    uint8_t key[76] = {0x30, s.serial};
    EXPECT_EQ(E_OK, doc->SetPublicKey(key, 264, params.get()));
    if (s.ca >= 0) {
      auto basic = Make<IBasicConstraints>(KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS);
      EXPECT_EQ(E_OK, basic->SetCA(s.ca));
      // A limit of 0 is a real constraint and is set; a negative one is left out.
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
    if (!s.purposes.empty()) {
      auto eku = Make<IExtKeyUsage>(KEY_EXT_KEY_USAGE_SYNTAX, IID_EXT_KEY_USAGE);
      for (const char* p : s.purposes) EXPECT_EQ(E_OK, eku->AddPurpose(p));
      EXPECT_EQ(E_OK, doc->SetExtKeyUsage(eku.get()));
    }
    // One loop serves both key identifiers. Each is a single octet repeated, so an issuer matches
    // when its ski equals the aki of the certificate below: the leaf's 0x22 names the CA whose ski
    // is 0x22.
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
      // Comparing the getter picks the matching setter, so each identifier goes back to the field
      // it was read from.
      EXPECT_EQ(E_OK, get == &ICertificate::GetSignatureAlgorithm ? view->SetSignatureAlgorithm(algorithm.get())
                                                                 : view->SetPublicKeyAlgorithm(algorithm.get()));
    }
    // Read back from its encoding, as certificates from files are.
    Blob encoded = {0, nullptr};
    EXPECT_EQ(E_OK, doc->GetEncoded(&encoded));
    auto decoded = Make<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    EXPECT_EQ(E_OK, decoded->SetEncoded(&encoded));
    // The octets were allocated by the module, so they go back to it, and only after SetEncoded
    // has read them.
    module_->FreeBlob(&encoded);
    doc = std::move(decoded);
    Cert c;
    EXPECT_TRUE(ReadCert(doc.get(), &c));
    // Narrows each char16_t to a char, which keeps the text intact because the names used here are
    // ASCII.
    c.label = std::string(s.subject.begin(), s.subject.end());
    certs_.push_back(std::move(c));
    return &certs_.back();
  }

  // Stores a list issued on 1 January of the given year. The pointer is not const so that a test
  // can turn the list into a delta or number it afterwards; it stays good until lists_.clear().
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
  // The context points into lists_ and responses_ and its callbacks capture the fixture, so it
  // must not be used after either container is cleared. The sets of bad signatures are looked up
  // when a callback runs, not copied here.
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
    // Every list signature verifies, so the list cases depend on the lists' contents alone.
    c.checkCrl = [](const Crl&, const Cert&, std::string*) { return true; };
    for (const Ocsp& r : responses_) c.responses.push_back(&r);
    c.checkOcsp = [this](const Ocsp& r, const Cert& responder, std::string* why) {
      if (badResponders_.count(responder.serial[SERIAL_NUMBER_SIZE - 1])) {
        *why = "the signature does not verify";
        return false;
      }
      return true;
    };
    // The test's "digest" is the octets themselves, under an algorithm of its own.
    c.digest = [](const std::string& algorithm, const Bytes& data, const Cert&, Bytes* out) {
      // Refusing other algorithms lets a case exercise a hash that is not offered. As the digest
      // returns its input, a matching name hash is simply the encoded name and a matching key hash
      // the key itself.
      if (algorithm != kTestDigest) return false;
      *out = data;
      return true;
    };
    return c;
  }

  static constexpr const char* kTestDigest = "1.2.3.4";
  std::set<uint8_t> badResponders_;  // responders whose signatures do not verify, by serial
  std::deque<Ocsp> responses_;

  IModule* module_ = nullptr;
  // Deques and not vectors, because the tests hold pointers to elements while more are added, and
  // a growing vector would move them.
  std::deque<Cert> certs_;
  std::deque<Crl> lists_;
};

const std::u16string kRoot = u"CN=Root;O=Test;C=UA", kCa = u"CN=CA;O=Test;C=UA", kLeaf = u"CN=Leaf;O=Test;C=UA";
const int32_t kCertSign = KEY_USAGE_KEY_CERT_SIGN, kSign = KEY_USAGE_DIGITAL_SIGNATURE;

// Each row rebuilds a three-certificate chain, leaf 3 under CA 2 under root 1, and changes one
// condition of it.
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
  // The key identifiers link the chain: 0x22 is what the leaf names as its issuer's, and 0x11 is
  // the root's.
  const CertSpec goodCa{kCa, kRoot, 2, 1, -1, kCertSign, 2020, 2040, 0x22, 0x11};
  // Each copy breaks one rule. notCa keeps basic constraints but denies cA, noLimit has no basic
  // constraints at all, and noUsage has a key usage without keyCertSign.
  CertSpec notCa = goodCa, noUsage = goodCa, noLimit = goodCa;
  notCa.ca = 0;
  noUsage.usage = kSign;
  noLimit.ca = -1;
  // A revocation counts only if it is dated before the time of validation: at 2030, serial 3
  // revoked in 2029 is invalid, but revoked in 2031 it is still valid. Without the root's list the
  // CA's status cannot be told, which gives indeterminate and not invalid.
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
    // Serials and names repeat from row to row, so the records of the previous row have to go
    // first. This also ends the pointers that row held.
    certs_.clear();
    lists_.clear();
    const Cert* root = AddCert({kRoot, kRoot, 1, 1, -1, kCertSign | KEY_USAGE_CRL_SIGN, 2020, 2040, 0x11, 0x11});
    const Cert* ca = AddCert(c.ca);
    const Cert* leaf = AddCert({kLeaf, kCa, 3, 0, -1, kSign, 2020, c.leafTo, 0x33, 0x22});
    // A list speaks for the certificates of its issuer: this one covers the leaf, and the root's
    // covers the CA.
    AddList(kCa, 2030, c.caList);
    if (c.rootList) AddList(kRoot, 2030, {});
    PathResult r = Validate(*leaf, ContextAt(c.at, {root}, {ca}));
    EXPECT_EQ(c.verdict, r.verdict) << r.reason;
    // The failing rows also expect all three steps, so a broken rule must not shorten the path
    // reported. It is an ASSERT so that a wrong count ends the test at once.
    ASSERT_EQ(3u, r.steps.size());
    if (c.reason != nullptr) {
      EXPECT_NE(std::string::npos, r.reason.find(c.reason)) << r.reason;
    }
  }
}

// The CA is the one intermediate below the root, and the leaf is not counted. A limit of 0 on the
// root therefore forbids this path and a limit of 1 allows it. The limit sits on the trust anchor,
// so the anchor's own constraint has to be honoured.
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
  // The pairs read leaf 3 under issuer 4 and leaf 3 under issuer 5. Only the CA with serial 2 is
  // left to verify the leaf.
  badSignatures_ = {{3, 4}, {3, 5}};
  PathResult r = Validate(*leaf, ContextAt(2030, {root}, {stranger, ca, other}));
  EXPECT_EQ(Verdict::kValid, r.verdict) << r.reason;
  ASSERT_EQ(3u, r.steps.size());
  // Comparing pointers proves which of the three CAs with the same name was chosen, and that the
  // search went on past the stranger listed first.
  EXPECT_EQ(ca, r.steps[1].cert);
  // Only the stranger left: its signature decides.
  r = Validate(*leaf, ContextAt(2030, {root}, {stranger, other}));
  // Invalid, because a candidate was found and its signature failed. The empty pool below leaves
  // nothing to judge, so the answer there is indeterminate.
  EXPECT_EQ(Verdict::kInvalid, r.verdict);
  EXPECT_NE(std::string::npos, r.reason.find("does not verify")) << r.reason;
  // No CA at all: no path.
  r = Validate(*leaf, ContextAt(2030, {root}, {}));
  EXPECT_EQ(Verdict::kIndeterminate, r.verdict);
  EXPECT_NE(std::string::npos, r.reason.find("no path to a trust anchor")) << r.reason;
}

// A delta that names the certificate revokes it even without a fitting base. A delta that does not
// name it proves nothing until its base list is there too.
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
  // The base list, when given, has number 5. A delta built on 5 fits it, while one built on 6
  // needs a newer base than the one at hand, yet its own entry for serial 3 still revokes.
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
    // AddList makes plain lists, so the numbers and the delta flag are written straight into the
    // records. This has to happen before Validate reads them.
    if (c.base) AddList(kRoot, 2028, {})->number = {5};
    Crl* delta = AddList(kRoot, 2030, c.delta);
    delta->delta = true;
    delta->number = {7};
    delta->baseNumber = {c.baseNumber};
    PathResult r = Validate(*leaf, ContextAt(2030, {root}, {}));
    EXPECT_EQ(c.verdict, r.verdict) << r.reason;
    // The root issues the leaf directly, so the path has two steps and steps[0] is the leaf, whose
    // status text is checked.
    ASSERT_EQ(2u, r.steps.size());
    EXPECT_NE(std::string::npos, r.steps[0].status.find(c.status)) << r.steps[0].status;
  }
}

// Each row gives one response about the leaf and varies who answers, what is answered and when.
// Validation is always at 2030, so the years in the rows are to be read against that.
TEST_F(ValidateTest, OcspResponsesAnswerForTheirCertificateOnly) {
  const Cert* root = AddCert({kRoot, kRoot, 1, 1, -1, kCertSign, 2020, 2040, 0x11, 0x11});
  const Cert* leaf = AddCert({kLeaf, kRoot, 3, 0, -1, kSign, 2020, 2040, 0x33, 0x11});
  const Cert* other = AddCert({kCa, kCa, 4, 1, -1, kCertSign, 2020, 2040, 0x44, 0x44});
  const std::u16string kResponder = u"CN=Responder;O=Test;C=UA";
  // This and the next three certificates share one subject name and are issued by the root, so
  // they differ to the validator in purpose and validity, not in name. The one called other is
  // issued under a different name and has no tie to the root.
  const Cert* delegated =
      AddCert({kResponder, kRoot, 5, 0, -1, kSign, 2020, 2040, 0x55, 0x11, {kOcspSigning}});
  const Cert* noPurpose = AddCert({kResponder, kRoot, 6, 0, -1, kSign, 2020, 2040, 0x66, 0x11});
  const Cert* expired = AddCert({kResponder, kRoot, 7, 0, -1, kSign, 2020, 2025, 0x77, 0x11, {kOcspSigning}});
  const Cert* timeOnly = AddCert({kResponder, kRoot, 8, 0, -1, kSign, 2020, 2040, 0x88, 0x11, {kTimeStamping}});
  struct Case {
    const char* name;
    const Cert* responder;
    int status;  // 0 good, 1 revoked, 2 unknown
    uint16_t thisUpdate;
    uint16_t nextUpdate;  // 0: none
    uint16_t revoked;
    const char* algorithm;
    const Cert* idIssuer;  // whose name and key the identifier hashes
    int responseStatus;
    bool listClears;
    Verdict verdict;
    const char* status_;
  };
  // A good answer counts if thisUpdate is at or after 2030, or if nextUpdate reaches past it: 2029
  // to 2031 covers the time, 2028 to 2029 has ended, and 2029 with no nextUpdate leaves it open.
  // In the last two rows a revocation in a response outweighs a clean list, while an unknown
  // answer leaves the list's word standing.
  const Case cases[] = {
      {"good, as of after the time", root, 0, 2031, 0, 0, kTestDigest, root, 0, false, Verdict::kValid,
       "not revoked (OCSP response r, responder CN=Root"},
      {"good at the time itself", root, 0, 2030, 0, 0, kTestDigest, root, 0, false, Verdict::kValid, "good as of 2030"},
      {"good, as of before the time", root, 0, 2029, 0, 0, kTestDigest, root, 0, false, Verdict::kIndeterminate,
       "no nextUpdate covers the time"},
      {"good, the time within its update period", root, 0, 2029, 2031, 0, kTestDigest, root, 0, false,
       Verdict::kValid, "not revoked (OCSP"},
      {"good, its update period ended before", root, 0, 2028, 2029, 0, kTestDigest, root, 0, false,
       Verdict::kIndeterminate, "before the time"},
      {"revoked before the time", root, 1, 2031, 0, 2029, kTestDigest, root, 0, false, Verdict::kInvalid,
       "revoked on 2029-01-01"},
      {"revoked after the time", root, 1, 2031, 0, 2031, kTestDigest, root, 0, false, Verdict::kValid,
       "revoked later, on 2031"},
      {"unknown", root, 2, 2031, 0, 0, kTestDigest, root, 0, false, Verdict::kIndeterminate, "answers unknown"},
      {"a hash algorithm not offered", root, 0, 2031, 0, 0, "1.3.14.3.2.26", root, 0, false, Verdict::kIndeterminate,
       "not usable: hash algorithm 1.3.14.3.2.26"},
      {"the identifier of another CA", root, 0, 2031, 0, 0, kTestDigest, other, 0, false, Verdict::kIndeterminate,
       "no OCSP response given names it"},
      {"a refusal", root, 0, 2031, 0, 0, kTestDigest, root, 3, false, Verdict::kIndeterminate,
       "response status is 3, not successful"},
      {"delegated with OCSP signing", delegated, 0, 2031, 0, 0, kTestDigest, root, 0, false, Verdict::kValid,
       "responder CN=Responder"},
      {"delegated without extended key usage", noPurpose, 0, 2031, 0, 0, kTestDigest, root, 0, false,
       Verdict::kIndeterminate, "not authorized by the CA"},
      {"delegated for time stamps only", timeOnly, 0, 2031, 0, 0, kTestDigest, root, 0, false,
       Verdict::kIndeterminate, "lacks 1.3.6.1.5.5.7.3.9"},
      {"delegated, expired at the time", expired, 0, 2031, 0, 0, kTestDigest, root, 0, false,
       Verdict::kIndeterminate, "is not valid at 2030"},
      {"another CA's own response", other, 0, 2031, 0, 0, kTestDigest, root, 0, false, Verdict::kIndeterminate,
       "neither the CA nor issued by it"},
      {"its signature does not verify", root, 1, 2031, 0, 2029, kTestDigest, root, 0, false,
       Verdict::kIndeterminate, "its signature does not verify"},
      {"a list clears it, a response revokes it", root, 1, 2031, 0, 2029, kTestDigest, root, 0, true,
       Verdict::kInvalid, "(OCSP response r, responder CN=Root"},
      {"a list clears it, a response is unknown", root, 2, 2031, 0, 0, kTestDigest, root, 0, true, Verdict::kValid,
       "not revoked (list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    responses_.clear();
    lists_.clear();
    badResponders_.clear();
    // The row is found by its name, so renaming it in the table would leave the signature
    // verifying and the row would fail. Serial 1 is the root, the responder in that row.
    if (std::string(c.name) == "its signature does not verify") badResponders_ = {1};
    if (c.listClears) AddList(kRoot, 2031, {});
    Ocsp r;
    r.source = "r";
    r.responseStatus = c.responseStatus;
    // Mirrors ReadOcsp, where a refusal has a status but no basic response.
    r.basic = c.responseStatus == 0;
    r.responderName = c.responder->subjectName;
    r.carried = {c.responder};
    OcspSingle single;
    single.hashAlgorithm = c.algorithm;
    // The test digest returns its input, so the raw name and key serve as the hashes. Taking them
    // from another CA makes the identifier miss the leaf's issuer.
    single.nameHash = c.idIssuer->subjectName;
    single.keyHash = c.idIssuer->publicKey;
    single.serial = leaf->serialContent;
    single.status = c.status;
    single.thisUpdate = Year(c.thisUpdate);
    single.hasNextUpdate = c.nextUpdate != 0;
    // A year of 0 yields a meaningless date, which hasNextUpdate marks as absent. In the same way
    // revocationTime matters only when the status is 1.
    single.nextUpdate = Year(c.nextUpdate);
    single.revocationTime = Year(c.revoked);
    r.singles.push_back(single);
    // A second answer about another serial never speaks for this one.
    single.serial = {0x10, 0x09};
    // Marked revoked, so taking this answer for the leaf's would turn the rows that expect good
    // into failures.
    single.status = 1;
    r.singles.push_back(single);
    responses_.push_back(r);
    PathResult result = Validate(*leaf, ContextAt(2030, {root}, {}));
    EXPECT_EQ(c.verdict, result.verdict) << result.reason;
    ASSERT_EQ(2u, result.steps.size());
    EXPECT_NE(std::string::npos, result.steps[0].status.find(c.status_)) << result.steps[0].status;
  }
}

// Without an extended key usage the purpose is allowed unless mustName demands that it be named.
// With one, the purpose has to be in it. A key usage limited to signing certificates and lists
// refuses even when no purposes are listed, while non-repudiation alone is enough.
TEST_F(ValidateTest, PurposesOfAuthorities) {
  struct Case {
    const char* name;
    int32_t usage;
    std::vector<const char*> purposes;
    bool mustName;
    bool allowed;
  };
  const Case cases[] = {
      {"no extensions", -1, {}, false, true},
      {"no extensions, the purpose required", -1, {}, true, false},
      {"named", kSign, {kTimeStamping}, false, true},
      {"another purpose only", kSign, {kOcspSigning}, false, false},
      {"a CA's key usage", kCertSign | KEY_USAGE_CRL_SIGN, {}, false, false},
      {"non-repudiation alone", KEY_USAGE_NON_REPUDIATION, {kTimeStamping}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row reuses serial 9 and the records pile up in certs_. That does no harm, since
    // AllowsPurpose is handed the one certificate and no path is built.
    const Cert* cert = AddCert({kLeaf, kRoot, 9, 0, -1, c.usage, 2020, 2040, 0x99, 0x11, c.purposes});
    std::string why;
    EXPECT_EQ(c.allowed, AllowsPurpose(*cert, kTimeStamping, c.mustName, &why)) << why;
  }
}

// Encodes one DER element. Content under 128 octets gets a single length octet; longer content
// gets 0x82 and two, high octet first, so 300 octets are written 82 01 2C. Content must stay below
// 65536 octets.
Bytes Tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<uint8_t>(content.size()));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(content.size() >> 8));
    out.push_back(static_cast<uint8_t>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The length stops at the terminating null, which is not part of the encoded content.
Bytes Text(uint8_t tag, const char* text) { return Tlv(tag, Bytes(text, text + std::char_traits<char>::length(text))); }

// Builds one complete response from the inside out, checks the fields read from it, then feeds the
// reader damaged copies.
TEST(OcspReading, AResponseReadsAndNoCutOrChangeOfItBreaksTheReader) {
  // The octets 0x86 0x24 form one arc, 6 * 128 + 36 = 804, which is why the text expected below
  // starts with 1.2.804.
  const Bytes gost = {0x06, 0x0A, 0x2A, 0x86, 0x24, 0x02, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01};
  const Bytes name = Tlv(0x30, Tlv(0x31, Tlv(0x30, Cat({{0x06, 0x03, 0x55, 0x04, 0x03}, Text(0x0C, "CA")}))));
  const Bytes certId = Tlv(0x30, Cat({Tlv(0x30, gost), Tlv(0x04, Bytes(32, 0xAA)), Tlv(0x04, Bytes(32, 0xBB)),
                                      Tlv(0x02, {0x51, 0x02})}));
  // Covers the revoked status and the optional nextUpdate in one answer. The .5 tries a fraction
  // of a second, which the reader drops, so the time still equals the start of 2031 below.
  const Bytes single = Tlv(0x30, Cat({certId, Tlv(0xA1, Text(0x18, "20290101000000Z")), Text(0x18, "20300101000000Z"),
                                      Tlv(0xA0, Text(0x18, "20310101000000.5Z"))}));
  // Starts with the responder's name under 0xA1 and has no version, so ReadBasic finds the
  // responder at index 0.
  const Bytes data = Tlv(0x30, Cat({Tlv(0xA1, name), Text(0x18, "20300102030405Z"), Tlv(0x30, single)}));
  // The 0x00 before the signature is the count of unused bits, which the signature read back must
  // not contain. The carried certificate is only a SEQUENCE of filler, enough because ReadBasic
  // stores certificates without decoding them.
  const Bytes basic = Tlv(0x30, Cat({data, Tlv(0x30, gost), Tlv(0x03, Cat({{0x00}, Tlv(0x04, Bytes(64, 0x01))})),
                                     Tlv(0xA0, Tlv(0x30, Tlv(0x30, Bytes(8, 0x02))))}));
  const Bytes basicType = {0x06, 0x09, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x01};
  const Bytes response = Tlv(0x30, Cat({{0x0A, 0x01, 0x00}, Tlv(0xA0, Tlv(0x30, Cat({basicType, Tlv(0x04, basic)})))}));
  Ocsp r;
  std::string why;
  ASSERT_TRUE(ReadOcsp(response.data(), response.size(), &r, &why)) << why;
  EXPECT_TRUE(r.basic);
  EXPECT_EQ(name, r.responderName);
  EXPECT_EQ(data, r.tbs);
  EXPECT_EQ(Tlv(0x04, Bytes(64, 0x01)), r.signature);
  ASSERT_EQ(1u, r.singles.size());
  EXPECT_EQ("1.2.804.2.1.1.1.1.2.1", r.singles[0].hashAlgorithm);
  EXPECT_EQ(1, r.singles[0].status);
  EXPECT_EQ(Bytes({0x51, 0x02}), r.singles[0].serial);
  EXPECT_EQ(0, Compare(Year(2029), r.singles[0].revocationTime));
  EXPECT_TRUE(r.singles[0].hasNextUpdate);
  EXPECT_EQ(0, Compare(Year(2031), r.singles[0].nextUpdate));
  EXPECT_EQ(1u, r.certs.size());
  // Every cut is refused; every changed octet reads or is refused, within the buffer.
  for (size_t n = 0; n < response.size(); ++n) {
    Bytes cut(response.begin(), response.begin() + n);
    Ocsp out;
    EXPECT_FALSE(ReadOcsp(cut.data(), cut.size(), &out, &why)) << n;
  }
  for (size_t i = 0; i < response.size(); ++i) {
    // The three masks flip the lowest bit, the highest bit and the whole octet, which turns tags
    // into other tags and short lengths into long or multi-octet ones.
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      Bytes changed = response;
      changed[i] ^= x;
      Ocsp out;
      // The result is ignored on purpose: a change inside a hash or the signature still reads,
      // while one in a tag or length mostly does not. What counts is that the call returns without
      // reading past the buffer.
      ReadOcsp(changed.data(), changed.size(), &out, &why);
    }
  }
}

TEST(OcspReading, TimesReadOnlyInTheirOwnForms) {
  struct Case {
    uint8_t tag;
    const char* text;
    bool ok;
    uint16_t year, month, second;
  };
  // The two-digit years sit near the turn of the century rule: 29 is 2029 and 50 is 1950. The
  // refused rows each break one thing, such as a dot with no digits, month 13, a missing Z, an
  // offset, a four-digit year under the UTCTime tag, or a sign or space that a lenient number
  // parser would take.
  const Case cases[] = {
      {0x17, "290101000000Z", true, 2029, 1, 0},   {0x17, "500101000000Z", true, 1950, 1, 0},
      {0x18, "20291231235959Z", true, 2029, 12, 59}, {0x18, "20290101000001.25Z", true, 2029, 1, 1},
      {0x18, "20290101000000.Z", false, 0, 0, 0},  {0x18, "2029010100000Z", false, 0, 0, 0},
      {0x18, "20291301000000Z", false, 0, 0, 0},   {0x18, "2029x101000000Z", false, 0, 0, 0},
      {0x18, "20290101000000", false, 0, 0, 0},    {0x18, "20290101000000+0200", false, 0, 0, 0},
      {0x17, "20290101000000Z", false, 0, 0, 0},   {0x04, "290101000000Z", false, 0, 0, 0},
      {0x18, "-0290101000000Z", false, 0, 0, 0},   {0x17, "29010100000 Z", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Bytes der = Text(c.tag, c.text);
    Time t = {};
    EXPECT_EQ(c.ok, ParseDerTime(der.data(), der.size(), &t));
    if (c.ok) {
      EXPECT_EQ(c.year, t.year);
      EXPECT_EQ(c.month, t.month);
      EXPECT_EQ(c.second, t.second);
    }
    // A length that claims more than is there.
    Bytes longer = der;
    // These texts are shorter than 128 octets, so octet 1 is the whole length. One more than the
    // buffer holds must be refused, even in the rows whose time is good.
    longer[1] = static_cast<uint8_t>(longer[1] + 1);
    EXPECT_FALSE(ParseDerTime(longer.data(), longer.size(), &t));
  }
  Time t = {};
  EXPECT_TRUE(ParseTimeText("20290101120000Z", &t));
  EXPECT_EQ(12, t.hour);
  // Plain text must have exactly 15 characters, so the two-digit year with 13 and the fraction
  // with 17 are both refused, though ParseDerTime takes these forms under their tags.
  EXPECT_FALSE(ParseTimeText("290101120000Z", &t));
  EXPECT_FALSE(ParseTimeText("20290101120000.5Z", &t));
}

}  // namespace

// The signing and verification path: key records and their wiping, the signature length
// from the key's bit length, what the host is handed, and the failure codes.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "documents/signing.h"
#include "frame/host_services.h"
#include "support/internal.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_test::TestHost;
using qvx_test::TestKey;

namespace {

// A document whose parts are plain fields, so each step of the flow can be watched.
class FakeDocument : public signing::SignedParts {
 public:
  uint32_t SetSignatureAlgorithm(const char* oid) override {
    algorithm = oid;
    return E_OK;
  }
  // The accepted OID texts are short dotted strings; the copy includes the terminator, so the
  // reader needs no length.
  uint32_t GetSignatureAlgorithm(x509::OidText* out) override {
    std::strcpy(out->text, algorithm.c_str());
    return E_OK;
  }
  // Called with a null buffer this just reports the size, so a caller can allocate before asking
  // again for the octets.
  uint32_t EncodeToBeSigned(uint8_t* out, uint32_t* outLength) override {
    *outLength = static_cast<uint32_t>(tbs.size());
    if (out != nullptr) std::memcpy(out, tbs.data(), tbs.size());
    ++encodes;
    return E_OK;
  }
  // The size is reported in bits, not octets: the default two-octet signature gives 16. A null
  // buffer asks for the size alone.
  uint32_t GetSignature(uint8_t* out, uint32_t* outBitCount) override {
    *outBitCount = static_cast<uint32_t>(signature.size() * 8);
    if (out != nullptr) std::memcpy(out, signature.data(), signature.size());
    return E_OK;
  }
  uint32_t SetSignature(const uint8_t* data, uint32_t bitCount) override {
    // Rounds a bit count up to whole octets, so 9 bits would copy (9 + 7) / 8 = 2 octets.
    signature.assign(data, data + (bitCount + 7) / 8);
    return E_OK;
  }

  // This OID is accepted in both modes of Verify, so tests that don't care about the algorithm can
  // leave it alone.
  std::string algorithm = "1.2.804.2.1.1.1.1.3.1.1";
  Bytes tbs = Hex("30 03 02 01 07");
  // A recognisable old value: tests compare against it to show that a failed Sign has stored
  // nothing.
  Bytes signature = Hex("AA BB");
  int encodes = 0;
};

class Signing : public LiveCountTest {
 protected:
  void SetUp() override {
    LiveCountTest::SetUp();
    // Sign and Verify take no host argument; they work with whatever services are installed here,
    // which is why tests can swap in another host or none.
    host::SetServices(host_.services());
    // Gives each of the 76 octets its own value, 0x90 up to 0xDB, so a shifted or shortened copy
    // of the record can't compare equal.
    for (int i = 0; i < 76; ++i) publicRecord_[i] = static_cast<uint8_t>(0x90 + i);
  }
  void TearDown() override {
    // Uninstalls the services while host_ still exists, so the next test doesn't start with a
    // pointer into a destroyed fixture.
    host::SetServices(nullptr);
    LiveCountTest::TearDown();
  }

  TestHost host_;
  TestKey key_;
  FakeDocument document_;
  uint8_t publicRecord_[76];
};

// The signature has two halves, each as long as the key's bit length rounded up to octets: 9 bits
// give 2 * 2 = 4, 257 give 2 * 33 = 66, 431 give 2 * 54 = 108. The range is 1 to 608 bits. The
// case 0xFFFFFFFF matters because adding 7 to it in 32 bits wraps to 6, so the range has to be
// checked before rounding.
TEST_F(Signing, SignatureLengthFollowsTheKeyBitLength) {
  struct Case {
    uint32_t bits;
    uint32_t code;
    uint32_t octets;
  } cases[] = {
      {1, E_OK, 2},     {8, E_OK, 2},     {9, E_OK, 4},   {257, E_OK, 66},   {431, E_OK, 108},
      {608, E_OK, 152}, {0, E_INVALID_ARG, 0}, {609, E_INVALID_ARG, 0}, {0xFFFFFFFFu, E_INVALID_ARG, 0},
  };
  for (const Case& c : cases) {
    // A new host for each case starts its call counters at zero, which the refusal checks below
    // rely on.
    TestHost host;
    host::SetServices(host.services());
    FakeDocument document;
    key_.bitLength = c.bits;
    ASSERT_EQ(c.code, signing::Sign(document, key_.key(), publicRecord_, 0)) << c.bits;
    if (c.code != E_OK) {
      EXPECT_EQ(0, host.digestCalls) << "refused before the host is called";
      EXPECT_EQ(0, host.signCalls);
      EXPECT_EQ(Hex("AA BB"), document.signature) << "the old signature stays";
      continue;
    }
    ASSERT_EQ(c.octets, document.signature.size()) << c.bits;
    // The expected pattern rises by one per octet from 0x5A. The longest signature ends at 0x5A +
    // 151 = 0xF1, so no value repeats and a misplaced octet shows.
    for (uint32_t i = 0; i < c.octets; ++i) ASSERT_EQ(static_cast<uint8_t>(0x5A + i), document.signature[i]);
  }
}

TEST_F(Signing, SignHandsTheHostTheKeyRecordsAndDigest) {
  key_.kind = 0;
  ASSERT_EQ(E_OK, signing::Sign(document_, key_.key(), publicRecord_, 1));
  EXPECT_EQ("1.2.804.2.1.1.1.1.3.1.2", document_.algorithm) << "kind 0: the normal basis";
  EXPECT_EQ(document_.tbs, host_.digestInput);
  EXPECT_EQ(Bytes(key_.hashParameters, key_.hashParameters + 64), host_.digestParameters);
  EXPECT_EQ(Bytes(host_.digestValue, host_.digestValue + 32), host_.signDigest);
  // The key record is 156 octets: 152 of key space followed by a four-octet bit length, which is
  // copied out because its address in a byte vector needn't suit a uint32_t. The test sets no bit
  // length itself, so 257 is the one key_ starts with.
  ASSERT_EQ(156u, host_.signKey.size());
  uint32_t bits = 0;
  std::memcpy(&bits, host_.signKey.data() + 152, 4);
  EXPECT_EQ(257u, bits);
  EXPECT_EQ(0xD0, host_.signDomain[0]);
  EXPECT_EQ(Bytes(publicRecord_, publicRecord_ + 76), host_.signPublic);

  // The second signing reuses the same document and host, so the algorithm and the captured public
  // record must both be replaced, not merely set once.
  key_.kind = 5;
  ASSERT_EQ(E_OK, signing::Sign(document_, key_.key(), publicRecord_, 0));
  EXPECT_EQ("1.2.804.2.1.1.1.1.3.1.1", document_.algorithm);
  EXPECT_TRUE(host_.signPublic.empty()) << "without the flag the host gets no public record";
}

// Each row makes one step fail, and the results show the order Sign works in: read the kind, set
// the algorithm, load the records, digest, sign, store the signature. A failing kind therefore
// leaves the algorithm alone, while later failures leave it changed. Codes from the key (7, 9)
// come back as they are; nonzero host results (1, 3) both become E_HOST_FAILED.
TEST_F(Signing, SignFailures) {
  struct Case {
    const char* what;
    uint32_t kindResult, recordsResult, digestResult, signResult;
    uint32_t code;
    bool algorithmSet;
  } cases[] = {
      {"kind", 7, 0, 0, 0, 7, false},
      {"records", 0, 9, 0, 0, 9, true},
      {"digest", 0, 0, 1, 0, E_HOST_FAILED, true},
      {"sign", 0, 0, 0, 3, E_HOST_FAILED, true},
  };
  for (const Case& c : cases) {
    TestHost host;
    host::SetServices(host.services());
    TestKey key;
    key.kindResult = c.kindResult;
    key.recordsResult = c.recordsResult;
    host.digestResult = c.digestResult;
    host.signResult = c.signResult;
    FakeDocument document;
    // Not an OID that Sign writes, so any change to it proves the algorithm was set.
    document.algorithm = "1.2.3";
    EXPECT_EQ(c.code, signing::Sign(document, key.key(), nullptr, 0)) << c.what;
    EXPECT_EQ(c.algorithmSet, document.algorithm != "1.2.3") << c.what;
    EXPECT_EQ(Hex("AA BB"), document.signature) << c.what;
  }
  host::SetServices(nullptr);
  EXPECT_EQ(E_HOST_FAILED, signing::Sign(document_, key_.key(), nullptr, 0)) << "no host services";
  EXPECT_EQ(E_INVALID_ARG, signing::Sign(document_, nullptr, nullptr, 0));
  EXPECT_EQ(E_INVALID_ARG, signing::Sign(document_, key_.key(), nullptr, 1)) << "a wanted public record is missing";
}

TEST_F(Signing, SignatureBufferIsZeroedBeforeTheHostFillsIt) {
  signing::KeyRecords records;
  ASSERT_EQ(E_OK, records.Load(key_.key()));
  signing::Signature signature;
  // Stale octets and a stale length are planted so that the checks after the failed call can tell
  // clearing from leaving alone.
  std::memset(signature.octets, 0xAB, sizeof signature.octets);
  signature.length = 9;
  host_.signResult = 1;
  uint8_t digest[32] = {};
  EXPECT_EQ(E_HOST_FAILED, signing::SignDigest(digest, records, nullptr, &signature));
  EXPECT_EQ(Bytes(152, 0), Bytes(signature.octets, signature.octets + 152));
  EXPECT_EQ(0u, signature.length);
}

// Acceptance compares the whole OID. The short mode takes two OIDs, and the full mode adds the
// same two with .1.1 appended. A single extra .1 or a missing last arc is refused, so a prefix
// match would break these rows.
TEST_F(Signing, VerifyAcceptedAlgorithms) {
  struct Case {
    const char* oid;
    bool shortForms, allForms;
  } cases[] = {
      {"1.2.804.2.1.1.1.1.3.1.1", true, true},      {"1.2.804.2.1.1.1.1.3.1.2", true, true},
      {"1.2.804.2.1.1.1.1.3.1.1.1.1", false, true}, {"1.2.804.2.1.1.1.1.3.1.2.1.1", false, true},
      {"1.2.804.2.1.1.1.1.3.1.1.1", false, false},  {"1.2.804.2.1.1.1.1.3.1", false, false},
      {"1.2.840.113549.1.1.5", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shortForms, signing::IsAccepted(c.oid, signing::Accepted::kShortForms)) << c.oid;
    EXPECT_EQ(c.allForms, signing::IsAccepted(c.oid, signing::Accepted::kAllForms)) << c.oid;
  }
  document_.algorithm = "1.2.840.113549.1.1.5";
  EXPECT_EQ(E_BAD_VALUE, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  EXPECT_EQ(0, key_.recordCalls) << "a foreign algorithm is refused before the key is asked";
  EXPECT_EQ(0, host_.digestCalls + host_.verifyCalls);
  document_.algorithm = "1.2.804.2.1.1.1.1.3.1.1.1.1";
  EXPECT_EQ(E_BAD_VALUE, signing::Verify(document_, signing::Accepted::kShortForms, key_.key(), publicRecord_));
  EXPECT_EQ(E_OK, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
}

TEST_F(Signing, VerifyHandsTheHostTheSignatureInAZeroedBuffer) {
  // Has the host's capture cover the full 152-octet buffer, so the zeros after AA BB are compared
  // as well.
  host_.verifySignatureLength = 152;
  ASSERT_EQ(E_OK, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  Bytes expect(152, 0);
  expect[0] = 0xAA;
  expect[1] = 0xBB;
  EXPECT_EQ(expect, host_.verifySignature);
  EXPECT_EQ(document_.tbs, host_.digestInput);
  EXPECT_EQ(Bytes(host_.digestValue, host_.digestValue + 32), host_.verifyDigest);
  EXPECT_EQ(Bytes(publicRecord_, publicRecord_ + 76), host_.verifyPublic);

  // 152 octets are 1216 bits and just fit; 153 octets are 1224 bits and must be refused before the
  // host sees them.
  document_.signature.assign(152, 0x11);
  EXPECT_EQ(E_OK, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  document_.signature.assign(153, 0x11);
  int calls = host_.verifyCalls;
  EXPECT_EQ(E_BAD_VALUE, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  EXPECT_EQ(calls, host_.verifyCalls) << "over 1216 bits: refused";

  // Returns to a signature that fits, so the failures below come from the injected results and not
  // from the length check.
  document_.signature = Hex("01");
  host_.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  host_.verifyResult = 0;
  key_.recordsResult = 4;
  EXPECT_EQ(4u, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
  key_.recordsResult = 0;
  // Verify has no flag to do without the public record, so a null one is an invalid argument here,
  // unlike in Sign.
  EXPECT_EQ(E_INVALID_ARG, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), nullptr));
  host::SetServices(nullptr);
  EXPECT_EQ(E_HOST_FAILED, signing::Verify(document_, signing::Accepted::kAllForms, key_.key(), publicRecord_));
}

// Key material does not outlive the records that held it.
template <class Records>
Bytes StorageAfterUse(ISigningKey* key) {
  // The object is built in a local byte array and destroyed by hand, so its memory can still be
  // inspected once the destructor has run.
  alignas(Records) unsigned char storage[sizeof(Records)];
  Records* records = new (storage) Records();
  EXPECT_EQ(E_OK, records->Load(key));
  EXPECT_EQ(0x40, records->key[0]) << "the key filled the records";
  records->~Records();
  return Bytes(storage, storage + sizeof storage);
}

TEST_F(Signing, RecordsAreWipedWhenTheyGo) {
  // The comparison spans sizeof the type, so fields other than the key, and any padding, must be
  // zero too.
  EXPECT_EQ(Bytes(sizeof(signing::KeyRecords), 0), StorageAfterUse<signing::KeyRecords>(key_.key()));
  EXPECT_EQ(Bytes(sizeof(signing::CipherRecords), 0), StorageAfterUse<signing::CipherRecords>(key_.key()));
}

}  // namespace

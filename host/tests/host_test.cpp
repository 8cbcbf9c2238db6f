// The host object and keys as the library sees them: tables of QVX_CALL functions taking
// the interface pointer first, at the slots and offsets the binary interface fixes.
#include <string.h>

#include <thread>

#include "curve_support.h"
#include "gost28147.h"
#include "quorvex/result.h"
#include "qvx_host/reference_host.h"

namespace qvx_host_test {
namespace {

// An object of the binary interface begins with a pointer to its table of functions; the cast
// reads that pointer and takes the entry at slot, counted from zero. The caller must name an Fn
// whose arguments and calling convention match the slot, because the cast removes every check by
// the compiler.
template <class Fn>
Fn SlotOf(const void* object, int slot) {
  void* const* table = *static_cast<void* const* const*>(object);
  return reinterpret_cast<Fn>(table[slot]);
}

using DigestFn = uint32_t(QVX_CALL*)(void*, const uint8_t*, uint32_t, const uint8_t*, const uint8_t*, uint8_t*);
using BeginFn = uint32_t(QVX_CALL*)(void*, const uint8_t*, const uint8_t*, uint32_t*);
using UpdateFn = uint32_t(QVX_CALL*)(void*, const uint8_t*, uint32_t, uint32_t*);
using EndFn = uint32_t(QVX_CALL*)(void*, uint8_t*, uint32_t*);
using SignFn = uint32_t(QVX_CALL*)(void*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*);
using CurveFn = uint32_t(QVX_CALL*)(void*, int32_t, int32_t, uint8_t*, uint8_t*);
using CipherRecordsFn = uint32_t(QVX_CALL*)(void*, uint8_t*, uint8_t*, uint8_t*, uint8_t*);
using KindFn = uint32_t(QVX_CALL*)(void*, int32_t*);
using KeyRecordsFn = uint32_t(QVX_CALL*)(void*, uint8_t*, uint8_t*, uint8_t*);

// Every test gets a host of its own, so stream handles and verification counts start fresh. host_
// must stay declared before services_, since members are initialized in order and services_ is
// obtained from it.
class HostTest : public VectorTest {
 protected:
  qvx_host::Host host_;
  qvx::HostServices* services_ = host_.services();
  // The substitution box and the all-zero start value that the digest calls in these tests share.
  // The threaded test reads them from several threads at once, so they must not be changed while
  // it runs.
  Bytes box_ = WorkingBox("DKE 1");
  Bytes zero_ = Bytes(32, 0);

  // Uses EXPECT and a null return, because gtest's ASSERT macros work only in functions returning
  // void. Callers have to check the pointer themselves.
  std::unique_ptr<qvx_host::SigningKey> KeyOn257(const qvx_host::KeyOptions& options = qvx_host::KeyOptions()) {
    const Json* e = FindById("dstu4145_keys", "cryptonite-257-keypair");
    EXPECT_NE(nullptr, e);
    if (!e) return nullptr;
    Bytes d = LittleEndian(e->text("d"), 32);
    return qvx_host::SigningKey::FromPrivate(qvx_host::CurveChoice::Named(1, 6), d.data(), d.size(), options);
  }
};

// Digest, the stream, Sign, Verify and the curve view called through raw tables with the
// object first, and the key's three slots likewise.
TEST_F(HostTest, SlotsCalledThroughRawTables) {
  void* host = services_;
  // The curve view is a second interface inside the same object, at a fixed distance from the
  // first. Calls through its table must pass view, not host, as the object.
  void* view = qvx::CurveViewOf(services_);
  ASSERT_EQ(static_cast<char*>(host) + qvx::kCurveViewOffset, static_cast<char*>(view));

  const Json* v = FindById("gost34311", "uapki-fox");
  ASSERT_NE(nullptr, v);
  Bytes message = Hex(v->text("message_octets")), digest(32), streamed(32);
  ASSERT_EQ(qvx::E_OK, SlotOf<DigestFn>(host, 8)(host, message.data(), static_cast<uint32_t>(message.size()),
                                                 box_.data(), zero_.data(), digest.data()));
  EXPECT_EQ(ToHex(Hex(v->text("digest_octets"))), ToHex(digest));
  uint32_t state = 0;
  ASSERT_EQ(qvx::E_OK, SlotOf<BeginFn>(host, 9)(host, box_.data(), zero_.data(), &state));
  // The split after 10 octets does not fall on a 32-octet block, so the stream has to carry a
  // partial block over to the next call. The message must hold at least 10 octets, or the
  // remaining length would wrap around.
  ASSERT_EQ(qvx::E_OK, SlotOf<UpdateFn>(host, 10)(host, message.data(), 10, &state));
  ASSERT_EQ(qvx::E_OK, SlotOf<UpdateFn>(host, 10)(host, message.data() + 10, static_cast<uint32_t>(message.size() - 10),
                                                  &state));
  ASSERT_EQ(qvx::E_OK, SlotOf<EndFn>(host, 11)(host, streamed.data(), &state));
  EXPECT_EQ(ToHex(digest), ToHex(streamed));

  uint8_t params[100], pao[152];
  // This slot answers yes or no, not with a result code: 1 means the curve was delivered, 0 that
  // it was not.
  EXPECT_EQ(1u, SlotOf<CurveFn>(view, 3)(view, 1, 6, params, pao));
  EXPECT_EQ(0u, SlotOf<CurveFn>(view, 3)(view, 0, 6, params, pao));

  auto key = KeyOn257();
  ASSERT_TRUE(key);
  // The cast to the interface comes before the conversion to void*, because a void* keeps no type
  // and the table must be found at the interface's own address within the key.
  void* k = static_cast<qvx::ISigningKey*>(key.get());
  int32_t kind = 0;
  EXPECT_EQ(qvx::E_OK, SlotOf<KindFn>(k, 4)(k, &kind));
  EXPECT_NE(0, kind);
  uint8_t domain[100], keyRecord[156], hashParameters[64], cipher[64], agreement[64];
  ASSERT_EQ(qvx::E_OK, SlotOf<CipherRecordsFn>(k, 3)(k, domain, keyRecord, cipher, agreement));
  // A key made without options uses DKE 1 for both the cipher box and the agreement box.
  EXPECT_EQ(ToHex(box_), ToHex(Bytes(cipher, cipher + 64)));
  EXPECT_EQ(ToHex(box_), ToHex(Bytes(agreement, agreement + 64)));
  ASSERT_EQ(qvx::E_OK, SlotOf<KeyRecordsFn>(k, 5)(k, domain, keyRecord, hashParameters));
  uint8_t signature[152];
  // Signing and verifying have the same argument list, so SignFn serves both slots; slot 25 only
  // reads the signature. The null is the separate public record, and without it the public key
  // comes from the key record.
  ASSERT_EQ(qvx::E_OK, SlotOf<SignFn>(host, 24)(host, digest.data(), domain, keyRecord, nullptr, signature));
  EXPECT_EQ(qvx::E_OK, SlotOf<SignFn>(host, 25)(host, digest.data(), domain, keyRecord, nullptr, signature));
  signature[0] ^= 1;
  EXPECT_NE(qvx::E_OK, SlotOf<SignFn>(host, 25)(host, digest.data(), domain, keyRecord, nullptr, signature));
}

// Interleaved streams stay apart; a handle is good from Begin to End only.
TEST_F(HostTest, DigestStreamHandles) {
  const Json* a = FindById("gost34311", "g89-149");
  const Json* b = FindById("gost34311", "rustcrypto-ua-test");
  ASSERT_TRUE(a && b);
  Bytes ma = Hex(a->text("message_octets")), mb = Hex(b->text("message_octets"));
  uint32_t sa = 0, sb = 0;
  ASSERT_EQ(qvx::E_OK, services_->DigestBegin(box_.data(), zero_.data(), &sa));
  ASSERT_EQ(qvx::E_OK, services_->DigestBegin(box_.data(), zero_.data(), &sb));
  EXPECT_NE(sa, sb);
  ASSERT_EQ(qvx::E_OK, services_->DigestUpdate(ma.data(), 100, &sa));
  ASSERT_EQ(qvx::E_OK, services_->DigestUpdate(mb.data(), static_cast<uint32_t>(mb.size()), &sb));
  ASSERT_EQ(qvx::E_OK, services_->DigestUpdate(ma.data() + 100, static_cast<uint32_t>(ma.size() - 100), &sa));
  Bytes da(32), db(32);
  // DigestEnd sets the caller's handle to zero, so the spent value is saved beforehand for the
  // checks on stale handles.
  const uint32_t spentB = sb;
  ASSERT_EQ(qvx::E_OK, services_->DigestEnd(db.data(), &sb));
  EXPECT_EQ(0u, sb);
  ASSERT_EQ(qvx::E_OK, services_->DigestEnd(da.data(), &sa));
  EXPECT_EQ(ToHex(Hex(a->text("digest_octets"))), ToHex(da));
  EXPECT_EQ(ToHex(Hex(b->text("digest_octets"))), ToHex(db));

  // The slot is reused with a new generation: the old handle reaches nothing.
  uint32_t reused = 0, stale = spentB;
  ASSERT_EQ(qvx::E_OK, services_->DigestBegin(box_.data(), zero_.data(), &reused));
  EXPECT_NE(spentB, reused);
  EXPECT_NE(qvx::E_OK, services_->DigestUpdate(mb.data(), 1, &stale));
  EXPECT_NE(qvx::E_OK, services_->DigestEnd(db.data(), &stale));
  // Adding 0x100 keeps the low octet of the live handle and changes only the part above it. Such a
  // partial match must not reach the stream.
  uint32_t forged = reused + 0x100;
  EXPECT_NE(qvx::E_OK, services_->DigestUpdate(mb.data(), 1, &forged));
  // Zero is what DigestEnd leaves behind, so ending a stream twice through the same variable is
  // refused.
  uint32_t none = 0;
  EXPECT_NE(qvx::E_OK, services_->DigestEnd(db.data(), &none));
  // The live stream still ends normally, which shows that the refused calls before it did not
  // disturb it.
  ASSERT_EQ(qvx::E_OK, services_->DigestEnd(db.data(), &reused));
  EXPECT_NE(qvx::E_OK, services_->DigestBegin(nullptr, zero_.data(), &none));
}

// Streams begun, fed and ended from several threads at once give the one-shot digest.
TEST_F(HostTest, DigestStreamsFromSeveralThreads) {
  const Json* v = FindById("gost34311", "g89-149");
  ASSERT_NE(nullptr, v);
  const Bytes message = Hex(v->text("message_octets"));
  const std::string expected = ToHex(Hex(v->text("digest_octets")));
  // Each thread writes only its own element, so the counts need no lock.
  int failures[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while the threads run. All else is
    // captured by reference and must stay alive until the joins.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round) {
        uint32_t state = 0;
        Bytes digest(32);
        bool ok = services_->DigestBegin(box_.data(), zero_.data(), &state) == qvx::E_OK;
        for (size_t i = 0; ok && i < message.size(); i += 37) {
          // The last piece may be shorter: a message of 100 octets would go as 37, 37 and 26.
          // Pieces of 37 keep shifting against the 32-octet blocks.
          uint32_t n = static_cast<uint32_t>(message.size() - i < 37 ? message.size() - i : 37);
          ok = services_->DigestUpdate(message.data() + i, n, &state) == qvx::E_OK;
        }
        ok = ok && services_->DigestEnd(digest.data(), &state) == qvx::E_OK;
        if (!ok || ToHex(digest) != expected) ++failures[t];
      }
    });
  }
  // The joins come first, since the counts may be read only after the threads have finished
  // writing them.
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(0, f);
}

TEST_F(HostTest, KeyRecords) {
  auto key = KeyOn257();
  ASSERT_TRUE(key);
  uint8_t domain[100], keyRecord[156], hashParameters[64];
  ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hashParameters));
  uint32_t bits;
  // Copied with memcpy because the record is a plain octet array with no promise of alignment for
  // a uint32_t.
  memcpy(&bits, keyRecord + qvx_host::kKeyBitLengthOffset, 4);
  EXPECT_EQ(256u, bits) << "bit length of n on the 257-bit curve";
  EXPECT_EQ(ToHex(box_), ToHex(Bytes(hashParameters, hashParameters + 64))) << "DKE 1 by default";
  // The whole octet is compared, so any flag beyond these two would fail the test.
  EXPECT_EQ(qvx_host::kKeyHasPrivate | qvx_host::kKeyHasPublic, keyRecord[qvx_host::kKeyFlagsOffset]);

  uint8_t publicRecord[76];
  ASSERT_EQ(qvx::E_OK, key->GetPublicRecord(publicRecord));
  // FromPublic takes either the full 76-octet record, as here, or just the 33 octets of the
  // compressed point, as for the key made with its own box below.
  auto verifier = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), publicRecord, 76);
  ASSERT_TRUE(verifier);
  uint8_t box[64];
  // A pattern that differs from the default box; the cast keeps the low eight bits, so entry 52 is
  // 260 - 256 = 4.
  for (int i = 0; i < 64; ++i) box[i] = static_cast<uint8_t>(i * 5);
  qvx_host::KeyOptions withBox;
  withBox.digestParameters = box;
  auto boxed = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), publicRecord, 33, withBox);
  ASSERT_TRUE(boxed);
  uint8_t domain2[100], publicKeyRecord[156], hash2[64];
  ASSERT_EQ(qvx::E_OK, boxed->GetKeyRecords(domain2, publicKeyRecord, hash2));
  EXPECT_EQ(0, memcmp(box, hash2, 64));
  // The digest box belongs to the key and not to the curve, so two keys with different boxes still
  // have the same domain record.
  EXPECT_EQ(0, memcmp(domain, domain2, 100));
  EXPECT_EQ(qvx_host::kKeyHasPublic, publicKeyRecord[qvx_host::kKeyFlagsOffset]);
  // Octets 72 to 135 hold the public part, which must be the same whether it was derived from the
  // scalar or read from the compressed point.
  EXPECT_EQ(ToHex(Bytes(keyRecord + 72, keyRecord + 136)), ToHex(Bytes(publicKeyRecord + 72, publicKeyRecord + 136)));
  EXPECT_EQ(ToHex(Bytes(64, 0)), ToHex(Bytes(publicKeyRecord + 8, publicKeyRecord + 72))) << "no private scalar";

  // A public key cannot sign; its records verify what the private key signed.
  Bytes digest(32, 0x5A), signature(152);
  // The flags and the empty scalar field of this record must stop signing. Verification below
  // needs only the public part and succeeds with the same record.
  EXPECT_NE(qvx::E_OK, services_->Sign(digest.data(), domain2, publicKeyRecord, nullptr, signature.data()));
  ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, keyRecord, nullptr, signature.data()));
  EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain2, publicKeyRecord, nullptr, signature.data()));
}

// With L = m the 257-bit curve's signature is 2 x 33 octets; each layout verifies only as
// itself.
TEST_F(HostTest, SignatureWidthFollowsTheKeyRecord) {
  qvx_host::KeyOptions fieldBits;
  fieldBits.width = qvx_host::SignatureWidth::kFieldBits;
  auto wide = KeyOn257(fieldBits);
  auto narrow = KeyOn257();
  ASSERT_TRUE(wide && narrow);
  uint8_t domain[100], wideKey[156], narrowKey[156], hash[64];
  ASSERT_EQ(qvx::E_OK, wide->GetKeyRecords(domain, wideKey, hash));
  ASSERT_EQ(qvx::E_OK, narrow->GetKeyRecords(domain, narrowKey, hash));
  uint32_t bits;
  // The last four octets of the 156-octet key record hold L, the bits given to each half of the
  // signature.
  memcpy(&bits, wideKey + 152, 4);
  ASSERT_EQ(257u, bits);
  Bytes digest(32, 0x33), signature(152);
  ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, wideKey, nullptr, signature.data()));
  EXPECT_EQ(0, signature[32]) << "r below 2^255 leaves its 33rd octet zero";
  // At 257 bits each half takes 33 octets, so the signature ends at 66 and the rest of the
  // 152-octet buffer has to be zero.
  for (size_t i = 66; i < 152; ++i) ASSERT_EQ(0, signature[i]);
  EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, wideKey, nullptr, signature.data()));
  // The narrow record has L = 256 and so halves of 32 octets. It would look for s from octet 32
  // and not from 33, so the wide signature cannot match.
  EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), domain, narrowKey, nullptr, signature.data()));
}

// The host keeps what Verify answered, since the library reports every refusal alike.
TEST_F(HostTest, VerificationsAreRecorded) {
  auto key = KeyOn257();
  ASSERT_TRUE(key);
  uint8_t domain[100], keyRecord[156], hash[64];
  ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hash));
  Bytes digest(32, 7), signature(152);
  ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, keyRecord, nullptr, signature.data()));
  // Signing leaves the count alone; only calls of Verify add to it.
  EXPECT_EQ(0u, host_.verifications().calls);

  Bytes changed = signature;
  changed[5] ^= 0x20;
  uint8_t foreign[100];
  memcpy(foreign, domain, 100);
  foreign[0] = 'X';
  // The steps run in order against one host, so the expected count grows by one with each row.
  // Calls refused for their arguments count as well, and the valid call at the end shows that an
  // earlier refusal does not stick.
  struct Step {
    const char* what;
    const uint8_t* domain;
    const uint8_t* signature;
    uint32_t answer;
  };
  const Step steps[] = {
      {"valid", domain, signature.data(), qvx::E_OK},
      {"changed octet", domain, changed.data(), qvx::E_BAD_VALUE},
      {"foreign domain record", foreign, signature.data(), qvx::E_INVALID_ARG},
      {"no signature", domain, nullptr, qvx::E_INVALID_ARG},
      {"valid again", domain, signature.data(), qvx::E_OK},
  };
  uint32_t calls = 0;
  for (const Step& t : steps) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(t.answer, services_->Verify(digest.data(), t.domain, keyRecord, nullptr, t.signature));
    // The record is fetched again after every call, since the copy held here does not follow later
    // ones.
    qvx_host::Host::VerifyRecord record = host_.verifications();
    EXPECT_EQ(++calls, record.calls);
    EXPECT_EQ(t.answer, record.lastAnswer);
  }
  qvx_host::Host other;
  EXPECT_EQ(0u, other.verifications().calls) << "each host keeps its own";
}

TEST_F(HostTest, KeysRefusedWithReason) {
  const Curve& c = *qvx_host::detail::NamedCurve(6);
  // The octets are little-endian, so d[0] is the lowest. The order n is an odd prime, hence taking
  // 1 from that octet never needs a borrow.
  Bytes n = NatOctets(c.n, 32), zero(32, 0), d = n;
  d[0] -= 1;  // n - 1 is the largest scalar
  uint32_t rc = 0;
  EXPECT_TRUE(qvx_host::SigningKey::FromPrivate(qvx_host::CurveChoice::Named(1, 6), d.data(), 32, {}, &rc));
  struct Case {
    const char* what;
    qvx_host::CurveChoice curve;
    Bytes scalar;
    uint32_t expected;
  };
  // The rows with a wrong curve carry the valid scalar n - 1, so only the curve can be the cause
  // of their refusal.
  const Case cases[] = {
      {"d = n", qvx_host::CurveChoice::Named(1, 6), n, qvx::E_BAD_VALUE},
      {"d = 0", qvx_host::CurveChoice::Named(1, 6), zero, qvx::E_BAD_VALUE},
      {"normal basis", qvx_host::CurveChoice::Named(0, 1), d, qvx::E_NOT_SUPPORTED},
      {"no such curve", qvx_host::CurveChoice::Named(1, 10), d, qvx::E_INVALID_ARG},
      {"no records", qvx_host::CurveChoice::Explicit(nullptr, nullptr), d, qvx::E_INVALID_ARG},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_FALSE(qvx_host::SigningKey::FromPrivate(t.curve, t.scalar.data(), t.scalar.size(), {}, &rc));
    EXPECT_EQ(t.expected, rc);
  }
  // An x without a point of odd order, and bits above m.
  Bytes bad(33, 0);
  EXPECT_FALSE(qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), bad.data(), 33, {}, &rc));
  EXPECT_EQ(qvx::E_BAD_VALUE, rc);
  uint8_t record[76];
  EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::MakePublicRecord(qvx_host::CurveChoice::Named(1, 6), bad.data(), 33, record));
  // Bit 1 of octet 32 is bit 32 * 8 + 1 = 257, while elements of this field use bits 0 to 256. The
  // value is out of range whatever the other octets hold.
  bad[32] = 0x02;
  EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::MakePublicRecord(qvx_host::CurveChoice::Named(1, 6), bad.data(), 33, record));
}

// Records that do not come from this host's keys, or were altered, are refused.
TEST_F(HostTest, SignAndVerifyRefuseForeignRecords) {
  auto key = KeyOn257();
  ASSERT_TRUE(key);
  uint8_t domain[100], keyRecord[156], hash[64];
  ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hash));
  Bytes digest(32, 1), signature(152);
  ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, keyRecord, nullptr, signature.data()));

  // Each row overwrites one octet of one record: inDomain selects the domain or the key record,
  // and offset is the place in it.
  struct Case {
    const char* what;
    bool inDomain;
    size_t offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"domain magic", true, 0, 'X'},
      {"domain version", true, 2, 2},
      {"curve index", true, 5, 3},  // another named curve: m no longer matches
      {"field degree", true, 12, 0},
      {"unknown source", true, 3, 7},
      {"key magic", false, 1, 'X'},
  };
  for (const Case& t : cases) {
    // Fresh copies are made for every row, so that a refusal can be traced to that row's octet
    // alone.
    SCOPED_TRACE(t.what);
    uint8_t d2[100], k2[156];
    memcpy(d2, domain, 100);
    memcpy(k2, keyRecord, 156);
    (t.inDomain ? d2 : k2)[t.offset] = t.value;
    Bytes out(152);
    EXPECT_NE(qvx::E_OK, services_->Sign(digest.data(), d2, k2, nullptr, out.data()));
    EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), d2, k2, nullptr, signature.data()));
  }
  // L below the bit length of n cannot hold r and s; above 608 the buffer cannot.
  for (uint32_t bits : {255u, 609u}) {
    SCOPED_TRACE(bits);
    uint8_t k2[156];
    memcpy(k2, keyRecord, 156);
    memcpy(k2 + 152, &bits, 4);
    Bytes out(152);
    EXPECT_NE(qvx::E_OK, services_->Sign(digest.data(), domain, k2, nullptr, out.data()));
    EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), domain, k2, nullptr, signature.data()));
  }
  uint8_t explicitDomain[100];
  memcpy(explicitDomain, domain, 100);
  // Marks the curve as one given by explicit records, which the host has to find by the id stored
  // from octet 8 on.
  explicitDomain[3] = qvx_host::kDomainExplicit;
  explicitDomain[8] = 0xFF;  // an id never registered
  EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), explicitDomain, keyRecord, nullptr, signature.data()));
  // A missing digest and a missing signature must come back as refusals and not be read through.
  EXPECT_NE(qvx::E_OK, services_->Sign(nullptr, domain, keyRecord, nullptr, signature.data()));
  EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, nullptr, nullptr));
}

}  // namespace
}  // namespace qvx_host_test

// DSTU 4145 signatures of the vectors: fixed-k signing, verification, and the host's Sign and
// Verify slots with keys built the way a caller builds them.
#include <string.h>

#include "curve_support.h"
#include "dstu4145.h"
#include "gost28147.h"
#include "quorvex/result.h"
#include "qvx_host/reference_host.h"

namespace qvx_host_test {
namespace {

using namespace qvx_host::detail;

class SignatureTest : public VectorTest {
 protected:
  qvx_host::Host host_;
  qvx::HostServices* services_ = host_.services();
};

Bytes DigestOf(const Json& e) {
  return Hex(e.has("digest_octets") ? e.text("digest_octets") : e.text("digest_octets_bc"));
}

// The slots take 32 octets; shorter test digests are the same little-endian number.
Bytes Digest32(const Bytes& digest) {
  Bytes d = digest;
  d.resize(32, 0);
  return d;
}

TEST_F(SignatureTest, PublishedSignatures) {
  const auto& entries = Section("dstu4145_signatures");
  ASSERT_EQ(9u, entries.size());
  for (const auto& e : entries) {
    SCOPED_TRACE(e->text("id"));
    Curve c;
    ASSERT_TRUE(CurveOfEntry(*e, &c));
    Bytes digest = DigestOf(*e);
    Fe h;
    HashToField(c, digest.data(), digest.size(), &h);
    EXPECT_TRUE(FeEqual(FieldElement(c, e->text("h")), h));

    Point q = PointOf(c, *e->find("Q"));
    if (e->has("d")) {
      Point fromD;
      PublicFromPrivate(c, Integer(e->text("d")), &fromD);
      EXPECT_TRUE(FeEqual(q.x, fromD.x) && FeEqual(q.y, fromD.y)) << "Q = -d * G";
    }
    Nat r = Integer(e->text("r")), s = Integer(e->text("s"));
    const size_t width = static_cast<size_t>(c.orderBits + 7) / 8;
    EXPECT_EQ(static_cast<size_t>(e->integer("rs_le_octets_length_each")), width);
    if (e->has("k")) {
      Nat r2, s2;
      ASSERT_TRUE(SignWithScalar(c, Integer(e->text("d")), h, Integer(e->text("k")), &r2, &s2));
      Bytes rs(2 * width);
      ASSERT_TRUE(EncodeSignature(r2, s2, width, rs.data()));
      EXPECT_EQ(ToHex(Hex(e->text("rs_le_octets"))), ToHex(rs));
    }

    EXPECT_TRUE(Verify(c, q, h, r, s));
    Nat badR = r, badS = s;
    badR.w[0] ^= 1;
    badS.w[1] ^= 0x10;
    EXPECT_FALSE(Verify(c, q, h, badR, s)) << "r with one bit changed";
    EXPECT_FALSE(Verify(c, q, h, r, badS)) << "s with one bit changed";
    Fe badH = h;
    badH.w[0] ^= 2;
    EXPECT_FALSE(Verify(c, q, badH, r, s)) << "h with one bit changed";
  }
}

// r and s must lie in (0, n); n itself and 0 are refused before any arithmetic.
TEST_F(SignatureTest, OutOfRangeComponentsRefused) {
  const Json* e = FindById("dstu4145_signatures", "cryptonite-257-verify");
  ASSERT_NE(nullptr, e);
  Curve c;
  ASSERT_TRUE(CurveOfEntry(*e, &c));
  Bytes digest = DigestOf(*e);
  Fe h;
  HashToField(c, digest.data(), digest.size(), &h);
  Point q = PointOf(c, *e->find("Q"));
  Nat r = Integer(e->text("r")), s = Integer(e->text("s")), zero;
  NatZero(&zero);
  EXPECT_FALSE(Verify(c, q, h, zero, s));
  EXPECT_FALSE(Verify(c, q, h, r, zero));
  EXPECT_FALSE(Verify(c, q, h, c.n, s));
  EXPECT_FALSE(Verify(c, q, h, r, c.n));
  Nat k;
  NatZero(&k);
  Nat r2, s2;
  EXPECT_FALSE(SignWithScalar(c, Integer(e->text("d")), h, k, &r2, &s2)) << "k = 0";
  EXPECT_FALSE(SignWithScalar(c, Integer(e->text("d")), h, c.n, &r2, &s2)) << "k = n";
}

// How a caller verifies: a public key from the vector's curve and compressed point, the
// key's records, and the signature octets in the library's 152-octet buffer.
TEST_F(SignatureTest, VerifySlotWithPublicKeys) {
  for (const auto& e : Section("dstu4145_signatures")) {
    SCOPED_TRACE(e->text("id"));
    Curve c;
    int named = -1;
    ASSERT_TRUE(CurveOfEntry(*e, &c, &named));
    CurveRecords records = RecordsOf(c);
    qvx_host::CurveChoice choice = named >= 0 ? qvx_host::CurveChoice::Named(1, named)
                                              : qvx_host::CurveChoice::Explicit(records.params, records.pointAndOrder);
    Bytes point = Hex(e->text("Q_compressed_le_octets"));
    uint32_t rc = 0;
    auto key = qvx_host::SigningKey::FromPublic(choice, point.data(), point.size(), qvx_host::KeyOptions(), &rc);
    ASSERT_TRUE(key) << rc;
    uint8_t domain[100], keyRecord[156], hashParameters[64], publicRecord[76];
    ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hashParameters));
    ASSERT_EQ(qvx::E_OK, qvx_host::MakePublicRecord(choice, point.data(), point.size(), publicRecord));

    Bytes signature = Hex(e->text("rs_le_octets"));
    signature.resize(152, 0);
    Bytes digest = Digest32(DigestOf(*e));
    EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, nullptr, signature.data()));
    EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, publicRecord, signature.data()));
    signature[3] ^= 0x40;
    EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, publicRecord, signature.data()));
  }
}

// The real message: its certificate's explicit parameters as the library's parameter class
// hands them out, the key's digest parameters from the dke, the digest of the signed
// attributes through the host, then the signature as the message stores it.
TEST_F(SignatureTest, RealMessageEndToEnd) {
  const Json* e = FindById("dstu4145_signatures", "uapki-cms-257");
  ASSERT_NE(nullptr, e);
  CurveRecords records;
  Bytes dkeWire;
  ASSERT_TRUE(RecordsFromParametersDer(Hex(e->find("curve")->text("algorithm_parameters_der_octets")), &records,
                                       &dkeWire));
  ASSERT_EQ(64u, dkeWire.size());
  uint8_t dke[64];
  BoxToWorking(BoxFromWire(dkeWire.data()), dke);
  EXPECT_EQ(ToHex(WorkingBox("DKE 1")), ToHex(Bytes(dke, dke + 64)));

  Bytes point = Hex(e->text("public_key_octet_string_le"));
  qvx_host::KeyOptions options;
  options.digestParameters = dke;
  uint32_t rc = 0;
  auto key = qvx_host::SigningKey::FromPublic(
      qvx_host::CurveChoice::Explicit(records.params, records.pointAndOrder), point.data(), point.size(), options, &rc);
  ASSERT_TRUE(key) << rc;
  uint8_t domain[100], keyRecord[156], hashParameters[64], publicRecord[76];
  ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hashParameters));
  ASSERT_EQ(qvx::E_OK, key->GetPublicRecord(publicRecord));

  Bytes attributes = Hex(e->text("signed_attributes_der_octets")), zero(32, 0), digest(32);
  ASSERT_EQ(qvx::E_OK, services_->Digest(attributes.data(), static_cast<uint32_t>(attributes.size()), hashParameters,
                                        zero.data(), digest.data()));
  EXPECT_EQ(ToHex(Hex(e->text("digest_octets"))), ToHex(digest));

  Bytes signature = Hex(e->text("signature_octet_string"));
  ASSERT_EQ(64u, signature.size());
  uint32_t bits;
  memcpy(&bits, keyRecord + 152, 4);
  EXPECT_EQ(64u, 2 * ((bits + 7) / 8)) << "the signature size the library derives from the key record";
  signature.resize(152, 0);
  EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, publicRecord, signature.data()));
  digest[31] ^= 0x80;
  EXPECT_NE(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, publicRecord, signature.data()));
}

// The real message's key, digest and signature, the way RealMessageEndToEnd reaches them.
struct RealMessage {
  CurveRecords records;
  uint8_t dke[64];
  Bytes point, digest, signature;

  bool Load(const Json& e) {
    Bytes dkeWire;
    if (!RecordsFromParametersDer(Hex(e.find("curve")->text("algorithm_parameters_der_octets")), &records, &dkeWire) ||
        dkeWire.size() != 64) {
      return false;
    }
    BoxToWorking(BoxFromWire(dkeWire.data()), dke);
    point = Hex(e.text("public_key_octet_string_le"));
    digest = Hex(e.text("digest_octets"));
    signature = Hex(e.text("signature_octet_string"));
    return true;
  }
  std::unique_ptr<qvx_host::SigningKey> Key(uint32_t bitLength = 0, uint32_t* rc = nullptr) const {
    qvx_host::KeyOptions options;
    options.digestParameters = dke;
    options.bitLength = bitLength;
    return qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Explicit(records.params, records.pointAndOrder),
                                            point.data(), point.size(), options, rc);
  }
};

// A signature value with its length verifies only as r and s of equal halves, each below n
// and wide enough for n, with nothing after them. The key record whose L is 8 times the half
// makes the slot read the same layout; without a length the slot refuses octets past L.
TEST_F(SignatureTest, SignatureValueLayouts) {
  const Json* e = FindById("dstu4145_signatures", "uapki-cms-257");
  ASSERT_NE(nullptr, e);
  RealMessage m;
  ASSERT_TRUE(m.Load(*e));
  auto key = m.Key();
  ASSERT_TRUE(key);
  const Bytes& rs = m.signature;
  ASSERT_EQ(64u, rs.size());
  Bytes r(rs.begin(), rs.begin() + 32), s(rs.begin() + 32, rs.end());
  const Curve& c = *qvx_host::detail::NamedCurve(6);  // the same curve, for its n
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  auto widened = [](const Bytes& half, size_t width) {
    Bytes out = half;
    out.resize(width, 0);
    return out;
  };
  struct Case {
    const char* what;
    Bytes value;
    bool valid;
  };
  const Case cases[] = {
      {"as stored, 2 x 32", rs, true},
      {"2 x 33, as m-wide halves are written", join({widened(r, 33), widened(s, 33)}), true},
      {"2 x 76, the widest", join({widened(r, 76), widened(s, 76)}), true},
      {"two junk octets appended", join({rs, Hex("abcd")}), false},
      {"two zero octets appended", join({rs, Bytes(2, 0)}), false},
      {"forty zero octets appended", join({rs, Bytes(40, 0)}), false},
      {"one zero octet appended", join({rs, Bytes(1, 0)}), false},
      {"last octet cut", Bytes(rs.begin(), rs.end() - 1), false},
      {"2 x 31, halves narrower than n", join({Bytes(r.begin(), r.end() - 1), Bytes(s.begin(), s.end() - 1)}), false},
      {"2 x 77, past the buffer", join({widened(r, 77), widened(s, 77)}), false},
      {"empty", Bytes(), false},
      {"r = 0", join({Bytes(32, 0), s}), false},
      {"s = 0", join({r, Bytes(32, 0)}), false},
      {"r = n", join({NatOctets(c.n, 32), s}), false},
      {"s = n", join({r, NatOctets(c.n, 32)}), false},
      {"r and s swapped", join({s, r}), false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const uint8_t* value = t.value.empty() ? nullptr : t.value.data();
    EXPECT_EQ(t.valid ? qvx::E_OK : qvx::E_BAD_VALUE, key->VerifyDigest(m.digest.data(), value, t.value.size()));
    size_t half = 0;
    uint32_t layout = key->CheckSignatureValue(value, t.value.size(), &half);
    if (t.valid) {
      ASSERT_EQ(qvx::E_OK, layout);
      EXPECT_EQ(t.value.size() / 2, half);
    }
    if (layout != qvx::E_OK) continue;
    // The layout is readable: through the slot with a key record of that width too.
    uint32_t rc = 0;
    auto sized = m.Key(static_cast<uint32_t>(8 * half), &rc);
    ASSERT_TRUE(sized) << rc;
    uint8_t domain[100], keyRecord[156], hash[64], publicRecord[76];
    ASSERT_EQ(qvx::E_OK, sized->GetKeyRecords(domain, keyRecord, hash));
    ASSERT_EQ(qvx::E_OK, sized->GetPublicRecord(publicRecord));
    Bytes buffer = t.value;
    buffer.resize(152, 0);
    EXPECT_EQ(t.valid ? qvx::E_OK : qvx::E_BAD_VALUE,
              services_->Verify(m.digest.data(), domain, keyRecord, publicRecord, buffer.data()));
  }

  // Without a length the slot takes the key record's 2 x 32 octets, and refuses a value that
  // goes on after them, however its first 64 octets read.
  uint8_t domain[100], keyRecord[156], hash[64];
  ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hash));
  for (const Bytes& longer : {join({rs, Hex("abcd")}), join({widened(r, 33), widened(s, 33)}), join({rs, Bytes(87, 0), Hex("01")})}) {
    Bytes buffer = longer;
    buffer.resize(152, 0);
    EXPECT_EQ(qvx::E_BAD_VALUE, services_->Verify(m.digest.data(), domain, keyRecord, nullptr, buffer.data()));
  }
  EXPECT_EQ(qvx::E_INVALID_ARG, key->CheckSignatureValue(nullptr, 64));
}

// A key's L set outright must hold n's bit length and fit the signature buffer.
TEST_F(SignatureTest, KeyBitLengthSetOutright) {
  const Json* e = FindById("dstu4145_signatures", "uapki-cms-257");
  ASSERT_NE(nullptr, e);
  RealMessage m;
  ASSERT_TRUE(m.Load(*e));
  for (uint32_t bits : {256u, 264u, 608u}) {
    uint32_t rc = 0;
    auto key = m.Key(bits, &rc);
    ASSERT_TRUE(key) << bits << " " << rc;
    uint8_t domain[100], keyRecord[156], hash[64];
    ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hash));
    uint32_t stored = 0;
    memcpy(&stored, keyRecord + qvx_host::kKeyBitLengthOffset, 4);
    EXPECT_EQ(bits, stored);
  }
  for (uint32_t bits : {1u, 255u, 609u}) {
    uint32_t rc = 0;
    EXPECT_FALSE(m.Key(bits, &rc)) << bits;
    EXPECT_EQ(qvx::E_INVALID_ARG, rc) << bits;
  }
}

// Signing with a fresh k through the slot, for the vectors' private keys on a named curve
// and on an explicit one: each signature verifies, and two signatures differ.
TEST_F(SignatureTest, SignSlotWithPrivateKeys) {
  for (const char* id : {"cryptonite-257-verify", "dstu-example-163"}) {
    SCOPED_TRACE(id);
    const Json* e = FindById("dstu4145_signatures", id);
    ASSERT_NE(nullptr, e);
    Curve c;
    int named = -1;
    ASSERT_TRUE(CurveOfEntry(*e, &c, &named));
    CurveRecords records = RecordsOf(c);
    qvx_host::CurveChoice choice = named >= 0 ? qvx_host::CurveChoice::Named(1, named)
                                              : qvx_host::CurveChoice::Explicit(records.params, records.pointAndOrder);
    const size_t width = static_cast<size_t>(c.orderBits + 7) / 8;
    Bytes d = LittleEndian(e->text("d"), width);
    auto key = qvx_host::SigningKey::FromPrivate(choice, d.data(), d.size());
    ASSERT_TRUE(key);
    uint8_t publicRecord[76];
    ASSERT_EQ(qvx::E_OK, key->GetPublicRecord(publicRecord));
    Bytes expectedPublic = Hex(e->text("Q_compressed_le_octets"));
    expectedPublic.resize(76, 0);
    EXPECT_EQ(ToHex(expectedPublic), ToHex(Bytes(publicRecord, publicRecord + 76)));

    uint8_t domain[100], keyRecord[156], hashParameters[64];
    ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, hashParameters));
    Bytes digest = Digest32(DigestOf(*e));
    Bytes first(152, 0xEE), second(152, 0xEE);
    ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, keyRecord, nullptr, first.data()));
    ASSERT_EQ(qvx::E_OK, services_->Sign(digest.data(), domain, keyRecord, publicRecord, second.data()));
    EXPECT_NE(ToHex(first), ToHex(second));
    for (size_t i = 2 * width; i < 152; ++i) ASSERT_EQ(0, first[i]) << "octet " << i << " past the signature";
    EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, publicRecord, first.data()));
    EXPECT_EQ(qvx::E_OK, services_->Verify(digest.data(), domain, keyRecord, nullptr, second.data()));
  }
}

}  // namespace
}  // namespace qvx_host_test

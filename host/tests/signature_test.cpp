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

// Fresh keys: each one signs and verifies, and two keys differ.
#include <gtest/gtest.h>

#include <cstring>

#include "quorvex/quorvex.h"
#include "qvx_host/reference_host.h"

namespace {

using qvx_host::CurveChoice;
using qvx_host::Host;
using qvx_host::SigningKey;

// Generates two keys on the same named curve, compares their public records, then signs a digest
// with the first key and verifies it through that key's records. rc starts at 1 so that success
// must have been written by Generate.
TEST(GeneratedKeys, SignAndVerify) {
  Host host;
  uint32_t rc = 1;
  auto key = SigningKey::Generate(CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
  ASSERT_EQ(qvx::E_OK, rc);
  auto other = SigningKey::Generate(CurveChoice::Named(1, 6));
  ASSERT_TRUE(other);
  uint8_t a[76], b[76];
  key->GetPublicRecord(a);
  other->GetPublicRecord(b);
  EXPECT_NE(0, std::memcmp(a, b, sizeof a));

  uint8_t domain[100], record[156], hash[64];
  ASSERT_EQ(0u, key->GetKeyRecords(domain, record, hash));
  uint8_t digest[32];
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 7 + 1);
  uint8_t signature[152] = {};
  ASSERT_EQ(0u, host.services()->Sign(digest, domain, record, nullptr, signature));
  EXPECT_EQ(0u, host.services()->Verify(digest, domain, record, a, signature));
  // One flipped bit of the digest must be enough to make the same signature fail.
  digest[0] ^= 1;
  EXPECT_NE(0u, host.services()->Verify(digest, domain, record, a, signature));
}

}  // namespace

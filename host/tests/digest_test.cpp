// GOST 34.311-95 digests through the host's Digest and streaming slots.
#include <stdlib.h>

#include <set>

#include "gost34311.h"
#include "quorvex/result.h"
#include "qvx_host/reference_host.h"
#include "vectors.h"

namespace qvx_host_test {
namespace {

using qvx_host::detail::Gost34311;

// Checks GOST 34.311-95 hashing against stored digests, through the one-shot Digest slot and
// through the Begin, Update and End slots, which must agree. The fixture owns a host that supplies
// the services, and Stream drives a whole message through the streaming slots on one state handle.
// Vectors bring their own substitution box and start hash. The empty message has two conventions,
// so entries that hash a zero block go to the Gost34311 class directly instead of the services.
class DigestTest : public VectorTest {
 protected:
  qvx_host::Host host_;
  qvx::HostServices* services_ = host_.services();

  // Begin sets the state handle that Update and End then take, so the order is fixed; an empty
  // parts list goes straight from Begin to End. Failures are reported with EXPECT because ASSERT
  // needs a void function.
  Bytes Stream(const Bytes& box, const Bytes& start, const std::vector<Bytes>& parts) {
    uint32_t state = 0;
    EXPECT_EQ(qvx::E_OK, services_->DigestBegin(box.data(), start.data(), &state));
    for (const Bytes& part : parts) {
      EXPECT_EQ(qvx::E_OK, services_->DigestUpdate(part.data(), static_cast<uint32_t>(part.size()), &state));
    }
    Bytes digest(32);
    EXPECT_EQ(qvx::E_OK, services_->DigestEnd(digest.data(), &state));
    return digest;
  }
};

// The two empty-message vectors computed under the convention that hashes one zero block.
const std::set<std::string> kZeroBlockEmpty = {"cryptonite-empty-test", "derived-empty-dke1-zero-block"};

TEST_F(DigestTest, PublishedVectorsOneShotAndStreamed) {
  const auto& entries = Section("gost34311");
  ASSERT_EQ(23u, entries.size());
  int checked = 0;
  for (const auto& e : entries) {
    const std::string id = e->text("id");
    SCOPED_TRACE(id);
    if (e->has("message_zero_octets_count")) continue;  // the long one, below
    Bytes box = WorkingBox(e->text("sbox")), start = Hex(e->text("start_hash_octets"));
    Bytes message = Hex(e->text("message_octets"));
    ASSERT_EQ(64u, box.size());
    ASSERT_EQ(32u, start.size());
    ASSERT_EQ(static_cast<size_t>(e->integer("message_length_octets", -1)), message.size());
    const std::string expected = ToHex(Hex(e->text("digest_octets")));

    // The services hash no block for an empty message, so these digests have to come from the
    // class, which takes the convention as an argument.
    if (kZeroBlockEmpty.count(id)) {
      Gost34311 hash(box.data(), start.data(), Gost34311::EmptyMessage::kZeroBlock);
      Bytes digest(32);
      hash.Final(digest.data());
      EXPECT_EQ(expected, ToHex(digest));
      ++checked;
      continue;
    }

    Bytes digest(32);
    ASSERT_EQ(qvx::E_OK, services_->Digest(message.data(), static_cast<uint32_t>(message.size()), box.data(),
                                          start.data(), digest.data()));
    EXPECT_EQ(expected, ToHex(digest));

    std::vector<Bytes> parts;
    if (const Json* fed = e->find("fed_in_parts_octets")) {
      for (const auto& part : fed->items()) parts.push_back(Hex(part->string()));
    } else {
      parts.push_back(message);
    }
    EXPECT_EQ(expected, ToHex(Stream(box, start, parts))) << "in the published parts";

    // With single octets only every 32nd call completes a 32-octet block, which tests how partial
    // blocks are carried between updates.
    std::vector<Bytes> octets;
    for (uint8_t b : message) octets.push_back(Bytes(1, b));
    EXPECT_EQ(expected, ToHex(Stream(box, start, octets))) << "one octet at a time";
    ++checked;
  }
  // 23 entries less the long one skipped above; the zero-block entries count as well.
  EXPECT_EQ(22, checked);
}

TEST_F(DigestTest, EmptyMessageDefaultHashesNoBlock) {
  Bytes box = WorkingBox("DKE 1"), zero(32, 0), digest(32);
  ASSERT_EQ(qvx::E_OK, services_->Digest(nullptr, 0, box.data(), zero.data(), digest.data()));
  EXPECT_EQ(ToHex(Hex(FindById("gost34311", "derived-empty-dke1-skip")->text("digest_octets"))), ToHex(digest));
  EXPECT_EQ(ToHex(digest), ToHex(Stream(box, zero, {})));
}

// 600 000 000 zero octets in 1000-octet updates: minutes under Wine, so only on request.
TEST_F(DigestTest, SixHundredMillionZeros) {
  const char* slow = getenv("QVX_SLOW_TESTS");
  // Unset, empty or starting with 0 all skip, so QVX_SLOW_TESTS=0 also means off.
  if (!slow || *slow == '\0' || *slow == '0') GTEST_SKIP() << "set QVX_SLOW_TESTS=1 to run";
  const Json* e = FindById("gost34311", "cryptonite-600M-zeros-test");
  ASSERT_NE(nullptr, e);
  Bytes box = WorkingBox(e->text("sbox")), start = Hex(e->text("start_hash_octets")), chunk(1000, 0);
  uint32_t state = 0;
  ASSERT_EQ(qvx::E_OK, services_->DigestBegin(box.data(), start.data(), &state));
  for (int i = 0; i < 600000; ++i) ASSERT_EQ(qvx::E_OK, services_->DigestUpdate(chunk.data(), 1000, &state));
  Bytes digest(32);
  ASSERT_EQ(qvx::E_OK, services_->DigestEnd(digest.data(), &state));
  EXPECT_EQ(ToHex(Hex(e->text("digest_octets"))), ToHex(digest));
}

}  // namespace
}  // namespace qvx_host_test

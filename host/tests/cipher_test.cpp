// GOST 28147-89 against the published vectors, and the three forms of a substitution box.
#include <string.h>

#include "gost28147.h"
#include "vectors.h"

namespace qvx_host_test {
namespace {

using qvx_host::detail::BoxFromWire;
using qvx_host::detail::BoxFromWorking;
using qvx_host::detail::BoxToWire;
using qvx_host::detail::BoxToWorking;
using qvx_host::detail::Gost28147;
using qvx_host::detail::SubstitutionBox;

class CipherTest : public VectorTest {};

// Reads up to eight rows of hex digits, ignoring spaces. Missing rows or digits stay zero, and a
// row without exactly 16 digits is reported as a failure while the conversion goes on.
SubstitutionBox BoxFromRows(const Json& rows) {
  SubstitutionBox box = {};
  for (size_t r = 0; r < 8 && r < rows.items().size(); ++r) {
    Bytes digits;
    for (char c : rows.items()[r]->string()) {
      // Hex turns digit pairs into octets, so a single digit gets a leading zero: "A" becomes "0A"
      // and yields 10.
      if (c != ' ') digits.push_back(static_cast<uint8_t>(Hex(std::string("0") + c)[0]));
    }
    EXPECT_EQ(16u, digits.size());
    for (size_t j = 0; j < 16 && j < digits.size(); ++j) box.rows[r][j] = digits[j];
  }
  return box;
}

// Comparing raw memory relies on SubstitutionBox having no padding octets.
bool SameBox(const SubstitutionBox& a, const SubstitutionBox& b) { return memcmp(&a, &b, sizeof a) == 0; }

// The rows are the reference, and each octet form is tested separately to and from them. A mistake
// in one converter therefore cannot be cancelled by the same mistake in its inverse.
TEST_F(CipherTest, BoxFormsConvertBothWays) {
  // Pinning the count makes a missing or shortened section fail here; an empty loop would
  // otherwise pass.
  ASSERT_EQ(2u, Section("sboxes").size());
  for (const auto& entry : Section("sboxes")) {
    SCOPED_TRACE(entry->text("name"));
    SubstitutionBox rows = BoxFromRows(*entry->find("rows_K1_to_K8"));
    Bytes working = Hex(entry->text("paired_octets")), wire = Hex(entry->text("packed_octets"));
    // The converters take bare pointers without a length, so the sizes are asserted before the
    // calls.
    ASSERT_EQ(64u, working.size());
    ASSERT_EQ(64u, wire.size());
    EXPECT_TRUE(SameBox(rows, BoxFromWorking(working.data())));
    EXPECT_TRUE(SameBox(rows, BoxFromWire(wire.data())));
    Bytes out(64);
    BoxToWorking(rows, out.data());
    EXPECT_EQ(ToHex(working), ToHex(out));
    BoxToWire(rows, out.data());
    EXPECT_EQ(ToHex(wire), ToHex(out));
  }
}

TEST_F(CipherTest, DefaultKeyBoxIsDke1) {
  Bytes dke1(qvx_host::detail::kDke1Working, qvx_host::detail::kDke1Working + 64);
  EXPECT_EQ(ToHex(WorkingBox("DKE 1")), ToHex(dke1));
}

// Every mode in the file, both directions.
TEST_F(CipherTest, PublishedVectors) {
  // Modes are recognised by their leading characters, so whatever follows in the file's mode name
  // does not matter here.
  const auto& entries = Section("gost28147");
  ASSERT_EQ(13u, entries.size());
  for (const auto& e : entries) {
    SCOPED_TRACE(e->text("id"));
    Bytes box = WorkingBox(e->text("sbox")), key = Hex(e->text("key_octets")), iv = Hex(e->text("iv_octets"));
    ASSERT_EQ(64u, box.size());
    ASSERT_EQ(32u, key.size());
    Gost28147 cipher(BoxFromWorking(box.data()), key.data());
    const std::string mode = e->text("mode");
    if (mode.compare(0, 3, "MAC") == 0) {
      Bytes data = Hex(e->text("data_octets")), mac(4);
      // A MAC has no inverse, so this entry is compared and the round trip below is skipped.
      cipher.Mac(data.data(), data.size(), mac.data());
      EXPECT_EQ(ToHex(Hex(e->text("mac_octets"))), ToHex(mac));
      continue;
    }
    Bytes plain = Hex(e->text("plaintext_octets")), expected = Hex(e->text("ciphertext_octets"));
    Bytes out(plain.size()), back(plain.size());
    if (mode.compare(0, 3, "ECB") == 0) {
      ASSERT_TRUE(cipher.EncryptEcb(plain.data(), out.data(), plain.size()));
      // The decryption input is the ciphertext just computed, not the published one, so back tests
      // the round trip while out is compared with the file separately.
      ASSERT_TRUE(cipher.DecryptEcb(out.data(), back.data(), out.size()));
    } else if (mode.compare(0, 3, "CBC") == 0) {
      ASSERT_TRUE(cipher.EncryptCbc(iv.data(), plain.data(), out.data(), plain.size()));
      ASSERT_TRUE(cipher.DecryptCbc(iv.data(), out.data(), back.data(), out.size()));
    } else if (mode.compare(0, 3, "CFB") == 0) {
      cipher.EncryptCfb(iv.data(), plain.data(), out.data(), plain.size());
      cipher.DecryptCfb(iv.data(), out.data(), back.data(), out.size());
    } else if (mode.compare(0, 5, "gamma") == 0) {
      // Applying Gamma twice with the same IV restores the input, so one function serves both
      // directions.
      cipher.Gamma(iv.data(), plain.data(), out.data(), plain.size());
      cipher.Gamma(iv.data(), out.data(), back.data(), out.size());
    } else {
      // An unknown mode counts as a failure, so a new kind of vector cannot go untested unnoticed;
      // the remaining entries still run.
      ADD_FAILURE() << "mode not handled: " << mode;
      continue;
    }
    EXPECT_EQ(ToHex(expected), ToHex(out));
    EXPECT_EQ(ToHex(plain), ToHex(back));
  }
}

// The stream modes must give the same octets however the data ends: in place, and with a
// short last block (the gamma and CFB vectors end on whole blocks or on 3 octets only).
TEST_F(CipherTest, StreamModesInPlaceAndShortTail) {
  Bytes box = WorkingBox("GOST R 34.11-94 test parameter set");
  ASSERT_EQ(64u, box.size());
  // 21 octets make two whole 8-octet blocks and a tail of 5.
  Bytes key(32), iv(8), data(21);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(7 * i + 1);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  iv[0] = 3;
  Gost28147 cipher(BoxFromWorking(box.data()), key.data());
  Bytes whole(24), prefix(data.size());
  Bytes padded = data;
  // Zero padding to 24 octets gives three whole blocks. In gamma and CFB an output octet does not
  // depend on later input, so the first 21 octets of the padded result must equal the result for
  // the short data.
  padded.resize(24, 0);
  cipher.Gamma(iv.data(), padded.data(), whole.data(), whole.size());
  cipher.Gamma(iv.data(), data.data(), prefix.data(), prefix.size());
  EXPECT_EQ(ToHex(Bytes(whole.begin(), whole.begin() + 21)), ToHex(prefix));
  cipher.EncryptCfb(iv.data(), padded.data(), whole.data(), whole.size());
  // Input and output are now one buffer, so decryption must keep each ciphertext block for the
  // feedback before overwriting it.
  Bytes inPlace = data;
  cipher.EncryptCfb(iv.data(), inPlace.data(), inPlace.data(), inPlace.size());
  EXPECT_EQ(ToHex(Bytes(whole.begin(), whole.begin() + 21)), ToHex(inPlace));
  cipher.DecryptCfb(iv.data(), inPlace.data(), inPlace.data(), inPlace.size());
  EXPECT_EQ(ToHex(data), ToHex(inPlace));
  // ECB handles whole blocks only, and 21 is not a multiple of 8, so the call must refuse.
  EXPECT_FALSE(cipher.EncryptEcb(data.data(), prefix.data(), data.size()));
}

}  // namespace
}  // namespace qvx_host_test

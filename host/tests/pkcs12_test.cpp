// The PKCS #12 steps against the real file's intermediates, the file opened whole, and the
// keys inside against their certificates.
#include <string.h>

#include <algorithm>

#include "qvx_host/national.h"
#include "qvx_host/pkcs12.h"
#include "quorvex/result.h"
#include "vectors.h"

namespace qvx_host_test {
namespace {

using qvx_host::OctetView;

// Hands over the vector's pointer and length, so b must stay alive while the view is used.
// View(Hex(...)) inside a call works because the temporary lasts until the full expression ends.
OctetView View(const Bytes& b) { return OctetView(b.data(), b.size()); }
Bytes Copy(OctetView v) { return Bytes(v.data, v.data + v.size); }
Bytes Copy(const qvx_host::SecretBytes& s) { return Bytes(s.data(), s.data() + s.size()); }

// Gives the tests the container's octets and its password. The framework builds a new fixture
// object for each test, so file_ is read afresh and an edit in one test cannot reach another.
class Pkcs12Test : public CmsVectorTest {
 protected:
  void SetUp() override {
    CmsVectorTest::SetUp();
    file_ = ReadSharedFile("fixtures/real/keys/test-diia.p12");
    // A fatal failure in SetUp keeps the test body from running, so the tests may index into file_
    // without checking that it was read.
    ASSERT_FALSE(file_.empty());
  }
  const Bytes password_ = Hex("7465737470617373776f7264");  // "testpassword"
  Bytes file_;
};

TEST_F(Pkcs12Test, HmacVectors) {
  // Pins the number of vectors; with an empty section the loop below would pass without testing
  // anything.
  ASSERT_EQ(3u, CmsSection("hmac_gost34311").size());
  for (const auto& e : CmsSection("hmac_gost34311")) {
    SCOPED_TRACE(e->text("id"));
    Bytes key = Hex(e->text("key_octets")), message = Hex(e->text("message_octets")), mac(32);
    // Such an entry gives only a length, and its message is cut out of file_ at the container's
    // offset. The other entries carry their message in hex.
    if (e->has("message_length_octets")) {  // the real MAC: the AuthenticatedSafe inside the file
      const Json* container = CmsVectors()->find("pkcs12_container");
      ASSERT_NE(nullptr, container);
      const size_t offset = static_cast<size_t>(container->integer("authenticated_safe_offset"));
      const size_t length = static_cast<size_t>(e->integer("message_length_octets"));
      // Has to come before the iterators are formed, since a range past the end of file_ would be
      // undefined behaviour.
      ASSERT_LE(offset + length, file_.size());
      message.assign(file_.begin() + offset, file_.begin() + offset + length);
    }
    // The call passes no output size, so mac is made 32 octets long beforehand.
    qvx_host::HmacGost34311(View(key), View(message), mac.data());
    // Sending the expected value through Hex and back gives both sides the same spelling, whatever
    // case or spacing the vectors use.
    EXPECT_EQ(ToHex(Hex(e->text("mac_octets"))), ToHex(mac));
  }
}

TEST_F(Pkcs12Test, Pbkdf2Vectors) {
  ASSERT_EQ(4u, CmsSection("pbkdf2_gost34311").size());
  for (const auto& e : CmsSection("pbkdf2_gost34311")) {
    SCOPED_TRACE(e->text("id"));
    // The output length is an input of the derivation, so the buffer takes its size from the
    // entry.
    Bytes out(static_cast<size_t>(e->integer("dk_length_octets")));
    ASSERT_EQ(qvx::E_OK, qvx_host::Pbkdf2Gost34311(View(Hex(e->text("password_octets"))),
                                                   View(Hex(e->text("salt_octets"))),
                                                   static_cast<uint32_t>(e->integer("iterations")), out.data(),
                                                   out.size()));
    EXPECT_EQ(ToHex(Hex(e->text("dk_octets"))), ToHex(out));
  }
  uint8_t out[32];
  // An iteration count of zero must be refused as a bad argument; the password doubles as the salt
  // because only the count matters here.
  EXPECT_EQ(qvx::E_INVALID_ARG, qvx_host::Pbkdf2Gost34311(View(password_), View(password_), 0, out, sizeof out));
}

// The MAC key of the file: its first digest (one iteration) and the full count.
TEST_F(Pkcs12Test, MacKeyDerivation) {
  const Json* mac = CmsVectors()->find("pkcs12_container")->find("mac_data");
  ASSERT_NE(nullptr, mac);
  const Bytes salt = Hex(mac->text("salt_octets"));
  Bytes first(32), key(32);
  // The 3 is the PKCS #12 purpose number for MAC keys. With a count of 1 the result is the first
  // digest alone, so a mismatch here points at how the input block is built, while one only in the
  // full count below points at the repetition.
  ASSERT_EQ(qvx::E_OK, qvx_host::Pkcs12DeriveKey(3, View(password_), View(salt), 1, first.data(), first.size()));
  EXPECT_EQ(ToHex(Hex(mac->text("first_digest_octets"))), ToHex(first));
  ASSERT_EQ(qvx::E_OK, qvx_host::Pkcs12DeriveKey(3, View(password_), View(salt),
                                                 static_cast<uint32_t>(mac->integer("iterations")), key.data(),
                                                 key.size()));
  EXPECT_EQ(ToHex(Hex(mac->text("mac_key_octets"))), ToHex(key));
  // Longer outputs continue with the adjusted I: the first block stays, the second differs.
  Bytes longer(48);
  // 48 octets take one whole 32-octet digest and 16 octets of the next. The check below compares
  // the first 32 with the shorter output.
  ASSERT_EQ(qvx::E_OK, qvx_host::Pkcs12DeriveKey(3, View(password_), View(salt), 1, longer.data(), longer.size()));
  EXPECT_EQ(ToHex(first), ToHex(Bytes(longer.begin(), longer.begin() + 32)));
  // 0xC3 opens a two-octet UTF-8 sequence that never finishes. PKCS #12 derives from the password
  // as two-octet characters, so it has to be decoded first and this one cannot be.
  const uint8_t badUtf8[] = {0xC3};
  EXPECT_EQ(qvx::E_INVALID_ARG, qvx_host::Pkcs12DeriveKey(3, OctetView(badUtf8, 1), View(salt), 1, key.data(), 32));
}

// Each shrouded bag on its own: PBES2 parameters, ciphertext, PrivateKeyInfo.
TEST_F(Pkcs12Test, ShroudedBagsDecrypt) {
  ASSERT_EQ(2u, CmsSection("pkcs12_keys").size());
  for (const auto& e : CmsSection("pkcs12_keys")) {
    SCOPED_TRACE(e->text("id"));
    qvx_host::SecretBytes plain;
    // The scheme, salt and iteration count travel in the algorithm's DER; only the password comes
    // from outside.
    ASSERT_EQ(qvx::E_OK, qvx_host::DecryptPbes2(View(Hex(e->text("encryption_algorithm_der_octets"))),
                                                View(password_), View(Hex(e->text("encrypted_octets"))), &plain));
    EXPECT_EQ(ToHex(Hex(e->text("private_key_info_der_octets"))), ToHex(Copy(plain)));
  }
}

// Parameters a bag could carry that this host does not take, and malformed ones.
TEST_F(Pkcs12Test, Pbes2Refusals) {
  const Json* e = FindCmsById("pkcs12_keys", "uapki-p12-key1-257");
  ASSERT_NE(nullptr, e);
  const Bytes good = Hex(e->text("encryption_algorithm_der_octets"));
  const Bytes data(16, 0x11);
  // Edits the DER as hex text, with both patterns put into ToHex's spelling so that they match. A
  // missing pattern is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value; the octets then come back unedited.
  auto edited = [&](const char* from, const char* to) {
    std::string hex = ToHex(good);
    std::string f = ToHex(Hex(from)), t = ToHex(Hex(to));
    size_t at = hex.find(f);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) hex.replace(at, f.size(), t);
    return Hex(hex);
  };
  // The first three edits swap an object identifier for one of equal length, so the DER still
  // parses and only the algorithm is refused. The fourth shortens an octet string from 8 to 7 and
  // its SEQUENCE from 4c to 4b but leaves the enclosing lengths as they were. The last drops the
  // final octet, so the outer length runs past the end.
  struct Case {
    const char* what;
    Bytes algorithm;
    uint32_t expected;
  } cases[] = {
      {"PBES1 scheme", edited("2a864886f70d01050d", "2a6850bad6bfc56c77"), qvx::E_NOT_SUPPORTED},
      {"another PRF", edited("2a86240201010101010205", "2a86240201010101010305"), qvx::E_NOT_SUPPORTED},
      {"another cipher", edited("2a86240201010101010103304c", "2a86240201010101010102304c"), qvx::E_NOT_SUPPORTED},
      {"inner lengths that disagree", edited("304c0408e5fbea9f855b9d34", "307e5a44bd163d6b4063a2"), qvx::E_BAD_VALUE},
      {"truncated", Bytes(good.begin(), good.end() - 1), qvx::E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qvx_host::SecretBytes plain;
    EXPECT_EQ(c.expected, qvx_host::DecryptPbes2(View(c.algorithm), View(password_), View(data), &plain));
    // A refusal must leave no plaintext behind.
    EXPECT_EQ(0u, plain.size());
  }
}

// The whole file: MAC, both bags with their localKeyID, the keys and their certificates.
TEST_F(Pkcs12Test, RealFileOpensToKeysOfItsCertificates) {
  qvx_host::Pkcs12Contents contents;
  ASSERT_EQ(qvx::E_OK, qvx_host::OpenPkcs12(View(file_), View(password_), &contents));
  ASSERT_EQ(2u, contents.keys.size());
  EXPECT_EQ(0u, contents.otherBags);
  EXPECT_EQ(0u, contents.encryptedContents);
  qvx_host::Host host;
  for (size_t i = 0; i < 2; ++i) {
    // Keys and vector entries are paired by position, so the vectors must list the bags in the
    // order OpenPkcs12 returns them.
    const Json& e = *CmsSection("pkcs12_keys")[i];
    SCOPED_TRACE(e.text("id"));
    const qvx_host::Pkcs12Key& bag = contents.keys[i];
    // Also positional: the localKeyID has to be the first attribute listed in the vectors.
    EXPECT_EQ(ToHex(Hex(e.find("bag_attributes")->items()[0]->text("value_octets"))), ToHex(bag.localKeyId));
    EXPECT_EQ(ToHex(Hex(e.text("private_key_info_der_octets"))), ToHex(Copy(bag.privateKeyInfo)));

    uint32_t rc = 0;
    // The key is built from the private structure alone. That its public record then equals the
    // certificate's key, below, is what shows the two belong together.
    auto key = qvx_host::KeyFromPrivateKeyInfo(bag.privateKeyInfo.view(), &rc);
    ASSERT_TRUE(key) << rc;
    const Bytes certificate = ReadSharedFile(e.text("certificate"));
    qvx_host::CertificateFields fields;
    ASSERT_EQ(qvx::E_OK, qvx_host::ReadCertificate(View(certificate), &fields));
    EXPECT_EQ(ToHex(Hex(e.text("certificate_serial"))), ToHex(Copy(fields.serial)));
    uint8_t record[76];
    ASSERT_EQ(qvx::E_OK, key->GetPublicRecord(record));
    // The record has a fixed 76 octets and the compressed point may be shorter, so only the
    // point's own length is compared.
    EXPECT_EQ(ToHex(Copy(fields.publicKey)), ToHex(Bytes(record, record + fields.publicKey.size)));
    EXPECT_EQ(ToHex(Hex(e.text("Q_compressed_le_octets"))), ToHex(Copy(fields.publicKey)));
    // The bag's localKeyID is the digest of the certificate's key OCTET STRING.
    Bytes keyString = {0x04, static_cast<uint8_t>(fields.publicKey.size)}, digest(32);
    keyString.insert(keyString.end(), fields.publicKey.data, fields.publicKey.data + fields.publicKey.size);
    // The digest uses the DKE 1 box and an all-zero starting value; a different box or start would
    // give another identifier.
    ASSERT_EQ(qvx::E_OK, host.services()->Digest(keyString.data(), static_cast<uint32_t>(keyString.size()),
                                                 WorkingBox("DKE 1").data(), Bytes(32, 0).data(), digest.data()));
    EXPECT_EQ(ToHex(bag.localKeyId), ToHex(digest));

    // The scalar as the key records hand it to the host, and the dke as its digest box.
    uint8_t domain[100], keyRecord[156], box[64];
    ASSERT_EQ(qvx::E_OK, key->GetKeyRecords(domain, keyRecord, box));
    const size_t octets = Hex(e.find("private_key_info")->text("private_key_octet_string_octets")).size();
    // The scalar starts at offset 8 of the key record, little-endian. It is compared over the
    // width of the octet string stored in the file, so leading zeros of d count too.
    EXPECT_EQ(ToHex(LittleEndian(e.text("d"), octets)), ToHex(Bytes(keyRecord + 8, keyRecord + 8 + octets)));
    EXPECT_EQ(ToHex(WorkingBox("DKE 1")), ToHex(Bytes(box, box + 64)));
  }
}

// A wrong password, a changed octet anywhere in the safe or the MAC, and a cut file all
// fail with a code and leave the output alone; without the MAC, the wrong password is
// caught by the key that does not parse.
TEST_F(Pkcs12Test, FailuresAreCodesNeverKeys) {
  // This offset and the ones derived from it are tied to the fixture: the safe starts at 30 and
  // runs 1133 octets, so 600 falls inside it. Another file needs new numbers.
  const size_t safeOffset = 30;
  Bytes changedSafe = file_, changedMac = file_, noMac = file_;
  changedSafe[safeOffset + 600] ^= 0x01;
  changedMac[changedMac.size() - 45] ^= 0x80;
  // Drop the MacData: the PFX holds version and authSafe only, so shorten its length.
  const size_t macStart = safeOffset + 1133;
  noMac.resize(macStart);
  // 30 82 means a SEQUENCE whose length takes the next two octets. The patch below relies on that
  // four-octet header.
  ASSERT_EQ(0x30, noMac[0]);
  ASSERT_EQ(0x82, noMac[1]);
  // The header does not count itself: 30 + 1133 - 4 = 1159, written as 04 87.
  const size_t inner = macStart - 4;
  noMac[2] = static_cast<uint8_t>(inner >> 8);
  noMac[3] = static_cast<uint8_t>(inner);
  // Differs from the right password in its last octet only, 65 for 64.
  const Bytes wrong = Hex("7465737470617373776f7265");
  struct Case {
    const char* what;
    const Bytes& file;
    const Bytes& password;
  } cases[] = {
      {"wrong password", file_, wrong},
      {"changed safe", changedSafe, password_},
      {"changed MAC", changedMac, password_},
      {"wrong password, no MAC", noMac, wrong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qvx_host::Pkcs12Contents contents;
    // A marker that a fresh Pkcs12Contents would not hold by chance; finding 99 afterwards shows
    // that the failed call did not write to the output.
    contents.otherBags = 99;
    EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::OpenPkcs12(View(c.file), View(c.password), &contents));
    EXPECT_TRUE(contents.keys.empty());
    EXPECT_EQ(99u, contents.otherBags);
  }
  qvx_host::Pkcs12Contents contents;
  // The counterpart to the last case: the shortened file opens with the right password, so the
  // refusal above came from the password and not from the patched length.
  ASSERT_EQ(qvx::E_OK, qvx_host::OpenPkcs12(View(noMac), View(password_), &contents));
  EXPECT_EQ(2u, contents.keys.size());
  // One octet leaves a bare tag, 100 ends inside the safe, and the last cut loses a single octet.
  for (size_t cut : {size_t(1), size_t(100), file_.size() - 1}) {
    EXPECT_EQ(qvx::E_BAD_VALUE,
              qvx_host::OpenPkcs12(OctetView(file_.data(), cut), View(password_), &contents));
  }
}

// Keys from PKCS #8 structures: a named curve, an explicit one equal to a named curve, and
// what cannot be a key.
TEST_F(Pkcs12Test, KeysFromPrivateKeyInfo) {
  const Json* e = FindCmsById("pkcs12_keys", "uapki-p12-key1-257");
  ASSERT_NE(nullptr, e);
  const Bytes der = Hex(e->text("private_key_info_der_octets"));
  uint32_t rc = 0;
  auto explicitKey = qvx_host::KeyFromPrivateKeyInfo(View(der), &rc);
  ASSERT_TRUE(explicitKey) << rc;
  uint8_t domain[100], record[156], box[64];
  ASSERT_EQ(qvx::E_OK, explicitKey->GetKeyRecords(domain, record, box));
  EXPECT_EQ(1, domain[3]) << "the explicit curve equals named curve 6 and is named so";
  EXPECT_EQ(6, domain[5]);

  // The same key with the named-curve OID in place of the explicit curve.
  auto tlv = [](uint8_t tag, const Bytes& content) {
    // Writes the length as one octet, so content must stay under 128 octets. The 13-octet curve
    // identifier becomes 06 0D plus its octets, and the SEQUENCE around it starts 30 0F.
    Bytes out(2 + content.size());
    out[0] = tag;
    out[1] = static_cast<uint8_t>(content.size());
    std::copy(content.begin(), content.end(), out.begin() + 2);
    return out;
  };
  // Takes a by value, so the caller's vector is not changed by the append.
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Bytes scalar = Hex(e->find("private_key_info")->text("private_key_octet_string_octets"));
  const Bytes algorithm = tlv(0x30, cat(tlv(0x06, Hex("2a86240201010101030101")),
                                        tlv(0x30, tlv(0x06, Hex("2a862402010101010301010206")))));
  // Version 0, the algorithm, then the scalar as an OCTET STRING. The scalar comes last, which the
  // zeroing loop further down depends on.
  const Bytes named = tlv(0x30, cat(cat(Hex("020100"), algorithm), tlv(0x04, scalar)));
  auto namedKey = qvx_host::KeyFromPrivateKeyInfo(View(named), &rc);
  ASSERT_TRUE(namedKey) << rc;
  uint8_t a[76], b[76];
  ASSERT_EQ(qvx::E_OK, explicitKey->GetPublicRecord(a));
  ASSERT_EQ(qvx::E_OK, namedKey->GetPublicRecord(b));
  // Equal public records mean that both encodings led to the same curve and the same scalar.
  EXPECT_EQ(0, memcmp(a, b, 76));

  std::string onb = ToHex(der);
  // Relies on ToHex writing upper-case pairs split by spaces: 11 octets take 22 digits and 10
  // spaces, hence 32. The new identifier is as long as the old one, so the DER lengths still hold.
  onb.replace(onb.find("2A 86 24 02 01 01 01 01 03 01 01"), 32, "2A 86 24 02 01 01 01 01 03 01 02");
  Bytes zero = named;
  // Clears just the trailing scalar and keeps the structure valid, so the refusal has to come from
  // the value of d.
  for (size_t i = zero.size() - scalar.size(); i < zero.size(); ++i) zero[i] = 0;
  // The trailing-octet case copies the good structure and adds one zero after its end. In the last
  // case, 04 01 ff is an OCTET STRING where the outer SEQUENCE should be.
  struct Case {
    const char* what;
    Bytes der;
    uint32_t expected;
  } cases[] = {
      {"normal basis", Hex(onb), qvx::E_NOT_SUPPORTED},
      {"d = 0", zero, qvx::E_BAD_VALUE},
      {"trailing octet", [&] { Bytes t = der; t.push_back(0); return t; }(), qvx::E_BAD_VALUE},
      {"not DER", Hex("0401ff"), qvx::E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(qvx_host::KeyFromPrivateKeyInfo(View(c.der), &rc));
    // rc is shared by the cases and still holds the previous code, so a refusal has to set it as
    // well as return no key.
    EXPECT_EQ(c.expected, rc);
  }
}

}  // namespace
}  // namespace qvx_host_test

// The encryption services as the library calls them: content encryption in one call and as
// streams, key wrapping by agreement, and password protection.
#include <string.h>

#include <thread>

#include "gost28147.h"
#include "kdf.h"
#include "qvx_host/reference_host.h"
#include "quorvex/result.h"
#include "vectors.h"

namespace qvx_host_test {
namespace {

// Exercises the host's GOST 28147 services in round trips and, where the result can be rebuilt,
// against the cipher and key derivation primitives called directly. The services work in place on
// the caller's buffer, so tests keep a copy of the plaintext or ciphertext to compare with.
// Content encryption hands out the key and IV that decryption then needs; streams carry a handle
// from Begin through Update to End. Key wrapping takes the records of two parties on one curve,
// and password protection takes UTF-16 text. Refused calls are checked for their result code and,
// for wrapping and passwords, for an untouched buffer.
class EncryptionTest : public VectorTest {
 protected:
  qvx_host::Host host_;
  qvx::HostServices* services_ = host_.services();
  Bytes box_ = WorkingBox("DKE 1");
  Bytes zero_ = Bytes(32, 0);

  // Deterministic filler, taken modulo 256. The i >> 8 term keeps 256-octet runs from repeating:
  // with seed 3, octet 0 is 3 and octet 256 is 4, since 256 * 29 vanishes modulo 256. A stream
  // that lost its place by a whole run would therefore show up.
  static Bytes Pattern(size_t n, uint8_t seed) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(seed + i * 29 + (i >> 8));
    return out;
  }

  // Feeds data through a stream in pieces of the given sizes, cycling.
  uint32_t Stream(bool decrypt, Bytes* data, uint32_t state, const std::vector<size_t>& pieces) {
    size_t at = 0, p = 0;
    while (at < data->size()) {
      size_t n = pieces[p++ % pieces.size()];
      // The last piece is cut to what is left: 4099 octets in pieces of 7 make 585 full pieces and
      // one of 4.
      if (n > data->size() - at) n = data->size() - at;
      uint32_t rc = decrypt ? services_->DecryptUpdate(data->data() + at, static_cast<uint32_t>(n), &state)
                            : services_->EncryptUpdate(data->data() + at, static_cast<uint32_t>(n), &state);
      if (rc != qvx::E_OK) return rc;
      at += n;
    }
    // The state came in by value, so End changes only this copy; the caller's variable keeps the
    // old handle and needs a new Begin before it is used again.
    return decrypt ? services_->DecryptEnd(&state) : services_->EncryptEnd(&state);
  }
};

// The content service is CFB: it decrypts the published CFB vector, and its own ciphertext
// is the cipher's CFB under the key and IV it handed out.
TEST_F(EncryptionTest, ContentIsCfbUnderTheKeyHandedOut) {
  const Json* v = FindById("gost28147", "g89-cfb-dke1");
  ASSERT_NE(nullptr, v);
  Bytes data = Hex(v->text("ciphertext_octets"));
  ASSERT_EQ(qvx::E_OK, services_->DecryptContent(data.data(), static_cast<uint32_t>(data.size()), box_.data(),
                                                 Hex(v->text("key_octets")).data(), Hex(v->text("iv_octets")).data()));
  EXPECT_EQ(ToHex(Hex(v->text("plaintext_octets"))), ToHex(data));

  const Bytes plain = Pattern(1000, 3);
  Bytes encrypted = plain, key(32), iv(8), again(32), iv2(8);
  ASSERT_EQ(qvx::E_OK, services_->EncryptContent(encrypted.data(), static_cast<uint32_t>(encrypted.size()),
                                                 box_.data(), key.data(), iv.data()));
  Bytes expected(plain.size());
  // The services take the box in working form, while the cipher class wants it converted by
  // BoxFromWorking. Key and IV are those EncryptContent has just written, so the comparison also
  // shows that they are the ones really used.
  qvx_host::detail::Gost28147 cipher(qvx_host::detail::BoxFromWorking(box_.data()), key.data());
  cipher.EncryptCfb(iv.data(), plain.data(), expected.data(), plain.size());
  EXPECT_EQ(ToHex(expected), ToHex(encrypted));
  // Fresh key and IV every time.
  Bytes other = plain;
  ASSERT_EQ(qvx::E_OK, services_->EncryptContent(other.data(), static_cast<uint32_t>(other.size()), box_.data(),
                                                 again.data(), iv2.data()));
  EXPECT_NE(ToHex(key), ToHex(again));
  EXPECT_NE(ToHex(iv), ToHex(iv2));
  Bytes empty;
  // Zero length is accepted and counts as success; a null pointer is refused when the length says
  // there is data.
  EXPECT_EQ(qvx::E_OK, services_->EncryptContent(empty.data(), 0, box_.data(), key.data(), iv.data()));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptContent(nullptr, 5, box_.data(), key.data(), iv.data()));
}

// Streams and one call agree in both directions, however the content is cut.
TEST_F(EncryptionTest, StreamsAgreeWithOneCall) {
  // 4099 is 512 blocks of 8 octets and 3 more, so the content ends in a partial block and the cuts
  // fall both on and inside block boundaries.
  const Bytes plain = Pattern(4099, 11);
  const std::vector<std::vector<size_t>> cuts = {{1}, {7}, {8}, {3, 13, 8, 1}, {4096}, {4099}};
  for (const auto& pieces : cuts) {
    SCOPED_TRACE(pieces[0]);
    Bytes data = plain, key(32), iv(8);
    uint32_t state = 0;
    ASSERT_EQ(qvx::E_OK, services_->EncryptBegin(box_.data(), key.data(), iv.data(), 1, &state));
    ASSERT_EQ(qvx::E_OK, Stream(false, &data, state, pieces));
    // The one-call decryption works on a copy, because data must still hold the ciphertext for the
    // decrypting stream below.
    Bytes oneCall = data;
    ASSERT_EQ(qvx::E_OK, services_->DecryptContent(oneCall.data(), static_cast<uint32_t>(oneCall.size()),
                                                   box_.data(), key.data(), iv.data()));
    EXPECT_EQ(ToHex(plain), ToHex(oneCall));
    ASSERT_EQ(qvx::E_OK, services_->DecryptBegin(box_.data(), key.data(), iv.data(), &state));
    ASSERT_EQ(qvx::E_OK, Stream(true, &data, state, pieces));
    EXPECT_EQ(ToHex(plain), ToHex(data));
  }
}

// Handles are good from Begin to End and for their own direction only.
TEST_F(EncryptionTest, StreamHandles) {
  Bytes key(32), iv(8), data(16);
  uint32_t enc = 0, dec = 0;
  ASSERT_EQ(qvx::E_OK, services_->EncryptBegin(box_.data(), key.data(), iv.data(), 1, &enc));
  ASSERT_EQ(qvx::E_OK, services_->DecryptBegin(box_.data(), key.data(), iv.data(), &dec));
  EXPECT_NE(enc, dec);
  // A handle of the wrong direction is refused without harm to its stream: both handles are still
  // ended successfully further down.
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->DecryptUpdate(data.data(), 16, &enc));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptUpdate(data.data(), 16, &dec));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->DecryptEnd(&enc));
  // EncryptEnd sets the caller's handle to zero, so the old value is saved first to play the part
  // of a forgotten copy.
  const uint32_t spent = enc;
  ASSERT_EQ(qvx::E_OK, services_->EncryptEnd(&enc));
  EXPECT_EQ(0u, enc);
  uint32_t stale = spent;
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptUpdate(data.data(), 16, &stale));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptEnd(&stale));
  uint32_t reused = 0;
  ASSERT_EQ(qvx::E_OK, services_->EncryptBegin(box_.data(), key.data(), iv.data(), 1, &reused));
  // A new stream must not get the number just released, or the stale copy would reach a stream
  // that belongs to someone else.
  EXPECT_NE(spent, reused);
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptUpdate(data.data(), 16, &stale));
  uint32_t none = 0;
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptUpdate(data.data(), 16, &none));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->EncryptUpdate(data.data(), 16, nullptr));
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->DecryptBegin(nullptr, key.data(), iv.data(), &none));
  ASSERT_EQ(qvx::E_OK, services_->EncryptEnd(&reused));
  ASSERT_EQ(qvx::E_OK, services_->DecryptEnd(&dec));
}

// Streams used from several threads at once stay apart.
TEST_F(EncryptionTest, StreamsFromSeveralThreads) {
  const Bytes plain = Pattern(3001, 5);
  // One counter for each thread, so no lock is needed; the counts are read only after all threads
  // have been joined.
  int failures[4] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        Bytes data = plain, key(32), iv(8);
        uint32_t state = 0;
        bool ok = services_->EncryptBegin(box_.data(), key.data(), iv.data(), 1, &state) == qvx::E_OK &&
                  Stream(false, &data, state, {static_cast<size_t>(37 + t)}) == qvx::E_OK &&
                  services_->DecryptContent(data.data(), static_cast<uint32_t>(data.size()), box_.data(), key.data(),
                                            iv.data()) == qvx::E_OK;
        if (!ok || data != plain) ++failures[t];
      }
    });
  }
  // Joining comes before the expectations, which also keeps the captured locals alive for as long
  // as the threads use them.
  for (auto& thread : threads) thread.join();
  for (int f : failures) EXPECT_EQ(0, f);
}

// A party with its records, as the library takes them from the key.
struct Party {
  // The unique_ptr makes a Party movable but not copyable, which is why the cases below refer to
  // parties by reference.
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t domain[100], record[156], cipher[64], agreement[64], publicRecord[76];
};

// Returns a value, so it can use only EXPECT. If generation fails, key stays empty and the records
// are left unfilled; callers must check key before using them.
Party MakeParty(int curve) {
  Party p;
  p.key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, curve));
  EXPECT_TRUE(p.key);
  if (p.key) {
    EXPECT_EQ(qvx::E_OK, p.key->GetCipherRecords(p.domain, p.record, p.cipher, p.agreement));
    EXPECT_EQ(qvx::E_OK, p.key->GetPublicRecord(p.publicRecord));
  }
  return p;
}

// Wrapped by one party for another, the key unwraps for that other and for nobody else;
// any changed octet fails and leaves the buffer as it was. Curves with cofactor 4 and 2.
TEST_F(EncryptionTest, KeyWrapBetweenTwoParties) {
  for (int curve : {6, 9}) {
    SCOPED_TRACE(curve);
    Party sender = MakeParty(curve), recipient = MakeParty(curve), stranger = MakeParty(curve);
    ASSERT_TRUE(sender.key && recipient.key && stranger.key);
    const Bytes cek = Pattern(32, 77);
    Bytes wrapped = cek, ukm(8), value(4);
    // The key goes in through wrapped and is replaced there by its encrypted form. The ukm and
    // value buffers, as they stand after the call, are needed again for unwrapping.
    ASSERT_EQ(qvx::E_OK, services_->WrapKey(sender.domain, sender.record, sender.publicRecord, recipient.publicRecord,
                                            ukm.data(), sender.agreement, zero_.data(), wrapped.data(), 32,
                                            value.data()));
    EXPECT_NE(ToHex(cek), ToHex(wrapped));

    // The wrapped key is taken by value, so UnwrapKey changes only the local copy. That copy is
    // handed out on failure too, which lets the loop below check that a refused buffer is
    // unchanged.
    auto unwrap = [&](const Party& who, const uint8_t* peer, Bytes w, const Bytes& u, const Bytes& v, Bytes* out) {
      uint32_t rc = services_->UnwrapKey(who.domain, who.record, nullptr, peer, u.data(), who.agreement, zero_.data(),
                                         w.data(), 32, v.data());
      *out = w;
      return rc;
    };
    Bytes out;
    ASSERT_EQ(qvx::E_OK, unwrap(recipient, sender.publicRecord, wrapped, ukm, value, &out));
    EXPECT_EQ(ToHex(cek), ToHex(out));

    // Each copy differs from the good one in a single bit, and each case below changes one thing
    // only, so a failure points to the input that was not checked.
    Bytes changedKey = wrapped, changedUkm = ukm, changedValue = value;
    changedKey[31] ^= 0x01;
    changedUkm[0] ^= 0x80;
    changedValue[3] ^= 0x10;
    struct Case {
      const char* what;
      const Party& who;
      const uint8_t* peer;
      const Bytes& wrapped;
      const Bytes& ukm;
      const Bytes& value;
    } cases[] = {
        {"a stranger", stranger, sender.publicRecord, wrapped, ukm, value},
        {"the recipient naming another sender", recipient, stranger.publicRecord, wrapped, ukm, value},
        {"a changed wrapped octet", recipient, sender.publicRecord, changedKey, ukm, value},
        {"a changed ukm", recipient, sender.publicRecord, wrapped, changedUkm, value},
        {"a changed check value", recipient, sender.publicRecord, wrapped, ukm, changedValue},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(qvx::E_BAD_VALUE, unwrap(c.who, c.peer, c.wrapped, c.ukm, c.value, &out));
      EXPECT_EQ(ToHex(c.wrapped), ToHex(out));
    }
  }
}

// Records the wrap cannot use are refused before anything is computed.
TEST_F(EncryptionTest, KeyWrapRefusals) {
  Party sender = MakeParty(6), recipient = MakeParty(6);
  ASSERT_TRUE(sender.key && recipient.key);
  // 33 octets hold a field element of the 257-bit curve. A key made from the public record alone
  // still yields cipher records, but without a private scalar, which the first case needs.
  auto publicOnly = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), sender.publicRecord, 33);
  uint8_t domain[100], publicRecordKey[156], cipher[64], agreement[64];
  ASSERT_EQ(qvx::E_OK, publicOnly->GetCipherRecords(domain, publicRecordKey, cipher, agreement));
  uint8_t notAPoint[76] = {}, blank[100] = {};
  Bytes cek(32, 1), ukm(8), value(4);
  struct Case {
    const char* what;
    const uint8_t* domain;
    const uint8_t* key;
    const uint8_t* peer;
    uint32_t length;
    uint32_t expected;
  } cases[] = {
      {"no private scalar", domain, publicRecordKey, recipient.publicRecord, 32, qvx::E_INVALID_ARG},
      {"peer not a point", sender.domain, sender.record, notAPoint, 32, qvx::E_BAD_VALUE},
      {"a 16-octet key", sender.domain, sender.record, recipient.publicRecord, 16, qvx::E_INVALID_ARG},
      {"no domain record", blank, sender.record, recipient.publicRecord, 32, qvx::E_INVALID_ARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy of the key, since WrapKey would encrypt in place if it
    // wrongly accepted the records.
    Bytes buffer = cek;
    EXPECT_EQ(c.expected, services_->WrapKey(c.domain, c.key, nullptr, c.peer, ukm.data(), sender.agreement,
                                             zero_.data(), buffer.data(), c.length, value.data()));
    EXPECT_EQ(ToHex(cek), ToHex(buffer));
  }
}

// Widens each char to one UTF-16 unit, which is right only for ASCII, where the codes are the
// same.
std::u16string Text(const char* ascii) { return std::u16string(ascii, ascii + strlen(ascii)); }

// Password protection: round trip; a wrong password or any changed octet fails and gives
// the ciphertext back unchanged; the layout of the two values.
TEST_F(EncryptionTest, PasswordProtection) {
  const Bytes libraryBox = WorkingBox("GOST R 34.11-94 test parameter set");
  const Bytes plain = Pattern(244, 9);
  const std::u16string password = Text("testpassword");
  // One octet more than the service writes, prefilled with 0xEE, so a write past the 7-octet value
  // becomes visible in value[7].
  Bytes data = plain, value4(4), value(8, 0xEE);
  // Starts at -1 so that a length the service never set cannot pass for 7.
  int32_t valueLength = -1;
  ASSERT_EQ(qvx::E_OK, services_->PasswordEncrypt(data.data(), static_cast<uint32_t>(data.size()), libraryBox.data(),
                                                  zero_.data(), value4.data(), value.data(), &valueLength,
                                                  password.c_str(), 0));
  ASSERT_EQ(7, valueLength);
  EXPECT_EQ(10, value[0]) << "10 000 iterations";
  EXPECT_EQ(0xEE, value[7]) << "nothing past the value";
  EXPECT_NE(ToHex(plain), ToHex(data));
  const Bytes ciphertext = data;

  Bytes changedData = ciphertext, changedValue = value, changed4 = value4;
  changedData[100] ^= 0x01;
  // Octet 3 lies behind the iteration octet, so the count stays at 10 000 and only the salt
  // differs.
  changedValue[3] ^= 0x01;
  changed4[0] ^= 0x01;
  // Differs from the password in the last letter only.
  const std::u16string wrong = Text("testpassworc");
  struct Case {
    const char* what;
    const Bytes& data;
    const Bytes& value;
    int32_t length;
    const Bytes& value4;
    const std::u16string& password;
    uint32_t expected;
  } cases[] = {
      {"right password", ciphertext, value, 7, value4, password, qvx::E_OK},
      {"wrong password", ciphertext, value, 7, value4, wrong, qvx::E_BAD_VALUE},
      {"changed data", changedData, value, 7, value4, password, qvx::E_BAD_VALUE},
      {"changed salt", ciphertext, changedValue, 7, value4, password, qvx::E_BAD_VALUE},
      {"changed check value", ciphertext, value, 7, changed4, password, qvx::E_BAD_VALUE},
      {"value of 6 octets", ciphertext, value, 6, value4, password, qvx::E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Decryption is in place, so each case gets its own buffer; afterwards it must hold the
    // plaintext on success and exactly the octets passed in on failure.
    Bytes buffer = c.data;
    EXPECT_EQ(c.expected, services_->PasswordDecrypt(buffer.data(), static_cast<uint32_t>(buffer.size()),
                                                     libraryBox.data(), zero_.data(), c.value4.data(), c.value.data(),
                                                     c.length, c.password.c_str(), 0));
    EXPECT_EQ(ToHex(c.expected == qvx::E_OK ? plain : c.data), ToHex(buffer));
  }

  // The construction, rebuilt from the primitives: PBKDF2 over the UTF-8 password with the
  // 7-octet value as salt and 1000 * value[0] iterations gives key || IV; CFB; GOST MAC.
  uint8_t derived[40], mac[4];
  const char* utf8 = "testpassword";
  qvx_host::detail::Pbkdf2(libraryBox.data(), zero_.data(), reinterpret_cast<const uint8_t*>(utf8), strlen(utf8),
                           value.data(), 7, 10000, derived, sizeof derived);
  qvx_host::detail::Gost28147 cipher(qvx_host::detail::BoxFromWorking(libraryBox.data()), derived);
  Bytes rebuilt(plain.size());
  cipher.EncryptCfb(derived + 32, plain.data(), rebuilt.data(), plain.size());
  // The check value is computed over the plaintext, so it can be verified only after decryption; a
  // refusal therefore has to restore the ciphertext. The 244 octets end in a half block, so
  // padding is covered as well.
  cipher.Mac(plain.data(), plain.size(), mac);
  EXPECT_EQ(ToHex(ciphertext), ToHex(rebuilt));
  EXPECT_EQ(ToHex(value4), ToHex(Bytes(mac, mac + 4)));
}

// Passwords are UTF-16 text: non-ASCII text works, malformed or overlong text is refused.
TEST_F(EncryptionTest, PasswordText) {
  // Cyrillic letters take one UTF-16 unit each, and U+1F511 takes the surrogate pair D83D DD11, so
  // a valid pair must be accepted.
  const std::u16string ukrainian = u"\u041f\u0430\u0440\u043e\u043b\u044c \U0001F511";
  Bytes data = Pattern(40, 1), value4(4), value(8);
  int32_t length = 0;
  const Bytes plain = data;
  ASSERT_EQ(qvx::E_OK, services_->PasswordEncrypt(data.data(), 40, box_.data(), zero_.data(), value4.data(),
                                                  value.data(), &length, ukrainian.c_str(), 0));
  ASSERT_EQ(qvx::E_OK, services_->PasswordDecrypt(data.data(), 40, box_.data(), zero_.data(), value4.data(),
                                                  value.data(), length, ukrainian.c_str(), 0));
  EXPECT_EQ(ToHex(plain), ToHex(data));
  // D800 is a high surrogate with no low one after it. The literal is split because c is a hex
  // digit and would otherwise be read as part of the escape.
  const std::u16string unpaired = u"ab\xD800" u"c";
  const std::u16string overlong(257, u'x');
  for (const std::u16string* bad : {&unpaired, &overlong}) {
    EXPECT_EQ(qvx::E_INVALID_ARG, services_->PasswordEncrypt(data.data(), 40, box_.data(), zero_.data(),
                                                             value4.data(), value.data(), &length, bad->c_str(), 0));
  }
  EXPECT_EQ(qvx::E_INVALID_ARG, services_->PasswordEncrypt(data.data(), 40, box_.data(), zero_.data(), value4.data(),
                                                           value.data(), &length, nullptr, 0));
  // The data was back to plaintext before the refused calls, so equality here shows that none of
  // them encrypted anything.
  EXPECT_EQ(ToHex(plain), ToHex(data));
}

}  // namespace
}  // namespace qvx_host_test

// The national enveloped form: every step of both real messages against the vectors, the
// messages read and decrypted whole, and the ways decryption must refuse.
#include <string.h>

#include <algorithm>

#include "agreement.h"
#include "curve_support.h"
#include "qvx_host/national.h"
#include "qvx_host/pkcs12.h"
#include "quorvex/result.h"

namespace qvx_host_test {
namespace {

using qvx_host::OctetView;

// The view borrows the storage of b, so b has to outlive it and must not be resized meanwhile. A
// temporary, as in View(Hex(...)), lasts until the end of the full expression, which suits a call
// argument but not a view that is kept.
OctetView View(const Bytes& b) { return OctetView(b.data(), b.size()); }
Bytes Copy(OctetView v) { return Bytes(v.data, v.data + v.size); }

// Gives each test the recipient's key, the recipient's certificate and the expected plaintext, all
// loaded afresh in SetUp. Tests take messages from the fixtures through ReadMessage and compare
// what comes out with the JSON vectors or with fox_. A fatal failure in SetUp makes gtest skip the
// test body, so the bodies use these members without checking them again.
class EnvelopeTest : public CmsVectorTest {
 protected:
  void SetUp() override {
    CmsVectorTest::SetUp();
    const Json* bag = FindCmsById("pkcs12_keys", "uapki-p12-key2-431");
    ASSERT_NE(nullptr, bag);
    recipient_ = qvx_host::KeyFromPrivateKeyInfo(View(Hex(bag->text("private_key_info_der_octets"))));
    ASSERT_TRUE(recipient_);
    // Held in a member, not a local, so that its octets outlive whatever views ReadCertificate
    // leaves in kep_.
    kepCertificate_ = ReadSharedFile("fixtures/real/certs/diia-test-kep.der");
    ASSERT_EQ(qvx::E_OK, qvx_host::ReadCertificate(View(kepCertificate_), &kep_));
    // The content both messages must decrypt to. It is checked for being non-empty because an
    // empty file would turn the later comparisons into a comparison with nothing.
    fox_ = ReadSharedFile("fixtures/real/cms/test-fox.txt");
    ASSERT_FALSE(fox_.empty());
  }

  // A message's file and its reading; the file stays alive with the test.
  void ReadMessage(const std::string& path, qvx_host::Envelope* envelope) {
    // An envelope holds views into the file's octets, so the file is stored first and read from
    // its stored place. Later growth of files_ moves the inner vectors but not their heap buffers,
    // so earlier envelopes stay valid. An ASSERT here leaves only this helper, not the test that
    // called it.
    files_.push_back(ReadSharedFile(path));
    ASSERT_FALSE(files_.back().empty()) << path;
    ASSERT_EQ(qvx::E_OK, qvx_host::ReadEnvelope(View(files_.back()), envelope)) << path;
  }

  std::unique_ptr<qvx_host::SigningKey> recipient_;
  Bytes kepCertificate_, fox_;
  qvx_host::CertificateFields kep_;
  std::vector<Bytes> files_;
};

// Each step of each message, from the originator's point to the plaintext.
TEST_F(EnvelopeTest, EveryStepOfBothMessages) {
  // Without this count an empty or renamed section would let the loop run zero times and the test
  // pass.
  ASSERT_EQ(2u, CmsSection("cms_key_agreement").size());
  for (const auto& e : CmsSection("cms_key_agreement")) {
    SCOPED_TRACE(e->text("id"));
    const Json& info = *e->find("recipient_info");
    const Json& originator = *info.find("originator");
    const Bytes point = Hex(originator.text("Q_compressed_le_octets"));
    // A message without ukm gives an empty vector here, which is turned into an absent view when
    // the shared info is built.
    const Bytes ukm = Hex(info.text("ukm_octets"));
    const Bytes wrapAlgorithm = Hex(info.text("key_wrap_algorithm_der_octets"));

    // The buffer has room for the largest secret; secretLength tells how many octets this curve
    // really filled, and only those are compared and passed to the KDF.
    uint8_t secret[qvx_host::kMaxAgreementSecretOctets];
    size_t secretLength = 0;
    ASSERT_EQ(qvx::E_OK, qvx_host::AgreementSecret(*recipient_, View(point), secret, &secretLength));
    EXPECT_EQ(ToHex(Hex(e->find("agreement")->text("shared_secret_octets"))),
              ToHex(Bytes(secret, secret + secretLength)));

    const Json& kdf = *e->find("kdf");
    // The wrap algorithm goes in as its complete DER, exactly as in the message, since one
    // differing octet would change the derived key. A default OctetView stands for a ukm that is
    // not there.
    const std::vector<uint8_t> sharedInfo =
        qvx_host::KdfSharedInfo(View(wrapAlgorithm), ukm.empty() ? OctetView() : View(ukm));
    EXPECT_EQ(ToHex(Hex(kdf.text("shared_info_der_octets"))), ToHex(sharedInfo));
    Bytes kek(32);
    qvx_host::DeriveKek(OctetView(secret, secretLength), View(sharedInfo), kek.data());
    EXPECT_EQ(ToHex(Hex(kdf.text("kek_octets"))), ToHex(kek));

    const Json& unwrap = *e->find("key_unwrap");
    const Bytes wrapped = Hex(info.text("encrypted_key_octets"));
    // The key is 32 octets and its wrapped form 44: 8 of IV and 4 of MAC come on top.
    Bytes cek(32);
    ASSERT_EQ(qvx::E_OK, qvx_host::UnwrapNationalKey(kek.data(), View(wrapped), cek.data()));
    EXPECT_EQ(ToHex(Hex(unwrap.text("cek_octets"))), ToHex(cek));
    Bytes rewrapped(44);
    // Wrapping depends only on the two keys and the IV, so with the IV recorded in the vector it
    // must give back the message's wrapped key octet for octet.
    qvx_host::WrapNationalKey(kek.data(), cek.data(), Hex(unwrap.text("step3_iv_octets")).data(), rewrapped.data());
    EXPECT_EQ(ToHex(wrapped), ToHex(rewrapped));

    // The unwrap's inner layers, through the cipher itself.
    qvx_host::detail::Gost28147 cipher(qvx_host::detail::BoxFromWorking(WorkingBox("DKE 1").data()), kek.data());
    Bytes t3(44);
    // The outer layer: all 44 octets are decrypted under the KEK with the fixed IV.
    cipher.DecryptCfb(qvx_host::detail::kNationalWrapIv, wrapped.data(), t3.data(), t3.size());
    EXPECT_EQ(ToHex(Hex(unwrap.text("step1_cfb_decrypt_with_fixed_iv_octets"))), ToHex(t3));
    Bytes t4(36), mac(4);
    // The octets are reversed as a whole between the two CFB passes, which brings the inner IV to
    // the front.
    const Bytes t2(t3.rbegin(), t3.rend());
    EXPECT_EQ(ToHex(Hex(unwrap.text("step2_reversed_octets"))), ToHex(t2));
    // The first 8 of the 44 octets are the IV of the inner pass, and the other 36 are its input:
    // 32 for the key and 4 for the MAC.
    cipher.DecryptCfb(t2.data(), t2.data() + 8, t4.data(), t4.size());
    EXPECT_EQ(ToHex(Hex(unwrap.text("step4_cfb_decrypt_with_that_iv_octets"))), ToHex(t4));
    // The MAC is taken over the unwrapped key with the same KEK cipher object that did the
    // decryption.
    cipher.Mac(cek.data(), cek.size(), mac.data());
    EXPECT_EQ(ToHex(Hex(unwrap.text("mac_computed_octets"))), ToHex(mac));

    // Every wrong convention gives a KEK whose unwrap fails and leaves the output alone.
    ASSERT_EQ(4u, e->find("wrong_conventions")->items().size());
    for (const auto& wrong : e->find("wrong_conventions")->items()) {
      SCOPED_TRACE(wrong->text("variant"));
      // The fill is a marker: a partial write, or an output cleared on failure, would no longer
      // compare equal to 32 octets of 0xEE.
      Bytes out(32, 0xEE);
      EXPECT_EQ(qvx::E_BAD_VALUE,
                qvx_host::UnwrapNationalKey(Hex(wrong->text("kek_octets")).data(), View(wrapped), out.data()));
      EXPECT_EQ(ToHex(Bytes(32, 0xEE)), ToHex(out));
    }

    const Json& content = *e->find("content_encryption");
    // Not const, because DecryptCfbContent replaces the ciphertext with the plaintext in place.
    Bytes data = Hex(content.text("ciphertext_octets"));
    const Bytes iv = Hex(content.text("iv_octets"));
    // The dke is the last 64 octets of the parameters when they carry one.
    const Bytes parameters = Hex(content.text("algorithm_der_octets"));
    // Parameters of 78 octets or more count as carrying a box, and their last 64 are copied out.
    // Anything up to 77 leaves dke empty, which the call below passes on as an absent view.
    const Bytes dke = parameters.size() > 64 + 13 ? Bytes(parameters.end() - 64, parameters.end()) : Bytes();
    ASSERT_EQ(qvx::E_OK, qvx_host::DecryptCfbContent(cek.data(), View(iv), dke.empty() ? OctetView() : View(dke),
                                                     data.data(), data.size()));
    EXPECT_EQ(ToHex(Hex(content.text("plaintext_octets"))), ToHex(data));
    // Both messages carry the same text, so one file checks both, independently of the plaintext
    // in the vectors.
    EXPECT_EQ(ToHex(fox_), ToHex(data));
  }
}

// The messages read: what each step above took from them.
TEST_F(EnvelopeTest, MessagesAreRead) {
  for (const auto& e : CmsSection("cms_key_agreement")) {
    SCOPED_TRACE(e->text("id"));
    qvx_host::Envelope envelope;
    ReadMessage(e->text("fixture"), &envelope);
    const Json& info = *e->find("recipient_info");
    EXPECT_EQ(static_cast<uint32_t>(e->integer("enveloped_data_version")), envelope.version);
    // The indexing below relies on this, hence ASSERT and not EXPECT.
    ASSERT_EQ(1u, envelope.recipients.size());
    EXPECT_EQ(0u, envelope.otherRecipients);
    const qvx_host::EnvelopeRecipient& r = envelope.recipients[0];
    EXPECT_EQ(info.text("key_encryption_algorithm_oid"), r.keyEncryptionAlgorithm);
    EXPECT_EQ(info.text("key_wrap_algorithm_oid"), r.keyWrapAlgorithmOid);
    EXPECT_EQ(ToHex(Hex(info.text("key_wrap_algorithm_der_octets"))), ToHex(Copy(r.keyWrapAlgorithm)));
    // Presence is checked apart from the value, because an absent ukm and an empty one would look
    // alike in the hex comparison that follows.
    EXPECT_EQ(info.has("ukm_octets"), r.ukm.present());
    EXPECT_EQ(ToHex(Hex(info.text("ukm_octets"))), ToHex(Copy(r.ukm)));
    const Json& originator = *info.find("originator");
    // An originator is given in one of two ways: by the issuer and serial of a certificate, in
    // which case the message holds no point, or by a key of its own with algorithm and compressed
    // point.
    if (originator.has("serial")) {
      EXPECT_FALSE(r.originatorPoint.present());
      EXPECT_EQ(ToHex(Hex(originator.text("serial"))), ToHex(Copy(r.originatorSerial)));
      // The originator's certificate has the same issuer as the recipient's, so kep_ supplies the
      // expected name here and for the recipient entry below.
      EXPECT_EQ(ToHex(Copy(kep_.issuer)), ToHex(Copy(r.originatorIssuer)));
    } else {
      EXPECT_EQ(ToHex(Hex(originator.text("Q_compressed_le_octets"))), ToHex(Copy(r.originatorPoint)));
      EXPECT_EQ(ToHex(Hex(originator.text("algorithm_der_octets"))), ToHex(Copy(r.originatorKeyAlgorithm)));
    }
    ASSERT_EQ(1u, r.keys.size());
    EXPECT_EQ(ToHex(Hex(info.text("recipient_serial"))), ToHex(Copy(r.keys[0].serial)));
    EXPECT_EQ(ToHex(Copy(kep_.issuer)), ToHex(Copy(r.keys[0].issuer)));
    EXPECT_EQ(ToHex(Hex(info.text("encrypted_key_octets"))), ToHex(Copy(r.keys[0].encryptedKey)));
    const Json& content = *e->find("content_encryption");
    EXPECT_EQ(content.text("content_type_oid"), envelope.contentType);
    EXPECT_EQ(content.text("algorithm_oid"), envelope.contentAlgorithm);
    EXPECT_EQ(ToHex(Hex(content.text("iv_octets"))), ToHex(Copy(envelope.iv)));
    EXPECT_EQ(ToHex(Hex(content.text("ciphertext_octets"))), ToHex(Copy(envelope.encryptedContent)));
    const Bytes algorithm = Hex(content.text("algorithm_der_octets"));
    if (algorithm.size() > 64) {  // SEQUENCE { iv, dke }: the box is the last 64 octets
      EXPECT_EQ(ToHex(Bytes(algorithm.end() - 64, algorithm.end())), ToHex(Copy(envelope.dke)));
    } else {
      EXPECT_FALSE(envelope.dke.present());
    }
  }
}

// Both real messages open with the key of the PKCS #12 file to the text of test-fox.txt.
TEST_F(EnvelopeTest, RealMessagesDecryptWithTheFileKey) {
  const Bytes p12 = ReadSharedFile("fixtures/real/keys/test-diia.p12");
  qvx_host::Pkcs12Contents contents;
  ASSERT_EQ(qvx::E_OK, qvx_host::OpenPkcs12(View(p12), View(Hex("7465737470617373776f7264")), &contents));
  // The order of the keys matters: the second one, at index 1, is the key the messages are
  // addressed to.
  ASSERT_EQ(2u, contents.keys.size());
  auto key = qvx_host::KeyFromPrivateKeyInfo(contents.keys[1].privateKeyInfo.view());
  ASSERT_TRUE(key);
  for (const char* path : {"fixtures/real/cms/enveloped-diia-1.der", "fixtures/real/cms/enveloped-diia-2.der"}) {
    SCOPED_TRACE(path);
    qvx_host::Envelope envelope;
    ReadMessage(path, &envelope);
    // The second names its originator by certificate: the recipient's own.
    std::vector<uint8_t> content;
    // Issuer and serial select the recipient's entry in the envelope. The public key serves the
    // second message, which names its originator without carrying a point; the first has its own
    // point.
    ASSERT_EQ(qvx::E_OK, qvx_host::DecryptEnvelope(envelope, *key, kep_.issuer, kep_.serial, kep_.publicKey, &content));
    EXPECT_EQ(std::string(fox_.begin(), fox_.end()), std::string(content.begin(), content.end()));
  }
}

// Refusals with codes: a changed octet of the wrapped key, another key, another recipient,
// a missing originator, another named curve, unknown algorithms, and the third real message
// (addressed to a key not at hand).
TEST_F(EnvelopeTest, DecryptionRefusals) {
  qvx_host::Envelope one, two, test;
  // This message has to be read first: files_[0] is copied below as the base of the altered
  // message.
  ReadMessage("fixtures/real/cms/enveloped-diia-1.der", &one);
  ReadMessage("fixtures/real/cms/enveloped-diia-2.der", &two);
  ReadMessage("fixtures/real/cms/enveloped-test.der", &test);

  const Json* bag1 = FindCmsById("pkcs12_keys", "uapki-p12-key1-257");
  ASSERT_NE(nullptr, bag1);
  auto signingKey = qvx_host::KeyFromPrivateKeyInfo(View(Hex(bag1->text("private_key_info_der_octets"))));
  // Generated on the recipient's curve, so the agreement itself can be computed and the mismatch
  // shows only when the key is unwrapped.
  auto otherKey = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 9));
  ASSERT_TRUE(signingKey && otherKey);
  const Bytes signCertificate = ReadSharedFile("fixtures/real/certs/diia-test-sign.der");
  qvx_host::CertificateFields sign;
  ASSERT_EQ(qvx::E_OK, qvx_host::ReadCertificate(View(signCertificate), &sign));

  // Changed octets: a copy of the message whose wrapped key, ukm or originator differs.
  files_.push_back(files_[0]);
  // The reference holds only until the next push_back on files_, which may move the elements. The
  // views in changed stay good, since they point at the octets and not at the vector.
  Bytes& changedKey = files_.back();
  const Bytes wrapped = Hex(CmsSection("cms_key_agreement")[0]->find("recipient_info")->text("encrypted_key_octets"));
  auto at = std::search(changedKey.begin(), changedKey.end(), wrapped.begin(), wrapped.end());
  // Had the octets not been found, at would be the end iterator and the write below would fall
  // outside the buffer.
  ASSERT_NE(changedKey.end(), at);
  // One bit inside the wrapped key is flipped. Lengths and tags are untouched, so the message
  // still reads without error and the refusal has to come from the unwrap.
  at[17] ^= 0x04;
  qvx_host::Envelope changed;
  ASSERT_EQ(qvx::E_OK, qvx_host::ReadEnvelope(View(changedKey), &changed));
  qvx_host::Envelope otherCurve = one;  // an originator on named curve .2.6
  // The algorithm gets a buffer of its own, because writing through the view would also change the
  // file behind envelope one.
  files_.push_back(Copy(one.recipients[0].originatorKeyAlgorithm));
  files_.back().back() = 0x06;
  otherCurve.recipients[0].originatorKeyAlgorithm = View(files_.back());
  qvx_host::Envelope otherWrap = two;
  // Only the text form of the OID is changed, while the DER in keyWrapAlgorithm stays as it was,
  // so the refusal must follow from this field.
  otherWrap.recipients[0].keyWrapAlgorithmOid = "1.2.804.2.1.1.1.1.1.1.4";
  qvx_host::Envelope otherCipher = two;
  otherCipher.contentAlgorithm = "1.2.804.2.1.1.1.1.1.1.2";
  qvx_host::Envelope detached = two;
  // A default view means that the message carries no ciphertext, which is reported as absent and
  // not as malformed.
  detached.encryptedContent = OctetView();
  qvx_host::Envelope shortIv = two;
  // Only the view is shortened, not the octets behind it. The cipher has 8-octet blocks, so an IV
  // of 7 cannot be used.
  shortIv.iv.size = 7;

  const qvx_host::SigningKey& k = *recipient_;
  // The rows hold references, so the envelopes, keys and certificates must outlive the table. An
  // empty originator means that the caller supplied none. The codes keep the causes apart:
  // E_NOT_FOUND when no entry matches the identity, E_INVALID_ARG when a needed originator was not
  // passed, E_NOT_SUPPORTED for unknown algorithms, E_ABSENT for missing content and E_BAD_VALUE
  // for data that does not fit.
  struct Case {
    const char* what;
    const qvx_host::Envelope& envelope;
    const qvx_host::SigningKey& key;
    const qvx_host::CertificateFields& identity;
    OctetView originator;
    uint32_t expected;
  } cases[] = {
      {"changed wrapped key", changed, k, kep_, OctetView(), qvx::E_BAD_VALUE},
      {"another key on the curve", one, *otherKey, kep_, OctetView(), qvx::E_BAD_VALUE},
      {"a key on another curve", one, *signingKey, kep_, OctetView(), qvx::E_BAD_VALUE},
      {"another recipient", one, k, sign, OctetView(), qvx::E_NOT_FOUND},
      {"named originator not given", two, k, kep_, OctetView(), qvx::E_INVALID_ARG},
      {"wrong originator given", two, k, kep_, sign.publicKey, qvx::E_BAD_VALUE},
      {"originator on another named curve", otherCurve, k, kep_, OctetView(), qvx::E_BAD_VALUE},
      {"another wrap algorithm", otherWrap, k, kep_, kep_.publicKey, qvx::E_NOT_SUPPORTED},
      {"another content cipher", otherCipher, k, kep_, kep_.publicKey, qvx::E_NOT_SUPPORTED},
      {"content carried apart", detached, k, kep_, kep_.publicKey, qvx::E_ABSENT},
      {"7-octet IV", shortIv, k, kep_, kep_.publicKey, qvx::E_BAD_VALUE},
      {"message for someone else", test, k, kep_, kep_.publicKey, qvx::E_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three known octets go in, so that a refusal which clears or fills the output can be seen.
    std::vector<uint8_t> content = {1, 2, 3};
    EXPECT_EQ(c.expected, qvx_host::DecryptEnvelope(c.envelope, c.key, c.identity.issuer, c.identity.serial,
                                                    c.originator, &content));
    EXPECT_EQ(3u, content.size()) << "the output is left alone";
  }

  // The third message as read: a named originator, a 32-octet ukm, its recipient.
  ASSERT_EQ(1u, test.recipients.size());
  EXPECT_TRUE(test.recipients[0].originatorSerial.present());
  EXPECT_EQ(32u, test.recipients[0].ukm.size);
  ASSERT_EQ(1u, test.recipients[0].keys.size());
  EXPECT_EQ("5B E4 F0 00", ToHex(Copy(test.recipients[0].keys[0].serial)));
  EXPECT_EQ(44u, test.recipients[0].keys[0].encryptedKey.size);
  // CFB keeps the length, so this message hides a text of three octets.
  EXPECT_EQ(3u, test.encryptedContent.size);
}

// Malformed messages are refused when read; a bare EnvelopedData is read like a ContentInfo.
TEST_F(EnvelopeTest, MalformedMessages) {
  const Bytes file = ReadSharedFile("fixtures/real/cms/enveloped-diia-1.der");
  ASSERT_FALSE(file.empty());
  qvx_host::Envelope envelope;
  // The cuts leave nothing at all, a tag without its length, a message broken off inside, and one
  // that lacks only its last octet, where the outer length promises more than is there.
  for (size_t cut : {size_t(0), size_t(1), size_t(100), file.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::ReadEnvelope(OctetView(file.data(), cut), &envelope));
  }
  // Well-formed, but its content type is signed data, so it must be refused for what it is and not
  // for broken encoding.
  Bytes signedData = ReadSharedFile("fixtures/real/cms/signed-attached.der");
  EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::ReadEnvelope(View(signedData), &envelope));
  Bytes indefinite = file;
  // Octet 1 is the length octet after the outer tag, and 0x80 there announces the indefinite form,
  // which BER allows and DER forbids.
  indefinite[1] = 0x80;
  EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::ReadEnvelope(View(indefinite), &envelope));
  // ContentInfo header (4), OID (11), [0] header (4): the EnvelopedData starts at 19.
  const Bytes bare(file.begin() + 19, file.end());
  ASSERT_EQ(qvx::E_OK, qvx_host::ReadEnvelope(View(bare), &envelope));
  // The same object went through all the refused reads above, so a count of one also shows that
  // nothing from them was left in it.
  EXPECT_EQ(1u, envelope.recipients.size());
}

// The agreement on its own: the published cofactor result, both directions, and the
// cofactor of every named curve.
TEST_F(EnvelopeTest, CofactorAgreement) {
  const Json* v = FindById("dstu4145_keys", "cryptonite-257-dh");
  ASSERT_NE(nullptr, v);
  const qvx_host::CurveChoice curve = qvx_host::CurveChoice::Named(1, 6);
  const Bytes d1 = LittleEndian(v->text("d1"), 32), d2 = LittleEndian(v->text("d2"), 32);
  auto k1 = qvx_host::SigningKey::FromPrivate(curve, d1.data(), d1.size());
  auto k2 = qvx_host::SigningKey::FromPrivate(curve, d2.data(), d2.size());
  ASSERT_TRUE(k1 && k2);
  // A public record is 76 octets whatever the curve; on this 257-bit field the compressed point
  // takes the first 33, which is why 33 is passed below.
  uint8_t q1[76], q2[76], s1[56], s2[56];
  size_t n1 = 0, n2 = 0;
  ASSERT_EQ(qvx::E_OK, k1->GetPublicRecord(q1));
  ASSERT_EQ(qvx::E_OK, k2->GetPublicRecord(q2));
  ASSERT_EQ(qvx::E_OK, qvx_host::AgreementSecret(*k1, OctetView(q2, 33), s1, &n1));
  ASSERT_EQ(qvx::E_OK, qvx_host::AgreementSecret(*k2, OctetView(q1, 33), s2, &n2));
  ASSERT_EQ(33u, n1);
  const Bytes zx = LittleEndian(v->find("Z")->text("x"), 33);
  // The secret comes out with the highest octet first, while LittleEndian puts the lowest first,
  // so the expected x is reversed before comparing.
  EXPECT_EQ(ToHex(Bytes(zx.rbegin(), zx.rend())), ToHex(Bytes(s1, s1 + n1)));
  // Each side multiplies the other's point by its own scalar, so both must arrive at the same x.
  EXPECT_EQ(ToHex(Bytes(s1, s1 + n1)), ToHex(Bytes(s2, s2 + n2)));

  auto publicOnly = qvx_host::SigningKey::FromPublic(curve, q1, 33);
  // Agreement needs a private scalar. Its lack is a fault of the caller's argument, unlike a bad
  // point, which gives E_BAD_VALUE.
  EXPECT_EQ(qvx::E_INVALID_ARG, qvx_host::AgreementSecret(*publicOnly, OctetView(q2, 33), s1, &n1));
  uint8_t offCurve[33];
  memcpy(offCurve, q2, 33);
  // x = 0 never decompresses.
  memset(offCurve, 0, sizeof offCurve);
  EXPECT_EQ(qvx::E_BAD_VALUE, qvx_host::AgreementSecret(*k1, OctetView(offCurve, 33), s1, &n1));

  for (const auto& c : Section("dstu4145_curves")) {
    Curve parsed;
    ASSERT_TRUE(CurveOfEntry(*c, &parsed)) << c->text("oid");
    uint32_t h = 0;
    // The cofactor is worked out from the parsed curve and then compared with the one listed in
    // the vectors.
    ASSERT_TRUE(qvx_host::detail::Cofactor(parsed, &h));
    EXPECT_EQ(static_cast<uint32_t>(c->integer("cofactor")), h) << c->text("oid");
  }
}

}  // namespace
}  // namespace qvx_host_test

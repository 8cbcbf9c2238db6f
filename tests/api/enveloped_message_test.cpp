// The enveloped message as a host uses it (factory key 0x1313): the real national messages
// read as they are and written back unchanged, their recipients, originators, ukm and
// algorithms readable; messages encrypted here with the reference host for two recipients,
// in one call and as streams, which each recipient decrypts and nobody else, read by OpenSSL;
// and the parameter-set rows of the factory and the registries.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvx_host/pkcs12.h"
#include "qvx_host/reference_host.h"
#include "support/certificate_key.h"
#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// The type given to Encrypt for the plaintext; the fixture's Decrypt expects the same text back.
const char kDataOid[] = "1.2.840.113549.1.7.1";
// The type FileOf sets on the outer ContentInfo, so that a reader knows an EnvelopedData follows.
const char kEnvelopedDataOid[] = "1.2.840.113549.1.7.3";

// Serials are handled as 20 octets with the number at the end: SerialOf(0x61) is nineteen zero
// octets and then 0x61, which OpenSSL prints as 97.
Bytes SerialOf(uint8_t last) {
  Bytes serial(20, 0);
  serial[19] = last;
  return serial;
}

// Asks for the length first, then for the text. The length is two more than the text has
// characters: for a text of 7 characters n is 9, the string gets 8 and is cut to 7. The check for
// n < 2 keeps both subtractions from wrapping around.
std::string AlgorithmText(IAlgorithmIdentifier* algorithm) {
  uint32_t n = 0;
  if (algorithm->GetAlgorithm(nullptr, &n) != E_OK || n < 2) return "";
  std::string text(n - 1, '\0');
  algorithm->GetAlgorithm(&text[0], &n);
  text.resize(n - 2);
  return text;
}

// The same two calls, but the length is counted in char16_t units. The result is cut at the first
// zero unit, so that a terminator within the count does not spoil comparisons and searches.
std::u16string IssuerText(IIssuerAndSerialNumber* identity) {
  int32_t units = 0;
  if (identity->GetIssuer(nullptr, &units) != E_OK || units < 1) return u"";
  std::u16string text(static_cast<size_t>(units), u'\0');
  identity->GetIssuer(&text[0], &units);
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The result has 20 octets whatever length arrives in n, so expected values must be 20 octets too,
// a short serial standing at the end behind zeros.
Bytes SerialText(IIssuerAndSerialNumber* identity) {
  Bytes serial(20);
  uint32_t n = 0;
  EXPECT_EQ(E_OK, identity->GetSerialNumber(serial.data(), &n, 20));
  return serial;
}

// The EnvelopedData inside a ContentInfo file.
Bytes InnerOf(const Bytes& file) {
  // The three levels of a ContentInfo: the outer sequence, the content type in it, and the
  // explicit tag that wraps the content.
  der::Tlv outer, type, wrapper;
  // Each read starts where an earlier one ended, so the order matters, and the short circuit keeps
  // offsets of a failed read from being used.
  if (!der::Read(file, 0, file.size(), &outer) || !der::Read(file, outer.content(), outer.end(), &type) ||
      !der::Read(file, type.end(), outer.end(), &wrapper)) {
    // An empty result on malformed input makes the caller's comparison with the written message
    // fail, instead of reading past the end.
    return Bytes();
  }
  // The content of the wrapper is the whole EnvelopedData with its own tag and length, which is
  // the form a message document writes.
  return Bytes(file.begin() + static_cast<long>(wrapper.content()), file.begin() + static_cast<long>(wrapper.end()));
}

// Someone with a fresh key on the 257-bit named curve and a certificate identity.
struct Person {
  // A constructor cannot use the fatal assertions of the test framework, so a failed generation
  // just leaves key null, the record zero and the kind 0. Tests that use a person therefore assert
  // its key first.
  Person(const char16_t* name, uint8_t serialNumber) : issuer(name), serial(SerialOf(serialNumber)) {
    key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6));
    if (key) {
      key->GetPublicRecord(publicRecord);
      key->GetKind(&kind);
    }
  }
  // Owned here and lent to messages as a raw pointer. The persons are fixture members, so they
  // outlive the messages local to a test body.
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  int32_t kind = 0;
  std::u16string issuer;
  Bytes serial;
};

// Each test gets its own fixture object, and with it freshly generated keys; nothing may depend on
// key values from another test. The helpers that return a result code leave the check to the
// caller, because several tests want a failure.
class EnvelopedMessageTest : public ModuleTest {
 protected:
  // A function that returns a value cannot use ASSERT, so a failed creation is recorded and an
  // empty reference goes back to the caller.
  Ref<IEnvelopedMessage> NewMessage() {
    Ref<IEnvelopedMessage> message;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, message.out_void()));
    return message;
  }
  // Writes the message and loads the octets into a new object, so that what follows works from the
  // encoded form and not from state the encrypting object still holds. The tests call
  // EndRecipients before this.
  Ref<IEnvelopedMessage> Received(IEnvelopedMessage* message) {
    Bytes der = DocumentBytes(message);
    Ref<IEnvelopedMessage> received = NewMessage();
    EXPECT_EQ(E_OK, LoadDocument(received.get(), der));
    return received;
  }
  // The message in its ContentInfo, as a file holds it.
  Bytes FileOf(IEnvelopedMessage* message) {
    // Puts the message under its type in a new ContentInfo. The result can be compared octet by
    // octet with a file read from disk, or given to OpenSSL.
    Ref<IContentInfoDocument> info;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void()));
    EXPECT_EQ(E_OK, info->SetContentType(kEnvelopedDataOid));
    EXPECT_EQ(E_OK, info->SetContentFrom(message));
    return DocumentBytes(info.get());
  }
  // Content is taken by pointer because the blob refers to its octets: with detached set they are
  // overwritten by the ciphertext. Callers pass a copy, so content_ stays available for
  // comparison.
  uint32_t Encrypt(IEnvelopedMessage* message, Bytes* content, int32_t detached) {
    Blob blob = {static_cast<uint32_t>(content->size()), content->data()};
    return message->Encrypt(&blob, detached, kDataOid, sender_.publicRecord, 1, sender_.kind, sender_.key.get(),
                            sender_.issuer.c_str(), sender_.serial.data());
  }
  // Only public data of p goes in: the record to wrap the key for, and the issuer and serial by
  // which the entry is found again at decryption.
  uint32_t AddRecipient(IEnvelopedMessage* message, const Person& p) {
    return message->AddRecipient(p.publicRecord, p.kind, p.issuer.c_str(), p.serial.data());
  }
  // The identity p decrypts as, with key (p's own unless given); the plaintext through out.
  uint32_t Decrypt(IEnvelopedMessage* message, const Person& p, Bytes* out, qvx_host::SigningKey* key = nullptr) {
    // An empty blob asks for the content held in the message; on success it comes back pointing to
    // the plaintext, which is released through the module below.
    Blob blob = {0, nullptr};
    uint32_t n = 0;
    char type[64] = {};
    // Identity and key are separate arguments so that a test can pair one person's issuer and
    // serial with another's key. The sender's public record is needed as well, since the wrapping
    // key is agreed between both sides.
    uint32_t rc = message->Decrypt(p.publicRecord, 1, key ? key : p.key.get(), p.issuer.c_str(), p.serial.data(),
                                   sender_.publicRecord, 0, &blob, type, &n);
    if (rc == E_OK) {
      EXPECT_STREQ(kDataOid, type);
      // The copy has to be made before FreeBlob releases the octets.
      if (out) out->assign(blob.data, blob.data + blob.length);
    } else {
      EXPECT_EQ(nullptr, blob.data) << "a failed decryption hands out nothing";
    }
    module_->FreeBlob(&blob);
    return rc;
  }
  // Must be called before the first encryption or decryption of a test, since the module does its
  // cryptography through the host set here.
  void UseReferenceHost() { module_->SetHostServices(host_.services()); }

  // Kept in the fixture so that the services handed to the module stay alive for the whole test
  // body.
  qvx_host::Host host_;
  // Issuers and serials all differ, so an entry cannot be matched to the wrong person. Eve is
  // never added as a recipient.
  Person sender_{u"CN=Quorvex Sender;O=Test;C=UA", 0x51};
  Person alice_{u"CN=Alice;O=Test;C=UA", 0x61};
  Person bob_{u"CN=Bob;O=Test;C=UA", 0x62};
  Person eve_{u"CN=Eve;O=Test;C=UA", 0x63};
  const Bytes content_ = Bytes(300, 0x5E);
};

// The real messages.

struct RealMessage {
  // One row per file. originatorForm decides which originator fields are looked at; for a public
  // key originator the issuer part is null and the serial empty.
  const char* file;
  int32_t originatorForm;
  const char16_t* originatorIssuerPart;  // for an issuer-and-serial originator
  Bytes originatorSerial;
  // Part of the issuer text, searched for as a substring, so the rest of the name does not matter.
  const char16_t* recipientIssuerPart;
  Bytes recipientSerial;
  int32_t ukm;  // octets, -1 absent
  // Length of the encrypted content in octets; 0 means that only its presence is checked.
  uint32_t encryptedContent;
};

// For each file: load it, write it back in both forms, walk the single recipient entry field by
// field, and finally see Decrypt refuse it without any call to the host. A failed ASSERT ends the
// whole test, so later files are then not looked at.
TEST_F(EnvelopedMessageTest, RealMessagesReadAsTheyAreAndWriteBackUnchanged) {
  const Bytes diiaSerial = Hex("3E D5 08 31 60 DB C5 9B 04 00 00 00 A9 1E 06 00 74 A5 76 00");
  // These serials have four significant octets. They are copied to positions 16 to 19, behind
  // sixteen zeros, to match the 20-octet form SerialText returns.
  Bytes testOriginator(20, 0), testRecipient(20, 0);
  std::memcpy(&testOriginator[16], Hex("5B E4 70 00").data(), 4);
  std::memcpy(&testRecipient[16], Hex("5B E4 F0 00").data(), 4);
  const RealMessage messages[] = {
      {"fixtures/real/cms/enveloped-diia-1.der", ORIGINATOR_PUBLIC_KEY, nullptr, {}, u"ДІЯ", diiaSerial, -1, 43},
      {"fixtures/real/cms/enveloped-diia-2.der", ORIGINATOR_ISSUER_AND_SERIAL_NUMBER, u"ДІЯ", diiaSerial, u"ДІЯ",
       diiaSerial, 64, 0},
      {"fixtures/real/cms/enveloped-test.der", ORIGINATOR_ISSUER_AND_SERIAL_NUMBER, u"UA-99999991", testOriginator,
       u"UA-99999999", testRecipient, 32, 3},
  };
  for (const RealMessage& m : messages) {
    SCOPED_TRACE(m.file);
    bool found = false;
    Bytes file = ReadShared(m.file, &found);
    ASSERT_TRUE(found);
    Ref<IContentInfoDocument> info;
    ASSERT_EQ(E_OK, module_->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void()));
    ASSERT_EQ(E_OK, LoadDocument(info.get(), file));
    Ref<IEnvelopedMessage> message;
    ASSERT_EQ(E_OK, info->GetContentAs(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, message.out_void()));
    // InnerOf finds the expected octets without the module's own reader, so a fault shared by
    // reading and writing cannot hide. Hex text makes a difference readable in the failure
    // message.
    EXPECT_EQ(ToHex(InnerOf(file)), ToHex(DocumentBytes(message.get())));
    EXPECT_EQ(ToHex(file), ToHex(FileOf(message.get())));

    Ref<IEnvelopedData> data = message.Query<IEnvelopedData>(IID_ENVELOPED_DATA);
    ASSERT_TRUE(data);
    int32_t count = 0;
    ASSERT_EQ(E_OK, data->GetRecipientCount(&count));
    ASSERT_EQ(1, count);
    Ref<IKeyAgreeRecipientInfo> entry;
    ASSERT_EQ(E_OK, data->GetRecipient(0, entry.out()));
    int32_t form = -1;
    ASSERT_EQ(E_OK, entry->GetOriginatorForm(&form));
    EXPECT_EQ(m.originatorForm, form);
    // The two forms exclude each other: an entry that carries a bare public key has no issuer and
    // serial, and asking for them gives E_NOT_FOUND.
    if (form == ORIGINATOR_PUBLIC_KEY) {
      Ref<IOriginatorPublicKey> key;
      ASSERT_EQ(E_OK, entry->GetOriginatorKey(key.out()));
      Ref<IAlgorithmIdentifier> algorithm;
      ASSERT_EQ(E_OK, key->GetAlgorithm(algorithm.out()));
      EXPECT_EQ("1.2.804.2.1.1.1.1.3.1.1", AlgorithmText(algorithm.get()));
      uint32_t bits = 0;
      ASSERT_EQ(E_OK, key->GetPublicKey(nullptr, &bits));
      // 431 bits round up to 54 whole octets, and the length is reported in bits: 54 * 8 = 432.
      EXPECT_EQ(54u * 8, bits) << "the compressed point of the 431-bit curve";
      Ref<IIssuerAndSerialNumber> none;
      EXPECT_EQ(E_NOT_FOUND, entry->GetOriginator(none.out()));
    } else {
      Ref<IIssuerAndSerialNumber> originator;
      ASSERT_EQ(E_OK, entry->GetOriginator(originator.out()));
      EXPECT_NE(std::u16string::npos, IssuerText(originator.get()).find(m.originatorIssuerPart));
      EXPECT_EQ(m.originatorSerial, SerialText(originator.get()));
    }
    uint32_t length = 0;
    // A null buffer asks for the length only. An absent ukm is reported by the result code, not as
    // length 0.
    EXPECT_EQ(m.ukm < 0 ? E_NOT_FOUND : E_OK, entry->GetUkm(nullptr, &length));
    if (m.ukm >= 0) EXPECT_EQ(static_cast<uint32_t>(m.ukm), length);

    // Key agreement 1.2.804.2.1.1.1.1.3.4 whose parameters name the key wrap 1.2.804.2.1.1.1.1.1.1.5.
    Ref<IAlgorithmIdentifier> keyAlgorithm;
    ASSERT_EQ(E_OK, entry->GetKeyEncryptionAlgorithm(keyAlgorithm.out()));
    EXPECT_EQ("1.2.804.2.1.1.1.1.3.4", AlgorithmText(keyAlgorithm.get()));
    // The parameters are themselves an algorithm identifier, so the class to read them with is
    // taken from the object at hand: its creator is passed to GetParametersAs.
    CreatorFn algorithmClass = nullptr;
    ASSERT_EQ(E_OK, keyAlgorithm.Query<IElement>(IID_ELEMENT)->GetCreator(&algorithmClass));
    Ref<IAlgorithmIdentifier> wrap;
    ASSERT_EQ(E_OK, keyAlgorithm->GetParametersAs(algorithmClass, 0, IID_ALGORITHM_IDENTIFIER, wrap.out_void()));
    EXPECT_EQ("1.2.804.2.1.1.1.1.1.1.5", AlgorithmText(wrap.get()));

    Ref<IRecipientEncryptedKey> key;
    ASSERT_EQ(E_OK, entry->GetRecipientEncryptedKey(key.out()));
    // The length tells the two formats apart: 44 octets here, 32 in the messages this module
    // encrypts with the reference host.
    ASSERT_EQ(E_OK, key->GetEncryptedKey(nullptr, &length));
    EXPECT_EQ(44u, length) << "the national wrap";
    Ref<IIssuerAndSerialNumber> rid;
    ASSERT_EQ(E_OK, key->GetRecipientId(rid.out()));
    EXPECT_NE(std::u16string::npos, IssuerText(rid.get()).find(m.recipientIssuerPart));
    EXPECT_EQ(m.recipientSerial, SerialText(rid.get()));

    Ref<IAlgorithmIdentifier> contentAlgorithm;
    ASSERT_EQ(E_OK, data->GetContentEncryptionAlgorithm(contentAlgorithm.out()));
    EXPECT_EQ("1.2.804.2.1.1.1.1.1.1.3", AlgorithmText(contentAlgorithm.get()));
    int32_t present = -1;
    ASSERT_EQ(E_OK, data->IsEncryptedContentPresent(&present));
    EXPECT_EQ(1, present);
    ASSERT_EQ(E_OK, data->GetEncryptedContent(nullptr, &length));
    if (m.encryptedContent != 0) EXPECT_EQ(m.encryptedContent, length);

    // The document's identity view: the recipient, then the originator when it is named so.
    int32_t units = 0, senderUnits = 0;
    uint8_t serial[20] = {};
    // With null text buffers only the lengths come back. For a public key originator the call
    // returns E_NOT_FOUND, yet the recipient's serial and length are filled in all the same, which
    // is why they are checked whatever rc is.
    uint32_t rc = message->GetRecipientIdentity(0, nullptr, &units, serial, nullptr, &senderUnits, nullptr);
    EXPECT_EQ(form == ORIGINATOR_PUBLIC_KEY ? E_NOT_FOUND : E_OK, rc);
    EXPECT_EQ(m.recipientSerial, Bytes(serial, serial + 20));
    EXPECT_GT(units, 1);

    // These are not in this library's format: read, not decrypted, and the host is not asked.
    TestHost recording;
    TestKey recipientKey;
    module_->SetHostServices(recording.services());
    std::u16string recipientIssuer = IssuerText(rid.get());
    Blob out = {0, nullptr};
    uint8_t senderPublic[76] = {};
    // The issuer and serial are those of the real entry, so the refusal is about the format and
    // not about a recipient that was not found, which would be E_NOT_FOUND.
    EXPECT_EQ(E_BAD_VALUE, message->Decrypt(nullptr, 0, recipientKey.key(), recipientIssuer.c_str(),
                                            m.recipientSerial.data(), senderPublic, 0, &out, nullptr, nullptr));
    EXPECT_EQ(nullptr, out.data);
    EXPECT_EQ(0, recording.unwrapCalls + recording.decryptCalls);
    EXPECT_EQ(0, recipientKey.recordCalls);
    // The recording host is local to this iteration; the module must let go of it before it is
    // destroyed.
    module_->SetHostServices(nullptr);
  }
}

// With the reference host.

TEST_F(EnvelopedMessageTest, TwoRecipientsDecryptAndNobodyElse) {
  ASSERT_TRUE(sender_.key && alice_.key && bob_.key && eve_.key);
  UseReferenceHost();
  Ref<IEnvelopedMessage> message = NewMessage();
  // A copy, because Encrypt takes octets it may change and content_ is const.
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
  // Recipients are complete only after this call, and the message is written out after it.
  ASSERT_EQ(E_OK, message->EndRecipients());
  Ref<IEnvelopedMessage> received = Received(message.get());

  // One ciphertext, two entries: the issuer and serial choose the entry whose wrapped key is used.
  for (const Person* p : {&alice_, &bob_}) {
    Bytes plain;
    ASSERT_EQ(E_OK, Decrypt(received.get(), *p, &plain));
    EXPECT_EQ(content_, plain);
  }
  // Eve is named by no entry; with Alice's identity her key unwraps nothing.
  EXPECT_EQ(E_NOT_FOUND, Decrypt(received.get(), eve_, nullptr));
  // The result code shows how far it got: Alice's identity finds her entry, so this is a failed
  // unwrap and not E_NOT_FOUND.
  EXPECT_EQ(E_HOST_FAILED, Decrypt(received.get(), alice_, nullptr, eve_.key.get()));
  // Nor does Alice's key with the wrong sender.
  Blob blob = {0, nullptr};
  EXPECT_EQ(E_HOST_FAILED, received->Decrypt(alice_.publicRecord, 1, alice_.key.get(), alice_.issuer.c_str(),
                                             alice_.serial.data(), eve_.publicRecord, 0, &blob, nullptr, nullptr));
  EXPECT_EQ(nullptr, blob.data);

  // One changed octet of a wrapped key, and that recipient can no longer decrypt.
  Ref<IEnvelopedData> data = received.Query<IEnvelopedData>(IID_ENVELOPED_DATA);
  Ref<IKeyAgreeRecipientInfo> entry;
  // Entries keep the order in which they were added, so index 1 is Bob's.
  ASSERT_EQ(E_OK, data->GetRecipient(1, entry.out()));
  Ref<IRecipientEncryptedKey> key;
  ASSERT_EQ(E_OK, entry->GetRecipientEncryptedKey(key.out()));
  Bytes wrapped(32);
  uint32_t length = 0;
  ASSERT_EQ(E_OK, key->GetEncryptedKey(wrapped.data(), &length));
  ASSERT_EQ(32u, length);
  wrapped[9] ^= 0x80;
  // The change is made in the loaded message itself, so no second round of writing and loading is
  // needed.
  ASSERT_EQ(E_OK, key->SetEncryptedKey(wrapped.data(), 32));
  EXPECT_EQ(E_HOST_FAILED, Decrypt(received.get(), bob_, nullptr));
  Bytes plain;
  // Alice's entry holds its own wrapped copy of the key, so damage to Bob's does not reach her.
  EXPECT_EQ(E_OK, Decrypt(received.get(), alice_, &plain));
  EXPECT_EQ(content_, plain);
}

// A recipient of the national test PKI: its certificate names it and gives its public record,
// its key comes from the PKCS #12 file.
struct TestPkiParty {
  std::u16string issuer;
  // Sized in advance because GetSerialNumber is given no length and writes into this buffer.
  Bytes serial = Bytes(20);
  CertificateKey certificateKey;
  std::unique_ptr<qvx_host::SigningKey> key;
  int32_t kind = 0;
};

// Both keys come from one PKCS #12 file, and each is paired with its certificate by public record.
// The signing key shares the sender's curve and can receive; the other cannot, which shows that a
// failed AddRecipient leaves the message usable.
TEST_F(EnvelopedMessageTest, RecipientsOfTheTestPkiWithTheirKeysAndCertificates) {
  bool found = false;
  Bytes p12 = ReadShared("fixtures/real/keys/test-diia.p12", &found);
  ASSERT_TRUE(found);
  qvx_host::Pkcs12Contents contents;
  const char password[] = "testpassword";
  // The length 12 leaves out the terminating zero of the 13-octet array.
  ASSERT_EQ(E_OK, qvx_host::OpenPkcs12(qvx_host::OctetView(p12.data(), p12.size()),
                                       qvx_host::OctetView(reinterpret_cast<const uint8_t*>(password), 12), &contents));
  ASSERT_EQ(2u, contents.keys.size());
  TestPkiParty parties[2];
  const char* files[2] = {"fixtures/real/certs/diia-test-sign.der", "fixtures/real/certs/diia-test-kep.der"};
  for (int i = 0; i < 2; ++i) {
    Ref<ICertificateDocument> certificate;
    ASSERT_EQ(E_OK, module_->CreateObject(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, certificate.out_void()));
    ASSERT_EQ(E_OK, LoadDocument(certificate.get(), ReadShared(files[i])));
    int32_t units = 0;
    ASSERT_EQ(E_OK, certificate->GetIssuer(nullptr, &units));
    parties[i].issuer.assign(static_cast<size_t>(units), u'\0');
    ASSERT_EQ(E_OK, certificate->GetIssuer(&parties[i].issuer[0], &units));
    parties[i].issuer.resize(std::char_traits<char16_t>::length(parties[i].issuer.c_str()));
    ASSERT_EQ(E_OK, certificate->GetSerialNumber(parties[i].serial.data()));
    ASSERT_TRUE(KeyOfCertificate(certificate.get(), &parties[i].certificateKey));
    // The key of the file whose public record is the certificate's.
    for (const qvx_host::Pkcs12Key& bag : contents.keys) {
      std::unique_ptr<qvx_host::SigningKey> key = qvx_host::KeyFromPrivateKeyInfo(bag.privateKeyInfo.view());
      uint8_t record[PUBLIC_RECORD_SIZE] = {};
      // The match is made on the computed public record, so the order of the keys in the file does
      // not matter. A key that cannot be built or gives no record is passed over.
      if (key && key->GetPublicRecord(record) == E_OK &&
          std::memcmp(record, parties[i].certificateKey.publicRecord, PUBLIC_RECORD_SIZE) == 0) {
        parties[i].key = std::move(key);
      }
    }
    // Names the certificate for which no key in the file matched.
    ASSERT_TRUE(parties[i].key) << files[i];
    ASSERT_EQ(E_OK, parties[i].key->GetKind(&parties[i].kind));
  }
  TestPkiParty& sign = parties[0];
  TestPkiParty& kep = parties[1];

  // The sender's key is on the 257-bit curve of the signing certificate.
  UseReferenceHost();
  // Key agreement needs both keys on one curve, so a difference here would make the AddRecipient
  // below fail for another reason than the one tested.
  ASSERT_EQ(sender_.kind, sign.kind);
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, message->AddRecipient(sign.certificateKey.publicRecord, sign.kind, sign.issuer.c_str(),
                                        sign.serial.data()));
  // The 431-bit key shares no curve with the sender's: the host cannot wrap for it, and no entry
  // is added.
  EXPECT_EQ(E_HOST_FAILED, message->AddRecipient(kep.certificateKey.publicRecord, kep.kind, kep.issuer.c_str(),
                                                 kep.serial.data()));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  int32_t count = 0;
  ASSERT_EQ(E_OK, message->GetRecipientCount(&count));
  // Three recipients were offered and one was refused, so two entries remain.
  EXPECT_EQ(2, count);

  Ref<IEnvelopedMessage> received = Received(message.get());
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, received->Decrypt(sign.certificateKey.publicRecord, 1, sign.key.get(), sign.issuer.c_str(),
                                    sign.serial.data(), sender_.publicRecord, 0, &blob, nullptr, nullptr));
  EXPECT_EQ(content_, Bytes(blob.data, blob.data + blob.length));
  module_->FreeBlob(&blob);
  // The other key of the same holder is not the recipient's.
  EXPECT_EQ(E_HOST_FAILED, received->Decrypt(nullptr, 0, kep.key.get(), sign.issuer.c_str(), sign.serial.data(),
                                             sender_.publicRecord, 0, &blob, nullptr, nullptr));
  // Under its own identity this key finds no entry at all, because its AddRecipient failed; hence
  // E_NOT_FOUND and not a failed unwrap.
  EXPECT_EQ(E_NOT_FOUND, received->Decrypt(nullptr, 0, kep.key.get(), kep.issuer.c_str(), kep.serial.data(),
                                           sender_.publicRecord, 0, &blob, nullptr, nullptr));
  Bytes plain;
  EXPECT_EQ(E_OK, Decrypt(received.get(), alice_, &plain));
  EXPECT_EQ(content_, plain);
}

// Content handled in pieces stays with the caller: it is encrypted and decrypted in place, and the
// message carries only what is needed to recover the key. Piece sizes differ between the two
// directions, so the result must not depend on where the cuts fall.
TEST_F(EnvelopedMessageTest, StreamsAndDetachedContentWithTheReferenceHost) {
  ASSERT_TRUE(sender_.key && alice_.key && bob_.key);
  UseReferenceHost();
  Bytes large(100000);
  // The first term repeats every 256 octets, the second shifts each such block by one: octet 0 is
  // 0 and octet 256 is 1. Pieces that are swapped or processed twice therefore show up in the
  // comparison.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  Ref<IEnvelopedMessage> message = NewMessage();
  ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, sender_.publicRecord, 1, sender_.kind, sender_.key.get(),
                                        sender_.issuer.c_str(), sender_.serial.data()));
  // Recipients may be added while the stream is open, as here, or after EncryptEnd, as Bob is
  // below.
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  Bytes ciphertext = large;
  // 100000 octets make 24 pieces of 4097 and a last one of 1672, which std::min cuts to size.
  for (size_t at = 0; at < ciphertext.size(); at += 4097) {
    Blob piece = {static_cast<uint32_t>(std::min<size_t>(4097, ciphertext.size() - at)), ciphertext.data() + at};
    ASSERT_EQ(E_OK, message->EncryptUpdate(&piece));
  }
  ASSERT_EQ(E_OK, message->EncryptEnd());
  ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  EXPECT_NE(large, ciphertext);
  Ref<IEnvelopedMessage> received = Received(message.get());

  // Alice decrypts the detached ciphertext in one call, Bob as a stream of other pieces.
  Bytes octets = ciphertext;
  // A blob that already points to octets supplies the detached ciphertext, unlike the empty one
  // used for content inside the message.
  Blob all = {static_cast<uint32_t>(octets.size()), octets.data()};
  ASSERT_EQ(E_OK, received->Decrypt(alice_.publicRecord, 1, alice_.key.get(), alice_.issuer.c_str(),
                                    alice_.serial.data(), sender_.publicRecord, 0, &all, nullptr, nullptr));
  // The same pointer comes back, so the plaintext replaced the ciphertext in the test's own
  // vector. There is nothing to release with FreeBlob.
  EXPECT_EQ(octets.data(), all.data);
  EXPECT_EQ(large, octets);
  // The vector now holds plaintext, so it is filled with the ciphertext again before Bob's turn.
  octets = ciphertext;
  ASSERT_EQ(E_OK, received->BeginDecrypt(bob_.publicRecord, 1, bob_.key.get(), bob_.issuer.c_str(), bob_.serial.data(),
                                         sender_.publicRecord, 0, nullptr, nullptr));
  for (size_t at = 0; at < octets.size(); at += 1000) {
    Blob piece = {static_cast<uint32_t>(std::min<size_t>(1000, octets.size() - at)), octets.data() + at};
    ASSERT_EQ(E_OK, received->DecryptUpdate(&piece));
  }
  ASSERT_EQ(E_OK, received->DecryptEnd());
  EXPECT_EQ(large, octets);

  // Detached in one call: the caller's octets are encrypted in place and the message holds none.
  Ref<IEnvelopedMessage> detached = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(detached.get(), &content, 1));
  ASSERT_EQ(E_OK, AddRecipient(detached.get(), alice_));
  ASSERT_EQ(E_OK, detached->EndRecipients());
  EXPECT_NE(content_, content);
  Ref<IEnvelopedData> data = detached.Query<IEnvelopedData>(IID_ENVELOPED_DATA);
  int32_t present = -1;
  ASSERT_EQ(E_OK, data->IsEncryptedContentPresent(&present));
  EXPECT_EQ(0, present);
  // The vector that Encrypt turned into ciphertext is passed back in and becomes the plaintext
  // again.
  Blob blob = {static_cast<uint32_t>(content.size()), content.data()};
  ASSERT_EQ(E_OK, Received(detached.get())->Decrypt(alice_.publicRecord, 1, alice_.key.get(), alice_.issuer.c_str(),
                                                    alice_.serial.data(), sender_.publicRecord, 0, &blob, nullptr,
                                                    nullptr));
  EXPECT_EQ(content_, content);
}

#ifndef _WIN32
// A second reader that shares no code with the module checks the encoding. It only prints the
// structure, so it needs neither keys nor knowledge of the algorithms. The test is skipped where
// the openssl command does not run.
TEST_F(EnvelopedMessageTest, OpensslReadsTheStructure) {
  ASSERT_TRUE(sender_.key && alice_.key && bob_.key);
  int status = 0;
  qvx_internal::RunCommand("openssl version >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "no openssl";
  UseReferenceHost();
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  // The command expects a ContentInfo, so the message goes to disk in its wrapped form.
  qvx_internal::BuildDirFile file(FileOf(message.get()));
  ASSERT_TRUE(file.ok());
  std::string out = qvx_internal::RunCommand("openssl cms -inform DER -cmsout -print -in " + file.path(), &status);
  EXPECT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("contentType: pkcs7-envelopedData (1.2.840.113549.1.7.3)")) << out;
  size_t first = out.find("d.kari:");
  ASSERT_NE(std::string::npos, first) << out;
  // The search resumes one character after the first match, so it can only find another entry.
  EXPECT_NE(std::string::npos, out.find("d.kari:", first + 1)) << "two key-agreement entries";
  EXPECT_NE(std::string::npos, out.find("CN=Quorvex Sender")) << out;
  EXPECT_NE(std::string::npos, out.find("CN=Alice")) << out;
  EXPECT_NE(std::string::npos, out.find("CN=Bob")) << out;
  // 97 and 98 are 0x61 and 0x62, the serials of Alice and Bob.
  EXPECT_NE(std::string::npos, out.find("serialNumber: 97")) << out;
  EXPECT_NE(std::string::npos, out.find("serialNumber: 98")) << out;
  EXPECT_NE(std::string::npos, out.find("1.3.6.1.4.1.99999.1.1.1.2")) << out;
  EXPECT_NE(std::string::npos, out.find("1.3.6.1.4.1.99999.1.1.1.3")) << out;
  // The type inside the encrypted content info, as passed to Encrypt, in contrast to the outer
  // type checked above.
  EXPECT_NE(std::string::npos, out.find("contentType: pkcs7-data (1.2.840.113549.1.7.1)")) << out;
}
#endif

// A key is protected, stored, loaded into a second container and opened again. The comparison is
// made on whole encoded documents, so the curve parameters must survive as well as the number
// itself.
TEST_F(EnvelopedMessageTest, AProtectedKeyOpensWithItsPasswordOnly) {
  ASSERT_TRUE(alice_.key);
  UseReferenceHost();
  Ref<IPrivateKeyDocument> key;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, key.out_void()));
  Ref<IDstu4145Params> params;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, params.out_void()));
  ASSERT_EQ(E_OK, params->SetNamedCurve(1, 6, nullptr));
  uint8_t d[PRIVATE_KEY_SIZE] = {};
  // Gives the 32 octets 0xA0 to 0xBF in ascending order, a pattern that is easy to search for in
  // the stored form.
  for (int i = 0; i < 32; ++i) d[i] = static_cast<uint8_t>(0xA0 ^ i);
  ASSERT_EQ(E_OK, key->SetPrivateKey(d, 256, params.get()));
  const Bytes plain = DocumentBytes(key.get());

  Ref<IProtectedKeyContainer> container;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_PROTECTED_KEY_CONTAINER, IID_PROTECTED_KEY_CONTAINER, container.out_void()));
  ASSERT_EQ(E_OK, container->Protect(key.get(), "testpassword"));
  Bytes stored = DocumentBytes(container.get());
  EXPECT_EQ(std::string::npos, ToHex(stored).find(ToHex(Bytes(d, d + 16)))) << "the key is not in the clear";

  // A separate container, so that opening depends on the stored octets alone.
  Ref<IProtectedKeyContainer> read;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_PROTECTED_KEY_CONTAINER, IID_PROTECTED_KEY_CONTAINER, read.out_void()));
  ASSERT_EQ(E_OK, LoadDocument(read.get(), stored));
  EXPECT_EQ(stored, DocumentBytes(read.get()));
  Ref<IPrivateKeyDocument> opened;
  ASSERT_EQ(E_OK, read->Unprotect("testpassword", opened.out()));
  EXPECT_EQ(plain, DocumentBytes(opened.get()));
  // A change of case in one letter or one added space is enough to be refused, and no key object
  // is handed out then.
  for (const char* other : {"testpassworD", "", "testpassword "}) {
    Ref<IPrivateKeyDocument> none;
    EXPECT_EQ(E_HOST_FAILED, read->Unprotect(other, none.out())) << other;
    EXPECT_FALSE(none);
  }
  // A changed octet of the ciphertext is caught too.
  stored[stored.size() - 5] ^= 0x01;
  // Loading still succeeds, since the structure around the changed octet is intact; the damage is
  // noticed only when the container is opened with the right password.
  ASSERT_EQ(E_OK, LoadDocument(read.get(), stored));
  Ref<IPrivateKeyDocument> none;
  EXPECT_EQ(E_HOST_FAILED, read->Unprotect("testpassword", none.out()));
}

// The parameter sets through the factory and the attribute and extension registries.

TEST_F(EnvelopedMessageTest, ParameterSetsAreRegisteredValues) {
  // One parameter set travels two ways, as an attribute of a private key and as an extension, and
  // must come back equal from both.
  Ref<IDomainParameterSet> set;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_DOMAIN_PARAMETER_SET, IID_DOMAIN_PARAMETER_SET, set.out_void()));
  // Both structures start out zeroed, because they are later compared whole, including members
  // that are not set here.
  CurveParams params = {};
  CurvePointAndOrder point = {};
  params.a = 1;
  params.m = 257;
  params.k1 = 12;
  params.form = 2;
  // A 257-bit value needs 33 octets. The three fields get separate ranges, 0x01 to 0x21, 0x80 to
  // 0xA0 and 0x40 to 0x60, so mixed-up fields cannot compare equal.
  for (int i = 0; i < 33; ++i) {
    params.b[i] = static_cast<uint8_t>(i + 1);
    point.point[i] = static_cast<uint8_t>(0x80 + i);
    point.order[i] = static_cast<uint8_t>(0x40 + i);
  }
  uint8_t box1[64], box2[64];
  // The boxes share no value: the first runs from 0 to 63, the second from 0xFF down to 0xC0, so
  // an exchange of the two is noticed.
  for (int i = 0; i < 64; ++i) {
    box1[i] = static_cast<uint8_t>(i);
    box2[i] = static_cast<uint8_t>(0xFF - i);
  }
  ASSERT_EQ(E_OK, set->SetParameterSet(&params, &point, box1, box2));
  Ref<ISBoxParameterSet> boxes;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_SBOX_PARAMETER_SET, IID_SBOX_PARAMETER_SET, boxes.out_void()));
  // Only the first octet of v32 is 9; the language fills the other 31 with zeros.
  uint8_t v8[8] = {1, 2, 3, 4, 5, 6, 7, 8}, v32[32] = {9};
  ASSERT_EQ(E_OK, boxes->SetValues(box2, v8, v32));

  Ref<IPrivateKeyDocument> key;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, key.out_void()));
  ASSERT_EQ(E_OK, key->SetDomainParametersAttribute(set.get()));
  ASSERT_EQ(E_OK, key->SetSBoxParametersAttribute(boxes.get()));
  Ref<IExtensions> extensions;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_EXTENSIONS, IID_EXTENSIONS, extensions.out_void()));
  ASSERT_EQ(E_OK, extensions->AddExtension(EXT_DOMAIN_PARAMETERS, 0, set.get()));

  Ref<IDomainParameterSet> fromAttribute, fromExtension;
  ASSERT_EQ(E_OK, key->GetDomainParametersAttribute(fromAttribute.out()));
  Ref<IExtensionDocument> extension;
  ASSERT_EQ(E_OK, extensions->GetExtension(0, extension.out()));
  // The caller names no type for the value; the extension has to produce an object that fits the
  // reference given here.
  ASSERT_EQ(E_OK, extension->GetTypedValue(fromExtension.out_void()));
  // The same checks run on both copies, so neither way may lose or reorder a field.
  for (IDomainParameterSet* read : {fromAttribute.get(), fromExtension.get()}) {
    CurveParams outParams;
    CurvePointAndOrder outPoint;
    uint8_t out1[64], out2[64];
    ASSERT_EQ(E_OK, read->GetParameterSet(&outParams, &outPoint, out1, out2));
    EXPECT_EQ(0, std::memcmp(&params, &outParams, sizeof params));
    EXPECT_EQ(0, std::memcmp(&point, &outPoint, sizeof point));
    EXPECT_EQ(0, std::memcmp(box1, out1, 64));
    EXPECT_EQ(0, std::memcmp(box2, out2, 64));
  }
  Ref<ISBoxParameterSet> readBoxes;
  ASSERT_EQ(E_OK, key->GetSBoxParametersAttribute(readBoxes.out()));
  uint8_t outBox[64], out8[8], out32[32];
  ASSERT_EQ(E_OK, readBoxes->GetValues(outBox, out8, out32));
  EXPECT_EQ(0, std::memcmp(box2, outBox, 64));
  EXPECT_EQ(0, std::memcmp(v8, out8, 8));
  EXPECT_EQ(0, std::memcmp(v32, out32, 32));
}

}  // namespace

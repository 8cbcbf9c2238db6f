// Enveloped data and the enveloped message with the recording test host: the structures' DER
// (recipient entries as [1], originators, ukm, keys, content parts, foreign originator forms
// and recipient kinds), what encryption, key wrapping and decryption hand the host, who can
// decrypt, and the failures that must leave no usable content key, no stream and no blob
// behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asn1/types/asn_secret_octet_string.h"
#include "cms/enveloped_message.h"
#include "frame/host_services.h"
#include "national/parameter_sets.h"
#include "support/der_build.h"
#include "support/internal.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_test::TestHost;
using qvx_test::TestKey;

namespace {

// Drives the enveloped message against a host that records its arguments and can be told to fail,
// so the tests see both the DER and what the host was asked. Control runs in a fixed order:
// Encrypt or BeginEncrypt sets up the content key, AddRecipient has it wrapped for one recipient
// at a time, EndRecipients closes that phase, and Decrypt or BeginDecrypt finds the entry by
// issuer and serial number before the host unwraps it. The fixture owns the host and the parties.
// Result fields on host and keys are shared state, so a test that sets one must reset it before
// expecting success.
const char kDataOid[] = "1.2.840.113549.1.7.1";

// The message calls take a serial number as a bare pointer without a length, so the buffer must
// have the full 20 octets that the tests also read back. SerialOf(2) is nineteen zeros and 02.
Bytes SerialOf(uint8_t last) {
  Bytes serial(20, 0);
  serial[19] = last;
  return serial;
}

// Someone messages are encrypted by or for: a key, a certificate identity and a public record.
struct Party {
  // One id feeds the serial number, the key's identity and the public record, so the three belong
  // together. A test that wants a mismatch passes another party's key under this identity.
  Party(uint8_t id, const char16_t* name) : issuer(name), serial(SerialOf(id)) {
    key.identity = id;
    publicRecord = TestKey::PublicRecordOf(id);
  }
  // Tests reach into the key to make its records fail and to count how often they were asked for.
  TestKey key;
  std::u16string issuer;
  Bytes serial;
  Bytes publicRecord;
};

template <class I>
std::string OidOf(I* object) {
  // Measures with a null buffer, then fills. The measured size is the text length plus 2: for the
  // 20 characters of kDataOid it is 22, so the 21-character string and its own terminator give
  // exactly 22 octets, and the resize trims back to 20. Sizes below 2 are turned away because n -
  // 2 would wrap around.
  uint32_t n = 0;
  if (object->GetContentType(nullptr, &n) != E_OK || n < 2) return "";
  std::string text(n - 1, '\0');
  object->GetContentType(&text[0], &n);
  text.resize(n - 2);
  return text;
}

// Uses the same measure-and-trim steps as OidOf. A failure comes back as an empty text, which then
// shows up as a mismatch in the caller's comparison.
std::string AlgorithmOf(IAlgorithmIdentifier* algorithm) {
  uint32_t n = 0;
  if (algorithm->GetAlgorithm(nullptr, &n) != E_OK || n < 2) return "";
  std::string text(n - 1, '\0');
  algorithm->GetAlgorithm(&text[0], &n);
  text.resize(n - 2);
  return text;
}

// What the test host's cipher makes of octets, asked of the host the way a library call asks.
QVX_FOREIGN_CALLS Bytes EncryptedByTheHost(TestHost& host, Bytes octets) {
  // Key and iv go in without values because the host fills them. The octets were taken by value,
  // so the in-place encryption changes this copy and not the caller's.
  uint8_t key[32], iv[8];
  uint8_t parameters[64] = {};
  host.services()->EncryptContent(octets.data(), static_cast<uint32_t>(octets.size()), parameters, key, iv);
  return octets;
}

// Copies the octets and leaves ownership alone: whoever holds the blob still has to free it. A
// null blob gives an empty result.
Bytes BlobBytes(const Blob& blob) { return blob.data ? Bytes(blob.data, blob.data + blob.length) : Bytes(); }

// Blocks of secret octets freed while a test watches: each must hold only zeros by then.
int g_freedBlocks = 0;
// Counts blocks, not octets: a block with several nonzero octets adds one.
int g_unwipedBlocks = 0;
// Installed as a plain function pointer, so it has no test object to report to and uses the two
// globals. It returns at the first nonzero octet, which keeps the count at one per block.
void WatchFree(const uint8_t* block, uint32_t size) {
  ++g_freedBlocks;
  for (uint32_t i = 0; i < size; ++i) {
    if (block[i] != 0) {
      ++g_unwipedBlocks;
      return;
    }
  }
}

// Puts the recording host in place around each test and supplies the parties and call helpers. The
// message calls take long argument lists in which the sender hardly varies, so the helpers leave a
// test to name just what it is about.
class Enveloped : public LiveCountTest {
 protected:
  // The services have to be in place before a message makes its first host call.
  void SetUp() override {
    LiveCountTest::SetUp();
    host::SetServices(host_.services());
  }
  // Messages are locals of the test body and are gone by now, so a stream still counted here is
  // one that neither a call nor a message's destruction ended.
  void TearDown() override {
    host::SetServices(nullptr);
    EXPECT_EQ(0, host_.openStreams) << "a stream was left open in the host";
    LiveCountTest::TearDown();
  }

  // The returned reference is what keeps the message alive; the local one on the element is
  // released on return.
  Ref<IEnvelopedMessage> NewMessage() {
    Ref<IElement> element(New<EnvelopedMessage>());
    return Query<IEnvelopedMessage>(element.get(), IID_ENVELOPED_MESSAGE);
  }
  // The blob points straight at the caller's octets, so with detached set to 1 they are
  // overwritten with ciphertext. Passing a key replaces the sender's key alone; public record,
  // issuer and serial number stay the sender's.
  uint32_t Encrypt(IEnvelopedMessage* message, Bytes* content, int32_t detached, TestKey* key = nullptr) {
    Blob blob = {static_cast<uint32_t>(content->size()), content->data()};
    return message->Encrypt(&blob, detached, kDataOid, sender_.publicRecord.data(), 1, 1,
                            (key ? key : &sender_.key)->key(), sender_.issuer.c_str(), sender_.serial.data());
  }
  // The default kind matches the one the Encrypt helper uses. Another kind is refused by the
  // message.
  uint32_t AddRecipient(IEnvelopedMessage* message, const Party& p, int32_t kind = 1) {
    return message->AddRecipient(p.publicRecord.data(), kind, p.issuer.c_str(), p.serial.data());
  }
  // Decrypts as p (or with another key under p's identity); the plaintext or the code.
  uint32_t Decrypt(IEnvelopedMessage* message, const Party& p, Bytes* out, TestKey* key = nullptr,
                   Blob* content = nullptr) {
    // Without a content blob the call starts from an empty one, and the plaintext comes back in
    // memory that this helper must free. With one, the caller's buffer is used and stays the
    // caller's.
    Blob own = {0, nullptr};
    Blob* blob = content ? content : &own;
    // The cast is needed because parties are passed as const while the key hands out a mutable
    // interface and counts its calls.
    uint32_t rc = message->Decrypt(nullptr, 0, (key ? key : const_cast<TestKey*>(&p.key))->key(), p.issuer.c_str(),
                                   p.serial.data(), sender_.publicRecord.data(), 0, blob, nullptr, nullptr);
    if (rc == E_OK && out) *out = BlobBytes(*blob);
    // Runs after the copy above and whatever the result was, so a buffer handed out is released on
    // failure too.
    if (content == nullptr && own.data != nullptr) std::free(own.data);
    return rc;
  }
  // Takes any interface of an object, since the element interface is queried from it.
  Bytes Der(IUnknown* object) {
    Ref<IElement> element = Query<IElement>(object, IID_ELEMENT);
    return Encoded(element.get());
  }
  // The message's first recipient entry.
  Ref<IKeyAgreeRecipientInfo> Entry(IEnvelopedMessage* message, int32_t index) {
    // Reports a failure with EXPECT because the fatal ASSERT macros need a function returning
    // void; the caller then gets an empty reference. The index counts from zero.
    Ref<IEnvelopedData> data = Query<IEnvelopedData>(message, IID_ENVELOPED_DATA);
    Ref<IKeyAgreeRecipientInfo> entry;
    EXPECT_EQ(E_OK, data->GetRecipient(index, entry.out()));
    return entry;
  }

  // Declared before the parties, so it is destroyed after them and their keys.
  TestHost host_;
  Party sender_{1, u"CN=Sender;C=UA"};
  Party alice_{2, u"CN=Alice;O=Test;C=UA"};
  Party bob_{3, u"CN=Bob;O=Test;C=UA"};
  // Is never added as a recipient; it stands for the outsider in the decryption tests.
  Party eve_{4, u"CN=Eve;C=UA"};
  // Fourteen octets, kept const because encryption may work in place: tests encrypt a copy and
  // compare against this.
  const Bytes content_ = Bytes({'S', 'e', 'c', 'r', 'e', 't', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'});
};

// Structures.

TEST_F(Enveloped, RecipientEntriesEncodeAsTaggedKeyAgreement) {
  // Builds one entry by hand and checks it by position at the start of the DER and by octet search
  // further in. The small names, serial numbers and keys keep the lengths in one octet, which the
  // fixed offsets rely on.
  Ref<IElement> data(New<EnvelopedData>());
  Ref<IEnvelopedData> enveloped = Query<IEnvelopedData>(data.get(), IID_ENVELOPED_DATA);
  Ref<IElement> entryElement(New<KeyAgreeRecipientInfo>());
  Ref<IKeyAgreeRecipientInfo> entry = Query<IKeyAgreeRecipientInfo>(entryElement.get(), IID_KEY_AGREE_RECIPIENT_INFO);
  Ref<IIssuerAndSerialNumber> originator;
  // A new entry already hands out its originator and algorithm, and both are filled in place
  // through the returned objects.
  ASSERT_EQ(E_OK, entry->GetOriginator(originator.out()));
  ASSERT_EQ(E_OK, originator->SetIssuer(u"CN=A"));
  ASSERT_EQ(E_OK, originator->SetSerialNumber(Hex("05").data(), 1));
  Ref<IAlgorithmIdentifier> algorithm;
  ASSERT_EQ(E_OK, entry->GetKeyEncryptionAlgorithm(algorithm.out()));
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.3"));
  // Two keys set one after the other: the entry holds the second.
  for (uint8_t k : {0x11, 0x22}) {
    Ref<IElement> keyElement(New<RecipientEncryptedKey>());
    Ref<IRecipientEncryptedKey> key = Query<IRecipientEncryptedKey>(keyElement.get(), IID_RECIPIENT_ENCRYPTED_KEY);
    Ref<IIssuerAndSerialNumber> rid;
    ASSERT_EQ(E_OK, key->GetRecipientId(rid.out()));
    ASSERT_EQ(E_OK, rid->SetIssuer(u"CN=B"));
    ASSERT_EQ(E_OK, rid->SetSerialNumber(Hex("07").data(), 1));
    // The setters keep copies: k and the temporary buffers used here are gone by the time the
    // structure is encoded.
    ASSERT_EQ(E_OK, key->SetEncryptedKey(&k, 1));
    ASSERT_EQ(E_OK, entry->SetRecipientEncryptedKey(key.get()));
  }
  // Something else is refused and the key stays.
  EXPECT_EQ(E_INVALID_ARG, entry->SetRecipientEncryptedKey(algorithm.get()));
  int32_t keys = 0;
  // Setting a key replaces the previous one, so the count stays at one after two calls.
  ASSERT_EQ(E_OK, entry->GetRecipientEncryptedKeyCount(&keys));
  EXPECT_EQ(1, keys);

  ASSERT_EQ(E_OK, entry->SetUkm(Hex("01 02 03").data(), 3));
  ASSERT_EQ(E_OK, enveloped->AddRecipient(entry.get()));
  ASSERT_EQ(E_OK, enveloped->SetContentType(kDataOid));
  Ref<IAlgorithmIdentifier> content;
  ASSERT_EQ(E_OK, enveloped->GetContentEncryptionAlgorithm(content.out()));
  ASSERT_EQ(E_OK, content->SetAlgorithm("1.2.4"));

  Bytes der = Encoded(data.get());
  // version 0, then the SET with one [1] entry: version 3, A0 { SEQUENCE }, A1 { OCTET STRING }.
  ASSERT_GT(der.size(), 12u);
  // Offset 2 skips the outer tag and its single length octet. The four octets compared are version
  // 0 and the tag of the recipient SET.
  EXPECT_EQ(ToHex(Hex("02 01 00 31")), ToHex(Bytes(der.begin() + 2, der.begin() + 6)));
  size_t entryAt = der[6] & 0x80 ? 9 : 7;
  EXPECT_EQ(0xA1, der[entryAt]) << ToHex(der);
  // Traced with the entry at 7: A1 is at 7, its length at 8, version 3 at 9 to 11, A0 at 12 with
  // its length at 13, and the originator's SEQUENCE at 14, which is entryAt + 7.
  EXPECT_EQ(ToHex(Hex("02 01 03 A0")), ToHex(Bytes(der.begin() + entryAt + 2, der.begin() + entryAt + 6)));
  EXPECT_EQ(0x30, der[entryAt + 7]);
  std::string hex = ToHex(der);
  EXPECT_NE(std::string::npos, hex.find(ToHex(Hex("A1 05 04 03 01 02 03")))) << hex;
  // The search pattern joins the recipient's serial number 7 to the key that follows it, so it
  // cannot match a stray 22 elsewhere.
  EXPECT_NE(std::string::npos, hex.find(ToHex(Hex("02 01 07 04 01 22")))) << "the second key";
  EXPECT_EQ(std::string::npos, hex.find(ToHex(Hex("02 01 07 04 01 11")))) << "not the first";

  ASSERT_EQ(E_OK, entry->RemoveUkm());
  uint32_t length = 0;
  // An absent ukm is reported as E_NOT_FOUND even by the measuring call, and the [1] around it
  // must vanish from the DER as well.
  EXPECT_EQ(E_NOT_FOUND, entry->GetUkm(nullptr, &length));
  EXPECT_EQ(std::string::npos, ToHex(Encoded(data.get())).find(ToHex(Hex("A1 05 04 03 01 02 03"))));
}

TEST_F(Enveloped, AddRecipientTakesKeyAgreementEntriesOnly) {
  Ref<IElement> data(New<EnvelopedData>());
  Ref<IEnvelopedData> enveloped = Query<IEnvelopedData>(data.get(), IID_ENVELOPED_DATA);
  Ref<IElement> other(New<RecipientEncryptedKey>());
  EXPECT_EQ(E_INVALID_ARG, enveloped->AddRecipient(other.get()));
  // Starts at a value that is not 0, so the check shows that the tag was read and that the refused
  // element was not given [1].
  TagWord tag = 0xFFFF;
  ASSERT_EQ(E_OK, other->GetTag(&tag));
  EXPECT_EQ(0u, tag) << "a refused element keeps its tag word";
  int32_t count = -1;
  ASSERT_EQ(E_OK, enveloped->GetRecipientCount(&count));
  EXPECT_EQ(0, count);
  // Without a recipient nothing encodes.
  ASSERT_EQ(E_OK, enveloped->SetContentType(kDataOid));
  // The recipient SET needs at least one entry. Encoding an empty one gives the same code as
  // decoding one.
  Encoded(data.get(), E_SIZE_CONSTRAINT);
}

// A message of this library's shape with one entry, in DER, from its parts.
Bytes EntryDer(const Bytes& originator, const Bytes& rest) {
  // The IMPLICIT [1] replaces the entry's SEQUENCE tag, while A0 is wrapped around the originator
  // as it stands. The rest must come in order: an optional ukm, the key-encryption algorithm, then
  // the keys.
  return Tlv(0xA1, Cat({Hex("02 01 03"), Tlv(0xA0, originator), rest}));
}
Bytes IssuerAndSerial(const char* cn, uint8_t serial) {
  std::string name(cn);
  Bytes rdn = Tlv(0x31, Tlv(0x30, Cat({Hex("06 03 55 04 03"), Tlv(0x0C, Bytes(name.begin(), name.end()))})));
  return Tlv(0x30, Cat({Tlv(0x30, rdn), Tlv(0x02, Bytes{serial})}));
}
// The two free slots are where optional parts belong: originator information between version and
// recipients, unprotected attributes after the content. The version is 2 here, unlike the 0 that
// this library writes, so a round trip must keep what was read.
Bytes EnvelopedDer(const Bytes& afterVersion, const Bytes& recipients, const Bytes& tail = {}) {
  Bytes contentInfo = Tlv(0x30, Cat({Hex("06 09 2A 86 48 86 F7 0D 01 07 01"), Hex("30 04 06 02 2A 03"),
                                     Hex("80 03 01 02 03")}));
  return Tlv(0x30, Cat({Hex("02 01 02"), afterVersion, Tlv(0x31, recipients), contentInfo, tail}));
}

// Decodes structures that the message class does not produce, requires the same octets back, and
// checks that the reported originator form agrees with the one getter that succeeds.
TEST_F(Enveloped, ForeignPartsAreReadAndWrittenBack) {
  const Bytes keys = Tlv(0x30, Tlv(0x30, Cat({IssuerAndSerial("B", 7), Tlv(0x04, Bytes(44, 0x5A))})));
  const Bytes keyAlgorithm = Hex("30 06 06 04 2A 03 04 05");
  const Bytes rest = Cat({keyAlgorithm, keys});
  // The BIT STRING has 0 unused bits and holds a nested OCTET STRING, 04 03 0A 0B 0C. The getter
  // is expected to return the three inner octets without that header.
  const Bytes originatorKey = Tlv(0xA1, Cat({Hex("30 04 06 02 2A 05"), Tlv(0x03, Cat({Hex("00 04 03"), Hex("0A 0B 0C")}))}));
  struct Case {
    const char* what;
    Bytes der;
    int32_t form;
  } cases[] = {
      {"issuer and serial", EnvelopedDer({}, EntryDer(IssuerAndSerial("A", 5), rest)), ORIGINATOR_ISSUER_AND_SERIAL_NUMBER},
      {"key identifier", EnvelopedDer({}, EntryDer(Tlv(0x80, Hex("01 02 03 04")), rest)), ORIGINATOR_KEY_IDENTIFIER},
      {"originator key", EnvelopedDer({}, EntryDer(originatorKey, rest)), ORIGINATOR_PUBLIC_KEY},
      {"ukm of 64 octets", EnvelopedDer({}, EntryDer(originatorKey, Cat({Tlv(0xA1, Tlv(0x04, Bytes(64, 3))), rest}))),
       ORIGINATOR_PUBLIC_KEY},
      {"originator info, RFC form", EnvelopedDer(Hex("A0 04 A0 02 30 00"), EntryDer(IssuerAndSerial("A", 5), rest)),
       ORIGINATOR_ISSUER_AND_SERIAL_NUMBER},
      {"originator info, untagged", EnvelopedDer(Hex("30 02 05 00"), EntryDer(IssuerAndSerial("A", 5), rest)),
       ORIGINATOR_ISSUER_AND_SERIAL_NUMBER},
      {"unprotected attributes",
       EnvelopedDer({}, EntryDer(IssuerAndSerial("A", 5), rest), Hex("A1 0A 30 08 06 02 2A 03 31 02 05 00")),
       ORIGINATOR_ISSUER_AND_SERIAL_NUMBER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> data(New<EnvelopedData>());
    ASSERT_EQ(E_OK, DecodeHex(data.get(), ToHex(c.der)));
    // Whatever was read, including optional parts that are not queried below, has to be written
    // back octet for octet.
    EXPECT_EQ(ToHex(c.der), ToHex(Encoded(data.get())));
    Ref<IEnvelopedData> enveloped = Query<IEnvelopedData>(data.get(), IID_ENVELOPED_DATA);
    Ref<IKeyAgreeRecipientInfo> entry;
    ASSERT_EQ(E_OK, enveloped->GetRecipient(0, entry.out()));
    int32_t form = -1;
    ASSERT_EQ(E_OK, entry->GetOriginatorForm(&form));
    EXPECT_EQ(c.form, form);
    Ref<IIssuerAndSerialNumber> originator;
    Ref<IOriginatorPublicKey> key;
    uint32_t length = 0;
    // One of the three getters succeeds for each form and the other two answer E_NOT_FOUND, so a
    // caller may branch on the form or just try them.
    EXPECT_EQ(form == ORIGINATOR_ISSUER_AND_SERIAL_NUMBER ? E_OK : E_NOT_FOUND, entry->GetOriginator(originator.out()));
    EXPECT_EQ(form == ORIGINATOR_PUBLIC_KEY ? E_OK : E_NOT_FOUND, entry->GetOriginatorKey(key.out()));
    EXPECT_EQ(form == ORIGINATOR_KEY_IDENTIFIER ? E_OK : E_NOT_FOUND, entry->GetOriginatorKeyIdentifier(nullptr, &length));
    if (key) {
      uint32_t bits = 0;
      ASSERT_EQ(E_OK, key->GetPublicKey(nullptr, &bits));
      // The length is in bits, so it is rounded up to whole octets: 24 bits give (24 + 7) / 8 = 3.
      Bytes point((bits + 7) / 8);
      ASSERT_EQ(E_OK, key->GetPublicKey(point.data(), &bits));
      EXPECT_EQ(Hex("0A 0B 0C"), point);
      Ref<IAlgorithmIdentifier> algorithm;
      ASSERT_EQ(E_OK, key->GetAlgorithm(algorithm.out()));
      EXPECT_EQ("1.2.5", AlgorithmOf(algorithm.get()));
    }
    Ref<IRecipientEncryptedKey> encryptedKey;
    ASSERT_EQ(E_OK, entry->GetRecipientEncryptedKey(encryptedKey.out()));
    ASSERT_EQ(E_OK, encryptedKey->GetEncryptedKey(nullptr, &length));
    // A wrapped key of 44 octets is fine as structure. The 32-octet rule is applied when
    // decrypting.
    EXPECT_EQ(44u, length);
  }
}

TEST_F(Enveloped, OtherRecipientKindsAndEmptySetsDoNotDecode) {
  const Bytes rest = Cat({Hex("30 06 06 04 2A 03 04 05"),
                          Tlv(0x30, Tlv(0x30, Cat({IssuerAndSerial("B", 7), Tlv(0x04, Bytes(32, 1))})))});
  // These are the contents of a well-formed key-agreement entry. The cases put them under
  // different tags, so the tag alone decides the refusal.
  const Bytes kari = Cat({Hex("02 01 03"), Tlv(0xA0, IssuerAndSerial("A", 5)), rest});
  struct Case {
    const char* what;
    Bytes recipients;
    uint32_t code;
  } cases[] = {
      {"key transport (untagged)", Tlv(0x30, kari), E_BAD_VALUE},
      {"[2] key encryption key", Tlv(0xA2, kari), E_BAD_VALUE},
      {"[3] password", Tlv(0xA3, kari), E_BAD_VALUE},
      {"[4] other", Tlv(0xA4, kari), E_BAD_VALUE},
      {"no recipient", {}, E_SIZE_CONSTRAINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> data(New<EnvelopedData>());
    // The failure comes from the decode itself, so one entry of another kind makes the whole
    // structure unreadable, not just that entry.
    EXPECT_EQ(c.code, DecodeHex(data.get(), ToHex(EnvelopedDer({}, c.recipients))));
  }
}

// Removing the content affects what is written, not what the object remembers: the presence flag
// drops to 0, the getter still answers, and a decode of the new encoding finds no content.
TEST_F(Enveloped, RemovedContentStaysReadableAndVersionStaysZero) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  Ref<IEnvelopedData> data = Query<IEnvelopedData>(message.get(), IID_ENVELOPED_DATA);
  ASSERT_EQ(E_OK, data->RemoveEncryptedContent());
  int32_t present = -1;
  ASSERT_EQ(E_OK, data->IsEncryptedContentPresent(&present));
  EXPECT_EQ(0, present);
  uint32_t length = 0;
  ASSERT_EQ(E_OK, data->GetEncryptedContent(nullptr, &length));
  EXPECT_EQ(content_.size(), length);
  // The decode shows the encryptedContentInfo with two parts and version 0.
  Bytes der = Der(message.get());
  // The message encodes as a bare EnvelopedData, so the plain structure can decode it directly.
  Ref<IElement> plain(New<EnvelopedData>());
  ASSERT_EQ(E_OK, DecodeHex(plain.get(), ToHex(der)));
  Ref<IEnvelopedData> read = Query<IEnvelopedData>(plain.get(), IID_ENVELOPED_DATA);
  ASSERT_EQ(E_OK, read->IsEncryptedContentPresent(&present));
  EXPECT_EQ(0, present);
  // Skips an outer header of either length form. For a first length octet of 82 hex two more
  // follow, so the version lies at offsets 4 to 6; in the short form it lies at 2 to 4.
  EXPECT_EQ(ToHex(Hex("02 01 00")), ToHex(Bytes(der.begin() + (der[1] & 0x80 ? 2 + (der[1] & 0x7F) : 2),
                                                    der.begin() + (der[1] & 0x80 ? 5 + (der[1] & 0x7F) : 5))));
}

// Encryption.

TEST_F(Enveloped, EncryptStoresTheCiphertextOrEncryptsInPlace) {
  // Runs both modes with the same checks. Attached content is stored in the message as ciphertext,
  // detached content replaces the caller's octets and is marked absent in the structure.
  for (int32_t detached : {0, 1}) {
    SCOPED_TRACE(detached);
    Ref<IEnvelopedMessage> message = NewMessage();
    Bytes content = content_;
    ASSERT_EQ(E_OK, Encrypt(message.get(), &content, detached));
    Ref<IEnvelopedData> data = Query<IEnvelopedData>(message.get(), IID_ENVELOPED_DATA);
    int32_t present = -1;
    ASSERT_EQ(E_OK, data->IsEncryptedContentPresent(&present));
    EXPECT_EQ(detached == 0 ? 1 : 0, present);
    // The host had the key's cipher parameters; the toy cipher is its own inverse.
    EXPECT_EQ(Bytes(64, 0xC1), host_.cipherParameters);
    // Comes after the check of the cipher parameters because this call hands the host a zeroed
    // parameter block of its own.
    Bytes expected = EncryptedByTheHost(host_, content_);
    if (detached == 0) {
      EXPECT_EQ(content_, content) << "the caller's octets are left alone";
      uint32_t length = 0;
      ASSERT_EQ(E_OK, data->GetEncryptedContent(nullptr, &length));
      Bytes stored(length);
      ASSERT_EQ(E_OK, data->GetEncryptedContent(stored.data(), &length));
      EXPECT_EQ(expected, stored);
    } else {
      EXPECT_EQ(expected, content) << "encrypted in place";
    }
    EXPECT_EQ(kDataOid, OidOf(data.get()));
    Ref<IAlgorithmIdentifier> algorithm;
    ASSERT_EQ(E_OK, data->GetContentEncryptionAlgorithm(algorithm.out()));
    EXPECT_EQ(kContentEncryptionOid, AlgorithmOf(algorithm.get()));
    Ref<IOctets8Parameters> iv;
    ASSERT_EQ(E_OK, algorithm->GetParametersAs(&Create<Octets8Parameters>, 0, IID_OCTETS8_PARAMETERS, iv.out_void()));
    Bytes ivOctets(8);
    ASSERT_EQ(E_OK, iv->GetOctets8(ivOctets.data()));
    // The recipient needs the host's initialisation value to decrypt, so it must travel in the
    // content algorithm's parameters.
    EXPECT_EQ(Bytes(host_.contentIv, host_.contentIv + 8), ivOctets);
    ASSERT_EQ(E_OK, message->EndRecipients());
  }
}

// Checks the host's arguments right after the first wrap, before a second one overwrites the
// records, and then reads both entries back.
TEST_F(Enveloped, EachRecipientGetsAnEntryOfItsOwn) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  // What the host wrapped with: the sender key's records, its public record, the recipient's.
  EXPECT_EQ(Bytes(64, 0xA9), host_.wrapAgreement);
  EXPECT_EQ(sender_.publicRecord, host_.wrapPublic);
  EXPECT_EQ(alice_.publicRecord, host_.wrapRecipient);
  // The first octet tells whose key was used: for the sender's identity 1 it is 40 xor 1, or 41
  // hex.
  EXPECT_EQ(0x40 ^ sender_.key.identity, host_.wrapKey[0]);
  EXPECT_EQ(0xD0, host_.wrapDomain[0]);
  ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
  EXPECT_TRUE(host_.startingVectorsZero);
  ASSERT_EQ(E_OK, message->EndRecipients());

  int32_t count = 0;
  ASSERT_EQ(E_OK, message->GetRecipientCount(&count));
  ASSERT_EQ(2, count);
  Bytes ukms[2];
  for (int32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Party& p = i == 0 ? alice_ : bob_;
    int32_t units = 0, senderUnits = 0;
    // The first call measures. Both name lengths are in 16-bit units, and the serial numbers may
    // be skipped by passing null.
    ASSERT_EQ(E_OK, message->GetRecipientIdentity(i, nullptr, &units, nullptr, nullptr, &senderUnits, nullptr));
    std::u16string rid(static_cast<size_t>(units), u'\0'), originator(static_cast<size_t>(senderUnits), u'\0');
    Bytes ridSerial(20), originatorSerial(20);
    ASSERT_EQ(E_OK, message->GetRecipientIdentity(i, &rid[0], &units, ridSerial.data(), &originator[0], &senderUnits,
                                                  originatorSerial.data()));
    EXPECT_EQ(p.serial, ridSerial);
    EXPECT_EQ(sender_.serial, originatorSerial);
    // Looks for the common name inside the text, so the test does not depend on how the rest of
    // the name is written out.
    EXPECT_NE(std::u16string::npos, rid.find(i == 0 ? u"Alice" : u"Bob"));
    EXPECT_NE(std::u16string::npos, originator.find(u"Sender"));

    Ref<IKeyAgreeRecipientInfo> entry = Entry(message.get(), i);
    uint32_t length = 0;
    ASSERT_EQ(E_OK, entry->GetUkm(nullptr, &length));
    ASSERT_EQ(8u, length);
    ukms[i].resize(8);
    ASSERT_EQ(E_OK, entry->GetUkm(ukms[i].data(), &length));
    Ref<IRecipientEncryptedKey> key;
    ASSERT_EQ(E_OK, entry->GetRecipientEncryptedKey(key.out()));
    ASSERT_EQ(E_OK, key->GetEncryptedKey(nullptr, &length));
    EXPECT_EQ(32u, length);
    Ref<IAlgorithmIdentifier> algorithm;
    ASSERT_EQ(E_OK, entry->GetKeyEncryptionAlgorithm(algorithm.out()));
    EXPECT_EQ(kPasswordProtectionOid, AlgorithmOf(algorithm.get()));
    Ref<IPasswordProtectionParameters> parameters;
    ASSERT_EQ(E_OK, algorithm->GetParametersAs(&Create<PasswordProtectionParameters>, 0,
                                               IID_PASSWORD_PROTECTION_PARAMETERS, parameters.out_void()));
    Bytes value4(4);
    // The second value is only measured, with a null buffer; its length must be reported as 0.
    ASSERT_EQ(E_OK, parameters->GetParameterValues(value4.data(), nullptr, &length));
    EXPECT_EQ(0u, length) << "an empty second value";
  }
  // The ukm is made anew for each entry, even though both wrap the same content key for the same
  // sender.
  EXPECT_NE(ukms[0], ukms[1]);
}

// Sends the message through its DER, so that what decrypts is what a recipient can read from the
// encoding and nothing held over in the encrypting object.
TEST_F(Enveloped, EveryRecipientDecryptsAndNobodyElse) {
  for (int32_t detached : {0, 1}) {
    SCOPED_TRACE(detached);
    Ref<IEnvelopedMessage> message = NewMessage();
    // Holds the plaintext at first. After a detached encryption it really is ciphertext; in the
    // attached case it stays as it was and the message carries the ciphertext.
    Bytes ciphertext = content_;
    ASSERT_EQ(E_OK, Encrypt(message.get(), &ciphertext, detached));
    ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
    ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
    ASSERT_EQ(E_OK, message->EndRecipients());
    // Through the encoding, as a recipient gets it.
    Bytes der = Der(message.get());
    Ref<IEnvelopedMessage> received = NewMessage();
    Blob encoded = {static_cast<uint32_t>(der.size()), der.data()};
    ASSERT_EQ(E_OK, received->SetEncoded(&encoded));
    for (const Party* p : {&alice_, &bob_}) {
      Bytes plain;
      if (detached == 0) {
        ASSERT_EQ(E_OK, Decrypt(received.get(), *p, &plain));
      } else {
        // Each recipient needs a fresh copy because decryption overwrites the octets.
        Bytes octets = ciphertext;
        Blob content = {static_cast<uint32_t>(octets.size()), octets.data()};
        ASSERT_EQ(E_OK, Decrypt(received.get(), *p, nullptr, nullptr, &content));
        EXPECT_EQ(octets.data(), content.data) << "decrypted in the caller's blob";
        plain = octets;
      }
      EXPECT_EQ(content_, plain);
      EXPECT_EQ(Bytes(64, 0xC1), host_.cipherParameters);
      EXPECT_EQ(p->publicRecord.size(), 76u);
      // The sender's public record reaches the host from the caller's argument; the sender's
      // certificate is not part of this message.
      EXPECT_EQ(sender_.publicRecord, host_.unwrapSender);
    }
    // Nobody else: an identity no entry names, and a key other than the recipient's.
    Bytes octets = ciphertext;
    Blob content = {static_cast<uint32_t>(octets.size()), octets.data()};
    // Copies the pointer and the length, not the octets, so the checks below compare the blob's
    // fields.
    const Blob before = content;
    // The two failures come from different stages: an unknown identity stops at the search for an
    // entry, while the wrong key finds the entry and fails in the host's unwrap.
    EXPECT_EQ(E_NOT_FOUND, Decrypt(received.get(), eve_, nullptr, nullptr, &content));
    EXPECT_EQ(E_HOST_FAILED, Decrypt(received.get(), alice_, nullptr, &eve_.key, &content));
    EXPECT_EQ(before.data, content.data) << "the caller's blob is left as it came";
    EXPECT_EQ(before.length, content.length);
  }
}

// The key object is the message's own, so changing it changes what the next decryption reads, even
// after EndRecipients.
TEST_F(Enveloped, OneChangedOctetOfTheWrappedKeyIsRefused) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  Ref<IRecipientEncryptedKey> key;
  ASSERT_EQ(E_OK, Entry(message.get(), 0)->GetRecipientEncryptedKey(key.out()));
  Bytes wrapped(32);
  // The length comes out, it does not go in as a capacity. The buffer must already have room for
  // the 32 octets.
  uint32_t length = 0;
  ASSERT_EQ(E_OK, key->GetEncryptedKey(wrapped.data(), &length));
  // Tries the first octet, one in the middle and the last, so a check covering part of the wrapped
  // key would be noticed.
  for (size_t at : {size_t{0}, size_t{17}, size_t{31}}) {
    Bytes changed = wrapped;
    changed[at] ^= 0x01;
    ASSERT_EQ(E_OK, key->SetEncryptedKey(changed.data(), 32));
    Blob out = {0, nullptr};
    EXPECT_EQ(E_HOST_FAILED, message->Decrypt(nullptr, 0, alice_.key.key(), alice_.issuer.c_str(), alice_.serial.data(),
                                              sender_.publicRecord.data(), 0, &out, nullptr, nullptr));
    EXPECT_EQ(nullptr, out.data);
  }
  // Putting the old octets back shows that the change alone caused the refusals and that failed
  // decryptions leave the message usable.
  ASSERT_EQ(E_OK, key->SetEncryptedKey(wrapped.data(), 32));
  Bytes plain;
  ASSERT_EQ(E_OK, Decrypt(message.get(), alice_, &plain));
  EXPECT_EQ(content_, plain);
}

TEST_F(Enveloped, ARecipientIsFoundByAnyTextNamingItsIssuer) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  Party reordered = alice_;
  // The same three attributes in reverse order. The match has to compare names, not the text they
  // were given in.
  reordered.issuer = u"C=UA;O=Test;CN=Alice";
  Bytes plain;
  EXPECT_EQ(E_OK, Decrypt(message.get(), reordered, &plain));
  Party otherSerial = alice_;
  // Changes a leading zero octet, so a comparison that looked at the last octets alone would
  // wrongly find the entry.
  otherSerial.serial[0] = 0x01;
  EXPECT_EQ(E_NOT_FOUND, Decrypt(message.get(), otherSerial, &plain));
  message->EndRecipients();
}

// Failures of encryption leave no key to wrap.

TEST_F(Enveloped, AFailedEncryptionLeavesNoKeyForRecipients) {
  // Each case picks one point of failure. A host failure is named by a pointer to the result field
  // to set, which is null when the failure lies in the key or the arguments; the key's own code is
  // expected back unchanged.
  struct Case {
    const char* what;
    uint32_t TestHost::*hostResult;
    uint32_t keyResult;
    const char* contentType;
    const char16_t* issuer;
    bool stream;
    uint32_t code;
  } cases[] = {
      {"the key's records", nullptr, 0x77, kDataOid, u"CN=Sender", false, 0x77},
      {"the host's encryption", &TestHost::encryptResult, 0, kDataOid, u"CN=Sender", false, E_HOST_FAILED},
      {"a content type that is no OID", nullptr, 0, "not an oid", u"CN=Sender", false, E_INVALID_ARG},
      {"a sender that is no name", nullptr, 0, kDataOid, u"CN=Sender;C=U@", false, E_INVALID_ARG},
      {"the key's records, streaming", nullptr, 0x77, kDataOid, u"CN=Sender", true, 0x77},
      {"the host's stream", &TestHost::encryptResult, 0, kDataOid, u"CN=Sender", true, E_HOST_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IEnvelopedMessage> message = NewMessage();
    // A first encryption that worked, then the one that fails: its key must not be wrapped.
    Bytes content = content_;
    // Without this first success there would be no earlier content key, and the refusal below
    // would prove nothing about a leftover one.
    ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
    TestHost& h = host_;
    if (c.hostResult) h.*c.hostResult = 1;
    // A separate key with the sender's identity is made to fail, so sender_ stays intact for the
    // next case.
    TestKey key;
    key.identity = sender_.key.identity;
    key.recordsResult = c.keyResult;
    Blob blob = {static_cast<uint32_t>(content.size()), content.data()};
    uint32_t rc = c.stream ? message->BeginEncrypt(c.contentType, nullptr, 0, 1, key.key(), c.issuer, sender_.serial.data())
                           : message->Encrypt(&blob, 0, c.contentType, nullptr, 0, 1, key.key(), c.issuer,
                                              sender_.serial.data());
    EXPECT_EQ(c.code, rc);
    // The host works again before a recipient is tried, so the refusal must come from the
    // message's state.
    if (c.hostResult) h.*c.hostResult = 0;
    int wraps = host_.wrapCalls;
    EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), alice_));
    EXPECT_EQ(wraps, host_.wrapCalls) << "nothing was wrapped";
    EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptUpdate(&blob));
    // Asks the concrete class directly, so the state is checked as well as the refusals it leads
    // to.
    EXPECT_FALSE(static_cast<EnvelopedMessage*>(message.get())->TakesRecipients());
  }
}

// Walks one message through the states in which AddRecipient is allowed or refused. Outside an
// encryption the answer is E_UNKNOWN_TYPE; a bad argument inside one is E_INVALID_ARG.
TEST_F(Enveloped, RecipientsOnlyBetweenEncryptionAndTheirEnd) {
  Ref<IEnvelopedMessage> message = NewMessage();
  EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), alice_));
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  // A kind other than the encryption's adds nothing and calls nobody.
  EXPECT_EQ(E_INVALID_ARG, AddRecipient(message.get(), alice_, 0));
  EXPECT_EQ(E_INVALID_ARG, message->AddRecipient(nullptr, 1, alice_.issuer.c_str(), alice_.serial.data()));
  EXPECT_EQ(E_INVALID_ARG, message->AddRecipient(alice_.publicRecord.data(), 1, u"C=U@", alice_.serial.data()));
  host_.wrapResult = 1;
  // A failed wrap adds no entry but does not end the encryption: the same call succeeds a few
  // lines on.
  EXPECT_EQ(E_HOST_FAILED, AddRecipient(message.get(), alice_));
  host_.wrapResult = 0;
  int32_t count = -1;
  ASSERT_EQ(E_OK, message->GetRecipientCount(&count));
  EXPECT_EQ(0, count);
  // The one call is the failed wrap. The three refused argument sets before it did not reach the
  // host.
  EXPECT_EQ(1, host_.wrapCalls);
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), bob_));
  // A decode ends an encryption too.
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  Bytes der = Der(message.get());
  Blob blob = {static_cast<uint32_t>(der.size()), der.data()};
  ASSERT_EQ(E_OK, message->SetEncoded(&blob));
  EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), bob_));
  // A new encryption drops the entries of the last one: they wrap another key.
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, message->GetRecipientCount(&count));
  EXPECT_EQ(0, count);
  ASSERT_EQ(E_OK, message->EndRecipients());
}

TEST_F(Enveloped, ThePlaintextCopyIsWipedWhenTheHostFails) {
  // The counters are global, so they are cleared before the observer goes in.
  g_freedBlocks = g_unwipedBlocks = 0;
  SecretOctets::SetFreeObserver(&WatchFree);
  {
    Ref<IEnvelopedMessage> message = NewMessage();
    Bytes content(100, 0x42);
    host_.encryptResult = 1;
    EXPECT_EQ(E_HOST_FAILED, Encrypt(message.get(), &content, 0));
    host_.encryptResult = 0;
    ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
    // The message goes out of scope next, inside the block, so that memory it frees on destruction
    // is still observed.
    message->EndRecipients();
  }
  SecretOctets::SetFreeObserver(nullptr);
  // Two encryptions, one failing and one working, give two freed blocks. The count also shows that
  // the observer ran at all; otherwise zero unwiped blocks would mean nothing.
  EXPECT_EQ(2, g_freedBlocks);
  EXPECT_EQ(0, g_unwipedBlocks);
}

// Decryption checks the algorithms and sizes of this library's format before the host is asked.

TEST_F(Enveloped, DecryptionTakesOnlyThisLibrarysFormat) {
  // Each case starts from a message that would decrypt and spoils one part of it. The lambdas
  // capture nothing, which lets them be stored as plain function pointers.
  struct Case {
    const char* what;
    void (*change)(IKeyAgreeRecipientInfo* entry, IEnvelopedData* data);
  } cases[] = {
      {"another key-encryption algorithm",
       [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) {
         Ref<IAlgorithmIdentifier> a;
         entry->GetKeyEncryptionAlgorithm(a.out());
         a->SetAlgorithm("1.2.804.2.1.1.1.1.3.4");
       }},
      {"a key-encryption algorithm text that only starts alike",
       [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) {
         Ref<IAlgorithmIdentifier> a;
         entry->GetKeyEncryptionAlgorithm(a.out());
         a->SetAlgorithm("1.3.6.1.4.1.99999.1.1.1.2.1");
       }},
      {"key-wrap parameters missing",
       [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) {
         Ref<IAlgorithmIdentifier> a;
         entry->GetKeyEncryptionAlgorithm(a.out());
         a->RemoveParameters();
       }},
      {"a ukm of 7", [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) { entry->SetUkm(Bytes(7, 1).data(), 7); }},
      {"no ukm", [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) { entry->RemoveUkm(); }},
      {"a wrapped key of 44",
       [](IKeyAgreeRecipientInfo* entry, IEnvelopedData*) {
         // The structure accepts a 44-octet key, as the decoding test shows; decryption takes 32.
         Ref<IRecipientEncryptedKey> k;
         entry->GetRecipientEncryptedKey(k.out());
         k->SetEncryptedKey(Bytes(44, 1).data(), 44);
       }},
      {"another content algorithm",
       [](IKeyAgreeRecipientInfo*, IEnvelopedData* data) {
         Ref<IAlgorithmIdentifier> a;
         data->GetContentEncryptionAlgorithm(a.out());
         a->SetAlgorithm("1.2.804.2.1.1.1.1.1.1.3");
       }},
      {"an initialisation value of 32",
       [](IKeyAgreeRecipientInfo*, IEnvelopedData* data) {
         Ref<IAlgorithmIdentifier> a;
         data->GetContentEncryptionAlgorithm(a.out());
         // Builds the parameters by hand as a SEQUENCE of one OCTET STRING with 32 octets, where
         // this library writes 8.
         Ref<IElement> iv(New<AsnSequence>());
         Ref<IComponents> parts = Query<IComponents>(iv.get(), IID_SEQUENCE);
         Ref<IElement> octets(New<AsnOctetString>());
         Query<IOctetString>(octets.get(), IID_OCTET_STRING)->SetBytes(Bytes(32, 1).data(), 32);
         parts->AddComponent(octets.get(), 0);
         a->SetParametersFrom(iv.get());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IEnvelopedMessage> message = NewMessage();
    Bytes content = content_;
    ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
    ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
    ASSERT_EQ(E_OK, message->EndRecipients());
    Ref<IEnvelopedData> data = Query<IEnvelopedData>(message.get(), IID_ENVELOPED_DATA);
    c.change(Entry(message.get(), 0).get(), data.get());
    // The counts are taken after the message is built, since encryption may have used the host and
    // the keys too.
    int unwraps = host_.unwrapCalls, records = alice_.key.recordCalls;
    Blob out = {0, nullptr};
    EXPECT_EQ(E_BAD_VALUE, message->Decrypt(nullptr, 0, alice_.key.key(), alice_.issuer.c_str(), alice_.serial.data(),
                                            sender_.publicRecord.data(), 0, &out, nullptr, nullptr));
    EXPECT_EQ(nullptr, out.data);
    EXPECT_EQ(unwraps, host_.unwrapCalls) << "the host is not asked";
    EXPECT_EQ(records, alice_.key.recordCalls) << "nor the key";
  }
}

TEST_F(Enveloped, FailedDecryptionLeavesTheCallersBlob) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes content = content_;
  ASSERT_EQ(E_OK, Encrypt(message.get(), &content, 0));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  // Stands for memory that belongs to the caller. Its content does not matter, but a failed call
  // must neither free nor replace it.
  uint8_t mine[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    uint32_t TestHost::*result;
    uint32_t keyResult;
    uint32_t code;
  } cases[] = {
      {"the host's unwrap", &TestHost::unwrapResult, 0, E_HOST_FAILED},
      {"the host's decryption", &TestHost::decryptResult, 0, E_HOST_FAILED},
      {"the key's records", nullptr, 0x66, 0x66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The failure is set for one case and taken back at its end, so that each case meets a host
    // and key that otherwise work.
    if (c.result) host_.*c.result = 1;
    alice_.key.recordsResult = c.keyResult;
    Blob blob = {4, mine};
    EXPECT_EQ(c.code, Decrypt(message.get(), alice_, nullptr, nullptr, &blob));
    EXPECT_EQ(mine, blob.data);
    EXPECT_EQ(4u, blob.length);
    if (c.result) host_.*c.result = 0;
    alice_.key.recordsResult = 0;
  }
  // A message whose content travels apart decrypts the caller's octets.
  Bytes plain;
  uint32_t n = 0;
  char type[32] = {};
  Blob blob = {0, nullptr};
  // The failures above did not use the message up. The blob goes in empty, so the plaintext comes
  // back in memory the test has to free, and the content type is written as a terminated text: 22
  // octets, which fit the 32 of type.
  ASSERT_EQ(E_OK, message->Decrypt(nullptr, 0, alice_.key.key(), alice_.issuer.c_str(), alice_.serial.data(),
                                   sender_.publicRecord.data(), 0, &blob, type, &n));
  EXPECT_STREQ(kDataOid, type);
  EXPECT_EQ(content_, BlobBytes(blob));
  std::free(blob.data);
}

// Streams.

TEST_F(Enveloped, StreamsEncryptAndDecryptInPieces) {
  Ref<IEnvelopedMessage> message = NewMessage();
  ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, nullptr, 0, 1, sender_.key.key(), sender_.issuer.c_str(),
                                        sender_.serial.data()));
  EXPECT_EQ(1u, host_.beginOne);
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  Bytes octets = content_;
  // Cuts the 14 octets into 5 and 9. Both blobs point into the same buffer, which turns into
  // ciphertext in place.
  Blob first = {5, octets.data()}, rest = {static_cast<uint32_t>(octets.size() - 5), octets.data() + 5};
  ASSERT_EQ(E_OK, message->EncryptUpdate(&first));
  ASSERT_EQ(E_OK, message->EncryptUpdate(&rest));
  ASSERT_EQ(E_OK, message->EncryptEnd());
  // The stream ends once: a second end finds none open. The content key outlives it, though, as
  // the next recipient shows.
  EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptEnd());
  // Recipients may follow the content.
  ASSERT_EQ(E_OK, AddRecipient(message.get(), bob_));
  ASSERT_EQ(E_OK, message->EndRecipients());
  Ref<IEnvelopedData> data = Query<IEnvelopedData>(message.get(), IID_ENVELOPED_DATA);
  int32_t present = -1;
  ASSERT_EQ(E_OK, data->IsEncryptedContentPresent(&present));
  EXPECT_EQ(0, present) << "streamed content is never stored";

  for (Party* p : {&alice_, &bob_}) {
    // A copy for each recipient, because the pieces are decrypted in place and the ciphertext is
    // needed again.
    Bytes piece = octets;
    uint32_t n = 0;
    // With a null text buffer the content type is just measured: 20 characters plus 2.
    ASSERT_EQ(E_OK, message->BeginDecrypt(nullptr, 0, p->key.key(), p->issuer.c_str(), p->serial.data(),
                                          sender_.publicRecord.data(), 0, nullptr, &n));
    EXPECT_EQ(std::strlen(kDataOid) + 2, n) << "measured";
    // Cuts at 3 where encryption cut at 5, so the pieces need not match those of the sender.
    Blob a = {3, piece.data()}, b = {static_cast<uint32_t>(piece.size() - 3), piece.data() + 3};
    ASSERT_EQ(E_OK, message->DecryptUpdate(&a));
    ASSERT_EQ(E_OK, message->DecryptUpdate(&b));
    ASSERT_EQ(E_OK, message->DecryptEnd());
    EXPECT_EQ(content_, piece);
  }
}

// A message holds one stream that either encrypts or decrypts. An operation of the other kind is
// refused without disturbing it: the encryption goes on working after the wrong calls.
TEST_F(Enveloped, StreamOperationsNeedAStreamOfTheirKind) {
  Ref<IEnvelopedMessage> message = NewMessage();
  Bytes octets = content_;
  Blob blob = {static_cast<uint32_t>(octets.size()), octets.data()};
  EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptUpdate(&blob));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptEnd());
  EXPECT_EQ(E_UNKNOWN_TYPE, message->DecryptUpdate(&blob));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->DecryptEnd());
  EXPECT_EQ(0, host_.updateCalls + host_.endCalls) << "the host never sees a state that was not begun";

  ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, nullptr, 0, 1, sender_.key.key(), sender_.issuer.c_str(),
                                        sender_.serial.data()));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->DecryptUpdate(&blob));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->DecryptEnd());
  // A null blob is an argument error and leaves the stream open, as the next update proves.
  EXPECT_EQ(E_INVALID_ARG, message->EncryptUpdate(nullptr));
  ASSERT_EQ(E_OK, message->EncryptUpdate(&blob));
  ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
  ASSERT_EQ(E_OK, message->EncryptEnd());
  ASSERT_EQ(E_OK, message->EndRecipients());

  // The content type is optional on the way out, so both of its pointers may be null.
  ASSERT_EQ(E_OK, message->BeginDecrypt(nullptr, 0, alice_.key.key(), alice_.issuer.c_str(), alice_.serial.data(),
                                        sender_.publicRecord.data(), 0, nullptr, nullptr));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptUpdate(&blob));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->EncryptEnd());
  // A failed update ends the stream in the host.
  host_.updateResult = 1;
  EXPECT_EQ(E_HOST_FAILED, message->DecryptUpdate(&blob));
  host_.updateResult = 0;
  EXPECT_EQ(0, host_.openStreams);
  // The host would accept updates again here; the refusal shows that the message itself let go of
  // the stream.
  EXPECT_EQ(E_UNKNOWN_TYPE, message->DecryptUpdate(&blob));
}

TEST_F(Enveloped, StreamsLeftOpenAreEndedInTheHost) {
  {
    Ref<IEnvelopedMessage> message = NewMessage();
    ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, nullptr, 0, 1, sender_.key.key(), sender_.issuer.c_str(),
                                          sender_.serial.data()));
    // The entry is needed for the decryption stream below, which has to find alice's wrapped key
    // in this same message.
    ASSERT_EQ(E_OK, AddRecipient(message.get(), alice_));
    EXPECT_EQ(1, host_.openStreams);
    // A decryption stream replaces the encryption stream, and the encryption with it.
    ASSERT_EQ(E_OK, message->BeginDecrypt(nullptr, 0, alice_.key.key(), alice_.issuer.c_str(), alice_.serial.data(),
                                          sender_.publicRecord.data(), 0, nullptr, nullptr));
    // The count stays at 1, not 2: the old stream was ended when the new one began.
    EXPECT_EQ(1, host_.openStreams);
    // Recipients are refused from here on because the encryption went with its stream.
    EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), bob_));
  }
  EXPECT_EQ(0, host_.openStreams) << "destroying the message ended its stream";
  {
    Ref<IEnvelopedMessage> message = NewMessage();
    ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, nullptr, 0, 1, sender_.key.key(), sender_.issuer.c_str(),
                                          sender_.serial.data()));
    ASSERT_EQ(E_OK, message->BeginEncrypt(kDataOid, nullptr, 0, 1, sender_.key.key(), sender_.issuer.c_str(),
                                          sender_.serial.data()));
    // Beginning a second encryption ends the first stream too, so one is open after two begins.
    EXPECT_EQ(1, host_.openStreams);
    // A failed end leaves no key either.
    host_.endResult = 1;
    // The host reports a failure at the end, yet the stream must count as closed; TearDown checks
    // for that.
    EXPECT_EQ(E_HOST_FAILED, message->EncryptEnd());
    host_.endResult = 0;
    EXPECT_EQ(E_UNKNOWN_TYPE, AddRecipient(message.get(), alice_));
  }
}

}  // namespace

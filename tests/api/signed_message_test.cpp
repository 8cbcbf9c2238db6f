// The signed message as a host uses it (factory key 0x1324) with the reference host: the real
// national messages read, written back unchanged and verified with their signers'
// certificates; messages signed here in one call and as streams, with and without signed
// attributes, in both attribute forms, by several signers, carrying certificates and a
// time-stamp token, read by independent decoders; and the failures that must leave the message
// as it was.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvx_host/reference_host.h"
#include "support/certificate_key.h"
#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

// Object identifiers in dotted text, the form in which the signing calls take them and the getters
// return them. The same values also stand as DER octets or literals further down, so an identifier
// changed here has to change there too.
const char kDataOid[] = "1.2.840.113549.1.7.1";
const char kSignedDataOid[] = "1.2.840.113549.1.7.2";
const char kContentTypeOid[] = "1.2.840.113549.1.9.3";
const char kMessageDigestOid[] = "1.2.840.113549.1.9.4";
const char kSigningTimeOid[] = "1.2.840.113549.1.9.5";
const char kTimeStampTokenOid[] = "1.2.840.113549.1.9.16.2.14";
const char kContentTimeStampOid[] = "1.2.840.113549.1.9.16.2.20";
const char kSigningCertificateV2Oid[] = "1.2.840.113549.1.9.16.2.47";
const char kTstInfoOid[] = "1.2.840.113549.1.9.16.1.4";

// A signer's identity as the message names it.
struct Identity {
  std::u16string issuer;
  Bytes serial;  // 20 octets
  // The pointer reaches into the vector, so it lasts only while this Identity lives and its serial
  // is not resized. The library takes the serial without a length, which is why it must hold the
  // full 20 octets.
  const uint8_t* Serial() const { return serial.data(); }
};

// Builds a serial of full width from its two end octets: SerialOf(3, 0x80) gives 80, eighteen zero
// octets and 03. With the default first octet the serial is a small number behind leading zeros,
// with 0x80 it fills the whole width.
Bytes SerialOf(uint8_t last, uint8_t first = 0x00) {
  Bytes serial(20, 0);
  serial[0] = first;
  serial[19] = last;
  return serial;
}

// Measures with a null buffer first, then fills a buffer of the reported length. That length
// counts more than the characters of the name, so the text is cut at its first NUL; without the
// cut, a comparison with a name of another origin would fail on the trailing zeros.
std::u16string CertificateIssuer(ICertificateDocument* certificate) {
  int32_t length = 0;
  EXPECT_EQ(E_OK, certificate->GetIssuer(nullptr, &length));
  std::u16string text(static_cast<size_t>(length), u'\0');
  EXPECT_EQ(E_OK, certificate->GetIssuer(&text[0], &length));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// The getter takes no size, so the buffer must have room for 20 octets. Serials are compared
// whole, leading zeros included, which makes this fit Identity::serial.
Bytes CertificateSerial(ICertificateDocument* certificate) {
  Bytes serial(20, 0);
  EXPECT_EQ(E_OK, certificate->GetSerialNumber(serial.data()));
  return serial;
}

// Reads an identifier through any getter of the measure-then-fill kind. The reported size counts
// two places beyond the text: for the 20 characters of kDataOid it is 22, the buffer gets 21
// characters plus the string's own terminator, and the result is cut back to 20. A failing call or
// a size below 2 gives an empty string, which equals none of the identifiers above.
std::string OidText(uint32_t (*get)(void*, char*, uint32_t*), void* self) {
  uint32_t n = 0;
  if (get(self, nullptr, &n) != E_OK || n < 2) return "";
  std::string text(n - 1, '\0');
  if (get(self, &text[0], &n) != E_OK) return "";
  text.resize(n - 2);
  return text;
}

template <class I>
std::string ContentTypeOf(I* object) {
  // A lambda without captures turns into the plain function pointer that OidText takes, so the
  // object has to travel as a void pointer. It is cast back to the very type it came from, which
  // keeps the pointer right even for an object with several interfaces.
  return OidText([](void* s, char* out, uint32_t* n) { return static_cast<I*>(s)->GetContentType(out, n); }, object);
}

std::string AttributeType(IAttributeDocument* attribute) {
  return OidText([](void* s, char* out, uint32_t* n) { return static_cast<IAttributeDocument*>(s)->GetType(out, n); },
                 attribute);
}

// Works on its own copy, so the caller keeps the original to compare with or put back. Flipping
// one bit gives a different octet whatever the value was; the index must lie inside the data.
Bytes Changed(Bytes data, size_t at) {
  data[at] ^= 0x01;
  return data;
}

class SignedMessageTest : public ModuleTest {
 protected:
  // The base sets up first because module_ is used on the next line. The reference host is
  // installed before each test body; a test that needs failures puts its own host in place
  // afterwards.
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  }

  // The factory key selects the class of the object and the interface id the view of it that is
  // returned. A failure is recorded without stopping the test, because ASSERT cannot be used in a
  // function that returns a value.
  Ref<ISignedMessage> NewMessage() {
    Ref<ISignedMessage> message;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()));
    return message;
  }
  Ref<IContentInfoDocument> NewContentInfo() {
    Ref<IContentInfoDocument> info;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void()));
    return info;
  }
  // The signed message inside a file's ContentInfo; null when the file holds something else.
  Ref<ISignedMessage> MessageOfFile(const Bytes& file) {
    // A file that does not load is treated like one of another content type, so callers that
    // expect a message must check for null. The type is asked for only after a successful load.
    Ref<IContentInfoDocument> info = NewContentInfo();
    if (LoadDocument(info.get(), file) != E_OK || ContentTypeOf(info.get()) != kSignedDataOid) return Ref<ISignedMessage>();
    Ref<ISignedMessage> message;
    EXPECT_EQ(E_OK, info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()));
    return message;
  }
  // The file of a message: its ContentInfo.
  Bytes FileOfMessage(ISignedMessage* message) {
    // The inverse of MessageOfFile: the message is encoded as the content of a fresh ContentInfo.
    // Comparing the result with the original file therefore checks the outer wrapper as well as
    // the message.
    Ref<IContentInfoDocument> info = NewContentInfo();
    EXPECT_EQ(E_OK, info->SetContentType(kSignedDataOid));
    EXPECT_EQ(E_OK, info->SetContentFrom(message));
    return DocumentBytes(info.get());
  }
  Ref<ISignedMessage> Reloaded(ISignedMessage* message) {
    // The copy is made from the encoding alone, so a check on it shows that a property is really
    // written out and not just held in the memory of the object that signed.
    Ref<ISignedMessage> back = NewMessage();
    EXPECT_EQ(E_OK, LoadDocument(back.get(), DocumentBytes(message)));
    return back;
  }
  Identity SignerIdentity(ISignedMessage* message, int32_t index) {
    Identity id;
    int32_t length = 0;
    // The first call passes no buffers and only measures the name; the second fills name and
    // serial together. As with a certificate's issuer, the name is then cut at its NUL so that it
    // can be compared as a string.
    EXPECT_EQ(E_OK, message->GetSignerId(index, nullptr, &length, nullptr));
    id.issuer.assign(static_cast<size_t>(length), u'\0');
    id.serial.assign(20, 0);
    EXPECT_EQ(E_OK, message->GetSignerId(index, &id.issuer[0], &length, id.serial.data()));
    id.issuer.resize(std::char_traits<char16_t>::length(id.issuer.c_str()));
    return id;
  }
  Ref<ICertificateDocument> LoadCertificate(const Bytes& der) {
    Ref<ICertificateDocument> certificate = New<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    EXPECT_EQ(E_OK, LoadDocument(certificate.get(), der));
    return certificate;
  }
  // The certificate of a signer: one the message carries, else one of the real certificates.
  Ref<ICertificateDocument> CertificateOf(ISignedMessage* message, const Identity& id) {
    // Issuer and serial must both match, since one issuer gives out many certificates. The carried
    // ones are tried first, then the shared fixtures, where files that do not load are passed
    // over. Null means that neither place has it, so callers assert on the result.
    int32_t count = 0;
    EXPECT_EQ(E_OK, message->GetCertificateCount(&count));
    for (int32_t i = 0; i < count; ++i) {
      Ref<ICertificateDocument> c;
      EXPECT_EQ(E_OK, message->GetCertificate(i, c.out()));
      if (CertificateIssuer(c.get()) == id.issuer && CertificateSerial(c.get()) == id.serial) return c;
    }
    for (const std::string& name : ListShared("fixtures/real/certs", ".der")) {
      Ref<ICertificateDocument> c = New<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
      if (LoadDocument(c.get(), ReadShared(name)) != E_OK) continue;
      if (CertificateIssuer(c.get()) == id.issuer && CertificateSerial(c.get()) == id.serial) return c;
    }
    return Ref<ICertificateDocument>();
  }
  // Verification as a stream, the content fed in two pieces.
  uint32_t VerifyStreamed(ISignedMessage* message, const Identity& id, const CertificateKey& key, const Bytes& content) {
    // The first piece goes in through UpdateVerifyDigest and the second through UpdateDigest, so
    // one run covers both entry points on the same stream. Content of 14 octets is split 7 and 7;
    // for an odd length the second piece is the longer one. The code of the first call that fails
    // is returned and later steps are left out.
    uint32_t rc = message->BeginVerify(id.issuer.c_str(), id.Serial(), key.publicRecord, 0, key.key.get());
    if (rc != E_OK) return rc;
    size_t half = content.size() / 2;
    // Blob holds a pointer to mutable data, hence the cast. Both blobs borrow the caller's octets,
    // which must stay in place until the two updates have returned.
    Blob first = {static_cast<uint32_t>(half), const_cast<uint8_t*>(content.data())};
    Blob second = {static_cast<uint32_t>(content.size() - half), const_cast<uint8_t*>(content.data() + half)};
    rc = message->UpdateVerifyDigest(&first);
    if (rc == E_OK) rc = message->UpdateDigest(&second);
    return rc != E_OK ? rc : message->FinishVerify();
  }
  Bytes Signature(ISignedMessage* message, const Identity& id) {
    // The signature's length follows from the signer's key, so it is measured first. The signer is
    // looked up by identity here and not by index.
    uint32_t n = 0;
    EXPECT_EQ(E_OK, message->GetSignerSignature(id.issuer.c_str(), id.Serial(), nullptr, &n));
    Bytes out(n);
    EXPECT_EQ(E_OK, message->GetSignerSignature(id.issuer.c_str(), id.Serial(), out.data(), &n));
    return out;
  }
  Ref<ISignerInfo> SignerAt(ISignedMessage* message, int32_t index) {
    // Access by index is offered by the ISignedData view of the same object. The signer that comes
    // back is the one inside the message: a signature or form set on it changes what the message
    // encodes, and several tests depend on that.
    Ref<ISignedData> data;
    EXPECT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
    Ref<ISignerInfo> signer;
    EXPECT_EQ(E_OK, data->GetSigner(index, signer.out()));
    return signer;
  }
  Bytes ContentOf(ISignedMessage* message) {
    // GetContent hands out memory of the library, so the octets are copied and the blob goes back
    // through FreeBlob. A refused call gives empty Bytes, which makes absent content and empty
    // content look the same to callers.
    Blob blob = {0, nullptr};
    if (message->GetContent(&blob) != E_OK) return Bytes();
    Bytes out(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
    return out;
  }
  std::vector<std::string> SignedTypes(ISignedMessage* message, const Identity& id) {
    // The types come in the order in which the signer holds its attributes, and a type that occurs
    // twice is listed twice, so a comparison with this list checks order and number as well as
    // presence.
    std::vector<std::string> types;
    int32_t count = 0;
    EXPECT_EQ(E_OK, message->GetSignerSignedAttributeCount(id.issuer.c_str(), id.Serial(), &count));
    for (int32_t i = 0; i < count; ++i) {
      Ref<IAttributeDocument> a;
      EXPECT_EQ(E_OK, message->GetSignerSignedAttribute(id.issuer.c_str(), id.Serial(), i, a.out()));
      types.push_back(AttributeType(a.get()));
    }
    return types;
  }
  // An attribute decoded from its DER (types without a class of their own).
  Ref<IAttributeDocument> AttributeOf(const Bytes& der) {
    // Decoding is offered by the IElement view, yet it fills the object behind both references;
    // that is why the attribute reference is returned although the call was made on the other one.
    Ref<IAttributeDocument> a = New<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
    Ref<IElement> e = a.Query<IElement>(IID_ELEMENT);
    uint32_t consumed = 0;
    EXPECT_EQ(E_OK, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    return a;
  }

  // One host for each test object. The module is given a pointer to its services, so it belongs to
  // the fixture and stays alive through the test body.
  qvx_host::Host host_;
};

// Signers made here: a fresh key on the 257-bit named curve with DKE 1, an issuer and a serial.
struct Signer {
  // The unique pointer makes a Signer movable but not copyable, so tests hand it around by
  // reference or move it into a vector.
  std::unique_ptr<qvx_host::SigningKey> key;
  // The public half in the form the library and the host take. Its first 33 octets are what
  // FromPublic reads back, since a 257-bit field element needs 33 octets (32 octets hold only 256
  // bits).
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  Identity id;
  Bytes certificate;  // a self-signed certificate of the key, made on demand

  static Signer Make(const std::u16string& issuer, uint8_t serial) {
    // Odd serial numbers get 0x80 as their first octet and even ones 0x00: 3 becomes 80 .. 03,
    // while 2 becomes 00 .. 02. The tests so cover serials of full width as well as short ones. If
    // no key can be generated, the failure is recorded and the signer comes back with a null key
    // and a zeroed record.
    Signer s;
    uint32_t rc = E_OK;
    s.key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
    EXPECT_TRUE(s.key) << rc;
    if (s.key) s.key->GetPublicRecord(s.publicRecord);
    s.id.issuer = issuer;
    s.id.serial = SerialOf(serial, serial & 1 ? 0x80 : 0x00);
    return s;
  }
  const char16_t* Issuer() const { return id.issuer.c_str(); }
};


// The reference host with one chosen service failing; it counts the digests it holds open
// and the signatures asked of it.
class FlakyHost final : public HostServices {
 public:
  // Names the one service that is to fail; kNothing passes the calls through to the real host.
  // kDigest is the digest made in a single call, while the three that follow are the steps of a
  // streamed digest, so the two paths can fail separately.
  enum Step { kNothing, kDigest, kDigestBegin, kDigestUpdate, kDigestEnd, kSign };
  explicit FlakyHost(HostServices* real) : real_(real) {}

  // Read anew at each service call, so a test can switch the failure on and off between two calls
  // on the same message.
  Step failing = kNothing;
  // Digests begun and not yet ended. Tests expect 0 after a finished or abandoned stream; a
  // positive number means that the library dropped a stream without telling the host.
  int open = 0;
  int signs = 0;

  // The object lives on the test's stack, so references are not counted and releasing it must not
  // delete it. The test has to keep it alive as long as a message can still call it.
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t, void** out) override {
    *out = nullptr;
    return E_NO_INTERFACE;
  }
  uint32_t QVX_CALL Reserved3() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved4() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved5() override { return E_NOT_SUPPORTED; }
  // Services that signing and verifying do not need are refused. Should the library call one of
  // them on these paths, the refusal would show up as a failed test.
  uint32_t QVX_CALL PasswordEncrypt(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int32_t*,
                                    const char16_t*, uint32_t) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL PasswordDecrypt(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                    int32_t, const char16_t*, uint32_t) override {
    return E_NOT_SUPPORTED;
  }
  // The failure is a bare 1, a code of the host's own. The tests expect the library to report it
  // as E_HOST_FAILED and not to pass the number on.
  uint32_t QVX_CALL Digest(const uint8_t* data, uint32_t length, const uint8_t* parameters, const uint8_t* start,
                           uint8_t* out) override {
    return failing == kDigest ? 1 : real_->Digest(data, length, parameters, start, out);
  }
  // A forced failure returns before the real host is asked, so nothing is opened and nothing
  // counted. Otherwise the stream counts only once the real host has accepted it.
  uint32_t QVX_CALL DigestBegin(const uint8_t* parameters, const uint8_t* start, uint32_t* state) override {
    if (failing == kDigestBegin) return 1;
    uint32_t rc = real_->DigestBegin(parameters, start, state);
    if (rc == 0) ++open;
    return rc;
  }
  // A forced failure here leaves the digest open in the real host. The library has to end it
  // itself, and the open counter shows whether it did.
  uint32_t QVX_CALL DigestUpdate(const uint8_t* data, uint32_t length, uint32_t* state) override {
    return failing == kDigestUpdate ? 1 : real_->DigestUpdate(data, length, state);
  }
  // A failing end still ends the real stream.
  uint32_t QVX_CALL DigestEnd(uint8_t* out, uint32_t* state) override {
    uint32_t rc = real_->DigestEnd(out, state);
    // The count goes down as soon as the real stream has ended, even when a failure is reported
    // next. Without that order the case of a failing end would look like a leaked digest.
    if (rc == 0) --open;
    return failing == kDigestEnd ? 1 : rc;
  }
  uint32_t QVX_CALL Reserved12() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL EncryptContent(uint8_t*, uint32_t, const uint8_t*, uint8_t*, uint8_t*) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL DecryptContent(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL EncryptBegin(const uint8_t*, uint8_t*, uint8_t*, uint32_t, uint32_t*) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL EncryptUpdate(uint8_t*, uint32_t, uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved17() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL EncryptEnd(uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL DecryptBegin(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL DecryptUpdate(uint8_t*, uint32_t, uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved21() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL DecryptEnd(uint32_t*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved23() override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Sign(const uint8_t* digest, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                         uint8_t* out) override {
    // Counted before the outcome is decided, so the number tells whether the library got as far as
    // asking for a signature, whatever the answer was.
    ++signs;
    return failing == kSign ? 1 : real_->Sign(digest, domain, key, publicRecord, out);
  }
  uint32_t QVX_CALL Verify(const uint8_t* digest, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                           const uint8_t* signature) override {
    return real_->Verify(digest, domain, key, publicRecord, signature);
  }
  uint32_t QVX_CALL WrapKey(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, const uint8_t*,
                            const uint8_t*, uint8_t*, uint32_t, uint8_t*) override {
    return E_NOT_SUPPORTED;
  }
  uint32_t QVX_CALL UnwrapKey(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                              const uint8_t*, const uint8_t*, uint8_t*, uint32_t, const uint8_t*) override {
    return E_NOT_SUPPORTED;
  }

 private:
  // Borrowed: the real services belong to the fixture's host, which outlives a FlakyHost made in a
  // test body.
  HostServices* real_;
};

// Fourteen octets without a terminator. One of the checks with an outside decoder looks for this
// text word for word, so the two must stay in step.
const Bytes kContent = {'q', 'u', 'o', 'r', 'v', 'e', 'x', ' ', 's', 'i', 'g', 'n', 'e', 'd'};

// The blob borrows the vector's memory. The vector must outlive it and must not be resized, and a
// temporary may not be passed if the blob is used after that statement.
Blob BlobOf(const Bytes& data) { return Blob{static_cast<uint32_t>(data.size()), const_cast<uint8_t*>(data.data())}; }

// The content a real detached signature covers: the CAdES files sign the text file beside them;
// the other detached file carries the very signature of its attached twin.
Bytes DetachedContent(const std::string& file) {
  // The case is chosen by the file name alone, so a new detached fixture falls to the text file
  // unless its name contains this word.
  if (file.find("signed-detached") != std::string::npos) {
    Bytes twin = ReadShared("fixtures/real/cms/signed-attached.der");
    der::Tlv t = der::Root(twin);
    // ContentInfo, [0], SignedData, then its third component: encapContentInfo with [0] { OCTET STRING }.
    t = der::Children(twin, t)[1];
    t = der::Children(twin, t)[0];
    t = der::Children(twin, t)[2];
    t = der::Children(twin, t)[1];
    t = der::Children(twin, t)[0];
    // Only the value of the OCTET STRING is returned, without its tag and length, because that is
    // what the digest of a signed message covers.
    return der::Content(twin, t);
  }
  return ReadShared("fixtures/real/cms/test-fox.txt");
}

// Every real file of signed data: read out of its ContentInfo and written back unchanged; its
// signers' attributes read; every signature verified in one call and as a stream with the
// signer's certificate, and refused with one octet of the content or the signature changed.
TEST_F(SignedMessageTest, RealMessagesRoundTripAndVerify) {
  // The counters are checked at the end so that the test cannot pass by skipping everything:
  // missing fixtures or files that no longer load would lower them. With 8 files and 7 signatures,
  // at least one of the files has no signer and is there for the round trip alone.
  int files = 0, signatures = 0, withAttributes = 0;
  for (const qvx_internal::ManifestRow& row : qvx_internal::ManifestRows("cms")) {
    if (row.file.compare(row.file.size() - 4, 4, ".der") != 0) continue;
    SCOPED_TRACE(row.file);
    Bytes file = ReadShared(row.file);
    ASSERT_FALSE(file.empty());
    Ref<ISignedMessage> message = MessageOfFile(file);
    // The manifest also lists files whose content is something else. They are passed over here,
    // and the file count at the end catches a signed message that is skipped by mistake.
    if (!message) continue;
    ++files;
    EXPECT_EQ(file, FileOfMessage(message.get())) << "written back unchanged";
    // A message read again into the same object is the same message.
    Bytes inner = DocumentBytes(message.get());
    ASSERT_EQ(E_OK, LoadDocument(message.get(), inner));
    EXPECT_EQ(inner, DocumentBytes(message.get()));

    int32_t present = -1;
    ASSERT_EQ(E_OK, message->IsContentPresent(&present));
    // Attached content comes out of the message itself, detached content from the place where its
    // fixture keeps it. From here on the two kinds go through the same checks, with the content
    // handed in from outside.
    Bytes content = present ? ContentOf(message.get()) : DetachedContent(row.file);
    ASSERT_FALSE(content.empty());
    int32_t signers = 0;
    ASSERT_EQ(E_OK, message->GetSignerCount(&signers));
    for (int32_t i = 0; i < signers; ++i) {
      Identity id = SignerIdentity(message.get(), i);
      Ref<ICertificateDocument> certificate = CertificateOf(message.get(), id);
      ASSERT_TRUE(certificate) << "no certificate for signer " << i;
      CertificateKey key;
      ASSERT_TRUE(KeyOfCertificate(certificate.get(), &key));
      Blob blob = BlobOf(content);
      EXPECT_EQ(E_OK, message->Verify(id.issuer.c_str(), id.Serial(), key.publicRecord, 0, key.key.get(), &blob));
      EXPECT_EQ(E_OK, VerifyStreamed(message.get(), id, key, content));
      if (present) {
        // Without a blob the message verifies over the content it holds, which is possible only
        // for attached content.
        EXPECT_EQ(E_OK, message->Verify(id.issuer.c_str(), id.Serial(), key.publicRecord, 0, key.key.get(), nullptr));
      }
      ++signatures;

      int32_t count = 0;
      ASSERT_EQ(E_OK, message->GetSignerSignedAttributeCount(id.issuer.c_str(), id.Serial(), &count));
      // The code tells where a change is noticed. Without signed attributes the signature covers
      // the content digest directly, so only the host can see the difference. With attributes the
      // library compares the digest with messageDigest first and refuses with E_BAD_VALUE.
      uint32_t expectChanged = E_HOST_FAILED;
      if (count > 0) {
        ++withAttributes;
        expectChanged = E_BAD_VALUE;  // the messageDigest no longer matches
        Ref<IMessageSigner> signer = SignerAt(message.get(), i).Query<IMessageSigner>(IID_MESSAGE_SIGNER);
        uint32_t n = 0;
        ASSERT_EQ(E_OK, signer->GetContentTypeAttribute(nullptr, &n));
        // The reported size includes the terminator, for which the string has a place of its own.
        // The comparison is made as C strings, so a spare place at the end does no harm.
        std::string type(n - 1, '\0');
        ASSERT_EQ(E_OK, signer->GetContentTypeAttribute(&type[0], &n));
        EXPECT_STREQ(kDataOid, type.c_str());
        ASSERT_EQ(E_OK, signer->GetMessageDigestAttribute(nullptr, &n));
        // A digest of 256 bits, 32 octets; asking with a null buffer gives the size alone.
        EXPECT_EQ(32u, n);
        Ref<IAttributeDocument> time;
        ASSERT_EQ(E_OK, message->GetSignerSignedAttributeByType(id.issuer.c_str(), id.Serial(), kSigningTimeOid, 0, time.out()));
        int32_t values = 0;
        EXPECT_EQ(E_OK, time->GetValueCount(&values));
        EXPECT_EQ(1, values);
        int32_t form = -1;
        Ref<ISignerAttributeForm> forms = signer.Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM);
        ASSERT_EQ(E_OK, forms->GetAttributeForm(&form));
        EXPECT_EQ(ATTRIBUTE_FORM_IMPLICIT, form) << "every national file uses the form of RFC 5652";
      }

      // One octet of the content changed.
      Bytes other = Changed(content, 0);
      // The blob is pointed at the changed copy, which has to stay in scope for as long as the
      // blob is used. It is set back to the true content further down.
      blob = BlobOf(other);
      EXPECT_EQ(expectChanged, message->Verify(id.issuer.c_str(), id.Serial(), key.publicRecord, 0, key.key.get(), &blob));
      EXPECT_EQ(expectChanged, VerifyStreamed(message.get(), id, key, other));
      // One octet of the signature changed, then put back.
      Ref<ISignerInfo> signer = SignerAt(message.get(), i);
      Bytes signature = Signature(message.get(), id);
      // An octet from the middle is altered and the length kept, so the signature still has a
      // valid shape.
      Bytes bad = Changed(signature, signature.size() / 2);
      ASSERT_EQ(E_OK, signer->SetSignature(bad.data(), static_cast<uint32_t>(bad.size())));
      blob = BlobOf(content);
      // The content and any attributes still agree here, so the refusal comes from the host's
      // check of the signature itself and has the host's code in every file.
      EXPECT_EQ(E_HOST_FAILED, message->Verify(id.issuer.c_str(), id.Serial(), key.publicRecord, 0, key.key.get(), &blob));
      EXPECT_EQ(E_HOST_FAILED, VerifyStreamed(message.get(), id, key, content));
      // The true signature goes back in, so that the next signer starts from the original message
      // and the comparison after the loop can hold.
      ASSERT_EQ(E_OK, signer->SetSignature(signature.data(), static_cast<uint32_t>(signature.size())));
    }
    EXPECT_EQ(inner, DocumentBytes(message.get())) << "verification changes nothing";
  }
  EXPECT_EQ(8, files);
  EXPECT_EQ(7, signatures);
  EXPECT_EQ(7, withAttributes);
}

// The CAdES-T file's tokens: the signature time-stamp (unsigned) and the content time-stamp
// (signed) read as ContentInfoDocument values, hold signed messages over TSTInfo, and verify
// with the time-stamp server's certificate, which they do not carry.
TEST_F(SignedMessageTest, RealTimeStampTokensReadAndVerify) {
  Ref<ISignedMessage> message = MessageOfFile(ReadShared("fixtures/real/cms/cades-1.der"));
  ASSERT_TRUE(message);
  Identity id = SignerIdentity(message.get(), 0);
  int32_t has = 0;
  ASSERT_EQ(E_OK, message->HasSignerTimeStamp(id.issuer.c_str(), id.Serial(), &has));
  EXPECT_EQ(1, has);
  Blob token = {0, nullptr};
  ASSERT_EQ(E_OK, message->GetSignerTimeStamp(id.issuer.c_str(), id.Serial(), &token));
  // Copied before the blob is freed; the Bytes are used to the end of the test.
  Bytes tokenDer(token.data, token.data + token.length);
  module_->FreeBlob(&token);

  // The same token as the registered value of the unsigned attribute.
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, message->GetSignerUnsignedAttributeById(id.issuer.c_str(), id.Serial(), ATTR_TIME_STAMP_TOKEN, 0,
                                                          attribute.out()));
  Ref<IContentInfoDocument> typed;
  ASSERT_EQ(E_OK, attribute->GetTypedValue(0, typed.out_void()));
  EXPECT_EQ(kSignedDataOid, ContentTypeOf(typed.get()));
  // The two routes to the token, the shortcut and the typed attribute value, must give the same
  // octets. The second one passes through a decoded document, so this also shows that decoding and
  // encoding the token loses nothing.
  EXPECT_EQ(tokenDer, DocumentBytes(typed.get()));
  // The content time-stamp, a signed attribute, is a token of the same kind.
  Ref<IAttributeDocument> contentStamp;
  ASSERT_EQ(E_OK, message->GetSignerSignedAttributeByType(id.issuer.c_str(), id.Serial(), kContentTimeStampOid, 0,
                                                          contentStamp.out()));
  Blob value = {0, nullptr};
  ASSERT_EQ(E_OK, contentStamp->GetValueBlob(0, &value));
  Bytes contentStampDer(value.data, value.data + value.length);
  module_->FreeBlob(&value);

  Ref<ICertificateDocument> tsa = LoadCertificate(ReadShared("fixtures/real/certs/diia-tsp.der"));
  CertificateKey key;
  ASSERT_TRUE(KeyOfCertificate(tsa.get(), &key));
  // The loop goes over pointers, so neither token is copied. Both pass the same checks, although
  // one comes from the unsigned and the other from the signed attributes.
  for (const Bytes* der : {&tokenDer, &contentStampDer}) {
    Ref<ISignedMessage> stamp = MessageOfFile(*der);
    ASSERT_TRUE(stamp);
    EXPECT_EQ(*der, FileOfMessage(stamp.get()));
    EXPECT_EQ(kTstInfoOid, ContentTypeOf(stamp.get()));
    Identity signer = SignerIdentity(stamp.get(), 0);
    EXPECT_EQ(CertificateIssuer(tsa.get()), signer.issuer);
    EXPECT_EQ(CertificateSerial(tsa.get()), signer.serial);
    // No content is passed because a token carries its TSTInfo inside.
    EXPECT_EQ(E_OK, stamp->Verify(signer.issuer.c_str(), signer.Serial(), key.publicRecord, 0, key.key.get(), nullptr));
    Bytes tstInfo = ContentOf(stamp.get());
    EXPECT_EQ(E_OK, VerifyStreamed(stamp.get(), signer, key, tstInfo));
    Bytes changed = Changed(tstInfo, tstInfo.size() - 1);
    Blob blob = BlobOf(changed);
    // The changed octet is the last one of the TSTInfo, handed in from outside. E_BAD_VALUE shows
    // that the content passed in is what gets digested, not the untouched content in the token,
    // and that the mismatch is found against the messageDigest attribute.
    EXPECT_EQ(E_BAD_VALUE, stamp->Verify(signer.issuer.c_str(), signer.Serial(), key.publicRecord, 0, key.key.get(), &blob));
  }
}

// The digest the reference host makes of content with DKE 1, the box of the keys made here.
Bytes ContentDigest(qvx_host::Host& host, const Bytes& content) {
  // Asks the reference host directly and not through the module. A test that has installed a
  // failing host can still work out the expected digest this way, and the value does not depend on
  // the library under test. The digest starts from 32 zero octets.
  Bytes digest(32, 0);
  const uint8_t zero[32] = {};
  EXPECT_EQ(E_OK, host.services()->Digest(content.data(), static_cast<uint32_t>(content.size()),
                                          qvx_host::Dke1WorkingForm(), zero, digest.data()));
  return digest;
}

// The SignedData inside a message's encoding, component by component.
std::vector<der::Tlv> SignedDataParts(const Bytes& der) { return der::Children(der, der::Root(der)); }

// The signer infos of a message's encoding.
std::vector<der::Tlv> SignerInfoParts(const Bytes& der, size_t index) {
  // The signer infos are the last component whichever optional ones stand before them, so back()
  // finds them with or without certificates. The result is the fields of one signer: five without
  // attribute sets, and one more for each set present. An index past the end throws.
  std::vector<der::Tlv> parts = SignedDataParts(der);
  std::vector<der::Tlv> signers = der::Children(der, parts.back());
  return der::Children(der, signers.at(index));
}

// An attribute of a type without a class of its own: its DER.
Bytes SigningTimeDer() {
  // A SEQUENCE of the type and a SET with one UTCTime. Tlv works out the outer lengths: the
  // identifier takes 11 octets and the SET 17, so the SEQUENCE holds 28. The time is fixed because
  // an outside decoder's output is compared with these same octets.
  return Tlv(0x30, Cat({Hex("06 09 2A 86 48 86 F7 0D 01 09 05"), Tlv(0x31, Hex("17 0D 32 35 30 33 30 31 31 30 30 30 30 30 5A"))}));
}
// Built from the inside out. With a hash of 32 octets the algorithm takes 14 and the OCTET STRING
// 34, so the certificate id is 50 octets; the two sequences and the SET around it make 52, 54 and
// 56. The algorithm is written out because the standard's default is SHA-256.
Bytes SigningCertificateV2Der(const Bytes& certificateHash) {
  Bytes hashAlgorithm = Tlv(0x30, Hex("06 0A 2A 86 24 02 01 01 01 01 02 01"));
  Bytes essCertId = Tlv(0x30, Cat({hashAlgorithm, Tlv(0x04, certificateHash)}));
  return Tlv(0x30, Cat({Hex("06 0B 2A 86 48 86 F7 0D 01 09 10 02 2F"), Tlv(0x31, Tlv(0x30, Tlv(0x30, essCertId)))}));
}

// One call, content attached and detached, and a caller's digest: one signer without signed
// attributes over the digest of the content; what a new message writes around it.
TEST_F(SignedMessageTest, SignedInOneCall) {
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Signer One;C=UA", 1);
  ASSERT_TRUE(a.key);
  CertificateKey verifier;
  uint32_t rc = E_OK;
  // The checking key is made from the public record only, so a verification that succeeds cannot
  // have used the private half.
  verifier.key = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), a.publicRecord, 33,
                                                  qvx_host::KeyOptions(), &rc);
  ASSERT_TRUE(verifier.key) << rc;
  std::memcpy(verifier.publicRecord, a.publicRecord, sizeof a.publicRecord);
  Blob content = BlobOf(kContent);

  struct Case {
    const char* name;
    int32_t detached;
    bool byDigest;
  };
  // The three cases differ in what the message ends up holding. Only the first stores the content:
  // the second is told not to, and the third never sees it, since SignHash gets a digest.
  for (const Case& c : {Case{"attached", 0, false}, Case{"detached", 1, false}, Case{"caller's digest", 0, true}}) {
    SCOPED_TRACE(c.name);
    Ref<ISignedMessage> message = NewMessage();
    if (c.byDigest) {
      Bytes digest = ContentDigest(host_, kContent);
      // The 1 after the public record says that the record given is to be used. Other tests pass a
      // null record with 0 and leave the public half to the key.
      ASSERT_EQ(E_OK, message->SignHash(digest.data(), kDataOid, a.Issuer(), a.id.Serial(), a.publicRecord, 1, a.key.get()));
    } else {
      ASSERT_EQ(E_OK, message->Sign(&content, c.detached, kDataOid, a.Issuer(), a.id.Serial(), a.publicRecord, 1,
                                    a.key.get()));
    }
    Bytes der = DocumentBytes(message.get());
    std::vector<der::Tlv> parts = SignedDataParts(der);
    // Version, digest algorithms, content info and signer infos. A certificate set or revocation
    // lists would stand between the last two and raise the number.
    ASSERT_EQ(4u, parts.size()) << "no certificates, no lists";
    EXPECT_EQ(Hex("02 01 03"), der::Whole(der, parts[0]));
    EXPECT_EQ(Hex("31 00"), der::Whole(der, parts[1])) << "nothing fills the digest algorithms";
    bool attached = c.detached == 0 && !c.byDigest;
    // The content info always holds its type; the second child is the wrapped content, so one
    // child means that no content is stored.
    EXPECT_EQ(attached ? 2u : 1u, der::Children(der, parts[2]).size());
    std::vector<der::Tlv> signer = SignerInfoParts(der, 0);
    // Version, issuer with serial, digest algorithm, signature algorithm and signature. With
    // signed attributes the last two would move up by one index.
    ASSERT_EQ(5u, signer.size()) << "no attribute sets";
    EXPECT_EQ(Hex("02 01 01"), der::Whole(der, signer[0]));
    EXPECT_EQ(Hex("30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01"), der::Whole(der, signer[2]));
    EXPECT_EQ(Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01"), der::Whole(der, signer[3]));
    EXPECT_EQ(64u, signer[4].length) << "2 x 32 octets for the 256-bit order";

    Ref<ISignedMessage> back = Reloaded(message.get());
    EXPECT_EQ(der, DocumentBytes(back.get()));
    Identity id = SignerIdentity(back.get(), 0);
    EXPECT_EQ(a.id.issuer, id.issuer);
    EXPECT_EQ(a.id.serial, id.serial);
    EXPECT_EQ(attached ? kContent : Bytes(), ContentOf(back.get()));
    EXPECT_EQ(E_OK, back->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), &content));
    // A detached message has nothing to digest when no content is handed in. That is refused as a
    // bad value before a signature is checked.
    EXPECT_EQ(attached ? E_OK : E_BAD_VALUE,
              back->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
    EXPECT_EQ(E_OK, VerifyStreamed(back.get(), a.id, verifier, kContent));
    Bytes digest = ContentDigest(host_, kContent);
    EXPECT_EQ(E_OK, back->VerifyHash(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), digest.data()));
    // One flipped bit in the caller's digest. This signer has no signed attributes, so there is no
    // messageDigest to compare with and the refusal has to come from the host.
    digest[5] ^= 0x40;
    EXPECT_EQ(E_HOST_FAILED,
              back->VerifyHash(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), digest.data()));
  }
}

// Streams: without signed attributes the signature is over the content digest; with attributes
// added before FinishSign it covers them, with contentType and messageDigest filled in, in the
// form the signer was given. Both verify in one call and as a stream, before and after a reload.
TEST_F(SignedMessageTest, SignedAsStreamWithAttributesInEitherForm) {
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Stream Signer;C=UA", 2);
  ASSERT_TRUE(a.key);
  Ref<ICertificateDocument> carried = LoadCertificate(ReadShared("fixtures/real/certs/diia-ca.der"));
  Bytes carriedDer = DocumentBytes(carried.get());
  // The hash is that of the carried certificate, which does not belong to this signer. The
  // verifications below expect success all the same, so they do not rest on this attribute naming
  // the signer's own certificate.
  Bytes certificateHash = ContentDigest(host_, carriedDer);
  CertificateKey verifier;
  uint32_t rc = E_OK;
  verifier.key = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), a.publicRecord, 33,
                                                  qvx_host::KeyOptions(), &rc);
  ASSERT_TRUE(verifier.key);
  std::memcpy(verifier.publicRecord, a.publicRecord, sizeof a.publicRecord);

  struct Case {
    const char* name;
    int32_t form;  // -1: no signed attributes
  };
  for (const Case& c : {Case{"no attributes", -1}, Case{"explicit form", ATTRIBUTE_FORM_EXPLICIT},
                        Case{"implicit form", ATTRIBUTE_FORM_IMPLICIT}}) {
    SCOPED_TRACE(c.name);
    Ref<ISignedMessage> message = NewMessage();
    // The signer joins the message here, before there is a signature. That is what lets the form
    // and the attributes be set on it by index or identity while the stream is open.
    ASSERT_EQ(E_OK, message->BeginSign(kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
    if (c.form >= 0) {
      Ref<ISignerAttributeForm> form = SignerAt(message.get(), 0).Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM);
      ASSERT_TRUE(form);
      // The form has to be chosen before FinishSign, as have the attributes: that call computes
      // the signature over them.
      ASSERT_EQ(E_OK, form->SetAttributeForm(c.form));
      Ref<IAttributeDocument> time = AttributeOf(SigningTimeDer());
      ASSERT_EQ(E_OK, message->AddSignerSignedAttribute(a.Issuer(), a.id.Serial(), time.get()));
      Ref<IAttributeDocument> certificate = AttributeOf(SigningCertificateV2Der(certificateHash));
      ASSERT_EQ(E_OK, message->AddSignerSignedAttribute(a.Issuer(), a.id.Serial(), certificate.get()));
    }
    // The content is fed as 5 and 9 octets, a different cut from the 7 and 7 used for verifying,
    // so a digest that depended on the piece boundaries would not match.
    Blob first = {5, const_cast<uint8_t*>(kContent.data())};
    Blob rest = {static_cast<uint32_t>(kContent.size() - 5), const_cast<uint8_t*>(kContent.data() + 5)};
    ASSERT_EQ(E_OK, message->UpdateDigest(&first));
    ASSERT_EQ(E_OK, message->UpdateDigest(&rest));
    ASSERT_EQ(E_OK, message->FinishSign());
    // Added after the signature is made, which does no harm: a signature covers the content or the
    // signed attributes, not the certificates that travel beside them.
    ASSERT_EQ(E_OK, message->AddCertificate(carried.get()));

    Bytes der = DocumentBytes(message.get());
    std::vector<der::Tlv> parts = SignedDataParts(der);
    ASSERT_EQ(5u, parts.size());
    EXPECT_EQ(1u, der::Children(der, parts[2]).size()) << "a stream never stores the content";
    EXPECT_EQ(Tlv(0xA0, carriedDer), der::Whole(der, parts[3]));
    std::vector<der::Tlv> signer = SignerInfoParts(der, 0);
    if (c.form >= 0) {
      ASSERT_EQ(6u, signer.size());
      EXPECT_EQ(0xA0, signer[3].tag);
      // The first octet inside the [0] wrapper tells the forms apart. In the explicit form a whole
      // SET with its tag 0x31 stands there; in the implicit form [0] replaces that tag, so the
      // first attribute's SEQUENCE, 0x30, follows at once.
      EXPECT_EQ(c.form == ATTRIBUTE_FORM_EXPLICIT ? 0x31 : 0x30, der[signer[3].content()]);
      // The caller's attributes stay in the order in which they were added, and FinishSign appends
      // contentType and messageDigest because the signer did not have them yet.
      EXPECT_EQ((std::vector<std::string>{kSigningTimeOid, kSigningCertificateV2Oid, kContentTypeOid, kMessageDigestOid}),
                SignedTypes(message.get(), a.id));
      Ref<IMessageSigner> s = SignerAt(message.get(), 0).Query<IMessageSigner>(IID_MESSAGE_SIGNER);
      Bytes digest(32);
      uint32_t n = 32;
      ASSERT_EQ(E_OK, s->GetMessageDigestAttribute(digest.data(), &n));
      EXPECT_EQ(ContentDigest(host_, kContent), digest);
    } else {
      EXPECT_EQ(5u, signer.size());
    }

    Blob content = BlobOf(kContent);
    // The same checks run on the signed object and on a copy read from its encoding. release()
    // gives up the reference to the copy, and the loop body must take it over.
    for (ISignedMessage* m : {message.get(), Reloaded(message.get()).release()}) {
      Ref<ISignedMessage> hold;
      // Only the copy is adopted. The original still belongs to its own Ref, and a second owner
      // without a reference of its own would release it once too often.
      if (m != message.get()) hold.reset(m);
      EXPECT_EQ(der, DocumentBytes(m));
      EXPECT_EQ(E_OK, m->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), &content));
      EXPECT_EQ(E_OK, VerifyStreamed(m, a.id, verifier, kContent));
      int32_t count = 0;
      ASSERT_EQ(E_OK, m->GetCertificateCount(&count));
      EXPECT_EQ(1, count);
      if (c.form >= 0) {
        int32_t form = -1;
        // After a reload the form can only come from the encoding, so this checks that the decoder
        // recognises which of the two it is reading.
        ASSERT_EQ(E_OK, SignerAt(m, 0).Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM)->GetAttributeForm(&form));
        EXPECT_EQ(c.form, form);
      }
    }
  }
}

// Several signers in one message, found by issuer and serial wherever they stand; one with the
// issuer of another and a serial of its own; each verifies with its own key only.
TEST_F(SignedMessageTest, SeveralSigners) {
  std::vector<Signer> signers;
  // The second and third signers share an issuer and differ in the serial. A lookup that stopped
  // at the issuer would take the second for the third, and the third's verification would fail.
  signers.push_back(Signer::Make(u"O=Quorvex Test;CN=First;C=UA", 3));
  signers.push_back(Signer::Make(u"O=Quorvex Test;CN=Second;C=UA", 4));
  signers.push_back(Signer::Make(u"O=Quorvex Test;CN=Second;C=UA", 5));
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  // This call stores the content. The stream and the digest signer that follow add only signers,
  // so all three can later be verified without content being passed in.
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, signers[0].Issuer(), signers[0].id.Serial(), nullptr, 0,
                                signers[0].key.get()));
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, signers[1].Issuer(), signers[1].id.Serial(), signers[1].publicRecord, 1,
                                     signers[1].key.get()));
  Ref<IAttributeDocument> time = AttributeOf(SigningTimeDer());
  ASSERT_EQ(E_OK, message->AddSignerSignedAttribute(signers[1].Issuer(), signers[1].id.Serial(), time.get()));
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  ASSERT_EQ(E_OK, message->FinishSign());
  Bytes digest = ContentDigest(host_, kContent);
  ASSERT_EQ(E_OK, message->SignHash(digest.data(), kDataOid, signers[2].Issuer(), signers[2].id.Serial(), nullptr, 0,
                                    signers[2].key.get()));

  Ref<ISignedMessage> back = Reloaded(message.get());
  int32_t count = 0;
  ASSERT_EQ(E_OK, back->GetSignerCount(&count));
  ASSERT_EQ(3, count);
  std::vector<CertificateKey> keys(3);
  for (size_t i = 0; i < 3; ++i) {
    Identity id = SignerIdentity(back.get(), static_cast<int32_t>(i));
    EXPECT_EQ(signers[i].id.issuer, id.issuer);
    EXPECT_EQ(signers[i].id.serial, id.serial);
    uint32_t rc = E_OK;
    keys[i].key = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), signers[i].publicRecord, 33,
                                                   qvx_host::KeyOptions(), &rc);
    ASSERT_TRUE(keys[i].key);
    std::memcpy(keys[i].publicRecord, signers[i].publicRecord, PUBLIC_RECORD_SIZE);
  }
  for (size_t i = 0; i < 3; ++i) {
    const Signer& s = signers[i];
    EXPECT_EQ(E_OK, back->Verify(s.Issuer(), s.id.Serial(), keys[i].publicRecord, 0, keys[i].key.get(), nullptr)) << i;
    EXPECT_EQ(E_OK, VerifyStreamed(back.get(), s.id, keys[i], kContent)) << i;
    // Each signer is tried with the next one's key: 0 with 1, 1 with 2 and 2 with 0. Content and
    // attributes agree in all three cases, so the host has to find the mismatch.
    const CertificateKey& other = keys[(i + 1) % 3];
    EXPECT_EQ(E_HOST_FAILED, back->Verify(s.Issuer(), s.id.Serial(), other.publicRecord, 0, other.key.get(), nullptr)) << i;
    int32_t attributes = -1;
    ASSERT_EQ(E_OK, back->GetSignerSignedAttributeCount(s.Issuer(), s.id.Serial(), &attributes));
    // The streamed signer has the signing time that was added plus contentType and messageDigest
    // from FinishSign. The other two were signed without attributes.
    EXPECT_EQ(i == 1 ? 3 : 0, attributes);
  }
  // Indexes and identities outside the message.
  int32_t length = 0;
  // The valid indexes are 0 to 2; these are the nearest ones on either side.
  EXPECT_EQ(E_INVALID_ARG, back->GetSignerId(-1, nullptr, &length, nullptr));
  EXPECT_EQ(E_INVALID_ARG, back->GetSignerId(3, nullptr, &length, nullptr));
  Bytes unknownSerial = SerialOf(99);
  // A known issuer with a foreign serial, then the reverse. Each half alone must not be enough to
  // find a signer.
  EXPECT_EQ(E_INVALID_ARG, back->GetSignerSignedAttributeCount(signers[1].Issuer(), unknownSerial.data(), &length));
  EXPECT_EQ(E_INVALID_ARG, back->GetSignerSignedAttributeCount(u"CN=Nobody", signers[1].id.Serial(), &length));
  EXPECT_EQ(E_INVALID_ARG,
            back->Verify(u"CN=Nobody", signers[0].id.Serial(), keys[0].publicRecord, 0, keys[0].key.get(), nullptr));
}

// A verification key for a signer made here.
CertificateKey VerifierOf(const Signer& s) {
  // The checking key comes from the public record alone, 33 octets of it for the 257-bit curve,
  // and the whole record is copied beside it because the verifying calls take both.
  CertificateKey out;
  uint32_t rc = E_OK;
  out.key = qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), s.publicRecord, 33,
                                             qvx_host::KeyOptions(), &rc);
  EXPECT_TRUE(out.key) << rc;
  std::memcpy(out.publicRecord, s.publicRecord, PUBLIC_RECORD_SIZE);
  return out;
}

// A signing that fails at any step, in one call or in a stream, leaves no signer: the message
// encodes as before, the host holds no digest open, and the stream is over.
TEST_F(SignedMessageTest, FailedSigningLeavesNoSigner) {
  // Declared before the message and the keys, so it is destroyed after them: a message that ends
  // an open digest while being released still finds its host alive.
  FlakyHost flaky(host_.services());
  ASSERT_EQ(E_OK, module_->SetHostServices(&flaky));
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Kept;C=UA", 6);
  Signer b = Signer::Make(u"O=Quorvex Test;CN=Refused;C=UA", 7);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  // The message with its one good signer. Each failed attempt below must bring the encoding back
  // to exactly these octets, which also shows that the good signer was not disturbed.
  const Bytes before = DocumentBytes(message.get());
  const Bytes digest = ContentDigest(host_, kContent);

  enum Route { kOneCall, kHash, kStream };
  struct Case {
    const char* name;
    FlakyHost::Step failing;
    Route route;
    bool withAttributes;
  };
  // The content of a stream goes through the begin, update and end services, while the signed
  // attributes are digested in a single call. That is why the last row makes the one-call digest
  // fail and needs attributes for the failure to happen at all.
  const Case cases[] = {
      {"digest of one call", FlakyHost::kDigest, kOneCall, false},
      {"signature of one call", FlakyHost::kSign, kOneCall, false},
      {"signature of a caller's digest", FlakyHost::kSign, kHash, false},
      {"stream begin", FlakyHost::kDigestBegin, kStream, false},
      {"stream update", FlakyHost::kDigestUpdate, kStream, false},
      {"stream end", FlakyHost::kDigestEnd, kStream, false},
      {"stream signature", FlakyHost::kSign, kStream, false},
      {"stream digest of the signed attributes", FlakyHost::kDigest, kStream, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    flaky.failing = c.failing;
    uint32_t rc = E_OK;
    if (c.route == kOneCall) {
      rc = message->Sign(&content, 0, kDataOid, b.Issuer(), b.id.Serial(), nullptr, 0, b.key.get());
    } else if (c.route == kHash) {
      rc = message->SignHash(digest.data(), kDataOid, b.Issuer(), b.id.Serial(), nullptr, 0, b.key.get());
    } else {
      rc = message->BeginSign(kDataOid, b.Issuer(), b.id.Serial(), nullptr, 0, b.key.get());
      if (rc == E_OK && c.withAttributes) {
        Ref<IAttributeDocument> time = AttributeOf(SigningTimeDer());
        ASSERT_EQ(E_OK, message->AddSignerSignedAttribute(b.Issuer(), b.id.Serial(), time.get()));
      }
      // Each step runs only if the one before it succeeded, so rc ends up as the code of the first
      // failure, at whichever step it came.
      if (rc == E_OK) rc = message->UpdateDigest(&content);
      if (rc == E_OK) {
        rc = message->FinishSign();
      } else {
        // The answer is the same as for a message on which no stream was ever begun, so a caller
        // need not clean up after a failed begin or update.
        EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishSign()) << "the failed stream is over";
      }
    }
    EXPECT_EQ(E_HOST_FAILED, rc);
    // Switched off before the checks, so the next case starts with a host that works.
    flaky.failing = FlakyHost::kNothing;
    EXPECT_EQ(0, flaky.open) << "no digest left open in the host";
    EXPECT_EQ(before, DocumentBytes(message.get()));
    int32_t length = 0;
    // The refused signer cannot be found by its identity any more, although a stream had already
    // put it into the message.
    EXPECT_EQ(E_INVALID_ARG, message->GetSignerSignedAttributeCount(b.Issuer(), b.id.Serial(), &length));
  }

  // The key's refusals and bit lengths outside 1..608 stop signing before the host signs.
  struct KeyCase {
    const char* name;
    // The first two are the codes the test key returns for its kind and its records; 0 means
    // accepted. They have no meaning to the library, and the first two rows expect them to come
    // back to the caller unchanged.
    uint32_t kindResult, recordsResult, bitLength, expect;
    bool hostSigns;
  };
  // The limit of 608 bits gives two halves of 76 octets, a signature of 152. The rows with 608 and
  // 609 stand on either side of it. At 608 the library's checks are passed and the refusal comes
  // from the host, which the last column records.
  const KeyCase keys[] = {
      {"kind refused", 0x77, 0, 257, 0x77, false},  {"records refused", 0, 0x55, 257, 0x55, false},
      {"no bits", 0, 0, 0, E_INVALID_ARG, false},    {"609 bits", 0, 0, 609, E_INVALID_ARG, false},
      {"608 bits", 0, 0, 608, E_HOST_FAILED, true},  // the reference host refuses the test records
  };
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.name);
    TestKey key;
    key.kindResult = k.kindResult;
    key.recordsResult = k.recordsResult;
    key.bitLength = k.bitLength;
    int signs = flaky.signs;
    EXPECT_EQ(k.expect, message->Sign(&content, 0, kDataOid, b.Issuer(), b.id.Serial(), nullptr, 0, key.key()));
    // Compares the number of signing requests before and after. For a refused key it must not have
    // moved, so the refusal came from the library's own checks.
    EXPECT_EQ(k.hostSigns, flaky.signs != signs);
    uint32_t begun = message->BeginSign(kDataOid, b.Issuer(), b.id.Serial(), nullptr, 0, key.key());
    // A stream checks the key when it begins and refuses with the same code as the single call.
    // The key that passes fails only at FinishSign, because that is where the host is asked for
    // the signature.
    EXPECT_EQ(k.hostSigns ? E_OK : k.expect, begun);
    if (begun == E_OK) {
      EXPECT_EQ(E_OK, message->UpdateDigest(&content));
      EXPECT_EQ(E_HOST_FAILED, message->FinishSign());
    }
    EXPECT_EQ(before, DocumentBytes(message.get()));
    EXPECT_EQ(0, flaky.open);
  }
  // The signer from before all the failures still verifies over the stored content.
  CertificateKey verifier = VerifierOf(a);
  EXPECT_EQ(E_OK, message->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
}

// One stream at a time: a finish of the other kind is refused and leaves the stream; a new
// Begin, a decode and the message's release end the open one without a result; a signer taken
// out meanwhile is not put back.
TEST_F(SignedMessageTest, OneStreamAtATime) {
  FlakyHost flaky(host_.services());
  ASSERT_EQ(E_OK, module_->SetHostServices(&flaky));
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Alpha;C=UA", 8);
  Signer b = Signer::Make(u"O=Quorvex Test;CN=Beta;C=UA", 9);
  Signer c = Signer::Make(u"O=Quorvex Test;CN=Gamma;C=UA", 10);
  CertificateKey va = VerifierOf(a), vb = VerifierOf(b);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  // Counts through the message itself. The result starts at -1, so a call that fails without
  // writing cannot pass for an empty message.
  auto signers = [&] {
    int32_t n = -1;
    EXPECT_EQ(E_OK, message->GetSignerCount(&n));
    return n;
  };

  // With no stream open, an update and both finishes give the same refusal.
  EXPECT_EQ(E_UNKNOWN_TYPE, message->UpdateDigest(&content));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishSign());
  EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishVerify());

  ASSERT_EQ(E_OK, message->BeginVerify(a.Issuer(), a.id.Serial(), va.publicRecord, 0, va.key.get()));
  // The wrong finish must not end the verification. The update and the right finish after it show
  // that the stream and its digest are still there.
  EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishSign());
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  EXPECT_EQ(E_OK, message->FinishVerify()) << "the verification went on";

  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, b.Issuer(), b.id.Serial(), b.publicRecord, 1, b.key.get()));
  // One finished signer and the one whose stream has just begun; the count rises at BeginSign and
  // not at FinishSign.
  EXPECT_EQ(2, signers()) << "a stream's signer is in the message, for its attributes";
  EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishVerify());
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  ASSERT_EQ(E_OK, message->FinishSign());
  EXPECT_EQ(E_OK, message->Verify(b.Issuer(), b.id.Serial(), vb.publicRecord, 0, vb.key.get(), nullptr));
  const Bytes signedTwice = DocumentBytes(message.get());

  // A new Begin ends the open stream: its signer leaves, its digest is ended in the host.
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, c.Issuer(), c.id.Serial(), nullptr, 0, c.key.get()));
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  ASSERT_EQ(E_OK, message->BeginVerify(b.Issuer(), b.id.Serial(), vb.publicRecord, 0, vb.key.get()));
  // The abandoned digest was ended and the new one begun, which leaves one. A count of 2 would
  // mean that the signing stream had been dropped without ending it in the host.
  EXPECT_EQ(1, flaky.open);
  // The two finished signers remain; the third one left together with its stream.
  EXPECT_EQ(2, signers());
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  EXPECT_EQ(E_OK, message->FinishVerify());
  EXPECT_EQ(0, flaky.open);
  EXPECT_EQ(signedTwice, DocumentBytes(message.get()));

  // Refused arguments: no public record where one is to be used, and none for verification.
  EXPECT_EQ(E_INVALID_ARG, message->BeginSign(kDataOid, c.Issuer(), c.id.Serial(), nullptr, 1, c.key.get()));
  EXPECT_EQ(E_INVALID_ARG, message->BeginVerify(a.Issuer(), a.id.Serial(), nullptr, 0, va.key.get()));
  EXPECT_EQ(E_INVALID_ARG, message->Sign(&content, 0, kDataOid, c.Issuer(), c.id.Serial(), nullptr, 1, c.key.get()));
  EXPECT_EQ(E_INVALID_ARG, message->Verify(a.Issuer(), a.id.Serial(), nullptr, 0, va.key.get(), nullptr));
  // The content type is not a valid dotted identifier. Like the calls above, it must be refused
  // before a signer is added or a digest begun, and the checks that follow look at both.
  EXPECT_EQ(E_INVALID_ARG, message->BeginSign("1.2.x", c.Issuer(), c.id.Serial(), nullptr, 0, c.key.get()));
  EXPECT_EQ(E_UNKNOWN_TYPE, message->UpdateDigest(&content));
  EXPECT_EQ(0, flaky.open);
  EXPECT_EQ(signedTwice, DocumentBytes(message.get()));

  // A signer taken out during its stream stays out.
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, c.Issuer(), c.id.Serial(), nullptr, 0, c.key.get()));
  Ref<ISignedData> data;
  ASSERT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
  // The new signer stands at index 2, behind the two finished ones. It is removed through the
  // other interface, so the open stream is not told directly.
  ASSERT_EQ(E_OK, data->RemoveSigner(2));
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  // The stream looks for its signer when it finishes. It reports the loss and does not put the
  // signer back, so the encoding stays as it was.
  EXPECT_EQ(E_NOT_FOUND, message->FinishSign());
  EXPECT_EQ(signedTwice, DocumentBytes(message.get()));

  // A decode ends the open stream.
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, c.Issuer(), c.id.Serial(), nullptr, 0, c.key.get()));
  ASSERT_EQ(E_OK, LoadDocument(message.get(), signedTwice));
  EXPECT_EQ(0, flaky.open);
  EXPECT_EQ(E_UNKNOWN_TYPE, message->FinishSign());
  EXPECT_EQ(signedTwice, DocumentBytes(message.get()));

  // So does the message's release.
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, c.Issuer(), c.id.Serial(), nullptr, 0, c.key.get()));
  EXPECT_EQ(1, flaky.open);
  // This view holds a reference to the same object. It has to go first, or the next line would not
  // destroy the message and the digest would stay open.
  data.reset();
  message.reset();
  EXPECT_EQ(0, flaky.open);
}

// A time-stamp token set on a signer made here: read back as a ContentInfoDocument; set again
// it replaces the first; a token that does not read leaves the old one and a message that
// encodes and verifies; two token attributes make the shortcut ambiguous.
TEST_F(SignedMessageTest, TimeStampTokenAsUnsignedAttribute) {
  // A token made by a real time-stamp server serves as the value. It was issued for another
  // signature, and the calls below accept it: setting a token checks that it reads, not what it
  // stamps.
  Ref<ISignedMessage> real = MessageOfFile(ReadShared("fixtures/real/cms/cades-1.der"));
  ASSERT_TRUE(real);
  Identity realId = SignerIdentity(real.get(), 0);
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, real->GetSignerTimeStamp(realId.issuer.c_str(), realId.Serial(), &blob));
  const Bytes token(blob.data, blob.data + blob.length);
  module_->FreeBlob(&blob);

  Signer a = Signer::Make(u"O=Quorvex Test;CN=Stamped;C=UA", 11);
  CertificateKey verifier = VerifierOf(a);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  int32_t has = -1;
  ASSERT_EQ(E_OK, message->HasSignerTimeStamp(a.Issuer(), a.id.Serial(), &has));
  EXPECT_EQ(0, has);
  EXPECT_EQ(E_NOT_FOUND, message->GetSignerTimeStamp(a.Issuer(), a.id.Serial(), &blob));
  EXPECT_EQ(nullptr, blob.data);

  Blob tokenBlob = BlobOf(token);
  // The second round sets the same token again. Had it been added beside the first, there would be
  // two attributes, or one attribute with two values; both counts must stay at 1.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(E_OK, message->SetSignerTimeStamp(a.Issuer(), a.id.Serial(), &tokenBlob));
    int32_t count = 0;
    ASSERT_EQ(E_OK, message->CountSignerUnsignedAttributesById(a.Issuer(), a.id.Serial(), ATTR_TIME_STAMP_TOKEN, &count));
    EXPECT_EQ(1, count);
    Ref<IAttributeDocument> attribute;
    ASSERT_EQ(E_OK, message->GetSignerUnsignedAttribute(a.Issuer(), a.id.Serial(), 0, attribute.out()));
    int32_t values = 0;
    ASSERT_EQ(E_OK, attribute->GetValueCount(&values));
    EXPECT_EQ(1, values);
  }
  const Bytes stamped = DocumentBytes(message.get());
  std::vector<der::Tlv> signer = SignerInfoParts(stamped, 0);
  // The five basic fields and the unsigned attributes. There is no signed set here, so the
  // unsigned one stands at index 5 under its tag [1].
  ASSERT_EQ(6u, signer.size());
  EXPECT_EQ(0xA1, signer[5].tag);
  EXPECT_EQ(0x31, stamped[signer[5].content()]) << "the unsigned attributes in this library's form";

  Ref<ISignedMessage> back = Reloaded(message.get());
  ASSERT_EQ(E_OK, back->HasSignerTimeStamp(a.Issuer(), a.id.Serial(), &has));
  EXPECT_EQ(1, has);
  ASSERT_EQ(E_OK, back->GetSignerTimeStamp(a.Issuer(), a.id.Serial(), &blob));
  EXPECT_EQ(token, Bytes(blob.data, blob.data + blob.length));
  module_->FreeBlob(&blob);
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, back->GetSignerUnsignedAttributeByType(a.Issuer(), a.id.Serial(), kTimeStampTokenOid, 0, attribute.out()));
  Ref<IContentInfoDocument> typed;
  ASSERT_EQ(E_OK, attribute->GetTypedValue(0, typed.out_void()));
  EXPECT_EQ(token, DocumentBytes(typed.get()));
  // The signature still verifies with the token in place, because unsigned attributes are not part
  // of what was signed.
  EXPECT_EQ(E_OK, back->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));

  // Tokens that do not read: the old one stays.
  for (const Bytes& bad : {Hex("30 03 02 01 05"), Hex("30 0B 06 09 2A 86 48 86 F7 0D 01 07 02"), Bytes(token.begin(), token.end() - 1)}) {
    // The first value has an INTEGER where the content type should stand, the second is a
    // ContentInfo with a type and no content, and the third is the true token without its last
    // octet. Each is refused whole, and the encoding shows that the earlier token stays.
    Blob b = BlobOf(bad);
    EXPECT_NE(E_OK, message->SetSignerTimeStamp(a.Issuer(), a.id.Serial(), &b));
    EXPECT_EQ(stamped, DocumentBytes(message.get()));
  }
  EXPECT_EQ(E_INVALID_ARG, message->SetSignerTimeStamp(a.Issuer(), a.id.Serial(), nullptr));
  EXPECT_EQ(E_INVALID_ARG, message->SetSignerTimeStamp(u"CN=Nobody", a.id.Serial(), &tokenBlob));

  // A second token attribute added by hand: the shortcuts refuse to choose.
  ASSERT_EQ(E_OK, message->AddSignerUnsignedAttribute(a.Issuer(), a.id.Serial(), attribute.get()));
  // With two candidates, reading and replacing are both refused as a bad value. Picking the first
  // one would hide from the caller that the message is ambiguous.
  EXPECT_EQ(E_BAD_VALUE, message->GetSignerTimeStamp(a.Issuer(), a.id.Serial(), &blob));
  EXPECT_EQ(E_BAD_VALUE, message->SetSignerTimeStamp(a.Issuer(), a.id.Serial(), &tokenBlob));
  Ref<IUnknown> reference;
  // A time reference is a separate attribute. The two tokens present do not count as one, so
  // nothing is found and the flag reads 0.
  EXPECT_EQ(E_NOT_FOUND, message->GetSignerTimeReference(a.Issuer(), a.id.Serial(), reference.out_void()));
  ASSERT_EQ(E_OK, message->HasSignerTimeReference(a.Issuer(), a.id.Serial(), &has));
  EXPECT_EQ(0, has);
}

// A decode replaces the whole message: certificates, content, signers and their attributes
// of what the object held before are gone; certificates count as soon as they are added.
TEST_F(SignedMessageTest, DecodeReplacesWhatWasHeld) {
  Ref<ISignedMessage> message = MessageOfFile(ReadShared("fixtures/real/cms/cades-1.der"));
  ASSERT_TRUE(message);
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Plain;C=UA", 12);
  Ref<ISignedMessage> plain = NewMessage();
  Blob content = BlobOf(kContent);
  // Signed detached, so the message that is read in next has neither content nor certificates, and
  // whatever the object held before would show.
  ASSERT_EQ(E_OK, plain->Sign(&content, 1, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  const Bytes plainDer = DocumentBytes(plain.get());
  ASSERT_EQ(E_OK, LoadDocument(message.get(), plainDer));
  EXPECT_EQ(plainDer, DocumentBytes(message.get()));
  int32_t count = -1;
  ASSERT_EQ(E_OK, message->GetCertificateCount(&count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(Bytes(), ContentOf(message.get()));
  Ref<ISignedData> data;
  ASSERT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
  // The size starts at 99, so the 0 expected below must have been written by the call.
  uint32_t n = 99;
  ASSERT_EQ(E_OK, data->GetContent(nullptr, &n));
  EXPECT_EQ(0u, n) << "the earlier content is not kept behind an absent one";

  // Certificates: counted at once, through either interface; only certificate documents.
  Ref<ICertificateDocument> certificate = LoadCertificate(ReadShared("fixtures/real/certs/diia-tsp.der"));
  ASSERT_EQ(E_OK, message->AddCertificate(certificate.get()));
  ASSERT_EQ(E_OK, message->GetCertificateCount(&count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(E_OK, data->GetCertificateCount(&count));
  EXPECT_EQ(1, count);
  Ref<ICertificate> plainView;
  ASSERT_EQ(E_OK, data->GetCertificate(0, plainView.out()));
  Ref<IAttributeDocument> notCertificate = New<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
  // Both interfaces refuse an object that is not a certificate document, each with its own code,
  // and nothing is added.
  EXPECT_EQ(E_NO_INTERFACE, message->AddCertificate(notCertificate.get()));
  EXPECT_EQ(E_INVALID_ARG, data->AddCertificate(notCertificate.get()));
  ASSERT_EQ(E_OK, data->RemoveAllCertificates());
  ASSERT_EQ(E_OK, message->GetCertificateCount(&count));
  EXPECT_EQ(0, count);
  // Once the certificates are removed the encoding is that of the plain message again, so no empty
  // certificate set is left behind in it.
  EXPECT_EQ(plainDer, DocumentBytes(message.get()));
}

// Issuer names longer than any fixed buffer are read measured, so such a signer is found.
TEST_F(SignedMessageTest, LongIssuerNames) {
  // The two long values have 255 characters each. With their labels, the separators and the
  // country the name comes to 3 + 255 + 3 + 255 + 5 = 521 characters, the length expected when it
  // is read back.
  std::u16string issuer = u"CN=" + std::u16string(255, u'\u0416') + u";O=" + std::u16string(255, u'x') + u";C=UA";
  Signer a = Signer::Make(issuer, 13);
  CertificateKey verifier = VerifierOf(a);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  Ref<ISignedMessage> back = Reloaded(message.get());
  Identity id = SignerIdentity(back.get(), 0);
  EXPECT_EQ(521u, id.issuer.size());
  EXPECT_EQ(u"O=", id.issuer.substr(0, 2)) << "names read back in the text form's order";
  // Found by the text it was signed with as well as by the text it reads back as.
  EXPECT_EQ(E_OK, back->Verify(a.Issuer(), id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
  EXPECT_EQ(E_OK, back->Verify(id.issuer.c_str(), id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
  // One character less and then one character more than the true name. Both must fail, so the
  // names are compared over their whole length and not as prefixes.
  std::u16string shorter = id.issuer.substr(0, id.issuer.size() - 1);
  EXPECT_EQ(E_INVALID_ARG, back->Verify(shorter.c_str(), id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
  std::u16string longer = id.issuer + u"A";
  EXPECT_EQ(E_INVALID_ARG, back->Verify(longer.c_str(), id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
}

// The interfaces as a host calls them, by slot number, and the ids each object answers.
TEST_F(SignedMessageTest, SlotsAndInterfaces) {
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Slots;C=UA", 14);
  CertificateKey verifier = VerifierOf(a);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  // An object starts with the pointer to its method table, and a slot is an index into that table
  // counted from 0. The calls below pass the object itself as the first argument. A method
  // inserted into an interface shifts the later slots, which breaks hosts already built against it
  // and fails here.
  auto slot = [](void* object, int index) { return (*reinterpret_cast<void***>(object))[index]; };

  typedef uint32_t(QVX_CALL * VerifyHashFn)(void*, const char16_t*, const uint8_t*, const uint8_t*, int32_t, ISigningKey*,
                                           const uint8_t*);
  Bytes digest = ContentDigest(host_, kContent);
  EXPECT_EQ(E_OK, reinterpret_cast<VerifyHashFn>(slot(message.get(), 55))(message.get(), a.Issuer(), a.id.Serial(),
                                                                          verifier.publicRecord, 0, verifier.key.get(),
                                                                          digest.data()));
  typedef uint32_t(QVX_CALL * GetSignerIdFn)(void*, int32_t, char16_t*, int32_t*, uint8_t*);
  int32_t length = 0;
  EXPECT_EQ(E_OK, reinterpret_cast<GetSignerIdFn>(slot(message.get(), 31))(message.get(), 0, nullptr, &length, nullptr));
  // The issuer has 28 characters, so the reported length is 30. The helpers that read names and
  // identifiers depend on these two extra places.
  EXPECT_EQ(static_cast<int32_t>(a.id.issuer.size() + 2), length) << "the text, its last separator's place and NUL";
  typedef uint32_t(QVX_CALL * CountFn)(void*, const char16_t*, const uint8_t*, int32_t*);
  int32_t count = -1;
  EXPECT_EQ(E_OK, reinterpret_cast<CountFn>(slot(message.get(), 43))(message.get(), a.Issuer(), a.id.Serial(), &count));
  EXPECT_EQ(0, count);

  Ref<ISignerInfo> info = SignerAt(message.get(), 0);
  Ref<IMessageSigner> signer = info.Query<IMessageSigner>(IID_MESSAGE_SIGNER);
  Ref<ISignerAttributeForm> form = info.Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM);
  ASSERT_TRUE(signer && form);
  typedef uint32_t(QVX_CALL * GetBytesFn)(void*, uint8_t*, uint32_t*);
  uint32_t n = 0;
  EXPECT_EQ(E_OK, reinterpret_cast<GetBytesFn>(slot(signer.get(), 38))(signer.get(), nullptr, &n));
  // The signature is read through a slot of each of the signer's two interfaces, and both must
  // report the 64 octets of the one signature.
  EXPECT_EQ(64u, n);
  EXPECT_EQ(E_OK, reinterpret_cast<GetBytesFn>(slot(info.get(), 25))(info.get(), nullptr, &n));
  EXPECT_EQ(64u, n);
  typedef uint32_t(QVX_CALL * SetFormFn)(void*, int32_t);
  EXPECT_EQ(E_INVALID_ARG, reinterpret_cast<SetFormFn>(slot(form.get(), 4))(form.get(), 2));

  for (uint32_t iid : {IID_UNKNOWN, IID_SIGNED_MESSAGE, IID_SIGNED_MESSAGE_2, IID_SIGNED_MESSAGE_3}) {
    Ref<ISignedMessage> same;
    EXPECT_EQ(E_OK, message->QueryInterface(iid, same.out_void()));
    // The interface ids lead to one and the same pointer, so a host that asked for any of the
    // generations holds the same object.
    EXPECT_EQ(message.get(), same.get());
  }
  // The pointer starts as something other than null, so the null found afterwards shows that a
  // refused query clears its result.
  void* none = &none;
  EXPECT_EQ(E_NO_INTERFACE, message->QueryInterface(IID_SIGNER_INFO, &none));
  EXPECT_EQ(nullptr, none);
  none = &none;
  EXPECT_EQ(E_NO_INTERFACE, signer->QueryInterface(IID_SIGNED_DATA, &none));
  EXPECT_EQ(nullptr, none);
  Ref<IMessageSigner> again;
  EXPECT_EQ(E_OK, form->QueryInterface(IID_UNKNOWN, again.out_void()));
  // Asking the form interface for IID_UNKNOWN gives the signer's own pointer: the two are views of
  // one object, which a host can tell by comparing these pointers.
  EXPECT_EQ(signer.get(), again.get());
  Ref<IContentInfoDocument> info2 = NewContentInfo();
  Ref<IContentInfo> plainInfo;
  EXPECT_EQ(E_OK, info2->QueryInterface(IID_CONTENT_INFO, plainInfo.out_void()));
  none = &none;
  EXPECT_EQ(E_NO_INTERFACE, info2->QueryInterface(IID_SIGNED_DATA, &none));
  EXPECT_EQ(nullptr, none);
}

// What verification cannot trust is refused with E_BAD_VALUE before the host is asked: other
// algorithms, an oversized signature, signed attributes that describe other content or are
// malformed.
TEST_F(SignedMessageTest, VerificationRefusesWhatItCannotTrust) {
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Checked;C=UA", 15);
  CertificateKey verifier = VerifierOf(a);
  Ref<ISignedMessage> message = NewMessage();
  Blob content = BlobOf(kContent);
  ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  ASSERT_EQ(E_OK, message->BeginSign(kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
  Ref<IAttributeDocument> time = AttributeOf(SigningTimeDer());
  ASSERT_EQ(E_OK, message->AddSignerSignedAttribute(a.Issuer(), a.id.Serial(), time.get()));
  ASSERT_EQ(E_OK, message->UpdateDigest(&content));
  ASSERT_EQ(E_OK, message->FinishSign());
  // Holds both signers, the plain one and the one with attributes. It is kept for the last check,
  // while the cases start from the message with a single signer.
  const Bytes good = DocumentBytes(message.get());
  // The second signer has the first's identity: lookups find the first, so it goes first.
  Ref<ISignedData> data;
  ASSERT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
  ASSERT_EQ(E_OK, data->RemoveSigner(0));
  const Bytes attributed = DocumentBytes(message.get());
  // The undamaged message verifies. Without this, a refusal in a case below could have a cause
  // other than the damage done there.
  ASSERT_EQ(E_OK, message->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));

  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything; whatever a case needs is
    // passed in, including the module for creating objects.
    void (*spoil)(IMessageSigner* signer, IModule* module);
  };
  const Case cases[] = {
      {"another digest algorithm",
       [](IMessageSigner* s, IModule*) {
         Ref<IAlgorithmIdentifier> algorithm;
         s->GetDigestAlgorithm(algorithm.out());
         algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.2.1.1");
       }},
      {"another signature algorithm",
       [](IMessageSigner* s, IModule*) {
         Ref<IAlgorithmIdentifier> algorithm;
         s->GetSignatureAlgorithm(algorithm.out());
         algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1.1.1");
       }},
      {"a signature longer than 152 octets",
       [](IMessageSigner* s, IModule*) {
         // The longest valid signature has two halves of 76 octets for 608 bits, 152 in all; this
         // one is a single octet longer.
         Bytes long153(153, 0x11);
         s->SetSignature(long153.data(), 153);
       }},
      {"a message digest of 31 octets",
       [](IMessageSigner* s, IModule*) {
         uint8_t digest[32];
         uint32_t n = 32;
         s->GetMessageDigestAttribute(digest, &n);
         // The octets kept are the true ones with the last one missing, so a comparison over the
         // shorter length would wrongly succeed.
         s->SetMessageDigestAttribute(digest, 31);
       }},
      {"another content type", [](IMessageSigner* s, IModule*) { s->SetContentTypeAttribute("1.2.840.113549.1.9.16.1.4"); }},
      {"no content type", [](IMessageSigner* s, IModule*) { s->RemoveContentTypeAttribute(); }},
      {"no message digest", [](IMessageSigner* s, IModule*) { s->RemoveMessageDigestAttribute(); }},
      {"two content types",
       [](IMessageSigner* s, IModule* module) {
         // The extra attribute carries the same correct value as the one already present. It is
         // the number that is wrong: the attribute may occur only once.
         Ref<IAttributeDocument> extra;
         module->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, extra.out_void());
         extra->SetType("1.2.840.113549.1.9.3");
         extra->SetOidValue("1.2.840.113549.1.7.1");
         s->AddSignedAttribute(extra.get());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the undamaged encoding, so the damage of one case does not carry
    // over into the next.
    ASSERT_EQ(E_OK, LoadDocument(message.get(), attributed));
    Ref<IMessageSigner> signer = SignerAt(message.get(), 0).Query<IMessageSigner>(IID_MESSAGE_SIGNER);
    c.spoil(signer.get(), module_);
    // The lambdas do not check their calls. If one of them failed to change anything, the case
    // would test nothing, and this comparison brings that to light.
    EXPECT_NE(attributed, DocumentBytes(message.get()));
    EXPECT_EQ(E_BAD_VALUE, message->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
    EXPECT_EQ(E_BAD_VALUE, VerifyStreamed(message.get(), a.id, verifier, kContent));
    Bytes digest = ContentDigest(host_, kContent);
    // The digest passed in is the true one, so the refusal comes from the state of the signer and
    // not from the caller's value.
    EXPECT_EQ(E_BAD_VALUE,
              message->VerifyHash(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), digest.data()));
  }
  ASSERT_EQ(E_OK, LoadDocument(message.get(), attributed));
  Bytes long153(153, 0x11);
  // Setting the oversized signature is allowed; it is reading it by identity that is refused, even
  // when only the size is asked for.
  ASSERT_EQ(E_OK, SignerAt(message.get(), 0)->SetSignature(long153.data(), 153));
  uint32_t n = 0;
  EXPECT_EQ(E_BAD_VALUE, message->GetSignerSignature(a.Issuer(), a.id.Serial(), nullptr, &n));
  ASSERT_EQ(E_OK, LoadDocument(message.get(), good));
  EXPECT_EQ(E_OK, message->Verify(a.Issuer(), a.id.Serial(), verifier.publicRecord, 0, verifier.key.get(), nullptr));
}

#ifndef _WIN32
// Messages written here read by independent decoders: the library's own attribute form by
// pyasn1-modules with that form declared; the RFC 5652 form and a message without attributes
// by openssl cms.
TEST_F(SignedMessageTest, IndependentDecodersReadWhatIsWritten) {
  // The serial number is even, so its first octet is 0 and the outside decoder prints it as 16. An
  // odd number would have 0x80 in front and print as a very long one.
  Signer a = Signer::Make(u"O=Quorvex Test;CN=Oracle;C=UA", 16);
  Blob content = BlobOf(kContent);
  Ref<ICertificateDocument> carried = LoadCertificate(ReadShared("fixtures/real/certs/diia-ca.der"));
  Bytes token;
  {
    Ref<ISignedMessage> real = MessageOfFile(ReadShared("fixtures/real/cms/cades-1.der"));
    ASSERT_TRUE(real);
    Identity id = SignerIdentity(real.get(), 0);
    Blob blob = {0, nullptr};
    ASSERT_EQ(E_OK, real->GetSignerTimeStamp(id.issuer.c_str(), id.Serial(), &blob));
    token.assign(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
  }
  // A message with signed attributes in DER order (contentType, signingTime, messageDigest:
  // FinishSign fills the first and the last in place), a token and a certificate.
  auto attributed = [&](int32_t form) {
    Ref<ISignedMessage> message = NewMessage();
    EXPECT_EQ(E_OK, message->BeginSign(kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
    Ref<IMessageSigner> signer = SignerAt(message.get(), 0).Query<IMessageSigner>(IID_MESSAGE_SIGNER);
    signer.Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM)->SetAttributeForm(form);
    // The order matters because the outside decoder encodes the set again in DER, which sorts it,
    // and compares. The three attributes start 30 18, 30 1C and 30 2F, so contentType, signingTime
    // and messageDigest already stand sorted. Left to FinishSign, contentType would be appended
    // behind the signing time.
    EXPECT_EQ(E_OK, signer->SetContentTypeAttribute(kDataOid));
    Ref<IAttributeDocument> time = AttributeOf(SigningTimeDer());
    EXPECT_EQ(E_OK, signer->AddSignedAttribute(time.get()));
    // A placeholder of the right length; FinishSign puts the real digest into this same attribute.
    const uint8_t zero[32] = {};
    EXPECT_EQ(E_OK, signer->SetMessageDigestAttribute(zero, 32));
    EXPECT_EQ(E_OK, message->UpdateDigest(&content));
    EXPECT_EQ(E_OK, message->FinishSign());
    Blob tokenBlob = BlobOf(token);
    EXPECT_EQ(E_OK, message->SetSignerTimeStamp(a.Issuer(), a.id.Serial(), &tokenBlob));
    EXPECT_EQ(E_OK, message->AddCertificate(carried.get()));
    Ref<ISignedData> data;
    EXPECT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
    // A stream does not store what it digests, so the content is put in afterwards for the
    // decoders to read. It is the text that was digested, so the messageDigest attribute fits it.
    EXPECT_EQ(E_OK, data->SetContent(kContent.data(), static_cast<uint32_t>(kContent.size())));
    return FileOfMessage(message.get());
  };
  const Bytes explicitFile = attributed(ATTRIBUTE_FORM_EXPLICIT);
  const Bytes implicitFile = attributed(ATTRIBUTE_FORM_IMPLICIT);
  Bytes plainFile;
  {
    Ref<ISignedMessage> message = NewMessage();
    ASSERT_EQ(E_OK, message->Sign(&content, 0, kDataOid, a.Issuer(), a.id.Serial(), nullptr, 0, a.key.get()));
    plainFile = FileOfMessage(message.get());
  }
  std::string digestHex;
  for (uint8_t octet : ContentDigest(host_, kContent)) {
    // Two digits for each octet, the high half first: 0xA7 gives "a7". Lower case is needed
    // because the script prints its hex that way.
    const char digits[] = "0123456789abcdef";
    digestHex += digits[octet >> 4];
    digestHex += digits[octet & 15];
  }

  int status = 0;
  // Only finds out whether the decoder is installed. On a machine without it this part of the test
  // is left out and does not fail.
  qvx_internal::RunCommand("/usr/bin/python3 -c 'import pyasn1_modules' >/dev/null", &status);
  if (status == 0) {
    const std::string script =
        "import sys\n"
        "from pyasn1.codec.der import decoder, encoder\n"
        "from pyasn1.type import namedtype, tag, univ\n"
        "from pyasn1_modules import rfc5652\n"
        "def wrapped(n):\n"
        "    return univ.SetOf(componentType=rfc5652.Attribute()).subtype(\n"
        "        explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n))\n"
        "class SignerInfo(univ.Sequence):\n"
        "    componentType = namedtype.NamedTypes(\n"
        "        namedtype.NamedType('version', rfc5652.CMSVersion()),\n"
        "        namedtype.NamedType('sid', rfc5652.SignerIdentifier()),\n"
        "        namedtype.NamedType('digestAlgorithm', rfc5652.DigestAlgorithmIdentifier()),\n"
        "        namedtype.OptionalNamedType('signedAttrs', wrapped(0)),\n"
        "        namedtype.NamedType('signatureAlgorithm', rfc5652.SignatureAlgorithmIdentifier()),\n"
        "        namedtype.NamedType('signature', rfc5652.SignatureValue()),\n"
        "        namedtype.OptionalNamedType('unsignedAttrs', wrapped(1)))\n"
        "class SignedData(univ.Sequence):\n"
        "    componentType = namedtype.NamedTypes(\n"
        "        namedtype.NamedType('version', rfc5652.CMSVersion()),\n"
        "        namedtype.NamedType('digestAlgorithms', rfc5652.DigestAlgorithmIdentifiers()),\n"
        "        namedtype.NamedType('encapContentInfo', rfc5652.EncapsulatedContentInfo()),\n"
        "        namedtype.OptionalNamedType('certificates', rfc5652.CertificateSet().subtype(\n"
        "            implicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 0))),\n"
        "        namedtype.NamedType('signerInfos', univ.SetOf(componentType=SignerInfo())))\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "info, rest = decoder.decode(data, asn1Spec=rfc5652.ContentInfo())\n"
        "assert not rest and str(info['contentType']) == '1.2.840.113549.1.7.2'\n"
        "inner = bytes(info['content'])\n"
        "sd, rest = decoder.decode(inner, asn1Spec=SignedData())\n"
        "assert not rest and encoder.encode(sd) == inner, 'not read back unchanged'\n"
        "print('version', int(sd['version']), 'certificates', len(sd['certificates']))\n"
        "print('content', bytes(sd['encapContentInfo']['eContent']).decode())\n"
        "for si in sd['signerInfos']:\n"
        "    print('serial', int(si['sid']['issuerAndSerialNumber']['serialNumber']))\n"
        "    for a in si['signedAttrs']:\n"
        "        v = bytes(a['attrValues'][0])\n"
        "        if str(a['attrType']) == '1.2.840.113549.1.9.4':\n"
        "            v, _ = decoder.decode(v)\n"
        "            v = bytes(v)\n"
        "        print('signed', a['attrType'], v.hex())\n"
        "    for a in si['unsignedAttrs']:\n"
        "        token, rest = decoder.decode(bytes(a['attrValues'][0]), asn1Spec=rfc5652.ContentInfo())\n"
        "        print('unsigned', a['attrType'], token['contentType'])\n";
    // The script and the message are written to files because the command line refers to both by
    // path. The two objects stay in scope until the command has run.
    qvx_internal::BuildDirFile checker(Bytes(script.begin(), script.end()));
    qvx_internal::BuildDirFile file(explicitFile);
    ASSERT_TRUE(checker.ok() && file.ok());
    std::string out = qvx_internal::RunCommand("/usr/bin/python3 " + checker.path() + " " + file.path(), &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("version 3 certificates 1")) << out;
    EXPECT_NE(std::string::npos, out.find("content quorvex signed")) << out;
    EXPECT_NE(std::string::npos, out.find("serial 16")) << out;
    // The value is the DER of the data content type: tag 06, length 09 and nine octets. The script
    // prints this attribute undecoded.
    EXPECT_NE(std::string::npos, out.find("signed 1.2.840.113549.1.9.3 06092a864886f70d010701")) << out;
    EXPECT_NE(std::string::npos, out.find("signed 1.2.840.113549.1.9.5 170d3235303330313130303030305a")) << out;
    // For the digest alone the script strips the OCTET STRING header before printing, so the plain
    // hex of the 32 octets can be looked for.
    EXPECT_NE(std::string::npos, out.find("signed 1.2.840.113549.1.9.4 " + digestHex)) << out;
    EXPECT_NE(std::string::npos, out.find("unsigned 1.2.840.113549.1.9.16.2.14 1.2.840.113549.1.7.2")) << out;
  }

  qvx_internal::RunCommand("openssl version >/dev/null", &status);
  if (status == 0) {
    // The explicit form is left out here, because openssl reads signed attributes in the form of
    // RFC 5652. Pointers are used so that the loop can tell by address which of the two files it
    // has.
    for (const Bytes* f : std::vector<const Bytes*>{&implicitFile, &plainFile}) {
      bool withAttributes = f == &implicitFile;
      SCOPED_TRACE(withAttributes ? "RFC 5652 form" : "no attributes");
      qvx_internal::BuildDirFile file(*f);
      ASSERT_TRUE(file.ok());
      // This prints the structure and does not verify the signature, so the check shows that the
      // encoding can be read, not that openssl knows the algorithms.
      std::string out = qvx_internal::RunCommand("openssl cms -inform DER -cmsout -print -in " + file.path(), &status);
      EXPECT_EQ(0, status) << out;
      EXPECT_NE(std::string::npos, out.find("contentType: pkcs7-signedData (1.2.840.113549.1.7.2)")) << out;
      EXPECT_NE(std::string::npos, out.find("CN=Oracle")) << out;
      EXPECT_NE(std::string::npos, out.find("eContentType: pkcs7-data (1.2.840.113549.1.7.1)")) << out;
      if (withAttributes) {
        EXPECT_NE(std::string::npos, out.find("object: contentType (1.2.840.113549.1.9.3)")) << out;
        EXPECT_NE(std::string::npos, out.find("object: signingTime (1.2.840.113549.1.9.5)")) << out;
        EXPECT_NE(std::string::npos, out.find("object: messageDigest (1.2.840.113549.1.9.4)")) << out;
        EXPECT_NE(std::string::npos, out.find("id-smime-aa-timeStampToken")) << out;
      } else {
        // Matches the printed layout exactly, with the line break and ten spaces. It shows that
        // the field is really absent and not an empty set.
        EXPECT_NE(std::string::npos, out.find("signedAttrs:\n          <ABSENT>")) << out;
      }
    }
  }
}
#endif

}  // namespace

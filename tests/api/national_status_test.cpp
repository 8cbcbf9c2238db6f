// The certificate-status request and response of the national profile as a host uses them: a
// request about a real certificate (its issuer's name and key digested by the reference host),
// signed, read back, verified and refused once changed; the unsigned marker; responses built,
// signed and read; the shape rules and refusals of both.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvx_host/reference_host.h"
#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/test_host.h"
#include "support/time_values.h"

using namespace qvx;
using namespace qvx_test;
using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_support::SameTime;
using qvx_support::TimeOf;

namespace {

// Builds status requests and responses through the document interfaces, signs them with generated
// keys, and checks both the fields read back and the exact DER written. Small builders below make
// the encodings by hand, including shapes the documents must refuse, and At walks child indexes to
// reach an element in the octets. The fixture installs a reference host that really digests and
// verifies; one test swaps in a scripted host to make signing fail. A response needs Init or a
// successful load before its shortcuts and signing work, and any later change calls for a new
// signature.
const Bytes kGostAlgorithm = Hex("30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01");
// 1.3.6.1.4.1.99999.1.1.7.1 and 1.3.6.1.4.1.99999.1.1.1.4
const Bytes kResponseTypeOid = Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 07 01");
const Bytes kUnsignedAlgorithm = Hex("30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 04");
// 1.2.804.2.1.1.1.1.3.1.1
const Bytes kDstuAlgorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");

// Octet i is first + 3 * i modulo 256, so neighbouring octets differ and a shifted or swapped copy
// shows. Pattern(32, 0x10) runs 10, 13, 16 and so on up to 6D.
Bytes Pattern(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + 3 * i);
  return b;
}

// The children of the TLV reached by following child indexes from the root.
der::Tlv At(const Bytes& d, std::initializer_list<size_t> path) {
  der::Tlv t = der::Root(d);
  for (size_t i : path) {
    std::vector<der::Tlv> kids = der::Children(d, t);
    // A path that leaves the tree gives a default Tlv instead of indexing past the children, so
    // callers check what they extracted or compare it with expected octets.
    if (i >= kids.size()) return der::Tlv{};
    t = kids[i];
  }
  return t;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A request with the CertID fields given, whole: requests is the SEQUENCE OF content.
Bytes RequestDer(const Bytes& requests) { return Tlv(0x30, Tlv(0x30, Tlv(0x30, requests))); }
// One Request holding its CertID: algorithm, name hash, key hash and serial. Nothing checks the
// sizes, which lets tests build hashes and serials of the wrong width. The serial octets go into
// the INTEGER as given.
Bytes SingleRequestDer(const Bytes& nameHash, const Bytes& keyHash, const Bytes& serial) {
  return Tlv(0x30, Tlv(0x30, Cat({kGostAlgorithm, Tlv(0x04, nameHash), Tlv(0x04, keyHash), Tlv(0x02, serial)})));
}
// A response around the octets of a basic response.
Bytes ResponseDer(const Bytes& basic) {
  // Status 0, then [0] around a SEQUENCE of the type identifier and an OCTET STRING. The basic
  // response sits inside that string, which is why BasicOf follows the path 1, 0, 1 and takes the
  // content.
  return Tlv(0x30, Cat({Hex("0A 01 00"), Tlv(0xA0, Tlv(0x30, Cat({kResponseTypeOid, Tlv(0x04, basic)})))}));
}

// A freshly generated key together with the public record that Sign and Verify take beside it. The
// key is owned here, so a Signer must outlive the calls that are given key.get().
struct Signer {
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};

  static Signer Make() {
    Signer s;
    uint32_t rc = E_OK;
    s.key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
    // GoogleTest's ASSERT macros need a function returning void, so a failed generation is only
    // recorded here and the Signer comes back with a null key.
    EXPECT_TRUE(s.key) << rc;
    if (s.key) s.key->GetPublicRecord(s.publicRecord);
    return s;
  }
};

class NationalStatusTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Must follow the base SetUp, which provides module_. The tests rely on this host for digests,
    // signing and verifying.
    ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  }

  Ref<IStatusRequestDocument> NewRequest() {
    return New<IStatusRequestDocument>(KEY_STATUS_REQUEST_DOCUMENT, IID_STATUS_REQUEST_DOCUMENT);
  }
  Ref<IStatusResponseDocument> NewResponse() {
    return New<IStatusResponseDocument>(KEY_STATUS_RESPONSE_DOCUMENT, IID_STATUS_RESPONSE_DOCUMENT);
  }
  // Loads a shared fixture into a new certificate document. A missing file or failed load is
  // recorded as a test failure, but the document is still returned, so the caller goes on with an
  // empty one.
  Ref<ICertificateDocument> Certificate(const std::string& name) {
    Ref<ICertificateDocument> doc = New<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    bool found = false;
    Bytes der = ReadShared("fixtures/real/certs/" + name, &found);
    EXPECT_TRUE(found) << name;
    EXPECT_EQ(E_OK, LoadDocument(doc.get(), der));
    return doc;
  }

  // Digests through the same service table the module is given, with the host's own substitution
  // form and a zero start value, so that expected hashes and the module's signatures rest on one
  // implementation.
  Bytes DigestOf(const Bytes& data) {
    Bytes out(32);
    const uint8_t start[32] = {};
    EXPECT_EQ(0u, host_.services()->Digest(data.data(), static_cast<uint32_t>(data.size()), qvx_host::Dke1WorkingForm(),
                                           start, out.data()));
    return out;
  }

  // The octets of the basic response a response carries.
  static Bytes BasicOf(const Bytes& response) { return der::Content(response, At(response, {1, 0, 1})); }

  // Its verifications() counter lets tests prove that a refusal came before any host call.
  qvx_host::Host host_;
};

TEST_F(NationalStatusTest, InterfacesOfTheDocuments) {
  struct Case {
    uint32_t key;
    std::vector<uint32_t> answered;
    uint32_t structureIid;
  } cases[] = {
      {KEY_STATUS_REQUEST_DOCUMENT, {IID_STATUS_REQUEST_DOCUMENT, IID_STATUS_REQUEST_DOCUMENT_2, IID_ELEMENT, IID_UNKNOWN},
       IID_OCSP_REQUEST},
      {KEY_STATUS_RESPONSE_DOCUMENT, {IID_STATUS_RESPONSE_DOCUMENT, IID_STATUS_RESPONSE_DOCUMENT_2, IID_ELEMENT, IID_UNKNOWN},
       IID_OCSP_RESPONSE},
  };
  for (const Case& c : cases) {
    Ref<IUnknown> object = New<IUnknown>(c.key, IID_UNKNOWN);
    for (uint32_t iid : c.answered) {
      Ref<IUnknown> view;
      EXPECT_EQ(E_OK, object->QueryInterface(iid, view.out_void())) << std::hex << iid;
    }
    Ref<IUnknown> base;
    // Each document answers for its own interfaces, but not for the plain structure it is built
    // on; the refused query must also leave the pointer null.
    EXPECT_EQ(E_NO_INTERFACE, object->QueryInterface(c.structureIid, base.out_void())) << "the base is not reachable";
    EXPECT_EQ(nullptr, base.get());
  }
}

// The request about the real user certificate: the issuer's name and key digested through the
// host, the serial number; signed, read back, verified, and refused once an octet changes.
TEST_F(NationalStatusTest, RequestAboutRealCertificate) {
  bool found = false;
  Bytes caDer = ReadShared("fixtures/real/certs/diia-ca.der", &found);
  ASSERT_TRUE(found);
  Ref<ICertificateDocument> user = Certificate("diia-test-sign.der");
  // The CA's subject and the contents of its subjectPublicKey after the unused-bits octet.
  Bytes caSubject = der::Whole(caDer, At(caDer, {0, 5}));
  // The path counts the children of the tbsCertificate: version, serial, algorithm, issuer,
  // validity, subject at 5 and key info at 6. Child 1 of the key info is the BIT STRING.
  Bytes caKeyBits = der::Content(caDer, At(caDer, {0, 6, 1}));
  ASSERT_FALSE(caSubject.empty());
  ASSERT_GT(caKeyBits.size(), 1u);
  Bytes nameHash = DigestOf(caSubject);
  Bytes keyHash = DigestOf(Bytes(caKeyBits.begin() + 1, caKeyBits.end()));
  Bytes serial(20);
  ASSERT_EQ(E_OK, user->GetSerialNumber(serial.data()));

  Ref<IStatusRequestDocument> request = NewRequest();
  ASSERT_EQ(E_OK, request->SetIssuerNameHash(nameHash.data()));
  ASSERT_EQ(E_OK, request->SetIssuerKeyHash(keyHash.data()));
  ASSERT_EQ(E_OK, request->SetSerialNumber(serial.data()));
  Bytes unsignedDer = DocumentBytes(request.get());
  // The zeros lead through the to-be-signed part, the request list and the single request to its
  // CertID. This holds because no version or requestor name is written ahead of the list.
  Bytes certId = der::Whole(unsignedDer, At(unsignedDer, {0, 0, 0, 0}));
  std::vector<der::Tlv> fields = der::Children(certId, der::Root(certId));
  ASSERT_EQ(4u, fields.size());
  EXPECT_EQ(kGostAlgorithm, der::Whole(certId, fields[0]));
  EXPECT_EQ(Tlv(0x04, nameHash), der::Whole(certId, fields[1]));
  EXPECT_EQ(Tlv(0x04, keyHash), der::Whole(certId, fields[2]));

  Signer signer = Signer::Make();
  ASSERT_EQ(E_OK, request->Sign(signer.publicRecord, 1, signer.key.get()));
  Bytes signedDer = DocumentBytes(request.get());
  // Child 1 of the signed request is the [0] wrapper, below it the signature SEQUENCE, and its
  // first child is the algorithm. It differs from the digest algorithm inside the CertID.
  EXPECT_EQ(kDstuAlgorithm, der::Whole(signedDer, At(signedDer, {1, 0, 0})));

  // A second document is filled from the octets alone, so nothing the signer kept in memory can
  // help the checks below.
  Ref<IStatusRequestDocument> read = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(read.get(), signedDer));
  EXPECT_EQ(signedDer, DocumentBytes(read.get()));
  EXPECT_EQ(E_OK, read->Verify(signer.publicRecord, 0, signer.key.get()));
  Bytes got(32), gotSerial(20);
  ASSERT_EQ(E_OK, read->GetIssuerNameHash(got.data()));
  EXPECT_EQ(nameHash, got);
  ASSERT_EQ(E_OK, read->GetIssuerKeyHash(got.data()));
  EXPECT_EQ(keyHash, got);
  ASSERT_EQ(E_OK, read->GetSerialNumber(gotSerial.data()));
  EXPECT_EQ(serial, gotSerial);

  // One octet of the issuer's key hash changed.
  Bytes tampered = signedDer;
  // Child 2 of the CertID is the key hash, and the change hits its sixth content octet. Tags and
  // lengths stay intact, so the request still loads and only the signature check can notice.
  tampered[At(signedDer, {0, 0, 0, 0, 2}).content() + 5] ^= 0x01;
  Ref<IStatusRequestDocument> changed = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(changed.get(), tampered));
  EXPECT_EQ(E_HOST_FAILED, changed->Verify(signer.publicRecord, 0, signer.key.get()));
}

TEST_F(NationalStatusTest, RequestHashAndSerialShape) {
  Ref<IStatusRequestDocument> request = NewRequest();
  // The 33rd octet is a guard: the call gets no buffer size and must write exactly 32.
  Bytes out(33, 0xEE);
  EXPECT_EQ(E_BAD_VALUE, request->GetIssuerNameHash(out.data())) << "no 32-octet hash yet";
  EXPECT_EQ(E_BAD_VALUE, request->GetIssuerKeyHash(out.data()));
  Bytes hash = Pattern(32, 0x10);
  ASSERT_EQ(E_OK, request->SetIssuerNameHash(hash.data()));
  ASSERT_EQ(E_OK, request->GetIssuerNameHash(out.data()));
  EXPECT_EQ(hash, Bytes(out.begin(), out.begin() + 32));
  EXPECT_EQ(0xEE, out[32]);

  // Decoded requests: a hash of 33 octets is refused before anything reaches the buffer, a
  // serial wider than 20 octets is refused, and two single requests refuse every shortcut.
  Bytes one = SingleRequestDer(Pattern(33, 1), Pattern(31, 2), Pattern(21, 0x11));
  Ref<IStatusRequestDocument> read = NewRequest();
  // Loading accepts these odd widths: 33 and 31 octets for the hashes, 21 for the serial. The
  // limits belong to the shortcut getters, which have fixed buffers to fill.
  ASSERT_EQ(E_OK, LoadDocument(read.get(), RequestDer(one)));
  Bytes guard(32, 0xEE);
  EXPECT_EQ(E_BAD_VALUE, read->GetIssuerNameHash(guard.data()));
  EXPECT_EQ(E_BAD_VALUE, read->GetIssuerKeyHash(guard.data()));
  EXPECT_EQ(Bytes(32, 0xEE), guard) << "nothing written";
  Bytes serial(20, 0xEE);
  // An over-wide serial answers E_INVALID_ARG, while a hash of the wrong width answers
  // E_BAD_VALUE; callers cannot treat the two codes as one.
  EXPECT_EQ(E_INVALID_ARG, read->GetSerialNumber(serial.data()));

  Bytes good = SingleRequestDer(Pattern(32, 1), Pattern(32, 2), Hex("05"));
  // Loading again into the same document replaces what it held. With two requests in the list a
  // shortcut cannot tell which one is meant, so setters are refused as well as getters.
  ASSERT_EQ(E_OK, LoadDocument(read.get(), RequestDer(Cat({good, good}))));
  Bytes in(32, 1);
  EXPECT_EQ(E_BAD_VALUE, read->GetIssuerNameHash(guard.data()));
  EXPECT_EQ(E_BAD_VALUE, read->SetIssuerNameHash(in.data()));
  EXPECT_EQ(E_BAD_VALUE, read->GetIssuerKeyHash(guard.data()));
  EXPECT_EQ(E_BAD_VALUE, read->SetIssuerKeyHash(in.data()));
  EXPECT_EQ(E_BAD_VALUE, read->GetSerialNumber(serial.data()));
  EXPECT_EQ(E_BAD_VALUE, read->SetSerialNumber(in.data()));
  ASSERT_EQ(E_OK, LoadDocument(read.get(), RequestDer(Bytes())));
  EXPECT_EQ(E_BAD_VALUE, read->GetSerialNumber(serial.data())) << "no single request";
  ASSERT_EQ(E_OK, LoadDocument(read.get(), RequestDer(good)));
  ASSERT_EQ(E_OK, read->GetSerialNumber(serial.data()));
  // A one-octet serial is right-aligned in the 20-octet buffer: 19 zeros, then 05.
  EXPECT_EQ(Cat({Bytes(19, 0), Hex("05")}), serial);
}

TEST_F(NationalStatusTest, MarkUnsignedAndForeignAlgorithms) {
  TestKey key;
  Ref<IStatusRequestDocument> request = NewRequest();
  Bytes serial = Pattern(20, 0x01);
  ASSERT_EQ(E_OK, request->SetSerialNumber(serial.data()));  // a new request's INTEGER has no octets
  ASSERT_EQ(E_OK, request->MarkUnsigned());
  Bytes der = DocumentBytes(request.get());
  Bytes signature = der::Whole(der, At(der, {1, 0}));
  // The mark still has the shape of a signature: the BIT STRING has three content octets, 00 for
  // no unused bits and then 04 00, an empty OCTET STRING.
  EXPECT_EQ(Tlv(0x30, Cat({kUnsignedAlgorithm, Hex("03 03 00 04 00")})), signature);
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  EXPECT_EQ(E_BAD_VALUE, request->Verify(publicRecord, 0, key.key()));
  EXPECT_EQ(0, key.recordCalls + host_.verifications().calls) << "refused before the key or host is asked";

  Ref<IStatusRequestDocument> read = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(read.get(), der));
  EXPECT_EQ(der, DocumentBytes(read.get()));
  EXPECT_EQ(E_BAD_VALUE, read->Verify(publicRecord, 0, key.key()));
  // A request without a signature element answers E_NOT_FOUND, which keeps it apart from one
  // marked unsigned, answering E_BAD_VALUE.
  EXPECT_EQ(E_NOT_FOUND, NewRequest()->Verify(publicRecord, 0, key.key())) << "no signature";
}

// A key whose bit length the 152-octet buffer cannot serve, or a key or host that fails,
// refuses the signing and leaves the document as it was.
TEST_F(NationalStatusTest, RefusedSigningChangesNothing) {
  TestHost testHost;
  // Replaces the reference host set by the fixture, because the failures below need a host whose
  // signing result can be dictated.
  ASSERT_EQ(E_OK, module_->SetHostServices(testHost.services()));
  Ref<IStatusRequestDocument> request = NewRequest();
  Ref<IStatusResponseDocument> response = NewResponse();
  // Without a basic response Sign would answer E_ABSENT and never reach the key checks under test.
  ASSERT_EQ(E_OK, response->Init(0, 0, nullptr, nullptr, 0));
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  // Signed once by a key of another kind, so a refused signing has something to keep.
  TestKey first;
  first.kind = 0;
  ASSERT_EQ(E_OK, request->Sign(publicRecord, 1, first.key()));
  ASSERT_EQ(E_OK, response->Sign(publicRecord, 1, first.key()));
  Bytes requestBefore = DocumentBytes(request.get());
  Bytes responseBefore = DocumentBytes(response.get());

  // A bit length of 0 or 609 is outside the range. An error from the key's records passes through
  // unchanged, here 0x77, while a refusal by the host is turned into E_HOST_FAILED.
  struct Case {
    const char* what;
    uint32_t bitLength;
    uint32_t recordsResult;
    uint32_t signResult;
    uint32_t expect;
  } cases[] = {
      {"L = 0", 0, 0, 0, E_INVALID_ARG},
      {"L = 609", 609, 0, 0, E_INVALID_ARG},
      {"key records refused", 257, 0x77, 0, 0x77},
      {"host refuses", 257, 0, 1, E_HOST_FAILED},
  };
  for (const Case& c : cases) {
    TestKey key;
    key.bitLength = c.bitLength;
    key.recordsResult = c.recordsResult;
    testHost.signResult = c.signResult;
    EXPECT_EQ(c.expect, request->Sign(publicRecord, 1, key.key())) << c.what;
    // The earlier signature must survive too, so a failed signing may not clear or half replace
    // it.
    EXPECT_EQ(requestBefore, DocumentBytes(request.get())) << c.what;
    EXPECT_EQ(c.expect, response->Sign(publicRecord, 1, key.key())) << c.what;
    EXPECT_EQ(responseBefore, DocumentBytes(response.get())) << c.what;
  }
  TestKey key;
  key.bitLength = 608;
  testHost.signResult = 0;
  EXPECT_EQ(E_OK, request->Sign(publicRecord, 1, key.key())) << "the largest key";
  Bytes der = DocumentBytes(request.get());
  der::Tlv signature = At(der, {1, 0, 1});
  // 608 bits are 76 octets, and two such halves make 152, or 0x98. The inner OCTET STRING takes 3
  // + 152 = 155; the unused-bits octet makes 156, or 0x9C; the outer header of 3 brings the whole
  // to 159.
  EXPECT_EQ(Hex("03 81 9C 00 04 81 98"), Bytes(der.begin() + signature.start, der.begin() + signature.start + 7));
  EXPECT_EQ(159u, signature.end() - signature.start);
}

// Both documents' shortcuts: the time extension is one, non-critical extension however often
// it is set; the certificate reference reads back; absent ones answer E_NOT_FOUND.
TEST_F(NationalStatusTest, ExtensionShortcuts) {
  Ref<IStatusRequestDocument> request = NewRequest();
  Ref<IStatusResponseDocument> response = NewResponse();
  ASSERT_EQ(E_OK, response->Init(0, 0, nullptr, nullptr, 0));
  Time first = TimeOf(2026, 3, 4, 5, 6, 7), second = TimeOf(2027, 8, 9, 10, 11, 12);
  Ref<ICertificateReference> reference =
      New<ICertificateReference>(KEY_CERTIFICATE_REFERENCE, IID_CERTIFICATE_REFERENCE);
  Bytes serial = Pattern(20, 0x20);
  ASSERT_EQ(E_OK, reference->SetIssuer(u"O=Quorvex;CN=Test CA;C=UA"));
  ASSERT_EQ(E_OK, reference->SetSerialNumber(serial.data()));

  // The same shortcut operations on both documents.
  auto run = [&](auto* doc, const char* name, auto encoded) {
    // doc is the document under test, and encoded returns octets that contain its extensions. It
    // is a callback because a response has to be signed before it can be written, while a request
    // does not. An ASSERT in here leaves only the lambda, not the test.
    int32_t has = -1;
    Time got = {};
    Ref<ICertificateReference> read;
    EXPECT_EQ(E_OK, doc->HasTimeExtension(&has));
    EXPECT_EQ(0, has) << name;
    EXPECT_EQ(E_NOT_FOUND, doc->GetTimeExtension(&got)) << name;
    EXPECT_EQ(E_NOT_FOUND, doc->GetCertificateReference(read.out())) << name;
    EXPECT_EQ(E_NOT_FOUND, doc->RemoveTimeExtension()) << name;
    ASSERT_EQ(E_OK, doc->SetTimeExtension(&first));
    ASSERT_EQ(E_OK, doc->SetTimeExtension(&second));
    Time bad = TimeOf(10000, 1, 1, 0, 0, 0);  // five year digits do not encode
    // The refused time must not disturb the stored one: the read below still gives second.
    EXPECT_NE(E_OK, doc->SetTimeExtension(&bad)) << name;
    EXPECT_EQ(E_OK, doc->HasTimeExtension(&has));
    EXPECT_EQ(1, has);
    ASSERT_EQ(E_OK, doc->GetTimeExtension(&got));
    EXPECT_TRUE(SameTime(second, got)) << name;
    ASSERT_EQ(E_OK, doc->SetCertificateReference(reference.get()));
    ASSERT_EQ(E_OK, doc->GetCertificateReference(read.out()));
    Bytes readSerial(20);
    ASSERT_EQ(E_OK, read->GetSerialNumber(readSerial.data()));
    EXPECT_EQ(serial, readSerial);
    Bytes der = encoded();
    // One time extension, non-critical: extnID then the OCTET STRING, no BOOLEAN between.
    const Bytes timeOid = Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 03 06");
    // After the identifier comes 04 11, an OCTET STRING of 17 octets, holding 18 0F, a
    // GeneralizedTime of 15 characters.
    EXPECT_TRUE(Contains(der, Cat({timeOid, Hex("04 11 18 0F")}))) << name;
    EXPECT_FALSE(Contains(der, Cat({timeOid, Hex("01 01")}))) << name;
    // The time was set twice but is removed once. Had the second call added another extension, one
    // would be left and HasTimeExtension would still answer 1.
    EXPECT_EQ(E_OK, doc->RemoveTimeExtension());
    EXPECT_EQ(E_OK, doc->HasTimeExtension(&has));
    EXPECT_EQ(0, has) << name;
    EXPECT_EQ(E_OK, doc->RemoveCertificateReference());
    EXPECT_EQ(E_NOT_FOUND, doc->GetCertificateReference(read.out())) << name;
  };
  run(request.get(), "request", [&] { return DocumentBytes(request.get()); });
  Signer signer = Signer::Make();
  // The extensions lie inside the basic response, so the search runs over its content and not over
  // the whole response.
  run(response.get(), "response", [&] {
    EXPECT_EQ(E_OK, response->Sign(signer.publicRecord, 0, signer.key.get()));
    return BasicOf(DocumentBytes(response.get()));
  });
  int32_t count = -1;
  EXPECT_EQ(E_OK, request->GetExtensionCount(&count));
  EXPECT_EQ(0, count);
}

TEST_F(NationalStatusTest, NewResponseAndInit) {
  Ref<IStatusResponseDocument> response = NewResponse();
  int32_t value = -1;
  Time time = {};
  Ref<ICertificateDocument> certificate;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  TestKey key;
  // A new response has a response status but no basic response, so what lives in the basic part
  // answers E_ABSENT. That differs from E_NOT_FOUND, which means that the basic response is there
  // and the field is not.
  EXPECT_EQ(E_ABSENT, response->GetCertStatus(&value));
  EXPECT_EQ(E_ABSENT, response->HasRevocation(&value));
  EXPECT_EQ(E_ABSENT, response->SetTimeExtension(&time));
  EXPECT_EQ(E_ABSENT, response->Sign(publicRecord, 0, key.key()));
  EXPECT_EQ(E_ABSENT, response->Verify(publicRecord, 0, key.key()));
  EXPECT_TRUE(DocumentBytes(response.get(), E_ABSENT).empty());
  EXPECT_EQ(E_OK, response->GetResponseStatus(&value));

  Time revoked = TimeOf(2025, 12, 31, 23, 59, 58);
  // The second argument is the certificate status and the last the revocation reason. A null
  // certificate means none is carried.
  ASSERT_EQ(E_OK, response->Init(0, 1, nullptr, &revoked, 1));
  EXPECT_EQ(E_OK, response->HasRevocation(&value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(E_OK, response->HasCertificate(&value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(E_NOT_FOUND, response->GetCertificate(certificate.out())) << "no empty certificate for an absent one";
  int32_t reason = -1;
  ASSERT_EQ(E_OK, response->GetRevocation(&time, &reason));
  EXPECT_TRUE(SameTime(revoked, time));
  EXPECT_EQ(1, reason);
  EXPECT_EQ(E_OK, response->GetCertStatus(&value));
  EXPECT_EQ(1, value);

  // The response as written: status, type, and a basic response without the certificate, with
  // the revocation and without the [1] extensions. It has no signature algorithm until signed.
  DocumentBytes(response.get(), E_ABSENT);
  Signer signer = Signer::Make();
  // Signs before each write, since the edits between calls change what the signature covers. The
  // signer is made once outside and captured by reference.
  auto signedBytes = [&] {
    EXPECT_EQ(E_OK, response->Sign(signer.publicRecord, 0, signer.key.get()));
    return DocumentBytes(response.get());
  };
  Bytes der = signedBytes();
  EXPECT_EQ(kResponseTypeOid, der::Whole(der, At(der, {1, 0, 0})));
  Bytes basic = BasicOf(der);
  std::vector<der::Tlv> tbs = der::Children(basic, At(basic, {0}));
  // Just the status and the revocation: the absent certificate leaves no placeholder, so the
  // revocation moves up to index 1.
  ASSERT_EQ(2u, tbs.size());
  EXPECT_EQ(Hex("0A 01 01"), der::Whole(basic, tbs[0]));
  EXPECT_EQ(0xA0, basic[tbs[1].start]);
  // The [0] wrapper holds a SEQUENCE of the time, the 15 characters 20251231235958Z, and the
  // reason as ENUMERATED 1.
  EXPECT_EQ(Tlv(0xA0, Tlv(0x30, Cat({Hex("18 0F 32 30 32 35 31 32 33 31 32 33 35 39 35 38 5A"), Hex("0A 01 01")}))),
            der::Whole(basic, tbs[1]));

  // An extension makes [1] appear; without one it goes again.
  ASSERT_EQ(E_OK, response->SetTimeExtension(&revoked));
  basic = BasicOf(signedBytes());
  tbs = der::Children(basic, At(basic, {0}));
  ASSERT_EQ(3u, tbs.size());
  EXPECT_EQ(0xA1, basic[tbs[2].start]);
  ASSERT_EQ(E_OK, response->RemoveTimeExtension());
  basic = BasicOf(signedBytes());
  // Removing the last extension must drop the [1] wrapper as well, not leave an empty list behind.
  EXPECT_EQ(2u, der::Children(basic, At(basic, {0})).size());

  // Init over a basic response keeps what it does not set.
  ASSERT_EQ(E_OK, response->Init(0, 0, nullptr, nullptr, 0));
  // A null time tells Init to leave the revocation alone, not to clear it, so the entry survives
  // even though the status is now 0. Start from a new document to be rid of it.
  EXPECT_EQ(E_OK, response->HasRevocation(&value));
  EXPECT_EQ(1, value);
  // A fresh one without a revocation answers E_NOT_FOUND, not the time of its making.
  Ref<IStatusResponseDocument> good = NewResponse();
  ASSERT_EQ(E_OK, good->Init(0, 0, nullptr, nullptr, 0));
  EXPECT_EQ(E_NOT_FOUND, good->GetRevocation(&time, &reason));
  // The argument is accepted as a general object and then checked for being a certificate; passing
  // the response itself is refused, and no certificate is stored.
  EXPECT_EQ(E_INVALID_ARG, good->Init(0, 0, good.get(), nullptr, 0)) << "not a certificate";
  EXPECT_EQ(E_OK, good->HasCertificate(&value));
  EXPECT_EQ(0, value);
}

// A response naming the real certificate: signed, read back, verified, and refused once an
// octet of the certificate it carries changes.
TEST_F(NationalStatusTest, SignedResponseWithCertificate) {
  Ref<ICertificateDocument> user = Certificate("diia-test-sign.der");
  Signer signer = Signer::Make();
  Ref<IStatusResponseDocument> response = NewResponse();
  ASSERT_EQ(E_OK, response->Init(0, 0, user.get(), nullptr, 0));
  Ref<ICertificateDocument> held;
  ASSERT_EQ(E_OK, response->GetCertificate(held.out()));
  // The very same object comes back, not a copy decoded from its octets.
  EXPECT_EQ(user.get(), held.get()) << "the certificate is shared";
  Time when = TimeOf(2026, 1, 2, 3, 4, 5);
  ASSERT_EQ(E_OK, response->SetTimeExtension(&when));
  ASSERT_EQ(E_OK, response->Sign(signer.publicRecord, 0, signer.key.get()));
  EXPECT_EQ(E_OK, response->Verify(signer.publicRecord, 0, signer.key.get()));
  Bytes der = DocumentBytes(response.get());

  Ref<IStatusResponseDocument> read = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(read.get(), der));
  EXPECT_EQ(der, DocumentBytes(read.get()));
  EXPECT_EQ(E_OK, read->Verify(signer.publicRecord, 0, signer.key.get()));
  Ref<ICertificateDocument> certificate;
  ASSERT_EQ(E_OK, read->GetCertificate(certificate.out()));
  Bytes serial(20), userSerial(20);
  ASSERT_EQ(E_OK, certificate->GetSerialNumber(serial.data()));
  ASSERT_EQ(E_OK, user->GetSerialNumber(userSerial.data()));
  EXPECT_EQ(userSerial, serial);
  Time got = {};
  ASSERT_EQ(E_OK, read->GetTimeExtension(&got));
  EXPECT_TRUE(SameTime(when, got));

  // One octet inside the certificate, deep in the response octets.
  Bytes tampered = der;
  der::Tlv octets = At(der, {1, 0, 1});
  // The two outer SEQUENCE headers and the three-octet status end well before offset 40, so the
  // flipped bit falls inside the certificate. The load below must still succeed, leaving the
  // change for Verify to find.
  tampered[octets.content() + 40] ^= 0x01;
  ASSERT_EQ(E_OK, LoadDocument(read.get(), tampered));
  EXPECT_EQ(E_HOST_FAILED, read->Verify(signer.publicRecord, 0, signer.key.get()));
  // A change after signing invalidates the signature too.
  ASSERT_EQ(E_OK, response->Init(0, 2, nullptr, &when, 0));
  // Verification covers the document's present content, not octets remembered from signing, so
  // setting a new status and revocation is enough to fail it.
  EXPECT_EQ(E_HOST_FAILED, response->Verify(signer.publicRecord, 0, signer.key.get()));
}

// Responses that are not a national status response leave the document without one.
TEST_F(NationalStatusTest, RefusedResponses) {
  // The least that decodes: a to-be-signed part with only a status, an algorithm, and a BIT STRING
  // around an empty OCTET STRING. The refused cases are mostly this one with a part missing or an
  // octet too many or too few.
  Bytes minimal = Tlv(0x30, Cat({Tlv(0x30, Hex("0A 01 00")), kDstuAlgorithm, Hex("03 03 00 04 00")}));
  Bytes oversized =
      Tlv(0x30, Cat({Tlv(0x30, Hex("0A 01 00")), kDstuAlgorithm, Tlv(0x03, Cat({Hex("00"), Tlv(0x04, Bytes(153, 7))}))}));
  const Bytes whole = ResponseDer(minimal);
  struct Case {
    const char* what;
    Bytes der;
    bool decodes;
  } cases[] = {
      {"the minimal basic response", ResponseDer(minimal), true},
      {"status alone", Tlv(0x30, Hex("0A 01 03")), false},
      {"octets that are no basic response", ResponseDer(Hex("02 01 05")), false},
      {"trailing octets in the response octets", ResponseDer(Cat({minimal, Hex("00")})), false},
      {"truncated", Bytes(whole.begin(), whole.end() - 1), false},
      {"a basic response without its signature", ResponseDer(Tlv(0x30, Tlv(0x30, Hex("0A 01 00")))), false},
  };
  for (const Case& c : cases) {
    Ref<IStatusResponseDocument> response = NewResponse();
    // Status 2 is put in first so that both outcomes show: a good load must replace it with 0, and
    // a failed one must drop it instead of leaving the old answer in place.
    ASSERT_EQ(E_OK, response->Init(0, 2, nullptr, nullptr, 0));
    int32_t status = -1;
    if (c.decodes) {
      ASSERT_EQ(E_OK, LoadDocument(response.get(), c.der)) << c.what;
      EXPECT_EQ(c.der, DocumentBytes(response.get())) << c.what;
      EXPECT_EQ(E_OK, response->GetCertStatus(&status));
      EXPECT_EQ(0, status);
    } else {
      EXPECT_NE(E_OK, LoadDocument(response.get(), c.der)) << c.what;
      EXPECT_EQ(E_ABSENT, response->GetCertStatus(&status)) << c.what << ": none is left";
    }
  }
  // A signature longer than 1216 bits is refused before the host is asked.
  Ref<IStatusResponseDocument> response = NewResponse();
  // The 153 octets are 1224 bits, one octet over the limit of 152. Loading does not apply that
  // limit, so the document is accepted and only Verify refuses it.
  ASSERT_EQ(E_OK, LoadDocument(response.get(), ResponseDer(oversized)));
  Signer signer = Signer::Make();
  // The counter is compared with its value just before the call, so earlier verifications would
  // not matter.
  uint32_t calls = host_.verifications().calls;
  EXPECT_EQ(E_BAD_VALUE, response->Verify(signer.publicRecord, 0, signer.key.get()));
  EXPECT_EQ(calls, host_.verifications().calls);
}

}  // namespace

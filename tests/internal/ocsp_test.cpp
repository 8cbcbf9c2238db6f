// The online status request and response structures: the optional signature and the two forms
// of its certificates, responses that carry a status alone, signing through the one path, and
// what openssl reads of requests built here and of a response carrying a basic response.
#include <gtest/gtest.h>

#include <string>

#include "asn1/types/asn_any.h"
#include "documents/signing.h"
#include "frame/host_services.h"
#include "status/ocsp.h"
#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "support/test_host.h"
#include "x509/certificate.h"
#include "x509/extension.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_test::TestHost;
using qvx_test::TestKey;

namespace {

// Builds online status requests and responses, encodes them and compares the octets with DER
// assembled by hand from Tlv and Cat. The static helpers of the Ocsp fixture make the parts, and
// CertIdOf gives the encoding expected for what NewSingle fills in. Hand-made octets are also
// decoded and written back, to show which forms are accepted and kept. OcspSigning adds a test
// host and key for the signing path. Outside Windows, the encodings are also written to files and
// read by the openssl command, where it is installed.
constexpr char kGostDigest[] = "1.2.804.2.1.1.1.1.2.1";
constexpr char kNonceOid[] = "1.3.6.1.5.5.7.48.1.2";

// The DER form of kGostDigest with no parameters field after the OID; the two constants have to
// agree, since requests are built from one and checked against the other.
const Bytes kGostAlgorithm = Hex("30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01");

class Ocsp : public LiveCountTest {
 protected:
  // A single request for serial, with 32-octet hashes of fill octets, queried as ISingleRequest.
  static Ref<ISingleRequest> NewSingle(uint8_t fill, const Bytes& serial) {
    // This holder lets go when the function returns; the reference taken by the query below keeps
    // the object alive for the caller.
    Ref<IElement> element(New<SingleRequest>());
    Ref<ISingleRequest> single = Query<ISingleRequest>(element.get(), IID_SINGLE_REQUEST);
    Ref<IAlgorithmIdentifier> algorithm;
    // The request hands out the algorithm object it holds, so setting the OID on it changes the
    // request itself and no setter call is needed.
    EXPECT_EQ(E_OK, single->GetHashAlgorithm(algorithm.out()));
    algorithm->SetAlgorithm(kGostDigest);
    // The key hash uses the next octet value, so exchanged hashes would show: a fill of 0x11 gives
    // a name hash of 11s and a key hash of 12s.
    Bytes name(32, fill), key(32, static_cast<uint8_t>(fill + 1));
    single->SetIssuerNameHash(name.data(), 32);
    single->SetIssuerKeyHash(key.data(), 32);
    single->SetSerialNumber(serial.data(), static_cast<uint32_t>(serial.size()));
    return single;
  }
  // The value is the content of the extension's outer OCTET STRING. A nonce, itself an OCTET
  // STRING, must therefore be passed with its own tag and length.
  static Ref<IExtension> NewExtension(const char* oid, const Bytes& value) {
    Ref<IElement> element(New<Extension>());
    Ref<IExtension> extension = Query<IExtension>(element.get(), IID_EXTENSION);
    extension->SetExtnId(oid);
    extension->SetValue(value.data(), static_cast<uint32_t>(value.size()));
    return extension;
  }
  static Ref<IAlgorithmIdentifier> NewAlgorithm(const char* oid) {
    Ref<IAlgorithmIdentifier> algorithm;
    EXPECT_EQ(E_OK, NewAlgorithmIdentifier(oid, &algorithm));
    return algorithm;
  }
  // No found flag is asked for, so the tests that splice these octets into DER by hand first
  // assert that they are not empty.
  static Bytes ResponderCertificate() { return ReadSharedFile("fixtures/real/certs/diia-ocsp.der"); }
  // The consumed count is dropped; the tests mostly judge a decode by its code and by encoding the
  // element again.
  static uint32_t Decode(IElement* element, const Bytes& der) {
    uint32_t consumed = 0;
    return element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
  }
};

// Must mirror NewSingle, including the fill + 1 of the key hash. The serial goes in as raw INTEGER
// content, so the caller supplies octets that are already in minimal form.
Bytes CertIdOf(uint8_t fill, const Bytes& serial) {
  return Tlv(0x30, Cat({kGostAlgorithm, Tlv(0x04, Bytes(32, fill)), Tlv(0x04, Bytes(32, static_cast<uint8_t>(fill + 1))),
                        Tlv(0x02, serial)}));
}

TEST_F(Ocsp, SingleRequestWritesItsExtensionsOnlyWithOne) {
  Ref<ISingleRequest> single = NewSingle(0x11, Hex("01 02"));
  Ref<IElement> element = Query<IElement>(single.get(), IID_ELEMENT);
  Bytes certId = CertIdOf(0x11, Hex("01 02"));
  // Without extensions the [0] field is left out altogether, not written as an empty list.
  EXPECT_EQ(Tlv(0x30, certId), Encoded(element.get()));

  Ref<IExtension> nonce = NewExtension(kNonceOid, Hex("04 04 0A 0B 0C 0D"));
  ASSERT_EQ(E_OK, single->AddExtension(nonce.get()));
  // The nonce octets keep their own 04 04 header inside the extnValue OCTET STRING. No critical
  // field appears, because DER omits a value equal to its default.
  Bytes extension = Tlv(0x30, Cat({Hex("06 09 2B 06 01 05 05 07 30 01 02"), Tlv(0x04, Hex("04 04 0A 0B 0C 0D"))}));
  EXPECT_EQ(Tlv(0x30, Cat({certId, Tlv(0xA0, Tlv(0x30, extension))})), Encoded(element.get()));
  Ref<IExtension> found;
  EXPECT_EQ(E_OK, single->GetExtensionByType(kNonceOid, found.out()));
  EXPECT_EQ(E_NOT_FOUND, single->GetExtensionByType("1.2.3", found.out()));

  // A hash algorithm the caller shares is left alone by a decode, which reads a new one.
  Ref<IAlgorithmIdentifier> shared;
  single->GetHashAlgorithm(shared.out());
  // A different algorithm, with a NULL parameter and hashes of one octet each. The hash lengths
  // are not tied to the algorithm: this is accepted and written back the same.
  Bytes other = Tlv(0x30, Tlv(0x30, Cat({Hex("30 09 06 05 2B 0E 03 02 1A 05 00"), Hex("04 01 00 04 01 00 02 01 05")})));
  ASSERT_EQ(E_OK, Decode(element.get(), other));
  // Equal octets also mean that the nonce added earlier is gone: a decode replaces the extensions
  // and does not add to them.
  EXPECT_EQ(other, Encoded(element.get()));
  char text[64];
  // Passed in as 0, yet the text still arrives whole, so the length does not tell the call how
  // large the buffer is. The buffer has to be big enough by itself; this OID has 21 characters.
  uint32_t length = 0;
  ASSERT_EQ(E_OK, shared->GetAlgorithm(text, &length));
  EXPECT_STREQ(kGostDigest, text);
}

TEST_F(Ocsp, RequestSignatureIsOptionalAndWrittenOnceSet) {
  Ref<IElement> element(New<OCSPRequest>());
  Ref<IOCSPRequest> request = Query<IOCSPRequest>(element.get(), IID_OCSP_REQUEST);
  ASSERT_EQ(E_OK, request->AddRequest(NewSingle(0x21, Hex("05")).get()));
  // An element of another class is refused and the list stays as it was: the encoding below holds
  // one request.
  EXPECT_EQ(E_INVALID_ARG, request->AddRequest(NewExtension(kNonceOid, Hex("04 00")).get())) << "item type";
  // From the inside out: the certificate id, its Request, the list of requests, then the
  // TBSRequest. The outer OCSPRequest sequence is added where it is compared.
  Bytes tbs = Tlv(0x30, Tlv(0x30, Tlv(0x30, CertIdOf(0x21, Hex("05")))));
  EXPECT_EQ(Tlv(0x30, tbs), Encoded(element.get())) << "unsigned, as RFC 6960 clients send";

  int32_t has = -1;
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t bits = 0;
  EXPECT_EQ(E_OK, request->HasSignature(&has));
  EXPECT_EQ(0, has);
  // While there is no signature, both of its parts answer E_NOT_FOUND, and neither getter makes
  // one present.
  EXPECT_EQ(E_NOT_FOUND, request->GetSignatureAlgorithm(algorithm.out()));
  EXPECT_EQ(E_NOT_FOUND, request->GetSignature(nullptr, &bits));

  ASSERT_EQ(E_OK, request->SetSignatureAlgorithm(NewAlgorithm("1.2.804.2.1.1.1.1.3.1.1").get()));
  const uint8_t signature[4] = {0xDE, 0xAD, 0xBE, 0xEF};
  // The length is given in bits: 32 for four octets.
  ASSERT_EQ(E_OK, request->SetSignature(signature, 32));
  // The signature sits in an OCTET STRING inside the BIT STRING. The content is 00 for no unused
  // bits, then 04 04 and the four octets, seven in total.
  Bytes signatureSequence =
      Tlv(0x30, Cat({Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01"), Tlv(0x03, Hex("00 04 04 DE AD BE EF"))}));
  Bytes signed_ = Tlv(0x30, Cat({tbs, Tlv(0xA0, signatureSequence)}));
  EXPECT_EQ(signed_, Encoded(element.get()));
  uint32_t length = 0;
  // Called first without a buffer to learn the length, then again to fill one of that size.
  ASSERT_EQ(E_OK, request->EncodeTbsRequest(nullptr, &length));
  Bytes written(length);
  ASSERT_EQ(E_OK, request->EncodeTbsRequest(written.data(), &length));
  EXPECT_EQ(tbs, written) << "the octets a signer signs";

  // Both forms read back as they are; removing the signature writes the unsigned form.
  for (const Bytes& der : {Tlv(0x30, tbs), signed_}) {
    Ref<IElement> back(New<OCSPRequest>());
    ASSERT_EQ(E_OK, Decode(back.get(), der));
    EXPECT_EQ(der, Encoded(back.get()));
  }
  ASSERT_EQ(E_OK, request->RemoveSignature());
  EXPECT_EQ(Tlv(0x30, tbs), Encoded(element.get()));

  // A version or requestorName is not part of this request.
  Bytes withVersion = Tlv(0x30, Tlv(0x30, Cat({Hex("A0 03 02 01 00"), Tlv(0x30, Tlv(0x30, CertIdOf(0x21, Hex("05"))))})));
  Ref<IElement> refused(New<OCSPRequest>());
  EXPECT_EQ(E_BAD_VALUE, Decode(refused.get(), withVersion));
}

TEST_F(Ocsp, SignatureCertificatesKeepTheFormTheyWereReadIn) {
  Bytes certificate = ResponderCertificate();
  ASSERT_FALSE(certificate.empty());
  Bytes tbs = Tlv(0x30, Tlv(0x30, Tlv(0x30, CertIdOf(0x31, Hex("7F")))));
  Bytes algorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
  Bytes value = Tlv(0x03, Hex("00 04 02 01 02"));
  // The usual form: the certificate list is wrapped once more in a [0] tag. The next value differs
  // in that wrapper alone and puts the list directly after the signature.
  Bytes rfc = Tlv(0x30, Cat({tbs, Tlv(0xA0, Tlv(0x30, Cat({algorithm, value, Tlv(0xA0, Tlv(0x30, certificate))})))}));
  Bytes bare = Tlv(0x30, Cat({tbs, Tlv(0xA0, Tlv(0x30, Cat({algorithm, value, Tlv(0x30, certificate)})))}));
  for (const Bytes& der : {rfc, bare}) {
    Ref<IElement> element(New<OCSPRequest>());
    ASSERT_EQ(E_OK, Decode(element.get(), der));
    // Both inputs must come back octet for octet, so the element has to remember which of the two
    // forms it read.
    EXPECT_EQ(der, Encoded(element.get())) << (der == rfc ? "[0] EXPLICIT" : "untagged");
    Ref<IOCSPRequest> request = Query<IOCSPRequest>(element.get(), IID_OCSP_REQUEST);
    int32_t count = 0;
    request->GetCertificateCount(&count);
    EXPECT_EQ(1, count);
    Ref<ICertificate> read;
    EXPECT_EQ(E_OK, request->GetCertificate(0, read.out()));
  }

  // A new request writes the RFC form; certificates need the signature they travel in.
  Ref<IElement> element(New<OCSPRequest>());
  Ref<IOCSPRequest> request = Query<IOCSPRequest>(element.get(), IID_OCSP_REQUEST);
  ASSERT_EQ(E_OK, request->AddRequest(NewSingle(0x31, Hex("7F")).get()));
  Ref<IElement> cert(New<Certificate>());
  ASSERT_EQ(E_OK, Decode(cert.get(), certificate));
  // Adding a certificate makes the signature part present even though it has neither algorithm nor
  // value yet.
  ASSERT_EQ(E_OK, request->AddCertificate(cert.get()));
  int32_t has = 0;
  request->HasSignature(&has);
  EXPECT_EQ(1, has);
  Encoded(element.get(), E_ABSENT);  // no signature algorithm yet: not written without it
  ASSERT_EQ(E_OK, request->SetSignatureAlgorithm(NewAlgorithm("1.2.804.2.1.1.1.1.3.1.1").get()));
  const uint8_t octets[2] = {1, 2};
  ASSERT_EQ(E_OK, request->SetSignature(octets, 16));
  // The same request, algorithm, 16-bit signature and certificate as the hand-made DER, so the two
  // must match in full.
  EXPECT_EQ(rfc, Encoded(element.get()));
}

// The value 4 is left out of the table because the protocol does not use it. Status 0 is covered
// by the test of response octets.
TEST_F(Ocsp, ResponseWithAStatusAloneReadsAndWritesBack) {
  struct Case {
    int32_t status;
    const char* name;
  } cases[] = {{1, "malformedRequest"}, {2, "internalError"}, {3, "tryLater"}, {5, "sigRequired"}, {6, "unauthorized"}};
  for (const Case& c : cases) {
    Bytes der = Hex("30 03 0A 01 00");
    // Index 4 is the content octet of the ENUMERATED, after 30 03 0A 01.
    der[4] = static_cast<uint8_t>(c.status);
    Ref<IElement> element(New<OCSPResponse>());
    ASSERT_EQ(E_OK, Decode(element.get(), der)) << c.name;
    Ref<IOCSPResponse> response = Query<IOCSPResponse>(element.get(), IID_OCSP_RESPONSE);
    int32_t status = -1, has = -1;
    ASSERT_EQ(E_OK, response->GetResponseStatus(&status));
    EXPECT_EQ(c.status, status) << c.name;
    EXPECT_EQ(E_OK, response->HasResponseBytes(&has));
    EXPECT_EQ(0, has);
    uint32_t length = 0;
    EXPECT_EQ(E_NOT_FOUND, response->GetResponseType(nullptr, &length)) << c.name;
    // Starts non-null to show that the output is cleared when there is no response to read.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOT_FOUND, response->GetResponseAs(&Create<AsnAny>, IID_ANY, &out)) << c.name;
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(der, Encoded(element.get())) << c.name;
  }
  // A responseBytes that is there but broken is not taken for a refusal.
  for (const char* hex : {"30 08 0A 01 00 A0 03 30 01 00", "30 05 0A 01 00 A0 00", "30 06 0A 01 03 04 01 00"}) {
    // The three inputs are a responseBytes sequence whose single octet is not a complete element,
    // an empty [0], and an OCTET STRING where the [0] belongs. Their outer lengths are right, so
    // the refusal comes from the inner content.
    Ref<IElement> element(New<OCSPResponse>());
    EXPECT_EQ(E_BAD_VALUE, Decode(element.get(), Hex(hex))) << hex;
  }
}

TEST_F(Ocsp, ResponseOctetsReadAsOneCompleteEncoding) {
  Ref<IElement> element(New<OCSPResponse>());
  Ref<IOCSPResponse> response = Query<IOCSPResponse>(element.get(), IID_OCSP_RESPONSE);
  Encoded(element.get());  // a new response: status 0 alone
  ASSERT_EQ(E_OK, response->SetResponseType("1.3.6.1.5.5.7.48.1.1"));
  Ref<IElement> any(New<AsnAny>());
  ASSERT_EQ(E_OK, Decode(any.get(), Hex("30 03 02 01 09")));
  // The element is encoded at this point and its octets become the content of the response OCTET
  // STRING: 04 05 followed by 30 03 02 01 09.
  ASSERT_EQ(E_OK, response->SetResponseFrom(any.get()));
  Bytes der = Encoded(element.get());
  EXPECT_EQ(Hex("30 19 0A 01 00 A0 14 30 12 06 09 2B 06 01 05 05 07 30 01 01 04 05 30 03 02 01 09"), der);
  Ref<IElement> read;
  // The creator chooses the class that reads the stored octets, and the id chooses the interface
  // that is returned.
  ASSERT_EQ(E_OK, response->GetResponseAs(&Create<AsnAny>, IID_ELEMENT, read.out_void()));
  EXPECT_EQ(Hex("30 03 02 01 09"), Encoded(read.get()));

  // Octets left after the first encoding are refused.
  Bytes trailing = Hex("30 1B 0A 01 00 A0 16 30 14 06 09 2B 06 01 05 05 07 30 01 01 04 07 30 03 02 01 09 05 00");
  Ref<IElement> back(New<OCSPResponse>());
  // The response itself decodes, because the content of its OCTET STRING is not parsed here. The
  // extra 05 00 is found when that content is read as an element.
  ASSERT_EQ(E_OK, Decode(back.get(), trailing));
  EXPECT_EQ(E_BAD_VALUE,
            Query<IOCSPResponse>(back.get(), IID_OCSP_RESPONSE)->GetResponseAs(&Create<AsnAny>, IID_ELEMENT, read.out_void()));
  ASSERT_EQ(E_OK, response->RemoveResponseBytes());
  // Removal drops the type together with the octets, back to the status alone.
  EXPECT_EQ(Hex("30 03 0A 01 00"), Encoded(element.get()));
}

// The one signing path serves the request: it signs tbsRequest and names the algorithm in the
// signature it makes present; keys of a bit length the signature buffer cannot serve are refused
// before the host is asked.
class OcspSigning : public Ocsp {
 protected:
  // The host services are shared by the whole process, so they are installed for each test after
  // the base fixture is ready.
  void SetUp() override {
    Ocsp::SetUp();
    host::SetServices(host_.services());
  }
  void TearDown() override {
    // The test host is a member and is destroyed with the fixture, so its services are taken out
    // first, while it still exists.
    host::SetServices(nullptr);
    Ocsp::TearDown();
  }
  TestHost host_;
  TestKey key_;
};

TEST_F(OcspSigning, RequestSignsItsTbsRequest) {
  Ref<IElement> element(New<OCSPRequest>());
  // The signing adapter is a template over the concrete class. This pointer holds no reference of
  // its own, so element must outlive both it and parts.
  OCSPRequest* request = static_cast<OCSPRequest*>(element.get());
  ASSERT_EQ(E_OK, request->AddRequest(NewSingle(0x41, Hex("01")).get()));
  signing::SignedThrough<OCSPRequest> parts(request);

  for (uint32_t bits : {0u, 609u}) {
    key_.bitLength = bits;
    EXPECT_EQ(E_INVALID_ARG, signing::Sign(parts, key_.key(), nullptr, 0)) << bits;
    // Neither a digest nor a signature was asked for, so the length check comes before any work by
    // the host.
    EXPECT_EQ(0, host_.signCalls + host_.digestCalls) << bits;
  }
  key_.bitLength = 257;
  ASSERT_EQ(E_OK, signing::Sign(parts, key_.key(), nullptr, 0));
  uint32_t length = 0;
  request->EncodeTbsRequest(nullptr, &length);
  Bytes tbs(length);
  request->EncodeTbsRequest(tbs.data(), &length);
  // The host digested the TBSRequest octets and nothing else; the signature part is not in the
  // signed input.
  EXPECT_EQ(tbs, host_.digestInput);
  uint32_t bits = 0;
  ASSERT_EQ(E_OK, request->GetSignature(nullptr, &bits));
  // A key of 257 bits needs 33 octets, and the signature is twice that: 66 octets, reported as 528
  // bits.
  EXPECT_EQ(8u * 66, bits);
  Bytes der = Encoded(element.get());
  // Read with a separate DER walker, so the layout is not judged by the code that wrote it.
  std::vector<qvx_test::der::Tlv> top = qvx_test::der::Children(der, qvx_test::der::Root(der));
  ASSERT_EQ(2u, top.size());
  EXPECT_EQ(tbs, qvx_test::der::Whole(der, top[0]));
  EXPECT_EQ(0xA0, top[1].tag) << "optionalSignature follows tbsRequest";

  // The signature length the host should see is set to match, and the digest record is emptied so
  // that the comparison after Verify cannot pass on what Sign left there.
  host_.verifySignatureLength = 66;
  host_.digestInput.clear();
  uint8_t publicRecord[76] = {};
  EXPECT_EQ(E_OK, signing::Verify(parts, signing::Accepted::kShortForms, key_.key(), publicRecord));
  EXPECT_EQ(tbs, host_.digestInput);

  // An unsigned request has nothing to verify.
  request->RemoveSignature();
  EXPECT_EQ(E_NOT_FOUND, signing::Verify(parts, signing::Accepted::kShortForms, key_.key(), publicRecord));
}

#ifndef _WIN32
// Decides by the exit status of a version query; the printed text is ignored.
bool HaveOpenssl() {
  int status = 0;
  RunCommand("openssl version", &status);
  return status == 0;
}

// A request built here, unsigned and signed with the responder's certificate, as openssl reads it.
TEST_F(Ocsp, OpensslReadsBuiltRequests) {
  // A machine without the tool skips the test and does not fail it.
  if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  Ref<IElement> element(New<OCSPRequest>());
  Ref<IOCSPRequest> request = Query<IOCSPRequest>(element.get(), IID_OCSP_REQUEST);
  ASSERT_EQ(E_OK, request->AddRequest(NewSingle(0xA1, Hex("01 9A 33")).get()));
  // A long serial with a run of zero octets inside: it must be printed in full, as the list below
  // expects.
  ASSERT_EQ(E_OK, request->AddRequest(NewSingle(0xB1, Hex("5E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07")).get()));
  ASSERT_EQ(E_OK, request->AddExtension(NewExtension(kNonceOid, Hex("04 08 01 02 03 04 05 06 07 08")).get()));

  BuildDirFile unsignedFile(Encoded(element.get()));
  int status = 0;
  std::string text = RunCommand("openssl ocsp -reqin " + unsignedFile.path() + " -req_text", &status);
  EXPECT_EQ(0, status) << text;
  // The expected hashes follow from the first fill value: A1 for the name and A1 + 1 = A2 for the
  // key.
  for (const char* want : {"Hash Algorithm: DSTU Gost 34311-95", "Serial Number: 019A33",
                           "Serial Number: 5E00000000000000000000000000000000000007",
                           "Issuer Name Hash: A1A1A1A1", "Issuer Key Hash: A2A2A2A2", "OCSP Nonce",
                           "0102030405060708"}) {
    EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
  }

  Ref<IElement> cert(New<Certificate>());
  ASSERT_EQ(E_OK, Decode(cert.get(), ResponderCertificate()));
  ASSERT_EQ(E_OK, request->AddCertificate(cert.get()));
  ASSERT_EQ(E_OK, request->SetSignatureAlgorithm(NewAlgorithm("1.2.804.2.1.1.1.1.3.1.1").get()));
  // Filler, not a real signature. The command prints the request and is not asked to verify it, so
  // the value need only be well formed.
  Bytes signature(64, 0x5A);
  ASSERT_EQ(E_OK, request->SetSignature(signature.data(), 8 * 64));
  BuildDirFile signedFile(Encoded(element.get()));
  text = RunCommand("openssl ocsp -reqin " + signedFile.path() + " -req_text", &status);
  EXPECT_EQ(0, status) << text;
  for (const char* want : {"Signature Algorithm: DSTU 4145-2002 little endian", "Certificate:", "OCSP Nonce"}) {
    EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
  }
}

// The responder certificate's subject Name, whole.
Bytes SubjectOf(const Bytes& certificate) {
  using namespace qvx_test::der;
  // The type is spelled out in full because plain Tlv names the builder function in this file.
  std::vector<qvx_test::der::Tlv> top = Children(certificate, Root(certificate));
  std::vector<qvx_test::der::Tlv> tbs = Children(certificate, top.at(0));
  // Index 5 counts version, serial number, signature algorithm, issuer and validity before the
  // subject. This needs the explicit version field; without it the subject would be at index 4. A
  // list that is too short throws from at().
  return Whole(certificate, tbs.at(5));
}

// A basic response assembled by hand (responder by name, one revoked certificate, the
// responder certificate) carried in a response built here, as openssl reads it; and every
// status alone.
TEST_F(Ocsp, OpensslReadsBuiltResponses) {
  if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  Bytes certificate = ResponderCertificate();
  ASSERT_FALSE(certificate.empty());
  // One SingleResponse: the certificate id, then [1] with the revocation time and, in its own [0],
  // reason 1, then thisUpdate. There is no nextUpdate.
  Bytes single = Tlv(0x30, Cat({CertIdOf(0xC1, Hex("4D 2C")),
                                Tlv(0xA1, Cat({Tlv(0x18, Bytes{'2', '0', '2', '5', '0', '3', '0', '1', '1', '2', '0', '0', '0', '0', 'Z'}),
                                               Hex("A0 03 0A 01 01")})),
                                Tlv(0x18, Bytes{'2', '0', '2', '5', '0', '6', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'})}));
  // The [1] tag selects a responder named by its Name, here the certificate's own subject;
  // producedAt and the list of single responses follow.
  Bytes data = Tlv(0x30, Cat({Tlv(0xA1, SubjectOf(certificate)),
                              Tlv(0x18, Bytes{'2', '0', '2', '5', '0', '6', '0', '1', '0', '0', '0', '0', '0', '0', 'Z'}),
                              Tlv(0x30, single)}));
  // The signature is filler in the same nesting as in requests: 00, then an OCTET STRING of 64
  // octets. The certificate list is in its [0] wrapper.
  Bytes basic = Tlv(0x30, Cat({data, Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01"), Tlv(0x03, Cat({Hex("00"), Tlv(0x04, Bytes(64, 0x33))})),
                               Tlv(0xA0, Tlv(0x30, certificate))}));

  Ref<IElement> element(New<OCSPResponse>());
  Ref<IOCSPResponse> response = Query<IOCSPResponse>(element.get(), IID_OCSP_RESPONSE);
  ASSERT_EQ(E_OK, response->SetResponseType("1.3.6.1.5.5.7.48.1.1"));
  Ref<IElement> any(New<AsnAny>());
  // AsnAny carries the hand-made encoding as it is, so what openssl reads inside the response is
  // exactly these octets.
  ASSERT_EQ(E_OK, Decode(any.get(), basic));
  ASSERT_EQ(E_OK, response->SetResponseFrom(any.get()));
  Bytes der = Encoded(element.get());
  BuildDirFile file(der);
  int status = 0;
  // Verification is turned off because the filler signature could not pass it; the test is about
  // parsing and printing.
  std::string text = RunCommand("openssl ocsp -respin " + file.path() + " -resp_text -noverify", &status);
  EXPECT_EQ(0, status) << text;
  // The reason and time come from the DER above: 20250301120000Z is printed as Mar  1 12:00:00
  // 2025 GMT, with two spaces before a one-digit day.
  for (const char* want : {"OCSP Response Status: successful (0x0)", "Response Type: Basic OCSP Response",
                           "Responder Id:", "Cert Status: revoked", "Revocation Time: Mar  1 12:00:00 2025 GMT",
                           "Revocation Reason: keyCompromise (0x1)", "Serial Number: 4D2C", "Certificate:"}) {
    EXPECT_NE(std::string::npos, text.find(want)) << want << "\n" << text;
  }
  // The library reads back its own response and the basic response in it.
  Ref<IElement> back(New<OCSPResponse>());
  ASSERT_EQ(E_OK, Decode(back.get(), der));
  Ref<IElement> inner;
  ASSERT_EQ(E_OK, Query<IOCSPResponse>(back.get(), IID_OCSP_RESPONSE)->GetResponseAs(&Create<AsnAny>, IID_ELEMENT, inner.out_void()));
  // The basic response survives two wrappings, in the OCTET STRING and in the outer response,
  // without a changed octet.
  EXPECT_EQ(basic, Encoded(inner.get()));

  // The text is openssl's own lower-case name for each status with its number; the same five
  // values are used in the test of a status alone.
  struct Refusal {
    int32_t status;
    const char* text;
  } refusals[] = {{1, "malformedrequest (1)"}, {2, "internalerror (2)"}, {3, "trylater (3)"},
                  {5, "sigrequired (5)"}, {6, "unauthorized (6)"}};
  for (const Refusal& r : refusals) {
    Ref<IElement> alone(New<OCSPResponse>());
    Query<IOCSPResponse>(alone.get(), IID_OCSP_RESPONSE)->SetResponseStatus(r.status);
    BuildDirFile refusalFile(Encoded(alone.get()));
    text = RunCommand("openssl ocsp -respin " + refusalFile.path() + " -resp_text", &status);
    // Only the printed text is compared here, not the exit status.
    EXPECT_NE(std::string::npos, text.find(std::string("Responder Error: ") + r.text)) << text;
  }
}
#endif

}  // namespace

// Time-stamping as a host uses it: requests built, signed and read by OpenSSL (and OpenSSL's
// requests read), tokens issued by the response document and verified with the reference host,
// the response's status rules, the real CAdES-T token read through the token information
// document and checked against the signature it stamps, and the token information of tokens
// that carry more than this library issues.
#include <algorithm>
#include <cstdio>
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
#include "support/time_values.h"

using namespace qvx;
using namespace qvx_test;
using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_support::SameTimeToMillisecond;

namespace {

// Dotted form of the identifier kGostAlgorithm carries in DER. The arc 804 is 6 * 128 + 36, hence
// the two octets 86 24 there; a change to one constant needs the same change in the other.
const char kGostDigestOid[] = "1.2.804.2.1.1.1.1.2.1";
const char kSignedDataOid[] = "1.2.840.113549.1.7.2";
const char kTstInfoOid[] = "1.2.840.113549.1.9.16.1.4";
// Must name the same policy as kPolicyOid below: cases set this text and then expect those octets
// in the encoding.
const char kPolicy[] = "1.2.804.2.1.1.1.2.3.1";
// Serves as an algorithm that is well formed but not the one GetHash accepts, so a refusal can be
// tied to the algorithm and not to the length of the hash.
const char kSha1Oid[] = "1.3.14.3.2.26";
// A name text the name refuses: a value longer than the text form allows.
const std::u16string kLongName = u"CN=" + std::u16string(300, u'a');

// DER pieces of the hand-built cases.
const Bytes kGostAlgorithm = Hex("30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01");
// A whole OBJECT IDENTIFIER element, tag and length included, so it can be placed directly among
// the other components.
const Bytes kPolicyOid = Hex("06 0A 2A 86 24 02 01 01 01 02 03 01");
// GeneralizedTime without a fraction is 15 characters, YYYYMMDDHHMMSSZ, which is the length octet
// 0F. The fraction cases further down extend this same instant and lengthen that octet to match.
const Bytes kGenTime = Hex("18 0F 32 30 32 36 30 31 30 32 30 33 30 34 30 35 5A");  // 2026-01-02 03:04:05

// Counts upwards from first, so a shifted, dropped or swapped octet shows in a comparison.
// Pattern(32, 0x10) runs from 10 to 2F; the cast wraps past FF.
Bytes Pattern(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Builds the fixed 20-octet, big-endian form the interfaces use for serial numbers. With first
// left at 0 the number is short, so SerialOf(0x99) has to shrink to 02 02 00 99 in DER and come
// back padded on the left.
Bytes SerialOf(uint8_t last, uint8_t first = 0x00) {
  Bytes serial(20, 0);
  serial[0] = first;
  serial[19] = last;
  return serial;
}

// The hash length is not checked here: the refusal cases pass 20 octets under the GOST identifier
// on purpose.
Bytes Imprint(const Bytes& algorithm, const Bytes& hash) { return Tlv(0x30, Cat({algorithm, Tlv(0x04, hash)})); }

// Token information around its components after the version.
Bytes TokenInfo(const Bytes& afterVersion) { return Tlv(0x30, Cat({Hex("02 01 01"), afterVersion})); }

// The status SEQUENCE of a response.
Bytes StatusOf(const Bytes& response) {
  // Takes the first child of the outer SEQUENCE with its own tag and length. An input without
  // children gives an empty result, which then fails the caller's comparison instead of indexing
  // past the end.
  std::vector<der::Tlv> parts = der::Children(response, der::Root(response));
  return parts.empty() ? Bytes() : der::Whole(response, parts[0]);
}

// Works on its own copy, since data is passed by value, so the caller's token stays intact for the
// next position. Flipping the low bit guarantees a different octet while the total length stays
// the same; at must lie inside the data.
Bytes Changed(Bytes data, size_t at) {
  data[at] ^= 0x01;
  return data;
}

template <class Get>
std::string OidOf(Get get) {
  uint32_t n = 0;
  if (get(nullptr, &n) != E_OK || n < 2) return "";
  std::string text(n - 1, '\0');
  if (get(&text[0], &n) != E_OK) return "";
  text.resize(n - 2);
  return text;
}

// The char16_t counterpart of OidOf, for names. It cuts the result at the first null character, so
// it does not matter whether the reported length counts the terminator. The length < 1 test comes
// before the cast, because a negative value would become a huge size_t.
template <class Get>
std::u16string TextOf(Get get) {
  int32_t length = 0;
  if (get(nullptr, &length) != E_OK || length < 1) return std::u16string();
  std::u16string text(static_cast<size_t>(length), u'\0');
  if (get(&text[0], &length) != E_OK) return std::u16string();
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

// A signer made here: a fresh key on the 257-bit named curve with DKE 1.
struct Signer {
  // Owned here, so a Signer can be moved but not copied. The tests hand out key.get(), which stays
  // valid only as long as the Signer does.
  std::unique_ptr<qvx_host::SigningKey> key;
  // Stays all zero when key generation fails; Make fills it from the key otherwise.
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  // Cyrillic letters in the common name make each round trip of the issuer cover text outside
  // ASCII as well.
  std::u16string issuer = u"O=Quorvex;CN=Штамп часу;C=UA";
  // The first octet is 0x81, so the number fills all 20 octets and has its top bit set. An octet
  // lost or shifted on the way would leave the signer unfound when it is looked up by issuer and
  // serial.
  Bytes serial = SerialOf(0x2A, 0x81);

  // Returns a value, so it cannot use the fatal ASSERT macros, which need a void function. A
  // failed generation is recorded as a test failure and the Signer comes back with a null key.
  static Signer Make(qvx_host::SignatureWidth width = qvx_host::SignatureWidth::kOrderBits) {
    Signer s;
    qvx_host::KeyOptions options;
    options.width = width;
    uint32_t rc = E_OK;
    s.key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), options, &rc);
    EXPECT_TRUE(s.key) << rc;
    // The guard lets a failed generation end as a reported error code instead of a null
    // dereference.
    if (s.key) s.key->GetPublicRecord(s.publicRecord);
    return s;
  }
};

#ifndef _WIN32
// Judges by the exit status alone, so a machine without the tool makes the OpenSSL tests skip
// rather than fail.
bool HaveOpenssl() {
  int status = 0;
  qvx_internal::RunCommand("openssl version", &status);
  return status == 0;
}

// Runs one subcommand over input: the octets go to a file and " -in <path>" is added after the
// arguments, so callers must not pass -in themselves. The file object lives until the command has
// finished. The exit status goes to *status and the return value is the text the command printed,
// which callers search.
std::string Openssl(const std::string& arguments, const Bytes& input, int* status) {
  qvx_internal::BuildDirFile file(input);
  EXPECT_TRUE(file.ok());
  return qvx_internal::RunCommand("openssl " + arguments + " -in " + file.path(), status);
}
#endif

// Fixture for the time-stamp tests. SetUp connects the module to the reference host in host_, so
// signing, digests and verification work from the first line of a test. The helpers split into
// makers of documents, readers that take a token apart, and Issue and VerifyToken, which do a
// whole round. A test that installs a host of its own has to put host_ back before that local host
// goes out of scope.
class TimeStampTest : public ModuleTest {
 protected:
  // The base SetUp must run first, since module_ is used right after it. An ASSERT that fails in
  // SetUp keeps the test body from running, so no test works without a host.
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  }

  Ref<ITimeStampRequestDocument> NewRequest() {
    return New<ITimeStampRequestDocument>(KEY_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT);
  }
  Ref<ITimeStampResponseDocument> NewResponse() {
    return New<ITimeStampResponseDocument>(KEY_TIME_STAMP_RESPONSE_DOCUMENT, IID_TIME_STAMP_RESPONSE_DOCUMENT);
  }
  Ref<ITokenInfoDocument> NewTokenInfo() {
    return New<ITokenInfoDocument>(KEY_TOKEN_INFO_DOCUMENT, IID_TOKEN_INFO_DOCUMENT);
  }

  // The GOST 34.311-95 digest of data with DKE 1, from the reference host.
  Bytes DigestOf(const Bytes& data) {
    Bytes out(32);
    const uint8_t start[32] = {};
    // A non-zero host result is recorded as a failure, yet the 32 octets are still returned; the
    // comparison that follows will then most likely fail too.
    EXPECT_EQ(0u, host_.services()->Digest(data.data(), static_cast<uint32_t>(data.size()), qvx_host::Dke1WorkingForm(),
                                           start, out.data()));
    return out;
  }

  // The signed message inside a token's ContentInfo; null when it holds none.
  Ref<ISignedMessage> MessageOfToken(const Bytes& token) {
    // Opens the token in three steps: decode the outer ContentInfo, check that its type is signed
    // data, then ask for the content as a signed message. Failure at a step gives a null reference
    // without recording a test failure, so the caller decides what it means: VerifyToken turns it
    // into a code, the tests assert on it.
    Ref<IContentInfoDocument> info = New<IContentInfoDocument>(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT);
    Ref<ISignedMessage> message;
    // The order carries the checks: || stops at the first true condition, so the type is read only
    // from a decoded document and the content is requested only once the type is known to be
    // signed data.
    if (LoadDocument(info.get(), token) != E_OK ||
        OidOf([&](char* o, uint32_t* n) { return info->GetContentType(o, n); }) != kSignedDataOid ||
        info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()) != E_OK) {
      return Ref<ISignedMessage>();
    }
    return message;
  }
  // Copies the content and hands the blob back to the module that allocated it. A refused call
  // gives empty octets without a test failure, and decoding those as token information then fails
  // in the caller.
  Bytes ContentOf(ISignedMessage* message) {
    Blob blob = {0, nullptr};
    if (message->GetContent(&blob) != E_OK) return Bytes();
    Bytes out(blob.data, blob.data + blob.length);
    // Release only after the copy above; blob.data must not be read from here on.
    module_->FreeBlob(&blob);
    return out;
  }
  // Unlike ContentOf it records a refused call as a failure, because callers use it only where a
  // token has to be present. Where its absence is expected, the tests call GetTokenEncoded
  // directly.
  Bytes TokenOf(ITimeStampResponseDocument* response) {
    Blob blob = {0, nullptr};
    EXPECT_EQ(E_OK, response->GetTokenEncoded(&blob));
    Bytes out(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
    return out;
  }
  // The token's signature checked as a verifier checks it: the signer the message names, the
  // key given, the token information as the content.
  uint32_t VerifyToken(const Bytes& token, qvx_host::SigningKey* key, const uint8_t* publicRecord) {
    // The issuer and serial come from the message itself, so the check does not depend on the
    // caller knowing the signer; only the key is supplied from outside.
    Ref<ISignedMessage> message = MessageOfToken(token);
    // A token that cannot be opened reports E_BAD_VALUE, so tests that expect E_HOST_FAILED can
    // tell a signature that was refused from a token that was never readable.
    if (!message) return E_BAD_VALUE;
    std::u16string issuer(256, u'\0');
    // In and out: the capacity of issuer in characters going in. The buffer starts filled with
    // nulls, and c_str() below passes on the text up to the first one.
    int32_t length = 256;
    Bytes serial(20);
    uint32_t rc = message->GetSignerId(0, &issuer[0], &length, serial.data());
    // Returns the first error met, so a failed signer lookup is not hidden by a Verify with an
    // empty issuer.
    return rc != E_OK ? rc : message->Verify(issuer.c_str(), serial.data(), publicRecord, 0, key, nullptr);
  }

  // A granted token over digest, signed by signer.
  Ref<ITimeStampResponseDocument> Issue(const Signer& signer, const Bytes& digest, const Bytes& nonce, const Time& time,
                                        const Bytes& serial = SerialOf(0x07)) {
    // Always issues with status granted and no failure information. The response is returned even
    // when IssueToken fails, with the failure recorded, so a later error in the test can be a
    // consequence of this one. An empty nonce is passed as a null pointer with length 0, meaning
    // no nonce.
    Ref<ITimeStampResponseDocument> response = NewResponse();
    EXPECT_EQ(E_OK, response->IssueToken(TIME_STAMP_GRANTED, 0, kPolicy, digest.data(), serial.data(), &time,
                                         nonce.empty() ? nullptr : nonce.data(), static_cast<uint32_t>(nonce.size()),
                                         signer.issuer.c_str(), signer.serial.data(), signer.publicRecord, 1,
                                         signer.key.get()));
    return response;
  }

  // The module is given this object's services in SetUp. The tests also use it directly, for
  // digests computed apart from the documents and for the count of verifications it was asked to
  // do.
  qvx_host::Host host_;
};

// Requests.

TEST_F(TimeStampTest, RequestInterfaces) {
  // Both identifiers of the request document must lead to one and the same pointer, so a host may
  // ask for either and compare the results.
  Ref<ITimeStampRequestDocument> request = NewRequest();
  for (uint32_t iid : {IID_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT_2}) {
    Ref<ITimeStampRequestDocument> again;
    EXPECT_EQ(E_OK, request->QueryInterface(iid, again.out_void()));
    EXPECT_EQ(request.get(), again.get());
  }
  Ref<ITimeStampReq> structure;
  EXPECT_EQ(E_OK, request->QueryInterface(IID_TIME_STAMP_REQ, structure.out_void()));
  // Starts as a non-null value so that the null check afterwards proves the refused call cleared
  // the output; a pointer that was null already would prove nothing.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, request->QueryInterface(IID_TIME_STAMP_RESP, &none));
  EXPECT_EQ(nullptr, none);
  Ref<ITimeStampResponseDocument> response = NewResponse();
  Ref<ITimeStampResp> resp;
  EXPECT_EQ(E_OK, response->QueryInterface(IID_TIME_STAMP_RESP, resp.out_void()));
  Ref<ITokenInfoDocument> info = NewTokenInfo();
  none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, info->QueryInterface(IID_TST_INFO, &none)) << "the structure's interface is not reachable";
  EXPECT_EQ(nullptr, none);
}

// The request's optional components appear in the encoding exactly as set.
TEST_F(TimeStampTest, RequestEncodingFollowsWhatIsSet) {
  // Each case changes a fresh request and lists only the octets expected after version and
  // imprint. The whole encoding is then compared, so a component that was set but not written,
  // written in the wrong place, or written without being set fails the case.
  const Bytes hash = Pattern(32, 0xA0);
  const Bytes base = Cat({Hex("02 01 01"), Imprint(kGostAlgorithm, hash)});
  // One extension object serves all the cases. They only add it to and remove it from their
  // requests, so its identifier and value must stay as set here.
  Ref<IExtensionDocument> extension = New<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  Ref<IExtension> plain = extension.Query<IExtension>(IID_EXTENSION);
  ASSERT_EQ(E_OK, plain->SetExtnId("1.2.3.4"));
  // Gives the octets expected below: 06 03 2A 03 04 and 04 02 05 00 are 5 + 4 = 9 octets, so the
  // inner SEQUENCE is 30 09, and the wrapper around its 11 octets is A0 0B.
  const uint8_t extensionValue[] = {0x05, 0x00};
  ASSERT_EQ(E_OK, plain->SetValue(extensionValue, sizeof extensionValue));
  // Two leading zeros, of which one is redundant. The first goes, since the octet after it has a
  // clear top bit; the second stays, since 9C without it would read as negative. The content
  // becomes 00 9C 01.
  const uint8_t nonce[] = {0x00, 0x00, 0x9C, 0x01};

  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture; everything a case needs, the
    // extension and the nonce included, arrives as an argument. A case may use the document view,
    // the structure view or both, as they belong to one object.
    void (*change)(ITimeStampRequestDocument*, ITimeStampReq*, IExtensionDocument*, const uint8_t*);
    Bytes after;
  } cases[] = {
      {"nothing", [](ITimeStampRequestDocument*, ITimeStampReq*, IExtensionDocument*, const uint8_t*) {}, Bytes()},
      {"certReq true", [](ITimeStampRequestDocument* d, ITimeStampReq*, IExtensionDocument*,
                          const uint8_t*) { EXPECT_EQ(E_OK, d->SetCertReq(1)); },
       Hex("01 01 FF")},
      {"certReq true then false",
       [](ITimeStampRequestDocument* d, ITimeStampReq*, IExtensionDocument*, const uint8_t*) {
         EXPECT_EQ(E_OK, d->SetCertReq(7));
         // False is the default value of this component and DER omits defaults, so the encoding
         // must return to the bare one and not contain 01 01 00.
         EXPECT_EQ(E_OK, d->SetCertReq(0));
       },
       Bytes()},
      {"policy", [](ITimeStampRequestDocument*, ITimeStampReq* r, IExtensionDocument*,
                    const uint8_t*) { EXPECT_EQ(E_OK, r->SetPolicy(kPolicy)); },
       kPolicyOid},
      {"policy refused", [](ITimeStampRequestDocument*, ITimeStampReq* r, IExtensionDocument*,
                            const uint8_t*) { EXPECT_NE(E_OK, r->SetPolicy("1")); },
       Bytes()},
      {"nonce, redundant octets dropped",
       [](ITimeStampRequestDocument* d, ITimeStampReq*, IExtensionDocument*, const uint8_t* n) {
         EXPECT_EQ(E_OK, d->SetNonce(n, 4));
       },
       Hex("02 03 00 9C 01")},
      {"nonce of no octets is none",
       [](ITimeStampRequestDocument* d, ITimeStampReq* r, IExtensionDocument*, const uint8_t* n) {
         EXPECT_EQ(E_OK, d->SetNonce(n, 4));
         // Length 0 clears a nonce set before, even with a non-null pointer; the encoding then has
         // no INTEGER for it, rather than an empty one.
         EXPECT_EQ(E_OK, d->SetNonce(n, 0));
         int32_t present = 1;
         EXPECT_EQ(E_OK, r->IsNoncePresent(&present));
         EXPECT_EQ(0, present);
       },
       Bytes()},
      {"extension", [](ITimeStampRequestDocument* d, ITimeStampReq*, IExtensionDocument* e,
                       const uint8_t*) { EXPECT_EQ(E_OK, d->AddExtension(e)); },
       Hex("A0 0B 30 09 06 03 2A 03 04 04 02 05 00")},
      {"extension removed again",
       [](ITimeStampRequestDocument* d, ITimeStampReq*, IExtensionDocument* e, const uint8_t*) {
         EXPECT_EQ(E_OK, d->AddExtension(e));
         EXPECT_EQ(E_OK, d->RemoveAllExtensions());
       },
       Bytes()},
      {"everything, in order",
       [](ITimeStampRequestDocument* d, ITimeStampReq* r, IExtensionDocument* e, const uint8_t* n) {
         // Set in an order unlike that of the encoding: the extension first and the policy last.
         // The expected octets still run policy, nonce, certReq, extensions, so the order of the
         // calls must not leak into the DER.
         EXPECT_EQ(E_OK, d->AddExtension(e));
         EXPECT_EQ(E_OK, d->SetCertReq(1));
         // Passes 9C 01 without a leading zero and expects 02 02 9C 01. The octets are taken as
         // the content of the INTEGER, so no 00 is added although the top bit is set; a caller who
         // wants a positive number supplies it.
         EXPECT_EQ(E_OK, d->SetNonce(n + 2, 2));
         EXPECT_EQ(E_OK, r->SetPolicy(kPolicy));
       },
       Cat({kPolicyOid, Hex("02 02 9C 01 01 01 FF A0 0B 30 09 06 03 2A 03 04 04 02 05 00")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<ITimeStampRequestDocument> request = NewRequest();
    // The imprint is a required component and part of base, so it is set before the case makes its
    // change.
    ASSERT_EQ(E_OK, request->SetHash(hash.data()));
    Ref<ITimeStampReq> structure;
    ASSERT_EQ(E_OK, request->QueryInterface(IID_TIME_STAMP_REQ, structure.out_void()));
    c.change(request.get(), structure.get(), extension.get(), nonce);
    Bytes der = DocumentBytes(request.get());
    // Compared as hex text so a mismatch prints readable octets.
    EXPECT_EQ(ToHex(Tlv(0x30, Cat({base, c.after}))), ToHex(der));
    // Read back, the request is the same.
    Ref<ITimeStampRequestDocument> back = NewRequest();
    ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
    EXPECT_EQ(der, DocumentBytes(back.get()));
    Bytes got(32);
    EXPECT_EQ(E_OK, back->GetHash(got.data()));
    EXPECT_EQ(hash, got);
  }
}

// Follows one request through unset, set and removed values. The codes differ by cause:
// E_NOT_FOUND for an absent optional component, E_BAD_VALUE for an imprint that is not a GOST
// digest, E_INVALID_ARG for bad arguments.
TEST_F(TimeStampTest, RequestValuesAndRefusals) {
  Ref<ITimeStampRequestDocument> request = NewRequest();
  Bytes out(32);
  EXPECT_EQ(E_BAD_VALUE, request->GetHash(out.data())) << "no imprint yet";
  uint32_t length = 0;
  EXPECT_EQ(E_NOT_FOUND, request->GetNonce(nullptr, &length, 8));
  // Starts at neither valid answer, so the 0 read below was written by the call: an unset certReq
  // reads as false, not as missing.
  int32_t certReq = 5;
  EXPECT_EQ(E_OK, request->GetCertReq(&certReq));
  EXPECT_EQ(0, certReq);
  // A null pointer is refused only together with a non-zero length; null with 0 is how the other
  // calls in this file say that there is no nonce.
  EXPECT_EQ(E_INVALID_ARG, request->SetNonce(nullptr, 3));
  EXPECT_EQ(E_INVALID_ARG, request->SetHash(nullptr));

  Ref<ITimeStampReq> structure;
  ASSERT_EQ(E_OK, request->QueryInterface(IID_TIME_STAMP_REQ, structure.out_void()));
  EXPECT_EQ(E_NOT_FOUND, structure->GetPolicy(nullptr, &length));
  ASSERT_EQ(E_OK, structure->SetPolicy(kPolicy));
  EXPECT_EQ(kPolicy, OidOf([&](char* o, uint32_t* n) { return structure->GetPolicy(o, n); }));
  ASSERT_EQ(E_OK, structure->RemovePolicy());
  // After removal the answer is the same as before the policy was ever set, not an empty
  // identifier.
  EXPECT_EQ(E_NOT_FOUND, structure->GetPolicy(nullptr, &length));

  // The imprint of another algorithm, or of another length, is no national digest.
  Ref<IAlgorithmIdentifier> sha1;
  // The object returned is the request's own identifier, not a copy: changing its OID to SHA-1
  // here is what makes GetHash refuse below.
  ASSERT_EQ(E_OK, structure->GetHashAlgorithm(sha1.out()));
  ASSERT_EQ(E_OK, sha1->SetAlgorithm(kSha1Oid));
  const Bytes twenty = Pattern(20, 1);
  ASSERT_EQ(E_OK, structure->SetHashedMessage(twenty.data(), 20));
  EXPECT_EQ(E_BAD_VALUE, request->GetHash(out.data()));
  // 32 octets, the right length for a GOST digest, while the algorithm still says SHA-1. The
  // refusal that follows therefore comes from the algorithm check alone.
  const Bytes hash = Pattern(32, 1);
  ASSERT_EQ(E_OK, structure->SetHashedMessage(hash.data(), 32));
  EXPECT_EQ(E_BAD_VALUE, request->GetHash(out.data())) << "32 octets of SHA-1 are no GOST digest";
  // SetHash has to install a new identifier instead of rewriting the one in place, since sha1
  // still refers to the old object. Rewriting it would change a value that the caller holds and
  // may have put elsewhere.
  ASSERT_EQ(E_OK, request->SetHash(hash.data()));
  EXPECT_EQ(E_OK, request->GetHash(out.data()));
  EXPECT_EQ(kSha1Oid, OidOf([&](char* o, uint32_t* n) { return sha1->GetAlgorithm(o, n); }))
      << "the identifier a caller shared is not overwritten";
}

// A request written here as OpenSSL reads it, and OpenSSL's requests as the library reads them.
TEST_F(TimeStampTest, RequestsAgainstOpenssl) {
#ifdef _WIN32
  // The command helpers above are compiled only outside Windows, so the body has to be cut out by
  // the preprocessor as well; a skip at run time alone would not build.
  GTEST_SKIP() << "OpenSSL runs in the native build";
#else
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  Ref<ITimeStampRequestDocument> request = NewRequest();
  const Bytes hash = Pattern(32, 0x10);
  ASSERT_EQ(E_OK, request->SetHash(hash.data()));
  // The first octet has a clear top bit, so the INTEGER is positive and OpenSSL prints the same
  // sixteen digits without a sign.
  const uint8_t nonce[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  ASSERT_EQ(E_OK, request->SetNonce(nonce, sizeof nonce));
  ASSERT_EQ(E_OK, request->SetCertReq(1));
  Ref<ITimeStampReq> structure;
  ASSERT_EQ(E_OK, request->QueryInterface(IID_TIME_STAMP_REQ, structure.out_void()));
  ASSERT_EQ(E_OK, structure->SetPolicy(kPolicy));
  Signer signer = Signer::Make();
  // Signing adds a private extension to the request. OpenSSL does not know it but must still parse
  // the request and list it by its OID, which the last check of the output looks for.
  ASSERT_EQ(E_OK, request->SignRequest(signer.publicRecord, 1, signer.key.get(), signer.issuer.c_str(),
                                       signer.serial.data()));
  int status = 0;
  std::string out = Openssl("ts -query -text", DocumentBytes(request.get()), &status);
  ASSERT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("Version: 1")) << out;
  EXPECT_NE(std::string::npos, out.find("Hash Algorithm: DSTU Gost 34311-95")) << out;
  EXPECT_NE(std::string::npos, out.find("10 11 12 13")) << out;
  EXPECT_NE(std::string::npos, out.find("Policy OID: " + std::string(kPolicy))) << out;
  EXPECT_NE(std::string::npos, out.find("Nonce: 0x0123456789ABCDEF")) << out;
  EXPECT_NE(std::string::npos, out.find("Certificate required: yes")) << out;
  EXPECT_NE(std::string::npos, out.find("1.3.6.1.4.1.99999.1.1.3.5")) << out;

  // OpenSSL's own requests, with and without nonce and policy, read and written back unchanged.
  qvx_internal::BuildDirFile data(Bytes{'t', 's', 'p'});
  // Three shapes of request: one with a nonce and certReq, one with neither, and one with a
  // policy. The hashes are 32, 20 and 64 octets long, so an imprint of another length has to
  // survive the round trip too.
  for (const std::string options : {"-sha256 -cert", "-sha1 -no_nonce", "-sha512 -tspolicy 1.2.3.4.5"}) {
    SCOPED_TRACE(options);
    // Created empty only to reserve a path; the command writes the request there through -out.
    qvx_internal::BuildDirFile query(Bytes{});
    qvx_internal::RunCommand("openssl ts -query -data " + data.path() + " " + options + " -out " + query.path(), &status);
    ASSERT_EQ(0, status);
    Bytes der = qvx_internal::ReadFileOctets(query.path());
    Ref<ITimeStampRequestDocument> theirs = NewRequest();
    ASSERT_EQ(E_OK, LoadDocument(theirs.get(), der));
    EXPECT_EQ(der, DocumentBytes(theirs.get()));
    // The SHA-256 request also has a 32-octet hash, so for that one the refusal rests on the
    // algorithm and not on the length.
    Bytes got(32);
    EXPECT_EQ(E_BAD_VALUE, theirs->GetHash(got.data())) << "not a national digest";
  }
#endif
}

// Covers the life of a request signature: absent, made, read back, broken by a changed imprint,
// replaced by another signer, removed. E_NOT_FOUND means there is no signature, E_HOST_FAILED that
// there is one and it does not match; callers rely on the difference.
TEST_F(TimeStampTest, RequestSignature) {
  Signer signer = Signer::Make();
  Ref<ITimeStampRequestDocument> request = NewRequest();
  const Bytes hash = Pattern(32, 0x33);
  ASSERT_EQ(E_OK, request->SetHash(hash.data()));
  int32_t has = 5;
  EXPECT_EQ(E_OK, request->HasRequestSignature(&has));
  EXPECT_EQ(0, has);
  EXPECT_EQ(E_NOT_FOUND, request->VerifyRequestSignature(signer.publicRecord, 0, signer.key.get()));
  int32_t length = 0;
  EXPECT_EQ(E_NOT_FOUND, request->GetRequestSigner(nullptr, &length, nullptr));

  ASSERT_EQ(E_OK, request->SignRequest(signer.publicRecord, 1, signer.key.get(), signer.issuer.c_str(),
                                       signer.serial.data()));
  EXPECT_EQ(E_OK, request->HasRequestSignature(&has));
  EXPECT_EQ(1, has);
  EXPECT_EQ(E_OK, request->VerifyRequestSignature(signer.publicRecord, 0, signer.key.get()));
  // Each output of GetRequestSigner may be left out: here the serial pointer is null, and two
  // lines down the text is null and only the serial is read.
  EXPECT_EQ(signer.issuer, TextOf([&](char16_t* o, int32_t* n) { return request->GetRequestSigner(o, n, nullptr); }));
  Bytes serial(20);
  EXPECT_EQ(E_OK, request->GetRequestSigner(nullptr, &length, serial.data()));
  EXPECT_EQ(signer.serial, serial);

  // Read back, the signature still covers the imprint; another imprint breaks it.
  Ref<ITimeStampRequestDocument> back = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(back.get(), DocumentBytes(request.get())));
  EXPECT_EQ(E_OK, back->VerifyRequestSignature(signer.publicRecord, 0, signer.key.get()));
  const Bytes other = Pattern(32, 0x34);
  // Replacing the imprint leaves the signature extension in place. Nothing re-signs or drops it,
  // so whoever changes the hash of a signed request has to call SignRequest again.
  ASSERT_EQ(E_OK, back->SetHash(other.data()));
  EXPECT_EQ(E_HOST_FAILED, back->VerifyRequestSignature(signer.publicRecord, 0, signer.key.get()));

  // A second signing by another signer replaces the value in the same extension.
  Signer second = Signer::Make();
  // Only the issuer and the key differ from the first signer; both have the default serial. The
  // checks below therefore depend on the name and the public record being replaced.
  second.issuer = u"CN=Другий";
  ASSERT_EQ(E_OK, request->SignRequest(second.publicRecord, 0, second.key.get(), second.issuer.c_str(),
                                       second.serial.data()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, request->GetExtensionCount(&count));
  // A count of 2 would mean that the second signing had appended an extension, and a lookup by
  // identifier could then return the stale first one.
  EXPECT_EQ(1, count);
  Ref<IExtensionDocument> extension;
  ASSERT_EQ(E_OK, request->GetExtensionById(EXT_SIGNED_CERTIFICATE_REFERENCE, extension.out()));
  // Preset to 1 so that the 0 has to come from the call. A non-critical extension may be ignored
  // by an authority that does not know it.
  int32_t critical = 1;
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(0, critical);
  EXPECT_EQ(second.issuer, TextOf([&](char16_t* o, int32_t* n) { return request->GetRequestSigner(o, n, nullptr); }));
  EXPECT_EQ(E_OK, request->VerifyRequestSignature(second.publicRecord, 0, second.key.get()));
  EXPECT_EQ(E_HOST_FAILED, request->VerifyRequestSignature(signer.publicRecord, 0, signer.key.get()));

  // The value is the registered class of its extension.
  Ref<ISignedCertificateReference> value;
  ASSERT_EQ(E_OK, extension->GetTypedValue(value.out_void()));
  // What the signature covers is the DER of the whole imprint, algorithm included, not the bare
  // hash: 14 octets of algorithm and 34 of OCTET STRING give a SEQUENCE of 50 octets with its
  // header. Rebuilding it by hand checks that independently of the request.
  Bytes imprintDer = Imprint(kGostAlgorithm, hash);
  EXPECT_EQ(E_OK, value->Verify(imprintDer.data(), static_cast<uint32_t>(imprintDer.size()), second.publicRecord, 0,
                                second.key.get()));

  ASSERT_EQ(E_OK, request->RemoveRequestSignature());
  EXPECT_EQ(E_OK, request->HasRequestSignature(&has));
  EXPECT_EQ(0, has);
  // A second removal reports that nothing was there, so callers cannot treat
  // RemoveRequestSignature as a call that succeeds on an unsigned request.
  EXPECT_EQ(E_NOT_FOUND, request->RemoveRequestSignature());
}

// A signing that fails leaves the request as it was: no extension, no changed value.
TEST_F(TimeStampTest, RequestSigningFailuresChangeNothing) {
  // A host and a key whose results can be set one by one, so each failure below has a single
  // cause. They replace the reference host until the end of the test.
  TestHost host;
  TestKey key;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  Ref<ITimeStampRequestDocument> request = NewRequest();
  const Bytes hash = Pattern(32, 0x01);
  ASSERT_EQ(E_OK, request->SetHash(hash.data()));
  // Taken after the hash is set and before the first attempt; the one comparison after all the
  // failures covers them together.
  const Bytes before = DocumentBytes(request.get());
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  const Bytes serial = SerialOf(1);
  // Bit lengths on either side of the accepted range. The refusal is E_INVALID_ARG, so it is
  // distinct from a failure reported by the host or the key.
  for (uint32_t bits : {0u, 609u}) {
    key.bitLength = bits;
    EXPECT_EQ(E_INVALID_ARG, request->SignRequest(publicRecord, 1, key.key(), u"CN=A", serial.data())) << bits;
  }
  // Back to a usable length, otherwise the next failures would be refused for the length and never
  // reach the host.
  key.bitLength = 257;
  host.signResult = 1;
  // The host's own number, 1, is not passed on: a non-zero host result becomes E_HOST_FAILED. An
  // error from the key object, by contrast, comes back unchanged, as the 0x77 below shows.
  EXPECT_EQ(E_HOST_FAILED, request->SignRequest(publicRecord, 1, key.key(), u"CN=A", serial.data()));
  host.signResult = 0;
  key.kindResult = 0x77;
  EXPECT_EQ(0x77u, request->SignRequest(publicRecord, 1, key.key(), u"CN=A", serial.data()));
  key.kindResult = 0;
  EXPECT_EQ(E_INVALID_ARG, request->SignRequest(publicRecord, 1, key.key(), kLongName.c_str(), serial.data()));
  EXPECT_EQ(E_INVALID_ARG, request->SignRequest(nullptr, 1, key.key(), u"CN=A", serial.data()));
  EXPECT_EQ(before, DocumentBytes(request.get()));

  // With usePublicRecord 0 the host is handed no public record.
  ASSERT_EQ(E_OK, request->SignRequest(publicRecord, 0, key.key(), u"CN=A", serial.data()));
  // The record itself was passed to SignRequest, so an empty value here shows that the flag
  // decides and not the pointer.
  EXPECT_TRUE(host.signPublic.empty());
  // host is a local object; the module must not go on pointing at its services once the test ends.
  module_->SetHostServices(host_.services());
}

// Tokens.

TEST_F(TimeStampTest, IssuedTokenVerifiesAndChangesBreakIt) {
  // Issues a token, reads it back through each layer, compares the token information octet for
  // octet, and then shows that changes to the token, or a different key, make verification fail.
  Signer signer = Signer::Make();
  const Bytes content = {'q', 'u', 'o', 'r', 'v', 'e', 'x'};
  const Bytes digest = DigestOf(content);
  // The leading 00 belongs to the number, as F1 has its top bit set. It has to be written and read
  // back, so the length reported later is 5 and not 4.
  const Bytes nonce = Hex("00 F1 E2 D3 C4");
  // Year, month, then a field left at 0, then day, hour, minute, second and milliseconds: 14 March
  // 2026, 15:09:26, written below as 20260314150926Z.
  const Time time = {2026, 3, 0, 14, 15, 9, 26, 0};
  Ref<ITimeStampResponseDocument> response = Issue(signer, digest, nonce, time, SerialOf(0x99, 0x00));
  int32_t status = -1;
  EXPECT_EQ(E_OK, response->GetStatus(&status));
  EXPECT_EQ(TIME_STAMP_GRANTED, status);
  const Bytes der = DocumentBytes(response.get());
  EXPECT_EQ(Hex("30 03 02 01 00"), StatusOf(der)) << "the status alone";

  const Bytes token = TokenOf(response.get());
  EXPECT_EQ(E_OK, VerifyToken(token, signer.key.get(), signer.publicRecord));
  Ref<ISignedMessage> message = MessageOfToken(token);
  ASSERT_TRUE(message);
  EXPECT_EQ(kTstInfoOid, OidOf([&](char* o, uint32_t* n) { return message->GetContentType(o, n); }));
  int32_t signedCount = 0;
  // Signer data is addressed by issuer and serial together, so these must be exactly the values
  // the token was issued with.
  ASSERT_EQ(E_OK, message->GetSignerSignedAttributeCount(signer.issuer.c_str(), signer.serial.data(), &signedCount));
  EXPECT_EQ(2, signedCount) << "contentType and messageDigest";
  Ref<ISignerInfo> info;
  Ref<ISignedData> data;
  ASSERT_EQ(E_OK, message->QueryInterface(IID_SIGNED_DATA, data.out_void()));
  ASSERT_EQ(E_OK, data->GetSigner(0, info.out()));
  Ref<ISignerAttributeForm> form;
  ASSERT_EQ(E_OK, info->QueryInterface(IID_SIGNER_ATTRIBUTE_FORM, form.out_void()));
  int32_t attributeForm = -1;
  EXPECT_EQ(E_OK, form->GetAttributeForm(&attributeForm));
  EXPECT_EQ(ATTRIBUTE_FORM_IMPLICIT, attributeForm);

  // The content is the token information, read back as set.
  const Bytes tst = ContentOf(message.get());
  Ref<ITokenInfoDocument> tokenInfo = NewTokenInfo();
  ASSERT_EQ(E_OK, LoadDocument(tokenInfo.get(), tst));
  EXPECT_EQ(kPolicy, OidOf([&](char* o, uint32_t* n) { return tokenInfo->GetPolicy(o, n); }));
  Bytes got(32);
  ASSERT_EQ(E_OK, tokenInfo->GetDigest(got.data()));
  EXPECT_EQ(digest, got);
  Bytes serial(20);
  ASSERT_EQ(E_OK, tokenInfo->GetSerialNumber(serial.data()));
  EXPECT_EQ(SerialOf(0x99, 0x00), serial);
  Time genTime = {};
  ASSERT_EQ(E_OK, tokenInfo->GetGenTime(&genTime));
  EXPECT_TRUE(SameTimeToMillisecond(time, genTime));
  uint32_t length = 0;
  // The first call passes null to learn the length; in the second the last argument gives the size
  // of the buffer.
  ASSERT_EQ(E_OK, tokenInfo->GetNonce(nullptr, &length, 0));
  Bytes gotNonce(length);
  ASSERT_EQ(E_OK, tokenInfo->GetNonce(gotNonce.data(), &length, length));
  EXPECT_EQ(Hex("00 F1 E2 D3 C4"), gotNonce);
  // Version 1, no ordering, no extensions: exactly the components issued.
  EXPECT_EQ(ToHex(TokenInfo(Cat({kPolicyOid, Imprint(kGostAlgorithm, digest), Hex("02 02 00 99"),
                                 Hex("18 0F 32 30 32 36 30 33 31 34 31 35 30 39 32 36 5A"), Hex("02 05 00 F1 E2 D3 C4")}))),
            ToHex(tst));

  // One octet changed in the signature or in the token information: the token no longer verifies.
  size_t signatureAt = token.size() - 10;  // inside the signature value, the last component
  // The token information appears inside the token as one unbroken run of octets, so a plain
  // search finds it. If it is missing, the search yields token.size(), which the assertion below
  // catches before the offset is used.
  size_t contentAt = std::search(token.begin(), token.end(), tst.begin(), tst.end()) - token.begin();
  ASSERT_LT(contentAt, token.size());
  // Besides the signature, two places in the token information. The nonce ends it, so tst.size() -
  // 5 is the nonce's leading 00, which becomes 01. Offset 30 falls in the digest algorithm's OID,
  // whose content is at offsets 23 to 32, so a change of algorithm is noticed as well as one of
  // value.
  for (size_t at : {signatureAt, contentAt + tst.size() - 5, contentAt + 30}) {
    SCOPED_TRACE(at);
    // Only failure is required here, not a particular code: depending on the place, the change may
    // be met while reading the token or while checking it.
    EXPECT_NE(E_OK, VerifyToken(Changed(token, at), signer.key.get(), signer.publicRecord));
  }
  // And another key does not verify it.
  Signer other = Signer::Make();
  // The token is intact and readable, so the code must be the host's refusal and not a decoding
  // error.
  EXPECT_EQ(E_HOST_FAILED, VerifyToken(token, other.key.get(), other.publicRecord));
}

TEST_F(TimeStampTest, ResponsesAgainstOpenssl) {
#ifdef _WIN32
  GTEST_SKIP() << "OpenSSL runs in the native build";
#else
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  Signer signer = Signer::Make();
  const Bytes digest = Pattern(32, 0xC0);
  const Time time = {2026, 12, 0, 31, 23, 59, 58, 0};
  // The serial starts with 01 and ends with 42, so the forty digits OpenSSL prints show that the
  // 20 octets are written whole and in the right order.
  Ref<ITimeStampResponseDocument> granted = Issue(signer, digest, Hex("0A 0B"), time, SerialOf(0x42, 0x01));
  int status = 0;
  std::string out = Openssl("ts -reply -text", DocumentBytes(granted.get()), &status);
  ASSERT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("Status: Granted.")) << out;
  EXPECT_NE(std::string::npos, out.find("Policy OID: " + std::string(kPolicy))) << out;
  EXPECT_NE(std::string::npos, out.find("Hash Algorithm: DSTU Gost 34311-95")) << out;
  EXPECT_NE(std::string::npos, out.find("c0 c1 c2 c3")) << out;
  EXPECT_NE(std::string::npos, out.find("Serial number: 0x0100000000000000000000000000000000000042")) << out;
  EXPECT_NE(std::string::npos, out.find("Time stamp: Dec 31 23:59:58 2026 GMT")) << out;
  EXPECT_NE(std::string::npos, out.find("Nonce: 0x0A0B")) << out;
  EXPECT_NE(std::string::npos, out.find("Ordering: no")) << out;
  // The token alone, as OpenSSL reads a token.
  out = Openssl("ts -reply -token_in -token_out -text", TokenOf(granted.get()), &status);
  // Checks the bare ContentInfo: a token cut out of the response has to be complete without the
  // status around it.
  ASSERT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("Nonce: 0x0A0B")) << out;

  Ref<ITimeStampResponseDocument> rejected = NewResponse();
  // With a status that grants nothing, the policy, digest, time, signer and key may all be null;
  // they are needed only when a token is made. Two failure bits are combined and OpenSSL must name
  // both.
  ASSERT_EQ(E_OK, rejected->IssueToken(TIME_STAMP_REJECTION, TIME_STAMP_FAIL_BAD_ALG | TIME_STAMP_FAIL_UNACCEPTED_POLICY,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0,
                                       nullptr));
  out = Openssl("ts -reply -text", DocumentBytes(rejected.get()), &status);
  ASSERT_EQ(0, status) << out;
  EXPECT_NE(std::string::npos, out.find("Status: Rejected.")) << out;
  EXPECT_NE(std::string::npos, out.find("unrecognized or unsupported algorithm identifier")) << out;
  EXPECT_NE(std::string::npos, out.find("TSA policy is not supported")) << out;
  EXPECT_NE(std::string::npos, out.find("TST info:\nNot included.")) << out;
#endif
}

// Only a granted status carries a token; a failure information left by an earlier call goes
// when the next one has none.
TEST_F(TimeStampTest, ResponseStatusRules) {
  Signer signer = Signer::Make();
  const Bytes digest = Pattern(32, 0x01);
  const Time time = {2026, 1, 0, 2, 3, 4, 5, 0};
  Ref<ITimeStampResponseDocument> response = NewResponse();
  // All the parts of a token are supplied here, yet the status is a rejection, so they must be
  // ignored. The encoding below holds the status alone.
  ASSERT_EQ(E_OK, response->IssueToken(TIME_STAMP_REJECTION, TIME_STAMP_FAIL_BAD_REQUEST, kPolicy, digest.data(),
                                       SerialOf(1).data(), &time, nullptr, 0, signer.issuer.c_str(),
                                       signer.serial.data(), signer.publicRecord, 1, signer.key.get()));
  // Status 2, then the BIT STRING 05 20: five unused bits and 0010 0000, which is bit 2 counted
  // from the left.
  EXPECT_EQ(Hex("30 09 30 07 02 01 02 03 02 05 20"), DocumentBytes(response.get()))
      << ToHex(DocumentBytes(response.get()));
  EXPECT_EQ(0u, host_.verifications().calls);
  Blob blob = {0, nullptr};
  EXPECT_EQ(E_NOT_FOUND, response->GetTokenEncoded(&blob));
  EXPECT_EQ(nullptr, blob.data);

  // The same response re-used for a granted token: no failure information remains.
  ASSERT_EQ(E_OK, response->IssueToken(TIME_STAMP_GRANTED_WITH_MODS, 0, kPolicy, digest.data(), SerialOf(2).data(), &time,
                                       nullptr, 0, signer.issuer.c_str(), signer.serial.data(), signer.publicRecord, 1,
                                       signer.key.get()));
  Ref<ITimeStampResp> resp;
  ASSERT_EQ(E_OK, response->QueryInterface(IID_TIME_STAMP_RESP, resp.out_void()));
  // Preset to 1, so the 0 shows that the second call cleared the failure information of the first,
  // not that the output was left alone.
  int32_t present = 1;
  EXPECT_EQ(E_OK, resp->IsFailInfoPresent(&present));
  EXPECT_EQ(0, present);
  Bytes der = DocumentBytes(response.get());
  EXPECT_EQ(Hex("30 03 02 01 01"), StatusOf(der));
  EXPECT_EQ(E_OK, resp->IsTokenPresent(&present));
  EXPECT_EQ(1, present);

  // A status set afterwards to something else leaves the token out of the encoding.
  ASSERT_EQ(E_OK, resp->SetStatus(TIME_STAMP_WAITING));
  // The encoder decides by the status at the time of writing. The token stays stored, so
  // IsTokenPresent still says 1 and the token returns once the status is granted again; code that
  // needs to know what will be written has to look at the status too.
  EXPECT_EQ(Hex("30 05 30 03 02 01 03"), DocumentBytes(response.get()));
  EXPECT_EQ(E_OK, resp->IsTokenPresent(&present));
  EXPECT_EQ(1, present) << "the flag stays as set";
  ASSERT_EQ(E_OK, resp->SetStatus(TIME_STAMP_GRANTED));
  // Only the sizes are compared, because the status value differs: der was made with 1, granted
  // with modifications, and the response now says 0. An equal size shows that the token is back.
  EXPECT_EQ(der.size(), DocumentBytes(response.get()).size());

  // A response read with a token under another status is refused.
  Bytes refused = der;
  // The first child is the status, 30 03 02 01 01; its content starts at the tag 02, so two octets
  // further is the value. It turns from 1 to 2, a rejection that still carries a token.
  refused[der::Children(der, der::Root(der))[0].content() + 2] = 0x02;
  Ref<ITimeStampResponseDocument> back = NewResponse();
  EXPECT_EQ(E_BAD_VALUE, LoadDocument(back.get(), refused));
  // The same document that has just refused an input accepts a good one, so a failed decode does
  // not spoil it for later use.
  ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
  EXPECT_EQ(der, DocumentBytes(back.get()));

  // Status alone, a statusString, a failure information read.
  struct Case {
    // The last two rows are refused: one carries a text beside the status, which is not accepted,
    // and the other has an inner SEQUENCE whose single octet 02 is a tag without a length, hence
    // E_TRUNCATED.
    Bytes input;
    uint32_t code;
    int32_t status;
    // Bit n of the BIT STRING counted from the left is the value 1 << n here: 06 40 is 0100 0000
    // with six unused bits, so bit 1 is set and the result is 0x02.
    uint32_t failInfo;
  } cases[] = {
      {Hex("30 05 30 03 02 01 00"), E_OK, 0, 0},
      {Hex("30 09 30 07 02 01 02 03 02 06 40"), E_OK, 2, 0x02},
      {Hex("30 0C 30 0A 02 01 02 30 05 0C 03 62 61 64"), E_BAD_VALUE, 0, 0},
      {Hex("30 03 30 01 02"), E_TRUNCATED, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToHex(c.input));
    Ref<ITimeStampResponseDocument> read = NewResponse();
    ASSERT_EQ(c.code, LoadDocument(read.get(), c.input));
    // A refused input has no values to compare, so the zeros in those rows are only fillers.
    if (c.code != E_OK) continue;
    Ref<ITimeStampResp> r;
    ASSERT_EQ(E_OK, read->QueryInterface(IID_TIME_STAMP_RESP, r.out_void()));
    int32_t s = -1;
    EXPECT_EQ(E_OK, r->GetStatus(&s));
    EXPECT_EQ(c.status, s);
    uint32_t bits = 7;
    EXPECT_EQ(E_OK, r->GetFailInfo(&bits));
    EXPECT_EQ(c.failInfo, bits);
    EXPECT_EQ(E_OK, r->IsTokenPresent(&present));
    EXPECT_EQ(0, present);
    EXPECT_EQ(c.input, DocumentBytes(read.get()));
  }
}

// A token that cannot be made leaves the response as it was.
TEST_F(TimeStampTest, IssueFailuresChangeNothing) {
  Signer signer = Signer::Make();
  const Bytes digest = Pattern(32, 0x01);
  const Time time = {2026, 1, 0, 2, 3, 4, 5, 0};
  Ref<ITimeStampResponseDocument> response = NewResponse();
  // Puts the response into a known state first. If it were left new, a failed issue that wrongly
  // reset it could pass unnoticed.
  ASSERT_EQ(E_OK, response->IssueToken(TIME_STAMP_REJECTION, TIME_STAMP_FAIL_SYSTEM_FAILURE, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr));
  const Bytes before = DocumentBytes(response.get());
  const Bytes serial = SerialOf(3);
  // Holds everything constant but the arguments under test, so each call below differs from a
  // valid one in what it names.
  auto issue = [&](const char* policy, const uint8_t* d, const Time* t, const uint8_t* nonce, uint32_t nonceLength,
                   ISigningKey* key) {
    return response->IssueToken(TIME_STAMP_GRANTED, 0, policy, d, serial.data(), t, nonce, nonceLength,
                                signer.issuer.c_str(), signer.serial.data(), signer.publicRecord, 1, key);
  };
  EXPECT_EQ(E_INVALID_ARG, issue(nullptr, digest.data(), &time, nullptr, 0, signer.key.get()));
  EXPECT_EQ(E_INVALID_ARG, issue(kPolicy, nullptr, &time, nullptr, 0, signer.key.get()));
  EXPECT_EQ(E_INVALID_ARG, issue(kPolicy, digest.data(), nullptr, nullptr, 0, signer.key.get()));
  // A length of 4 with a null pointer is an error, whereas null with 0 simply means no nonce.
  EXPECT_EQ(E_INVALID_ARG, issue(kPolicy, digest.data(), &time, nullptr, 4, signer.key.get()));
  // Only a failure is asked for here, since the code comes from parsing the identifier.
  EXPECT_NE(E_OK, issue("not an oid", digest.data(), &time, nullptr, 0, signer.key.get()));
  EXPECT_EQ(E_INVALID_ARG, issue(kPolicy, digest.data(), &time, nullptr, 0, nullptr));
  TestKey badKey;
  badKey.bitLength = 700;
  EXPECT_EQ(E_INVALID_ARG, issue(kPolicy, digest.data(), &time, nullptr, 0, badKey.key()));
  // The bit length is still 700, yet the answer is the key's own 0x55: the kind is requested
  // before the length is judged.
  badKey.kindResult = 0x55;
  EXPECT_EQ(0x55u, issue(kPolicy, digest.data(), &time, nullptr, 0, badKey.key()));
  // Without a host nothing can be digested or signed, and the call must report this as
  // E_HOST_FAILED rather than use a missing table.
  module_->SetHostServices(nullptr);
  EXPECT_EQ(E_HOST_FAILED, issue(kPolicy, digest.data(), &time, nullptr, 0, signer.key.get()));
  // Restored before the issue below, which has to succeed.
  module_->SetHostServices(host_.services());
  EXPECT_EQ(before, DocumentBytes(response.get()));

  // A nonce of no octets is no nonce.
  const uint8_t nonce[] = {0x05};
  // This time the pointer is valid and the length is 0. The length decides, so the token must hold
  // no nonce, as E_NOT_FOUND confirms at the end.
  ASSERT_EQ(E_OK, issue(kPolicy, digest.data(), &time, nonce, 0, signer.key.get()));
  Ref<ISignedMessage> message = MessageOfToken(TokenOf(response.get()));
  ASSERT_TRUE(message);
  Ref<ITokenInfoDocument> info = NewTokenInfo();
  ASSERT_EQ(E_OK, LoadDocument(info.get(), ContentOf(message.get())));
  uint32_t length = 0;
  EXPECT_EQ(E_NOT_FOUND, info->GetNonce(nullptr, &length, 0));
}

// The CAdES-T file's signature time-stamp: its token information read as a verifier reads it,
// its imprint the digest of the signature value it stamps, its signature the authority's.
TEST_F(TimeStampTest, RealTokenOfCadesSignature) {
  // Follows the links a verifier follows: from the file to its signer, from the signer to the
  // stamp, from the stamp to the digest of the signature value, and lastly to the authority's
  // certificate, whose key must verify the stamp.
  Ref<IContentInfoDocument> file = New<IContentInfoDocument>(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT);
  ASSERT_EQ(E_OK, LoadDocument(file.get(), ReadShared("fixtures/real/cms/cades-1.der")));
  Ref<ISignedMessage> signedFile;
  ASSERT_EQ(E_OK, file->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, signedFile.out_void()));
  std::u16string issuer(512, u'\0');
  int32_t length = 512;
  Bytes serial(20);
  // Issuer and serial read here are the handle for the signer in the calls that follow, for the
  // time-stamp as well as for the signature value.
  ASSERT_EQ(E_OK, signedFile->GetSignerId(0, &issuer[0], &length, serial.data()));
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, signedFile->GetSignerTimeStamp(issuer.c_str(), serial.data(), &blob));
  const Bytes token(blob.data, blob.data + blob.length);
  module_->FreeBlob(&blob);
  uint32_t signatureLength = 0;
  // The usual pair of calls: null for the length, then the octets. This value, not the signed
  // content, is what the token's imprint has to match.
  ASSERT_EQ(E_OK, signedFile->GetSignerSignature(issuer.c_str(), serial.data(), nullptr, &signatureLength));
  Bytes signature(signatureLength);
  ASSERT_EQ(E_OK, signedFile->GetSignerSignature(issuer.c_str(), serial.data(), signature.data(), &signatureLength));

  Ref<ISignedMessage> stamp = MessageOfToken(token);
  ASSERT_TRUE(stamp);
  Ref<ITokenInfoDocument> info = NewTokenInfo();
  ASSERT_EQ(E_OK, LoadDocument(info.get(), ContentOf(stamp.get())));
  EXPECT_EQ("1.2.804.2.1.1.1.2.3.1", OidOf([&](char* o, uint32_t* n) { return info->GetPolicy(o, n); }));
  Bytes tokenSerial(20);
  ASSERT_EQ(E_OK, info->GetSerialNumber(tokenSerial.data()));
  // The serial in the token is four octets long; the interface returns 20, with the number at the
  // right end and 16 zeros before it.
  Bytes expectSerial(20, 0);
  const Bytes tail = Hex("6D F9 77 4F");
  std::copy(tail.begin(), tail.end(), expectSerial.end() - 4);
  EXPECT_EQ(expectSerial, tokenSerial);
  Time time = {};
  ASSERT_EQ(E_OK, info->GetGenTime(&time));
  EXPECT_TRUE(SameTimeToMillisecond(Time{2023, 9, 0, 19, 18, 17, 19, 0}, time));
  Bytes imprint(32);
  ASSERT_EQ(E_OK, info->GetDigest(imprint.data()));
  EXPECT_EQ(ToHex(DigestOf(signature)), ToHex(imprint)) << "the token stamps the signature value";
  uint32_t nonceLength = 0;
  ASSERT_EQ(E_OK, info->GetNonce(nullptr, &nonceLength, 0));
  EXPECT_EQ(8u, nonceLength);
  int32_t ordering = 9;
  EXPECT_EQ(E_OK, info->GetOrdering(&ordering));
  EXPECT_EQ(0, ordering);
  // All three outputs are null: the call can be used just to ask whether an accuracy is there, and
  // an absent one is reported instead of read as zeros.
  EXPECT_EQ(E_NOT_FOUND, info->GetAccuracy(nullptr, nullptr, nullptr));

  Ref<ICertificateDocument> tsa = New<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
  ASSERT_EQ(E_OK, LoadDocument(tsa.get(), ReadShared("fixtures/real/certs/diia-tsp.der")));
  CertificateKey key;
  // Fills both the key object and the public record from the certificate, so nothing about the
  // authority's key is written into the test.
  ASSERT_TRUE(KeyOfCertificate(tsa.get(), &key));
  EXPECT_EQ(E_OK, VerifyToken(token, key.key.get(), key.publicRecord));
  EXPECT_NE(E_OK, VerifyToken(Changed(token, token.size() - 3), key.key.get(), key.publicRecord));

  // The token information is also the simplified structure this library issues: a response
  // around the real token reads and writes back unchanged.
  Bytes response = Tlv(0x30, Cat({Hex("30 03 02 01 00"), token}));
  // The decoded response must return the same octets for the whole and for the token alone.
  // Re-encoding the token would risk breaking the authority's signature over it.
  Ref<ITimeStampResponseDocument> read = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(read.get(), response));
  EXPECT_EQ(response, DocumentBytes(read.get()));
  EXPECT_EQ(token, TokenOf(read.get()));
}

// Token information of other authorities: accuracy, tsa name, fractions of a second,
// extensions, and the digest and serial rules.
TEST_F(TimeStampTest, TokenInformationOfAnyAuthority) {
  // Shared by most rows, so a row differs from the plain one in what its name says. The rows
  // separate two kinds of refusal: damage that fails the decode, and values that decode well but
  // do not fit one particular getter.
  const Bytes gost = Imprint(kGostAlgorithm, Pattern(32, 0x50));
  // Explicit tag A0 around a GeneralName of choice 4, a directory name, which holds the single
  // attribute CN=A. The raw getter is expected to return it without the outer two octets.
  const Bytes tsaName = Hex("A0 10 A4 0E 30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41");
  struct Case {
    const char* what;
    Bytes der;
    // When this is not E_OK the remaining columns are fillers; the loop leaves the row before
    // reading them.
    uint32_t code;       // of SetEncoded
    uint32_t digestCode;  // of GetDigest
    // Apart from the digest code, because a serial that is too long must not stop the digest, time
    // or policy from being read.
    uint32_t serialCode;
    // Fractions are scaled, then cut and not rounded: .125 gives 125, .5 gives 500, and .007999
    // gives 7, not 8.
    uint16_t milliseconds;
  } cases[] = {
      {"plain", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"), kGenTime})), E_OK, E_OK, E_OK, 0},
      {"accuracy, ordering, nonce, tsa, extensions",
       TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"), kGenTime, Hex("30 07 02 01 01 80 02 01 F4"), Hex("01 01 FF"),
                      Hex("02 01 05"), tsaName, Hex("A1 0B 30 09 06 03 2A 03 04 04 02 05 00")})),
       E_OK, E_OK, E_OK, 0},
      {"fraction", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"),
                                  Hex("18 13 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 31 32 35 5A")})),
       E_OK, E_OK, E_OK, 125},
      {"fraction of one digit", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"),
                                               Hex("18 11 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 35 5A")})),
       E_OK, E_OK, E_OK, 500},
      {"fraction past milliseconds",
       TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"),
                      Hex("18 16 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 30 30 37 39 39 39 5A")})),
       E_OK, E_OK, E_OK, 7},
      {"empty fraction", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"),
                                        Hex("18 10 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 5A")})),
       E_BAD_VALUE, 0, 0, 0},
      {"fraction not digits", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01"),
                                             Hex("18 11 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 41 5A")})),
       E_BAD_VALUE, 0, 0, 0},
      {"20-octet imprint", TokenInfo(Cat({kPolicyOid, Imprint(kGostAlgorithm, Pattern(20, 1)), Hex("02 01 01"), kGenTime})),
       E_OK, E_BAD_VALUE, E_OK, 0},
      {"SHA-1 imprint",
       TokenInfo(Cat({kPolicyOid, Imprint(Hex("30 07 06 05 2B 0E 03 02 1A"), Pattern(32, 1)), Hex("02 01 01"), kGenTime})),
       E_OK, E_BAD_VALUE, E_OK, 0},
      {"serial of 21 octets",
       TokenInfo(Cat({kPolicyOid, gost, Tlv(0x02, Cat({Hex("01"), Bytes(20, 0)})), kGenTime})), E_OK, E_OK, E_INVALID_ARG,
       0},
      {"no genTime", TokenInfo(Cat({kPolicyOid, gost, Hex("02 01 01")})), E_BAD_VALUE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<ITokenInfoDocument> info = NewTokenInfo();
    ASSERT_EQ(c.code, LoadDocument(info.get(), c.der));
    uint32_t length = 0;
    if (c.code != E_OK) {
      // E_ABSENT says that no token information is loaded at all, unlike E_NOT_FOUND, which the
      // getters use for an optional component missing from a loaded one.
      EXPECT_EQ(E_ABSENT, info->GetPolicy(nullptr, &length)) << "a failed decode holds no token information";
      continue;
    }
    Bytes digest(32);
    EXPECT_EQ(c.digestCode, info->GetDigest(digest.data()));
    Bytes serial(20);
    // The buffer is fixed at 20 octets. The row whose INTEGER is 01 followed by 20 zeros needs 21,
    // so it gets E_INVALID_ARG rather than a truncated number.
    EXPECT_EQ(c.serialCode, info->GetSerialNumber(serial.data()));
    if (c.serialCode == E_OK) {
      EXPECT_EQ(SerialOf(1), serial);
    }
    Time time = {};
    ASSERT_EQ(E_OK, info->GetGenTime(&time));
    EXPECT_TRUE(SameTimeToMillisecond(Time{2026, 1, 0, 2, 3, 4, 5, c.milliseconds}, time));
    Blob blob = {0, nullptr};
    // This document only reads: even after a good decode it does not write itself, and the blob
    // must stay null so that there is nothing to free.
    EXPECT_EQ(E_NOT_SUPPORTED, info->GetEncoded(&blob));
    EXPECT_EQ(nullptr, blob.data);
  }

  // The parts beyond what this library issues.
  Ref<ITokenInfoDocument> info = NewTokenInfo();
  // Index 1 is the row with all the optional parts; the checks below depend on its place in the
  // table, as do those on cases[0] further down.
  ASSERT_EQ(E_OK, LoadDocument(info.get(), cases[1].der));
  int32_t seconds = -1, millis = -1, micros = -1;
  // From 30 07 02 01 01 80 02 01 F4: one second, then 0x01F4 = 500 milliseconds under tag 80.
  // Microseconds are not in the encoding and read as 0.
  ASSERT_EQ(E_OK, info->GetAccuracy(&seconds, &millis, &micros));
  EXPECT_EQ(1, seconds);
  EXPECT_EQ(500, millis);
  EXPECT_EQ(0, micros);
  int32_t ordering = 0;
  EXPECT_EQ(E_OK, info->GetOrdering(&ordering));
  EXPECT_EQ(1, ordering);
  Blob tsa = {0, nullptr};
  ASSERT_EQ(E_OK, info->GetTsaName(&tsa));
  // begin() + 2 skips the A0 10 wrapper, so what comes back is the GeneralName itself, starting
  // with its own tag A4.
  EXPECT_EQ(Bytes(tsaName.begin() + 2, tsaName.end()), Bytes(tsa.data, tsa.data + tsa.length));
  module_->FreeBlob(&tsa);
  EXPECT_EQ(u"CN=A", TextOf([&](char16_t* o, int32_t* n) { return info->GetTsaDirectoryName(o, n); }));
  int32_t count = 0;
  ASSERT_EQ(E_OK, info->GetExtensionCount(&count));
  EXPECT_EQ(1, count);
  Ref<IExtension> extension;
  ASSERT_EQ(E_OK, info->GetExtension(0, extension.out()));
  EXPECT_EQ("1.2.3.4", OidOf([&](char* o, uint32_t* n) { return extension->GetExtnId(o, n); }));
  EXPECT_EQ(kGostDigestOid, OidOf([&](char* o, uint32_t* n) { return info->GetHashAlgorithm(o, n); }));

  // A new document answers for nothing until a decode succeeds; a later failed decode too.
  Ref<ITokenInfoDocument> fresh = NewTokenInfo();
  Time time = {};
  EXPECT_EQ(E_ABSENT, fresh->GetGenTime(&time));
  Bytes serial(20);
  EXPECT_EQ(E_ABSENT, fresh->GetSerialNumber(serial.data()));
  // Loads a good document first, so that the failure after it has something to discard.
  ASSERT_EQ(E_OK, LoadDocument(fresh.get(), cases[0].der));
  EXPECT_EQ(E_OK, fresh->GetGenTime(&time));
  // Three octets are cut off the end, so the outer length promises more than there is. The genTime
  // read successfully just before must be gone afterwards; a caller who ignores the error cannot
  // mistake the old values for new ones.
  EXPECT_NE(E_OK, LoadDocument(fresh.get(), Bytes(cases[0].der.begin(), cases[0].der.end() - 3)));
  EXPECT_EQ(E_ABSENT, fresh->GetGenTime(&time));
}

// A token of another authority (OpenSSL's, ECDSA on P-256) read as a verifier reads it: the
// response and its token written back unchanged, the token information with accuracy,
// ordering, nonce, a directory name and a fraction of a second.
TEST_F(TimeStampTest, TokenOfOpensslAuthority) {
#ifdef _WIN32
  GTEST_SKIP() << "OpenSSL runs in the native build";
#else
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl";
  int status = 0;
  // Most of these are empty and only reserve paths for the commands to write to. The serial file
  // holds 01, and OpenSSL issues the number after it, which is why the token's serial is expected
  // to be 2.
  qvx_internal::BuildDirFile key(Bytes{}), cert(Bytes{}), config(Bytes{}), serialFile(Bytes{'0', '1', '\n'}),
      data(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}), query(Bytes{}), reply(Bytes{});
  // Asks for the optional parts this library does not issue itself: accuracy, ordering and the
  // authority's name. Three clock digits put a fraction of a second into genTime.
  const std::string settings =
      "[ tsa ]\ndefault_tsa = tsa_config\n[ tsa_config ]\nserial = " + serialFile.path() +
      "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\n"
      "accuracy = secs:1, millisecs:500, microsecs:100\nclock_precision_digits = 3\nordering = yes\ntsa_name = yes\n"
      "ess_cert_id_alg = sha256\n";
  {
    // Written by hand because the text contains the path of the serial file, known only once that
    // file object exists. Closing it before the commands run makes sure the text has reached the
    // file.
    FILE* f = std::fopen(config.path().c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs(settings.c_str(), f);
    std::fclose(f);
  }
  // A self-signed certificate made for this run. The critical timeStamping usage is needed:
  // OpenSSL refuses a signer certificate without it for this purpose.
  std::string out = qvx_internal::RunCommand(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + key.path() + " -out " +
          cert.path() + " -subj /CN=Test\\ TSA/O=Quorvex -days 10 -addext extendedKeyUsage=critical,timeStamping",
      &status);
  ASSERT_EQ(0, status) << out;
  out = qvx_internal::RunCommand("openssl ts -query -data " + data.path() + " -sha256 -out " + query.path(), &status);
  ASSERT_EQ(0, status) << out;
  out = qvx_internal::RunCommand("openssl ts -reply -queryfile " + query.path() + " -signer " + cert.path() + " -inkey " +
                                     key.path() + " -config " + config.path() + " -out " + reply.path(),
                                 &status);
  ASSERT_EQ(0, status) << out;
  const Bytes der = qvx_internal::ReadFileOctets(reply.path());
  // OpenSSL's own reading of the reply, kept for the time, which is different on each run and so
  // cannot be a constant here.
  std::string text = qvx_internal::RunCommand("openssl ts -reply -text -in " + reply.path(), &status);
  ASSERT_EQ(0, status) << text;

  Ref<ITimeStampResponseDocument> response = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(response.get(), der));
  // The signature inside is of an algorithm the library does not make, so the octets have to be
  // kept as read and not built anew.
  EXPECT_EQ(der, DocumentBytes(response.get()));
  Ref<ISignedMessage> message = MessageOfToken(TokenOf(response.get()));
  ASSERT_TRUE(message);
  Ref<ITokenInfoDocument> info = NewTokenInfo();
  ASSERT_EQ(E_OK, LoadDocument(info.get(), ContentOf(message.get())));
  EXPECT_EQ("1.2.3.4.1", OidOf([&](char* o, uint32_t* n) { return info->GetPolicy(o, n); }));
  EXPECT_EQ("2.16.840.1.101.3.4.2.1", OidOf([&](char* o, uint32_t* n) { return info->GetHashAlgorithm(o, n); }));
  uint32_t length = 0;
  ASSERT_EQ(E_OK, info->GetHashedMessage(nullptr, &length));
  Bytes hashed(length);
  ASSERT_EQ(E_OK, info->GetHashedMessage(hashed.data(), &length));
  EXPECT_EQ("58 91 B5 B5 22 D5 DF 08", ToHex(Bytes(hashed.begin(), hashed.begin() + 8))) << "SHA-256 of hello";
  // The hash is 32 octets long, so a check of the length alone would let it through; the algorithm
  // is what makes GetDigest refuse. GetHashedMessage above returns it whatever the algorithm.
  Bytes digest(32);
  EXPECT_EQ(E_BAD_VALUE, info->GetDigest(digest.data())) << "no national digest";
  Bytes serial(20);
  ASSERT_EQ(E_OK, info->GetSerialNumber(serial.data()));
  EXPECT_EQ(SerialOf(0x02), serial) << "the serial file's next number";
  int32_t seconds = 0, millis = 0, micros = 0;
  ASSERT_EQ(E_OK, info->GetAccuracy(&seconds, &millis, &micros));
  EXPECT_EQ(1, seconds);
  EXPECT_EQ(500, millis);
  EXPECT_EQ(100, micros);
  int32_t ordering = 0;
  EXPECT_EQ(E_OK, info->GetOrdering(&ordering));
  EXPECT_EQ(1, ordering);
  // The subject was given as CN, then O, while the text form puts O first: the name is written
  // from its last component to its first.
  EXPECT_EQ(u"O=Quorvex;CN=Test TSA", TextOf([&](char16_t* o, int32_t* n) { return info->GetTsaDirectoryName(o, n); }));
  // The time OpenSSL prints, milliseconds included.
  Time time = {};
  ASSERT_EQ(E_OK, info->GetGenTime(&time));
  // OpenSSL writes the fraction without trailing zeros.
  char printed[24];
  std::snprintf(printed, sizeof printed, "%02u:%02u:%02u.%03u", time.hour, time.minute, time.second, time.milliseconds);
  std::string expected = printed;
  while (expected.back() == '0') expected.pop_back();
  // The loop above stops at the point, so zeros in the seconds survive: 12:00:10.120 becomes
  // 12:00:10.12, and 12:00:10.000 first becomes "12:00:10." and here 12:00:10.
  if (expected.back() == '.') expected.pop_back();
  EXPECT_NE(std::string::npos, text.find("Time stamp: ")) << text;
  // The space after the time keeps a shortened fraction from matching the start of a longer one:
  // ".12 " is not found in ".125 ".
  EXPECT_NE(std::string::npos, text.find(expected + " ")) << expected << "\n" << text;
  // The nonce the request carried.
  Ref<ITimeStampRequestDocument> request = NewRequest();
  // Reads the nonce from the query file, since OpenSSL chose it at random. That it reappears in
  // the token ties the reply to this request.
  ASSERT_EQ(E_OK, LoadDocument(request.get(), qvx_internal::ReadFileOctets(query.path())));
  ASSERT_EQ(E_OK, request->GetNonce(nullptr, &length, 0));
  Bytes askedNonce(length);
  ASSERT_EQ(E_OK, request->GetNonce(askedNonce.data(), &length, length));
  ASSERT_EQ(E_OK, info->GetNonce(nullptr, &length, 0));
  Bytes gotNonce(length);
  ASSERT_EQ(E_OK, info->GetNonce(gotNonce.data(), &length, length));
  EXPECT_EQ(askedNonce, gotNonce);
#endif
}

// Signed private values.

TEST_F(TimeStampTest, SignedCertificateReferenceSigning) {
  // Test doubles give fixed signature octets and count the calls, so the exact encoding and the
  // moment at which the host is asked can both be checked.
  TestHost host;
  TestKey key;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  Ref<IExtensionDocument> holder = New<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  Ref<IExtension> plain = holder.Query<IExtension>(IID_EXTENSION);
  // The value's class is chosen by this identifier, so it must be set before GetTypedValue is
  // called.
  ASSERT_EQ(E_OK, plain->SetExtnId("1.3.6.1.4.1.99999.1.1.3.5"));
  Ref<ISignedCertificateReference> value;
  {
    // The registered class of the extension: a new value from an empty SEQUENCE is refused, so
    // the value is made from its own encoding.
    const Bytes empty = Hex("30 19 30 00 02 01 00 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 03 03 00 04 00");
    // A complete value with nothing in it: an empty name, serial 0, an algorithm and an empty
    // signature, 2 + 3 + 15 + 5 = 25 octets, hence 30 19.
    ASSERT_EQ(E_OK, plain->SetValue(empty.data(), static_cast<uint32_t>(empty.size())));
    ASSERT_EQ(E_OK, holder->GetTypedValue(value.out_void()));
  }
  const Bytes serial = SerialOf(0x05);
  ASSERT_EQ(E_OK, value->SetReference(u"CN=Підписувач;C=UA", serial.data()));
  const Bytes data = {1, 2, 3};
  // Kind 0 makes Sign write the algorithm ending in 02, replacing the one ending in 01 that the
  // value was loaded with.
  key.kind = 0;
  key.bitLength = 257;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  ASSERT_EQ(E_OK, value->Sign(data.data(), 3, publicRecord, 0, key.key()));
  EXPECT_TRUE(host.signPublic.empty()) << "usePublicRecord 0: no public record";
  // The host digests exactly the caller's octets; the reference with its issuer and serial is not
  // added to them.
  EXPECT_EQ(data, host.digestInput);
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, value->GetEncoded(&blob));
  const Bytes der(blob.data, blob.data + blob.length);
  module_->FreeBlob(&blob);
  // The normal-basis algorithm, and a signature of 2 x 33 octets inside the BIT STRING.
  const Bytes normal = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 02");
  // 257 bits need 33 octets for each half, 66 in all, so the OCTET STRING is 04 42 and the BIT
  // STRING 1 + 2 + 66 = 69 octets, 03 45. The pattern is what the test host returns as a
  // signature.
  const Bytes tail = Cat({normal, Hex("03 45 00 04 42"), Pattern(66, 0x5A)});
  // Guards the iterator arithmetic below: with a shorter encoding, der.end() - tail.size() would
  // point before the beginning.
  ASSERT_GE(der.size(), tail.size());
  EXPECT_EQ(ToHex(tail), ToHex(Bytes(der.end() - tail.size(), der.end())));
  std::u16string issuer = TextOf([&](char16_t* o, int32_t* n) { return value->GetReference(o, n, nullptr); });
  EXPECT_EQ(u"CN=Підписувач;C=UA", issuer);

  // Failures leave the algorithm and the signature as they were.
  struct Failure {
    const char* what;
    void (*arrange)(TestHost*, TestKey*);
    // Non-zero host results become E_HOST_FAILED, while the codes of the key object, 0x66 and
    // 0x67, pass through as they are.
    uint32_t code;
  } failures[] = {
      {"L of 0", [](TestHost*, TestKey* k) { k->bitLength = 0; }, E_INVALID_ARG},
      {"L of 609", [](TestHost*, TestKey* k) { k->bitLength = 609; }, E_INVALID_ARG},
      {"host signature", [](TestHost* h, TestKey*) { h->signResult = 3; }, E_HOST_FAILED},
      {"host digest", [](TestHost* h, TestKey*) { h->digestResult = 3; }, E_HOST_FAILED},
      {"key records", [](TestHost*, TestKey* k) { k->recordsResult = 0x66; }, 0x66},
      {"key kind", [](TestHost*, TestKey* k) { k->kindResult = 0x67; }, 0x67},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    // A new host and key for each row, so a result set for one failure cannot cause the next.
    TestHost failing;
    TestKey polynomial;  // kind 1: it would write the other algorithm
    ASSERT_EQ(E_OK, module_->SetHostServices(failing.services()));
    f.arrange(&failing, &polynomial);
    EXPECT_EQ(f.code, value->Sign(data.data(), 3, publicRecord, 1, polynomial.key()));
    ASSERT_EQ(E_OK, value->GetEncoded(&blob));
    // The signature already there came from kind 0, the failed attempts use kind 1. A value that
    // wrote the algorithm before it had the signature would differ here.
    EXPECT_EQ(der, Bytes(blob.data, blob.data + blob.length));
    module_->FreeBlob(&blob);
  }
  // The failing hosts were local to the loop, so the module has to be pointed back at host before
  // it is used again.
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));

  // Verification: the host sees the signature in a zeroed buffer; another algorithm is refused
  // before the host is asked.
  ASSERT_EQ(E_OK, value->Verify(data.data(), 3, publicRecord, 0, key.key()));
  EXPECT_EQ(1, host.verifyCalls);
  // The OID is the known one with one more arc at the end, so a comparison that looked only at the
  // beginning would wrongly accept it.
  Bytes foreign = Tlv(0x30, Cat({Hex("30 00 02 01 05 30 0E 06 0C 2A 86 24 02 01 01 01 01 03 01 01 01"),
                                 Hex("03 05 00 04 02 11 22")}));
  Ref<ISignedCertificateReference> other;
  // A second call gives an object apart from value: loading other encodings into it must not
  // disturb value, which is checked again below.
  ASSERT_EQ(E_OK, holder->GetTypedValue(other.out_void()));
  // The blob borrows the vector's storage. It was not allocated by the module, so it must not go
  // to FreeBlob.
  blob = {static_cast<uint32_t>(foreign.size()), foreign.data()};
  ASSERT_EQ(E_OK, other->SetEncoded(&blob));
  host.verifyCalls = 0;
  key.recordsResult = 0;
  EXPECT_EQ(E_BAD_VALUE, other->Verify(data.data(), 3, publicRecord, 0, key.key()));
  // The counter was set to 0 after the first verification, so this shows that the algorithm is
  // refused before the host does any work.
  EXPECT_EQ(0, host.verifyCalls);
  host.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, value->Verify(data.data(), 3, publicRecord, 0, key.key()));

  // A refused issuer text changes nothing; the component codes come back.
  EXPECT_EQ(E_INVALID_ARG, value->SetReference(kLongName.c_str(), serial.data()));
  EXPECT_EQ(E_INVALID_ARG, value->SetReference(nullptr, serial.data()));
  EXPECT_EQ(E_INVALID_ARG, value->SetReference(u"CN=A", nullptr));
  EXPECT_EQ(issuer, TextOf([&](char16_t* o, int32_t* n) { return value->GetReference(o, n, nullptr); }));
  // The serial is 01 and 20 zeros, 21 octets. Decoding accepts it; only GetReference refuses,
  // because its buffer has room for 20.
  const Bytes wide = Tlv(0x30, Cat({Hex("30 00"), Tlv(0x02, Cat({Hex("01"), Bytes(20, 0)})), normal, Hex("03 03 00 04 00")}));
  blob = {static_cast<uint32_t>(wide.size()), const_cast<uint8_t*>(wide.data())};
  ASSERT_EQ(E_OK, other->SetEncoded(&blob));
  int32_t length = 0;
  Bytes got(20);
  EXPECT_EQ(E_INVALID_ARG, other->GetReference(nullptr, &length, got.data())) << "a serial longer than 20 octets";
  module_->SetHostServices(host_.services());
}

// A time and an optional reference under one signature. The test covers the range of the time, the
// reference coming and going, what the signature covers, and the value carried as an attribute of
// a signed message.
TEST_F(TimeStampTest, SignedTimeReference) {
  Ref<ISignedTimeReference> value = New<ISignedTimeReference>(KEY_SIGNED_TIME_REFERENCE, IID_SIGNED_TIME_REFERENCE);
  const Time time = {2024, 2, 0, 29, 12, 0, 1, 0};
  ASSERT_EQ(E_OK, value->SetTime(&time));
  // The time is written as UTCTime, whose two-digit year covers 1950 to 2049, so 2050 is the first
  // year it cannot express. The refusal must leave the time set before in place.
  const Time far = {2050, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(E_INVALID_ARG, value->SetTime(&far));
  int32_t has = 1;
  EXPECT_EQ(E_OK, value->HasReference(&has));
  EXPECT_EQ(0, has);
  int32_t length = 0;
  EXPECT_EQ(E_NOT_FOUND, value->GetReference(nullptr, &length, nullptr, nullptr));
  // One short number and one that fills all 20 octets with its top bit set, so both extremes have
  // to come back in the fixed width and in the right output.
  const Bytes first = SerialOf(0x01), second = SerialOf(0xFE, 0xFF);
  ASSERT_EQ(E_OK, value->SetReference(u"CN=Довідник", first.data(), second.data()));
  EXPECT_EQ(E_OK, value->HasReference(&has));
  EXPECT_EQ(1, has);
  // Refused for the name, although the two numbers are valid; the reads below must still find the
  // earlier reference whole.
  EXPECT_EQ(E_INVALID_ARG, value->SetReference(kLongName.c_str(), first.data(), second.data()));
  Bytes n1(20), n2(20);
  EXPECT_EQ(u"CN=Довідник",
            TextOf([&](char16_t* o, int32_t* n) { return value->GetReference(o, n, n1.data(), n2.data()); }));
  EXPECT_EQ(first, n1);
  EXPECT_EQ(second, n2);

  Signer signer = Signer::Make();
  ASSERT_EQ(E_OK, value->Sign(signer.publicRecord, 1, signer.key.get()));
  EXPECT_EQ(E_OK, value->Verify(signer.publicRecord, 0, signer.key.get()));
  Blob blob = {0, nullptr};
  ASSERT_EQ(E_OK, value->GetEncoded(&blob));
  const Bytes der(blob.data, blob.data + blob.length);
  module_->FreeBlob(&blob);
  // tbs: UTCTime, then the reference under A0.
  der::Tlv root = der::Root(der);
  std::vector<der::Tlv> parts = der::Children(der, root);
  // The signed part, the algorithm and the signature, as in the other signed structures.
  ASSERT_EQ(3u, parts.size());
  std::vector<der::Tlv> tbs = der::Children(der, parts[0]);
  ASSERT_EQ(2u, tbs.size());
  EXPECT_EQ(0x17, tbs[0].tag);
  EXPECT_EQ(0xA0, tbs[1].tag);

  // Read back it verifies; a changed time does not.
  Ref<ISignedTimeReference> back = New<ISignedTimeReference>(KEY_SIGNED_TIME_REFERENCE, IID_SIGNED_TIME_REFERENCE);
  ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
  EXPECT_EQ(E_OK, back->Verify(signer.publicRecord, 0, signer.key.get()));
  const Time later = {2024, 2, 0, 29, 12, 0, 2, 0};
  // Changing the time keeps the old signature, one second later being enough to break it. The
  // value has to be signed again to verify.
  ASSERT_EQ(E_OK, back->SetTime(&later));
  EXPECT_EQ(E_HOST_FAILED, back->Verify(signer.publicRecord, 0, signer.key.get()));

  ASSERT_EQ(E_OK, value->RemoveReference());
  EXPECT_EQ(E_NOT_FOUND, value->GetReference(nullptr, &length, nullptr, nullptr));
  ASSERT_EQ(E_OK, value->GetEncoded(&blob));
  const Bytes without(blob.data, blob.data + blob.length);
  module_->FreeBlob(&blob);
  // Only the time is left in the signed part: an absent reference leaves no empty A0 element
  // behind.
  EXPECT_EQ(1u, der::Children(without, der::Children(without, der::Root(without))[0]).size());

  // The registered value of the attribute a signed message attaches to its signers.
  Ref<ISignedMessage> message = New<ISignedMessage>(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE);
  const Bytes content = {'x'};
  Blob contentBlob = {1, const_cast<uint8_t*>(content.data())};
  // The blob lends content to the call; const_cast is needed only because the field is not const.
  ASSERT_EQ(E_OK, message->Sign(&contentBlob, 0, "1.2.840.113549.1.7.1", signer.issuer.c_str(), signer.serial.data(),
                                signer.publicRecord, 1, signer.key.get()));
  // Attaches back, whose time was changed after signing and which no longer verifies. The call
  // still succeeds: it stores the value without checking its signature, so a reader has to call
  // Verify on what it gets.
  ASSERT_EQ(E_OK, message->SetSignerTimeReference(signer.issuer.c_str(), signer.serial.data(), back.get()));
  Ref<ISignedMessage> reread = New<ISignedMessage>(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE);
  ASSERT_EQ(E_OK, LoadDocument(reread.get(), DocumentBytes(message.get())));
  Ref<ISignedTimeReference> attached;
  ASSERT_EQ(E_OK, reread->GetSignerTimeReference(signer.issuer.c_str(), signer.serial.data(), attached.out_void()));
  Time got = {};
  ASSERT_EQ(E_OK, attached->GetTime(&got));
  // Comparing with later and not with time shows that the attached value is the changed one,
  // carried through the encoding of the message and back.
  EXPECT_TRUE(SameTimeToMillisecond(later, got));
}

}  // namespace

// Time-stamp requests, responses and tokens (RFC 3161) through the time-stamp documents, the
// signed message a token is and its token information; qvx verify of a token (its signature and,
// given the stamped octets, its imprint); and the demo's time-stamp.
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "command_session.h"
#include "commands.h"
#include "inspect.h"
#include "names.h"
#include "quorvex/tsp.h"
#include "oids.h"
#include "text.h"
#include "verify.h"
#include "wrapped_message.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The content type that makes a signed message a time-stamp token: DescribeTokenMessage labels it
// in the output, and SetTokenEncoded refuses a signed message of another type.
const char kTstInfoOid[] = "1.2.840.113549.1.9.16.1.4";
// The policy of the demo's authority: the national time-stamp policy.
const char kDemoPolicy[] = "1.2.804.2.1.1.1.2.3.1";

// Reads a UTF-16 name through a (out, length) getter in two calls: a null buffer first, to learn
// the length, then a buffer of that size. Failure and a length below 1 both come back as an empty
// string, so a caller that must tell them apart has to ask the getter itself.
template <class Get>
std::string NameTextOf(Get get) {
  int32_t n = 0;
  if (get(nullptr, &n) != E_OK || n < 1) return std::string();
  // One unit more than asked for, all zero, so the text ends in a zero whether or not the length
  // counted one.
  std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
  return get(text.data(), &n) == E_OK ? Utf8(text.data()) : std::string();
}

// An INTEGER read through a (out, outLength, width) getter at its own length.
template <class Get>
bool IntegerOf(Get get, Bytes* out) {
  // The first call passes a null buffer and width 0 to learn the length; the second passes that
  // length as both buffer size and width, so an eight-octet nonce is asked for as exactly eight
  // octets. The getter's code is dropped: callers that describe a document leave the field out on
  // false, and DemoTimeStamp turns false into E_BAD_VALUE.
  uint32_t n = 0;
  if (get(nullptr, &n, 0) != E_OK) return false;
  out->assign(n, 0);
  return get(out->data(), &n, n) == E_OK;
}

// A 20-octet serial without its sign-extension octets.
std::string SerialText(const uint8_t* serial) {
  // A leading zero goes only when the next octet has its high bit clear, because otherwise the
  // zero carries the sign: 00 00 7F becomes 7F, but 00 00 80 becomes 00 80. The loop stops before
  // the last octet, so a serial of zeros still prints one octet.
  size_t at = 0;
  while (at + 1 < SERIAL_NUMBER_SIZE && serial[at] == 0 && (serial[at + 1] & 0x80) == 0) ++at;
  return Hex(serial + at, SERIAL_NUMBER_SIZE - at);
}

// Puts the milliseconds in front of the last space of the formatted time, so that whatever follows
// that space stays at the end: with 7 milliseconds, a text ending in "30 X" ends in "30.007 X". A
// text without a space gets them appended, and zero milliseconds leave the text as it was.
std::string TimeWithMilliseconds(const Time& t) {
  std::string text = FormatTime(t);
  if (t.milliseconds == 0) return text;
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03u", t.milliseconds);
  size_t space = text.rfind(' ');
  return space == std::string::npos ? text + ms : text.substr(0, space) + ms + text.substr(space);
}

// Shared by the request and the token information, so that an imprint has the same keys and layout
// in both and the two can be compared by eye.
void AddImprint(Node& out, const std::string& algorithm, const Bytes& hash) {
  Node& n = out.AddGroup("messageImprint", "Message imprint");
  n.Add("algorithm", "Algorithm", Described(algorithm, AlgorithmName(algorithm)));
  n.Add("hash", "Hash", Hex(hash));
}

// The token information of a token's content, read as a verifier reads it.
uint32_t DescribeTokenInfo(Session& s, const Bytes& content, Node& out) {
  Ref<ITokenInfoDocument> info;
  uint32_t rc = s.Create(KEY_TOKEN_INFO_DOCUMENT, IID_TOKEN_INFO_DOCUMENT, &info);
  // The blob only borrows the octets of content and must not be freed through the module; the cast
  // is there because Blob holds a non-const pointer.
  Blob blob = {static_cast<uint32_t>(content.size()), const_cast<uint8_t*>(content.data())};
  if (rc == E_OK) rc = info->SetEncoded(&blob);
  // Only a failure to create or decode the document is returned as an error. From here on a field
  // that does not read is left out or shown empty, and the rest is still described.
  if (rc != E_OK) return rc;
  out.Add("policy", "Policy", OidTextOf([&](char* o, uint32_t* n) { return info->GetPolicy(o, n); }));
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (info->GetSerialNumber(serial) == E_OK) out.Add("serialNumber", "Serial number", SerialText(serial));
  Time t = {};
  if (info->GetGenTime(&t) == E_OK) out.Add("genTime", "Time", TimeWithMilliseconds(t));
  Bytes hash;
  uint32_t n = 0;
  // When the length cannot be read, hash stays empty, and the imprint group is added all the same
  // with its algorithm.
  if (info->GetHashedMessage(nullptr, &n) == E_OK) {
    hash.resize(n);
    info->GetHashedMessage(hash.data(), &n);
  }
  AddImprint(out, OidTextOf([&](char* o, uint32_t* length) { return info->GetHashAlgorithm(o, length); }), hash);
  Bytes nonce;
  if (IntegerOf([&](uint8_t* o, uint32_t* length, uint32_t w) { return info->GetNonce(o, length, w); }, &nonce)) {
    out.Add("nonce", "Nonce", Hex(nonce));
  }
  int32_t ordering = 0;
  // Ordering is false by default in TSTInfo, so it is shown only when the token sets it.
  if (info->GetOrdering(&ordering) == E_OK && ordering != 0) out.Add("ordering", "Ordering", "yes");
  int32_t seconds = 0, millis = 0, micros = 0;
  // Accuracy is optional; when it reads, all three parts are printed, zeros included, as in "1 s
  // 500 ms 0 us".
  if (info->GetAccuracy(&seconds, &millis, &micros) == E_OK) {
    out.Add("accuracy", "Accuracy",
            std::to_string(seconds) + " s " + std::to_string(millis) + " ms " + std::to_string(micros) + " us");
  }
  OwnedBlob tsa(s.module());
  der::Tlv name;
  // The authority's name arrives as an encoded GeneralName, so its outer TLV is read before it can
  // be turned into text; if either step fails the line is left out.
  if (info->GetTsaName(&tsa.blob) == E_OK && der::Read(tsa.blob.data, tsa.blob.length, &name)) {
    out.Add("tsa", "Authority", GeneralNameText(name));
  }
  int32_t count = 0;
  info->GetExtensionCount(&count);
  if (count > 0) {
    Node& list = out.AddList("extensions", "Extensions");
    for (int32_t i = 0; i < count; ++i) {
      Ref<IExtension> x;
      // An extension that does not read is passed over, so that it does not hide the ones after
      // it.
      if (info->GetExtension(i, x.out()) != E_OK) continue;
      std::string oid = OidTextOf([&](char* o, uint32_t* length) { return x->GetExtnId(o, length); });
      list.AddItem(Described(oid, ExtensionName(oid)));
    }
  }
  return E_OK;
}

// The signed message of a token: its signer, with the signer's algorithms and attributes, the
// certificates it carries, and its token information.
uint32_t DescribeTokenMessage(Session& s, ISignedMessage* message, Node& out) {
  std::string type = OidTextOf([&](char* o, uint32_t* n) { return message->GetContentType(o, n); });
  out.Add("contentType", "Content type", type == kTstInfoOid ? type + " (TSTInfo)" : type);
  int32_t signers = 0;
  message->GetSignerCount(&signers);
  Ref<ISignedData> data;
  // The result is not checked here: data stays null if the message does not offer this interface,
  // and the test inside the loop then skips the algorithms and attributes. Issuer and serial still
  // appear, since they come from the message itself.
  message->QueryInterface(IID_SIGNED_DATA, data.out_void());
  for (int32_t i = 0; i < signers; ++i) {
    Node& signer = out.AddGroup("signer", "Signer");
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    std::string issuer = NameTextOf([&](char16_t* o, int32_t* n) { return message->GetSignerId(i, o, n, nullptr); });
    int32_t units = 0;
    // The issuer was read above with a null serial; this call reads the serial with a null name.
    // Its result decides whether both lines are shown, and units is only a place for the length.
    if (message->GetSignerId(i, nullptr, &units, serial) == E_OK) {
      signer.Add("issuer", "Issuer", issuer);
      signer.Add("serialNumber", "Serial number", SerialText(serial));
    }
    Ref<ISignerInfo> info;
    if (data && data->GetSigner(i, info.out()) == E_OK) {
      Ref<IAlgorithmIdentifier> algorithm;
      if (info->GetDigestAlgorithm(algorithm.out()) == E_OK) {
        std::string oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
        signer.Add("digestAlgorithm", "Digest", Described(oid, AlgorithmName(oid)));
      }
      if (info->GetSignatureAlgorithm(algorithm.out()) == E_OK) {
        std::string oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
        signer.Add("signatureAlgorithm", "Signature", Described(oid, AlgorithmName(oid)));
      }
      int32_t count = 0;
      info->GetSignedAttributeCount(&count);
      if (count > 0) {
        Node& list = signer.AddList("signedAttributes", "Signed attributes");
        for (int32_t a = 0; a < count; ++a) {
          Ref<IAttribute> attribute;
          if (info->GetSignedAttribute(a, attribute.out()) == E_OK) {
            list.AddItem(OidTextOf([&](char* o, uint32_t* n) { return attribute->GetType(o, n); }));
          }
        }
      }
    }
  }
  int32_t certificates = 0;
  message->GetCertificateCount(&certificates);
  out.AddNumber("certificates", "Certificates", certificates);
  OwnedBlob content(s.module());
  // A message without content is still a success: its signers and certificates have been
  // described, and the output says that the token information is missing.
  if (message->GetContent(&content.blob) != E_OK) {
    out.Add("tokenInfo", "Token information", "(not carried)");
    return E_OK;
  }
  // The group is added before DescribeTokenInfo runs, so if the token information does not decode,
  // an empty group stays in the tree and the error goes back to the caller.
  return DescribeTokenInfo(s, Bytes(content.blob.data, content.blob.data + content.blob.length),
                           out.AddGroup("tokenInfo", "Token information"));
}

// The signed message inside a token's ContentInfo encoding.
uint32_t MessageOfToken(Session& s, const Bytes& token, Ref<ISignedMessage>* out) {
  // Decodes the outer ContentInfo first and then asks it for its content as a signed message. The
  // content type inside is not checked, which is why CheckImprint and SignatureOfSignedFile can
  // use it on ordinary signed files as well as on tokens.
  Ref<IContentInfoDocument> info;
  uint32_t rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
  Blob blob = {static_cast<uint32_t>(token.size()), const_cast<uint8_t*>(token.data())};
  if (rc == E_OK) rc = info->SetEncoded(&blob);
  return rc != E_OK ? rc : info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, out->out_void());
}

// The token of a response document, as its ContentInfo encoding.
uint32_t TokenOfResponse(ITimeStampResponseDocument* response, Bytes* out) {
  // The module is fetched here because callers such as VerifyResponseDocument have no session to
  // take it from.
  IModule* module = nullptr;
  uint32_t rc = QvxGetInterface(&module);
  if (rc != E_OK) return rc;
  // Starts empty because FreeBlob below is called on it whether or not GetTokenEncoded succeeds.
  Blob blob = {0, nullptr};
  rc = response->GetTokenEncoded(&blob);
  // The octets are copied out before the blob is freed, so the caller owns its token independently
  // of the response document and the module. On failure out is left untouched.
  if (rc == E_OK) out->assign(blob.data, blob.data + blob.length);
  module->FreeBlob(&blob);
  module->Release();
  return rc;
}

// The token's signature checked with the key of the signer's certificate: the one signer the
// token names, its own token information as the content.
uint32_t VerifyMessage(ISignedMessage* message, const uint8_t* publicRecord, ISigningKey* key) {
  // Only signer 0 is looked at. Its identity is read in two calls, first the length of the issuer
  // name, then the name and serial together, and that pair tells Verify which signer's signature
  // to check.
  int32_t units = 0;
  uint32_t rc = message->GetSignerId(0, nullptr, &units, nullptr);
  if (rc != E_OK) return rc;
  std::vector<char16_t> issuer(static_cast<size_t>(units) + 1, 0);
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  rc = message->GetSignerId(0, issuer.data(), &units, serial);
  return rc != E_OK ? rc : message->Verify(issuer.data(), serial, publicRecord, 0, key, nullptr);
}

// Takes the encoded token through the same decoding as MessageOfToken, but with a module fetched
// here instead of a session, so it can be called from VerifyResponseDocument. After the module is
// obtained there is one way out, past its Release, with rc carrying the first failure.
uint32_t VerifyTokenBytes(const Bytes& token, const uint8_t* publicRecord, ISigningKey* key) {
  IModule* module = nullptr;
  uint32_t rc = QvxGetInterface(&module);
  if (rc != E_OK) return rc;
  Ref<IContentInfoDocument> info;
  Ref<ISignedMessage> message;
  rc = module->CreateObject(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, info.out_void());
  Blob blob = {static_cast<uint32_t>(token.size()), const_cast<uint8_t*>(token.data())};
  if (rc == E_OK) rc = info->SetEncoded(&blob);
  if (rc == E_OK) rc = info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void());
  if (rc == E_OK) rc = VerifyMessage(message.get(), publicRecord, key);
  module->Release();
  return rc;
}

// The digest the demo and qvx verify compare an imprint with: GOST 34.311-95 with DKE 1, the
// national PKI's default box.
bool Gost34311(const qvx_host::Host& host, const Bytes& data, Bytes* out) {
  // The output is sized before the call because the host writes DIGEST_SIZE octets straight into
  // it. DemoTimeStamp makes its imprint and CheckImprint recomputes one through this same
  // function, so a change of box or start value here changes both sides together, and tokens
  // stamped earlier would stop matching.
  const uint8_t start[DIGEST_SIZE] = {};
  out->assign(DIGEST_SIZE, 0);
  return host.services()->Digest(data.data(), static_cast<uint32_t>(data.size()), qvx_host::Dke1WorkingForm(), start,
                                 out->data()) == 0;
}

}  // namespace

// The document kinds.

uint32_t DescribeTimeStampRequest(Session& s, IUnknown* document, Node* out) {
  // The cast is unchecked: the caller must pass a document of the request kind. Two views of the
  // same object are used, ITimeStampReq for the request's fields, and the document interface for
  // its extensions and signature.
  ITimeStampRequestDocument* doc = static_cast<ITimeStampRequestDocument*>(document);
  Ref<ITimeStampReq> request;
  uint32_t rc = doc->QueryInterface(IID_TIME_STAMP_REQ, request.out_void());
  if (rc != E_OK) return rc;
  Ref<IAlgorithmIdentifier> algorithm;
  std::string oid;
  if (request->GetHashAlgorithm(algorithm.out()) == E_OK) {
    oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
  }
  Bytes hash;
  uint32_t n = 0;
  if (request->GetHashedMessage(nullptr, &n) == E_OK) {
    hash.resize(n);
    request->GetHashedMessage(hash.data(), &n);
  }
  AddImprint(*out, oid, hash);
  int32_t present = 0;
  // The policy is optional in a request, so its presence is asked first; otherwise an empty policy
  // line would appear for a request that names none.
  if (request->IsPolicyPresent(&present) == E_OK && present != 0) {
    out->Add("policy", "Policy", OidTextOf([&](char* o, uint32_t* length) { return request->GetPolicy(o, length); }));
  }
  Bytes nonce;
  // A nonce is optional too, and a getter that fails is taken to mean there is none.
  if (IntegerOf([&](uint8_t* o, uint32_t* length, uint32_t w) { return request->GetNonce(o, length, w); }, &nonce)) {
    out->Add("nonce", "Nonce", Hex(nonce));
  }
  int32_t certReq = 0;
  request->GetCertReq(&certReq);
  out->Add("certReq", "Certificate requested", certReq != 0 ? "yes" : "no");
  int32_t count = 0;
  doc->GetExtensionCount(&count);
  if (count > 0) {
    Node& list = out->AddList("extensions", "Extensions");
    for (int32_t i = 0; i < count; ++i) {
      Ref<IExtensionDocument> x;
      if (doc->GetExtension(i, x.out()) != E_OK) continue;
      std::string type = OidTextOf([&](char* o, uint32_t* length) { return x->GetExtnId(o, length); });
      uint32_t id = 0;
      // The library's own recognition of the extension comes first, and the name table by OID is
      // used for the others. The whole && test is the condition, so a GetTypeId that fails also
      // falls back to the table.
      const char* name = x->GetTypeId(&id) == E_OK && id == EXT_SIGNED_CERTIFICATE_REFERENCE ? "request signature"
                                                                                            : ExtensionName(type);
      int32_t critical = 0;
      x->GetCritical(&critical);
      list.AddItem(Described(type, name) + (critical != 0 ? ", critical" : ""));
    }
  }
  int32_t signedRequest = 0;
  doc->HasRequestSignature(&signedRequest);
  // This part only names who signed the request; whether the signature holds is for
  // VerifyRequestDocument to find out.
  if (signedRequest != 0) {
    Node& signature = out->AddGroup("requestSignature", "Request signature");
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    std::string signer = NameTextOf([&](char16_t* o, int32_t* length) { return doc->GetRequestSigner(o, length, nullptr); });
    int32_t units = 0;
    if (doc->GetRequestSigner(nullptr, &units, serial) == E_OK) {
      signature.Add("signer", "Signer", signer);
      signature.Add("serialNumber", "Serial number", SerialText(serial));
    } else {
      // A signature that is present but whose signer does not read is still reported, so the
      // request does not look unsigned.
      signature.Add("signer", "Signer", "(unreadable)");
    }
  }
  return E_OK;
}

// A response that carries no token, as a rejection does, is described successfully by its status
// and failure bits. Only an unreadable status or a token that is present but does not decode gives
// an error.
uint32_t DescribeTimeStampResponse(Session& s, IUnknown* document, Node* out) {
  ITimeStampResponseDocument* doc = static_cast<ITimeStampResponseDocument*>(document);
  Ref<ITimeStampResp> response;
  uint32_t rc = doc->QueryInterface(IID_TIME_STAMP_RESP, response.out_void());
  int32_t status = 0;
  if (rc == E_OK) rc = response->GetStatus(&status);
  if (rc != E_OK) return rc;
  out->Add("status", "Status", std::to_string(status) + " (" + PkiStatusName(status) + ")");
  uint32_t flags = 0;
  int32_t present = 0;
  if (response->IsFailInfoPresent(&present) == E_OK && present != 0 && response->GetFailInfo(&flags) == E_OK) {
    // The field can be present with no bit set, which is told apart here from a response that has
    // no failure information.
    out->Add("failInfo", "Failure", flags != 0 ? PkiFailureText(flags) : "(no bit set)");
  }
  Bytes token;
  if (TokenOfResponse(doc, &token) != E_OK) {
    out->Add("token", "Token", "(none)");
    return E_OK;
  }
  Ref<ISignedMessage> message;
  rc = MessageOfToken(s, token, &message);
  // The token group is created only once the message has decoded, so a broken token leaves no
  // empty group behind.
  return rc != E_OK ? rc : DescribeTokenMessage(s, message.get(), out->AddGroup("token", "Token"));
}

// Writes the message straight into out, since the document is the token; a response puts the same
// description into a "token" group of its own.
uint32_t DescribeTimeStampToken(Session& s, IUnknown* document, Node* out) {
  IContentInfoDocument* doc = static_cast<IContentInfoDocument*>(document);
  Ref<ISignedMessage> message;
  uint32_t rc = doc->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void());
  return rc != E_OK ? rc : DescribeTokenMessage(s, message.get(), *out);
}

// Checks the requester's signature on the request. The verifiers for a response and a token check
// the authority's signature instead, on the token's signed message.
uint32_t VerifyRequestDocument(IUnknown* document, const uint8_t* publicRecord, ISigningKey* key) {
  return static_cast<ITimeStampRequestDocument*>(document)->VerifyRequestSignature(publicRecord, 0, key);
}

// A response has no signature of its own, so verifying it means verifying the token in it. A
// response without a token fails with the code from TokenOfResponse.
uint32_t VerifyResponseDocument(IUnknown* document, const uint8_t* publicRecord, ISigningKey* key) {
  Bytes token;
  uint32_t rc = TokenOfResponse(static_cast<ITimeStampResponseDocument*>(document), &token);
  return rc != E_OK ? rc : VerifyTokenBytes(token, publicRecord, key);
}

// Accepts an encoding only if it wraps signed data and that signed data holds TSTInfo. The second
// test keeps an ordinary signed file, which has the same outer form, from being taken for a token.
// VerifyTimeStamp also compares against this function's address to recognise the token kind, so
// replacing it in the kind's entry means changing that test too.
uint32_t SetTokenEncoded(IUnknown* document, const Blob* blob) {
  Ref<ISignedMessage> message;
  uint32_t rc = DecodeWrappedMessage(document, blob, kSignedDataOid, KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, &message);
  if (rc != E_OK) return rc;
  return OidTextOf([&](char* o, uint32_t* n) { return message->GetContentType(o, n); }) == kTstInfoOid ? E_OK : E_BAD_VALUE;
}

uint32_t VerifyTokenDocument(IUnknown* document, const uint8_t* publicRecord, ISigningKey* key) {
  Ref<ISignedMessage> message;
  uint32_t rc = static_cast<IContentInfoDocument*>(document)->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE,
                                                                           message.out_void());
  return rc != E_OK ? rc : VerifyMessage(message.get(), publicRecord, key);
}

// qvx verify of a token or a response.

namespace {

// What qvx verify needs of a token file: the signed message and the certificate of its signer.
struct TokenFile {
  // The ContentInfo encoding: the whole input for a token file, or the part taken out of a
  // response.
  Bytes token;
  Ref<ISignedMessage> message;
  Ref<IUnknown> document;  // as the kind decoded it
  // Stays null when Detect recognises no kind, and has to be tested before use.
  const DocumentKind* kind = nullptr;
};

// The signer's certificate among those the token carries; null when it carries none of it.
Ref<ICertificateDocument> CarriedSignerCertificate(ISignedMessage* message) {
  // Looks for the certificate whose issuer and serial both equal those of signer 0; a serial alone
  // is unique only within one issuer. Certificates that do not read are skipped, and the first
  // match is returned.
  int32_t units = 0;
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (message->GetSignerId(0, nullptr, &units, serial) != E_OK) return Ref<ICertificateDocument>();
  std::vector<char16_t> issuer(static_cast<size_t>(units) + 1, 0);
  message->GetSignerId(0, issuer.data(), &units, serial);
  int32_t count = 0;
  message->GetCertificateCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    Ref<ICertificateDocument> c;
    if (message->GetCertificate(i, c.out()) != E_OK) continue;
    int32_t n = 0;
    if (c->GetIssuer(nullptr, &n) != E_OK || n < 1) continue;
    std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
    uint8_t own[SERIAL_NUMBER_SIZE] = {};
    if (c->GetIssuer(text.data(), &n) != E_OK || c->GetSerialNumber(own) != E_OK) continue;
    // The strings are built up to the first zero, so the spare units at the end of the two buffers
    // do not count; comparing the vectors themselves could fail for equal names. The serials are
    // compared over their full fixed width.
    if (std::u16string(text.data()) == std::u16string(issuer.data()) && std::memcmp(own, serial, sizeof own) == 0) {
      return c;
    }
  }
  return Ref<ICertificateDocument>();
}

// Whether the imprint of the token's information is the GOST digest of content, or of the
// signature value of a signer of content when content is signed data (a CAdES signature):
// prints the finding; true when it matches.
bool CheckImprint(Session& s, const qvx_host::Host& host, ISignedMessage* message, const std::string& contentPath) {
  // False covers both a mismatch and an imprint that could not be checked, such as an unreadable
  // file or another hash algorithm. The printed line tells them apart, while VerifyTimeStamp
  // treats them alike and returns 1.
  Input content;
  std::string error;
  if (!ReadInput(contentPath, &content, &error)) {
    std::printf("  imprint     not checked: %s: %s\n", contentPath.c_str(), error.c_str());
    return false;
  }
  OwnedBlob info(s.module());
  Ref<ITokenInfoDocument> tokenInfo;
  // Each step runs only if the one before gave E_OK, so rc holds the first failure and one message
  // further down serves them all.
  uint32_t rc = message->GetContent(&info.blob);
  if (rc == E_OK) rc = s.Create(KEY_TOKEN_INFO_DOCUMENT, IID_TOKEN_INFO_DOCUMENT, &tokenInfo);
  if (rc == E_OK) rc = tokenInfo->SetEncoded(&info.blob);
  std::string algorithm;
  Bytes imprint;
  uint32_t n = 0;
  if (rc == E_OK) {
    algorithm = OidTextOf([&](char* o, uint32_t* length) { return tokenInfo->GetHashAlgorithm(o, length); });
    rc = tokenInfo->GetHashedMessage(nullptr, &n);
  }
  if (rc == E_OK) {
    imprint.resize(n);
    rc = tokenInfo->GetHashedMessage(imprint.data(), &n);
  }
  if (rc != E_OK) {
    std::printf("  imprint     not checked: the token information does not read: %s\n", ResultText(rc).c_str());
    return false;
  }
  // The only digest computed here is GOST 34.311, so an imprint by another algorithm is reported
  // as not checked and not as a mismatch.
  if (algorithm != oid::kGost34311) {
    std::printf("  imprint     not checked: its algorithm is %s, not GOST 34.311-95\n",
                Described(algorithm, AlgorithmName(algorithm)).c_str());
    return false;
  }
  Bytes digest;
  if (!Gost34311(host, content.der, &digest)) {
    std::printf("  imprint     not checked: the host did not digest %s\n", contentPath.c_str());
    return false;
  }
  // Comparing the vectors compares their lengths too, so an imprint of another size cannot match
  // on a common beginning.
  if (digest == imprint) {
    std::printf("  imprint     matches %s (GOST 34.311-95, DKE 1)\n", contentPath.c_str());
    return true;
  }
  // A signed file: the token may stamp the signature value of one of its signers.
  Ref<ISignedMessage> signedFile;
  // A file that does not decode as a signed message is simply plain content, and control goes on
  // to the mismatch line. Otherwise each signer's signature value is digested in turn, and the
  // first that equals the imprint settles it.
  if (MessageOfToken(s, content.der, &signedFile) == E_OK) {
    int32_t count = 0;
    signedFile->GetSignerCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      int32_t units = 0;
      uint8_t serial[SERIAL_NUMBER_SIZE] = {};
      if (signedFile->GetSignerId(i, nullptr, &units, serial) != E_OK) continue;
      std::vector<char16_t> issuer(static_cast<size_t>(units) + 1, 0);
      signedFile->GetSignerId(i, issuer.data(), &units, serial);
      uint32_t length = 0;
      // The signature value is fetched by issuer and serial, in two calls for length and octets. A
      // signer that fails at any step is skipped, because a later one may be the one stamped.
      if (signedFile->GetSignerSignature(issuer.data(), serial, nullptr, &length) != E_OK) continue;
      Bytes value(length);
      if (signedFile->GetSignerSignature(issuer.data(), serial, value.data(), &length) != E_OK) continue;
      if (Gost34311(host, value, &digest) && digest == imprint) {
        std::printf("  imprint     matches the signature value of %s's signer %s, serial %s (GOST 34.311-95, DKE 1)\n",
                    contentPath.c_str(), Utf8(issuer.data()).c_str(), SerialText(serial).c_str());
        return true;
      }
    }
  }
  std::printf("  imprint     DOES NOT MATCH %s: the token stamps %s\n", contentPath.c_str(), Hex(imprint).c_str());
  return false;
}

}  // namespace

// Verifies a token or a response against the certificate in issuerPath, or against the one the
// token carries when issuerPath is empty, then checks the imprint if contentPath is given. Returns
// 1 when something does not read or does not match; other kinds of document go to Verify.
int VerifyTimeStamp(const std::string& path, const std::string& issuerPath, const std::string& contentPath) {
  {
    // The session and everything created from it live only inside this block, so they are gone
    // before Verify is called at the end with nothing but the paths.
    CommandSession s("verify");
    if (!s.ok()) return 1;
    const qvx_host::Host& host = s.host();
    Input input;
    if (!ReadInputOrSay(path, &input)) return 1;
    TokenFile file;
    uint32_t code = E_OK;
    file.kind = Detect(s, input.der, &file.document, &code);
    const bool isResponse = file.kind != nullptr && file.kind->factoryKey == KEY_TIME_STAMP_RESPONSE_DOCUMENT;
    // A response is known by its factory key. A token is held in a general ContentInfo document,
    // so it is known by its decoder, the function that insists on TSTInfo.
    const bool isToken = file.kind != nullptr && file.kind->setEncoded == &SetTokenEncoded;
    if (isResponse || isToken) {
      if (isResponse) {
        uint32_t rc = TokenOfResponse(static_cast<ITimeStampResponseDocument*>(file.document.get()), &file.token);
        if (rc != E_OK) {
          // Starts at -1 so that a status that could not be read is not shown as 0, which means
          // granted.
          int32_t status = -1;
          static_cast<ITimeStampResponseDocument*>(file.document.get())->GetStatus(&status);
          std::fprintf(stderr, "%s: a %s of status %d (%s) carries no token: nothing to verify\n", path.c_str(),
                       file.kind->name, status, PkiStatusName(status));
          return 1;
        }
      } else {
        file.token = input.der;
      }
      // VerifyDocument below works from the document; this decoded message serves the search for
      // the signer's certificate and the imprint check.
      uint32_t rc = MessageOfToken(s, file.token, &file.message);
      if (rc != E_OK) {
        std::fprintf(stderr, "%s: the token does not read as a signed message: %s\n", path.c_str(), ResultText(rc).c_str());
        return 1;
      }
      Ref<IUnknown> issuerDoc;
      std::string signerLabel = issuerPath;
      if (!issuerPath.empty()) {
        Input issuerInput;
        if (!ReadInputOrSay(issuerPath, &issuerInput)) return 1;
        const DocumentKind* issuerKind = Detect(s, issuerInput.der, &issuerDoc, &code);
        // Being readable is not enough: a file of another kind, for instance another token, is
        // turned away before it is used as the issuer.
        if (issuerKind == nullptr || issuerKind->factoryKey != KEY_CERTIFICATE_DOCUMENT) {
          std::fprintf(stderr, "%s: not a certificate\n", issuerPath.c_str());
          return 1;
        }
      } else {
        // With no certificate given, the signature is checked against the one inside the token
        // itself. The label passed on says so, since this shows only that token and carried
        // certificate belong together.
        Ref<ICertificateDocument> carried = CarriedSignerCertificate(file.message.get());
        if (!carried) {
          std::fprintf(stderr,
                       "%s: the token carries no certificate of its signer, so the authority's certificate is "
                       "needed: --issuer FILE\n",
                       path.c_str());
          return 1;
        }
        carried->QueryInterface(IID_CERTIFICATE_DOCUMENT, issuerDoc.out_void());
        signerLabel = "the certificate the token carries";
      }
      int status = VerifyDocument(host, path, *file.kind, file.document.get(), signerLabel, issuerDoc.get());
      // The imprint is checked even after the signature has failed, so both findings are printed.
      // It can only make the result worse: a valid signature with status 0 and a wrong imprint
      // ends as 1.
      if (!contentPath.empty() && !CheckImprint(s, host, file.message.get(), contentPath)) status = 1;
      return status;
    }
    // Refused outright, because otherwise the document would be verified with the content file
    // silently ignored.
    if (!contentPath.empty()) {
      std::fprintf(stderr, "%s: --content applies to time-stamp tokens and responses\n", path.c_str());
      return 1;
    }
  }
  // Any other document: the verification of its kind.
  return Verify(path, issuerPath);
}

// The demo's time-stamp.

bool SignatureOfSignedFile(Session& s, const std::string& path, Bytes* out) {
  // Gives the signature value of the file's first signer, the kind of value CheckImprint tries
  // when the content itself does not match. The value is complete only on true; after the buffer
  // has been sized, a failed read leaves out changed.
  Input input;
  std::string error;
  Ref<ISignedMessage> message;
  if (!ReadInput(path, &input, &error) || MessageOfToken(s, input.der, &message) != E_OK) return false;
  int32_t units = 0;
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (message->GetSignerId(0, nullptr, &units, serial) != E_OK) return false;
  std::vector<char16_t> issuer(static_cast<size_t>(units) + 1, 0);
  uint32_t length = 0;
  // The order matters: the first call fills issuer and serial, which the second uses to find the
  // signer, and || guarantees that the second does not run if the first failed.
  if (message->GetSignerId(0, issuer.data(), &units, serial) != E_OK ||
      message->GetSignerSignature(issuer.data(), serial, nullptr, &length) != E_OK) {
    return false;
  }
  out->assign(length, 0);
  return message->GetSignerSignature(issuer.data(), serial, out->data(), &length) == E_OK;
}

// Plays both sides of a time-stamp in one run: the user builds and signs a request, the authority
// answers it, and the user checks the token. It writes four files to stamp.dir and adds a request
// and a response group to root. On an error, failed names the step, or holds the file error if a
// write failed.
uint32_t DemoTimeStamp(Session& s, const qvx_host::Host& host, const DemoStamp& stamp, Node& root, std::string* failed) {
  auto fail = [&](uint32_t rc, const std::string& what) {
    *failed = what;
    return rc;
  };
  // The user's request: the digest of the stamped octets, a nonce, the authority's
  // certificate asked for, signed with the user's key.
  Bytes digest;
  if (!Gost34311(host, stamp.stamped, &digest)) return fail(E_HOST_FAILED, "digesting the stamped octets");
  std::random_device random;
  uint8_t nonce[8];
  for (uint8_t& octet : nonce) octet = static_cast<uint8_t>(random());
  // Clears the top bit and sets the next, so the first octet lies between 40 and 7F: FF becomes 7F
  // and 00 becomes 40. A set top bit would make the INTEGER negative, and a zero octet in front
  // could be dropped in encoding; either could upset the comparison of all eight octets at the
  // end.
  nonce[0] = static_cast<uint8_t>((nonce[0] & 0x3F) | 0x40);  // positive, all eight octets its own
  Ref<ITimeStampRequestDocument> request;
  uint32_t rc = s.Create(KEY_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT, &request);
  if (rc == E_OK) rc = request->SetHash(digest.data());
  if (rc == E_OK) rc = request->SetNonce(nonce, sizeof nonce);
  if (rc == E_OK) rc = request->SetCertReq(1);
  if (rc == E_OK) {
    // Signing comes last because the hash, the nonce and the certificate flag have to be in place
    // for the signature to cover them.
    rc = request->SignRequest(stamp.requesterPublicRecord, 1, stamp.requesterKey, stamp.requesterName.c_str(),
                              stamp.requesterSerial);
  }
  if (rc != E_OK) return fail(rc, "building the time-stamp request");
  Bytes requestDer;
  {
    // The inner block frees the library's blob as soon as its octets are copied into requestDer.
    OwnedBlob blob(s.module());
    rc = request->GetEncoded(&blob.blob);
    if (rc != E_OK) return fail(rc, "encoding the time-stamp request");
    requestDer.assign(blob.blob.data, blob.blob.data + blob.blob.length);
  }

  // The authority (the demo CA) reads the request, checks its signature with the user's
  // certificate, and answers with a token over the same imprint and nonce.
  Ref<ITimeStampRequestDocument> received;
  // A second document decoded from the encoded octets, so the authority's side works from what was
  // really encoded and not from the object the user's side built.
  rc = s.Create(KEY_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT, &received);
  Blob in = {static_cast<uint32_t>(requestDer.size()), requestDer.data()};
  if (rc == E_OK) rc = received->SetEncoded(&in);
  // Kept apart from rc on purpose: a bad request signature does not stop the demo here. The token
  // is still issued and both groups are filled in, and the run fails only at the last check.
  uint32_t requestVerified = rc == E_OK ? received->VerifyRequestSignature(stamp.requesterPublicRecord, 0, stamp.requesterVerifier)
                                        : rc;
  uint8_t asked[DIGEST_SIZE] = {};
  if (rc == E_OK) rc = received->GetHash(asked);
  Bytes askedNonce;
  if (rc == E_OK && !IntegerOf([&](uint8_t* o, uint32_t* n, uint32_t w) { return received->GetNonce(o, n, w); },
                               &askedNonce)) {
    rc = E_BAD_VALUE;
  }
  if (rc != E_OK) return fail(rc, "reading the time-stamp request");
  Ref<ITimeStampResponseDocument> response;
  rc = s.Create(KEY_TIME_STAMP_RESPONSE_DOCUMENT, IID_TIME_STAMP_RESPONSE_DOCUMENT, &response);
  if (rc == E_OK) {
    // The imprint and nonce come from the decoded request, not from the local digest and nonce, so
    // the comparisons at the end cover the whole way through request and token.
    rc = response->IssueToken(TIME_STAMP_GRANTED, 0, kDemoPolicy, asked, stamp.tokenSerial, &stamp.now,
                              askedNonce.data(), static_cast<uint32_t>(askedNonce.size()), stamp.authorityName.c_str(),
                              stamp.authoritySerial, stamp.authorityPublicRecord, 1, stamp.authorityKey);
  }
  if (rc != E_OK) return fail(rc, "issuing the token");
  Bytes responseDer, tokenDer;
  {
    OwnedBlob blob(s.module());
    rc = response->GetEncoded(&blob.blob);
    if (rc != E_OK) return fail(rc, "encoding the time-stamp response");
    responseDer.assign(blob.blob.data, blob.blob.data + blob.blob.length);
  }
  // The token is also taken out of the response to be written as a file of its own, which can then
  // be inspected and verified without the response.
  rc = TokenOfResponse(response.get(), &tokenDer);
  if (rc != E_OK) return fail(rc, "reading the token");
  std::string error;
  const std::string stampedPath = stamp.dir + "/" + stamp.stampedFile;
  const std::string requestPath = stamp.dir + "/timestamp-request.der";
  const std::string responsePath = stamp.dir + "/timestamp-response.der";
  const std::string tokenPath = stamp.dir + "/timestamp-token.der";
  // Writing stops at the first failure, and files already written stay. This happens before the
  // token is checked, so a token that fails the checks is still on disk to look at.
  if (!WriteFile(stampedPath, stamp.stamped, &error) || !WriteFile(requestPath, requestDer, &error) ||
      !WriteFile(responsePath, responseDer, &error) || !WriteFile(tokenPath, tokenDer, &error)) {
    return fail(E_INVALID_ARG, error);
  }

  // The requester checks the token: the authority's signature, the imprint and the nonce.
  uint32_t tokenVerified = VerifyTokenBytes(tokenDer, stamp.authorityPublicRecord, stamp.authorityVerifier);
  // VerifyTokenBytes keeps its decoded message to itself, so the token is decoded again here to
  // reach its token information.
  Ref<ISignedMessage> message;
  rc = MessageOfToken(s, tokenDer, &message);
  if (rc != E_OK) return fail(rc, "reading the token");
  OwnedBlob content(s.module());
  Ref<ITokenInfoDocument> info;
  rc = message->GetContent(&content.blob);
  if (rc == E_OK) rc = s.Create(KEY_TOKEN_INFO_DOCUMENT, IID_TOKEN_INFO_DOCUMENT, &info);
  if (rc == E_OK) rc = info->SetEncoded(&content.blob);
  uint8_t imprint[DIGEST_SIZE] = {};
  if (rc == E_OK) rc = info->GetDigest(imprint);
  Bytes tokenNonce;
  if (rc == E_OK && !IntegerOf([&](uint8_t* o, uint32_t* n, uint32_t w) { return info->GetNonce(o, n, w); }, &tokenNonce)) {
    rc = E_BAD_VALUE;
  }
  if (rc != E_OK) return fail(rc, "reading the token information");
  // Both sides are exactly DIGEST_SIZE octets: imprint is a fixed array, and Gost34311 sized
  // digest.
  const bool imprintMatches = std::memcmp(imprint, digest.data(), DIGEST_SIZE) == 0;
  // The nonce is compared as a vector, so a token nonce of another length counts as different.
  const bool nonceMatches = tokenNonce == Bytes(nonce, nonce + sizeof nonce);

  // The findings go into the tree before the verdict below, so a failed check still leaves a full
  // description of what was wrong.
  Node& asking = root.AddGroup("timeStampRequest", requestPath);
  asking.Add("file", "File", requestPath);
  asking.Add("kind", "Kind", "time-stamp request");
  asking.AddNumber("octets", "Octets", static_cast<long long>(requestDer.size()));
  asking.Add("stamped", "Stamped", stamp.stampedWhat + " (" + stampedPath + ")");
  asking.Add("signature", "Signature",
             requestVerified == E_OK ? "valid (verified by the user certificate's key)" : "INVALID: " + ResultText(requestVerified));
  DescribeTimeStampRequest(s, request.get(), &asking);
  Node& answering = root.AddGroup("timeStampResponse", responsePath);
  answering.Add("file", "File", responsePath);
  answering.Add("kind", "Kind", "time-stamp response");
  answering.AddNumber("octets", "Octets", static_cast<long long>(responseDer.size()));
  answering.Add("tokenFile", "Token file", tokenPath);
  answering.Add("signature", "Token signature",
                tokenVerified == E_OK ? "valid (the authority's signature, checked with the CA certificate's key)"
                                      : "INVALID: " + ResultText(tokenVerified));
  answering.Add("imprint", "Imprint", imprintMatches ? "matches the stamped octets" : "DOES NOT MATCH the stamped octets");
  answering.Add("nonceCheck", "Nonce", nonceMatches ? "the request's" : "NOT the request's");
  DescribeTimeStampResponse(s, response.get(), &answering);
  // All four findings must hold: the request's signature, the token's signature, the imprint and
  // the nonce. One code stands for any of them, and the entries above show which one failed.
  if (requestVerified != E_OK || tokenVerified != E_OK || !imprintMatches || !nonceMatches) {
    return fail(E_BAD_VALUE, "checking the time-stamp");
  }
  return E_OK;
}

}  // namespace qvxtool

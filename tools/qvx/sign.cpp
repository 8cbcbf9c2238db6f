// qvx sign: a signed message over a file, made with a PKCS #8 key through the signing stream:
// the content is read in pieces, and the signature covers signed attributes (contentType,
// messageDigest, signingTime, signingCertificateV2). The key octets go from the key document
// to the reference host's key and are wiped; nothing prints them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "command_session.h"
#include "commands.h"
#include "der.h"
#include "enveloped_tool.h"
#include "oids.h"
#include "signed_message.h"
#include "text.h"
#include "wipe.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// One read is at most 1 MiB (1048576 octets), so a detached signature needs no more content memory
// than this.
constexpr size_t kChunk = 1 << 20;

// SEQUENCE { type, SET { value } } with a single value; the value must already be complete DER,
// since only the wrappers are added.
Bytes Attribute(const char* type, const Bytes& value) { return der::Encode(0x30, der::Join({der::Oid(type), der::Encode(0x31, value)})); }


// An attribute of a type without a value class: decoded from its DER into an AttributeDocument.
uint32_t AttributeOf(Session& s, const Bytes& der, Ref<IAttributeDocument>* out) {
  uint32_t rc = s.Create(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, out);
  Ref<IElement> element;
  if (rc == E_OK) rc = (*out)->QueryInterface(IID_ELEMENT, element.out_void());
  uint32_t consumed = 0;
  if (rc == E_OK) rc = element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
  // Decode may stop early, so octets left over after the attribute are refused as a bad value.
  return rc == E_OK && consumed != der.size() ? E_BAD_VALUE : rc;
}

// SigningCertificateV2 { certs { ESSCertIDv2 { GOST 34.311-95, the certificate's digest,
// issuerSerial { directoryName of the issuer, serial } } } }.
uint32_t SigningCertificateV2(const qvx_host::Host& host, ICertificateDocument* certificate,
                              const uint8_t* digestParameters, Bytes* out) {
  Ref<ICertificate> cert;
  uint32_t rc = certificate->QueryInterface(IID_CERTIFICATE, cert.out_void());
  if (rc != E_OK) return rc;
  Bytes der;
  Ref<IElement> element;
  uint32_t length = 0;
  rc = certificate->QueryInterface(IID_ELEMENT, element.out_void());
  if (rc == E_OK) rc = element->Encode(nullptr, &length);
  if (rc == E_OK) {
    der.resize(length);
    rc = element->Encode(der.data(), &length);
  }
  if (rc != E_OK) return rc;
  uint8_t digest[DIGEST_SIZE] = {};
  const uint8_t zero[DIGEST_SIZE] = {};
  rc = host.services()->Digest(der.data(), length, digestParameters, zero, digest);
  if (rc != E_OK) return E_HOST_FAILED;
  CertificateNames names;
  if (!ReadCertificateNames(certificate, &names)) return E_BAD_VALUE;
  Bytes algorithm = der::Encode(0x30, der::Oid(oid::kGost34311));
  // 0xA4 is the [4] directoryName choice of GeneralName, wrapped in the GeneralNames SEQUENCE. The
  // issuer goes in as a whole encoded Name, while the serial is content octets only and gets its
  // INTEGER tag here.
  Bytes issuerSerial = der::Encode(0x30, der::Join({der::Encode(0x30, der::Encode(0xA4, names.issuerName)), der::Encode(0x02, names.serialContent)}));
  Bytes id = der::Encode(0x30, der::Join({algorithm, der::Encode(0x04, Bytes(digest, digest + sizeof digest)), issuerSerial}));
  *out = der::Encode(0x30, der::Encode(0x30, id));
  return E_OK;
}

}  // namespace

// Turns the decoded key document into the SignerKey that SignMessage takes: private octets, curve,
// digest parameters, host key, then public record. The private octets sit in a local buffer that
// is wiped on every way out. On failure step names the stage, and out may be partly filled.
uint32_t KeyOfPrivateKeyDocument(IPrivateKeyDocument* document, SignerKey* out, std::string* step) {
  uint8_t d[PRIVATE_KEY_SIZE] = {};
  int32_t bits = 0;
  Ref<IDstu4145Params> params;
  uint32_t rc = document->GetPrivateKey(d, &bits, params.out());
  if (rc != E_OK) {
    Wipe(d, sizeof d);
    *step = "reading the private key (a DSTU 4145 key of at most 76 octets)";
    return rc;
  }
  KeyCurve curve;
  rc = ReadKeyCurve(params.get(), &curve);
  if (rc != E_OK) {
    Wipe(d, sizeof d);
    *step = "reading the key's curve";
    return rc;
  }
  out->curve = curve.text;
  // The box as the parameters carry it; DKE 1, the national default, when they carry none.
  std::memcpy(out->digestParameters, curve.digestParameters(), sizeof out->digestParameters);
  qvx_host::KeyOptions options;
  options.digestParameters = out->digestParameters;
  // Bits are rounded up to whole octets: 257 bits give (257 + 7) / 8 = 33. The digest parameters
  // are copied into out first because the options refer to them, and a failure code arrives
  // through rc.
  out->key = qvx_host::SigningKey::FromPrivate(curve.choice, d, static_cast<size_t>(bits + 7) / 8, options, &rc);
  // Wiped before the result is tested, so success and failure both clear the local copy.
  Wipe(d, sizeof d);
  if (!out->key) {
    *step = "making the signing key";
    return rc;
  }
  out->key->GetPublicRecord(out->publicRecord);
  return E_OK;
}

// Runs the signing stream in a fixed order: check that key and certificate match, begin, choose
// the attribute form, add attributes, digest the content, finish. Only then are the signer
// identifier, the content and the certificate put in. Any failure sets step and returns early, and
// out receives the message only when everything has succeeded.
uint32_t SignMessage(Session& s, const qvx_host::Host& host, const SignerKey& key, ICertificateDocument* certificate,
                     bool detached, const ContentReader& read, Ref<ISignedMessage>* out, std::string* step) {
  // The signer is named as the certificate names itself: its issuer and serial number.
  int32_t length = 0;
  uint32_t rc = certificate->GetIssuer(nullptr, &length);
  std::vector<char16_t> issuer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  if (rc == E_OK) rc = certificate->GetIssuer(issuer.data(), &length);
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (rc == E_OK) rc = certificate->GetSerialNumber(serial);
  if (rc != E_OK) {
    *step = "reading the certificate's issuer and serial number";
    return rc;
  }
  uint8_t certified[PUBLIC_RECORD_SIZE] = {};
  uint32_t bits = 0;
  Ref<IDstu4145Params> params;
  rc = certificate->GetPublicKey(certified, &bits, params.out());
  // Only the octets that bits covers are compared: 257 bits means 33 octets, whatever the size of
  // the record buffers. A mismatch after a successful call becomes E_INVALID_ARG, since rc alone
  // would report success.
  if (rc != E_OK || std::memcmp(certified, key.publicRecord, (bits + 7) / 8) != 0) {
    *step = "matching the key to the certificate (the certificate is not of this key)";
    return rc != E_OK ? rc : E_INVALID_ARG;
  }
  Bytes signingCertificate;
  rc = SigningCertificateV2(host, certificate, key.digestParameters, &signingCertificate);
  if (rc != E_OK) {
    *step = "taking the certificate's digest";
    return rc;
  }

  Ref<ISignedMessage> message;
  rc = s.Create(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, &message);
  if (rc != E_OK) {
    *step = "creating the message";
    return rc;
  }
  rc = message->BeginSign(oid::kData, issuer.data(), serial, key.publicRecord, 1, key.key.get());
  if (rc != E_OK) {
    *step = "starting the signature";
    return rc;
  }
  // The attribute form of RFC 5652, which the national files use and other tools read.
  Ref<ISignedData> data;
  Ref<ISignerInfo> signer;
  Ref<ISignerAttributeForm> form;
  rc = message->QueryInterface(IID_SIGNED_DATA, data.out_void());
  // BeginSign named the only signer so far, hence index 0. The same signer object is used again
  // after FinishSign to replace its identifier.
  if (rc == E_OK) rc = data->GetSigner(0, signer.out());
  if (rc == E_OK) rc = signer->QueryInterface(IID_SIGNER_ATTRIBUTE_FORM, form.out_void());
  if (rc == E_OK) rc = form->SetAttributeForm(ATTRIBUTE_FORM_IMPLICIT);
  if (rc != E_OK) {
    *step = "choosing the attribute form";
    return rc;
  }
  // The attributes have to be in place before FinishSign, because the signature covers them.
  // Issuer and serial are the same pair given to BeginSign, as they pick the signer the attribute
  // goes to.
  for (const Bytes& encoded : {Attribute(oid::kSigningTime, der::TimeOfYear(UtcNow())),
                               Attribute("1.2.840.113549.1.9.16.2.47", signingCertificate)}) {
    Ref<IAttributeDocument> attribute;
    rc = AttributeOf(s, encoded, &attribute);
    if (rc == E_OK) rc = message->AddSignerSignedAttribute(issuer.data(), serial, attribute.get());
    if (rc != E_OK) {
      *step = "adding the signed attributes";
      return rc;
    }
  }
  // The content in pieces; kept only when it is attached.
  Bytes content, chunk(kChunk);
  for (;;) {
    // A negative count is a read failure, zero the end. A file of 2621440 octets comes as 1048576,
    // 1048576 and 524288, then 0; an empty one never reaches UpdateDigest and goes straight to
    // FinishSign.
    long n = read(chunk.data(), chunk.size());
    if (n < 0) {
      *step = "reading the content";
      return E_NOT_FOUND;
    }
    if (n == 0) break;
    Blob blob = {static_cast<uint32_t>(n), chunk.data()};
    rc = message->UpdateDigest(&blob);
    if (rc != E_OK) {
      *step = "digesting the content";
      return rc;
    }
    if (!detached) content.insert(content.end(), chunk.begin(), chunk.begin() + n);
  }
  rc = message->FinishSign();
  if (rc != E_OK) {
    *step = "signing";
    return rc;
  }
  // The identifier as the certificate encodes its issuer: the text the stream was named with
  // gives the library's own order of the name's attributes, which verifiers that compare
  // encodings would not match with the certificate. The signature does not cover it.
  CertificateNames names;
  Ref<IIssuerAndSerialNumber> id;
  Ref<IElement> element;
  rc = ReadCertificateNames(certificate, &names) ? E_OK : E_BAD_VALUE;
  // Nothing is set back after the decode, so this step relies on GetSignerId handing out the
  // signer's own object.
  if (rc == E_OK) rc = signer->GetSignerId(id.out());
  if (rc == E_OK) rc = id->QueryInterface(IID_ELEMENT, element.out_void());
  Bytes der = der::Encode(0x30, der::Join({names.issuerName, der::Encode(0x02, names.serialContent)}));
  uint32_t consumed = 0;
  if (rc == E_OK) rc = element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
  if (rc != E_OK) {
    *step = "naming the signer as its certificate does";
    return rc;
  }
  // A stream never stores the content: an attached message is given it now.
  if (!detached) rc = data->SetContent(content.data(), static_cast<uint32_t>(content.size()));
  if (rc != E_OK) {
    *step = "attaching the content";
    return rc;
  }
  rc = message->AddCertificate(certificate);
  if (rc != E_OK) {
    *step = "adding the certificate";
    return rc;
  }
  *out = std::move(message);
  return E_OK;
}

// Gets a SignerKey from either a PKCS #12 file or a PKCS #8 document, then loads the certificate,
// streams the content file through SignMessage, writes the result and prints a summary. Failures
// return 1, and the output file is written only after signing has succeeded.
int Sign(const SignOptions& o) {
  CommandSession s("sign");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  SignerKey key;
  std::string step;
  uint32_t rc = E_OK;
  if (!o.p12.empty()) {
    // The key of the certificate in a PKCS #12 file, the password from QVX_PASSWORD or the terminal.
    Input certificateInput;
    std::string p12Error;
    KeySource source;
    source.p12File = o.p12;
    LoadedKey loaded;
    // The certificate is read first because its DER tells LoadKey which key is wanted.
    if (!ReadInput(o.certificate, &certificateInput, &p12Error) ||
        !LoadKey(s, source, &certificateInput.der, &loaded, &p12Error)) {
      std::fprintf(stderr, "qvx sign: %s\n", p12Error.c_str());
      return 1;
    }
    key.key = std::move(loaded.key);
    std::memcpy(key.publicRecord, loaded.publicRecord.data(), sizeof key.publicRecord);
    uint8_t domain[DOMAIN_RECORD_SIZE] = {}, record[KEY_RECORD_SIZE] = {};
    rc = key.key->GetKeyRecords(domain, record, key.digestParameters);
    // GetKeyRecords fills all three records though only the digest parameters are kept, so the key
    // record is wiped at once.
    Wipe(record, sizeof record);
    key.curve = "the key of " + o.certificate + " in " + o.p12;
  } else {

  Input keyInput;
  std::string error;
  if (!ReadInputOrSay(o.key, &keyInput)) return 1;
  Ref<IPrivateKeyDocument> keyDocument;
  rc = s.Create(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, &keyDocument);
  Blob keyBlob = {static_cast<uint32_t>(keyInput.der.size()), keyInput.der.data()};
  if (rc == E_OK) rc = keyDocument->SetEncoded(&keyBlob);
  // Wiped as soon as SetEncoded has had the octets, and before rc is tested, so the error path
  // clears them too.
  Wipe(keyInput.der.data(), keyInput.der.size());
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: not a PKCS #8 private key: %s\n", o.key.c_str(), ResultText(rc).c_str());
    return 1;
  }
  rc = KeyOfPrivateKeyDocument(keyDocument.get(), &key, &step);
  keyDocument.reset();
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: %s: %s\n", o.key.c_str(), step.c_str(), ResultText(rc).c_str());
    return 1;
  }
  }
  std::string error;
  Ref<ICertificateDocument> certificate;
  if (!LoadCertificateFile(s, o.certificate, &certificate)) return 1;

  FILE* f = std::fopen(o.content.c_str(), "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "%s: cannot read: %s\n", o.content.c_str(), std::strerror(errno));
    return 1;
  }
  unsigned long long octets = 0;
  // Adapts fread to what SignMessage expects of a reader and counts the octets for the summary. A
  // read cut short by an error still delivers what it got; -1 is returned when a call yields
  // nothing and the error flag is set. The cast fits, as SignMessage asks for at most 1048576.
  ContentReader read = [f, &octets](uint8_t* buffer, size_t size) -> long {
    size_t n = std::fread(buffer, 1, size, f);
    octets += n;
    return n == 0 && std::ferror(f) ? -1 : static_cast<long>(n);
  };
  Ref<ISignedMessage> message;
  rc = SignMessage(s, host, key, certificate.get(), o.detached, read, &message, &step);
  std::fclose(f);
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx sign: %s: %s\n", step.c_str(), ResultText(rc).c_str());
    return 1;
  }
  Bytes file;
  rc = FileOf(s, message.get(), &file);
  if (rc != E_OK || !WriteFile(o.output, file, &error)) {
    // rc tells the two failures apart: not E_OK means FileOf failed, otherwise error holds the
    // reason from WriteFile.
    std::fprintf(stderr, "%s: %s\n", o.output.c_str(), rc != E_OK ? ResultText(rc).c_str() : error.c_str());
    return 1;
  }
  CertificateNames names;
  ReadCertificateNames(certificate.get(), &names);
  std::printf("%s: signed message, %zu octets, content %s (%llu octets of %s)\n", o.output.c_str(), file.size(),
              o.detached ? "detached" : "attached", octets, o.content.c_str());
  std::printf("  signer             %s, serial %s\n", names.issuer.c_str(), Hex(names.serialContent).c_str());
  std::printf("  certificate        %s (carried)\n", names.subject.c_str());
  std::printf("  key                DSTU 4145, %s\n", key.curve.c_str());
  std::printf("  signed attributes  signingTime, signingCertificateV2, contentType, messageDigest\n");
  return 0;
}

}  // namespace qvxtool

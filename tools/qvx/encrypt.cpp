// qvx encrypt and decrypt. Encryption writes the library's own enveloped form through the
// reference host; decryption tells that form from the standard national one by the recipients'
// key-encryption algorithm, and hands the national form to the reference host.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_session.h"
#include "enveloped_tool.h"
#include "qvx_host/national.h"
#include "oids.h"
#include "text.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Compared with the first recipient's key-encryption algorithm to choose the way of decrypting;
// another value there means the library's own form.
const char kNationalAgreementOid[] = "1.2.804.2.1.1.1.1.3.4";

// A certificate as encryption needs it: its DER, issuer text and serial for the message's
// entries, and its key's public record and kind for the host.
struct Party {
  // Kept for the whole run, because loading the key and decrypting the national form both need the
  // certificate's octets again.
  Bytes der;
  Ref<ICertificateDocument> doc;
  std::u16string issuer;
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  IssuerKey key;
  int32_t kind = 0;
};

// Fills out in stages and stops at the first failure, with the path in front of the error so that
// one of several certificates can be told from the others. After false, out may be partly filled
// and is not to be used.
bool LoadParty(Session& s, const std::string& path, Party* out, std::string* error) {
  Input input;
  if (!ReadInput(path, &input, error)) {
    *error = path + ": cannot read: " + *error;
    return false;
  }
  out->der = input.der;
  Blob blob = {static_cast<uint32_t>(out->der.size()), out->der.data()};
  uint32_t rc = s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &out->doc);
  if (rc == E_OK) rc = out->doc->SetEncoded(&blob);
  if (rc != E_OK) {
    *error = path + ": not a certificate: " + ResultText(rc);
    return false;
  }
  int32_t length = 0;
  rc = out->doc->GetIssuer(nullptr, &length);
  // The length comes from the call without a buffer. The extra zero unit keeps the text ended, and
  // the assignment to out->issuer below relies on that, as it reads up to the first zero.
  std::vector<char16_t> text(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  if (rc == E_OK) rc = out->doc->GetIssuer(text.data(), &length);
  if (rc == E_OK) rc = out->doc->GetSerialNumber(out->serial);
  if (rc != E_OK) {
    *error = path + ": issuer or serial number unreadable: " + ResultText(rc);
    return false;
  }
  out->issuer = text.data();
  std::string step;
  rc = ReadIssuerKey(out->doc.get(), &out->key, &step);
  if (rc == E_OK) rc = out->key.key->GetKind(&out->kind);
  if (rc != E_OK) {
    *error = path + ": " + step + ": " + ResultText(rc);
    return false;
  }
  return true;
}

// Takes the file's octets as they are, with no decoding, since the content to encrypt can be
// anything. It appends to out, so the caller passes an empty one, and after a read error out holds
// the part read so far.
bool ReadWhole(const std::string& path, Bytes* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = path + ": cannot read";
    return false;
  }
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error, so the stream has to be asked
  // which it was before it is closed.
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) *error = path + ": read error";
  return ok;
}

// Returns the exit code, so that a command can report and leave in one statement.
int Fail(const char* command, const std::string& error) {
  std::fprintf(stderr, "qvx %s: %s\n", command, error.c_str());
  return 1;
}

// The reasons fit the codes as DecryptEnvelope gives them. The library's form has its own wording
// in Decrypt, where a key that does not match shows up as E_HOST_FAILED and not as E_BAD_VALUE.
const char* NationalReason(uint32_t rc) {
  switch (rc) {
    case E_NOT_FOUND: return "the message has no key for this certificate";
    case E_BAD_VALUE: return "the key does not open the message (another key, or changed octets)";
    case E_NOT_SUPPORTED: return "an algorithm the reference host does not decrypt";
    case E_ABSENT: return "the message does not carry its content";
    case E_INVALID_ARG: return "the originator is named by certificate: give it with --sender-cert";
    default: return "decryption failed";
  }
}

// Works from the octets of the message and the certificates through the host's own readers, not
// from the library's document objects. The issuer and serial of own pick the recipient entry, and
// the content is written to o.output.
int DecryptNational(const CryptoOptions& o, const Bytes& message, const LoadedKey& key, const Bytes& own) {
  qvx_host::Envelope envelope;
  uint32_t rc = qvx_host::ReadEnvelope(qvx_host::OctetView(message.data(), message.size()), &envelope);
  if (rc != E_OK) return Fail("decrypt", "the message does not read: " + ResultText(rc));
  qvx_host::CertificateFields fields, sender;
  rc = qvx_host::ReadCertificate(qvx_host::OctetView(own.data(), own.size()), &fields);
  if (rc != E_OK) return Fail("decrypt", o.certificate + ": not a certificate");
  // Declared outside the branch below because a view holds just a pointer and a size: the octets
  // behind senderPoint have to last until the decryption.
  Bytes senderDer;
  qvx_host::OctetView senderPoint;
  if (!o.senderCertificate.empty()) {
    Input input;
    std::string error;
    if (!ReadInput(o.senderCertificate, &input, &error)) return Fail("decrypt", o.senderCertificate + ": " + error);
    senderDer = input.der;
    if (qvx_host::ReadCertificate(qvx_host::OctetView(senderDer.data(), senderDer.size()), &sender) != E_OK)
      return Fail("decrypt", o.senderCertificate + ": not a certificate");
    senderPoint = sender.publicKey;
  } else {
    // An entry whose originator is the recipient's own certificate (a message to oneself).
    auto same = [](qvx_host::OctetView x, qvx_host::OctetView y) {
      // Both values must be present, so two missing names do not count as a match, and the sizes
      // are compared first to keep memcmp inside both.
      return x.present() && y.present() && x.size == y.size && std::memcmp(x.data, y.data, x.size) == 0;
    };
    // If no entry matches, senderPoint stays empty and the host decides whether it can do without;
    // E_INVALID_ARG then leads to the advice to give --sender-cert.
    for (const qvx_host::EnvelopeRecipient& entry : envelope.recipients) {
      if (same(entry.originatorIssuer, fields.issuer) && same(entry.originatorSerial, fields.serial)) {
        senderPoint = fields.publicKey;
      }
    }
  }
  std::vector<uint8_t> content;
  rc = qvx_host::DecryptEnvelope(envelope, *key.key, fields.issuer, fields.serial, senderPoint, &content);
  if (rc != E_OK) return Fail("decrypt", std::string(NationalReason(rc)) + " (" + ResultText(rc) + ")");
  std::string error;
  bool written = WriteFile(o.output, content, &error);
  // The decrypted text is cleared after the write and before its result is looked at, so a failed
  // write clears it too. The volatile pointer keeps the compiler from dropping stores to memory
  // that is about to be freed. The size stays valid for the message below.
  volatile uint8_t* p = content.data();
  for (size_t i = 0; i < content.size(); ++i) p[i] = 0;
  if (!written) return Fail("decrypt", o.output + ": " + error);
  std::printf("%s: decrypted (national form), %zu octets to %s\n", o.certificate.c_str(), content.size(),
              o.output.c_str());
  return 0;
}

}  // namespace

// Loads the sender, the key, the recipients and the content before encrypting, so a bad
// certificate ends the run before any output. The output file is written last, once the whole
// message has been encoded.
int Encrypt(const CryptoOptions& o, const std::string& inputPath) {
  if (o.recipients.empty() || o.senderCertificate.empty() || o.output.empty()) {
    return Fail("encrypt", "needs --cert RECIPIENT (one or more), --sender-cert CERT, a key and -o OUT");
  }
  CommandSession s("encrypt");
  if (!s.ok()) return 1;
  std::string error;
  Party sender;
  if (!LoadParty(s, o.senderCertificate, &sender, &error)) return Fail("encrypt", error);
  LoadedKey key;
  if (!LoadKey(s, o.key, &sender.der, &key, &error)) return Fail("encrypt", error);
  int32_t kind = 0;
  key.key->GetKind(&kind);
  // Sized at once so that recipients[i] belongs to o.recipients[i]; the error texts rely on the
  // shared index to name the right file.
  std::vector<Party> recipients(o.recipients.size());
  for (size_t i = 0; i < o.recipients.size(); ++i) {
    if (!LoadParty(s, o.recipients[i], &recipients[i], &error)) return Fail("encrypt", error);
  }
  Bytes content;
  if (!ReadWhole(inputPath, &content, &error)) return Fail("encrypt", error);

  Ref<IEnvelopedMessage> message;
  uint32_t rc = s.Create(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, &message);
  Blob blob = {static_cast<uint32_t>(content.size()), content.data()};
  if (rc == E_OK) {
    // The content is encrypted once, under the sender's key and name. The recipients are added
    // afterwards, each with a wrapped key of its own, so more recipients do not mean more copies
    // of the content.
    rc = message->Encrypt(&blob, 0, oid::kData, key.publicRecord.data(), 1, kind, key.key.get(),
                          sender.issuer.c_str(), sender.serial);
  }
  if (rc != E_OK) return Fail("encrypt", "the content does not encrypt: " + ResultText(rc));
  for (size_t i = 0; i < recipients.size(); ++i) {
    rc = message->AddRecipient(recipients[i].key.publicRecord, recipients[i].kind, recipients[i].issuer.c_str(),
                               recipients[i].serial);
    // One recipient that fails ends the whole command, so no message is written that leaves out
    // somebody who was asked for. The hint about the curve is put as a question because the code
    // alone does not prove that cause.
    if (rc != E_OK) {
      return Fail("encrypt", o.recipients[i] + ": the key is not wrapped for this recipient: " + ResultText(rc) +
                                 (rc == E_HOST_FAILED ? " (a key on another curve than the sender's?)" : ""));
    }
  }
  // Has to follow the last AddRecipient and come before the message is wrapped and encoded.
  rc = message->EndRecipients();
  Ref<IContentInfoDocument> info;
  if (rc == E_OK) rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
  if (rc == E_OK) rc = info->SetContentType(kEnvelopedDataOid);
  if (rc == E_OK) rc = info->SetContentFrom(message.get());
  OwnedBlob file(s.module());
  if (rc == E_OK) rc = info->GetEncoded(&file.blob);
  if (rc != E_OK) return Fail("encrypt", "the message does not encode: " + ResultText(rc));
  if (!WriteFile(o.output, Bytes(file.blob.data, file.blob.data + file.blob.length), &error)) {
    return Fail("encrypt", o.output + ": " + error);
  }
  // The size shown is that of the plain content, not of the file written.
  std::printf("%s: encrypted for %zu recipient(s), %zu octets to %s\n", inputPath.c_str(), recipients.size(),
              content.size(), o.output.c_str());
  return 0;
}

// Both forms decode as the same kind of document, so the split comes later, after the first
// recipient entry has been read. Unlike the national form, the library's form cannot go on without
// the sender's certificate.
int Decrypt(const CryptoOptions& o, const std::string& inputPath) {
  if (o.certificate.empty() || o.output.empty()) {
    return Fail("decrypt", "needs --cert CERT (the key's own certificate), a key and -o OUT");
  }
  CommandSession s("decrypt");
  if (!s.ok()) return 1;
  std::string error;
  Input input;
  if (!ReadInput(inputPath, &input, &error)) return Fail("decrypt", inputPath + ": cannot read: " + error);
  Ref<IUnknown> document;
  DocumentKind kind = EnvelopedMessageKind();
  uint32_t rc = kind.Decode(s, input.der, &document);
  if (rc != E_OK) return Fail("decrypt", inputPath + ": not an enveloped message: " + ResultText(rc));
  Ref<IEnvelopedMessage> message;
  rc = static_cast<IContentInfoDocument*>(document.get())
           ->GetContentAs(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, message.out_void());
  Ref<IEnvelopedData> data;
  // Goes from the message through its data to the first recipient's algorithm. Each call needs the
  // object from the one before, so a failure skips the rest and is reported as a missing entry.
  if (rc == E_OK) rc = message->QueryInterface(IID_ENVELOPED_DATA, data.out_void());
  Ref<IKeyAgreeRecipientInfo> first;
  if (rc == E_OK) rc = data->GetRecipient(0, first.out());
  Ref<IAlgorithmIdentifier> algorithm;
  if (rc == E_OK) rc = first->GetKeyEncryptionAlgorithm(algorithm.out());
  if (rc != E_OK) return Fail("decrypt", inputPath + ": no recipient entry: " + ResultText(rc));
  std::string keyEncryption = OidTextOf([&](char* t, uint32_t* n) { return algorithm->GetAlgorithm(t, n); });

  Party own;
  // Both forms need the recipient's certificate and key, so they are loaded before the branch.
  if (!LoadParty(s, o.certificate, &own, &error)) return Fail("decrypt", error);
  LoadedKey key;
  if (!LoadKey(s, o.key, &own.der, &key, &error)) return Fail("decrypt", error);
  // The host reads the message itself, so it gets the input octets and not the decoded document.
  if (keyEncryption == kNationalAgreementOid) return DecryptNational(o, input.der, key, own.der);

  if (o.senderCertificate.empty()) {
    return Fail("decrypt", "a message of the library's form needs the sender's certificate: --sender-cert CERT");
  }
  Party sender;
  if (!LoadParty(s, o.senderCertificate, &sender, &error)) return Fail("decrypt", error);
  Blob plain = {0, nullptr};
  // The entry is looked up by the recipient's issuer and serial, hence E_NOT_FOUND when the
  // message was made for others. The sender's public record is the other half of the key
  // agreement, so a wrong sender fails just as a wrong key does.
  rc = message->Decrypt(key.publicRecord.data(), 1, key.key.get(), own.issuer.c_str(), own.serial,
                        sender.key.publicRecord, 0, &plain, nullptr, nullptr);
  if (rc != E_OK) {
    const char* why = rc == E_NOT_FOUND    ? "the message has no key for this certificate"
                      : rc == E_HOST_FAILED ? "the key does not open the message (another key or sender, or changed octets)"
                                            : "decryption failed";
    return Fail("decrypt", std::string(why) + " (" + ResultText(rc) + ")");
  }
  // The text now exists twice: the library's buffer is cleared and then freed, and the copy is
  // cleared after the write. The null test covers a result that comes without a buffer.
  Bytes content(plain.data, plain.data + plain.length);
  volatile uint8_t* p = plain.data;
  for (uint32_t i = 0; p != nullptr && i < plain.length; ++i) p[i] = 0;
  s.module()->FreeBlob(&plain);
  bool written = WriteFile(o.output, content, &error);
  volatile uint8_t* q = content.data();
  for (size_t i = 0; i < content.size(); ++i) q[i] = 0;
  // Tested after the clearing, so that a failed write does not leave the text in memory.
  if (!written) return Fail("decrypt", o.output + ": " + error);
  std::printf("%s: decrypted, %zu octets to %s\n", o.certificate.c_str(), content.size(), o.output.c_str());
  return 0;
}

}  // namespace qvxtool

// The demo's enveloped message and protected key: the CA encrypts a short text for the user
// (the library's own form through the reference host) and the user decrypts it; the user key is
// protected with a password and opened again, and refused under another password. The CA key is
// written too, so that qvx encrypt can be tried with two recipients.
#include <cstring>
#include <string>

#include "enveloped_tool.h"
#include "qvx_host/pkcs12.h"
#include "qvx_host/records.h"
#include "text.h"
#include "wipe.h"

using namespace qvx;

namespace qvxtool {

const char kDemoPassword[] = "demo password";

namespace {

const char kSecret[] = "A text only the demo user can read.\n";

// Keeps the first failure and what was being done.
struct Step {
  uint32_t rc = E_OK;
  std::string what;
  // The call handed over as code has already run by the time this is entered, so Step can record a
  // failure but not hold back the work that follows it. That is why later calls stand behind their
  // own test of rc; without it they would use objects that were not created.
  void operator()(uint32_t code, const char* action) {
    if (rc == E_OK && code != E_OK) {
      rc = code;
      what = action;
    }
  }
};

// Copies the encoding into out and clears the library's buffer before blob goes out of scope,
// because the document may be a plain private key. The clearing goes by the data pointer and not
// by rc, so a buffer filled before a failure is cleared too.
template <class I>
uint32_t EncodedOf(Session& s, I* document, Bytes* out) {
  OwnedBlob blob(s.module());
  uint32_t rc = document->GetEncoded(&blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  if (blob.blob.data != nullptr) Wipe(blob.blob.data, blob.blob.length);
  return rc;
}

struct Identity {
  std::u16string issuer;
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
};

uint32_t IdentityOf(ICertificateDocument* certificate, Identity* out) {
  int32_t length = 0;
  // The first call, with no buffer, asks for the length and the second fills the buffer. The spare
  // unit keeps &text[0] valid and the text ended when the length is zero, and the assignment
  // through c_str() drops whatever follows the first zero unit.
  uint32_t rc = certificate->GetIssuer(nullptr, &length);
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  if (rc == E_OK) rc = certificate->GetIssuer(&text[0], &length);
  if (rc == E_OK) rc = certificate->GetSerialNumber(out->serial);
  out->issuer = text.c_str();
  return rc;
}

}  // namespace

// A key as a private-key document on the demo's curve (1.6 with DKE 1): d from its record.
uint32_t KeyDocumentOf(Session& s, qvx_host::SigningKey& key, Ref<IPrivateKeyDocument>* out) {
  uint8_t domain[DOMAIN_RECORD_SIZE] = {}, record[KEY_RECORD_SIZE] = {}, box[PARAMETERS_SIZE] = {};
  uint32_t rc = key.GetKeyRecords(domain, record, box);
  uint32_t bits = 0;
  std::memcpy(&bits, record + qvx_host::kKeyBitLengthOffset, sizeof bits);
  uint8_t d[PRIVATE_KEY_SIZE] = {};
  // The bit length is rounded up to whole octets: 257 bits give (257 + 7) / 8 = 33. A length so
  // near the 32-bit limit that the sum wraps gives 0 octets, which is refused below, as is a
  // length beyond kKeyPrivateSize, before the copy is made.
  const size_t octets = (bits + 7) / 8;
  if (rc == E_OK && (octets == 0 || octets > qvx_host::kKeyPrivateSize)) rc = E_BAD_VALUE;
  if (rc == E_OK) std::memcpy(d, record + qvx_host::kKeyPrivateOffset, octets);
  // The record is cleared as soon as d has been taken from it, ahead of the calls that can still
  // fail. No path returns early, so d is cleared at the end on failure as well.
  Wipe(record, sizeof record);
  Ref<IDstu4145Params> params;
  if (rc == E_OK) rc = s.Create(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, &params);
  if (rc == E_OK) rc = params->SetNamedCurve(1, 6, qvx_host::Dke1WorkingForm());
  if (rc == E_OK) rc = s.Create(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, out);
  // The length is given in bits but counts whole octets, so a 257-bit key goes in as 264.
  if (rc == E_OK) rc = (*out)->SetPrivateKey(d, static_cast<int32_t>(8 * octets), params.get());
  Wipe(d, sizeof d);
  return rc;
}

// Returns false in two ways. A step that fails ends the run before a node is added to root; a
// wrong answer is found after the nodes are in place, so the report shows which check failed. In
// both cases failed is set.
bool DemoEnvelope(Session& s, const std::string& dir, qvx_host::SigningKey& caKey, ICertificateDocument* caCertificate,
                  qvx_host::SigningKey& userKey, ICertificateDocument* userCertificate, Node& root,
                  std::string* failed) {
  Step step;
  Identity ca, user;
  step(IdentityOf(caCertificate, &ca), "reading the CA's identity");
  if (step.rc == E_OK) step(IdentityOf(userCertificate, &user), "reading the user's identity");
  uint8_t caRecord[PUBLIC_RECORD_SIZE] = {}, userRecord[PUBLIC_RECORD_SIZE] = {};
  caKey.GetPublicRecord(caRecord);
  userKey.GetPublicRecord(userRecord);
  int32_t kind = 0;
  userKey.GetKind(&kind);

  // The CA's key, as a PKCS #8 file beside the user's.
  Ref<IPrivateKeyDocument> caDocument, userDocument;
  Bytes caFile, userPlain;
  if (step.rc == E_OK) step(KeyDocumentOf(s, caKey, &caDocument), "making the CA key document");
  if (step.rc == E_OK) step(EncodedOf(s, caDocument.get(), &caFile), "encoding the CA key");
  std::string error;
  const std::string caKeyPath = dir + "/ca-key.der", protectedPath = dir + "/user-key.qvk",
                    envelopePath = dir + "/envelope.der";
  // WriteFile answers with a bool, so E_INVALID_ARG stands for a failed write and keeps it in the
  // same chain as the library's codes.
  if (step.rc == E_OK && !WriteFile(caKeyPath, caFile, &error)) step(E_INVALID_ARG, "writing the CA key");
  Wipe(caFile.data(), caFile.size());

  // The user key under a password, opened with it and refused with another.
  Ref<IProtectedKeyContainer> container, read;
  Bytes protectedFile, opened;
  if (step.rc == E_OK) step(KeyDocumentOf(s, userKey, &userDocument), "making the user key document");
  if (step.rc == E_OK) step(EncodedOf(s, userDocument.get(), &userPlain), "encoding the user key");
  if (step.rc == E_OK) step(s.Create(KEY_PROTECTED_KEY_CONTAINER, IID_PROTECTED_KEY_CONTAINER, &container), "creating the key container");
  if (step.rc == E_OK) step(container->Protect(userDocument.get(), kDemoPassword), "protecting the user key");
  if (step.rc == E_OK) step(EncodedOf(s, container.get(), &protectedFile), "encoding the key container");
  if (step.rc == E_OK && !WriteFile(protectedPath, protectedFile, &error)) step(E_INVALID_ARG, "writing the key container");
  // A second container is filled from the encoded octets, so that the check covers the encoding as
  // well and not just what the first container holds in memory.
  if (step.rc == E_OK) step(s.Create(KEY_PROTECTED_KEY_CONTAINER, IID_PROTECTED_KEY_CONTAINER, &read), "creating the key container");
  Blob protectedBlob = {static_cast<uint32_t>(protectedFile.size()), protectedFile.data()};
  if (step.rc == E_OK) step(read->SetEncoded(&protectedBlob), "reading the key container");
  Ref<IPrivateKeyDocument> openedDocument, refused;
  if (step.rc == E_OK) step(read->Unprotect(kDemoPassword, openedDocument.out()), "opening the user key");
  if (step.rc == E_OK) step(EncodedOf(s, openedDocument.get(), &opened), "encoding the opened key");
  // The key counts as opened when its encoding equals the first one octet for octet, so both
  // copies have to last until here; they are cleared just below.
  bool opensRight = step.rc == E_OK && opened == userPlain;
  // Failure is the wanted result here, so the call does not go through step. A refusal takes both
  // an error code and no document handed out.
  bool refusesOther = step.rc == E_OK && read->Unprotect("not the demo password", refused.out()) != E_OK && !refused;
  Wipe(userPlain.data(), userPlain.size());
  Wipe(opened.data(), opened.size());

  // The CA encrypts the text for the user; the user decrypts it.
  Ref<IEnvelopedMessage> message, received;
  Bytes content(kSecret, kSecret + sizeof kSecret - 1), envelopeFile;
  Blob contentBlob = {static_cast<uint32_t>(content.size()), content.data()};
  if (step.rc == E_OK) step(s.Create(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, &message), "creating the enveloped message");
  if (step.rc == E_OK) {
    // The order is fixed: the content is encrypted under the CA's key and name first, then
    // recipients are added, then the list is ended, and after that the message is wrapped and
    // encoded.
    step(message->Encrypt(&contentBlob, 0, "1.2.840.113549.1.7.1", caRecord, 1, kind, &caKey, ca.issuer.c_str(),
                          ca.serial),
         "encrypting the text");
  }
  if (step.rc == E_OK) step(message->AddRecipient(userRecord, kind, user.issuer.c_str(), user.serial), "adding the user as recipient");
  if (step.rc == E_OK) step(message->EndRecipients(), "ending the recipients");
  Ref<IContentInfoDocument> info;
  if (step.rc == E_OK) step(s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info), "creating the ContentInfo");
  if (step.rc == E_OK) step(info->SetContentType(kEnvelopedDataOid), "setting the content type");
  if (step.rc == E_OK) step(info->SetContentFrom(message.get()), "wrapping the message");
  if (step.rc == E_OK) step(EncodedOf(s, info.get(), &envelopeFile), "encoding the message");
  if (step.rc == E_OK && !WriteFile(envelopePath, envelopeFile, &error)) step(E_INVALID_ARG, "writing the message");
  Ref<IUnknown> document;
  // Decryption starts from the encoded octets and not from the message object above, so it also
  // proves that the written form can be read.
  if (step.rc == E_OK) step(EnvelopedMessageKind().Decode(s, envelopeFile, &document), "reading the message back");
  if (step.rc == E_OK) {
    step(static_cast<IContentInfoDocument*>(document.get())
             ->GetContentAs(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, received.out_void()),
         "reading the message back");
  }
  Blob plain = {0, nullptr};
  if (step.rc == E_OK) {
    // The key comes from an agreement between the two parties, so the user's private key alone is
    // not enough: the CA's public record goes in as well.
    step(received->Decrypt(userRecord, 1, &userKey, user.issuer.c_str(), user.serial, caRecord, 0, &plain, nullptr,
                           nullptr),
         "decrypting as the user");
  }
  // The comparison has to come before FreeBlob, and the test of rc in front keeps plain from being
  // read when a step has failed.
  bool decrypted = step.rc == E_OK && Bytes(plain.data, plain.data + plain.length) == content;
  s.module()->FreeBlob(&plain);
  if (step.rc != E_OK) {
    *failed = step.what + ": " + ResultText(step.rc);
    return false;
  }

  Node& caKeyNode = root.AddGroup("caKey", caKeyPath);
  caKeyNode.Add("file", "File", caKeyPath);
  caKeyNode.Add("kind", "Kind", "private key");
  caKeyNode.Add("use", "Use", "the CA key (PKCS #8, fresh each run), a second recipient for qvx encrypt");
  Node& keyNode = root.AddGroup("protectedKey", protectedPath);
  keyNode.Add("file", "File", protectedPath);
  keyNode.Add("kind", "Kind", "protected key container");
  DescribeProtectedKey(s, container.get(), &keyNode);
  keyNode.Add("password", "Password", std::string("\"") + kDemoPassword + "\" (a demo's, printed on purpose)");
  keyNode.Add("opened", "Opened", opensRight ? "with its password: the user key" : "FAILED with its password");
  keyNode.Add("otherPassword", "Other password", refusesOther ? "refused" : "NOT REFUSED");
  Node& envelopeNode = root.AddGroup("envelope", envelopePath);
  envelopeNode.Add("file", "File", envelopePath);
  envelopeNode.Add("kind", "Kind", "enveloped message");
  envelopeNode.AddNumber("octets", "Octets", static_cast<long long>(envelopeFile.size()));
  DescribeEnvelopedMessage(s, document.get(), &envelopeNode);
  envelopeNode.Add("decrypted", "Decrypted",
                   decrypted ? "by the user key: the text the CA encrypted" : "FAILED: not the text the CA encrypted");
  // These three results carry no error code, so they need a test of their own after the steps have
  // passed.
  if (!opensRight || !refusesOther || !decrypted) {
    *failed = "the demo's encryption or key protection gave a wrong answer";
    return false;
  }
  return true;
}

}  // namespace qvxtool

/*
 * Signs content and checks signatures in one call, from a ready digest, or as a stream fed in
 * pieces, and reads or sets a signer's unsigned time attributes. One-call signing fills a signer
 * apart from the message, signs the digest and appends the signer last. A stream lives in stream_:
 * a Begin call opens a digest in the host, UpdateDigest feeds it, and the matching Finish call
 * takes the stream and ends it. There is one stream at a time, so a new Begin or a Decode ends the
 * old one and withdraws its unfinished signer. Verification by any route ends in VerifySigner,
 * which goes from the content digest, through signed attributes if there are any, to the
 * signature.
 */
#include "cms/signed_message.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cms/content_info.h"
#include "frame/host_services.h"
#include "x509/name.h"
#include "x509/registry_documents.h"

namespace qvx {

namespace {

// The rows tell attribute_shortcuts which attribute to read or write; both are used below on a
// signer's unsigned attributes.
constexpr attribute_shortcuts::Row kTimeStampRow = {ATTR_TIME_STAMP_TOKEN, attribute_shortcuts::kPlain};
constexpr attribute_shortcuts::Row kTimeReferenceRow = {ATTR_SIGNED_TIME_REFERENCE, attribute_shortcuts::kPlain};

// A digest that is wiped when it goes.
struct WipedDigest {
  uint8_t octets[DIGEST_SIZE] = {};
  WipedDigest() = default;
  // Not copyable, so the wipe in the destructor covers the one place these octets are kept.
  WipedDigest(const WipedDigest&) = delete;
  WipedDigest& operator=(const WipedDigest&) = delete;
  ~WipedDigest() { host::Wipe(octets, sizeof octets); }
};

// Decides what a signature covers: the digest of the signed attributes when there is at least one,
// otherwise the content digest itself. FinishSign and VerifySigner must make the same choice or
// signatures would not verify.
bool HasSignedAttributes(MessageSigner& signer) { return signer.signedAttributes().ItemCount() > 0; }

// An OID text a content type may be set from: refused texts are refused before anything changes.
uint32_t CheckOidText(const char* text) {
  // The text is tried on a throwaway OID element, so SetText's own rules decide and the message's
  // content type stays as it was.
  if (text == nullptr) return E_INVALID_ARG;
  Ref<IElement> oid;
  uint32_t rc = CreateElement(&Create<AsnObjectIdentifier>, oid.out());
  return rc != E_OK ? rc : static_cast<AsnObjectIdentifier*>(oid.get())->SetText(text);
}

// The getter is passed as a member pointer so that one helper serves both the digest and the
// signature algorithm. A failure of the getter or of the text conversion comes back unchanged.
uint32_t AlgorithmTextOf(uint32_t (QVX_CALL MessageSigner::*get)(IAlgorithmIdentifier**), MessageSigner& signer,
                         x509::OidText* out) {
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = (signer.*get)(algorithm.out());
  return rc != E_OK ? rc : signing::AlgorithmText(algorithm.get(), out);
}

// What verification asks of a signer before the key or the host: the digest and signature
// algorithms signing writes, and a signature that fits the host's buffer.
uint32_t CheckVerifiable(MessageSigner& signer) {
  // An algorithm that cannot be read and one that is not accepted both give E_BAD_VALUE, so the
  // caller sees a single answer for a signer that cannot be verified here.
  x509::OidText digest, signature;
  if (AlgorithmTextOf(&MessageSigner::GetDigestAlgorithm, signer, &digest) != E_OK ||
      std::strcmp(digest.text, kGost34311Oid) != 0) {
    return E_BAD_VALUE;
  }
  if (AlgorithmTextOf(&MessageSigner::GetSignatureAlgorithm, signer, &signature) != E_OK ||
      !signing::IsAccepted(signature.text, signing::Accepted::kShortForms)) {
    return E_BAD_VALUE;
  }
  return signer.signature().octets().size() > SIGNATURE_BUFFER_SIZE ? E_BAD_VALUE : E_OK;
}

// A new signer filled as signing fills it before the digest: identity, digest algorithm, the
// signature algorithm of the key's kind, and the key's records with a usable bit length.
uint32_t PrepareSigner(const char* contentType, const char16_t* issuer, const uint8_t* serial,
                       const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                       signing::KeyRecords* records, Ref<IElement>* outSigner) {
  // The public record may be null as long as usePublicRecord is 0; the other pointers are required
  // either way.
  if (issuer == nullptr || serial == nullptr || key == nullptr || (usePublicRecord != 0 && publicRecord == nullptr)) {
    return E_INVALID_ARG;
  }
  uint32_t rc = CheckOidText(contentType);
  if (rc != E_OK) return rc;
  Ref<IElement> element;
  rc = CreateElement(&Create<MessageSigner>, element.out());
  if (rc != E_OK) return rc;
  MessageSigner* signer = static_cast<MessageSigner*>(element.get());
  // From here each step runs only while rc is E_OK, so the first failure is the one returned and
  // the later steps are skipped.
  rc = signer->SetSignerId(issuer, serial);
  Ref<IAlgorithmIdentifier> digestAlgorithm;
  if (rc == E_OK) rc = signing::NewAlgorithm(kGost34311Oid, &digestAlgorithm);
  if (rc == E_OK) rc = signer->SetDigestAlgorithm(digestAlgorithm.get());
  const char* signatureOid = nullptr;
  // The signature algorithm follows from the key, not from the caller, so the identifier written
  // in the signer matches the kind of key that signs.
  if (rc == E_OK) rc = signing::AlgorithmOfKey(key, &signatureOid);
  Ref<IAlgorithmIdentifier> signatureAlgorithm;
  if (rc == E_OK) rc = signing::NewAlgorithm(signatureOid, &signatureAlgorithm);
  if (rc == E_OK) rc = signer->SetSignatureAlgorithm(signatureAlgorithm.get());
  if (rc == E_OK) rc = records->Load(key);
  uint32_t length = 0;
  // The length itself is not used; the call is made for its result, so a key without a usable bit
  // length fails before anything is digested or signed.
  if (rc == E_OK) rc = records->SignatureLength(&length);
  // Handed over only when every step succeeded. The signer is not in the message yet; the caller
  // inserts it.
  if (rc == E_OK) *outSigner = std::move(element);
  return rc;
}

uint32_t StoreSignature(MessageSigner& signer, const uint8_t digest[DIGEST_SIZE], const signing::KeyRecords& records,
                        const uint8_t* publicRecord) {
  // The signature is made in a local buffer and reaches the signer only if the host succeeded. A
  // null publicRecord means the caller did not ask for one to be used.
  signing::Signature signature;
  uint32_t rc = signing::SignDigest(digest, records, publicRecord, &signature);
  return rc != E_OK ? rc : signer.SetSignature(signature.octets, signature.length);
}

}  // namespace

// The open stream: its kind, its signer, the key's records and the digest in the host.
struct SignedMessage::Stream {
  enum Kind { kSigning, kVerifying };

  explicit Stream(Kind k) : kind(k) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // A digest still open in the host is ended into a scratch digest, which is wiped.
  ~Stream() {
    // Reached with the digest open when a Begin call fails after DigestBegin, when an update
    // fails, or when the stream is dropped unfinished. The result of DigestEnd is ignored because
    // nobody is left to receive it.
    if (digestOpen) {
      WipedDigest scratch;
      host::DigestEnd(scratch.octets, &digestState);
    }
    host::Wipe(&digestState, sizeof digestState);
    host::Wipe(publicRecord, sizeof publicRecord);
  }
  const uint8_t* PublicRecordOrNull() const { return usePublicRecord ? publicRecord : nullptr; }

  Kind kind;
  // Keeps the signer alive even if the caller removes it from the message while the stream is
  // open; the raw pointer below is valid only as long as this reference.
  Ref<IElement> element;
  MessageSigner* signer = nullptr;
  signing::KeyRecords records;
  // A copy, because the Finish call needs the record after the Begin call, with the caller's
  // buffer, has returned.
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  bool usePublicRecord = false;
  // The host's handle on the running digest, passed by address to each digest call. It has meaning
  // only while digestOpen is true, and digestOpen must be cleared before a Finish call ends the
  // digest, or the destructor would end it a second time.
  uint32_t digestState = 0;
  bool digestOpen = false;
};

// Constructor and destructor are defined here, not in the header, because destroying the stream
// pointer needs the complete Stream type.
SignedMessage::SignedMessage() = default;

SignedMessage::~SignedMessage() = default;

uint32_t QVX_CALL SignedMessage::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  // Ended first, while the signer list is still the one the stream's signer was added to. This
  // happens even if the decode then fails.
  EndStream();
  return Base::Decode(data, available, outConsumed);
}

int32_t SignedMessage::SignerIndex(IElement* signer) const {
  for (int32_t i = 0; i < signerInfos_.ItemCount(); ++i) {
    // Compares element pointers, not issuer and serial, so two signers with the same identity are
    // not mistaken for each other. The answer is -1 when the signer is not in the message.
    if (signerInfos_.Item(i) == signer) return i;
  }
  return -1;
}

void SignedMessage::Withdraw(IElement* signer) {
  int32_t index = SignerIndex(signer);
  // A signer the caller has already removed is simply not found, and nothing else is taken out in
  // its place.
  if (index >= 0) signerInfos_.RemoveAt(index);
}

void SignedMessage::EndStream() {
  if (!stream_) return;
  // The stream leaves the member before the signer is withdrawn, and its destructor ends the
  // digest on return. A verifying stream only borrowed an existing signer, so that signer stays in
  // the message.
  std::unique_ptr<Stream> ended = std::move(stream_);
  if (ended->kind == Stream::kSigning) Withdraw(ended->element.get());
}

uint32_t SignedMessage::FindSigner(const char16_t* issuer, const uint8_t* serial, Ref<IElement>* out,
                                   MessageSigner** outSigner, bool streamFirst) {
  if (issuer == nullptr || serial == nullptr) return E_INVALID_ARG;
  IssuerTextForm wanted;
  // The wanted issuer is converted once here and the resulting text is compared with every signer
  // in turn.
  uint32_t rc = wanted.Take(issuer);
  if (rc != E_OK) return rc;
  const char16_t* text = wanted.text();
  auto found = [&](MessageSigner* signer) {
    // The reference is taken for the caller, so the signer outlives its removal from the message
    // for as long as out holds it.
    signer->AddRef();
    out->reset(signer->element());
    *outSigner = signer;
    return E_OK;
  };
  bool match = false;
  // Prefers the signer being signed when identities repeat. If index 0 names some issuer and
  // serial, and BeginSign appended another signer with the same pair at index 1, the plain scan
  // below would answer index 0, while this branch answers index 1. A stream signer no longer in
  // the message is passed over.
  if (streamFirst && stream_ && stream_->kind == Stream::kSigning) {
    rc = stream_->signer->Matches(text, serial, &match);
    if (rc != E_OK) return rc;
    if (match && SignerIndex(stream_->element.get()) >= 0) return found(stream_->signer);
  }
  for (int32_t i = 0; i < signerInfos_.ItemCount(); ++i) {
    MessageSigner* signer = x509::InstanceOf<MessageSigner>(signerInfos_.Item(i));
    // Items that are not MessageSigner objects are skipped, but an error while comparing ends the
    // search.
    if (signer == nullptr) continue;
    rc = signer->Matches(text, serial, &match);
    if (rc != E_OK) return rc;
    if (match) return found(signer);
  }
  // No match gives the same code as a null argument, so callers cannot tell the two apart from the
  // result.
  return E_INVALID_ARG;
}

uint32_t QVX_CALL SignedMessage::GetContent(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  // Cleared before anything can fail, so the caller never reads an old pointer after an error.
  // Absent content is E_NOT_FOUND, while content that is present but empty still goes to FillBlob.
  blob->data = nullptr;
  blob->length = 0;
  if (!HasContent()) return E_NOT_FOUND;
  return x509::FillBlob(blob, eContent_.octets());
}

// Signing.

uint32_t QVX_CALL SignedMessage::Sign(const Blob* content, int32_t detached, const char* contentType,
                                      const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                      int32_t usePublicRecord, ISigningKey* key) {
  if (!x509::ValidBlob(content)) return E_INVALID_ARG;
  signing::KeyRecords records;
  Ref<IElement> element;
  // Preparing, digesting and signing work on a signer outside the message, so a refused argument
  // or a host failure up to the signature leaves the message unchanged.
  uint32_t rc = PrepareSigner(contentType, issuer, serial, publicRecord, usePublicRecord, key, &records, &element);
  if (rc != E_OK) return rc;
  MessageSigner* signer = static_cast<MessageSigner*>(element.get());
  {
    // The inner block wipes the digest as soon as the signature is stored.
    WipedDigest digest;
    rc = signing::DigestOf(content->data, content->length, records, digest.octets);
    // One-call signing signs the content digest directly; PrepareSigner adds no signed attributes
    // to cover.
    if (rc == E_OK) rc = StoreSignature(*signer, digest.octets, records, usePublicRecord != 0 ? publicRecord : nullptr);
  }
  if (rc == E_OK) rc = SetContentType(contentType);
  // With detached set, the content is signed but not stored, so a verifier must pass it to Verify
  // again.
  if (rc == E_OK && detached == 0) rc = SetContent(content->data, content->length);
  // Inserting at the current count appends: with two signers present, the new one gets index 2 and
  // the others keep theirs.
  return rc != E_OK ? rc : signerInfos_.InsertChecked(element.get(), signerInfos_.ItemCount());
}

uint32_t QVX_CALL SignedMessage::SignHash(const uint8_t* digest, const char* contentType, const char16_t* issuer,
                                          const uint8_t* serial, const uint8_t* publicRecord, int32_t usePublicRecord,
                                          ISigningKey* key) {
  // Must point to DIGEST_SIZE octets. They are signed as given: nothing here compares them with
  // content held by the message, and no content is stored.
  if (digest == nullptr) return E_INVALID_ARG;
  signing::KeyRecords records;
  Ref<IElement> element;
  uint32_t rc = PrepareSigner(contentType, issuer, serial, publicRecord, usePublicRecord, key, &records, &element);
  if (rc != E_OK) return rc;
  rc = StoreSignature(*static_cast<MessageSigner*>(element.get()), digest, records,
                      usePublicRecord != 0 ? publicRecord : nullptr);
  if (rc == E_OK) rc = SetContentType(contentType);
  return rc != E_OK ? rc : signerInfos_.InsertChecked(element.get(), signerInfos_.ItemCount());
}

uint32_t QVX_CALL SignedMessage::BeginSign(const char* contentType, const char16_t* issuer, const uint8_t* serial,
                                           const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
  // Done before the arguments are checked, so even a refused BeginSign ends an open stream.
  EndStream();
  std::unique_ptr<Stream> stream(new (std::nothrow) Stream(Stream::kSigning));
  if (!stream) return E_NO_MEMORY;
  uint32_t rc =
      PrepareSigner(contentType, issuer, serial, publicRecord, usePublicRecord, key, &stream->records, &stream->element);
  if (rc != E_OK) return rc;
  stream->signer = static_cast<MessageSigner*>(stream->element.get());
  if (usePublicRecord != 0) {
    std::memcpy(stream->publicRecord, publicRecord, PUBLIC_RECORD_SIZE);
    stream->usePublicRecord = true;
  }
  // Until the stream is moved into stream_, the local pointer owns it, and an early return
  // destroys it and ends a digest that was opened.
  rc = host::DigestBegin(stream->records.hashParameters, &stream->digestState);
  if (rc != E_OK) return rc;
  stream->digestOpen = true;
  rc = SetContentType(contentType);
  // The signer enters the message still unsigned, so that callers can reach it, for instance to
  // give it signed attributes, before FinishSign signs.
  if (rc == E_OK) rc = signerInfos_.InsertChecked(stream->element.get(), signerInfos_.ItemCount());
  if (rc == E_OK) stream_ = std::move(stream);
  return rc;
}

uint32_t QVX_CALL SignedMessage::UpdateDigest(const Blob* data) {
  // Serves signing and verifying streams alike. An invalid blob leaves the stream open for another
  // try, but a host failure ends it, because the digest no longer stands for the whole content.
  if (!stream_) return E_UNKNOWN_TYPE;
  if (!x509::ValidBlob(data)) return E_INVALID_ARG;
  uint32_t rc = host::DigestUpdate(data->data, data->length, &stream_->digestState);
  if (rc != E_OK) EndStream();
  return rc;
}

uint32_t QVX_CALL SignedMessage::FinishSign() {
  if (!stream_ || stream_->kind != Stream::kSigning) return E_UNKNOWN_TYPE;
  // Taken out of the member at once, so the stream is over whatever the result; a second
  // FinishSign answers E_UNKNOWN_TYPE.
  std::unique_ptr<Stream> stream = std::move(stream_);
  MessageSigner& signer = *stream->signer;
  WipedDigest digest;
  stream->digestOpen = false;
  uint32_t rc = host::DigestEnd(digest.octets, &stream->digestState);
  // A signer the caller took out of the message meanwhile is not put back.
  if (rc == E_OK && SignerIndex(stream->element.get()) < 0) rc = E_NOT_FOUND;
  // The order matters: the content type and the content digest go into the attributes first, and
  // only then are the attributes digested. That last call overwrites digest, so what is signed
  // below is the attributes' digest, which binds the content through the message-digest attribute.
  if (rc == E_OK && HasSignedAttributes(signer)) {
    x509::OidText contentType;
    rc = x509::ReadOid(eContentType_, &contentType);
    if (rc == E_OK) rc = signer.SetContentTypeAttribute(contentType.text);
    if (rc == E_OK) rc = signer.SetMessageDigestAttribute(digest.octets, DIGEST_SIZE);
    if (rc == E_OK) rc = signer.DigestSignedAttributes(stream->records.hashParameters, digest.octets);
  }
  if (rc == E_OK) rc = StoreSignature(signer, digest.octets, stream->records, stream->PublicRecordOrNull());
  // An unsigned signer must not stay in the message after a failure.
  if (rc != E_OK) Withdraw(stream->element.get());
  return rc;
}

// Verification.

uint32_t SignedMessage::VerifySigner(MessageSigner& signer, const uint8_t contentDigest[DIGEST_SIZE],
                                     const signing::KeyRecords& records, const uint8_t* publicRecord) {
  // Starts as the content digest and is replaced by the attributes' digest if there are signed
  // attributes; the signature is checked against whatever it holds at the end.
  WipedDigest covered;
  std::memcpy(covered.octets, contentDigest, DIGEST_SIZE);
  if (HasSignedAttributes(signer)) {
    // The attributes must describe this content: its type and its digest.
    x509::OidText own;
    uint32_t rc = x509::ReadOid(eContentType_, &own);
    if (rc != E_OK) return rc;
    char stated[x509::OidText::kCapacity] = {};
    uint32_t length = 0;
    if (signer.GetContentTypeAttribute(nullptr, &length) != E_OK || length < 2 || length - 1 > sizeof stated ||
        signer.GetContentTypeAttribute(stated, &length) != E_OK || std::strcmp(stated, own.text) != 0) {
      return E_BAD_VALUE;
    }
    // The stated digest must have exactly DIGEST_SIZE octets and equal the content digest. Without
    // this comparison a valid signature over the attributes would say nothing about the content at
    // hand.
    uint8_t messageDigest[DIGEST_SIZE] = {};
    if (signer.GetMessageDigestAttribute(nullptr, &length) != E_OK || length != DIGEST_SIZE ||
        signer.GetMessageDigestAttribute(messageDigest, &length) != E_OK ||
        std::memcmp(messageDigest, contentDigest, DIGEST_SIZE) != 0) {
      return E_BAD_VALUE;
    }
    rc = signer.DigestSignedAttributes(records.hashParameters, covered.octets);
    if (rc != E_OK) return rc;
  }
  uint8_t signature[SIGNATURE_BUFFER_SIZE] = {};
  uint32_t length = 0;
  // Asked twice, first for the length and then for the octets. The size is measured again here
  // because FinishVerify arrives some calls after CheckVerifiable looked at it.
  uint32_t rc = signer.GetSignature(nullptr, &length);
  if (rc != E_OK) return rc;
  if (length > SIGNATURE_BUFFER_SIZE) return E_BAD_VALUE;
  rc = signer.GetSignature(signature, &length);
  return rc != E_OK ? rc : signing::VerifyDigest(covered.octets, records, publicRecord, signature);
}

uint32_t QVX_CALL SignedMessage::Verify(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                        int32_t, ISigningKey* key, const Blob* content) {
  // Unlike signing, verification needs the public record in every case; the unnamed flag is
  // ignored. A null content means the message's own content.
  if (publicRecord == nullptr || key == nullptr || (content != nullptr && !x509::ValidBlob(content))) {
    return E_INVALID_ARG;
  }
  Ref<IElement> held;
  MessageSigner* signer = nullptr;
  uint32_t rc = FindSigner(issuer, serial, &held, &signer);
  // The signer's algorithms and signature size are checked before the key is read, so an
  // unsuitable signer costs no host work.
  if (rc == E_OK) rc = CheckVerifiable(*signer);
  if (rc != E_OK) return rc;
  signing::KeyRecords records;
  rc = records.Load(key);
  if (rc != E_OK) return rc;
  // Content given by the caller takes precedence, even if the message holds its own.
  const uint8_t* data = content != nullptr ? content->data : eContent_.octets().data();
  uint32_t length = content != nullptr ? content->length : eContent_.octets().size();
  // Absent content is refused instead of being digested as zero octets; content that is present
  // but empty does go on to the digest.
  if (content == nullptr && !HasContent()) return E_BAD_VALUE;
  WipedDigest digest;
  rc = signing::DigestOf(data, length, records, digest.octets);
  return rc != E_OK ? rc : VerifySigner(*signer, digest.octets, records, publicRecord);
}

uint32_t QVX_CALL SignedMessage::VerifyHash(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                            int32_t, ISigningKey* key, const uint8_t* digest) {
  if (publicRecord == nullptr || key == nullptr || digest == nullptr) return E_INVALID_ARG;
  Ref<IElement> held;
  MessageSigner* signer = nullptr;
  uint32_t rc = FindSigner(issuer, serial, &held, &signer);
  if (rc == E_OK) rc = CheckVerifiable(*signer);
  if (rc != E_OK) return rc;
  signing::KeyRecords records;
  rc = records.Load(key);
  // The caller's digest stands for the content: with signed attributes it must equal their message
  // digest, otherwise it is what the signature has to cover.
  return rc != E_OK ? rc : VerifySigner(*signer, digest, records, publicRecord);
}

uint32_t QVX_CALL SignedMessage::BeginVerify(const char16_t* issuer, const uint8_t* serial,
                                             const uint8_t* publicRecord, int32_t, ISigningKey* key) {
  // If a signing stream was open, its signer is withdrawn here and can no longer be found by the
  // search below.
  EndStream();
  if (publicRecord == nullptr || key == nullptr) return E_INVALID_ARG;
  std::unique_ptr<Stream> stream(new (std::nothrow) Stream(Stream::kVerifying));
  if (!stream) return E_NO_MEMORY;
  // The stream holds a reference to the signer, so FinishVerify checks the same object even if the
  // caller removes it from the message first.
  uint32_t rc = FindSigner(issuer, serial, &stream->element, &stream->signer);
  if (rc == E_OK) rc = CheckVerifiable(*stream->signer);
  if (rc == E_OK) rc = stream->records.Load(key);
  if (rc != E_OK) return rc;
  std::memcpy(stream->publicRecord, publicRecord, PUBLIC_RECORD_SIZE);
  stream->usePublicRecord = true;
  rc = host::DigestBegin(stream->records.hashParameters, &stream->digestState);
  if (rc != E_OK) return rc;
  stream->digestOpen = true;
  stream_ = std::move(stream);
  return E_OK;
}

uint32_t QVX_CALL SignedMessage::FinishVerify() {
  if (!stream_ || stream_->kind != Stream::kVerifying) return E_UNKNOWN_TYPE;
  // One result per stream: it is gone after this call, whether the signature verified or not.
  // FinishVerify also uses the content type the message has now, not the one it had at
  // BeginVerify.
  std::unique_ptr<Stream> stream = std::move(stream_);
  WipedDigest digest;
  stream->digestOpen = false;
  uint32_t rc = host::DigestEnd(digest.octets, &stream->digestState);
  return rc != E_OK ? rc : VerifySigner(*stream->signer, digest.octets, stream->records, stream->publicRecord);
}

// Signers and their attributes.

uint32_t QVX_CALL SignedMessage::GetSignerId(int32_t index, char16_t* issuerOut, int32_t* issuerLength,
                                             uint8_t* serialOut) {
  // Valid indexes run from 0 to the signer count minus one; an item that is not a MessageSigner
  // gives the same E_INVALID_ARG.
  if (!signerInfos_.ValidIndex(index)) return E_INVALID_ARG;
  MessageSigner* signer = x509::InstanceOf<MessageSigner>(signerInfos_.Item(index));
  return signer != nullptr ? signer->GetSignerId(issuerOut, issuerLength, serialOut) : E_INVALID_ARG;
}

uint32_t QVX_CALL SignedMessage::GetSignerSignature(const char16_t* issuer, const uint8_t* serial, uint8_t* out,
                                                    uint32_t* outLength) {
  return WithSigner(issuer, serial, [&](MessageSigner& s) -> uint32_t {
    // Checked before the length is reported too, so a caller asking only for the size also gets
    // E_BAD_VALUE for an oversized signature.
    if (s.signature().octets().size() > SIGNATURE_BUFFER_SIZE) return E_BAD_VALUE;
    return s.GetSignature(out, outLength);
  });
}

uint32_t QVX_CALL SignedMessage::HasSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  return WithSigner(issuer, serial, [&](MessageSigner& s) -> uint32_t {
    int32_t count = 0;
    uint32_t rc = s.CountUnsignedAttributesById(ATTR_TIME_STAMP_TOKEN, &count);
    // Written only on success; on an error the caller's value is left as it was.
    if (rc == E_OK) *out = count > 0 ? 1 : 0;
    return rc;
  });
}

uint32_t QVX_CALL SignedMessage::GetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  return WithSigner(issuer, serial, [&](MessageSigner& s) -> uint32_t {
    int32_t index = -1;
    uint32_t rc = attribute_shortcuts::FindOnly(s.unsignedAttributes(), ATTR_TIME_STAMP_TOKEN, &index);
    Ref<IAttributeDocument> attribute;
    if (rc == E_OK) rc = attribute_shortcuts::AttributeAt(s.unsignedAttributes(), index, attribute.out());
    int32_t values = 0;
    if (rc == E_OK) rc = attribute->GetValueCount(&values);
    // The attribute must hold exactly one value: with none or two there is no single token to
    // return, and the blob stays empty.
    if (rc == E_OK && values != 1) rc = E_BAD_VALUE;
    return rc != E_OK ? rc : attribute->GetValueBlob(0, blob);
  });
}

uint32_t QVX_CALL SignedMessage::SetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, const Blob* token) {
  if (!x509::ValidBlob(token)) return E_INVALID_ARG;
  return WithSigner(issuer, serial, [&](MessageSigner& s) -> uint32_t {
    // The token is read (and so checked) before the signer changes.
    Ref<IContentInfoDocument> value;
    uint32_t rc = CreateAndQuery(&Create<ContentInfoDocument>, IID_CONTENT_INFO_DOCUMENT, value.out_void());
    if (rc == E_OK) rc = value->SetEncoded(token);
    if (rc != E_OK) return rc;
    // Time stamps go into the unsigned attributes, which the signature does not cover, so one can
    // be added after signing without breaking it.
    AttributeSetOwner owner{s.unsignedAttributes()};
    return attribute_shortcuts::Set(owner, kTimeStampRow, value.get());
  });
}

uint32_t QVX_CALL SignedMessage::HasSignerTimeReference(const char16_t* issuer, const uint8_t* serial, int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  return WithSigner(issuer, serial, [&](MessageSigner& s) -> uint32_t {
    int32_t count = 0;
    uint32_t rc = s.CountUnsignedAttributesById(ATTR_SIGNED_TIME_REFERENCE, &count);
    if (rc == E_OK) *out = count > 0 ? 1 : 0;
    return rc;
  });
}

uint32_t QVX_CALL SignedMessage::GetSignerTimeReference(const char16_t* issuer, const uint8_t* serial, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  return WithSigner(issuer, serial, [&](MessageSigner& s) {
    // The shared helper finds the attribute by its row and fills out, so this getter has no value
    // count check of its own.
    return attribute_shortcuts::Get(s.unsignedAttributes(), kTimeReferenceRow, out);
  });
}

uint32_t QVX_CALL SignedMessage::SetSignerTimeReference(const char16_t* issuer, const uint8_t* serial,
                                                        IUnknown* value) {
  return WithSigner(issuer, serial, [&](MessageSigner& s) {
    AttributeSetOwner owner{s.unsignedAttributes()};
    // The value goes to the helper as an object; there is no encoded form to read first, as there
    // is for the time stamp token.
    return attribute_shortcuts::Set(owner, kTimeReferenceRow, value);
  });
}

}  // namespace qvx

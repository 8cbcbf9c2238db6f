/*
 * Encrypts content under a fresh content key, wraps that key for recipients by key agreement, and
 * reverses both steps. An encryption, in one call or as a stream, first checks its arguments into
 * a Session, then writes the content type and algorithm into the message; AddRecipient afterwards
 * wraps the session's key once per recipient until EndRecipients or a new operation drops it.
 * Decryption looks up the entry by issuer and serial number, unwraps its key and runs the host's
 * cipher. At most one stream is open at a time, and secrets sit in holders that wipe themselves
 * when they go.
 */
#include "cms/enveloped_message.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "asn1/types/asn_secret_octet_string.h"
#include "documents/signing.h"
#include "frame/host_services.h"
#include "national/parameter_sets.h"

namespace qvx {
namespace {

// Both directions share these sizes. AddRecipient writes a wrapped key of 32 octets and a ukm of
// 8; Unwrap answers E_BAD_VALUE for other lengths before it copies into its fixed buffers.
constexpr uint32_t kContentKeySize = 32;
constexpr uint32_t kUkmSize = 8;
constexpr uint32_t kWrapValueSize = kProtectionValue4Size;
constexpr uint32_t kIvSize = kOctets8Size;

// A fixed buffer of secret octets, wiped when it goes.
template <uint32_t N>
struct WipedOctets {
  uint8_t octets[N] = {};
  WipedOctets() = default;
  // Not copyable, so that no second copy of the secret arises by accident.
  WipedOctets(const WipedOctets&) = delete;
  WipedOctets& operator=(const WipedOctets&) = delete;
  ~WipedOctets() { host::Wipe(octets, N); }
};

// An OID text a content type may be set from: refused texts are refused before anything changes.
uint32_t CheckOidText(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  Ref<IElement> oid;
  // A scratch element takes the text, so it is judged by the same SetText that later stores it in
  // the message.
  uint32_t rc = CreateElement(&Create<AsnObjectIdentifier>, oid.out());
  return rc != E_OK ? rc : static_cast<AsnObjectIdentifier*>(oid.get())->SetText(text);
}

// The typed pointer is borrowed: the object lives as long as the Ref in *out does. On failure
// *outObject is left as it was, so callers look at rc before using it.
template <class T>
uint32_t NewObject(Ref<IElement>* out, T** outObject) {
  uint32_t rc = CreateElement(&Create<T>, out->out());
  if (rc == E_OK) *outObject = static_cast<T*>(out->get());
  return rc;
}

// Stops at the first refusal, which can leave the issuer set without the serial number. The
// callers here pass identities of newly made objects, which are dropped on failure.
uint32_t SetIdentity(IIssuerAndSerialNumber* identity, const char16_t* issuer, const uint8_t* serial) {
  uint32_t rc = identity->SetIssuer(issuer);
  return rc != E_OK ? rc : identity->SetSerialNumber(serial, SERIAL_NUMBER_SIZE);
}

uint32_t ReadIdentity(IIssuerAndSerialNumber* identity, char16_t* issuerOut, int32_t* issuerLength,
                      uint8_t* serialOut) {
  uint32_t rc = identity->GetIssuer(issuerOut, issuerLength);
  // A null serialOut asks for the issuer alone. That also allows a first call that just finds the
  // issuer's length.
  if (rc != E_OK || serialOut == nullptr) return rc;
  uint32_t length = 0;
  return identity->GetSerialNumber(serialOut, &length, SERIAL_NUMBER_SIZE);
}

// The content-encryption algorithm naming the host's initialisation value.
uint32_t ContentAlgorithm(const uint8_t iv[kIvSize], Ref<IAlgorithmIdentifier>* out) {
  Ref<IElement> element;
  Octets8Parameters* parameters = nullptr;
  uint32_t rc = NewObject(&element, &parameters);
  if (rc == E_OK) rc = parameters->SetOctets8(iv);
  return rc != E_OK ? rc : NewAlgorithmWithParameters(kContentEncryptionOid, element.get(), out);
}

// The key-encryption algorithm naming the host's key-wrap value and an empty second value.
uint32_t KeyWrapAlgorithm(const uint8_t wrapValue[kWrapValueSize], Ref<IAlgorithmIdentifier>* out) {
  Ref<IElement> element;
  PasswordProtectionParameters* parameters = nullptr;
  uint32_t rc = NewObject(&element, &parameters);
  if (rc == E_OK) rc = parameters->SetParameterValues(wrapValue, nullptr, 0);
  return rc != E_OK ? rc : NewAlgorithmWithParameters(kPasswordProtectionOid, element.get(), out);
}

// The parameters of an algorithm this library wrote, read as class T: the text must be oid, and
// parameters that are missing or do not read as T mean the message is not of this library's
// format.
template <class T, class I>
uint32_t ParametersOf(IAlgorithmIdentifier* algorithm, const char* oid, uint32_t iid, Ref<I>* out) {
  x509::OidText text;
  uint32_t rc = signing::AlgorithmText(algorithm, &text);
  // Resource failures pass through under their own code, so that a shortage of memory is not
  // reported as a malformed message. Other failures become E_BAD_VALUE, here and after the
  // parameters are read.
  if (IsResourceFailure(rc)) return rc;
  if (rc != E_OK || std::strcmp(text.text, oid) != 0) return E_BAD_VALUE;
  rc = algorithm->GetParametersAs(&Create<T>, 0, iid, out->out_void());
  return rc == E_OK || IsResourceFailure(rc) ? rc : E_BAD_VALUE;
}

// Counts char16_t units up to the terminator, without it. The text must not be null; StartSession
// tests that first.
uint32_t TextLength(const char16_t* text) {
  uint32_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

}  // namespace

// An encryption that takes recipients: what AddRecipient needs, wiped when it goes.
struct EnvelopedMessage::Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    host::Wipe(contentKey, sizeof contentKey);
    host::Wipe(publicRecord, sizeof publicRecord);
  }
  // The host is given null, not a zeroed record, when the caller chose to use none.
  const uint8_t* PublicRecordOrNull() const { return usePublicRecord ? publicRecord : nullptr; }

  // What the sender's key supplies: the domain, the key record and the cipher and agreement
  // parameters that the host calls take.
  signing::CipherRecords records;
  // Filled by the host when encryption starts and kept in clear, because AddRecipient wraps a copy
  // of it for every new recipient.
  uint8_t contentKey[kContentKeySize] = {};
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  bool usePublicRecord = false;
  // Fixed when the encryption starts; AddRecipient refuses a recipient of another kind.
  int32_t kind = 0;
  // The sender's identity is copied because AddRecipient writes it into entries after the call
  // that supplied it has returned.
  std::unique_ptr<char16_t[]> senderIssuer;
  uint8_t senderSerial[SERIAL_NUMBER_SIZE] = {};
};

// The open stream: its direction and the host's cipher state. One still open in the host when
// it goes is ended there without a result.
struct EnvelopedMessage::Stream {
  enum Kind { kEncrypting, kDecrypting };

  explicit Stream(Kind k) : kind(k) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  // Closes a host stream that was begun but not ended, with the call that matches its direction,
  // and ignores the result. When the begin call failed, open is still false and there is just the
  // state to wipe.
  ~Stream() {
    if (open) {
      if (kind == kEncrypting) {
        host::EncryptEnd(&state);
      } else {
        host::DecryptEnd(&state);
      }
    }
    host::Wipe(&state, sizeof state);
  }

  Kind kind;
  uint32_t state = 0;
  // True between a successful begin call and the end call. It must be cleared before the stream is
  // ended explicitly, or the destructor would end it a second time.
  bool open = false;
};

// What a decryption hands the host: the key's records, the unwrapped content key and the
// initialisation value; wiped when it goes.
struct EnvelopedMessage::Unwrapping {
  Unwrapping() = default;
  Unwrapping(const Unwrapping&) = delete;
  Unwrapping& operator=(const Unwrapping&) = delete;
  ~Unwrapping() {
    host::Wipe(contentKey, sizeof contentKey);
    host::Wipe(iv, sizeof iv);
  }

  signing::CipherRecords records;
  // Receives the wrapped key from the message and is unwrapped in place, so it holds the clear key
  // after the host call.
  uint8_t contentKey[kContentKeySize] = {};
  uint8_t iv[kIvSize] = {};
};

EnvelopedMessage::EnvelopedMessage() = default;

// Defined here, where Session and Stream are complete types, as the deleter of unique_ptr
// requires.
EnvelopedMessage::~EnvelopedMessage() { EndEverything(); }

void EnvelopedMessage::EndStream() {
  if (!stream_) return;
  // An encryption whose stream ends without a result has no content for recipients.
  if (stream_->kind == Stream::kEncrypting) session_.reset();
  stream_.reset();
}

void EnvelopedMessage::EndEverything() {
  // Both go whatever the direction, which a new encryption or a new decode needs: an old content
  // key does not fit new content.
  stream_.reset();
  session_.reset();
}

uint32_t QVX_CALL EnvelopedMessage::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  // Ended before the read and not after it, so a failed decode leaves no session or stream either.
  EndEverything();
  return Base::Decode(data, available, outConsumed);
}

// Encryption.

uint32_t EnvelopedMessage::StartSession(const char* contentType, const uint8_t* publicRecord, int32_t usePublicRecord,
                                        int32_t kind, ISigningKey* key, const char16_t* senderIssuer,
                                        const uint8_t* senderSerial, std::unique_ptr<Session>* out) {
  // usePublicRecord acts as a flag: publicRecord may be null when it is 0 and is then not looked
  // at.
  if (key == nullptr || senderIssuer == nullptr || senderSerial == nullptr ||
      (usePublicRecord != 0 && publicRecord == nullptr)) {
    return E_INVALID_ARG;
  }
  uint32_t rc = CheckOidText(contentType);
  if (rc != E_OK) return rc;
  // The sender must read as an originator before the key is asked for anything.
  Ref<IElement> trial;
  // The trial object is thrown away; its use is that a bad issuer or serial number fails now
  // rather than at the first AddRecipient, after the content has been encrypted.
  IssuerAndSerialNumber* identity = nullptr;
  rc = NewObject(&trial, &identity);
  if (rc == E_OK) rc = SetIdentity(identity, senderIssuer, senderSerial);
  if (rc != E_OK) return rc;

  std::unique_ptr<Session> session(new (std::nothrow) Session);
  if (!session) return E_NO_MEMORY;
  // One unit more than the text, for the terminator: an issuer of 4 units gives 5 to allocate and
  // copy.
  uint32_t units = TextLength(senderIssuer) + 1;
  session->senderIssuer.reset(new (std::nothrow) char16_t[units]);
  if (!session->senderIssuer) return E_NO_MEMORY;
  std::memcpy(session->senderIssuer.get(), senderIssuer, units * sizeof(char16_t));
  std::memcpy(session->senderSerial, senderSerial, SERIAL_NUMBER_SIZE);
  session->kind = kind;
  if (usePublicRecord != 0) {
    std::memcpy(session->publicRecord, publicRecord, PUBLIC_RECORD_SIZE);
    session->usePublicRecord = true;
  }
  // Loading the key is the last step, and *out is set after it succeeds. On failure the
  // half-filled session is destroyed here, which wipes it.
  rc = session->records.Load(key);
  if (rc == E_OK) *out = std::move(session);
  return rc;
}

// Makes the message describe the new encryption. A null ciphertext means detached: the stored
// octets are emptied and the component removed, so that an old ciphertext does not stay beside the
// new algorithm. The algorithm object is checked first, before the earlier recipients are dropped.
uint32_t EnvelopedMessage::CommitEncryption(const char* contentType, IAlgorithmIdentifier* algorithm,
                                            const uint8_t* ciphertext, uint32_t length) {
  Ref<IElement> element;
  uint32_t rc = AlgorithmElementOf(algorithm, &element);
  if (rc != E_OK) return rc;
  // Entries of an earlier encryption wrap another content key.
  RemoveAllRecipients();
  rc = SetContentType(contentType);
  if (rc != E_OK) return rc;
  if (ciphertext != nullptr) {
    rc = SetEncryptedContent(ciphertext, length);
  } else {
    encryptedContent_.SetBytes(nullptr, 0);
    Remove(encryptedContent_.element());
  }
  // Set last, so the new algorithm is not installed when storing the ciphertext failed.
  if (rc == E_OK) contentEncryptionAlgorithm_.SetElement(element.get());
  return rc;
}

uint32_t QVX_CALL EnvelopedMessage::Encrypt(const Blob* content, int32_t detached, const char* contentType,
                                            const uint8_t* publicRecord, int32_t usePublicRecord, int32_t kind,
                                            ISigningKey* key, const char16_t* senderIssuer,
                                            const uint8_t* senderSerial) {
  // A bad blob is refused before anything is ended. Past this test an earlier stream and session
  // are gone, even if this encryption fails later.
  if (!x509::ValidBlob(content)) return E_INVALID_ARG;
  EndEverything();
  std::unique_ptr<Session> session;
  uint32_t rc = StartSession(contentType, publicRecord, usePublicRecord, kind, key, senderIssuer, senderSerial, &session);
  if (rc != E_OK) return rc;

  // The copy holds plaintext until the host has encrypted it, and is wiped however it ends.
  SecretOctets copy;
  // For detached content the caller's own buffer is encrypted in place and becomes the ciphertext.
  // Otherwise the work is done on a copy and the caller's plaintext stays as it was.
  uint8_t* data = content->data;
  if (detached == 0) {
    if (!copy.Assign(content->data, content->length)) return E_NO_MEMORY;
    data = copy.data();
  }
  uint8_t iv[kIvSize] = {};
  // The host replaces the data with ciphertext of the same length and supplies the content key and
  // the initialisation value; the latter goes into the algorithm parameters for the reader.
  rc = host::EncryptContent(data, content->length, session->records.cipherParameters, session->contentKey, iv);
  if (rc != E_OK) return rc;
  Ref<IAlgorithmIdentifier> algorithm;
  rc = ContentAlgorithm(iv, &algorithm);
  if (rc == E_OK) rc = CommitEncryption(contentType, algorithm.get(), detached == 0 ? data : nullptr, content->length);
  // Handed over once the message is complete, so AddRecipient cannot add an entry for an
  // encryption that failed.
  if (rc == E_OK) session_ = std::move(session);
  return rc;
}

// Starts an encryption whose ciphertext stays with the caller: pieces go through EncryptUpdate,
// EncryptEnd closes the stream, and the message is written as detached. The session is in place
// when this returns, so recipients can be added before or after the stream has ended.
uint32_t QVX_CALL EnvelopedMessage::BeginEncrypt(const char* contentType, const uint8_t* publicRecord,
                                                 int32_t usePublicRecord, int32_t kind, ISigningKey* key,
                                                 const char16_t* senderIssuer, const uint8_t* senderSerial) {
  EndEverything();
  std::unique_ptr<Session> session;
  uint32_t rc = StartSession(contentType, publicRecord, usePublicRecord, kind, key, senderIssuer, senderSerial, &session);
  if (rc != E_OK) return rc;
  std::unique_ptr<Stream> stream(new (std::nothrow) Stream(Stream::kEncrypting));
  if (!stream) return E_NO_MEMORY;
  uint8_t iv[kIvSize] = {};
  rc = host::EncryptBegin(session->records.cipherParameters, session->contentKey, iv, &stream->state);
  if (rc != E_OK) return rc;
  // From here the destructor ends the host's stream, so the failure returns below do not leave one
  // open.
  stream->open = true;
  Ref<IAlgorithmIdentifier> algorithm;
  rc = ContentAlgorithm(iv, &algorithm);
  if (rc == E_OK) rc = CommitEncryption(contentType, algorithm.get(), nullptr, 0);
  if (rc != E_OK) return rc;
  // Both members are set at the end, together: a failure before this point leaves the object with
  // neither.
  session_ = std::move(session);
  stream_ = std::move(stream);
  return E_OK;
}

// Needs an open encrypting stream, else E_UNKNOWN_TYPE. An invalid blob is refused and the stream
// stays usable, but a host failure ends it and also drops the session, as part of the content is
// then missing.
uint32_t QVX_CALL EnvelopedMessage::EncryptUpdate(const Blob* data) {
  if (!stream_ || stream_->kind != Stream::kEncrypting) return E_UNKNOWN_TYPE;
  if (!x509::ValidBlob(data)) return E_INVALID_ARG;
  uint32_t rc = host::EncryptUpdate(data->data, data->length, &stream_->state);
  if (rc != E_OK) EndStream();
  return rc;
}

uint32_t QVX_CALL EnvelopedMessage::EncryptEnd() {
  if (!stream_ || stream_->kind != Stream::kEncrypting) return E_UNKNOWN_TYPE;
  // Taken out of the member first, so no stream is held afterwards, whatever the host answers.
  std::unique_ptr<Stream> stream = std::move(stream_);
  // Cleared before the host call so that the destructor does not end the same stream again.
  stream->open = false;
  uint32_t rc = host::EncryptEnd(&stream->state);
  // On success the session stays, and with it the content key that AddRecipient still needs. After
  // a failed end there is no complete content to give out keys for.
  if (rc != E_OK) session_.reset();
  return rc;
}

uint32_t QVX_CALL EnvelopedMessage::AddRecipient(const uint8_t* recipientPublicKey, int32_t kind,
                                                 const char16_t* recipientIssuer, const uint8_t* recipientSerial) {
  // E_UNKNOWN_TYPE here means that no encryption is taking recipients: none was begun, it failed,
  // or EndRecipients was called.
  if (!session_) return E_UNKNOWN_TYPE;
  if (recipientPublicKey == nullptr || recipientIssuer == nullptr || recipientSerial == nullptr) return E_INVALID_ARG;
  Session& session = *session_;
  if (kind != session.kind) return E_INVALID_ARG;

  // The entry is made whole before it joins the message.
  Ref<IElement> keyElement;
  RecipientEncryptedKey* encryptedKey = nullptr;
  uint32_t rc = NewObject(&keyElement, &encryptedKey);
  if (rc == E_OK) rc = SetIdentity(&encryptedKey->rid(), recipientIssuer, recipientSerial);
  Ref<IElement> entryElement;
  KeyAgreeRecipientInfo* entry = nullptr;
  if (rc == E_OK) rc = NewObject(&entryElement, &entry);
  Ref<IIssuerAndSerialNumber> originator;
  // The new entry already has an issuer and serial number selected, so this returns that object
  // and the next step fills it with the sender.
  if (rc == E_OK) rc = entry->GetOriginator(originator.out());
  if (rc == E_OK) rc = SetIdentity(originator.get(), session.senderIssuer.get(), session.senderSerial);
  if (rc != E_OK) return rc;

  WipedOctets<kContentKeySize> wrapped;
  // Wrapping works in place. It is done on a copy because the session's clear key is needed again
  // for the next recipient, and the copy is wiped even if the host fails midway.
  std::memcpy(wrapped.octets, session.contentKey, kContentKeySize);
  uint8_t ukm[kUkmSize] = {};
  uint8_t wrapValue[kWrapValueSize] = {};
  // The host turns the 32 octets into the wrapped key and supplies the ukm and the wrap value.
  // Both are stored in the entry below, since Unwrap has to hand the same values back.
  rc = host::WrapKey(session.records.domain, session.records.key, session.PublicRecordOrNull(), recipientPublicKey, ukm,
                     session.records.agreementParameters, wrapped.octets, kContentKeySize, wrapValue);
  if (rc != E_OK) return rc;

  rc = encryptedKey->SetEncryptedKey(wrapped.octets, kContentKeySize);
  if (rc == E_OK) rc = entry->SetUkm(ukm, kUkmSize);
  Ref<IAlgorithmIdentifier> algorithm;
  if (rc == E_OK) rc = KeyWrapAlgorithm(wrapValue, &algorithm);
  if (rc == E_OK) rc = entry->SetKeyEncryptionAlgorithm(algorithm.get());
  // One key goes into each entry, so a message for three recipients gets three entries, each with
  // its own ukm and wrap value.
  if (rc == E_OK) rc = entry->SetRecipientEncryptedKey(keyElement.get());
  // The base class checks the entry, sets its tag and appends it.
  return rc != E_OK ? rc : Base::AddRecipient(entryElement.get());
}

// Drops the session and so wipes the content key; further AddRecipient calls are refused. Calling
// it with no session is harmless and also gives E_OK.
uint32_t QVX_CALL EnvelopedMessage::EndRecipients() {
  session_.reset();
  return E_OK;
}

// Decryption.

uint32_t EnvelopedMessage::FindRecipient(const char16_t* issuer, const uint8_t* serial,
                                         KeyAgreeRecipientInfo** outEntry, RecipientEncryptedKey** outKey) {
  // The issuer is converted once, before the loops, and the result is compared with each
  // candidate.
  IssuerTextForm wanted;
  uint32_t rc = wanted.Take(issuer);
  if (rc != E_OK) return rc;
  // Searches the entries in order and the keys inside each, and takes the first match. Both
  // results are borrowed pointers into the message, good until its recipients change. Items of
  // another class are skipped, but a failed comparison ends the search with its error.
  for (int32_t i = 0; i < recipientInfos_.ItemCount(); ++i) {
    KeyAgreeRecipientInfo* entry = x509::InstanceOf<KeyAgreeRecipientInfo>(recipientInfos_.Item(i));
    if (entry == nullptr) continue;
    for (int32_t k = 0; k < entry->keys().ItemCount(); ++k) {
      RecipientEncryptedKey* key = entry->KeyAt(k);
      if (key == nullptr) continue;
      bool match = false;
      rc = IdentityMatches(key->rid(), wanted.text(), serial, &match);
      if (rc != E_OK) return rc;
      if (match) {
        *outEntry = entry;
        *outKey = key;
        return E_OK;
      }
    }
  }
  return E_NOT_FOUND;
}

// Finds the caller's entry, checks what the message says about the wrapping and the content
// cipher, and recovers the content key into *out. Problems in the message are found before the key
// is loaded. On failure *out may be partly filled; its destructor wipes it.
uint32_t EnvelopedMessage::Unwrap(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                  const char16_t* ownIssuer, const uint8_t* ownSerial, const uint8_t* senderPublicKey,
                                  Unwrapping* out) {
  if (key == nullptr || ownIssuer == nullptr || ownSerial == nullptr || senderPublicKey == nullptr ||
      (usePublicRecord != 0 && publicRecord == nullptr)) {
    return E_INVALID_ARG;
  }
  KeyAgreeRecipientInfo* entry = nullptr;
  RecipientEncryptedKey* encryptedKey = nullptr;
  uint32_t rc = FindRecipient(ownIssuer, ownSerial, &entry, &encryptedKey);
  if (rc != E_OK) return rc;
  // The length is tested before the copy, since ukm has room for exactly 8 octets and the message
  // may hold another number.
  if (!entry->HasUkm() || entry->ukm().size() != kUkmSize) return E_BAD_VALUE;
  uint8_t ukm[kUkmSize];
  std::memcpy(ukm, entry->ukm().data(), kUkmSize);

  Ref<IAlgorithmIdentifier> keyAlgorithm;
  rc = entry->GetKeyEncryptionAlgorithm(keyAlgorithm.out());
  Ref<IPasswordProtectionParameters> wrapParameters;
  if (rc == E_OK) {
    rc = ParametersOf<PasswordProtectionParameters>(keyAlgorithm.get(), kPasswordProtectionOid,
                                                    IID_PASSWORD_PROTECTION_PARAMETERS, &wrapParameters);
  }
  uint8_t wrapValue[kWrapValueSize] = {};
  uint8_t second[kProtectionValueMaxSize] = {};
  uint32_t secondLength = 0;
  if (rc == E_OK) rc = wrapParameters->GetParameterValues(wrapValue, second, &secondLength);
  // An absent field is the message's fault and is reported as E_BAD_VALUE, so callers do not see
  // E_ABSENT from this step. The content algorithm gets the same treatment below.
  if (rc != E_OK) return rc == E_ABSENT ? E_BAD_VALUE : rc;
  if (encryptedKey->encryptedKey().size() != kContentKeySize) return E_BAD_VALUE;

  Ref<IAlgorithmIdentifier> contentAlgorithm;
  rc = GetContentEncryptionAlgorithm(contentAlgorithm.out());
  Ref<IOctets8Parameters> ivParameters;
  if (rc == E_OK) {
    rc = ParametersOf<Octets8Parameters>(contentAlgorithm.get(), kContentEncryptionOid, IID_OCTETS8_PARAMETERS,
                                         &ivParameters);
  }
  if (rc == E_OK) rc = ivParameters->GetOctets8(out->iv);
  if (rc != E_OK) return rc == E_ABSENT ? E_BAD_VALUE : rc;
  // The content type is handed out once the content is decrypted: it must be there.
  x509::OidText contentType;
  rc = x509::ReadOid(contentType_, &contentType);
  if (rc != E_OK) return rc;

  rc = out->records.Load(key);
  if (rc != E_OK) return rc;
  // The wrapped key is copied out and unwrapped in *out, so the message keeps the wrapped form and
  // can be decrypted again or written back.
  std::memcpy(out->contentKey, encryptedKey->encryptedKey().data(), kContentKeySize);
  return host::UnwrapKey(out->records.domain, out->records.key, usePublicRecord != 0 ? publicRecord : nullptr,
                         senderPublicKey, ukm, out->records.agreementParameters, out->contentKey, kContentKeySize,
                         wrapValue);
}

// A null outLength means the caller does not want the content type, which counts as success.
uint32_t EnvelopedMessage::ContentTypeOut(char* out, uint32_t* outLength) {
  return outLength == nullptr ? E_OK : GetContentType(out, outLength);
}

uint32_t QVX_CALL EnvelopedMessage::Decrypt(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                            const char16_t* ownIssuer, const uint8_t* ownSerial,
                                            const uint8_t* senderPublicKey, int32_t, Blob* content,
                                            char* contentTypeOut, uint32_t* contentTypeLength) {
  if (content == nullptr) return E_INVALID_ARG;
  // Decides the role of the caller's blob. With ciphertext in the message it is purely an output
  // and its old value is not examined; for a detached message it brings the ciphertext and must be
  // valid.
  const bool stored = HasEncryptedContent();
  if (!stored && !x509::ValidBlob(content)) return E_INVALID_ARG;
  Unwrapping unwrapping;
  uint32_t rc = Unwrap(publicRecord, usePublicRecord, key, ownIssuer, ownSerial, senderPublicKey, &unwrapping);
  if (rc != E_OK) return rc;

  if (!stored) {
    // Detached content is decrypted in place: the caller's buffer goes in as ciphertext and comes
    // back as plaintext.
    rc = host::DecryptContent(content->data, content->length, unwrapping.records.cipherParameters,
                              unwrapping.contentKey, unwrapping.iv);
    return rc != E_OK ? rc : ContentTypeOut(contentTypeOut, contentTypeLength);
  }
  // The plaintext goes to the caller in a blob of its own only when all went well; a failed
  // one is wiped before it is freed, and the caller's blob is left as it came.
  Blob made = {0, nullptr};
  // A copy of the ciphertext is decrypted, so the message itself stays encrypted. Until it is
  // handed over, the blob belongs to this method, which has to free it.
  rc = x509::FillBlob(&made, encryptedContent_.octets());
  if (rc != E_OK) return rc;
  rc = host::DecryptContent(made.data, made.length, unwrapping.records.cipherParameters, unwrapping.contentKey,
                            unwrapping.iv);
  // Read before the blob is handed over, so a failure here still takes the path that wipes the
  // plaintext.
  if (rc == E_OK) rc = ContentTypeOut(contentTypeOut, contentTypeLength);
  if (rc != E_OK) {
    host::Wipe(made.data, made.length);
    std::free(made.data);
    return rc;
  }
  *content = made;
  return E_OK;
}

uint32_t QVX_CALL EnvelopedMessage::BeginDecrypt(const uint8_t* publicRecord, int32_t usePublicRecord,
                                                 ISigningKey* key, const char16_t* ownIssuer, const uint8_t* ownSerial,
                                                 const uint8_t* senderPublicKey, int32_t, char* contentTypeOut,
                                                 uint32_t* contentTypeLength) {
  // Ends just the stream: the session of a finished encryption survives, while that of an
  // encryption still streaming is dropped. This happens before the arguments are tested.
  EndStream();
  Unwrapping unwrapping;
  uint32_t rc = Unwrap(publicRecord, usePublicRecord, key, ownIssuer, ownSerial, senderPublicKey, &unwrapping);
  if (rc != E_OK) return rc;
  std::unique_ptr<Stream> stream(new (std::nothrow) Stream(Stream::kDecrypting));
  if (!stream) return E_NO_MEMORY;
  rc = host::DecryptBegin(unwrapping.records.cipherParameters, unwrapping.contentKey, unwrapping.iv, &stream->state);
  if (rc != E_OK) return rc;
  // Marked open before the content type is read: if that fails, the local stream's destructor ends
  // it in the host and stream_ stays empty.
  stream->open = true;
  rc = ContentTypeOut(contentTypeOut, contentTypeLength);
  if (rc == E_OK) stream_ = std::move(stream);
  return rc;
}

// The ciphertext comes from the caller in pieces, even if the message holds some of its own. An
// invalid blob leaves the stream open, while a host failure ends it.
uint32_t QVX_CALL EnvelopedMessage::DecryptUpdate(const Blob* data) {
  if (!stream_ || stream_->kind != Stream::kDecrypting) return E_UNKNOWN_TYPE;
  if (!x509::ValidBlob(data)) return E_INVALID_ARG;
  uint32_t rc = host::DecryptUpdate(data->data, data->length, &stream_->state);
  if (rc != E_OK) EndStream();
  return rc;
}

uint32_t QVX_CALL EnvelopedMessage::DecryptEnd() {
  if (!stream_ || stream_->kind != Stream::kDecrypting) return E_UNKNOWN_TYPE;
  std::unique_ptr<Stream> stream = std::move(stream_);
  stream->open = false;
  // The host's answer is the result of the whole decryption, and the stream is gone whichever way
  // it turns out.
  return host::DecryptEnd(&stream->state);
}

// Recipients.

uint32_t QVX_CALL EnvelopedMessage::GetRecipientIdentity(int32_t index, char16_t* recipientIssuerOut,
                                                         int32_t* recipientIssuerLength, uint8_t* recipientSerialOut,
                                                         char16_t* senderIssuerOut, int32_t* senderIssuerLength,
                                                         uint8_t* senderSerialOut) {
  // The recipient's issuer length is required. The sender's is optional: leaving it null asks for
  // the recipient alone.
  if (!recipientInfos_.ValidIndex(index) || recipientIssuerLength == nullptr) return E_INVALID_ARG;
  KeyAgreeRecipientInfo* entry = x509::InstanceOf<KeyAgreeRecipientInfo>(recipientInfos_.Item(index));
  if (entry == nullptr) return E_INVALID_ARG;
  // Reports the first key of the entry, although FindRecipient also matches later ones. An entry
  // without keys gives E_NOT_FOUND.
  RecipientEncryptedKey* key = entry->KeyAt(0);
  if (key == nullptr) return E_NOT_FOUND;
  uint32_t rc = ReadIdentity(&key->rid(), recipientIssuerOut, recipientIssuerLength, recipientSerialOut);
  if (rc != E_OK || senderIssuerLength == nullptr) return rc;
  IssuerAndSerialNumber* originator = entry->OriginatorIdentity();
  // The sender can be given just when it is named by issuer and serial number. For the other two
  // forms the result is E_NOT_FOUND, with the recipient's outputs already written.
  if (originator == nullptr) return E_NOT_FOUND;
  return ReadIdentity(originator, senderIssuerOut, senderIssuerLength, senderSerialOut);
}

}  // namespace qvx

// The enveloped message as a host handles it: enveloped data encrypted and decrypted through
// the host, the content key wrapped for each recipient by key agreement.
//
// An encryption is a session: it starts with Encrypt or BeginEncrypt once the key's records
// and the host's content key are in hand, and holds the content key, the records and the
// sender's identity for AddRecipient until EndRecipients, a new encryption, a decode or the
// end of the object; all of it is wiped then. A stream (encrypting or decrypting) holds only
// the host's cipher state. Decryption keeps nothing: the unwrapped key is handed to the host
// and wiped.
#ifndef QVX_CMS_ENVELOPED_MESSAGE_H
#define QVX_CMS_ENVELOPED_MESSAGE_H

#include <memory>

#include "cms/enveloped_data.h"
#include "quorvex/enveloped.h"

namespace qvx {

class EnvelopedMessage;
using EnvelopedMessageInterfaces = Interfaces<E_NO_INTERFACE, Answer<IEnvelopedMessage, IID_ENVELOPED_MESSAGE>,
                                              Answer<IEnvelopedData, IID_ENVELOPED_DATA>>;

class EnvelopedMessage : public EnvelopedDataBase<EnvelopedMessage, EnvelopedMessageInterfaces> {
 public:
  using Base = EnvelopedDataBase<EnvelopedMessage, EnvelopedMessageInterfaces>;
  using Base::AddRecipient;

  EnvelopedMessage();
  ~EnvelopedMessage();

  // A decode replaces the message: an encryption or a stream in progress ends first.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL Encrypt(const Blob* content, int32_t detached, const char* contentType, const uint8_t* publicRecord,
                            int32_t usePublicRecord, int32_t kind, ISigningKey* key, const char16_t* senderIssuer,
                            const uint8_t* senderSerial) override;
  uint32_t QVX_CALL BeginEncrypt(const char* contentType, const uint8_t* publicRecord, int32_t usePublicRecord,
                                 int32_t kind, ISigningKey* key, const char16_t* senderIssuer,
                                 const uint8_t* senderSerial) override;
  uint32_t QVX_CALL EncryptUpdate(const Blob* data) override;
  uint32_t QVX_CALL EncryptEnd() override;
  uint32_t QVX_CALL AddRecipient(const uint8_t* recipientPublicKey, int32_t kind, const char16_t* recipientIssuer,
                                 const uint8_t* recipientSerial) override;
  uint32_t QVX_CALL EndRecipients() override;
  uint32_t QVX_CALL Decrypt(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                            const char16_t* ownIssuer, const uint8_t* ownSerial, const uint8_t* senderPublicKey,
                            int32_t flag, Blob* content, char* contentTypeOut, uint32_t* contentTypeLength) override;
  uint32_t QVX_CALL BeginDecrypt(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                 const char16_t* ownIssuer, const uint8_t* ownSerial, const uint8_t* senderPublicKey,
                                 int32_t flag, char* contentTypeOut, uint32_t* contentTypeLength) override;
  uint32_t QVX_CALL DecryptUpdate(const Blob* data) override;
  uint32_t QVX_CALL DecryptEnd() override;
  uint32_t QVX_CALL GetRecipientIdentity(int32_t index, char16_t* recipientIssuerOut, int32_t* recipientIssuerLength,
                                         uint8_t* recipientSerialOut, char16_t* senderIssuerOut,
                                         int32_t* senderIssuerLength, uint8_t* senderSerialOut) override;

  // Whether an encryption takes recipients (tests and the tool's diagnostics).
  bool TakesRecipients() const { return session_ != nullptr; }

  struct Session;
  struct Stream;
  struct Unwrapping;

 private:
  // The checks and the records shared by both ways to start an encryption.
  uint32_t StartSession(const char* contentType, const uint8_t* publicRecord, int32_t usePublicRecord, int32_t kind,
                        ISigningKey* key, const char16_t* senderIssuer, const uint8_t* senderSerial,
                        std::unique_ptr<Session>* out);
  // The message after a successful start: no recipients, the content type, the algorithm, and
  // the encrypted content (null: none stored).
  uint32_t CommitEncryption(const char* contentType, IAlgorithmIdentifier* algorithm, const uint8_t* ciphertext,
                            uint32_t length);
  // Steps 1-7 of a decryption: the entry, its values, the algorithms, and the content key
  // unwrapped by the host.
  uint32_t Unwrap(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key, const char16_t* ownIssuer,
                  const uint8_t* ownSerial, const uint8_t* senderPublicKey, Unwrapping* out);
  // The entry and key that name (issuer, serial); none: E_NOT_FOUND.
  uint32_t FindRecipient(const char16_t* issuer, const uint8_t* serial, KeyAgreeRecipientInfo** outEntry,
                         RecipientEncryptedKey** outKey);
  uint32_t ContentTypeOut(char* out, uint32_t* outLength);
  // Ends the stream without a result, and the encryption session.
  void EndStream();
  void EndEverything();

  std::unique_ptr<Session> session_;
  std::unique_ptr<Stream> stream_;
};

}  // namespace qvx

#endif

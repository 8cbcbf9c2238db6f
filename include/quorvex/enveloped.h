// Interfaces of CMS enveloped data with key-agreement recipients, in slot order (slots 0-2 are
// IUnknown's): the recipient entries and their encrypted keys, the enveloped data, and the
// enveloped-message document that encrypts and decrypts through the host. Blobs filled here
// are freed with IModule::FreeBlob.
//
// Conventions as in cms.h: element arguments take any interface of a value object (queried
// for IID_ELEMENT first), OID getters report the text length plus 2, identities are an
// issuer's UTF-16 name text and a 20-octet serial number.
#ifndef QUORVEX_ENVELOPED_H
#define QUORVEX_ENVELOPED_H

#include <stdint.h>

#include "quorvex/cms.h"
#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/x509.h"

namespace qvx {

enum : uint32_t { IID_ORIGINATOR_PUBLIC_KEY = 0x0510 };

// How a recipient entry names its originator.
enum : int32_t {
  ORIGINATOR_ISSUER_AND_SERIAL_NUMBER = 0,  // what this library writes
  ORIGINATOR_KEY_IDENTIFIER = 1,            // [0] subjectKeyIdentifier
  ORIGINATOR_PUBLIC_KEY = 2,                // [1] originatorKey, the sender's (ephemeral) key itself
};

// IID_ORIGINATOR_PUBLIC_KEY: OriginatorPublicKey ::= SEQUENCE { algorithm AlgorithmIdentifier,
// publicKey BIT STRING }, as national messages carry the sender's key in a recipient entry.
struct IOriginatorPublicKey : IUnknown {
  virtual uint32_t QVX_CALL GetAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetAlgorithm(IUnknown* algorithm) = 0;
  // The key octets as ICertificate::GetPublicKey gives them (the OCTET STRING national keys
  // travel in inside the BIT STRING); two-pass, the count in bits.
  virtual uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) = 0;
};

// IID_RECIPIENT_ENCRYPTED_KEY: RecipientEncryptedKey ::= SEQUENCE { rid IssuerAndSerialNumber,
// encryptedKey OCTET STRING }.
struct IRecipientEncryptedKey : IUnknown {
  // The identity held by this key itself (changes through it change the key).
  virtual uint32_t QVX_CALL GetRecipientId(IIssuerAndSerialNumber** out) = 0;
  // Two-pass: out null measures.
  virtual uint32_t QVX_CALL GetEncryptedKey(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetEncryptedKey(const uint8_t* data, uint32_t length) = 0;
};

// IID_KEY_AGREE_RECIPIENT_INFO: KeyAgreeRecipientInfo ::= SEQUENCE { version INTEGER (3),
// originator [0] EXPLICIT OriginatorIdentifierOrKey, ukm [1] EXPLICIT OCTET STRING OPTIONAL,
// keyEncryptionAlgorithm AlgorithmIdentifier, recipientEncryptedKeys SEQUENCE OF
// RecipientEncryptedKey }, held in a message as the [1] IMPLICIT alternative of a RecipientInfo.
// A new entry names its originator by issuer and serial number; a decoded one keeps the form it
// was read in.
struct IKeyAgreeRecipientInfo : IUnknown {
  // The originator's identity held by this entry; an originator of another form: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetOriginator(IIssuerAndSerialNumber** out) = 0;
  // Absent: E_NOT_FOUND; two-pass otherwise.
  virtual uint32_t QVX_CALL GetUkm(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetUkm(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL RemoveUkm() = 0;
  // A new entry's first call makes an empty identifier.
  virtual uint32_t QVX_CALL GetKeyEncryptionAlgorithm(IAlgorithmIdentifier** out) = 0;
  // The identifier is shared, not copied.
  virtual uint32_t QVX_CALL SetKeyEncryptionAlgorithm(IUnknown* algorithm) = 0;
  // The first key; none: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetRecipientEncryptedKey(IRecipientEncryptedKey** out) = 0;
  // The entry then holds exactly this key (a RecipientEncryptedKey; E_INVALID_ARG otherwise,
  // and the keys held stay).
  virtual uint32_t QVX_CALL SetRecipientEncryptedKey(IUnknown* key) = 0;
  virtual uint32_t QVX_CALL RemoveRecipientEncryptedKeys() = 0;
  // ORIGINATOR_ISSUER_AND_SERIAL_NUMBER, ORIGINATOR_KEY_IDENTIFIER or ORIGINATOR_PUBLIC_KEY.
  virtual uint32_t QVX_CALL GetOriginatorForm(int32_t* out) = 0;
  // The originator's key of an ORIGINATOR_PUBLIC_KEY entry (E_NOT_FOUND for another form).
  virtual uint32_t QVX_CALL GetOriginatorKey(IOriginatorPublicKey** out) = 0;
  // The key identifier of an ORIGINATOR_KEY_IDENTIFIER entry (E_NOT_FOUND otherwise); two-pass.
  virtual uint32_t QVX_CALL GetOriginatorKeyIdentifier(uint8_t* out, uint32_t* outLength) = 0;
  // Entries read from other programs may hold several keys.
  virtual uint32_t QVX_CALL GetRecipientEncryptedKeyCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRecipientEncryptedKeyAt(int32_t index, IRecipientEncryptedKey** out) = 0;
};

// IID_ENVELOPED_DATA: EnvelopedData ::= SEQUENCE { version INTEGER (0 in a new object),
// originatorInfo OPTIONAL, recipientInfos SET SIZE (1..MAX) OF [1] IMPLICIT
// KeyAgreeRecipientInfo, encryptedContentInfo SEQUENCE { contentType OBJECT IDENTIFIER,
// contentEncryptionAlgorithm AlgorithmIdentifier, encryptedContent [0] IMPLICIT OCTET STRING
// OPTIONAL }, unprotectedAttrs [1] IMPLICIT SET OF Attribute OPTIONAL }. Version, originator
// information and unprotected attributes are read and written back only. Without a recipient
// the structure does not encode or decode (E_SIZE_CONSTRAINT); recipients of another kind do not
// decode (E_BAD_VALUE).
struct IEnvelopedData : IUnknown {
  virtual uint32_t QVX_CALL GetRecipientCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRecipient(int32_t index, IKeyAgreeRecipientInfo** out) = 0;
  // A KeyAgreeRecipientInfo (E_INVALID_ARG otherwise, and it is left as it was); it is tagged [1]
  // and appended.
  virtual uint32_t QVX_CALL AddRecipient(IUnknown* recipient) = 0;
  virtual uint32_t QVX_CALL RemoveRecipient(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllRecipients() = 0;
  virtual uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentType(const char* text) = 0;
  virtual uint32_t QVX_CALL GetContentEncryptionAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetContentEncryptionAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL IsEncryptedContentPresent(int32_t* out) = 0;
  // The octets held, also after RemoveEncryptedContent (two-pass).
  virtual uint32_t QVX_CALL GetEncryptedContent(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetEncryptedContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetEncryptedContentInto(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL SetEncryptedContent(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL SetEncryptedContentFrom(IUnknown* element) = 0;
  // The encrypted content travels separately: the octets stay but are not written.
  virtual uint32_t QVX_CALL RemoveEncryptedContent() = 0;
};

// IID_ENVELOPED_MESSAGE, EnvelopedMessage, key 0x1313: an EnvelopedData that the host encrypts
// and decrypts. IID_ENVELOPED_DATA gives the embedded IEnvelopedData. The encoding is the
// EnvelopedData itself; a file of enveloped data is its ContentInfo (IContentInfoDocument,
// content type 1.2.840.113549.1.7.3).
//
// What this library writes: content encryption 1.3.6.1.4.1.99999.1.1.1.3 with Octets8Parameters
// (the host's 8-octet initialisation value); per recipient an 8-octet ukm, key encryption
// 1.3.6.1.4.1.99999.1.1.1.2 with PasswordProtectionParameters (the host's 4-octet key-wrap value
// and an empty second value) and a 32-octet wrapped key. Decryption accepts exactly these: other
// algorithm texts, ukm or key lengths are E_BAD_VALUE (messages of other programs are read, not
// decrypted). Public keys handed to the host are 76-octet public records.
//
// Encrypt or BeginEncrypt starts an encryption: a new content key, from the host, and a message
// whose recipients are replaced by none. AddRecipient wraps that key for one recipient at a
// time until EndRecipients; before, after, or after a failed start it answers E_UNKNOWN_TYPE.
// One stream is open at a time, encrypting (BeginEncrypt) or decrypting (BeginDecrypt); the
// update and end operations of the other kind, or with none open, answer E_UNKNOWN_TYPE, and a
// failed update ends the stream. A Begin, an Encrypt or a decode while a stream is open ends it
// first, without a result. Content keys and key records are wiped as soon as they are done with.
struct IEnvelopedMessage : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // Octets after the first complete encoding are ignored. Ends any encryption or stream.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Encrypts the content with the key's cipher records (ISigningKey::GetCipherRecords): detached
  // 0 stores the ciphertext as encryptedContent; detached non-zero encrypts the caller's octets
  // in place and stores none. kind is kept for AddRecipient; the sender (issuer text, 20-octet
  // serial) becomes each entry's originator, and the public record, when usePublicRecord is
  // set, is handed to the host's key wrapping.
  virtual uint32_t QVX_CALL Encrypt(const Blob* content, int32_t detached, const char* contentType,
                                    const uint8_t* publicRecord, int32_t usePublicRecord, int32_t kind,
                                    ISigningKey* key, const char16_t* senderIssuer, const uint8_t* senderSerial) = 0;
  // As Encrypt, the content then given to EncryptUpdate in pieces and encrypted in place; it is
  // never stored.
  virtual uint32_t QVX_CALL BeginEncrypt(const char* contentType, const uint8_t* publicRecord, int32_t usePublicRecord,
                                         int32_t kind, ISigningKey* key, const char16_t* senderIssuer,
                                         const uint8_t* senderSerial) = 0;
  virtual uint32_t QVX_CALL EncryptUpdate(const Blob* data) = 0;
  virtual uint32_t QVX_CALL EncryptEnd() = 0;
  // A new recipient entry for the recipient's public record (76 octets) and identity. A kind
  // other than the encryption's: E_INVALID_ARG. Nothing is added unless every step succeeded.
  virtual uint32_t QVX_CALL AddRecipient(const uint8_t* recipientPublicKey, int32_t kind,
                                         const char16_t* recipientIssuer, const uint8_t* recipientSerial) = 0;
  // Ends the recipients of the encryption: the content key is wiped.
  virtual uint32_t QVX_CALL EndRecipients() = 0;
  // Decrypts for the key whose certificate is (ownIssuer, ownSerial), with the sender's public
  // record. A message holding the encrypted content hands the plaintext out in a new blob in
  // content; otherwise the caller's content octets are decrypted in place. No entry names the
  // identity: E_NOT_FOUND; a key the host cannot unwrap, or content it cannot decrypt:
  // E_HOST_FAILED. On failure the caller's blob is left as it came (a plaintext buffer made here
  // is wiped and freed). On success the content type goes to contentTypeOut as GetContentType
  // gives it (contentTypeLength null: not asked for; contentTypeOut null: measured). flag is
  // not used.
  virtual uint32_t QVX_CALL Decrypt(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                    const char16_t* ownIssuer, const uint8_t* ownSerial,
                                    const uint8_t* senderPublicKey, int32_t flag, Blob* content, char* contentTypeOut,
                                    uint32_t* contentTypeLength) = 0;
  // As Decrypt, the content then given to DecryptUpdate in pieces and decrypted in place.
  virtual uint32_t QVX_CALL BeginDecrypt(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                         const char16_t* ownIssuer, const uint8_t* ownSerial,
                                         const uint8_t* senderPublicKey, int32_t flag, char* contentTypeOut,
                                         uint32_t* contentTypeLength) = 0;
  virtual uint32_t QVX_CALL DecryptUpdate(const Blob* data) = 0;
  virtual uint32_t QVX_CALL DecryptEnd() = 0;
  virtual uint32_t QVX_CALL GetRecipientCount(int32_t* out) = 0;
  // Entry index (E_INVALID_ARG outside 0..count-1): the recipient its first key names, then
  // the originator, each as IMessageSigner::GetSignerId (issuer text measured when its out is
  // null; the serial as 20 octets when its out is given). Null sender arguments skip the
  // originator; one not named by issuer and serial answers E_NOT_FOUND after the recipient
  // was written.
  virtual uint32_t QVX_CALL GetRecipientIdentity(int32_t index, char16_t* recipientIssuerOut,
                                                 int32_t* recipientIssuerLength, uint8_t* recipientSerialOut,
                                                 char16_t* senderIssuerOut, int32_t* senderIssuerLength,
                                                 uint8_t* senderSerialOut) = 0;
};

}  // namespace qvx

#endif

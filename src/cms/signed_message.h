// The signed message as a host handles it: signed data whose certificates are
// CertificateDocument and whose signers are MessageSigner objects, with signing and
// verification through the host in one call or as a stream, signers found by issuer and
// serial, and their attributes and time-stamp tokens.
//
// Signing uses the building blocks of the one signing path (documents/signing.h): key records
// (wiped), the key's bit length (1..608), the host digest and signature. A signer is complete
// before it joins the message in one call; a stream's signer joins at BeginSign (so that its
// attributes can be set) and leaves again when the stream fails or is ended without a result.
#ifndef QVX_CMS_SIGNED_MESSAGE_H
#define QVX_CMS_SIGNED_MESSAGE_H

#include <memory>

#include "cms/signed_data.h"
#include "cms/signer_info.h"
#include "documents/certificate_document.h"
#include "documents/signing.h"
#include "quorvex/cms.h"

namespace qvx {

// The digest algorithm signing writes and verification accepts.
constexpr const char kGost34311Oid[] = "1.2.804.2.1.1.1.1.2.1";

class SignedMessage;
using SignedMessageInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<CertificateAddView<SignedMessage, ISignedMessage, IID_CERTIFICATE>, IID_SIGNED_MESSAGE,
                      IID_SIGNED_MESSAGE_2, IID_SIGNED_MESSAGE_3>,
               Answer<CertificateAddView<SignedMessage, ISignedData>, IID_SIGNED_DATA>>;

// The per-signer attribute slots of ISignedMessage for one set (Kind: Signed or Unsigned): the
// signer found by issuer and serial, then its IMessageSigner operation.
#define QVX_SIGNED_MESSAGE_SIGNER_SLOTS(Kind)                                                                 \
  uint32_t QVX_CALL GetSigner##Kind##AttributeCount(const char16_t* issuer, const uint8_t* serial, int32_t* out) \
      override {                                                                                              \
    return WithSigner(issuer, serial, [&](MessageSigner& s) { return s.Get##Kind##AttributeCount(out); });    \
  }                                                                                                           \
  uint32_t QVX_CALL GetSigner##Kind##Attribute(const char16_t* issuer, const uint8_t* serial, int32_t index,  \
                                               IAttributeDocument** out) override {                          \
    return WithSigner(issuer, serial, [&](MessageSigner& s) { return s.Get##Kind##Attribute(index, out); });  \
  }                                                                                                           \
  uint32_t QVX_CALL GetSigner##Kind##AttributeById(const char16_t* issuer, const uint8_t* serial, uint32_t id, \
                                                   int32_t occurrence, IAttributeDocument** out) override {   \
    return WithSigner(issuer, serial,                                                                         \
                      [&](MessageSigner& s) { return s.Get##Kind##AttributeById(id, occurrence, out); });     \
  }                                                                                                           \
  uint32_t QVX_CALL GetSigner##Kind##AttributeByType(const char16_t* issuer, const uint8_t* serial,           \
                                                     const char* typeText, int32_t occurrence,                \
                                                     IAttributeDocument** out) override {                    \
    return WithSigner(issuer, serial,                                                                         \
                      [&](MessageSigner& s) { return s.Get##Kind##AttributeByType(typeText, occurrence, out); }); \
  }                                                                                                           \
  uint32_t QVX_CALL CountSigner##Kind##AttributesById(const char16_t* issuer, const uint8_t* serial, uint32_t id, \
                                                      int32_t* out) override {                               \
    return WithSigner(issuer, serial, [&](MessageSigner& s) { return s.Count##Kind##AttributesById(id, out); }); \
  }                                                                                                           \
  uint32_t QVX_CALL CountSigner##Kind##AttributesOfType(const char16_t* issuer, const uint8_t* serial,        \
                                                        const char* typeText, int32_t* out) override {       \
    return WithSigner(issuer, serial,                                                                         \
                      [&](MessageSigner& s) { return s.Count##Kind##AttributesOfType(typeText, out); });      \
  }                                                                                                           \
  uint32_t QVX_CALL FindSigner##Kind##AttributeById(const char16_t* issuer, const uint8_t* serial, uint32_t id, \
                                                    int32_t occurrence, int32_t* outIndex) override {        \
    return WithSigner(issuer, serial,                                                                         \
                      [&](MessageSigner& s) { return s.Find##Kind##AttributeById(id, occurrence, outIndex); }); \
  }                                                                                                           \
  uint32_t QVX_CALL FindSigner##Kind##Attribute(const char16_t* issuer, const uint8_t* serial,                \
                                                const char* typeText, int32_t occurrence, int32_t* outIndex)  \
      override {                                                                                              \
    return WithSigner(issuer, serial,                                                                         \
                      [&](MessageSigner& s) { return s.Find##Kind##Attribute(typeText, occurrence, outIndex); }); \
  }                                                                                                           \
  uint32_t QVX_CALL AddSigner##Kind##Attribute(const char16_t* issuer, const uint8_t* serial,                 \
                                               IUnknown* attribute) override {                               \
    return WithSigner(issuer, serial, [&](MessageSigner& s) {                                                 \
      return s.Insert##Kind##AttributeItem(attribute, nullptr, IID_ATTRIBUTE);                                \
    });                                                                                                       \
  }                                                                                                           \
  uint32_t QVX_CALL RemoveSigner##Kind##Attribute(const char16_t* issuer, const uint8_t* serial, int32_t index) \
      override {                                                                                              \
    return WithSigner(issuer, serial, [&](MessageSigner& s) { return s.Remove##Kind##Attribute(index); });    \
  }                                                                                                           \
  uint32_t QVX_CALL RemoveAllSigner##Kind##Attributes(const char16_t* issuer, const uint8_t* serial) override { \
    return WithSigner(issuer, serial, [&](MessageSigner& s) { return s.RemoveAll##Kind##Attributes(); });     \
  }

class SignedMessage : public SignedDataBase<SignedMessage, SignedMessageInterfaces, CertificateDocument, MessageSigner> {
 public:
  using Base = SignedDataBase<SignedMessage, SignedMessageInterfaces, CertificateDocument, MessageSigner>;
  QVX_SIGNED_DATA_ITEM_SLOTS

  SignedMessage();
  ~SignedMessage();

  // A decode replaces the message: an open stream ends first.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetCertificate(int32_t index, ICertificateDocument** out) override {
    return x509::ItemOut(certificates_, index, IID_CERTIFICATE_DOCUMENT, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL GetContent(Blob* blob) override;

  uint32_t QVX_CALL Sign(const Blob* content, int32_t detached, const char* contentType, const char16_t* issuer,
                         const uint8_t* serial, const uint8_t* publicRecord, int32_t usePublicRecord,
                         ISigningKey* key) override;
  uint32_t QVX_CALL BeginSign(const char* contentType, const char16_t* issuer, const uint8_t* serial,
                              const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override;
  uint32_t QVX_CALL UpdateDigest(const Blob* data) override;
  uint32_t QVX_CALL FinishSign() override;
  uint32_t QVX_CALL GetSignerSignature(const char16_t* issuer, const uint8_t* serial, uint8_t* out,
                                       uint32_t* outLength) override;
  uint32_t QVX_CALL HasSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, int32_t* out) override;
  uint32_t QVX_CALL GetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, Blob* blob) override;
  uint32_t QVX_CALL SetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, const Blob* token) override;
  uint32_t QVX_CALL HasSignerTimeReference(const char16_t* issuer, const uint8_t* serial, int32_t* out) override;
  uint32_t QVX_CALL GetSignerTimeReference(const char16_t* issuer, const uint8_t* serial, void** out) override;
  uint32_t QVX_CALL SetSignerTimeReference(const char16_t* issuer, const uint8_t* serial, IUnknown* value) override;
  uint32_t QVX_CALL Verify(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord, int32_t flag,
                           ISigningKey* key, const Blob* content) override;
  uint32_t QVX_CALL BeginVerify(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                int32_t flag, ISigningKey* key) override;
  uint32_t QVX_CALL UpdateVerifyDigest(const Blob* data) override { return UpdateDigest(data); }
  uint32_t QVX_CALL FinishVerify() override;
  uint32_t QVX_CALL GetSignerId(int32_t index, char16_t* issuerOut, int32_t* issuerLength, uint8_t* serialOut) override;
  QVX_SIGNED_MESSAGE_SIGNER_SLOTS(Signed)
  QVX_SIGNED_MESSAGE_SIGNER_SLOTS(Unsigned)
  uint32_t QVX_CALL SignHash(const uint8_t* digest, const char* contentType, const char16_t* issuer,
                             const uint8_t* serial, const uint8_t* publicRecord, int32_t usePublicRecord,
                             ISigningKey* key) override;
  uint32_t QVX_CALL VerifyHash(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                               int32_t flag, ISigningKey* key, const uint8_t* digest) override;

  // The signer named by issuer text and 20-octet serial among all signers, with a reference:
  // no signer or none that matches, E_INVALID_ARG. With streamFirst, the signer of an open
  // signing stream is asked first, so that its attributes can be set when an earlier signer
  // of the message has the same identity.
  uint32_t FindSigner(const char16_t* issuer, const uint8_t* serial, Ref<IElement>* out, MessageSigner** outSigner,
                      bool streamFirst = false);

  struct Stream;

 private:
  template <class Call>
  uint32_t WithSigner(const char16_t* issuer, const uint8_t* serial, Call call) {
    Ref<IElement> held;
    MessageSigner* signer = nullptr;
    uint32_t rc = FindSigner(issuer, serial, &held, &signer, true);
    return rc != E_OK ? rc : call(*signer);
  }
  // Ends the open stream without a result: a signing stream's signer leaves the message.
  void EndStream();
  // The index of a signer in signerInfos, or -1; Withdraw takes it out when it is there.
  int32_t SignerIndex(IElement* signer) const;
  void Withdraw(IElement* signer);
  // The checks and the host verification shared by the three ways in: the signed attributes
  // against the content digest, the digest the signature covers, the signature.
  uint32_t VerifySigner(MessageSigner& signer, const uint8_t contentDigest[DIGEST_SIZE],
                        const signing::KeyRecords& records, const uint8_t* publicRecord);

  std::unique_ptr<Stream> stream_;
};

}  // namespace qvx

#endif

// EnvelopedData ::= SEQUENCE {
//   version INTEGER, originatorInfo OriginatorInfo OPTIONAL,
//   recipientInfos SET SIZE (1..MAX) OF [1] IMPLICIT KeyAgreeRecipientInfo,
//   encryptedContentInfo SEQUENCE { contentType OBJECT IDENTIFIER,
//     contentEncryptionAlgorithm AlgorithmIdentifier, encryptedContent [0] IMPLICIT OCTET STRING OPTIONAL },
//   unprotectedAttrs [1] IMPLICIT SET OF Attribute OPTIONAL }
// KeyAgreeRecipientInfo ::= SEQUENCE { version INTEGER, originator [0] EXPLICIT CHOICE {
//     issuerAndSerialNumber IssuerAndSerialNumber, subjectKeyIdentifier [0] IMPLICIT OCTET STRING,
//     originatorKey [1] IMPLICIT OriginatorPublicKey },
//   ukm [1] EXPLICIT OCTET STRING OPTIONAL, keyEncryptionAlgorithm AlgorithmIdentifier,
//   recipientEncryptedKeys SEQUENCE OF RecipientEncryptedKey }
// RecipientEncryptedKey ::= SEQUENCE { rid IssuerAndSerialNumber, encryptedKey OCTET STRING }
//
// Only key-agreement recipients exist here. This library names its originators by issuer and
// serial number; the other two forms are what national messages of other programs carry, and
// are read and written back as they came. originatorInfo is kept as read, untagged (the form
// this library's format names) or [0] IMPLICIT (RFC 5652's).
#ifndef QVX_CMS_ENVELOPED_DATA_H
#define QVX_CMS_ENVELOPED_DATA_H

#include <memory>

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "cms/signer_info.h"
#include "quorvex/enveloped.h"
#include "x509/algorithm_identifier.h"
#include "x509/attribute.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {

// The content type of enveloped data.
constexpr const char kEnvelopedDataOid[] = "1.2.840.113549.1.7.3";

// One of the three ways an entry can name its originator: the key itself, as an algorithm followed
// by the key's bits. The order of the Component calls is the order of the fields in the encoding.
class OriginatorPublicKey
    : public Structure<OriginatorPublicKey,
                       Interfaces<E_NO_INTERFACE, Answer<IOriginatorPublicKey, IID_ORIGINATOR_PUBLIC_KEY>>> {
 public:
  OriginatorPublicKey() {
    Component(algorithm_);
    Component(publicKey_);
    // Names the class a decode creates for the empty slot. The 0 means no tag of its own, in
    // contrast to the ImplicitTag words used elsewhere here.
    algorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  }

  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    // The slot is emptied first so that the read fills a new algorithm object; one handed in
    // through SetAlgorithm is not written over.
    algorithm_.SetElement(nullptr);
    return DecodeElement(data, available, outConsumed);
  }
  uint32_t QVX_CALL GetAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(algorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetAlgorithm(IUnknown* algorithm) override;
  uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount) override {
    return publicKey_.GetBits(out, outBitCount);
  }
  uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) override {
    // A null pointer is accepted just with a count of 0, which sets an empty key. The length here
    // counts bits, not octets.
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return publicKey_.SetBits(data, bitCount);
  }

 private:
  Member<DeferredElement> algorithm_;
  Member<OctetsOrBits> publicKey_;
};

// OriginatorInfo ::= SEQUENCE { certs ANY OPTIONAL, crls ANY OPTIONAL }: the two parts are kept
// as read (a SEQUENCE whose two slots hold ANY).
class OriginatorInfo : public ComponentsObject<OriginatorInfo, SequenceCodec,
                                               Interfaces<E_NO_INTERFACE, Answer<IComponents, IID_SEQUENCE>>> {
 public:
  OriginatorInfo();
};

// Pairs a recipient's certificate identity with the content key wrapped for that recipient. The
// length of the key is not tested here; EnvelopedMessage refuses one that is not 32 octets when it
// unwraps.
class RecipientEncryptedKey
    : public Structure<RecipientEncryptedKey,
                       Interfaces<E_NO_INTERFACE, Answer<IRecipientEncryptedKey, IID_RECIPIENT_ENCRYPTED_KEY>>> {
 public:
  RecipientEncryptedKey() {
    Component(rid_);
    Component(encryptedKey_);
  }

  uint32_t QVX_CALL GetRecipientId(IIssuerAndSerialNumber** out) override {
    return Give(rid_, IID_ISSUER_AND_SERIAL_NUMBER, out);
  }
  uint32_t QVX_CALL GetEncryptedKey(uint8_t* out, uint32_t* outLength) override {
    return encryptedKey_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL SetEncryptedKey(const uint8_t* data, uint32_t length) override {
    return encryptedKey_.SetBytes(data, length);
  }

  // Direct access for code inside the library, without a reference being counted: AddRecipient
  // writes the identity through it and FindRecipient compares against it. The reference is good as
  // long as this object lives.
  IssuerAndSerialNumber& rid() { return rid_; }
  const Octets& encryptedKey() const { return encryptedKey_.octets(); }

 private:
  Member<IssuerAndSerialNumber> rid_;
  Member<AsnOctetString> encryptedKey_;
};

// One entry of the recipient list. Its originator, ukm and key-encryption algorithm are shared by
// the keys in its list, so keys wrapped with a different ukm need entries of their own. Entries
// written by EnvelopedMessage hold one key, while entries read from elsewhere may hold several,
// which is why there are both single-key and indexed methods.
class KeyAgreeRecipientInfo
    : public Structure<KeyAgreeRecipientInfo,
                       Interfaces<E_NO_INTERFACE, Answer<IKeyAgreeRecipientInfo, IID_KEY_AGREE_RECIPIENT_INFO>>> {
 public:
  KeyAgreeRecipientInfo();

  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;

  uint32_t QVX_CALL GetOriginator(IIssuerAndSerialNumber** out) override;
  uint32_t QVX_CALL GetUkm(uint8_t* out, uint32_t* outLength) override {
    // The presence test matters because the octets alone cannot tell an absent ukm from an empty
    // one: Decode leaves an absent ukm with zero octets.
    return IfPresent(ukm_.element(), [&] { return ukm_.GetBytes(out, outLength); });
  }
  uint32_t QVX_CALL SetUkm(const uint8_t* data, uint32_t length) override {
    // Setting the bytes and marking the component go together; bytes without the mark would be
    // held while HasUkm still answered false.
    return MarkIfSet(ukm_.element(), [&] { return ukm_.SetBytes(data, length); });
  }
  uint32_t QVX_CALL RemoveUkm() override { return Remove(ukm_.element()); }
  uint32_t QVX_CALL GetKeyEncryptionAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(keyEncryptionAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetKeyEncryptionAlgorithm(IUnknown* algorithm) override;
  uint32_t QVX_CALL GetRecipientEncryptedKey(IRecipientEncryptedKey** out) override {
    // The single-key view of the list. SetRecipientEncryptedKey leaves one key at index 0, so for
    // such an entry this is the whole list; for an entry that was read, the count and the indexed
    // getter show the rest.
    return GetRecipientEncryptedKeyAt(0, out);
  }
  uint32_t QVX_CALL SetRecipientEncryptedKey(IUnknown* key) override;
  uint32_t QVX_CALL RemoveRecipientEncryptedKeys() override { return recipientEncryptedKeys_.ClearItems(); }
  uint32_t QVX_CALL GetOriginatorForm(int32_t* out) override;
  uint32_t QVX_CALL GetOriginatorKey(IOriginatorPublicKey** out) override;
  uint32_t QVX_CALL GetOriginatorKeyIdentifier(uint8_t* out, uint32_t* outLength) override;
  uint32_t QVX_CALL GetRecipientEncryptedKeyCount(int32_t* out) override {
    return x509::CountOut(recipientEncryptedKeys_, out);
  }
  uint32_t QVX_CALL GetRecipientEncryptedKeyAt(int32_t index, IRecipientEncryptedKey** out) override {
    return x509::ItemOut(recipientEncryptedKeys_, index, IID_RECIPIENT_ENCRYPTED_KEY, reinterpret_cast<void**>(out));
  }

  // The originator named by issuer and serial number, or null for the other forms.
  IssuerAndSerialNumber* OriginatorIdentity();
  const CollectionCodec& keys() const { return recipientEncryptedKeys_; }
  RecipientEncryptedKey* KeyAt(int32_t index) const;
  // Gives empty octets for an absent ukm after a decode, so ask HasUkm first where the difference
  // counts, as Unwrap does.
  const Octets& ukm() const { return ukm_.octets(); }
  // The cast is there to reach element() from a const method; the presence is read and nothing is
  // changed.
  bool HasUkm() const { return IsPresent(const_cast<Member<AsnOctetString>&>(ukm_).element()); }

 private:
  // These values are positions, not tags: they follow the order in which the constructor adds the
  // alternatives. Changing one order without the other would make the static casts in the getters
  // wrong.
  enum Alternative : int32_t { kIssuerAndSerialNumber = 0, kKeyIdentifier = 1, kPublicKey = 2 };

  Member<AsnInteger> version_;
  // Holds one of the three forms together with the index of the one selected. The whole choice
  // sits inside an explicit [0].
  Member<AsnChoice> originator_;
  Member<AsnOctetString> ukm_;
  // Empty until SetKeyEncryptionAlgorithm or a decode fills it; unlike version and originator, it
  // gets no starting value in the constructor.
  Member<DeferredElement> keyEncryptionAlgorithm_;
  Member<AsnSequenceOf> recipientEncryptedKeys_;
};

// The fields of EnvelopedData and their plain accessors, with no cryptography: the content key,
// the wrapping and the ciphertext are made by the caller or by EnvelopedMessage. Self and Map are
// parameters so that classes which answer different interfaces can share this layout.
template <class Self, class Map>
class EnvelopedDataBase : public Structure<Self, Map> {
 public:
  EnvelopedDataBase() {
    this->Component(version_);
    // Absent at first, and there is no setter for it here, so it appears in an encoding when a
    // decode has found it.
    this->Component(originatorInfo_, 0, kAbsent);
    this->Component(recipientInfos_);
    this->Component(encryptedContentInfo_);
    // ComponentOf places the next three fields inside the nested sequence. They stay direct
    // members of this class, so the accessors reach them without going through
    // encryptedContentInfo_.
    this->ComponentOf(encryptedContentInfo_, contentType_);
    this->ComponentOf(encryptedContentInfo_, contentEncryptionAlgorithm_);
    // Absent means detached: the message then describes how the content was encrypted, while the
    // ciphertext travels separately.
    this->ComponentOf(encryptedContentInfo_, encryptedContent_, ImplicitTag(0), kAbsent);
    this->Component(unprotectedAttrs_, ImplicitTag(1), kAbsent);
    version_.SetValue(0);
    // The same class is registered twice because the two accepted forms differ just in their tag.
    // The selected index records which form was read, so that it can be written back the same way.
    if (originatorInfo_.AddAlternativeKind(&Create<OriginatorInfo>, 0) != E_OK ||
        originatorInfo_.AddAlternativeKind(&Create<OriginatorInfo>, ImplicitTag(0)) != E_OK) {
      throw QvxException{E_NO_MEMORY};
    }
    recipientInfos_.SetItemKind(&Create<KeyAgreeRecipientInfo>, ImplicitTag(1));
    // The lower bound of SIZE (1..MAX). A new object has 0 recipients and falls short of it until
    // the first AddRecipient.
    recipientInfos_.minSize = 1;
    contentEncryptionAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    unprotectedAttrs_.SetItemKind(&Create<Attribute>, 0);
  }

  // The algorithm is read into a new object (one a caller set stays the caller's); what the
  // input does not hold is dropped, so a structure decoded again never writes parts of what it
  // held before.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    contentEncryptionAlgorithm_.SetElement(nullptr);
    // The result is held back until both clean-ups below are done, so they run after a failed read
    // as well.
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    if (!this->IsPresent(originatorInfo_.element())) originatorInfo_.Select(nullptr);
    if (!this->IsPresent(encryptedContent_.element())) encryptedContent_.SetBytes(nullptr, 0);
    return rc;
  }

  uint32_t QVX_CALL GetRecipientCount(int32_t* out) override { return x509::CountOut(recipientInfos_, out); }
  uint32_t QVX_CALL GetRecipient(int32_t index, IKeyAgreeRecipientInfo** out) override {
    return x509::ItemOut(recipientInfos_, index, IID_KEY_AGREE_RECIPIENT_INFO, reinterpret_cast<void**>(out));
  }
  // The type is checked before the tag word is set: a refused element is left as it was.
  uint32_t QVX_CALL AddRecipient(IUnknown* recipient) override {
    Ref<IElement> element;
    uint32_t rc = x509::ElementOf(recipient, &element);
    if (rc != E_OK) return rc;
    if (x509::InstanceOf<KeyAgreeRecipientInfo>(element.get()) == nullptr) return E_INVALID_ARG;
    // An entry made on its own does not yet carry the [1] that items of this set have, so it takes
    // the list's tag word before it is inserted.
    rc = element->SetTag(recipientInfos_.ItemTag());
    // Inserting at the current count appends: with 2 recipients held, the new one gets index 2.
    return rc != E_OK ? rc : recipientInfos_.InsertChecked(element.get(), recipientInfos_.ItemCount());
  }
  uint32_t QVX_CALL RemoveRecipient(int32_t index) override { return recipientInfos_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllRecipients() override { return recipientInfos_.ClearItems(); }
  uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) override { return contentType_.GetText(out, outLength); }
  uint32_t QVX_CALL SetContentType(const char* text) override { return contentType_.SetText(text); }
  uint32_t QVX_CALL GetContentEncryptionAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(contentEncryptionAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetContentEncryptionAlgorithm(IUnknown* algorithm) override {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    // The held algorithm is replaced after the new one has been accepted, so a refused object
    // leaves the message as it was.
    if (rc == E_OK) contentEncryptionAlgorithm_.SetElement(element.get());
    return rc;
  }
  uint32_t QVX_CALL IsEncryptedContentPresent(int32_t* out) override {
    // Tells a detached message from one whose ciphertext is present but empty, which the length
    // from GetEncryptedContent cannot do.
    return this->PresenceOut(encryptedContent_.element(), out);
  }
  uint32_t QVX_CALL GetEncryptedContent(uint8_t* out, uint32_t* outLength) override {
    // Reads the octets with no presence test, unlike GetUkm.
    return encryptedContent_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL GetEncryptedContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return encryptedContent_.GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetEncryptedContentInto(IUnknown* element) override {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    // The caller's own element receives the decoded octets, so its class decides what is accepted.
    return rc != E_OK ? rc : encryptedContent_.DecodeInto(view.get());
  }
  uint32_t QVX_CALL SetEncryptedContent(const uint8_t* data, uint32_t length) override {
    return this->MarkIfSet(encryptedContent_.element(), [&] { return encryptedContent_.SetBytes(data, length); });
  }
  uint32_t QVX_CALL SetEncryptedContentFrom(IUnknown* element) override {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    if (rc != E_OK) return rc;
    return this->MarkIfSet(encryptedContent_.element(), [&] { return encryptedContent_.SetFrom(view.get()); });
  }
  uint32_t QVX_CALL RemoveEncryptedContent() override { return this->Remove(encryptedContent_.element()); }

 protected:
  // Presence, not length, is what Decrypt goes by when it chooses between the ciphertext in the
  // message and the one in the caller's blob.
  bool HasEncryptedContent() const {
    return this->IsPresent(const_cast<Member<AsnOctetString>&>(encryptedContent_).element());
  }

  Member<AsnInteger> version_;
  Member<AsnChoice> originatorInfo_;
  Member<AsnSetOf> recipientInfos_;
  // Just the container: its three fields are the members that follow, tied to it by ComponentOf.
  Member<AsnSequence> encryptedContentInfo_;
  Member<AsnObjectIdentifier> contentType_;
  Member<DeferredElement> contentEncryptionAlgorithm_;
  Member<AsnOctetString> encryptedContent_;
  Member<AsnSetOf> unprotectedAttrs_;
};

// The plain structure under its own interface, with nothing added to the base.
class EnvelopedData
    : public EnvelopedDataBase<EnvelopedData, Interfaces<E_NO_INTERFACE, Answer<IEnvelopedData, IID_ENVELOPED_DATA>>> {};

}  // namespace qvx

#endif

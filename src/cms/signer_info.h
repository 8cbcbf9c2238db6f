// IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }
// SignerInfo ::= SEQUENCE { version INTEGER, sid IssuerAndSerialNumber,
//   digestAlgorithm AlgorithmIdentifier, signedAttrs [0] Attributes OPTIONAL,
//   signatureAlgorithm AlgorithmIdentifier, signature OCTET STRING, unsignedAttrs [1] Attributes OPTIONAL }
//
// The attribute sets are written when they hold an attribute, in one of two forms: [n]
// EXPLICIT around a complete SET, this library's own, or [n] IMPLICIT SET OF, RFC 5652's (and
// every national file's). A decode reads either and keeps what it read. SignerInfo holds
// Attribute items; MessageSigner, the signer of a SignedMessage, holds AttributeDocument items and
// adds its identity as text, attributes by registry id, the contentType and messageDigest
// shortcuts and the digest of its signed attributes.
#ifndef QVX_CMS_SIGNER_INFO_H
#define QVX_CMS_SIGNER_INFO_H

#include <memory>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/octets.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "documents/attribute_shortcuts.h"
#include "quorvex/cms.h"
#include "x509/algorithm_identifier.h"
#include "x509/attribute.h"
#include "x509/attribute_lookup.h"
#include "x509/insert_views.h"
#include "x509/name.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {

class IssuerAndSerialNumber
    : public Structure<IssuerAndSerialNumber,
                       Interfaces<E_NO_INTERFACE, Answer<IIssuerAndSerialNumber, IID_ISSUER_AND_SERIAL_NUMBER>>> {
 public:
  IssuerAndSerialNumber() {
    Component(issuer_);
    Component(serialNumber_);
  }

  uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) override { return issuer_.GetText(out, outLength); }
  uint32_t QVX_CALL SetIssuer(const char16_t* text) override { return issuer_.SetText(text); }
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return serialNumber_.GetBytes(out, outLength, width);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    return serialNumber_.SetBytes(data, length);
  }

 private:
  Member<Name> issuer_;
  Member<AsnInteger> serialNumber_;
};

// One attribute set of a signer, tagged [0] or [1] in either form. The form is the element's
// tag word: EXPLICIT or IMPLICIT with the set's number.
class SignerAttributes
    : public CollectionObject<SignerAttributes, SetOfCodec,
                              Interfaces<E_INVALID_ARG, Answer<IBoundedCollection, IID_SET_OF, IID_SIZE_BOUNDED>>> {
 public:
  int32_t Form() const { return (tag() & TAG_EXPLICIT) != 0 ? ATTRIBUTE_FORM_EXPLICIT : ATTRIBUTE_FORM_IMPLICIT; }
  void SetForm(int32_t form) {
    uint32_t number = tag() & 0x1F;
    AssignTag(form == ATTRIBUTE_FORM_EXPLICIT ? ExplicitTag(number) : ImplicitTag(number));
  }
  // The form is told by the first octet inside the [n] header: a SET (31) is the explicit form,
  // anything else (the attributes' SEQUENCEs, or nothing) the implicit one. A decode that fails
  // keeps the form the set had.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;
};

// The octets a signature over these signed attributes covers: the explicit form's whole
// encoding, A0 header included; the implicit form's encoding with 31 in place of A0 (RFC 5652
// section 5.4).
uint32_t SignedAttributesToDigest(SignerAttributes& set, Octets* out);

// One attribute set of a signer as the owner the attribute shortcuts act on.
struct AttributeSetOwner {
  CollectionCodec& set;
  const CollectionCodec& attributes() const { return set; }
  uint32_t InsertAttributeItem(IUnknown* attribute, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(set, attribute, index, requiredIid);
  }
  uint32_t RemoveAttribute(int32_t index) { return set.RemoveAt(index); }
};

QVX_ADD_VIEW(SignedAttributeAddView, AddSignedAttribute, InsertSignedAttributeItem)
QVX_ADD_VIEW(UnsignedAttributeAddView, AddUnsignedAttribute, InsertUnsignedAttributeItem)

// The list slots ISignerInfo shares by name and arguments with IMessageSigner for each
// attribute set (Kind: Signed or Unsigned; list: the set member), and the insert operation the
// add views reach.
#define QVX_SIGNER_INFO_ATTRIBUTE_SLOTS(Kind, list)                                                          \
  uint32_t QVX_CALL Get##Kind##AttributeCount(int32_t* out) override { return ::qvx::x509::CountOut(list, out); } \
  uint32_t QVX_CALL Count##Kind##AttributesOfType(const char* typeText, int32_t* outCount) override {       \
    return ::qvx::x509::CountAttributesByType(list, typeText, outCount);                                     \
  }                                                                                                          \
  uint32_t QVX_CALL Find##Kind##Attribute(const char* typeText, int32_t occurrence, int32_t* outIndex) override { \
    return ::qvx::x509::FindAttributeIndexByType(list, typeText, occurrence, outIndex);                      \
  }                                                                                                          \
  uint32_t Insert##Kind##AttributeItem(IUnknown* attribute, const int32_t* index, uint32_t requiredIid) {   \
    return ::qvx::x509::InsertItem(list, attribute, index, requiredIid);                                     \
  }                                                                                                          \
  uint32_t QVX_CALL Remove##Kind##Attribute(int32_t index) override { return list.RemoveAt(index); }         \
  uint32_t QVX_CALL RemoveAll##Kind##Attributes() override { return list.ClearItems(); }

// The slots of ISignerInfo that IMessageSigner names with other arguments: the identity object
// and attribute items as IAttribute. Each signer class lists them beside its own slots.
#define QVX_SIGNER_INFO_ITEM_SLOTS                                                                           \
  uint32_t QVX_CALL GetSignerId(IIssuerAndSerialNumber** out) override {                                    \
    return Give(sid_, IID_ISSUER_AND_SERIAL_NUMBER, out);                                                    \
  }                                                                                                          \
  QVX_SIGNER_INFO_ITEM_SLOTS_OF(Signed, signedAttrs_)                                                        \
  QVX_SIGNER_INFO_ITEM_SLOTS_OF(Unsigned, unsignedAttrs_)
#define QVX_SIGNER_INFO_ITEM_SLOTS_OF(Kind, list)                                                            \
  uint32_t QVX_CALL Get##Kind##Attribute(int32_t index, IAttribute** out) override {                        \
    return ::qvx::x509::ItemOut(list, index, IID_ATTRIBUTE, reinterpret_cast<void**>(out));                  \
  }                                                                                                          \
  uint32_t QVX_CALL Get##Kind##AttributeByType(const char* typeText, int32_t occurrence, IAttribute** out) override { \
    return ::qvx::x509::GetAttributeByType(list, typeText, occurrence, IID_ATTRIBUTE, reinterpret_cast<void**>(out)); \
  }

// The slots IMessageSigner adds for each attribute set: items as AttributeDocument, by id and type.
#define QVX_MESSAGE_SIGNER_ATTRIBUTE_SLOTS(Kind, list)                                                       \
  uint32_t QVX_CALL Get##Kind##Attribute(int32_t index, IAttributeDocument** out) override {                \
    return ::qvx::attribute_shortcuts::AttributeAt(list, index, out);                                        \
  }                                                                                                          \
  uint32_t QVX_CALL Get##Kind##AttributeById(uint32_t id, int32_t occurrence, IAttributeDocument** out) override { \
    return ::qvx::attribute_shortcuts::GetById(list, id, occurrence, out);                                   \
  }                                                                                                          \
  uint32_t QVX_CALL Get##Kind##AttributeByType(const char* typeText, int32_t occurrence, IAttributeDocument** out) \
      override {                                                                                             \
    return ::qvx::attribute_shortcuts::GetByType(list, typeText, occurrence, out);                           \
  }                                                                                                          \
  uint32_t QVX_CALL Count##Kind##AttributesById(uint32_t id, int32_t* out) override {                       \
    return ::qvx::attribute_shortcuts::CountById(list, id, out);                                             \
  }                                                                                                          \
  uint32_t QVX_CALL Find##Kind##AttributeById(uint32_t id, int32_t occurrence, int32_t* outIndex) override { \
    return ::qvx::attribute_shortcuts::FindIndexById(list, id, occurrence, outIndex);                        \
  }

// The signer structure: ISignerInfo and ISignerAttributeForm over attribute items of class
// AttributeClass. Self is the concrete class and Map its interface map, which names ISignerInfo
// through SignedAttributeAddView and UnsignedAttributeAddView.
template <class Self, class Map, class AttributeClass>
class SignerInfoBase : public Structure<Self, Map> {
 public:
  SignerInfoBase() {
    this->Component(version_);
    this->Component(sid_);
    this->Component(digestAlgorithm_);
    this->Component(signedAttrs_, ExplicitTag(0), kWhenNonEmpty);
    this->Component(signatureAlgorithm_);
    this->Component(signature_);
    this->Component(unsignedAttrs_, ExplicitTag(1), kWhenNonEmpty);
    version_.SetValue(1);
    digestAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    signatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    signedAttrs_.SetItemKind(&Create<AttributeClass>, 0);
    unsignedAttrs_.SetItemKind(&Create<AttributeClass>, 0);
  }

  // The algorithm identifiers are read into new objects (one a caller set stays the caller's);
  // an attribute set the input does not hold is emptied, so a signer decoded again never writes
  // attributes of what it held before, and takes the form of the other set, or the preferred one.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    digestAlgorithm_.SetElement(nullptr);
    signatureAlgorithm_.SetElement(nullptr);
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    bool hasSigned = this->IsPresent(signedAttrs_.element());
    bool hasUnsigned = this->IsPresent(unsignedAttrs_.element());
    if (!hasSigned) signedAttrs_.ClearItems();
    if (!hasUnsigned) unsignedAttrs_.ClearItems();
    if (hasSigned && !hasUnsigned) unsignedAttrs_.SetForm(signedAttrs_.Form());
    if (hasUnsigned && !hasSigned) signedAttrs_.SetForm(unsignedAttrs_.Form());
    if (!hasSigned && !hasUnsigned) SetBothForms(preferredForm_);
    return rc;
  }

  // ISignerInfo, but for QVX_SIGNER_INFO_ITEM_SLOTS.
  uint32_t QVX_CALL GetDigestAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(digestAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetDigestAlgorithm(IUnknown* algorithm) override { return Hold(digestAlgorithm_, algorithm); }
  QVX_SIGNER_INFO_ATTRIBUTE_SLOTS(Signed, signedAttrs_)
  uint32_t QVX_CALL EncodeSignedAttributes(uint8_t* out, uint32_t* outLength) override {
    return signedAttrs_.Encode(out, outLength);
  }
  QVX_SIGNER_INFO_ATTRIBUTE_SLOTS(Unsigned, unsignedAttrs_)
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) override { return Hold(signatureAlgorithm_, algorithm); }
  uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outLength) override { return signature_.GetBytes(out, outLength); }
  uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t length) override { return signature_.SetBytes(data, length); }

  // ISignerAttributeForm.
  uint32_t QVX_CALL GetAttributeForm(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = signedAttrs_.Form();
    return E_OK;
  }
  uint32_t QVX_CALL SetAttributeForm(int32_t form) override {
    if (form != ATTRIBUTE_FORM_EXPLICIT && form != ATTRIBUTE_FORM_IMPLICIT) return E_INVALID_ARG;
    preferredForm_ = form;
    SetBothForms(form);
    return E_OK;
  }

  SignerAttributes& signedAttributes() { return signedAttrs_; }
  SignerAttributes& unsignedAttributes() { return unsignedAttrs_; }
  IssuerAndSerialNumber& sid() { return sid_; }
  const OctetStringCodec& signature() const { return signature_; }

 protected:
  // The deferred identifier holds the caller's AlgorithmIdentifier itself.
  static uint32_t Hold(DeferredElement& holder, IUnknown* algorithm) {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc == E_OK) holder.SetElement(element.get());
    return rc;
  }
  void SetBothForms(int32_t form) {
    signedAttrs_.SetForm(form);
    unsignedAttrs_.SetForm(form);
  }

  Member<AsnInteger> version_;
  Member<IssuerAndSerialNumber> sid_;
  Member<DeferredElement> digestAlgorithm_;
  Member<SignerAttributes> signedAttrs_;
  Member<DeferredElement> signatureAlgorithm_;
  Member<AsnOctetString> signature_;
  Member<SignerAttributes> unsignedAttrs_;
  int32_t preferredForm_ = ATTRIBUTE_FORM_EXPLICIT;
};

class SignerInfo;
using SignerInfoInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<SignedAttributeAddView<SignerInfo, UnsignedAttributeAddView<SignerInfo, ISignerInfo>>, IID_SIGNER_INFO>,
    Answer<ISignerAttributeForm, IID_SIGNER_ATTRIBUTE_FORM>>;

class SignerInfo : public SignerInfoBase<SignerInfo, SignerInfoInterfaces, Attribute> {
 public:
  QVX_SIGNER_INFO_ITEM_SLOTS
};

class MessageSigner;
using MessageSignerInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<SignedAttributeAddView<MessageSigner, UnsignedAttributeAddView<MessageSigner, IMessageSigner, IID_ATTRIBUTE>,
                                  IID_ATTRIBUTE>,
           IID_MESSAGE_SIGNER>,
    Answer<SignedAttributeAddView<MessageSigner, UnsignedAttributeAddView<MessageSigner, ISignerInfo>>, IID_SIGNER_INFO>,
    Answer<ISignerAttributeForm, IID_SIGNER_ATTRIBUTE_FORM>>;

// Slots IMessageSigner shares by name and arguments with ISignerInfo (counts, type searches,
// removals, algorithms, signature) are the signer structure's own operations.
class MessageSigner : public SignerInfoBase<MessageSigner, MessageSignerInterfaces, AttributeDocument> {
 public:
  QVX_SIGNER_INFO_ITEM_SLOTS
  // The issuer text (measured: issuerOut null gives the units to provide) and, when serialOut
  // is given, the serial number sign-extended to 20 octets (longer: E_INVALID_ARG).
  uint32_t QVX_CALL GetSignerId(char16_t* issuerOut, int32_t* issuerLength, uint8_t* serialOut) override;
  uint32_t QVX_CALL SetSignerId(const char16_t* issuer, const uint8_t* serial) override;
  QVX_MESSAGE_SIGNER_ATTRIBUTE_SLOTS(Signed, signedAttrs_)
  uint32_t QVX_CALL DigestSignedAttributes(const uint8_t* hashParameters, uint8_t* outDigest) override;
  QVX_MESSAGE_SIGNER_ATTRIBUTE_SLOTS(Unsigned, unsignedAttrs_)
  uint32_t QVX_CALL GetContentTypeAttribute(char* out, uint32_t* outLength) override;
  uint32_t QVX_CALL SetContentTypeAttribute(const char* text) override;
  uint32_t QVX_CALL RemoveContentTypeAttribute() override;
  uint32_t QVX_CALL GetMessageDigestAttribute(uint8_t* out, uint32_t* outLength) override;
  uint32_t QVX_CALL SetMessageDigestAttribute(const uint8_t* data, uint32_t length) override;
  uint32_t QVX_CALL RemoveMessageDigestAttribute() override;

  // The signer's identity compared with a caller's: the issuer text (read measured) and the
  // serial read as 20 octets. An identity that cannot be read so matches nothing; only a
  // failure to allocate is a code.
  uint32_t Matches(const char16_t* issuer, const uint8_t* serial, bool* outMatch);
};

// A caller's issuer text in the form identities are read in (the text form's order of
// attributes), so that any text naming an issuer finds it; a text that does not read as a name
// is compared as it came.
class IssuerTextForm {
 public:
  uint32_t Take(const char16_t* text);
  const char16_t* text() const { return text_; }

 private:
  std::unique_ptr<char16_t[]> canonical_;
  const char16_t* text_ = nullptr;
};

// Whether an identity is (issuer text in IssuerTextForm, 20-octet serial). An identity that
// cannot be read matches nothing; only a failure to allocate is a code.
uint32_t IdentityMatches(IssuerAndSerialNumber& identity, const char16_t* issuer, const uint8_t* serial,
                         bool* outMatch);

}  // namespace qvx

#endif

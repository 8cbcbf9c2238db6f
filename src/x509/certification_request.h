// CertificationRequest ::= SEQUENCE { certificationRequestInfo CertificationRequestInfo,
//                                     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
// CertificationRequestInfo ::= SEQUENCE {
//   version INTEGER, subject Name,
//   subjectPKInfo SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING },
//   attributes CHOICE { [0] IMPLICIT SET OF Attribute, [0] EXPLICIT SET OF Attribute } }
//
// Requests travel with their attributes in either form: [0] EXPLICIT (A0 len 31 len ...)
// beside version 0, or [0] IMPLICIT (A0 len ...) beside version 1. A decode keeps the form it
// read (the implicit one is tried first; the explicit content starts with a SET tag, which no
// attribute has), so a request re-encodes as it came. Nothing checks the version.
//
// The key and the signature, like a certificate's, are an OCTET STRING carried inside their
// BIT STRING, or plain bits when the request was signed with an international algorithm.
#ifndef QVX_X509_CERTIFICATION_REQUEST_H
#define QVX_X509_CERTIFICATION_REQUEST_H

#include "asn1/runtime/choice.h"
#include "asn1/types/asn_integer.h"
#include "quorvex/request.h"
#include "x509/attribute.h"
#include "x509/attribute_lookup.h"
#include "x509/name.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {

// The tag words of the two attribute forms.
constexpr TagWord kImplicitAttributes = ImplicitTag(0);
constexpr TagWord kExplicitAttributes = ExplicitTag(0);

// The request structure and ICertificationRequest. Self is the concrete class and Map its
// interface map, which names ICertificationRequest through AttributeAddView; AttributeSet is
// the class of the attribute collection (Attributes, or AttributeDocumentSet in the document).
template <class Self, class Map, class AttributeSet>
class CertificationRequestBase : public SignedStructure<Self, Map> {
 public:
  CertificationRequestBase() : SignedStructure<Self, Map>(OctetsOrBits::EmptyForm::kNoOctets) {
    auto& tbs = this->tbs_;
    this->ComponentOf(tbs, version_);
    this->ComponentOf(tbs, subject_);
    this->ComponentOf(tbs, publicKeyInfo_);
    this->ComponentOf(publicKeyInfo_, publicKeyAlgorithm_);
    this->ComponentOf(publicKeyInfo_, publicKey_);
    this->ComponentOf(tbs, attributes_);
    // The request names its signature algorithm once; the second holder stays unused.
    this->Adopt(this->tbsSignatureAlgorithm_);
    publicKeyAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    version_.SetValue(0);
    uint32_t rc = SetAttributesType(&Create<AttributeSet>);
    if (rc != E_OK) throw QvxException{rc};
  }

  // The key algorithm is read afresh, as the signature algorithm is. A decode that fails
  // inside the attributes leaves an empty explicit collection, so there always is one.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    Ref<IElement> spare;
    uint32_t rc = NewAttributes(kExplicitAttributes, &spare);
    if (rc != E_OK) return rc;
    publicKeyAlgorithm_.SetElement(nullptr);
    rc = SignedStructure<Self, Map>::Decode(data, available, outConsumed);
    if (attributes_.Selection() == nullptr) attributes_.Select(spare.get());
    return rc;
  }

  uint32_t QVX_CALL GetSubject(char16_t* out, int32_t* outLength) override { return subject_.GetText(out, outLength); }
  uint32_t QVX_CALL SetSubject(const char16_t* text) override { return subject_.SetText(text); }
  uint32_t QVX_CALL GetPublicKeyAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(publicKeyAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  // The object itself is held, not a copy.
  uint32_t QVX_CALL SetPublicKeyAlgorithm(IUnknown* algorithm) override {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc == E_OK) publicKeyAlgorithm_.SetElement(element.get());
    return rc;
  }
  uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount) override { return publicKey_.GetBits(out, outBitCount); }
  uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) override {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return publicKey_.SetBits(data, bitCount);
  }
  // Only items of the collection's item type are taken (Attribute, or AttributeDocument in a
  // document).
  QVX_ATTRIBUTE_LIST_SLOTS(attributes())

  // explicitForm: [0] EXPLICIT and version 0; otherwise [0] IMPLICIT and version 1. The
  // attributes are kept.
  uint32_t SetAttributesForm(bool explicitForm) {
    uint32_t rc = attributes_.Selection()->SetTag(explicitForm ? kExplicitAttributes : kImplicitAttributes);
    return rc != E_OK ? rc : version_.SetValue(explicitForm ? 0 : 1);
  }
  bool HasExplicitAttributes() const {
    TagWord tag = 0;
    return attributes_.Selection()->GetTag(&tag) == E_OK && tag == kExplicitAttributes;
  }
  // The selected collection; a request always has one.
  CollectionCodec& attributes() const { return *static_cast<AttributeSet*>(attributes_.Selection()); }
  bool HoldsPlainPublicKey() const { return publicKey_.HoldsPlainBits(); }

 private:
  uint32_t NewAttributes(TagWord tag, Ref<IElement>* out) {
    uint32_t rc = CreateElement(&Create<AttributeSet>, out->out());
    return rc != E_OK ? rc : (*out)->SetTag(tag);
  }
  // Both forms of the collection creator's class; a new empty collection in the explicit form.
  uint32_t SetAttributesType(CreatorFn creator) {
    attributes_.Select(nullptr);
    attributes_.ClearAlternativeKinds();
    uint32_t rc = attributes_.AddAlternativeKind(creator, kImplicitAttributes);
    if (rc == E_OK) rc = attributes_.AddAlternativeKind(creator, kExplicitAttributes);
    Ref<IElement> selected;
    if (rc == E_OK) rc = attributes_.SelectNew(1, selected.out());
    return rc;
  }

  Member<AsnInteger> version_;
  Member<Name> subject_;
  Member<AsnSequence> publicKeyInfo_;
  Member<DeferredElement> publicKeyAlgorithm_;
  Member<OctetsOrBits> publicKey_;
  Member<AsnChoice> attributes_;
};

class CertificationRequest
    : public CertificationRequestBase<
          CertificationRequest,
          Interfaces<E_NO_INTERFACE, Answer<AttributeAddView<CertificationRequest, ICertificationRequest>, IID_CERTIFICATION_REQUEST>>,
          Attributes> {};

}  // namespace qvx

#endif

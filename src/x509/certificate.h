// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate, signatureAlgorithm
//                            AlgorithmIdentifier, signatureValue BIT STRING }
// TBSCertificate ::= SEQUENCE {
//   version [0] EXPLICIT INTEGER (always 2: version 3), serialNumber INTEGER,
//   signature AlgorithmIdentifier, issuer Name,
//   validity SEQUENCE { notBefore UTCTime, notAfter UTCTime }, subject Name,
//   subjectPublicKeyInfo SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING },
//   issuerUniqueID [1] IMPLICIT BIT STRING OPTIONAL, subjectUniqueID [2] IMPLICIT BIT STRING OPTIONAL,
//   extensions [3] EXPLICIT SEQUENCE OF Extension OPTIONAL (written when it has an item) }
//
// The key, like the signature, is an OCTET STRING carried inside its BIT STRING.
#ifndef QVX_X509_CERTIFICATE_H
#define QVX_X509_CERTIFICATE_H

#include "asn1/runtime/collection.h"
#include "asn1/types/asn_time.h"
#include "x509/extension.h"
#include "x509/insert_views.h"
#include "x509/name.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {

// The certificate structure and ICertificate. Self is the concrete class and Map its
// interface map, which names ICertificate through ExtensionInsertView: the certificate
// document derives from this with its own identity and interfaces, and its slots of the same
// name share these operations.
template <class Self, class Map>
class CertificateBase : public SignedStructure<Self, Map> {
 public:
  CertificateBase() : SignedStructure<Self, Map>(OctetsOrBits::EmptyForm::kEmptyOctetString) {
    auto& tbs = this->tbs_;
    this->ComponentOf(tbs, version_, ExplicitTag(0));
    this->ComponentOf(tbs, serialNumber_);
    this->ComponentOf(tbs, this->tbsSignatureAlgorithm_);
    this->ComponentOf(tbs, issuer_);
    this->ComponentOf(tbs, validity_);
    this->ComponentOf(validity_, notBefore_);
    this->ComponentOf(validity_, notAfter_);
    this->ComponentOf(tbs, subject_);
    this->ComponentOf(tbs, publicKeyInfo_);
    this->ComponentOf(publicKeyInfo_, publicKeyAlgorithm_);
    this->ComponentOf(publicKeyInfo_, publicKey_);
    this->ComponentOf(tbs, issuerUniqueId_, ImplicitTag(1), kAbsent);
    this->ComponentOf(tbs, subjectUniqueId_, ImplicitTag(2), kAbsent);
    this->ComponentOf(tbs, extensions_, ExplicitTag(3), kWhenNonEmpty);
    publicKeyAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    extensions_.SetItemKind(&Create<Extension>, 0);
    version_.SetValue(2);
    notAfter_.SetTime(&notBefore_.time());
  }

  // Only version 3 is accepted.
  uint32_t CheckDecoded() { return this->VersionIs(version_, 2); }
  // Read the public key algorithm afresh too, as the signature algorithms are.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    publicKeyAlgorithm_.SetElement(nullptr);
    return SignedStructure<Self, Map>::Decode(data, available, outConsumed);
  }

  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t outSize) override {
    return serialNumber_.GetBytes(out, outLength, outSize);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    return serialNumber_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) override { return issuer_.GetText(out, outLength); }
  uint32_t QVX_CALL SetIssuer(const char16_t* text) override { return issuer_.SetText(text); }
  uint32_t QVX_CALL GetValidity(Time* notBefore, Time* notAfter) override {
    if (notBefore == nullptr || notAfter == nullptr) return E_INVALID_ARG;
    notBefore_.GetTime(notBefore);
    return notAfter_.GetTime(notAfter);
  }
  // Both times or neither.
  uint32_t QVX_CALL SetValidity(const Time* notBefore, const Time* notAfter) override {
    if (notBefore == nullptr || notAfter == nullptr) return E_INVALID_ARG;
    if (!UtcTimeCodec::Carries(notBefore->year) || !UtcTimeCodec::Carries(notAfter->year)) return E_INVALID_ARG;
    notBefore_.SetTime(notBefore);
    return notAfter_.SetTime(notAfter);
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
  uint32_t QVX_CALL GetIssuerUniqueId(uint8_t* out, uint32_t* outBitCount) override { return GetUniqueId(issuerUniqueId_, out, outBitCount); }
  uint32_t QVX_CALL SetIssuerUniqueId(const uint8_t* data, uint32_t bitCount) override {
    return SetUniqueId(issuerUniqueId_, data, bitCount);
  }
  uint32_t QVX_CALL RemoveIssuerUniqueId() override { return this->Remove(issuerUniqueId_.element()); }
  uint32_t QVX_CALL GetSubjectUniqueId(uint8_t* out, uint32_t* outBitCount) override {
    return GetUniqueId(subjectUniqueId_, out, outBitCount);
  }
  uint32_t QVX_CALL SetSubjectUniqueId(const uint8_t* data, uint32_t bitCount) override {
    return SetUniqueId(subjectUniqueId_, data, bitCount);
  }
  uint32_t QVX_CALL RemoveSubjectUniqueId() override { return this->Remove(subjectUniqueId_.element()); }
  // Only items of the list's item type are taken (Extension, or ExtensionDocument in a document).
  QVX_EXTENSION_LIST_SLOTS(extensions_)

  // The item type of the extension list (tag word 0); a document lists ExtensionDocuments.
  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  uint32_t GetUniqueId(Member<AsnBitString>& id, uint8_t* out, uint32_t* outBitCount) {
    if (outBitCount == nullptr) return E_INVALID_ARG;
    return this->IfPresent(id.element(), [&] { return id.GetBits(out, outBitCount); });
  }
  uint32_t SetUniqueId(Member<AsnBitString>& id, const uint8_t* data, uint32_t bitCount) {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return this->MarkIfSet(id.element(), [&] { return id.SetBits(data, bitCount); });
  }

  Member<AsnInteger> version_;
  Member<AsnInteger> serialNumber_;
  Member<Name> issuer_;
  Member<AsnSequence> validity_;
  Member<AsnUtcTime> notBefore_;
  Member<AsnUtcTime> notAfter_;
  Member<Name> subject_;
  Member<AsnSequence> publicKeyInfo_;
  Member<DeferredElement> publicKeyAlgorithm_;
  Member<OctetsOrBits> publicKey_;
  Member<AsnBitString> issuerUniqueId_;
  Member<AsnBitString> subjectUniqueId_;
  Member<AsnSequenceOf> extensions_;
};

class Certificate
    : public CertificateBase<Certificate,
                             Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<Certificate, ICertificate>, IID_CERTIFICATE>>> {
};

}  // namespace qvx

#endif

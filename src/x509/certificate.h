// Certificate ::= SEQUENCE { tbsCertificate TBSCertificate, signatureAlgorithm
//                            AlgorithmIdentifier, signatureValue BIT STRING }
// TBSCertificate ::= SEQUENCE {
//   version [0] EXPLICIT INTEGER (always 2: version 3), serialNumber INTEGER,
//   signature AlgorithmIdentifier, issuer Name,
//   validity SEQUENCE { notBefore UTCTime, notAfter UTCTime }, subject Name,
//   subjectPublicKeyInfo SEQUENCE { algorithm AlgorithmIdentifier, subjectPublicKey BIT STRING },
//   issuerUniqueID [1] IMPLICIT BIT STRING OPTIONAL, subjectUniqueID [2] IMPLICIT BIT STRING OPTIONAL,
//   extensions [3] EXPLICIT SEQUENCE OF Extension OPTIONAL }
//
// The key and the signature are OCTET STRINGs carried inside the BIT STRINGs, as national
// keys and signatures travel. The extensions are written only when there is at least one.
#ifndef QVX_X509_CERTIFICATE_H
#define QVX_X509_CERTIFICATE_H

#include <initializer_list>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "quorvex/x509.h"
#include "x509/algorithm_identifier.h"
#include "x509/extension.h"
#include "x509/name.h"
#include "x509/x509_support.h"

namespace qvx {

// algorithm's element view when it is an AlgorithmIdentifier with tag word 0, else E_INVALID_ARG.
uint32_t AlgorithmElementOf(IUnknown* algorithm, Ref<IElement>* out);
// The index of the first extension of list whose extnID text equals oidText; none: E_NOT_FOUND.
uint32_t FindExtensionIndexIn(const CollectionCodec& list, const char* oidText, int32_t* outIndex);

// The certificate structure and ICertificate. Self is the concrete class and Map its
// interface map, which must answer ICertificate: the certificate document derives from this
// with its own identity and interfaces, and its slots of the same name share these operations.
template <class Self, class Map>
class CertificateBase : public Structure<Self, Map> {
 public:
  CertificateBase() {
    this->Component(tbs_);
    this->ComponentOf(tbs_, version_, ExplicitTag(0));
    this->ComponentOf(tbs_, serialNumber_);
    this->ComponentOf(tbs_, signature_);
    this->ComponentOf(tbs_, issuer_);
    this->ComponentOf(tbs_, validity_);
    this->ComponentOf(validity_, notBefore_);
    this->ComponentOf(validity_, notAfter_);
    this->ComponentOf(tbs_, subject_);
    this->ComponentOf(tbs_, publicKeyInfo_);
    this->ComponentOf(publicKeyInfo_, publicKeyAlgorithm_);
    this->ComponentOf(publicKeyInfo_, publicKey_);
    this->ComponentOf(tbs_, issuerUniqueId_, ImplicitTag(1), kAbsent);
    this->ComponentOf(tbs_, subjectUniqueId_, ImplicitTag(2), kAbsent);
    this->ComponentOf(tbs_, extensions_, ExplicitTag(3), kAbsent);
    this->Component(signatureAlgorithm_);
    this->Component(signatureValue_);
    for (DeferredElement* holder : {&signature_, &publicKeyAlgorithm_, &signatureAlgorithm_}) {
      holder->SetCreator(&Create<AlgorithmIdentifier>, 0);
    }
    extensions_.SetItemKind(&Create<Extension>, 0);
    version_.SetValue(2);
    notAfter_.SetTime(&notBefore_.time());
  }

  // The extensions are present exactly when the list has items.
  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override {
    SettleExtensions();
    return this->EncodeElement(out, outLength);
  }
  // Only version 3 is accepted; the object keeps what was decoded either way.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    // Fresh identifiers: one object set into both signature positions must not take both values.
    for (DeferredElement* holder : {&signature_, &publicKeyAlgorithm_, &signatureAlgorithm_}) holder->SetElement(nullptr);
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    if (rc != E_OK) return rc;
    int32_t version = 0;
    return version_.GetValue(&version) == E_OK && version == 2 ? E_OK : E_BAD_VALUE;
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
  // UTCTime carries the years 1950 to 2049 only: others are refused, not written a century off.
  uint32_t QVX_CALL SetValidity(const Time* notBefore, const Time* notAfter) override {
    if (notBefore == nullptr || notAfter == nullptr) return E_INVALID_ARG;
    for (const Time* time : {notBefore, notAfter}) {
      if (time->year < 1950 || time->year > 2049) return E_INVALID_ARG;
    }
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
  uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) override { return SetOctets(publicKey_, data, bitCount); }
  uint32_t QVX_CALL GetIssuerUniqueId(uint8_t* out, uint32_t* outBitCount) override { return GetUniqueId(issuerUniqueId_, out, outBitCount); }
  uint32_t QVX_CALL SetIssuerUniqueId(const uint8_t* data, uint32_t bitCount) override {
    return SetUniqueId(issuerUniqueId_, data, bitCount);
  }
  uint32_t QVX_CALL RemoveIssuerUniqueId() override { return RemoveUniqueId(issuerUniqueId_); }
  uint32_t QVX_CALL GetSubjectUniqueId(uint8_t* out, uint32_t* outBitCount) override {
    return GetUniqueId(subjectUniqueId_, out, outBitCount);
  }
  uint32_t QVX_CALL SetSubjectUniqueId(const uint8_t* data, uint32_t bitCount) override {
    return SetUniqueId(subjectUniqueId_, data, bitCount);
  }
  uint32_t QVX_CALL RemoveSubjectUniqueId() override { return RemoveUniqueId(subjectUniqueId_); }
  // Only items of the list's item type are taken (Extension, or ExtensionDocument in a document).
  QVX_EXTENSION_LIST_SLOTS(extensions_)
  uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) override {
    SettleExtensions();
    return tbs_.Encode(out, outLength);
  }
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  // One object in both positions, so they always encode alike.
  uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) override {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc != E_OK) return rc;
    signature_.SetElement(element.get());
    signatureAlgorithm_.SetElement(element.get());
    return E_OK;
  }
  uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) override { return signatureValue_.GetBits(out, outBitCount); }
  uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) override {
    return SetOctets(signatureValue_, data, bitCount);
  }

  // The item type of the extension list (tag word 0); a document lists ExtensionDocuments.
  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  void SettleExtensions() { this->SetPresenceIn(tbs_, extensions_.element(), extensions_.ItemCount() > 0); }

  static uint32_t SetOctets(OctetsBitStringCodec& bits, const uint8_t* data, uint32_t bitCount) {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return bits.SetBits(data, bitCount);
  }
  uint32_t GetUniqueId(Member<AsnBitString>& id, uint8_t* out, uint32_t* outBitCount) {
    if (outBitCount == nullptr) return E_INVALID_ARG;
    return this->PresentIn(tbs_, id.element()) ? id.GetBits(out, outBitCount) : E_NOT_FOUND;
  }
  uint32_t SetUniqueId(Member<AsnBitString>& id, const uint8_t* data, uint32_t bitCount) {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    this->SetPresenceIn(tbs_, id.element(), true);
    return id.SetBits(data, bitCount);
  }
  uint32_t RemoveUniqueId(Member<AsnBitString>& id) {
    this->SetPresenceIn(tbs_, id.element(), false);
    return E_OK;
  }

  Member<AsnSequence> tbs_;
  Member<AsnInteger> version_;
  Member<AsnInteger> serialNumber_;
  Member<DeferredElement> signature_;
  Member<Name> issuer_;
  Member<AsnSequence> validity_;
  Member<AsnUtcTime> notBefore_;
  Member<AsnUtcTime> notAfter_;
  Member<Name> subject_;
  Member<AsnSequence> publicKeyInfo_;
  Member<DeferredElement> publicKeyAlgorithm_;
  Member<AsnOctetsBitString> publicKey_;
  Member<AsnBitString> issuerUniqueId_;
  Member<AsnBitString> subjectUniqueId_;
  Member<AsnSequenceOf> extensions_;
  Member<DeferredElement> signatureAlgorithm_;
  Member<AsnOctetsBitString> signatureValue_;
};

class Certificate : public CertificateBase<Certificate, Interfaces<E_NO_INTERFACE, Answer<ICertificate, IID_CERTIFICATE>>> {};

}  // namespace qvx

#endif

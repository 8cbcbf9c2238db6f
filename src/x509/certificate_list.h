// CertificateList ::= SEQUENCE { tbsCertList TBSCertList, signatureAlgorithm
//                                AlgorithmIdentifier, signatureValue BIT STRING }
// TBSCertList ::= SEQUENCE {
//   version INTEGER (always 1: version 2), signature AlgorithmIdentifier, issuer Name,
//   thisUpdate UTCTime, nextUpdate UTCTime OPTIONAL,
//   revokedCertificates SEQUENCE OF RevokedCertificate (always written, 30 00 when empty),
//   crlExtensions [0] EXPLICIT SEQUENCE OF Extension OPTIONAL }
// RevokedCertificate ::= SEQUENCE {
//   userCertificate INTEGER, revocationDate UTCTime,
//   crlEntryExtensions SEQUENCE OF Extension OPTIONAL }
//
// The signature is an OCTET STRING inside the BIT STRING, as for certificates. Extension
// lists are written only when they have an item.
#ifndef QVX_X509_CERTIFICATE_LIST_H
#define QVX_X509_CERTIFICATE_LIST_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "quorvex/x509.h"
#include "x509/algorithm_identifier.h"
#include "x509/certificate.h"
#include "x509/extension.h"
#include "x509/name.h"
#include "x509/x509_support.h"

namespace qvx {

// UTCTime carries the years 1950 to 2049 only: others are refused, not written a century off.
uint32_t SetUtcTime(UtcTimeCodec& time, const Time* in);

// A list's signature: an OCTET STRING inside the BIT STRING, and no octets at all (03 01 00)
// when the list is unsigned.
class SignatureValue : public AsnOctetsBitString {
 public:
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override {
    if (!octets().empty()) return AsnOctetsBitString::EncodeValue(out, outLength);
    *outLength = 1;
    if (out != nullptr) out[0] = 0x00;
    return E_OK;
  }
};

// The entry structure and IRevokedCertificate; Self and Map as in CertificateBase.
template <class Self, class Map>
class RevokedCertificateBase : public Structure<Self, Map> {
 public:
  RevokedCertificateBase() {
    this->Component(userCertificate_);
    this->Component(revocationDate_);
    this->Component(extensions_, 0, kAbsent);
    extensions_.SetItemKind(&Create<Extension>, 0);
  }

  // The extensions are present exactly when the list has items.
  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override {
    this->SetPresence(extensions_.element(), extensions_.ItemCount() > 0);
    return this->EncodeElement(out, outLength);
  }

  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t outSize) override {
    return userCertificate_.GetBytes(out, outLength, outSize);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    return userCertificate_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetRevocationDate(Time* out) override { return revocationDate_.GetTime(out); }
  uint32_t QVX_CALL SetRevocationDate(const Time* in) override { return SetUtcTime(revocationDate_, in); }
  QVX_EXTENSION_LIST_SLOTS(extensions_)

  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  Member<AsnInteger> userCertificate_;
  Member<AsnUtcTime> revocationDate_;
  Member<AsnSequenceOf> extensions_;
};

class RevokedCertificate
    : public RevokedCertificateBase<RevokedCertificate,
                                    Interfaces<E_NO_INTERFACE, Answer<IRevokedCertificate, IID_REVOKED_CERTIFICATE>>> {};

// The list structure and ICertificateList; Self and Map as in CertificateBase.
template <class Self, class Map>
class CertificateListBase : public Structure<Self, Map> {
 public:
  CertificateListBase() {
    this->Component(tbs_);
    this->ComponentOf(tbs_, version_);
    this->ComponentOf(tbs_, signatureAlgorithm_);
    this->ComponentOf(tbs_, issuer_);
    this->ComponentOf(tbs_, thisUpdate_);
    this->ComponentOf(tbs_, nextUpdate_, 0, kAbsent);
    this->ComponentOf(tbs_, revoked_);
    this->ComponentOf(tbs_, extensions_, ExplicitTag(0), kAbsent);
    // One holder in both positions: the two fields are one object and always encode alike.
    this->Component(signatureAlgorithm_);
    this->Component(signatureValue_);
    signatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    revoked_.SetItemKind(&Create<RevokedCertificate>, 0);
    extensions_.SetItemKind(&Create<Extension>, 0);
    version_.SetValue(1);
  }

  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override {
    SettleExtensions();
    return this->EncodeElement(out, outLength);
  }
  // Only version 2 is accepted; the object keeps what was decoded either way.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    // A fresh identifier: one set from outside must not take the decoded value.
    signatureAlgorithm_.SetElement(nullptr);
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    if (rc != E_OK) return rc;
    int32_t version = 0;
    return version_.GetValue(&version) == E_OK && version == 1 ? E_OK : E_BAD_VALUE;
  }

  uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) override { return issuer_.GetText(out, outLength); }
  uint32_t QVX_CALL SetIssuer(const char16_t* text) override { return issuer_.SetText(text); }
  uint32_t QVX_CALL GetThisUpdate(Time* out) override { return thisUpdate_.GetTime(out); }
  uint32_t QVX_CALL SetThisUpdate(const Time* in) override { return SetUtcTime(thisUpdate_, in); }
  uint32_t QVX_CALL GetNextUpdate(Time* out) override {
    return this->PresentIn(tbs_, nextUpdate_.element()) ? nextUpdate_.GetTime(out) : E_NOT_FOUND;
  }
  // Present only once the time is taken.
  uint32_t QVX_CALL SetNextUpdate(const Time* in) override {
    uint32_t rc = SetUtcTime(nextUpdate_, in);
    if (rc == E_OK) this->SetPresenceIn(tbs_, nextUpdate_.element(), true);
    return rc;
  }
  uint32_t QVX_CALL RemoveNextUpdate() override {
    this->SetPresenceIn(tbs_, nextUpdate_.element(), false);
    return E_OK;
  }
  uint32_t QVX_CALL GetRevokedCount(int32_t* out) override { return x509::CountOut(revoked_, out); }
  uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificate** out) override {
    return x509::ItemOut(revoked_, index, IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(out));
  }
  // Only entries of the list's entry type are taken (RevokedCertificate, or its document).
  uint32_t QVX_CALL AddRevoked(IUnknown* entry) override { return InsertRevoked(entry, revoked_.ItemCount()); }
  uint32_t QVX_CALL InsertRevoked(IUnknown* entry, int32_t index) override { return x509::InsertObject(revoked_, entry, index); }
  uint32_t QVX_CALL RemoveRevoked(int32_t index) override { return revoked_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllRevoked() override { return revoked_.ClearItems(); }
  QVX_EXTENSION_LIST_SLOTS(extensions_)
  uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) override {
    SettleExtensions();
    return tbs_.Encode(out, outLength);
  }
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  // The object itself is held, in both positions.
  uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) override {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc == E_OK) signatureAlgorithm_.SetElement(element.get());
    return rc;
  }
  uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) override { return signatureValue_.GetBits(out, outBitCount); }
  uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) override {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return signatureValue_.SetBits(data, bitCount);
  }
  uint32_t QVX_CALL GetVersion(int32_t* out) override { return version_.GetValue(out); }

  void SetRevokedItemType(CreatorFn creator) { revoked_.SetItemKind(creator, 0); }
  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& revoked() const { return revoked_; }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  void SettleExtensions() { this->SetPresenceIn(tbs_, extensions_.element(), extensions_.ItemCount() > 0); }

  Member<AsnSequence> tbs_;
  Member<AsnInteger> version_;
  Member<Name> issuer_;
  Member<AsnUtcTime> thisUpdate_;
  Member<AsnUtcTime> nextUpdate_;
  Member<AsnSequenceOf> revoked_;
  Member<AsnSequenceOf> extensions_;
  Member<DeferredElement> signatureAlgorithm_;
  Member<SignatureValue> signatureValue_;
};

class CertificateList
    : public CertificateListBase<CertificateList, Interfaces<E_NO_INTERFACE, Answer<ICertificateList, IID_CERTIFICATE_LIST>>> {};

}  // namespace qvx

#endif

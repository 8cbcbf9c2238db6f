// CertificateList ::= SEQUENCE { tbsCertList TBSCertList, signatureAlgorithm
//                                AlgorithmIdentifier, signatureValue BIT STRING }
// TBSCertList ::= SEQUENCE {
//   version INTEGER (always 1: version 2), signature AlgorithmIdentifier, issuer Name,
//   thisUpdate UTCTime, nextUpdate UTCTime OPTIONAL,
//   revokedCertificates SEQUENCE OF RevokedCertificate (always written, 30 00 when empty),
//   crlExtensions [0] EXPLICIT SEQUENCE OF Extension OPTIONAL (written when it has an item) }
// RevokedCertificate ::= SEQUENCE {
//   userCertificate INTEGER, revocationDate UTCTime,
//   crlEntryExtensions SEQUENCE OF Extension OPTIONAL (written when it has an item) }
//
// An unsigned list carries no signature octets at all (03 01 00).
#ifndef QVX_X509_CERTIFICATE_LIST_H
#define QVX_X509_CERTIFICATE_LIST_H

#include "asn1/runtime/collection.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "x509/extension.h"
#include "x509/insert_views.h"
#include "x509/name.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {

// The entry structure and IRevokedCertificate; Self and Map as in CertificateBase.
template <class Self, class Map>
class RevokedCertificateBase : public Structure<Self, Map> {
 public:
  RevokedCertificateBase() {
    this->Component(userCertificate_);
    this->Component(revocationDate_);
    this->Component(extensions_, 0, kWhenNonEmpty);
    extensions_.SetItemKind(&Create<Extension>, 0);
  }

  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t outSize) override {
    return userCertificate_.GetBytes(out, outLength, outSize);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    return userCertificate_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetRevocationDate(Time* out) override { return revocationDate_.GetTime(out); }
  uint32_t QVX_CALL SetRevocationDate(const Time* in) override { return revocationDate_.SetCarried(in); }
  QVX_EXTENSION_LIST_SLOTS(extensions_)

  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  Member<AsnInteger> userCertificate_;
  Member<AsnUtcTime> revocationDate_;
  Member<AsnSequenceOf> extensions_;
};

class RevokedCertificate
    : public RevokedCertificateBase<
          RevokedCertificate,
          Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<RevokedCertificate, IRevokedCertificate>, IID_REVOKED_CERTIFICATE>>> {
};

// The list structure and ICertificateList; Self and Map as in CertificateBase (the map names
// ICertificateList through ExtensionInsertView and RevokedInsertView).
template <class Self, class Map>
class CertificateListBase : public SignedStructure<Self, Map> {
 public:
  CertificateListBase() : SignedStructure<Self, Map>(OctetsOrBits::EmptyForm::kNoOctets) {
    auto& tbs = this->tbs_;
    this->ComponentOf(tbs, version_);
    this->ComponentOf(tbs, this->tbsSignatureAlgorithm_);
    this->ComponentOf(tbs, issuer_);
    this->ComponentOf(tbs, thisUpdate_);
    this->ComponentOf(tbs, nextUpdate_, 0, kAbsent);
    this->ComponentOf(tbs, revoked_);
    this->ComponentOf(tbs, extensions_, ExplicitTag(0), kWhenNonEmpty);
    revoked_.SetItemKind(&Create<RevokedCertificate>, 0);
    extensions_.SetItemKind(&Create<Extension>, 0);
    version_.SetValue(1);
  }

  // Only version 2 is accepted.
  uint32_t CheckDecoded() { return this->VersionIs(version_, 1); }

  uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) override { return issuer_.GetText(out, outLength); }
  uint32_t QVX_CALL SetIssuer(const char16_t* text) override { return issuer_.SetText(text); }
  uint32_t QVX_CALL GetThisUpdate(Time* out) override { return thisUpdate_.GetTime(out); }
  uint32_t QVX_CALL SetThisUpdate(const Time* in) override { return thisUpdate_.SetCarried(in); }
  uint32_t QVX_CALL GetNextUpdate(Time* out) override {
    return this->IfPresent(nextUpdate_.element(), [&] { return nextUpdate_.GetTime(out); });
  }
  uint32_t QVX_CALL SetNextUpdate(const Time* in) override {
    return this->MarkIfSet(nextUpdate_.element(), [&] { return nextUpdate_.SetCarried(in); });
  }
  uint32_t QVX_CALL RemoveNextUpdate() override { return this->Remove(nextUpdate_.element()); }
  uint32_t QVX_CALL GetRevokedCount(int32_t* out) override { return x509::CountOut(revoked_, out); }
  uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificate** out) override {
    return x509::ItemOut(revoked_, index, IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(out));
  }
  // Only entries of the list's entry type are taken (RevokedCertificate, or its document).
  uint32_t InsertRevokedItem(IUnknown* entry, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(revoked_, entry, index, requiredIid);
  }
  uint32_t QVX_CALL RemoveRevoked(int32_t index) override { return revoked_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllRevoked() override { return revoked_.ClearItems(); }
  QVX_EXTENSION_LIST_SLOTS(extensions_)
  uint32_t QVX_CALL GetVersion(int32_t* out) override { return version_.GetValue(out); }

  void SetRevokedItemType(CreatorFn creator) { revoked_.SetItemKind(creator, 0); }
  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  const CollectionCodec& revoked() const { return revoked_; }
  const CollectionCodec& extensions() const { return extensions_; }

 private:
  Member<AsnInteger> version_;
  Member<Name> issuer_;
  Member<AsnUtcTime> thisUpdate_;
  Member<AsnUtcTime> nextUpdate_;
  Member<AsnSequenceOf> revoked_;
  Member<AsnSequenceOf> extensions_;
};

class CertificateList
    : public CertificateListBase<
          CertificateList,
          Interfaces<E_NO_INTERFACE,
                     Answer<ExtensionInsertView<CertificateList, RevokedInsertView<CertificateList, ICertificateList>>,
                            IID_CERTIFICATE_LIST>>> {};

}  // namespace qvx

#endif

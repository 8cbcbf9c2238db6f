// SignedData ::= SEQUENCE {
//   version INTEGER, digestAlgorithms SET OF AlgorithmIdentifier,
//   encapContentInfo SEQUENCE { eContentType OBJECT IDENTIFIER, eContent [0] EXPLICIT OCTET STRING OPTIONAL },
//   certificates [0] IMPLICIT SET OF Certificate OPTIONAL (written when it has an item),
//   crls [1] IMPLICIT SET OF CertificateList OPTIONAL (written when a decode found it),
//   signerInfos SET OF SignerInfo }
//
// The item classes of the certificate and signer sets are parameters: SignedData holds
// Certificate and SignerInfo, the signed-message document CertificateDocument and MessageSigner.
// Version and digest algorithms are read and written back; nothing here fills them.
#ifndef QVX_CMS_SIGNED_DATA_H
#define QVX_CMS_SIGNED_DATA_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "cms/signer_info.h"
#include "quorvex/cms.h"
#include "x509/algorithm_identifier.h"
#include "x509/certificate.h"
#include "x509/certificate_list.h"
#include "x509/insert_views.h"
#include "x509/x509_support.h"

namespace qvx {

QVX_ADD_VIEW(CertificateAddView, AddCertificate, InsertCertificateItem)

// The slots of ISignedData that ISignedMessage names with other arguments: the content octets
// and certificates as ICertificate. Each signed-data class lists them beside its own slots.
#define QVX_SIGNED_DATA_ITEM_SLOTS                                                                             \
  uint32_t QVX_CALL GetContent(uint8_t* out, uint32_t* outLength) override { return eContent_.GetBytes(out, outLength); } \
  uint32_t QVX_CALL GetCertificate(int32_t index, ICertificate** out) override {                              \
    return x509::ItemOut(certificates_, index, IID_CERTIFICATE, reinterpret_cast<void**>(out));                \
  }

template <class Self, class Map, class CertificateClass, class SignerClass>
class SignedDataBase : public Structure<Self, Map> {
 public:
  SignedDataBase() {
    this->Component(version_);
    this->Component(digestAlgorithms_);
    this->Component(encapContentInfo_);
    this->ComponentOf(encapContentInfo_, eContentType_);
    this->ComponentOf(encapContentInfo_, eContent_, ExplicitTag(0), kAbsent);
    this->Component(certificates_, ImplicitTag(0), kWhenNonEmpty);
    this->Component(crls_, ImplicitTag(1), kAbsent);
    this->Component(signerInfos_);
    version_.SetValue(3);
    digestAlgorithms_.SetItemKind(&Create<AlgorithmIdentifier>, 0);
    certificates_.SetItemKind(&Create<CertificateClass>, 0);
    crls_.SetItemKind(&Create<CertificateList>, 0);
    signerInfos_.SetItemKind(&Create<SignerClass>, 0);
  }

  // What the input does not hold is dropped: a structure decoded again never writes the
  // certificates, lists or content of what it held before.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    if (!this->IsPresent(eContent_.element())) eContent_.SetBytes(nullptr, 0);
    return rc;
  }

  uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) override { return eContentType_.GetText(out, outLength); }
  uint32_t QVX_CALL SetContentType(const char* text) override { return eContentType_.SetText(text); }
  uint32_t QVX_CALL IsContentPresent(int32_t* out) override { return this->PresenceOut(eContent_.element(), out); }
  uint32_t QVX_CALL GetContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    return eContent_.GetAs(creator, tag, iid, out);
  }
  uint32_t QVX_CALL GetContentInto(IUnknown* element) override {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    return rc != E_OK ? rc : eContent_.DecodeInto(view.get());
  }
  // Present only once the octets are taken.
  uint32_t QVX_CALL SetContent(const uint8_t* data, uint32_t length) override {
    return this->MarkIfSet(eContent_.element(), [&] { return eContent_.SetBytes(data, length); });
  }
  uint32_t QVX_CALL SetContentFrom(IUnknown* element) override {
    Ref<IElement> view;
    uint32_t rc = x509::ElementOf(element, &view);
    if (rc != E_OK) return rc;
    return this->MarkIfSet(eContent_.element(), [&] { return eContent_.SetFrom(view.get()); });
  }
  uint32_t QVX_CALL RemoveContent() override { return this->Remove(eContent_.element()); }

  uint32_t QVX_CALL GetCertificateCount(int32_t* out) override { return x509::CountOut(certificates_, out); }
  uint32_t InsertCertificateItem(IUnknown* certificate, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(certificates_, certificate, index, requiredIid);
  }
  uint32_t QVX_CALL RemoveCertificate(int32_t index) override { return certificates_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllCertificates() override { return certificates_.ClearItems(); }

  uint32_t QVX_CALL GetSignerCount(int32_t* out) override { return x509::CountOut(signerInfos_, out); }
  uint32_t QVX_CALL GetSigner(int32_t index, ISignerInfo** out) override {
    return x509::ItemOut(signerInfos_, index, IID_SIGNER_INFO, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL AddSigner(IUnknown* signer) override { return x509::InsertItem(signerInfos_, signer, nullptr, 0); }
  uint32_t QVX_CALL RemoveSigner(int32_t index) override { return signerInfos_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllSigners() override { return signerInfos_.ClearItems(); }

  CollectionCodec& signers() { return signerInfos_; }
  const ObjectIdentifierCodec& contentType() const { return eContentType_; }
  const OctetStringCodec& content() const { return eContent_; }
  bool HasContent() const { return this->IsPresent(const_cast<Member<AsnOctetString>&>(eContent_).element()); }

 protected:
  Member<AsnInteger> version_;
  Member<AsnSetOf> digestAlgorithms_;
  Member<AsnSequence> encapContentInfo_;
  Member<AsnObjectIdentifier> eContentType_;
  Member<AsnOctetString> eContent_;
  Member<AsnSetOf> certificates_;
  Member<AsnSetOf> crls_;
  Member<AsnSetOf> signerInfos_;
};

class SignedData;
using SignedDataInterfaces =
    Interfaces<E_NO_INTERFACE, Answer<CertificateAddView<SignedData, ISignedData>, IID_SIGNED_DATA>>;

class SignedData : public SignedDataBase<SignedData, SignedDataInterfaces, Certificate, SignerInfo> {
 public:
  QVX_SIGNED_DATA_ITEM_SLOTS
};

}  // namespace qvx

#endif

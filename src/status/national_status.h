// The certificate-status exchange of the national profile, as hosts use it.
//
// StatusRequestDocument is an OCSP request about one certificate: it starts with one single
// request (GOST 34.311-95 hash algorithm), its extensions are ExtensionDocument objects and its
// certificates CertificateDocument objects. StatusResponseDocument is an OCSP response whose
// response octets carry a BasicStatusResponse:
//
//   BasicStatusResponse ::= SEQUENCE {
//     tbs SEQUENCE { certStatus ENUMERATED, certificate Certificate OPTIONAL,
//                    revocation [0] EXPLICIT SEQUENCE { revocationTime GeneralizedTime,
//                                                       revocationReason CRLReason } OPTIONAL,
//                    extensions [1] EXPLICIT Extensions OPTIONAL },
//     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//
// The document keeps the basic response decoded beside the octets; encoding writes it back into
// them. Both documents sign with DSTU 4145 through the one signing path, and both have
// shortcuts for the certificate reference and time extensions.
#ifndef QVX_STATUS_NATIONAL_STATUS_H
#define QVX_STATUS_NATIONAL_STATUS_H

#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "documents/extension_shortcuts.h"
#include "documents/signed_document.h"
#include "documents/signing.h"
#include "quorvex/status.h"
#include "quorvex/values.h"
#include "status/ocsp.h"
#include "status/status_support.h"
#include "values/crl_values.h"
#include "x509/signed_structure.h"

namespace qvx {

// The type of the response octets of a national status response.
constexpr const char kBasicStatusResponseOid[] = "1.3.6.1.4.1.99999.1.1.7.1";

// The shortcut rows of the national status documents.
enum NationalStatusShortcut : int32_t { kCertificateReferenceShortcut, kTimeExtensionShortcut };
constexpr shortcuts::Row kNationalStatusShortcuts[] = {
    {EXT_CERTIFICATE_REFERENCE, shortcuts::kPlain},
    {EXT_TIME, shortcuts::kPlain},
};

namespace national_status {

template <class I>
uint32_t Sign(I* structure, const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
  // The algorithm is not among the signed octets of these structures: it is written with the signature.
  signing::SignedThrough<I> through(structure);
  signing::AlgorithmWithSignature parts(through);
  return signing::Sign(parts, key, publicRecord, usePublicRecord);
}
template <class I>
uint32_t Verify(I* structure, const uint8_t* publicRecord, ISigningKey* key) {
  signing::SignedThrough<I> parts(structure);
  return signing::Verify(parts, signing::Accepted::kShortForms, key, publicRecord);
}

// The time extension of a list: present or not, its time.
uint32_t HasTime(const CollectionCodec& list, int32_t* out);
uint32_t GetTime(const CollectionCodec& list, Time* out);
// The extension that is to hold time, non-critical, with the value written: the first time
// extension of the list or (outIsNew) a new one the caller adds. A refused time changes nothing.
uint32_t PrepareTime(const CollectionCodec& list, const Time* time, Ref<IExtensionDocument>* outExtension,
                     bool* outIsNew);

// Owner as for shortcuts::Set.
template <class Owner>
uint32_t SetTime(Owner& owner, const Time* time) {
  Ref<IExtensionDocument> extension;
  bool isNew = false;
  uint32_t rc = PrepareTime(owner.extensions(), time, &extension, &isNew);
  return rc != E_OK || !isNew ? rc : owner.InsertExtensionItem(extension.get(), nullptr, IID_EXTENSION);
}

}  // namespace national_status
}  // namespace qvx

// The seven shortcut slots of a national status structure over its extensions().
#define QVX_NATIONAL_STATUS_SHORTCUT_SLOTS                                                                   \
  QVX_EXTENSION_SHORTCUT(::qvx::kNationalStatusShortcuts, CertificateReference, ICertificateReference)     \
  uint32_t QVX_CALL HasTimeExtension(int32_t* out) override { return ::qvx::national_status::HasTime(extensions(), out); } \
  uint32_t QVX_CALL GetTimeExtension(Time* out) override { return ::qvx::national_status::GetTime(extensions(), out); }  \
  uint32_t QVX_CALL SetTimeExtension(const Time* time) override { return ::qvx::national_status::SetTime(*this, time); } \
  uint32_t QVX_CALL RemoveTimeExtension() override {                                                         \
    return ::qvx::shortcuts::Remove(*this, ::qvx::kNationalStatusShortcuts[::qvx::kTimeExtensionShortcut]);  \
  }

namespace qvx {

class StatusRequestDocument;
using StatusRequestDocumentInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<ExtensionInsertView<StatusRequestDocument, IStatusRequestDocument, IID_EXTENSION>, IID_STATUS_REQUEST_DOCUMENT,
           IID_STATUS_REQUEST_DOCUMENT_2>,
    // The request structure's interface: a base of the class, answered under no id.
    Answer<ExtensionInsertView<StatusRequestDocument,
                               SingleRequestInsertView<StatusRequestDocument,
                                                       SignatureCertificateInsertView<StatusRequestDocument, IOCSPRequest>>>>>;

class StatusRequestDocument
    : public SignedDocument<OCSPRequestBase<StatusRequestDocument, StatusRequestDocumentInterfaces>,
                            signing::Accepted::kShortForms> {
 public:
  using Base::GetExtension;
  using Base::GetExtensionByType;

  StatusRequestDocument();

  // GetEncoded, SetEncoded, Verify and MarkUnsigned are the signed document's.
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override {
    return national_status::Sign(static_cast<Base*>(this), publicRecord, usePublicRecord, key);
  }
  uint32_t QVX_CALL GetIssuerNameHash(uint8_t* out) override;
  uint32_t QVX_CALL SetIssuerNameHash(const uint8_t* in) override;
  uint32_t QVX_CALL GetIssuerKeyHash(uint8_t* out) override;
  uint32_t QVX_CALL SetIssuerKeyHash(const uint8_t* in) override;
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override;
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) override;

  uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) override {
    return shortcuts::ExtensionAt(extensions(), index, out);
  }
  uint32_t QVX_CALL GetExtensionById(uint32_t id, IExtensionDocument** out) override {
    return shortcuts::FindById(extensions(), id, out);
  }
  uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) override {
    return shortcuts::FindByOid(extensions(), oidText, out);
  }
  uint32_t QVX_CALL FindExtensionById(uint32_t id, int32_t* outIndex) override {
    return shortcuts::IndexById(extensions(), id, outIndex);
  }
  uint32_t QVX_CALL RemoveExtensionById(uint32_t id) override { return shortcuts::RemoveById(*this, id); }
  uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) override { return shortcuts::RemoveByOid(*this, oidText); }
  QVX_NATIONAL_STATUS_SHORTCUT_SLOTS

 private:
  // The one single request the hash and serial slots read and write; E_BAD_VALUE unless the
  // list holds exactly one.
  uint32_t OnlyRequest(SingleRequest** out);
};

class BasicStatusResponse
    : public SignedStructure<BasicStatusResponse,
                             Interfaces<E_NO_INTERFACE, Answer<IBasicStatusResponse, IID_BASIC_STATUS_RESPONSE>>> {
 public:
  BasicStatusResponse();

  // A decode reads into a certificate of its own: one a caller set stays as it was.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    certificate_.SetElement(nullptr);
    return SignedStructure::Decode(data, available, outConsumed);
  }

  uint32_t QVX_CALL GetCertStatus(int32_t* out) override { return certStatus_.GetValue(out); }
  uint32_t QVX_CALL SetCertStatus(int32_t status) override { return certStatus_.SetValue(status); }
  uint32_t QVX_CALL HasCertificate(int32_t* out) override { return PresenceOut(certificate_.element(), out); }
  uint32_t QVX_CALL GetCertificate(ICertificateDocument** out) override;
  uint32_t QVX_CALL SetCertificate(IUnknown* certificate) override;
  uint32_t QVX_CALL RemoveCertificate() override { return Remove(certificate_.element()); }
  uint32_t QVX_CALL HasRevocation(int32_t* out) override { return PresenceOut(revocation_.element(), out); }
  uint32_t QVX_CALL GetRevocation(Time* outTime, int32_t* outReason) override;
  uint32_t QVX_CALL SetRevocation(const Time* time, int32_t reason) override;
  uint32_t QVX_CALL RemoveRevocation() override { return Remove(revocation_.element()); }
  QVX_STATUS_DOCUMENT_EXTENSION_SLOTS
  QVX_NATIONAL_STATUS_SHORTCUT_SLOTS
  // EncodeTbs and the signature algorithm and value slots are the signed structure's.

  // What the extension slots and shortcuts reach.
  uint32_t ExtensionList(CollectionCodec** out) {
    *out = &extensions_;
    return E_OK;
  }
  CollectionCodec& extensions() { return extensions_; }
  uint32_t InsertExtensionItem(IUnknown* extension, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(extensions_, extension, index, requiredIid);
  }

 private:
  Member<AsnEnumerated> certStatus_;
  Member<DeferredElement> certificate_;
  Member<AsnSequence> revocation_;
  Member<AsnGeneralizedTime> revocationTime_;
  Member<CRLReason> revocationReason_;
  Member<AsnSequenceOf> extensions_;
};

class StatusResponseDocument;
using StatusResponseDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<IStatusResponseDocument, IID_STATUS_RESPONSE_DOCUMENT, IID_STATUS_RESPONSE_DOCUMENT_2>,
               // The response structure's interface: a base of the class, answered under no id.
               Answer<IOCSPResponse>>;

class StatusResponseDocument : public OCSPResponseBase<StatusResponseDocument, StatusResponseDocumentInterfaces> {
 public:
  // The basic response is read from the response octets with the response, and written into
  // them before the response is: the element view and the blobs agree.
  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override;
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;

  uint32_t QVX_CALL GetEncoded(Blob* blob) override;
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override;
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override;
  uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) override;
  uint32_t QVX_CALL Init(int32_t responseStatus, int32_t certStatus, IUnknown* certificate, const Time* revocationTime,
                         int32_t revocationReason) override;
  uint32_t QVX_CALL GetCertStatus(int32_t* out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.GetCertStatus(out); });
  }
  uint32_t QVX_CALL HasCertificate(int32_t* out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.HasCertificate(out); });
  }
  uint32_t QVX_CALL GetCertificate(ICertificateDocument** out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.GetCertificate(out); });
  }
  uint32_t QVX_CALL HasRevocation(int32_t* out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.HasRevocation(out); });
  }
  uint32_t QVX_CALL GetRevocation(Time* outTime, int32_t* outReason) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.GetRevocation(outTime, outReason); });
  }
  uint32_t QVX_CALL GetCertificateReference(ICertificateReference** out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.GetCertificateReference(out); });
  }
  uint32_t QVX_CALL SetCertificateReference(IUnknown* value) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.SetCertificateReference(value); });
  }
  uint32_t QVX_CALL RemoveCertificateReference() override {
    return OnBasic([&](BasicStatusResponse& r) { return r.RemoveCertificateReference(); });
  }
  uint32_t QVX_CALL HasTimeExtension(int32_t* out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.HasTimeExtension(out); });
  }
  uint32_t QVX_CALL GetTimeExtension(Time* out) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.GetTimeExtension(out); });
  }
  uint32_t QVX_CALL SetTimeExtension(const Time* time) override {
    return OnBasic([&](BasicStatusResponse& r) { return r.SetTimeExtension(time); });
  }
  uint32_t QVX_CALL RemoveTimeExtension() override {
    return OnBasic([&](BasicStatusResponse& r) { return r.RemoveTimeExtension(); });
  }

 private:
  template <class Operation>
  uint32_t OnBasic(Operation operation) {
    return basic_ ? operation(*static_cast<BasicStatusResponse*>(basic_.get())) : E_ABSENT;
  }

  // The basic response (a BasicStatusResponse), or none.
  Ref<IElement> basic_;
};

}  // namespace qvx

#endif

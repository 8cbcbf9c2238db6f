// The online certificate status protocol's request and outer response (RFC 6960):
//
//   OCSPRequest ::= SEQUENCE { tbsRequest TBSRequest, optionalSignature [0] EXPLICIT Signature OPTIONAL }
//   TBSRequest ::= SEQUENCE { requestList SEQUENCE OF Request, requestExtensions [2] EXPLICIT Extensions OPTIONAL }
//   Signature ::= SEQUENCE { signatureAlgorithm AlgorithmIdentifier, signature BIT STRING,
//                            certs [0] EXPLICIT SEQUENCE OF Certificate OPTIONAL }
//   Request ::= SEQUENCE { reqCert CertID, singleRequestExtensions [0] EXPLICIT Extensions OPTIONAL }
//   CertID ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, issuerNameHash OCTET STRING,
//                         issuerKeyHash OCTET STRING, serialNumber INTEGER }
//   OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED, responseBytes [0] EXPLICIT ResponseBytes OPTIONAL }
//   ResponseBytes ::= SEQUENCE { responseType OBJECT IDENTIFIER, response OCTET STRING }
//
// There is no version and no requestorName. The request's signature is optional as in RFC 6960:
// unsigned requests are what responders mostly receive. Its certificates are read in either of
// two forms (see SignatureCertificates). A response carries responseBytes only when the
// responder answered; a refusal is its status alone. The request and response bases serve the
// national status documents, which replace the item types of the lists.
#ifndef QVX_STATUS_OCSP_H
#define QVX_STATUS_OCSP_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/status.h"
#include "status/dvcs.h"
#include "status/status_support.h"
#include "x509/algorithm_identifier.h"
#include "x509/certificate.h"
#include "x509/extension.h"
#include "x509/insert_views.h"
#include "x509/signed_structure.h"

namespace qvx {

class SingleRequest
    : public HeldStructure<SingleRequest,
                           Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<SingleRequest, ISingleRequest>, IID_SINGLE_REQUEST>>> {
 public:
  SingleRequest() {
    Component(certId_);
    ComponentOf(certId_, hashAlgorithm_);
    ComponentOf(certId_, issuerNameHash_);
    ComponentOf(certId_, issuerKeyHash_);
    ComponentOf(certId_, serialNumber_);
    Component(extensions_, ExplicitTag(0), Presence::kWhenNonEmpty);
    hashAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    extensions_.SetItemKind(&Create<Extension>, 0);
  }
  void ClearForDecode() {
    hashAlgorithm_.SetElement(nullptr);
    extensions_.ClearItems();
  }

  uint32_t QVX_CALL GetHashAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(hashAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetHashAlgorithm(IUnknown* element) override;
  uint32_t QVX_CALL GetIssuerNameHash(uint8_t* out, uint32_t* outLength) override {
    return issuerNameHash_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL SetIssuerNameHash(const uint8_t* data, uint32_t length) override {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return issuerNameHash_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetIssuerKeyHash(uint8_t* out, uint32_t* outLength) override {
    return issuerKeyHash_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL SetIssuerKeyHash(const uint8_t* data, uint32_t length) override {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return issuerKeyHash_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return serialNumber_.GetBytes(out, outLength, width);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return serialNumber_.SetBytes(data, length);
  }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)

  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  CollectionCodec& extensions() { return extensions_; }

 private:
  Member<AsnSequence> certId_;
  Member<DeferredElement> hashAlgorithm_;
  Member<AsnOctetString> issuerNameHash_;
  Member<AsnOctetString> issuerKeyHash_;
  Member<AsnInteger> serialNumber_;
  Member<AsnSequenceOf> extensions_;
};

// The certificates of a request's signature. RFC 6960 writes them [0] EXPLICIT SEQUENCE OF
// Certificate; some senders write the SEQUENCE OF untagged. A decode takes either, told by the
// first octet (A0 or 30), and the list is written back in the form it was read; a new list uses
// the RFC form.
class SignatureCertificates
    : public CollectionObject<SignatureCertificates, SequenceOfCodec,
                              Interfaces<E_NO_INTERFACE, Answer<IBoundedCollection, IID_SEQUENCE_OF, IID_SIZE_BOUNDED>>> {
 public:
  static constexpr TagWord kExplicitForm = ExplicitTag(0);

  SignatureCertificates() { AssignTag(kExplicitForm); }

  bool ExplicitForm() const { return tag() == kExplicitForm; }
  // A decode that fails keeps the form the list had.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;
};

QVX_INSERT_VIEW(SingleRequestInsertView, AddRequest, InsertRequest, InsertRequestItem)
QVX_INSERT_VIEW(SignatureCertificateInsertView, AddCertificate, InsertCertificate, InsertCertificateItem)

// The request structure and IOCSPRequest. Self is the concrete class and Map its interface map,
// which names IOCSPRequest through the three insert views (extensions, requests, certificates):
// a document built on it can ask its own item interfaces of them.
template <class Self, class Map>
class OCSPRequestBase : public HeldStructure<Self, Map> {
 public:
  OCSPRequestBase() {
    this->Component(tbs_);
    this->ComponentOf(tbs_, requests_);
    this->ComponentOf(tbs_, extensions_, ExplicitTag(2), kWhenNonEmpty);
    this->Component(signature_, ExplicitTag(0), kAbsent);
    this->ComponentOf(signature_, signatureAlgorithm_);
    this->ComponentOf(signature_, signatureValue_);
    this->ComponentOf(signature_, certificates_, 0, kWhenNonEmpty);
    requests_.SetItemKind(&Create<SingleRequest>, 0);
    extensions_.SetItemKind(&Create<Extension>, 0);
    certificates_.SetItemKind(&Create<Certificate>, 0);
    signatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  }
  void ClearForDecode() {
    signatureAlgorithm_.SetElement(nullptr);
    extensions_.ClearItems();
    certificates_.ClearItems();
  }

  uint32_t QVX_CALL GetRequestCount(int32_t* out) override { return x509::CountOut(requests_, out); }
  uint32_t QVX_CALL GetRequest(int32_t index, ISingleRequest** out) override {
    return x509::ItemOut(requests_, index, IID_SINGLE_REQUEST, reinterpret_cast<void**>(out));
  }
  uint32_t InsertRequestItem(IUnknown* request, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(requests_, request, index, requiredIid);
  }
  uint32_t QVX_CALL RemoveRequest(int32_t index) override { return requests_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllRequests() override { return requests_.ClearItems(); }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)
  uint32_t QVX_CALL GetCertificateCount(int32_t* out) override { return x509::CountOut(certificates_, out); }
  uint32_t QVX_CALL GetCertificate(int32_t index, ICertificate** out) override {
    return x509::ItemOut(certificates_, index, IID_CERTIFICATE, reinterpret_cast<void**>(out));
  }
  // The certificates travel inside the signature, which they make present.
  uint32_t InsertCertificateItem(IUnknown* certificate, const int32_t* index, uint32_t requiredIid) {
    return this->MarkIfSet(signature_.element(),
                           [&] { return x509::InsertItem(certificates_, certificate, index, requiredIid); });
  }
  uint32_t QVX_CALL RemoveCertificate(int32_t index) override { return certificates_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllCertificates() override { return certificates_.ClearItems(); }
  // The presence of the extensions is settled by the encode of tbsRequest itself.
  uint32_t QVX_CALL EncodeTbsRequest(uint8_t* out, uint32_t* outLength) override { return tbs_.Encode(out, outLength); }
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = nullptr;
    return this->IfPresent(signature_.element(), [&] { return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out); });
  }
  uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* element) override {
    return this->MarkIfSet(signature_.element(), [&] {
      Ref<IElement> algorithm;
      uint32_t rc = AlgorithmElementOf(element, &algorithm);
      if (rc == E_OK) signatureAlgorithm_.SetElement(algorithm.get());
      return rc;
    });
  }
  uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) override {
    return this->IfPresent(signature_.element(), [&] { return signatureValue_.GetBits(out, outBitCount); });
  }
  uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) override {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return this->MarkIfSet(signature_.element(), [&] { return signatureValue_.SetBits(data, bitCount); });
  }
  uint32_t QVX_CALL HasSignature(int32_t* out) override { return this->PresenceOut(signature_.element(), out); }
  uint32_t QVX_CALL RemoveSignature() override { return this->Remove(signature_.element()); }

  // What the one signing path (documents/signing.h, SignedThrough) asks of a signed structure.
  uint32_t EncodeTbs(uint8_t* out, uint32_t* outLength) { return tbs_.Encode(out, outLength); }
  uint32_t SetSignatureAlgorithmOid(const char* oid) {
    Ref<IAlgorithmIdentifier> algorithm;
    uint32_t rc = NewAlgorithmIdentifier(oid, &algorithm);
    return rc != E_OK ? rc : SetSignatureAlgorithm(algorithm.get());
  }

  void SetExtensionItemType(CreatorFn creator) { extensions_.SetItemKind(creator, 0); }
  void SetCertificateItemType(CreatorFn creator) { certificates_.SetItemKind(creator, 0); }
  CollectionCodec& requests() { return requests_; }
  CollectionCodec& extensions() { return extensions_; }
  const SignatureCertificates& certificates() const { return certificates_; }

 private:
  Member<AsnSequence> tbs_;
  Member<AsnSequenceOf> requests_;
  Member<AsnSequenceOf> extensions_;
  Member<AsnSequence> signature_;
  Member<DeferredElement> signatureAlgorithm_;
  Member<OctetsOrBits> signatureValue_;
  Member<SignatureCertificates> certificates_;
};

class OCSPRequest;
using OCSPRequestInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<ExtensionInsertView<
               OCSPRequest, SingleRequestInsertView<OCSPRequest, SignatureCertificateInsertView<OCSPRequest, IOCSPRequest>>>,
           IID_OCSP_REQUEST>>;

class OCSPRequest : public OCSPRequestBase<OCSPRequest, OCSPRequestInterfaces> {};

// The response structure and IOCSPResponse; Self and Map as in OCSPRequestBase.
template <class Self, class Map>
class OCSPResponseBase : public Structure<Self, Map> {
 public:
  OCSPResponseBase() {
    this->Component(responseStatus_);
    this->Component(responseBytes_, ExplicitTag(0), kAbsent);
    this->ComponentOf(responseBytes_, responseType_);
    this->ComponentOf(responseBytes_, response_);
  }

  uint32_t QVX_CALL GetResponseStatus(int32_t* out) override { return responseStatus_.GetValue(out); }
  uint32_t QVX_CALL SetResponseStatus(int32_t status) override { return responseStatus_.SetValue(status); }
  uint32_t QVX_CALL GetResponseType(char* out, uint32_t* outLength) override {
    return this->IfPresent(responseBytes_.element(), [&] { return responseType_.GetText(out, outLength); });
  }
  uint32_t QVX_CALL SetResponseType(const char* text) override {
    return this->MarkIfSet(responseBytes_.element(), [&] { return responseType_.SetText(text); });
  }
  uint32_t QVX_CALL GetResponseAs(CreatorFn creator, uint32_t iid, void** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = nullptr;
    return this->IfPresent(responseBytes_.element(), [&] { return response_.GetAs(creator, 0, iid, out); });
  }
  uint32_t QVX_CALL SetResponseFrom(IUnknown* element) override {
    Ref<IElement> response;
    uint32_t rc = x509::ElementOf(element, &response);
    if (rc != E_OK) return rc;
    return this->MarkIfSet(responseBytes_.element(), [&] { return response_.SetFrom(response.get()); });
  }
  uint32_t QVX_CALL HasResponseBytes(int32_t* out) override { return this->PresenceOut(responseBytes_.element(), out); }
  uint32_t QVX_CALL RemoveResponseBytes() override { return this->Remove(responseBytes_.element()); }

  // The response octets as held (whatever the presence).
  const Octets& responseOctets() const { return response_.octets(); }

 private:
  Member<AsnEnumerated> responseStatus_;
  Member<AsnSequence> responseBytes_;
  Member<AsnObjectIdentifier> responseType_;
  Member<AsnOctetString> response_;
};

class OCSPResponse
    : public OCSPResponseBase<OCSPResponse, Interfaces<E_NO_INTERFACE, Answer<IOCSPResponse, IID_OCSP_RESPONSE>>> {};

}  // namespace qvx

#endif

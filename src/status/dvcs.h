// The messages of the data validation and certification server (RFC 3029), reduced to the
// components this library supports:
//
//   DVCSRequest ::= SEQUENCE { requestInformation DVCSRequestInformation, data DVCSData,
//                              transactionIdentifier GeneralName OPTIONAL }
//   DVCSRequestInformation ::= SEQUENCE { service ENUMERATED, requestTime GeneralizedTime OPTIONAL,
//                                         extensions [4] IMPLICIT Extensions OPTIONAL }
//   DVCSData ::= CHOICE { message OCTET STRING }
//   DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
//   DVCSResponse ::= CHOICE { dvCertInfo DVCSCertInfo, dvErrorNote [0] IMPLICIT DVCSErrorNotice }
//   DVCSCertInfo ::= SEQUENCE { dvReqInfo DVCSRequestInformation, messageImprint DigestInfo,
//       serialNumber INTEGER, responseTime GeneralizedTime, dvStatus [0] IMPLICIT PKIStatusInfo,
//       certs [3] IMPLICIT SEQUENCE OF TargetEtcChain OPTIONAL, extensions Extensions OPTIONAL }
//   DVCSErrorNotice ::= SEQUENCE { transactionStatus PKIStatusInfo, transactionIdentifier GeneralName OPTIONAL }
//   TargetEtcChain ::= SEQUENCE { target CertEtcToken }
//   CertEtcToken ::= CHOICE { pkistatus [2] IMPLICIT PKIStatusInfo }
//
// Components that are whole structures (request information, imprint, target, transaction
// identifier) are the elements a caller set or a decode read: a decode reads them into new
// elements, so what a caller shared is never overwritten. The extension lists and the certs are
// written when they hold an item; extensions are ExtensionDocument items, which hosts can make.
#ifndef QVX_STATUS_DVCS_H
#define QVX_STATUS_DVCS_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_time.h"
#include "asn1/types/status_info.h"
#include "quorvex/status.h"
#include "status/status_support.h"
#include "x509/algorithm_identifier.h"
#include "x509/extension.h"
#include "x509/general_name.h"
#include "x509/insert_views.h"

namespace qvx {

// A structure that reads each decode afresh: before it, Self's ClearForDecode() lets go of the
// elements its placeholders hold (a decode reads new ones, so what a caller shared is never
// overwritten) and empties its optional lists (which the input may not carry, and which would
// otherwise be written again with their old items).
template <class Self, class Map>
class HeldStructure : public Structure<Self, Map> {
 public:
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    static_cast<Self*>(this)->ClearForDecode();
    return this->DecodeElement(data, available, outConsumed);
  }
};

// The status and failure flags of a status holder (IStatusInfo, a certificate information, an
// error notice); outFailInfo is optional and gets 0 when there are no flags.
template <class StatusHolder>
uint32_t ReadStatus(StatusHolder& holder, int32_t* outStatus, uint32_t* outFailInfo) {
  if (outStatus == nullptr) return E_INVALID_ARG;
  uint32_t rc = holder.GetStatus(outStatus);
  if (rc != E_OK || outFailInfo == nullptr) return rc;
  rc = holder.GetFailInfo(outFailInfo);
  return rc == E_NOT_FOUND ? E_OK : rc;
}

// The three slots of an optional transaction identifier held by `holder`.
#define QVX_TRANSACTION_IDENTIFIER_SLOTS(holder)                                                       \
  uint32_t QVX_CALL GetTransactionIdentifier(IGeneralName** out) override {                           \
    if (out == nullptr) return E_INVALID_ARG;                                                         \
    *out = nullptr;                                                                                   \
    return this->IfPresent(holder.element(), [&] { return ::qvx::status::ReadHeld(holder, IID_GENERAL_NAME, out); }); \
  }                                                                                                   \
  uint32_t QVX_CALL SetTransactionIdentifier(IUnknown* element) override {                           \
    return this->MarkIfSet(holder.element(), [&] { return ::qvx::status::HoldInstance<GeneralName>(holder, element); }); \
  }                                                                                                   \
  uint32_t QVX_CALL RemoveTransactionIdentifier() override {                                         \
    holder.SetElement(nullptr);                                                                       \
    return this->Remove(holder.element());                                                            \
  }

class DVCSRequestInformation
    : public HeldStructure<DVCSRequestInformation,
                           Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<DVCSRequestInformation, IDVCSRequestInformation>,
                                                             IID_DVCS_REQUEST_INFORMATION>>> {
 public:
  DVCSRequestInformation() {
    Component(service_);
    Component(requestTime_, 0, kAbsent);
    Component(extensions_, ImplicitTag(4), Presence::kWhenNonEmpty);
    extensions_.SetItemKind(&Create<ExtensionDocument>, 0);
  }
  void ClearForDecode() { extensions_.ClearItems(); }

  uint32_t QVX_CALL GetService(int32_t* out) override { return service_.GetValue(out); }
  uint32_t QVX_CALL SetService(int32_t service) override { return service_.SetValue(service); }
  uint32_t QVX_CALL GetRequestTime(Time* out) override {
    return IfPresent(requestTime_.element(), [&] { return requestTime_.GetTime(out); });
  }
  uint32_t QVX_CALL SetRequestTime(const Time* time) override {
    return MarkIfSet(requestTime_.element(), [&] { return requestTime_.SetTime(time); });
  }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)
  uint32_t QVX_CALL SetExtensionItemType(CreatorFn creator) override {
    extensions_.SetItemKind(creator, 0);
    return E_OK;
  }

  CollectionCodec& extensions() { return extensions_; }

 private:
  Member<AsnEnumerated> service_;
  Member<AsnGeneralizedTime> requestTime_;
  Member<AsnSequenceOf> extensions_;
};

class DVCSData : public Object<DVCSData, ChoiceCodec, Interfaces<E_NO_INTERFACE, Answer<IDVCSData, IID_DVCS_DATA>>> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

  DVCSData();

  uint32_t QVX_CALL GetKind(int32_t* out) override;
  uint32_t QVX_CALL GetMessage(IOctetString** out) override;
  uint32_t QVX_CALL SetMessage(IUnknown* element) override;

  // The selected message; null when there is none.
  AsnOctetString* Message() const;
};

class DigestInfo : public HeldStructure<DigestInfo, Interfaces<E_NO_INTERFACE, Answer<IDigestInfo, IID_DIGEST_INFO>>> {
 public:
  DigestInfo() {
    Component(digestAlgorithm_);
    Component(digest_);
    digestAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  }
  void ClearForDecode() { digestAlgorithm_.SetElement(nullptr); }

  uint32_t QVX_CALL GetDigestAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(digestAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetDigestAlgorithm(IUnknown* element) override;
  uint32_t QVX_CALL GetDigest(uint8_t* out, uint32_t* outLength) override { return digest_.GetBytes(out, outLength); }
  uint32_t QVX_CALL SetDigest(const uint8_t* data, uint32_t length) override {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return digest_.SetBytes(data, length);
  }

 private:
  Member<DeferredElement> digestAlgorithm_;
  Member<AsnOctetString> digest_;
};

class CertEtcToken
    : public Object<CertEtcToken, ChoiceCodec, Interfaces<E_NO_INTERFACE, Answer<ICertEtcToken, IID_CERT_ETC_TOKEN>>> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

  CertEtcToken();

  uint32_t QVX_CALL GetStatus(int32_t* outStatus, uint32_t* outFailInfo) override;
  // The new status is complete before it replaces the selection.
  uint32_t QVX_CALL SetStatus(int32_t status, int32_t hasFailInfo, uint32_t failInfo) override;
};

class TargetEtcChain
    : public HeldStructure<TargetEtcChain, Interfaces<E_NO_INTERFACE, Answer<ITargetEtcChain, IID_TARGET_ETC_CHAIN>>> {
 public:
  TargetEtcChain() {
    Component(target_);
    target_.SetCreator(&Create<CertEtcToken>, 0);
  }
  void ClearForDecode() { target_.SetElement(nullptr); }

  uint32_t QVX_CALL GetTarget(ICertEtcToken** out) override {
    return status::ReadHeld(target_, IID_CERT_ETC_TOKEN, out);
  }
  uint32_t QVX_CALL SetTarget(IUnknown* element) override { return status::HoldInstance<CertEtcToken>(target_, element); }

 private:
  Member<DirectElement> target_;
};

class DVCSErrorNotice
    : public HeldStructure<DVCSErrorNotice, Interfaces<E_NO_INTERFACE, Answer<IDVCSErrorNotice, IID_DVCS_ERROR_NOTICE>>> {
 public:
  DVCSErrorNotice() {
    Component(status_);
    Component(transactionIdentifier_, 0, kAbsent);
    transactionIdentifier_.SetCreator(&Create<GeneralName>, 0);
  }
  void ClearForDecode() { transactionIdentifier_.SetElement(nullptr); }

  QVX_STATUS_INFO_SLOTS(status_)
  QVX_TRANSACTION_IDENTIFIER_SLOTS(transactionIdentifier_)

 private:
  Member<StatusInfo> status_;
  Member<DirectElement> transactionIdentifier_;
};

class DVCSCertInfo
    : public HeldStructure<DVCSCertInfo,
                           Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<DVCSCertInfo, IDVCSCertInfo>, IID_DVCS_CERT_INFO>>> {
 public:
  DVCSCertInfo() {
    Component(requestInformation_);
    Component(messageImprint_);
    Component(serialNumber_);
    Component(responseTime_);
    Component(status_, ImplicitTag(0));
    Component(certs_, ImplicitTag(3), Presence::kWhenNonEmpty);
    Component(extensions_, 0, Presence::kWhenNonEmpty);
    requestInformation_.SetCreator(&Create<DVCSRequestInformation>, 0);
    messageImprint_.SetCreator(&Create<DigestInfo>, 0);
    certs_.SetItemKind(&Create<TargetEtcChain>, 0);
    extensions_.SetItemKind(&Create<ExtensionDocument>, 0);
  }
  void ClearForDecode() {
    requestInformation_.SetElement(nullptr);
    messageImprint_.SetElement(nullptr);
    certs_.ClearItems();
    extensions_.ClearItems();
  }

  uint32_t QVX_CALL GetRequestInformation(IDVCSRequestInformation** out) override {
    return status::ReadHeld(requestInformation_, IID_DVCS_REQUEST_INFORMATION, out);
  }
  uint32_t QVX_CALL SetRequestInformation(IUnknown* element) override {
    return status::HoldInstance<DVCSRequestInformation>(requestInformation_, element);
  }
  uint32_t QVX_CALL GetMessageImprint(IDigestInfo** out) override {
    return status::ReadHeld(messageImprint_, IID_DIGEST_INFO, out);
  }
  uint32_t QVX_CALL SetMessageImprint(IUnknown* element) override {
    return status::HoldInstance<DigestInfo>(messageImprint_, element);
  }
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return serialNumber_.GetBytes(out, outLength, width);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return serialNumber_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetResponseTime(Time* out) override { return responseTime_.GetTime(out); }
  uint32_t QVX_CALL SetResponseTime(const Time* time) override { return responseTime_.SetTime(time); }
  QVX_STATUS_INFO_SLOTS(status_)
  uint32_t QVX_CALL GetCertCount(int32_t* out) override { return x509::CountOut(certs_, out); }
  uint32_t QVX_CALL GetCert(int32_t index, ITargetEtcChain** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = nullptr;
    if (certs_.ItemCount() == 0) return E_NOT_FOUND;
    return x509::ItemOut(certs_, index, IID_TARGET_ETC_CHAIN, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL AddCert(IUnknown* element) override { return x509::InsertItem(certs_, element, nullptr, 0); }
  uint32_t QVX_CALL InsertCert(IUnknown* element, int32_t index) override {
    return x509::InsertItem(certs_, element, &index, 0);
  }
  uint32_t QVX_CALL RemoveCert(int32_t index) override { return certs_.RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllCerts() override { return certs_.ClearItems(); }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)

  // The element held as request information, or null.
  IElement* RequestInformationElement() const { return requestInformation_.Held(); }
  CollectionCodec& extensions() { return extensions_; }

 private:
  Member<DirectElement> requestInformation_;
  Member<DirectElement> messageImprint_;
  Member<AsnInteger> serialNumber_;
  Member<AsnGeneralizedTime> responseTime_;
  Member<StatusInfo> status_;
  Member<AsnSequenceOf> certs_;
  Member<AsnSequenceOf> extensions_;
};

// The request structure and IDVCSRequest; Self is the concrete class and Map its interface map
// (the request document derives from this with its own identity).
template <class Self, class Map>
class DVCSRequestBase : public HeldStructure<Self, Map> {
 public:
  DVCSRequestBase() {
    this->Component(requestInformation_);
    this->Component(data_);
    this->Component(transactionIdentifier_, 0, kAbsent);
    requestInformation_.SetCreator(&Create<DVCSRequestInformation>, 0);
    transactionIdentifier_.SetCreator(&Create<GeneralName>, 0);
  }
  void ClearForDecode() {
    requestInformation_.SetElement(nullptr);
    transactionIdentifier_.SetElement(nullptr);
  }

  uint32_t QVX_CALL GetRequestInformation(IDVCSRequestInformation** out) override {
    return status::ReadHeld(requestInformation_, IID_DVCS_REQUEST_INFORMATION, out);
  }
  uint32_t QVX_CALL SetRequestInformation(IUnknown* element) override {
    return status::HoldInstance<DVCSRequestInformation>(requestInformation_, element);
  }
  uint32_t QVX_CALL GetData(IDVCSData** out) override { return Give(data_, IID_DVCS_DATA, out); }
  QVX_TRANSACTION_IDENTIFIER_SLOTS(transactionIdentifier_)

  // The request information held; E_ABSENT when there is none.
  uint32_t RequestInformation(DVCSRequestInformation** out) const {
    *out = x509::InstanceOf<DVCSRequestInformation>(requestInformation_.Held());
    return *out != nullptr ? E_OK : E_ABSENT;
  }
  IElement* RequestInformationElement() const { return requestInformation_.Held(); }
  DVCSData& data() { return data_; }

 protected:
  Member<DirectElement> requestInformation_;
  Member<DVCSData> data_;
  Member<DirectElement> transactionIdentifier_;
};

class DVCSRequest
    : public DVCSRequestBase<DVCSRequest, Interfaces<E_NO_INTERFACE, Answer<IDVCSRequest, IID_DVCS_REQUEST>>> {};

// The response CHOICE and IDVCSResponse; Self and Map as in DVCSRequestBase. The untagged
// dvCertInfo is tried before [0] dvErrorNote.
template <class Self, class Map>
class DVCSResponseBase : public Object<Self, ChoiceCodec, Map> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

  DVCSResponseBase() {
    if (this->AddAlternativeKind(&Create<DVCSCertInfo>, 0) != E_OK ||
        this->AddAlternativeKind(&Create<DVCSErrorNotice>, ImplicitTag(0)) != E_OK) {
      throw QvxException{E_NO_MEMORY};
    }
  }

  uint32_t QVX_CALL IsErrorNotice(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    if (this->Selection() == nullptr) return E_ABSENT;
    *out = this->SelectedAlternative() == 1 ? 1 : 0;
    return E_OK;
  }
  uint32_t QVX_CALL GetCertInfo(IDVCSCertInfo** out) override { return SelectedAs(IID_DVCS_CERT_INFO, out); }
  uint32_t QVX_CALL SetCertInfo(IUnknown* element) override {
    Ref<IElement> info;
    uint32_t rc = status::InstanceElement<DVCSCertInfo>(element, 0, &info);
    return rc != E_OK ? rc : this->Select(info.get());
  }
  uint32_t QVX_CALL GetErrorNotice(IDVCSErrorNotice** out) override { return SelectedAs(IID_DVCS_ERROR_NOTICE, out); }
  // Only a notice is retagged, so a refused element is left as it was.
  uint32_t QVX_CALL SetErrorNotice(IUnknown* element) override {
    Ref<IElement> notice;
    uint32_t rc = x509::ElementOf(element, &notice);
    if (rc != E_OK) return rc;
    if (x509::InstanceOf<DVCSErrorNotice>(notice.get()) == nullptr) return E_INVALID_ARG;
    rc = notice->SetTag(ImplicitTag(0));
    return rc != E_OK ? rc : this->Select(notice.get());
  }

  // The selected certificate information: E_ABSENT with nothing selected, E_NO_INTERFACE with
  // the error notice selected.
  uint32_t SelectedCertInfo(DVCSCertInfo** out) const {
    *out = nullptr;
    if (this->Selection() == nullptr) return E_ABSENT;
    *out = x509::InstanceOf<DVCSCertInfo>(this->Selection());
    return *out != nullptr ? E_OK : E_NO_INTERFACE;
  }

 private:
  template <class I>
  uint32_t SelectedAs(uint32_t iid, I** out) {
    if (out == nullptr) return E_INVALID_ARG;
    *out = nullptr;
    IElement* selected = this->Selection();
    return selected == nullptr ? E_ABSENT : selected->QueryInterface(iid, reinterpret_cast<void**>(out));
  }
};

class DVCSResponse
    : public DVCSResponseBase<DVCSResponse, Interfaces<E_NO_INTERFACE, Answer<IDVCSResponse, IID_DVCS_RESPONSE>>> {};

}  // namespace qvx

#endif

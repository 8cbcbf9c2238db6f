// The messages of the time-stamp protocol (RFC 3161) in the shapes this library writes:
//
//   TimeStampReq ::= SEQUENCE { version INTEGER, messageImprint MessageImprint,
//     reqPolicy OBJECT IDENTIFIER OPTIONAL, nonce INTEGER OPTIONAL, certReq BOOLEAN DEFAULT FALSE,
//     extensions [0] IMPLICIT Extensions OPTIONAL }
//   MessageImprint ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier, hashedMessage OCTET STRING }
//   TimeStampResp ::= SEQUENCE { status SEQUENCE { status INTEGER, failInfo BIT STRING OPTIONAL },
//     timeStampToken ContentInfo OPTIONAL }
//   TSTInfo ::= SEQUENCE { version INTEGER, policy OBJECT IDENTIFIER, messageImprint MessageImprint,
//     serialNumber INTEGER, genTime GeneralizedTime, ordering BOOLEAN DEFAULT FALSE,
//     nonce INTEGER OPTIONAL, extensions [1] IMPLICIT Extensions OPTIONAL }
//
// There is no statusString, accuracy or tsa name: inputs carrying them do not decode here
// (the token information document reads whole tokens). Extensions are written when they hold
// an item; certReq and ordering when they are true (or were read). The hash algorithm is the
// identifier a caller set or a decode read: a decode reads it into a new one, so an identifier
// a caller shared is never overwritten.
#ifndef QVX_TSP_TIME_STAMP_H
#define QVX_TSP_TIME_STAMP_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_time.h"
#include "asn1/types/status_info.h"
#include "cms/content_info.h"
#include "quorvex/tsp.h"
#include "status/status_support.h"
#include "x509/algorithm_identifier.h"
#include "x509/extension.h"
#include "x509/insert_views.h"
#include "x509/signed_structure.h"

namespace qvx {

// The content type of token information.
constexpr const char kTstInfoOid[] = "1.2.840.113549.1.9.16.1.4";

// A structure with a message imprint among its components. The concrete structure places the
// imprint in its table (PlaceImprint) and may check what was decoded (CheckDecoded). The slots
// serve whichever interfaces of the concrete class name them (no override marks here).
template <class Self, class Map>
class ImprintStructure : public Structure<Self, Map> {
 public:
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    hashAlgorithm_.SetElement(nullptr);
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    return rc != E_OK ? rc : static_cast<Self*>(this)->CheckDecoded();
  }

  uint32_t QVX_CALL GetHashAlgorithm(IAlgorithmIdentifier** out) {
    return Give(hashAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetHashAlgorithm(IUnknown* algorithm) {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc == E_OK) hashAlgorithm_.SetElement(element.get());
    return rc;
  }
  uint32_t QVX_CALL GetHashedMessage(uint8_t* out, uint32_t* outLength) { return hashedMessage_.GetBytes(out, outLength); }
  uint32_t QVX_CALL SetHashedMessage(const uint8_t* data, uint32_t length) {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    return hashedMessage_.SetBytes(data, length);
  }

  // The DER of the messageImprint SEQUENCE (what a request signature covers), two-pass.
  uint32_t EncodeImprint(uint8_t* out, uint32_t* outLength) { return imprint_.Encode(out, outLength); }
  // The hash algorithm's OID text; none set: E_ABSENT.
  uint32_t HashAlgorithmText(x509::OidText* out);
  const Octets& hashedMessage() const { return hashedMessage_.octets(); }

 protected:
  ImprintStructure() { hashAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0); }

  void PlaceImprint() {
    this->Component(imprint_);
    this->ComponentOf(imprint_, hashAlgorithm_);
    this->ComponentOf(imprint_, hashedMessage_);
  }
  uint32_t CheckDecoded() { return E_OK; }

  // An optional INTEGER set from octets: a length of 0 means none.
  uint32_t SetOptionalInteger(Member<AsnInteger>& member, const uint8_t* data, uint32_t length) {
    if (data == nullptr && length != 0) return E_INVALID_ARG;
    if (length == 0) return this->Remove(member.element());
    return this->MarkIfSet(member.element(), [&] { return member.SetBytes(data, length); });
  }
  uint32_t GetOptionalInteger(Member<AsnInteger>& member, uint8_t* out, uint32_t* outLength, uint32_t width) {
    return this->IfPresent(member.element(), [&] { return member.GetBytes(out, outLength, width); });
  }
  // A BOOLEAN DEFAULT FALSE: written exactly when true; absent reads 0.
  uint32_t GetDefaultFalse(Member<AsnBoolean>& member, int32_t* out) {
    if (out == nullptr) return E_INVALID_ARG;
    *out = 0;
    return this->IsPresent(member.element()) ? member.GetValue(out) : E_OK;
  }
  uint32_t SetDefaultFalse(Member<AsnBoolean>& member, int32_t value) {
    this->SetPresence(member.element(), value != 0);
    return member.SetValue(value);
  }

  Member<AsnSequence> imprint_;
  Member<DeferredElement> hashAlgorithm_;
  Member<AsnOctetString> hashedMessage_;
};

template <class Self, class Map>
uint32_t ImprintStructure<Self, Map>::HashAlgorithmText(x509::OidText* out) {
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = GetHashAlgorithm(algorithm.out());
  if (rc != E_OK) return rc;
  return x509::ReadOidThrough([&](char* text, uint32_t* length) { return algorithm->GetAlgorithm(text, length); }, out);
}

// The request structure and ITimeStampReq over extension items of the class the concrete
// structure names; its map names ITimeStampReq through ExtensionInsertView.
template <class Self, class Map>
class TimeStampReqBase : public ImprintStructure<Self, Map> {
 public:
  TimeStampReqBase() {
    this->Component(version_);
    this->PlaceImprint();
    this->Component(policy_, 0, kAbsent);
    this->Component(nonce_, 0, kAbsent);
    this->Component(certReq_, 0, kAbsent);
    this->Component(extensions_, ImplicitTag(0), Presence::kWhenNonEmpty);
    version_.SetValue(1);
  }

  uint32_t QVX_CALL IsPolicyPresent(int32_t* out) override { return this->PresenceOut(policy_.element(), out); }
  uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) override {
    return this->IfPresent(policy_.element(), [&] { return policy_.GetText(out, outLength); });
  }
  uint32_t QVX_CALL SetPolicy(const char* text) override {
    return this->MarkIfSet(policy_.element(), [&] { return policy_.SetText(text); });
  }
  uint32_t QVX_CALL RemovePolicy() override { return this->Remove(policy_.element()); }
  uint32_t QVX_CALL IsNoncePresent(int32_t* out) override { return this->PresenceOut(nonce_.element(), out); }
  uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return this->GetOptionalInteger(nonce_, out, outLength, width);
  }
  uint32_t QVX_CALL SetNonce(const uint8_t* data, uint32_t length) override {
    return this->SetOptionalInteger(nonce_, data, length);
  }
  uint32_t QVX_CALL RemoveNonce() override { return this->Remove(nonce_.element()); }
  uint32_t QVX_CALL GetCertReq(int32_t* out) override { return this->GetDefaultFalse(certReq_, out); }
  uint32_t QVX_CALL SetCertReq(int32_t value) override { return this->SetDefaultFalse(certReq_, value); }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)

  CollectionCodec& extensions() { return extensions_; }
  const CollectionCodec& extensions() const { return extensions_; }

 protected:
  Member<AsnInteger> version_;
  Member<AsnObjectIdentifier> policy_;
  Member<AsnInteger> nonce_;
  Member<AsnBoolean> certReq_;
  Member<AsnSequenceOf> extensions_;
};

class TimeStampReq;
using TimeStampReqInterfaces =
    Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<TimeStampReq, ITimeStampReq>, IID_TIME_STAMP_REQ>>;

class TimeStampReq : public TimeStampReqBase<TimeStampReq, TimeStampReqInterfaces> {
 public:
  TimeStampReq() { extensions_.SetItemKind(&Create<Extension>, 0); }
};

// The response structure and ITimeStampResp. Only a granted status carries a token: the
// encoding leaves out a token under any other status (its present flag stays as set), and a
// decode refuses one.
template <class Self, class Map>
class TimeStampRespBase : public Structure<Self, Map> {
 public:
  TimeStampRespBase() {
    this->Component(status_);
    this->Component(token_, 0, kAbsent);
  }

  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override;
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;

  uint32_t QVX_CALL GetStatus(int32_t* out) override { return status_.GetStatus(out); }
  uint32_t QVX_CALL SetStatus(int32_t status) override { return status_.SetStatus(status); }
  uint32_t QVX_CALL IsFailInfoPresent(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    uint32_t bits = 0;
    *out = status_.GetFailInfo(&bits) == E_OK ? 1 : 0;
    return E_OK;
  }
  uint32_t QVX_CALL GetFailInfo(uint32_t* out) override {
    uint32_t rc = status_.GetFailInfo(out);
    return rc == E_NOT_FOUND ? E_OK : rc;
  }
  uint32_t QVX_CALL SetFailInfo(uint32_t value) override { return status_.SetFailInfo(value); }
  uint32_t QVX_CALL RemoveFailInfo() override { return status_.RemoveFailInfo(); }
  uint32_t QVX_CALL IsTokenPresent(int32_t* out) override { return this->PresenceOut(token_.element(), out); }
  uint32_t QVX_CALL SetTokenPresent(int32_t present) override {
    this->SetPresence(token_.element(), present != 0);
    return E_OK;
  }
  uint32_t QVX_CALL GetToken(IContentInfo** out) override { return Give(token_, IID_CONTENT_INFO, out); }
  uint32_t QVX_CALL RemoveToken() override { return this->Remove(token_.element()); }

  // Status 0 (granted) or 1 (granted with modifications).
  bool Granted() {
    int32_t status = -1;
    return status_.GetStatus(&status) == E_OK && (status == TIME_STAMP_GRANTED || status == TIME_STAMP_GRANTED_WITH_MODS);
  }
  bool HasToken() const { return this->IsPresent(const_cast<Member<ContentInfo>&>(token_).element()); }

 protected:
  Member<StatusInfo> status_;
  Member<ContentInfo> token_;
};

template <class Self, class Map>
uint32_t QVX_CALL TimeStampRespBase<Self, Map>::Encode(uint8_t* out, uint32_t* outLength) {
  bool marked = HasToken();
  bool written = marked && Granted();
  this->SetPresence(token_.element(), written);
  uint32_t rc = this->EncodeElement(out, outLength);
  this->SetPresence(token_.element(), marked);
  return rc;
}

template <class Self, class Map>
uint32_t QVX_CALL TimeStampRespBase<Self, Map>::Decode(const uint8_t* data, uint32_t available,
                                                       uint32_t* outConsumed) {
  uint32_t rc = this->DecodeElement(data, available, outConsumed);
  if (rc == E_OK && HasToken() && !Granted()) {
    this->SetPresence(token_.element(), false);
    rc = E_BAD_VALUE;
  }
  return rc;
}

class TimeStampResp
    : public TimeStampRespBase<TimeStampResp, Interfaces<E_NO_INTERFACE, Answer<ITimeStampResp, IID_TIME_STAMP_RESP>>> {};

class TSTInfo
    : public ImprintStructure<TSTInfo, Interfaces<E_NO_INTERFACE, Answer<ExtensionInsertView<TSTInfo, ITSTInfo>, IID_TST_INFO>>> {
 public:
  TSTInfo() {
    Component(version_);
    Component(policy_);
    PlaceImprint();
    Component(serialNumber_);
    Component(genTime_);
    Component(ordering_, 0, kAbsent);
    Component(nonce_, 0, kAbsent);
    Component(extensions_, ImplicitTag(1), Presence::kWhenNonEmpty);
    version_.SetValue(1);
    extensions_.SetItemKind(&Create<Extension>, 0);
  }

  uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) override { return policy_.GetText(out, outLength); }
  uint32_t QVX_CALL SetPolicy(const char* text) override { return policy_.SetText(text); }
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return serialNumber_.GetBytes(out, outLength, width);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) override {
    return serialNumber_.SetBytes(data, length);
  }
  uint32_t QVX_CALL GetGenTime(Time* out) override { return genTime_.GetTime(out); }
  uint32_t QVX_CALL SetGenTime(const Time* time) override { return genTime_.SetTime(time); }
  uint32_t QVX_CALL GetOrdering(int32_t* out) override { return GetDefaultFalse(ordering_, out); }
  uint32_t QVX_CALL SetOrdering(int32_t value) override { return SetDefaultFalse(ordering_, value); }
  uint32_t QVX_CALL IsNoncePresent(int32_t* out) override { return PresenceOut(nonce_.element(), out); }
  uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return GetOptionalInteger(nonce_, out, outLength, width);
  }
  uint32_t QVX_CALL SetNonce(const uint8_t* data, uint32_t length) override {
    return SetOptionalInteger(nonce_, data, length);
  }
  uint32_t QVX_CALL RemoveNonce() override { return Remove(nonce_.element()); }
  QVX_STATUS_EXTENSION_SLOTS(extensions_)

 private:
  Member<AsnInteger> version_;
  Member<AsnObjectIdentifier> policy_;
  Member<AsnInteger> serialNumber_;
  Member<AsnGeneralizedTime> genTime_;
  Member<AsnBoolean> ordering_;
  Member<AsnInteger> nonce_;
  Member<AsnSequenceOf> extensions_;
};

}  // namespace qvx

#endif

// The token information of a time-stamp token as a verifier reads it: the whole TSTInfo of
// RFC 3161, so that tokens of any authority read, not only the shape this library issues.
//
//   TSTInfo ::= SEQUENCE { version INTEGER, policy OBJECT IDENTIFIER, messageImprint MessageImprint,
//     serialNumber INTEGER, genTime GeneralizedTime, accuracy Accuracy OPTIONAL,
//     ordering BOOLEAN DEFAULT FALSE, nonce INTEGER OPTIONAL, tsa [0] EXPLICIT GeneralName OPTIONAL,
//     extensions [1] IMPLICIT Extensions OPTIONAL }
//   Accuracy ::= SEQUENCE { seconds INTEGER OPTIONAL, millis [0] IMPLICIT INTEGER OPTIONAL,
//     micros [1] IMPLICIT INTEGER OPTIONAL }
//
// The tsa name is kept as its encoding: authorities name themselves by directoryName, which
// the library's GeneralName does not hold. genTime may carry fractions of a second; the first three digits are the milliseconds. The
// document is read-only, and its getters answer E_ABSENT until a decode has succeeded, so the
// values of two tokens never mix.
#ifndef QVX_TSP_TOKEN_INFO_H
#define QVX_TSP_TOKEN_INFO_H

#include "asn1/types/asn_time.h"
#include "quorvex/tsp.h"
#include "tsp/time_stamp.h"
#include "asn1/types/asn_any.h"
#include "x509/name.h"

namespace qvx {

// GeneralizedTime with an optional fraction of a second: YYYYMMDDHHMMSS[.d...]Z. Milliseconds
// are written as a fraction without trailing zeros; digits past the third are not kept.
class FractionalTimeCodec : public GeneralizedTimeCodec {
 public:
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;
};

class FractionalTime : public AsnTime<FractionalTime, FractionalTimeCodec> {};

class TokenInfoDocument
    : public ImprintStructure<TokenInfoDocument,
                              Interfaces<E_NO_INTERFACE, Answer<ITokenInfoDocument, IID_TOKEN_INFO_DOCUMENT>>> {
 public:
  TokenInfoDocument() {
    Component(version_);
    Component(policy_);
    PlaceImprint();
    Component(serialNumber_);
    Component(genTime_);
    Component(accuracy_, 0, kAbsent);
    ComponentOf(accuracy_, seconds_, 0, kAbsent);
    ComponentOf(accuracy_, millis_, ImplicitTag(0), kAbsent);
    ComponentOf(accuracy_, micros_, ImplicitTag(1), kAbsent);
    Component(ordering_, 0, kAbsent);
    Component(nonce_, 0, kAbsent);
    Component(tsa_, ExplicitTag(0), kAbsent);
    Component(extensions_, ImplicitTag(1), Presence::kWhenNonEmpty);
    extensions_.SetItemKind(&Create<Extension>, 0);
  }

  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    decoded_ = false;
    uint32_t rc = ImprintStructure::Decode(data, available, outConsumed);
    decoded_ = rc == E_OK;
    return rc;
  }

  // The tsa name must be one of the nine forms of a GeneralName, [0] to [8].
  uint32_t CheckDecoded() {
    if (!IsPresent(tsa_.element())) return E_OK;
    const Octets& name = tsa_.octets();
    return !name.empty() && (name.data()[0] & 0xC0) == 0x80 && (name.data()[0] & 0x1F) <= 8 ? E_OK : E_BAD_VALUE;
  }

  uint32_t QVX_CALL GetEncoded(Blob*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetPolicy(char* out, uint32_t* outLength) override {
    return Read([&] { return policy_.GetText(out, outLength); });
  }
  uint32_t QVX_CALL GetDigest(uint8_t* out) override;
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override;
  uint32_t QVX_CALL GetGenTime(Time* out) override {
    return Read([&] { return genTime_.GetTime(out); });
  }
  uint32_t QVX_CALL GetHashAlgorithm(char* out, uint32_t* outLength) override;
  uint32_t QVX_CALL GetHashedMessage(uint8_t* out, uint32_t* outLength) override {
    return Read([&] { return ImprintStructure::GetHashedMessage(out, outLength); });
  }
  uint32_t QVX_CALL GetNonce(uint8_t* out, uint32_t* outLength, uint32_t width) override {
    return Read([&] { return GetOptionalInteger(nonce_, out, outLength, width); });
  }
  uint32_t QVX_CALL GetOrdering(int32_t* out) override {
    return Read([&] { return GetDefaultFalse(ordering_, out); });
  }
  uint32_t QVX_CALL GetAccuracy(int32_t* outSeconds, int32_t* outMillis, int32_t* outMicros) override;
  uint32_t QVX_CALL GetTsaName(Blob* blob) override;
  uint32_t QVX_CALL GetTsaDirectoryName(char16_t* out, int32_t* outLength) override;
  uint32_t QVX_CALL GetExtensionCount(int32_t* out) override {
    return Read([&] { return x509::CountOut(extensions_, out); });
  }
  uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) override {
    return Read([&] { return x509::ItemOut(extensions_, index, IID_EXTENSION, reinterpret_cast<void**>(out)); });
  }

 private:
  // Reads of a document that holds decoded token information.
  template <class Get>
  uint32_t Read(Get get) {
    return decoded_ ? get() : E_ABSENT;
  }

  Member<AsnInteger> version_;
  Member<AsnObjectIdentifier> policy_;
  Member<AsnInteger> serialNumber_;
  Member<FractionalTime> genTime_;
  Member<AsnSequence> accuracy_;
  Member<AsnInteger> seconds_;
  Member<AsnInteger> millis_;
  Member<AsnInteger> micros_;
  Member<AsnBoolean> ordering_;
  Member<AsnInteger> nonce_;
  Member<AsnAny> tsa_;  // a GeneralName of any kind, kept as read
  Member<AsnSequenceOf> extensions_;
  bool decoded_ = false;
};

}  // namespace qvx

#endif

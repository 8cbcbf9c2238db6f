// The two private values that carry a DSTU 4145 signature of their own:
//
//   SignedCertificateReference ::= SEQUENCE { issuer Name, serialNumber INTEGER,
//     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//     (the value of extension 1.3.6.1.4.1.99999.1.1.3.5; the signature covers octets the caller
//     gives, for a time-stamp request the DER of its message imprint)
//   SignedTimeReference ::= SEQUENCE { tbs SEQUENCE { time UTCTime, reference [0] EXPLICIT
//     SEQUENCE { issuer Name, number1 INTEGER, number2 INTEGER } OPTIONAL },
//     signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//     (the value of attribute 1.3.6.1.4.1.99999.1.1.2.14; the signature covers the DER of tbs)
//
// The signature is an OCTET STRING inside the BIT STRING. Both sign and verify through the one
// signing path (documents/signing.h); the signature algorithm is not among the signed octets,
// so it is committed together with the signature, once the host has signed.
#ifndef QVX_TSP_SIGNED_VALUES_H
#define QVX_TSP_SIGNED_VALUES_H

#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "quorvex/tsp.h"
#include "x509/algorithm_identifier.h"
#include "x509/name.h"

namespace qvx {

namespace signed_values {

// What the signing path needs of a signed value: its algorithm holder, its signature and the
// two-pass encoder of the octets it signs.
struct Parts {
  DeferredElement& algorithm;
  AsnOctetsBitString& signature;
  uint32_t (*encode)(void* self, uint8_t* out, uint32_t* outLength);
  void* self;
};

// Signing with the key's algorithm: the algorithm and the signature change together, and only
// once the host has signed.
uint32_t Sign(const Parts& parts, const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key);
// The two short DSTU 4145 algorithm texts only (E_BAD_VALUE before anything else is asked).
uint32_t Verify(const Parts& parts, const uint8_t* publicRecord, ISigningKey* key);

}  // namespace signed_values

// A signed value's last two components and its signing over octets. Self gives
// `uint32_t EncodeSigned(uint8_t* out, uint32_t* outLength)`, the two-pass octets signed.
template <class Self, class Map>
class SignedValue : public Structure<Self, Map> {
 public:
  // The algorithm is read into a new identifier; the old one is not overwritten.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    signatureAlgorithm_.SetElement(nullptr);
    return this->DecodeElement(data, available, outConsumed);
  }

 protected:
  SignedValue() { signatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0); }
  void PlaceSignature() {
    this->Component(signatureAlgorithm_);
    this->Component(signature_);
  }

  uint32_t SignEncoded(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
    return signed_values::Sign(Parts(), publicRecord, usePublicRecord, key);
  }
  uint32_t VerifyEncoded(const uint8_t* publicRecord, ISigningKey* key) {
    return signed_values::Verify(Parts(), publicRecord, key);
  }

  Member<DeferredElement> signatureAlgorithm_;
  Member<AsnOctetsBitString> signature_;

 private:
  signed_values::Parts Parts() {
    return signed_values::Parts{signatureAlgorithm_, signature_,
                                [](void* self, uint8_t* out, uint32_t* outLength) {
                                  return static_cast<Self*>(self)->EncodeSigned(out, outLength);
                                },
                                static_cast<Self*>(this)};
  }
};

class SignedCertificateReference
    : public SignedValue<SignedCertificateReference,
                         Interfaces<E_NO_INTERFACE, Answer<ISignedCertificateReference, IID_SIGNED_CERTIFICATE_REFERENCE>>> {
 public:
  SignedCertificateReference() {
    Component(issuer_);
    Component(serialNumber_);
    PlaceSignature();
  }

  uint32_t QVX_CALL Sign(const uint8_t* data, uint32_t length, const uint8_t* publicRecord, int32_t usePublicRecord,
                         ISigningKey* key) override;
  uint32_t QVX_CALL Verify(const uint8_t* data, uint32_t length, const uint8_t* publicRecord, int32_t flag,
                           ISigningKey* key) override;
  uint32_t QVX_CALL GetReference(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outSerial) override;
  uint32_t QVX_CALL SetReference(const char16_t* issuer, const uint8_t* serial) override;
  uint32_t QVX_CALL GetEncoded(Blob* blob) override;
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override;

  // The caller's octets of the signing or verification in progress.
  uint32_t EncodeSigned(uint8_t* out, uint32_t* outLength);

 private:
  Member<Name> issuer_;
  Member<AsnInteger> serialNumber_;
  const uint8_t* signed_ = nullptr;
  uint32_t signedLength_ = 0;
};

class SignedTimeReference
    : public SignedValue<SignedTimeReference,
                         Interfaces<E_NO_INTERFACE, Answer<ISignedTimeReference, IID_SIGNED_TIME_REFERENCE>>> {
 public:
  SignedTimeReference() {
    Component(tbs_);
    ComponentOf(tbs_, time_);
    ComponentOf(tbs_, reference_, ExplicitTag(0), kAbsent);
    ComponentOf(reference_, issuer_);
    ComponentOf(reference_, number1_);
    ComponentOf(reference_, number2_);
    PlaceSignature();
  }

  uint32_t QVX_CALL GetEncoded(Blob* blob) override;
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override;
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override {
    return SignEncoded(publicRecord, usePublicRecord, key);
  }
  uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t, ISigningKey* key) override {
    return VerifyEncoded(publicRecord, key);
  }
  uint32_t QVX_CALL GetTime(Time* out) override { return time_.GetTime(out); }
  uint32_t QVX_CALL SetTime(const Time* time) override { return time_.SetCarried(time); }
  uint32_t QVX_CALL HasReference(int32_t* out) override { return PresenceOut(reference_.element(), out); }
  uint32_t QVX_CALL GetReference(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outNumber1,
                                 uint8_t* outNumber2) override;
  uint32_t QVX_CALL SetReference(const char16_t* issuer, const uint8_t* number1, const uint8_t* number2) override;
  uint32_t QVX_CALL RemoveReference() override { return Remove(reference_.element()); }

  uint32_t EncodeSigned(uint8_t* out, uint32_t* outLength) { return tbs_.Encode(out, outLength); }

 private:
  Member<AsnSequence> tbs_;
  Member<AsnUtcTime> time_;
  Member<AsnSequence> reference_;
  Member<Name> issuer_;
  Member<AsnInteger> number1_;
  Member<AsnInteger> number2_;
};

}  // namespace qvx

#endif

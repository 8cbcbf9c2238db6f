// The shape every signed structure of the X.509 family shares:
//
//   SEQUENCE { toBeSigned SEQUENCE { ... }, signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//
// A concrete structure lists the components of its to-be-signed part in its constructor
// (`ComponentOf(tbs_, version_)`), places the to-be-signed copy of the signature algorithm where
// its format names it twice (`ComponentOf(tbs_, tbsSignatureAlgorithm_)`), and may check its
// version after a decode (`CheckDecoded`). The base gives it the to-be-signed encoding, the
// signature algorithm and value operations, and one decode rule for the algorithm holders.
// The signature is an OCTET STRING carried inside the BIT STRING, as national signatures travel,
// unless the structure names another value class and algorithm holder (the signed record).
#ifndef QVX_X509_SIGNED_STRUCTURE_H
#define QVX_X509_SIGNED_STRUCTURE_H

#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "quorvex/x509.h"
#include "x509/algorithm_identifier.h"

namespace qvx {

// algorithm's element view when it is an AlgorithmIdentifier with tag word 0, else E_INVALID_ARG.
uint32_t AlgorithmElementOf(IUnknown* algorithm, Ref<IElement>* out);

// The signature value and the public key of the signed documents: the octets of an OCTET
// STRING carried inside the BIT STRING, as national keys and signatures travel.
//
// Two readings keep stored files as they were:
// - An empty value has two encodings, no octets at all (03 01 00) and an empty OCTET STRING
//   (03 03 00 04 00). A decoded value keeps the one it was read in; a value set by a caller is
//   written in the structure's own form.
// - Documents signed with international algorithms (ECDSA, RSA) carry plain bits. Contents that
//   are no OCTET STRING are kept as plain bits and written back as read; GetBits gives their
//   octets. The national operations refuse such documents by their algorithm.
class OctetsOrBits : public AsnOctetsBitString {
 public:
  enum class EmptyForm : uint8_t { kNoOctets, kEmptyOctetString };

  void SetEmptyForm(EmptyForm form) { ownForm_ = form_ = form; }
  bool HoldsPlainBits() const { return plain_; }

  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;
  uint32_t QVX_CALL GetBits(uint8_t* out, uint32_t* outBitCount) override;
  uint32_t QVX_CALL SetBits(const uint8_t* data, uint32_t bitCount) override;

 private:
  EmptyForm ownForm_ = EmptyForm::kEmptyOctetString;
  EmptyForm form_ = EmptyForm::kEmptyOctetString;
  bool plain_ = false;
  uint8_t unusedBits_ = 0;
  Octets bits_;  // the plain bits' octets as read
};

// A new AlgorithmIdentifier naming oid, without parameters.
uint32_t NewAlgorithmIdentifier(const char* oid, Ref<IAlgorithmIdentifier>* out);

// How a signed structure holds its signature algorithm: one of these is the base of its
// SignedStructure. Each gives GetSignatureAlgorithm, SetSignatureAlgorithmOid (what signing and
// the unsigned marker write) and ForgetAlgorithms (what a decode drops first).

// The identifier object a caller sets is held in every position that names it, so they always
// encode alike; naming an algorithm puts a new identifier without parameters there. The
// certificate and the list name it twice (`ComponentOf(tbs_, tbsSignatureAlgorithm_)`).
template <class Self, class Map>
class SharedAlgorithm : public Structure<Self, Map> {
 public:
  // A new structure's first call makes one empty identifier for every position.
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) {
    if (out == nullptr) return E_INVALID_ARG;
    if (signatureAlgorithm_.IsEmpty() && tbsSignatureAlgorithm_.IsEmpty()) {
      Ref<IElement> fresh;
      uint32_t rc = CreateElement(&Create<AlgorithmIdentifier>, fresh.out());
      if (rc != E_OK) return rc;
      tbsSignatureAlgorithm_.SetElement(fresh.get());
      signatureAlgorithm_.SetElement(fresh.get());
    }
    return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  // The object itself is held, in every position that names it.
  uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc != E_OK) return rc;
    tbsSignatureAlgorithm_.SetElement(element.get());
    signatureAlgorithm_.SetElement(element.get());
    return E_OK;
  }
  uint32_t SetSignatureAlgorithmOid(const char* oid) {
    Ref<IAlgorithmIdentifier> algorithm;
    uint32_t rc = NewAlgorithmIdentifier(oid, &algorithm);
    return rc != E_OK ? rc : SetSignatureAlgorithm(algorithm.get());
  }

 protected:
  SharedAlgorithm() {
    tbsSignatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    signatureAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  }
  // Each position decodes into an identifier of its own, so each keeps the octets it was read
  // with (the signed octets must not change when the two differ).
  void ForgetAlgorithms() {
    tbsSignatureAlgorithm_.SetElement(nullptr);
    signatureAlgorithm_.SetElement(nullptr);
  }

  // Placed in tbs_ by structures whose to-be-signed part names the algorithm too.
  Member<DeferredElement> tbsSignatureAlgorithm_;
  Member<DeferredElement> signatureAlgorithm_;
};

// One identifier of the structure's own, named once: naming an algorithm sets its OID alone and
// keeps the parameters it has.
template <class Self, class Map>
class OwnAlgorithm : public Structure<Self, Map> {
 public:
  uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) {
    return Give(signatureAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t SetSignatureAlgorithmOid(const char* oid) { return signatureAlgorithm_.SetAlgorithm(oid); }

 protected:
  OwnAlgorithm() = default;
  // A decode replaces the identifier's fields in place.
  void ForgetAlgorithms() {}

  Member<AlgorithmIdentifier> signatureAlgorithm_;
};

// The signed structure over its algorithm holder (SharedAlgorithm or OwnAlgorithm) and the class
// of its signature value: OctetsOrBits for an OCTET STRING inside the BIT STRING (certificates,
// lists), AsnBitString for the signature octets as plain bits in memory order, which reverses
// the bit order of every octet on the wire.
template <class Self, class Map, template <class, class> class AlgorithmHolder = SharedAlgorithm,
          class SignatureValue = OctetsOrBits>
class SignedStructure : public AlgorithmHolder<Self, Map> {
 public:
  // The algorithm holder's decode rule, then the concrete structure's check. The object keeps
  // what was decoded either way. (No `override` marks in this class: its slots serve whichever
  // interfaces of the concrete class name them.)
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
    this->ForgetAlgorithms();
    uint32_t rc = this->DecodeElement(data, available, outConsumed);
    return rc != E_OK ? rc : static_cast<Self*>(this)->CheckDecoded();
  }

  // The interface slots of these names, in every signed structure that has them.

  // The octets the signature covers: the to-be-signed part's whole TLV (two-pass).
  uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) { return tbs_.Encode(out, outLength); }
  // The signature value's octets as stored and its bit count.
  uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) { return signatureValue_.GetBits(out, outBitCount); }
  uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) {
    if (data == nullptr && bitCount != 0) return E_INVALID_ARG;
    return signatureValue_.SetBits(data, bitCount);
  }

 protected:
  SignedStructure() {
    this->Component(tbs_);
    this->Component(this->signatureAlgorithm_);
    this->Component(signatureValue_);
  }
  // An OctetsOrBits signature names the form its empty value is written in.
  explicit SignedStructure(OctetsOrBits::EmptyForm emptySignature) : SignedStructure() {
    signatureValue_.SetEmptyForm(emptySignature);
  }

  // What a decoded structure must satisfy beyond its syntax; Self hides this.
  uint32_t CheckDecoded() { return E_OK; }
  // The common check: a version INTEGER holding exactly `expected`.
  static uint32_t VersionIs(IntegerCodec& version, int32_t expected) {
    int32_t value = 0;
    return version.GetValue(&value) == E_OK && value == expected ? E_OK : E_BAD_VALUE;
  }

  Member<AsnSequence> tbs_;

 private:
  Member<SignatureValue> signatureValue_;
};

}  // namespace qvx

#endif

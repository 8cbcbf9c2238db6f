// DSTU 4145 domain parameters as they travel in an algorithm identifier:
//
//   DSTU4145Params ::= SEQUENCE {
//     definition CHOICE { namedCurve OBJECT IDENTIFIER, ecbinary ECBinary },
//     dke        OCTET STRING (SIZE (64)) OPTIONAL }
//   ECBinary ::= SEQUENCE {
//     f  SEQUENCE { m INTEGER, polynomial CHOICE { trinomial INTEGER, pentanomial Pentanomial } OPTIONAL },
//     a  INTEGER, b OCTET STRING (SIZE (0..76)), n INTEGER, bp OCTET STRING (SIZE (0..76)) }
//   Pentanomial ::= SEQUENCE { k INTEGER, j INTEGER, l INTEGER }
//
// and the two packings of the GOST 28147-89 substitution box that the dke carries.
#ifndef QVX_NATIONAL_DSTU4145_PARAMS_H
#define QVX_NATIONAL_DSTU4145_PARAMS_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/national.h"
#include "quorvex/x509.h"

namespace qvx {

// The signature algorithms: polynomial basis, optimal normal basis, and the two longer
// forms that verification also accepts.
constexpr const char kDstu4145PolynomialOid[] = "1.2.804.2.1.1.1.1.3.1.1";
constexpr const char kDstu4145NormalOid[] = "1.2.804.2.1.1.1.1.3.1.2";
constexpr const char kDstu4145PolynomialLongOid[] = "1.2.804.2.1.1.1.1.3.1.1.1.1";
constexpr const char kDstu4145NormalLongOid[] = "1.2.804.2.1.1.1.1.3.1.2.1.1";

// The largest field degree whose elements fit the 76-octet records.
constexpr int32_t kMaxFieldDegree = 76 * 8;

namespace sbox {

// Wire form: row by row, octet i of a row holding entry 2i high and 2i + 1 low.
// Working form: four groups of 16 octets pairing rows 2g+1 (low nibble) and 2g+2 (high).
void WireToWorking(const uint8_t wire[SBOX_SIZE], uint8_t working[SBOX_SIZE]);
void WorkingToWire(const uint8_t working[SBOX_SIZE], uint8_t wire[SBOX_SIZE]);
// The box used when parameters carry none, in working form (the default digest parameters).
const uint8_t* Default();

}  // namespace sbox

// A named curve's OID text "1.2.804.2.1.1.1.1.3.1.1.2.<0-9>" (polynomial basis, flag 1) or
// "1.2.804.2.1.1.1.1.3.1.2.2.<0-4>" (normal basis, flag 0); false for any other text.
bool ParseNamedCurveOid(const char* text, int32_t* outBasis, int32_t* outIndex);
// The OID text of a named curve into out (at least 28 octets); false when there is no such curve.
bool FormatNamedCurveOid(int32_t basis, int32_t index, char* out);

class Pentanomial : public Structure<Pentanomial, Interfaces<E_NO_INTERFACE, Answer<IPentanomial, IID_PENTANOMIAL>>> {
 public:
  Pentanomial() {
    Component(k_);
    Component(j_);
    Component(l_);
  }

  uint32_t QVX_CALL GetExponents(int32_t* outK, int32_t* outJ, int32_t* outL) override;
  uint32_t QVX_CALL SetExponents(int32_t k, int32_t j, int32_t l) override;

 private:
  Member<AsnInteger> k_;
  Member<AsnInteger> j_;
  Member<AsnInteger> l_;
};

class ECBinary : public Structure<ECBinary, Interfaces<E_NO_INTERFACE, Answer<IECBinary, IID_EC_BINARY>>> {
 public:
  ECBinary();

  uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) override;
  uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder) override;
  uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder) override;

 private:
  bool HasPolynomial() { return IsPresent(polynomial_.element()); }
  uint32_t GetPolynomial(CurveParams* out);
  uint32_t SetPolynomial(const CurveParams& params);

  Member<AsnSequence> f_;
  Member<AsnInteger> m_;
  Member<AsnChoice> polynomial_;
  Member<AsnInteger> a_;
  Member<AsnOctetString> b_;
  Member<AsnInteger> n_;
  Member<AsnOctetString> bp_;
};

class Dstu4145Params
    : public Structure<Dstu4145Params, Interfaces<E_NO_INTERFACE, Answer<IDstu4145Params, IID_DSTU4145_PARAMS>>> {
 public:
  Dstu4145Params();

  uint32_t QVX_CALL IsNamedCurve(int32_t* out) override;
  uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) override;
  uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder, uint8_t* outDke) override;
  uint32_t QVX_CALL GetNamedCurve(int32_t* outBasis, int32_t* outIndex, uint8_t* outDke) override;
  uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                             const uint8_t* dke) override;
  uint32_t QVX_CALL SetNamedCurve(int32_t basis, int32_t index, const uint8_t* dke) override;

 private:
  enum Alternative : int32_t { kNamedCurve = 0, kExplicitCurve = 1 };

  // The named curve the selection names: E_ABSENT without a selection, E_NO_INTERFACE for an
  // explicit curve, E_BAD_VALUE for an OID outside the named-curve patterns.
  uint32_t NamedCurve(int32_t* outBasis, int32_t* outIndex);
  IECBinary* ExplicitCurve();
  uint32_t ReadDke(uint8_t* outDke);
  uint32_t WriteDke(const uint8_t* dke);

  Member<AsnChoice> definition_;
  Member<AsnOctetString> dke_;
};

// A new algorithm identifier for a DSTU 4145 key with these parameters: the polynomial-basis OID
// for a polynomial basis, the normal-basis one otherwise, and the parameters' encoding. The
// documents that exchange keys with parameters (certificate, request, private key) build it
// whole before they change anything.
uint32_t NewDstu4145KeyAlgorithm(IDstu4145Params* params, Ref<IAlgorithmIdentifier>* out);

}  // namespace qvx

#endif

// Interfaces of the national algorithm structures, in slot order (slots 0-2 are IUnknown's).
//
// Substitution boxes cross this interface in the 64-octet working form (four groups of 16
// octets; octet j of group g holds entry j of row 2g+1 in its low nibble and of row 2g+2 in
// its high nibble); the encoding holds them in wire form.
#ifndef QUORVEX_NATIONAL_H
#define QUORVEX_NATIONAL_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_PENTANOMIAL: the exponents k > j > l of t^m + t^k + t^j + t^l + 1.
struct IPentanomial : IUnknown {
  virtual uint32_t QVX_CALL GetExponents(int32_t* outK, int32_t* outJ, int32_t* outL) = 0;
  virtual uint32_t QVX_CALL SetExponents(int32_t k, int32_t j, int32_t l) = 0;
};

// IID_EC_BINARY: a curve over GF(2^m) given explicitly.
struct IECBinary : IUnknown {
  // 1 when the field has a basis polynomial, 0 for an optimal normal basis.
  virtual uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder) = 0;
  virtual uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder) = 0;
};

// IID_DSTU4145_PARAMS: a named or explicit curve with an optional substitution box (dke).
// A null dke means no box is wanted or given; a read without a stored box gives the default.
struct IDstu4145Params : IUnknown {
  virtual uint32_t QVX_CALL IsNamedCurve(int32_t* out) = 0;
  virtual uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) = 0;
  // A named curve comes from the host's curve view.
  virtual uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder,
                                     uint8_t* outDke) = 0;
  virtual uint32_t QVX_CALL GetNamedCurve(int32_t* outBasis, int32_t* outIndex, uint8_t* outDke) = 0;
  virtual uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                     const uint8_t* dke) = 0;
  // basis 1: polynomial, curves 0-9; basis 0: optimal normal, curves 0-4.
  virtual uint32_t QVX_CALL SetNamedCurve(int32_t basis, int32_t index, const uint8_t* dke) = 0;
};

}  // namespace qvx

#endif

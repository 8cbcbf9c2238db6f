// The values of a CRL and its entries that are one universal value each:
//   CRLNumber ::= INTEGER (0..MAX)      exchanged as 20 octets
//   CRLReason ::= ENUMERATED            any int32
//   InvalidityDate ::= GeneralizedTime
#ifndef QVX_VALUES_CRL_VALUES_H
#define QVX_VALUES_CRL_VALUES_H

#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_time.h"
#include "quorvex/values.h"

namespace qvx {

class CRLNumber : public Object<CRLNumber, IntegerCodec, Interfaces<E_NO_INTERFACE, Answer<ICRLNumber, IID_CRL_NUMBER>>> {
 public:
  // Right-aligned with sign octets in front; E_INVALID_ARG for a number longer than 20 octets.
  uint32_t QVX_CALL GetNumber(uint8_t* out) override;
  // Read as two's complement; redundant leading octets are dropped.
  uint32_t QVX_CALL SetNumber(const uint8_t* in) override {
    if (in == nullptr) return E_INVALID_ARG;
    return SetBytes(in, SERIAL_NUMBER_SIZE);
  }
};

class CRLReason : public Object<CRLReason, EnumeratedCodec, Interfaces<E_NO_INTERFACE, Answer<ICRLReason, IID_CRL_REASON>>> {
 public:
  uint32_t QVX_CALL GetReason(int32_t* out) override { return GetValue(out); }
  uint32_t QVX_CALL SetReason(int32_t value) override { return SetValue(value); }
};

class InvalidityDate
    : public Object<InvalidityDate, GeneralizedTimeCodec, Interfaces<E_NO_INTERFACE, Answer<IInvalidityDate, IID_INVALIDITY_DATE>>> {
 public:
  uint32_t QVX_CALL GetDate(Time* out) override { return GetTime(out); }
  uint32_t QVX_CALL SetDate(const Time* in) override { return SetTime(in); }
};

}  // namespace qvx

#endif

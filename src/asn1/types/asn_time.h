// UTCTime and GeneralizedTime: a UTC time record, written and read only in the "Z" form
// without fractions of a second.
#ifndef QVX_ASN1_TYPES_ASN_TIME_H
#define QVX_ASN1_TYPES_ASN_TIME_H

#include "asn1/runtime/element_codec.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// The record and the ITime operations. A new value is the current UTC time, whole seconds.
class TimeCodec : public ElementCodec {
 public:
  uint32_t GetTimeType(int32_t* out) const;
  uint32_t GetTime(Time* out) const;
  // The whole record, without range tests; encoding refuses fields that do not fit.
  uint32_t SetTime(const Time* time);

  const Time& time() const { return time_; }

 protected:
  TimeCodec();
  TimeCodec(const TimeCodec&) = default;

  virtual int32_t TimeType() const = 0;

  // YYYYMMDDHHMMSSZ or YYMMDDHHMMSSZ. A field that does not fit its digits is E_BAD_VALUE.
  uint32_t EncodeDigits(uint32_t yearDigits, uint32_t year, uint8_t* out, uint32_t* outLength) const;
  // Exactly that form, else E_BAD_VALUE and the record unchanged; *year gets the year's
  // digits as a number. Day of week and milliseconds keep their values.
  uint32_t DecodeDigits(uint32_t yearDigits, const uint8_t* data, uint32_t length, uint32_t* year);

  Time time_;
};

// Two-digit years: 50..99 are 1950..1999, 00..49 are 2000..2049; other years cannot be written.
class UtcTimeCodec : public TimeCodec {
 public:
  static bool Carries(uint32_t year) { return year >= 1950 && year <= 2049; }
  // A time whose year UTCTime carries; another year (or null) is E_INVALID_ARG and changes
  // nothing, rather than being written a century off.
  uint32_t SetCarried(const Time* in) { return in != nullptr && Carries(in->year) ? SetTime(in) : E_INVALID_ARG; }
  uint32_t UniversalTag() const override { return 23; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  int32_t TimeType() const override { return TIME_TYPE_UTC; }
};

// Four-digit years, 0..9999.
class GeneralizedTimeCodec : public TimeCodec {
 public:
  uint32_t UniversalTag() const override { return 24; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  int32_t TimeType() const override { return TIME_TYPE_GENERALIZED; }
};

// The ITime table over a time codec.
template <class Self, class Codec>
class AsnTime : public Object<Self, Codec, Interfaces<E_NO_INTERFACE, Answer<ITime, IID_TIME>>> {
 public:
  uint32_t QVX_CALL GetTimeType(int32_t* out) override { return Codec::GetTimeType(out); }
  uint32_t QVX_CALL GetTime(Time* out) override { return Codec::GetTime(out); }
  uint32_t QVX_CALL SetTime(const Time* time) override { return Codec::SetTime(time); }
};

class AsnUtcTime : public AsnTime<AsnUtcTime, UtcTimeCodec> {};
class AsnGeneralizedTime : public AsnTime<AsnGeneralizedTime, GeneralizedTimeCodec> {};

}  // namespace qvx

#endif

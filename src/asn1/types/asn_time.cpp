/*
 * Converts a broken-down UTC time to and from the digit strings of UTCTime and GeneralizedTime.
 * Both types share EncodeDigits and DecodeDigits, which handle the five two-digit fields and the
 * closing Z, and differ in how many year digits they pass. The shared decoder hands the year back
 * instead of storing it, so each type can turn it into a full year.
 */
#include "asn1/types/asn_time.h"

#include "platform/platform.h"

namespace qvx {
namespace {

// Writes value in exactly `digits` decimal digits; false when it needs more.
bool PutDigits(uint32_t value, uint32_t digits, uint8_t* out) {
  // Works from the last digit back; anything left over means the value did not fit. 123 in two
  // digits writes 23, leaves 1 and returns false. A null out runs the same test, so the measuring
  // pass refuses the same values.
  for (uint32_t i = digits; i > 0; --i) {
    if (out != nullptr) out[i - 1] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  }
  return value == 0;
}

uint32_t GetDigits(const uint8_t* data, uint32_t digits) {
  uint32_t value = 0;
  // Expects characters already known to be digits; DecodeDigits checks them first.
  for (uint32_t i = 0; i < digits; ++i) value = value * 10 + (data[i] - '0');
  return value;
}

}  // namespace

TimeCodec::TimeCodec() {
  platform::CurrentUtcTime(&time_);
  // The encoded forms written here end at the seconds, so a new value starts without a fraction.
  time_.milliseconds = 0;
}

uint32_t TimeCodec::GetTimeType(int32_t* out) const {
  if (out == nullptr) return E_INVALID_ARG;
  *out = TimeType();
  return E_OK;
}

uint32_t TimeCodec::GetTime(Time* out) const {
  if (out == nullptr) return E_INVALID_ARG;
  *out = time_;
  return E_OK;
}

uint32_t TimeCodec::SetTime(const Time* time) {
  if (time == nullptr) return E_INVALID_ARG;
  time_ = *time;
  return E_OK;
}

uint32_t TimeCodec::EncodeDigits(uint32_t yearDigits, uint32_t year, uint8_t* out, uint32_t* outLength) const {
  const uint32_t fields[] = {year, time_.month, time_.day, time_.hour, time_.minute, time_.second};
  uint32_t n = 0;
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t digits = i == 0 ? yearDigits : 2;
    if (!PutDigits(fields[i], digits, out != nullptr ? out + n : nullptr)) return E_BAD_VALUE;
    n += digits;
  }
  if (out != nullptr) out[n] = 'Z';
  *outLength = n + 1;
  return E_OK;
}

uint32_t TimeCodec::DecodeDigits(uint32_t yearDigits, const uint8_t* data, uint32_t length, uint32_t* year) {
  // Ten digits for month to second: 12 with a two-digit year, 14 with a four-digit one, plus the
  // Z. The length test runs first, so reading data[digits] stays in range.
  uint32_t digits = yearDigits + 10;
  if (length != digits + 1 || data[digits] != 'Z') return E_BAD_VALUE;
  // All checks finish before time_ is written, so refused content leaves the old time whole.
  for (uint32_t i = 0; i < digits; ++i) {
    if (data[i] < '0' || data[i] > '9') return E_BAD_VALUE;
  }
  const uint8_t* p = data + yearDigits;
  *year = GetDigits(data, yearDigits);
  time_.month = static_cast<uint16_t>(GetDigits(p, 2));
  time_.day = static_cast<uint16_t>(GetDigits(p + 2, 2));
  time_.hour = static_cast<uint16_t>(GetDigits(p + 4, 2));
  time_.minute = static_cast<uint16_t>(GetDigits(p + 6, 2));
  time_.second = static_cast<uint16_t>(GetDigits(p + 8, 2));
  return E_OK;
}

uint32_t UtcTimeCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  // Needed up front: the remainder by 100 always fits two digits, so EncodeDigits could not notice
  // an unsuitable year.
  if (!Carries(time_.year)) return E_BAD_VALUE;
  return EncodeDigits(2, time_.year % 100u, out, outLength);
}

uint32_t UtcTimeCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  uint32_t yy = 0;
  uint32_t rc = DecodeDigits(2, data, length, &yy);
  // The pivot is 50: 49 reads as 2049 and 50 as 1950.
  if (rc == E_OK) time_.year = static_cast<uint16_t>(yy < 50 ? 2000 + yy : 1900 + yy);
  return rc;
}

uint32_t GeneralizedTimeCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  // Smaller years are zero-padded to four digits; one above 9999 is refused by PutDigits.
  return EncodeDigits(4, time_.year, out, outLength);
}

uint32_t GeneralizedTimeCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  uint32_t year = 0;
  uint32_t rc = DecodeDigits(4, data, length, &year);
  if (rc == E_OK) time_.year = static_cast<uint16_t>(year);
  return rc;
}

}  // namespace qvx

/*
 * Sets a UTCTime after checking its year.
 */
#include "x509/certificate_list.h"

namespace qvx {

uint32_t SetUtcTime(UtcTimeCodec& time, const Time* in) {
  // Two-digit years: 50 means 1950, 49 means 2049.
  if (in == nullptr || in->year < 1950 || in->year > 2049) return E_INVALID_ARG;
  return time.SetTime(in);
}

}  // namespace qvx

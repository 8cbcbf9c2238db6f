// Calendar times for tests: built from their fields and compared as documents keep them.
#ifndef QVX_TESTS_SUPPORT_TIME_VALUES_H
#define QVX_TESTS_SUPPORT_TIME_VALUES_H

#include <cstdint>

#include "quorvex/types.h"

namespace qvx_support {

// A time to the second; the day of the week and the milliseconds zero.
inline qvx::Time TimeOf(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                        uint16_t second) {
  qvx::Time t = {};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// The same time to the second. The day of the week is not compared: a decoded time keeps
// whatever the caller's record held there.
inline bool SameTime(const qvx::Time& a, const qvx::Time& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

// The same time to the millisecond (times that carry fractions).
inline bool SameTimeToMillisecond(const qvx::Time& a, const qvx::Time& b) {
  return SameTime(a, b) && a.milliseconds == b.milliseconds;
}

}  // namespace qvx_support

#endif

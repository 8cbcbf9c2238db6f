// UTCTime and GeneralizedTime: the fixed "Z" forms, the UTCTime century pivot, and fields
// that do not fit their digits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asn1/types/asn_time.h"
#include "platform/platform.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks both time types through the same ITime interface, choosing the class by its creator
// function. At builds a time record, Der builds the expected or supplied octets, and TimeOf reads
// the record back out of an element. Setting a time accepts what encoding may later refuse, so the
// encode cases expect their errors from the encoder. Decoding replaces just the fields the text
// carries, which the tests detect through marker values in the others.
class TimeTest : public LiveCountTest {};

const CreatorFn kUtc = &Create<AsnUtcTime>;
const CreatorFn kGeneralized = &Create<AsnGeneralizedTime>;

Time At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second) {
  Time t = {};
  t.year = year;
  t.month = month;
  // The day of week and the 789 milliseconds are not encoded. They serve as markers that show
  // whether a decode or a copy kept the fields.
  t.dayOfWeek = 6;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.milliseconds = 789;
  return t;
}

// The DER of a time type with the given content characters.
Bytes Der(uint8_t tag, const std::string& content) {
  // The tag number serves as the whole identifier octet, since both types are universal and
  // primitive with numbers below 31. The one-octet length limits content to 127 characters.
  Bytes der(content.size() + 2);
  der[0] = tag;
  der[1] = static_cast<uint8_t>(content.size());
  for (size_t i = 0; i < content.size(); ++i) der[i + 2] = static_cast<uint8_t>(content[i]);
  return der;
}

Time TimeOf(IElement* e) {
  Time t = {};
  EXPECT_EQ(E_OK, Query<ITime>(e, IID_TIME)->GetTime(&t));
  return t;
}

TEST_F(TimeTest, Encode) {
  // UTCTime keeps two year digits, read as 1950 to 1999 for 50 to 99 and as 2000 to 2049 for 00 to
  // 49, so years outside 1950 to 2049 are refused. Other fields are refused just for not fitting
  // their digits: month 13 is written, month 100 is not.
  struct Case {
    CreatorFn creator;
    Time time;
    uint32_t code;
    const char* content;
  } cases[] = {
      {kGeneralized, At(2010, 12, 20, 10, 5, 9), E_OK, "20101220100509Z"},
      {kUtc, At(2010, 12, 20, 10, 5, 9), E_OK, "101220100509Z"},
      {kUtc, At(1999, 1, 2, 3, 4, 5), E_OK, "990102030405Z"},
      {kUtc, At(1950, 1, 1, 0, 0, 0), E_OK, "500101000000Z"},
      {kUtc, At(2049, 12, 31, 23, 59, 59), E_OK, "491231235959Z"},
      {kUtc, At(1949, 12, 31, 23, 59, 59), E_BAD_VALUE, nullptr},  // two digits cannot say 1949
      {kUtc, At(2050, 1, 1, 0, 0, 0), E_BAD_VALUE, nullptr},
      {kGeneralized, At(9999, 1, 1, 0, 0, 0), E_OK, "99990101000000Z"},
      {kGeneralized, At(5, 1, 1, 0, 0, 0), E_OK, "00050101000000Z"},
      {kGeneralized, At(10000, 1, 1, 0, 0, 0), E_BAD_VALUE, nullptr},
      {kGeneralized, At(2010, 13, 32, 24, 60, 99), E_OK, "20101332246099Z"},  // no range tests
      {kGeneralized, At(2010, 100, 1, 0, 0, 0), E_BAD_VALUE, nullptr},
      {kUtc, At(2010, 1, 1, 0, 0, 65535), E_BAD_VALUE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.year << "-" << c.time.month);
    Ref<IElement> e(c.creator());
    // The set succeeds for every row, even year 10000; the expected code applies to the encoding
    // below.
    ASSERT_EQ(E_OK, Query<ITime>(e.get(), IID_TIME)->SetTime(&c.time));
    uint8_t tag = c.creator == kUtc ? 23 : 24;
    Bytes der = Encoded(e.get(), c.code);
    if (c.code == E_OK) {
      EXPECT_EQ(Der(tag, c.content), der);
    }
  }
}

TEST_F(TimeTest, Decode) {
  // The refused rows vary length, ending and digits one at a time. The characters / and : stand
  // just before 0 and just after 9 in ASCII, so they catch a digit test that is off by one at
  // either end.
  struct Case {
    CreatorFn creator;
    const char* content;
    uint32_t code;
    uint16_t year;
  } cases[] = {
      {kUtc, "491231235959Z", E_OK, 2049},
      {kUtc, "500101000000Z", E_OK, 1950},
      {kUtc, "991231235959Z", E_OK, 1999},
      {kUtc, "000101000000Z", E_OK, 2000},
      {kGeneralized, "20101220100509Z", E_OK, 2010},
      {kGeneralized, "00000101000000Z", E_OK, 0},
      {kUtc, "1012201005Z", E_BAD_VALUE, 0},  // no seconds
      {kUtc, "101220100509+0200", E_BAD_VALUE, 0},
      {kUtc, "101220100509z", E_BAD_VALUE, 0},
      {kUtc, "1012201005090", E_BAD_VALUE, 0},
      {kUtc, "10122010050 Z", E_BAD_VALUE, 0},
      {kUtc, "20101220100509Z", E_BAD_VALUE, 0},
      {kGeneralized, "20101220100509.5Z", E_BAD_VALUE, 0},
      {kGeneralized, "101220100509Z", E_BAD_VALUE, 0},
      {kGeneralized, "2010122010050/Z", E_BAD_VALUE, 0},
      {kGeneralized, "201012201005:9Z", E_BAD_VALUE, 0},
      {kGeneralized, "", E_BAD_VALUE, 0},
  };
  const Time before = At(1980, 7, 7, 7, 7, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Ref<IElement> e(c.creator());
    // The element starts with a known time, so a refused decode can be seen to change nothing and
    // an accepted one to keep the fields the text lacks.
    Query<ITime>(e.get(), IID_TIME)->SetTime(&before);
    uint8_t tag = c.creator == kUtc ? 23 : 24;
    Bytes der = Der(tag, c.content);
    uint32_t consumed = 0;
    ASSERT_EQ(c.code, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    Time t = TimeOf(e.get());
    if (c.code != E_OK) {
      // The year comes first in the text and the seconds last, so together they show that no part
      // of a refused time was stored.
      EXPECT_EQ(before.year, t.year) << "a refused content leaves the old time";
      EXPECT_EQ(before.second, t.second);
      continue;
    }
    EXPECT_EQ(c.year, t.year);
    EXPECT_EQ(789, t.milliseconds) << "milliseconds and day of week are not encoded";
    EXPECT_EQ(6, t.dayOfWeek);
    EXPECT_EQ(der, Encoded(e.get())) << "and the value writes back the same";
  }
  // Month, day and clock fields land where they belong.
  Ref<IElement> e(New<AsnGeneralizedTime>());
  // The content is 20101220100509Z; month, day, hour, minute and second all differ, so swapped
  // fields would show.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "18 0F 32 30 31 30 31 32 32 30 31 30 30 35 30 39 5A"));
  Time t = TimeOf(e.get());
  EXPECT_EQ(12, t.month);
  EXPECT_EQ(20, t.day);
  EXPECT_EQ(10, t.hour);
  EXPECT_EQ(5, t.minute);
  EXPECT_EQ(9, t.second);
  // 38 is 18 with the constructed bit 20 set. The content is unchanged, so the refusal is due to
  // the tag form alone.
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "38 0F 32 30 31 30 31 32 32 30 31 30 30 35 30 39 5A"));
}

TEST_F(TimeTest, DefaultIsNowInWholeSeconds) {
  Time now = {};
  platform::CurrentUtcTime(&now);
  for (CreatorFn creator : {kUtc, kGeneralized}) {
    Ref<IElement> e(creator());
    Time t = TimeOf(e.get());
    // A new element starts at the current time with the milliseconds cleared.
    EXPECT_EQ(0, t.milliseconds);
    EXPECT_EQ(now.year, t.year);
    // Comparing the years would also pass if both were zero; this lower limit rules that out.
    EXPECT_GE(t.year, 2020);
    int32_t type = 0;
    EXPECT_EQ(E_OK, Query<ITime>(e.get(), IID_TIME)->GetTimeType(&type));
    EXPECT_EQ(creator == kUtc ? TIME_TYPE_UTC : TIME_TYPE_GENERALIZED, type);
  }
}

TEST_F(TimeTest, WholeRecordCopiedAndNullsRefused) {
  Ref<IElement> e(New<AsnUtcTime>());
  Ref<ITime> time = Query<ITime>(e.get(), IID_TIME);
  const Time t = At(2001, 2, 3, 4, 5, 6);
  ASSERT_EQ(E_OK, time->SetTime(&t));
  Ref<ITime> copy;
  // A clone copies the record itself rather than going through the encoding, so the day of week
  // and the milliseconds survive.
  ASSERT_EQ(E_OK, e->Clone(IID_TIME, copy.out_void()));
  Time back = {};
  copy->GetTime(&back);
  EXPECT_EQ(0, std::memcmp(&t, &back, sizeof t)) << "all eight fields, milliseconds included";
  EXPECT_EQ(E_INVALID_ARG, time->SetTime(nullptr));
  EXPECT_EQ(E_INVALID_ARG, time->GetTime(nullptr));
  EXPECT_EQ(E_INVALID_ARG, time->GetTimeType(nullptr));
}

}  // namespace

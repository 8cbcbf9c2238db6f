// Interfaces of the universal ASN.1 types, in slot order (slots 0-2 are IUnknown's).
#ifndef QUORVEX_UNIVERSAL_H
#define QUORVEX_UNIVERSAL_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_ANY: one complete encoding of any type.
struct IAny : IUnknown {
  virtual uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL DecodeInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetFrom(IElement* element) = 0;
};

// IID_BOOLEAN.
struct IBoolean : IUnknown {
  virtual uint32_t QVX_CALL GetValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetValue(int32_t value) = 0;
};

// IID_NULL.
struct INull : IUnknown {};

// IID_INTEGER: big-endian two's complement octets.
struct IInteger : IUnknown {
  virtual uint32_t QVX_CALL GetBytes(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetBytes(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetValue(int32_t value) = 0;
};

// IID_ENUMERATED.
struct IEnumerated : IUnknown {
  virtual uint32_t QVX_CALL GetValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetValue(int32_t value) = 0;
};

// IID_BIT_STRING: bit n of the string is bit n % 8 (from the least significant) of octet n / 8.
struct IBitString : IUnknown {
  virtual uint32_t QVX_CALL GetBits(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL DecodeInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetBits(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL SetFrom(IElement* element) = 0;
  virtual uint32_t QVX_CALL GetMinSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMinSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMinSize() = 0;
  virtual uint32_t QVX_CALL GetMaxSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMaxSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMaxSize() = 0;
};

// IID_OCTET_STRING and IID_SIZE_BOUNDED.
struct IOctetString : IUnknown {
  virtual uint32_t QVX_CALL GetBytes(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL DecodeInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetBytes(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL SetFrom(IElement* element) = 0;
  virtual uint32_t QVX_CALL GetMinSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMinSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMinSize() = 0;
  virtual uint32_t QVX_CALL GetMaxSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMaxSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMaxSize() = 0;
};

// IID_OBJECT_IDENTIFIER: dotted decimal text, at most 16 arcs.
struct IObjectIdentifier : IUnknown {
  virtual uint32_t QVX_CALL GetText(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetText(const char* text) = 0;
};

// String types of IString::GetStringType.
enum : int32_t { STRING_TYPE_BMP = 1, STRING_TYPE_IA5 = 2, STRING_TYPE_PRINTABLE = 3, STRING_TYPE_UTF8 = 4 };

// IID_STRING: the character strings, held as UTF-16.
struct IString : IUnknown {
  virtual uint32_t QVX_CALL GetStringType(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetText(char16_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetText(const char16_t* text) = 0;
  // 1 when every unit is in the class's alphabet, else 0 (not a result code).
  virtual uint32_t QVX_CALL IsValidText(const char16_t* text) = 0;
};

// Time types of ITime::GetTimeType.
enum : int32_t { TIME_TYPE_GENERALIZED = 1, TIME_TYPE_UTC = 2 };

// IID_TIME: UTCTime and GeneralizedTime.
struct ITime : IUnknown {
  virtual uint32_t QVX_CALL GetTimeType(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetTime(const Time* time) = 0;
};

}  // namespace qvx

#endif

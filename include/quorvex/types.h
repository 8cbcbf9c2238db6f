// Records and scalar types exchanged across the binary interface.
#ifndef QUORVEX_TYPES_H
#define QUORVEX_TYPES_H

#include <stdint.h>

#include "quorvex/platform.h"

namespace qvx {

struct IElement;

// How an element is tagged: bits 0-4 number, 6-7 class, 0x100 EXPLICIT.
typedef uint32_t TagWord;

enum : uint32_t {
  TAG_CLASS_UNIVERSAL = 0x00,
  TAG_CLASS_APPLICATION = 0x40,
  TAG_CLASS_CONTEXT = 0x80,
  TAG_CLASS_PRIVATE = 0xC0,
  TAG_EXPLICIT = 0x100,
};

// Context-specific tag words: [n] IMPLICIT and [n] EXPLICIT.
constexpr TagWord ImplicitTag(uint32_t number) { return TAG_CLASS_CONTEXT | (number & 0x1F); }
constexpr TagWord ExplicitTag(uint32_t number) { return TAG_EXPLICIT | TAG_CLASS_CONTEXT | (number & 0x1F); }

// Constructs one object of a fixed class and returns its element view; also the class's identity.
typedef IElement*(QVX_CALL* CreatorFn)();

// A block of octets allocated and freed by the module.
struct Blob {
  uint32_t length;
  uint8_t* data;
};

// A point in time, UTC, in the layout of the Windows SYSTEMTIME structure.
struct Time {
  uint16_t year;
  uint16_t month;
  uint16_t dayOfWeek;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

// Sizes of the fixed records exchanged with the host and the caller's key.
enum : uint32_t {
  DOMAIN_RECORD_SIZE = 100,
  KEY_RECORD_SIZE = 156,
  KEY_RECORD_BIT_LENGTH_OFFSET = 152,
  PUBLIC_RECORD_SIZE = 76,
  PARAMETERS_SIZE = 64,
  DIGEST_SIZE = 32,
  SIGNATURE_BUFFER_SIZE = 152,
  CURVE_PARAMS_SIZE = 100,
  CURVE_POINT_AND_ORDER_SIZE = 152,
  SERIAL_NUMBER_SIZE = 20,
  KEY_IDENTIFIER_SIZE = 32,
  SBOX_SIZE = 64,
};

// A curve over GF(2^m) as IDstu4145Params and the host's curve view exchange it: 100 octets,
// little-endian fields.
struct CurveParams {
  int32_t a;
  uint8_t b[76];  // the first (m + 7) / 8 octets significant, least significant first; the rest 0
  int32_t m;
  // Basis polynomial exponents: none non-zero, normal basis; one, the trinomial t^m + t^k + 1;
  // two or more, a pentanomial.
  int32_t k1;
  int32_t k2;
  int32_t k3;
  int32_t form;  // 2 when the library fills the record
};

// A base point as encoded (first (m + 7) / 8 octets significant) and its order n, unsigned,
// least significant octet first: 152 octets.
struct CurvePointAndOrder {
  uint8_t point[76];
  uint8_t order[76];
};

static_assert(sizeof(CurveParams) == CURVE_PARAMS_SIZE, "CurveParams is 100 octets");
static_assert(sizeof(CurvePointAndOrder) == CURVE_POINT_AND_ORDER_SIZE, "CurvePointAndOrder is 152 octets");

// The module's ten-field distinguished-name record; capacities count the terminator.
struct NameRecord {
  char16_t serial[65];
  char16_t country[3];
  char16_t state[129];
  char16_t locality[129];
  char16_t organization[65];
  char16_t organizationalUnit[65];
  char16_t commonName[65];
  char16_t surname[41];
  char16_t givenName[33];
  char16_t title[65];
};

}  // namespace qvx

#endif

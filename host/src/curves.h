// The named curves, the library's curve records, and the registry of explicit curves that
// domain records refer to by id.
#ifndef QVX_HOST_CURVES_H
#define QVX_HOST_CURVES_H

#include <stddef.h>
#include <stdint.h>

#include "ec.h"

namespace qvx_host {
namespace detail {

constexpr int kNamedCurveCount = 10;

// Named polynomial-basis curve 1.2.804.2.1.1.1.1.3.1.1.2.<index>, or null.
const Curve* NamedCurve(int index);

// From the library's CurveParams (100 octets) and CurvePointAndOrder (152 octets).
// E_OK, E_NOT_SUPPORTED (normal basis, or a field this host does not handle) or
// E_BAD_VALUE (values that make no curve).
uint32_t CurveFromRecords(const uint8_t* params, const uint8_t* pointAndOrder, Curve* out);
void CurveToRecords(const Curve& curve, uint8_t* params, uint8_t* pointAndOrder);

// Adds an explicit curve (once; an equal curve gets the same id) after checking
// n * G = O. 0 when the curve fails that check or the registry is full.
uint32_t RegisterCurve(const Curve& curve);
const Curve* RegisteredCurve(uint32_t id);

// BE hex into little-endian octets of the given width; false on bad digits or overflow.
bool HexToOctets(const char* hex, uint8_t* out, size_t width);

}  // namespace detail
}  // namespace qvx_host

#endif

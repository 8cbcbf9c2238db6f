// DSTU 4145-2002 signatures: Q = -d * G; r = h * x(k * G) cut to bitlen(n) - 1 bits;
// s = (k + d * r) mod n.
#ifndef QVX_HOST_DSTU4145_H
#define QVX_HOST_DSTU4145_H

#include <stddef.h>
#include <stdint.h>

#include "ec.h"

namespace qvx_host {
namespace detail {

// h: the digest octets read little-endian, cut to the low m bits, 1 if that leaves zero.
void HashToField(const Curve& curve, const uint8_t* digest, size_t length, Fe* h);

// Signs with a given k, 0 < k < n; false when k is out of range or yields r = 0 or s = 0.
bool SignWithScalar(const Curve& curve, const Nat& d, const Fe& h, const Nat& k, Nat* r, Nat* s);
// Signs with a fresh k from the system's random source; false if that source fails.
bool Sign(const Curve& curve, const Nat& d, const Fe& h, Nat* r, Nat* s);
bool Verify(const Curve& curve, const Point& q, const Fe& h, const Nat& r, const Nat& s);

// Q = -d * G for 0 < d < n.
void PublicFromPrivate(const Curve& curve, const Nat& d, Point* q);

// The longest signature value: the library's signature buffer, 2 x 76 octets.
constexpr size_t kMaxSignatureOctets = 152;

// r then s, each little-endian in width octets; false if either does not fit.
bool EncodeSignature(const Nat& r, const Nat& s, size_t width, uint8_t* out);
// A signature value of a known length: r then s, little-endian, each half of the value.
// False unless the length is even and at most 152 octets, a half can hold n's bit length
// (the signature length is at least twice n's), and 0 < r, s < n. Nothing is read past length.
bool ReadSignatureValue(const Curve& curve, const uint8_t* in, size_t length, Nat* r, Nat* s);

}  // namespace detail
}  // namespace qvx_host

#endif

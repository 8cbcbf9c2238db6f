// Curves y^2 + xy = x^3 + a x^2 + b over GF(2^m) and their points.
#ifndef QVX_HOST_EC_H
#define QVX_HOST_EC_H

#include <stddef.h>
#include <stdint.h>

#include "gf2m.h"
#include "nat.h"

namespace qvx_host {
namespace detail {

struct Point {
  Fe x, y;
  bool infinity;
};

struct Curve {
  Field field;
  uint32_t a;  // 0 or 1
  Fe b;
  Point g;  // the base point, of order n
  Nat n;
  int orderBits;
};

// Checks the values and fills curve: a is 0 or 1, b non-zero, G on the curve with x(G)
// non-zero, n odd with at most m + 1 bits. n * G = O is not checked here (see
// HasOrder).
bool CurveInit(Curve* curve, const Field& field, uint32_t a, const Fe& b, const Fe& gx, const Fe& gy, const Nat& n);
bool CurvesEqual(const Curve& c1, const Curve& c2);
// n * G = O: one scalar multiplication.
bool HasOrder(const Curve& curve);

bool OnCurve(const Curve& curve, const Fe& x, const Fe& y);

// Compressed form: x with bit 0 replaced by tr(y / x), little-endian in length octets
// (at least the field's octets). x must be non-zero.
void Compress(const Curve& curve, const Point& p, uint8_t* out, size_t length);
// The inverse for points of odd order; false when no such point has that x.
bool Decompress(const Curve& curve, const uint8_t* octets, size_t length, Point* out);

void Negate(const Curve& curve, Point* p);
// Affine addition and doubling, for public values only.
void Add(const Curve& curve, Point* r, const Point& p, const Point& q);
void Double(const Curve& curve, Point* r, const Point& p);

// k * P with k < 2^orderBits, by a Montgomery ladder of a fixed number of steps. P must have
// x non-zero. The x-only form reports false when k * P = O.
void ScalarMul(const Curve& curve, Point* r, const Point& p, const Nat& k);
bool ScalarMulX(const Curve& curve, Fe* x, const Point& p, const Nat& k);

}  // namespace detail
}  // namespace qvx_host

#endif

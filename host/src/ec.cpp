/*
 * Does point arithmetic on y^2 + xy = x^3 + a x^2 + b over a binary field. Scalar multiplication
 * runs a ladder on x-coordinates alone, and ScalarMul recovers y at the end, while Add and Double
 * work on affine points with one inversion each. CurveInit must have filled a curve before its
 * base point or order is used, since the ladder's length comes from orderBits. A point with
 * infinity set has no meaningful x or y.
 */
#include "ec.h"

#include "wipe.h"

namespace qvx_host {
namespace detail {

namespace {

// Projective x-coordinates of k * P (x1 : z1) and (k + 1) * P (x2 : z2), after López and Dahab.
struct LadderState {
  Fe x1, z1, x2, z2;
};

// Starts from O and P and keeps the two points exactly P apart; for k = 2 the multiples go (0, 1),
// (1, 2), (2, 3). It takes orderBits steps whatever k is, and bits of k above that are ignored. x
// must not be zero.
void Ladder(const Curve& c, const Fe& x, const Nat& k, LadderState* s) {
  const Field& f = c.field;
  FeOne(&s->x1);
  FeZero(&s->z1);
  s->x2 = x;
  FeOne(&s->z2);
  Fe t1, t2, t3;
  for (int i = c.orderBits - 1; i >= 0; --i) {
    uint32_t bit = NatBit(k, i);
    // Swapping by the key bit, and back after the step, lets the same sequence of field operations
    // serve both bit values.
    FeSwap(&s->x1, &s->x2, bit);
    FeSwap(&s->z1, &s->z2, bit);
    // (x2 : z2) += (x1 : z1), their difference being P.
    f.Mul(&t1, s->x1, s->z2);
    f.Mul(&t2, s->x2, s->z1);
    FeAdd(&t3, t1, t2);
    f.Sqr(&s->z2, t3);
    f.Mul(&t3, t1, t2);
    f.Mul(&s->x2, x, s->z2);
    FeAdd(&s->x2, s->x2, t3);
    // (x1 : z1) doubled: x^4 + b z^4 over x^2 z^2.
    f.Sqr(&t1, s->x1);
    f.Sqr(&t2, s->z1);
    f.Mul(&s->z1, t1, t2);
    f.Sqr(&t1, t1);
    f.Sqr(&t2, t2);
    f.Mul(&t2, t2, c.b);
    FeAdd(&s->x1, t1, t2);
    FeSwap(&s->x1, &s->x2, bit);
    FeSwap(&s->z1, &s->z2, bit);
  }
  // These values depend on the scalar, which may be a private key or a signing secret.
  WipeObject(t1);
  WipeObject(t2);
  WipeObject(t3);
}

}  // namespace

bool OnCurve(const Curve& c, const Fe& x, const Fe& y) {
  const Field& f = c.field;
  Fe lhs, rhs, t;
  f.Sqr(&lhs, y);
  f.Mul(&t, x, y);
  FeAdd(&lhs, lhs, t);  // y^2 + xy
  f.Sqr(&t, x);
  f.Mul(&rhs, t, x);  // x^3
  if (c.a) FeAdd(&rhs, rhs, t);
  FeAdd(&rhs, rhs, c.b);
  return FeEqual(lhs, rhs);
}

// Checks the form of the parameters and that G is on the curve; that n * G = O is left to
// HasOrder. An order can have one bit more than the field degree, but no more. The curve may be
// filled in even when the result is false.
bool CurveInit(Curve* curve, const Field& field, uint32_t a, const Fe& b, const Fe& gx, const Fe& gy, const Nat& n) {
  if (a > 1 || FeIsZero(b) || FeIsZero(gx)) return false;
  int bits = NatBitLength(n);
  if (bits < 2 || bits > field.degree() + 1 || (n.w[0] & 1) == 0) return false;
  curve->field = field;
  curve->a = a;
  curve->b = b;
  curve->g.x = gx;
  curve->g.y = gy;
  curve->g.infinity = false;
  curve->n = n;
  curve->orderBits = bits;
  return OnCurve(*curve, gx, gy);
}

// Compares the reduction exponents too, since equal octets mean different elements under another
// polynomial. orderBits follows from n and needs no test.
bool CurvesEqual(const Curve& c1, const Curve& c2) {
  if (c1.field.degree() != c2.field.degree() || c1.field.count() != c2.field.count()) return false;
  for (int i = 0; i < c1.field.count(); ++i) {
    if (c1.field.exponent(i) != c2.field.exponent(i)) return false;
  }
  return c1.a == c2.a && FeEqual(c1.b, c2.b) && FeEqual(c1.g.x, c2.g.x) && FeEqual(c1.g.y, c2.g.y) &&
         NatEqual(c1.n, c2.n);
}

// ScalarMulX reports false exactly when the multiple is O.
bool HasOrder(const Curve& c) {
  Fe x;
  return !ScalarMulX(c, &x, c.g, c.n);
}

// Bit 0 of x gives way to the trace of y / x, which tells the point from its negative. The lost
// bit can be restored from the trace of x, so this suits only points of odd order with x not zero.
void Compress(const Curve& c, const Point& p, uint8_t* out, size_t length) {
  Fe inv, z;
  c.field.Inv(&inv, p.x);
  c.field.Mul(&z, p.y, inv);
  Fe x = p.x;
  x.w[0] = (x.w[0] & ~1u) | c.field.Trace(z);
  c.field.ToOctets(x, out, length);
}

bool Decompress(const Curve& c, const uint8_t* octets, size_t length, Point* out) {
  const Field& f = c.field;
  Fe x;
  if (!f.FromOctets(&x, octets, length)) return false;
  const uint32_t wanted = x.w[0] & 1;
  // Points of odd order have tr(x) = tr(a), and tr(a) = a for odd m.
  if (f.Trace(x) != c.a) x.w[0] ^= 1;
  if (FeIsZero(x)) return false;
  // With z = y / x: z^2 + z = x + a + b / x^2.
  Fe t, rhs, z;
  f.Sqr(&t, x);
  f.Inv(&t, t);
  f.Mul(&t, t, c.b);
  FeAdd(&rhs, x, t);
  rhs.w[0] ^= c.a;
  // z^2 + z has trace 0 for every z, so a right side of trace 1 means that no point has this x.
  if (f.Trace(rhs) != 0) return false;
  f.HalfTrace(&z, rhs);
  // The other root is z + 1, whose trace differs because m is odd; it belongs to the negated
  // point.
  if (f.Trace(z) != wanted) z.w[0] ^= 1;
  out->x = x;
  f.Mul(&out->y, z, x);
  out->infinity = false;
  return true;
}

void Negate(const Curve& c, Point* p) {
  if (!p->infinity) FeAdd(&p->y, p->y, p->x);
}

void Double(const Curve& c, Point* r, const Point& p) {
  const Field& f = c.field;
  // A point with x = 0 is its own negative, so doubling it gives O.
  if (p.infinity || FeIsZero(p.x)) {
    r->infinity = true;
    return;
  }
  Fe lambda, t, x3, y3;
  f.Inv(&t, p.x);
  f.Mul(&lambda, p.y, t);
  FeAdd(&lambda, lambda, p.x);  // x + y / x
  f.Sqr(&x3, lambda);
  FeAdd(&x3, x3, lambda);
  x3.w[0] ^= c.a;
  f.Sqr(&y3, p.x);
  lambda.w[0] ^= 1;
  f.Mul(&t, lambda, x3);
  FeAdd(&y3, y3, t);  // x^2 + (lambda + 1) x3
  r->x = x3;
  r->y = y3;
  r->infinity = false;
}

void Add(const Curve& c, Point* r, const Point& p, const Point& q) {
  const Field& f = c.field;
  if (p.infinity) {
    *r = q;
    return;
  }
  if (q.infinity) {
    *r = p;
    return;
  }
  // Equal x means the same point or its negative, and the slope below would need the inverse of
  // zero.
  if (FeEqual(p.x, q.x)) {
    if (FeEqual(p.y, q.y)) {
      Double(c, r, p);
    } else {
      r->infinity = true;
    }
    return;
  }
  Fe lambda, t, x3, y3;
  FeAdd(&t, p.x, q.x);
  f.Inv(&t, t);
  FeAdd(&lambda, p.y, q.y);
  f.Mul(&lambda, lambda, t);
  f.Sqr(&x3, lambda);
  FeAdd(&x3, x3, lambda);
  FeAdd(&x3, x3, p.x);
  FeAdd(&x3, x3, q.x);
  x3.w[0] ^= c.a;
  FeAdd(&t, p.x, x3);
  f.Mul(&y3, lambda, t);
  FeAdd(&y3, y3, x3);
  FeAdd(&y3, y3, p.y);
  r->x = x3;
  r->y = y3;
  r->infinity = false;
}

// x is meaningful only when the result is true. Only p.x is read, so p must not be O.
bool ScalarMulX(const Curve& c, Fe* x, const Point& p, const Nat& k) {
  LadderState s;
  Ladder(c, p.x, k, &s);
  bool finite = !FeIsZero(s.z1);
  Fe inv;
  c.field.Inv(&inv, s.z1);
  c.field.Mul(x, s.x1, inv);
  WipeObject(s);
  WipeObject(inv);
  return finite;
}

// y from the ladder's two x-coordinates (López and Dahab):
// y = (x + x1/z1) [(x1 + x z1)(x2 + x z2) + (x^2 + y) z1 z2] / (x z1 z2) + y.
void ScalarMul(const Curve& c, Point* r, const Point& p, const Nat& k) {
  const Field& f = c.field;
  LadderState s;
  Ladder(c, p.x, k, &s);
  if (FeIsZero(s.z1)) {
    r->infinity = true;
  } else if (FeIsZero(s.z2)) {  // (k + 1) P = O, so k P = -P
    *r = p;
    Negate(c, r);
  } else {
    Fe t1, t2, t3, t4, inv;
    f.Mul(&t1, p.x, s.z1);
    FeAdd(&t1, t1, s.x1);
    f.Mul(&t2, p.x, s.z2);
    FeAdd(&t2, t2, s.x2);
    f.Mul(&t1, t1, t2);
    f.Mul(&t3, s.z1, s.z2);
    f.Sqr(&t4, p.x);
    FeAdd(&t4, t4, p.y);
    f.Mul(&t4, t4, t3);
    FeAdd(&t1, t1, t4);
    f.Mul(&t3, t3, p.x);
    // A single inversion serves both coordinates: multiplying it by x and z2 leaves 1 / z1.
    f.Inv(&inv, t3);  // 1 / (x z1 z2)
    f.Mul(&t2, inv, p.x);
    f.Mul(&t2, t2, s.z2);  // 1 / z1
    // p is still read after this write, so r must not be the same object as p.
    f.Mul(&r->x, s.x1, t2);
    FeAdd(&t2, r->x, p.x);
    f.Mul(&t2, t2, t1);
    f.Mul(&t2, t2, inv);
    FeAdd(&r->y, t2, p.y);
    r->infinity = false;
    WipeObject(t1);
    WipeObject(t2);
    WipeObject(t3);
    WipeObject(t4);
    WipeObject(inv);
  }
  WipeObject(s);
}

}  // namespace detail
}  // namespace qvx_host

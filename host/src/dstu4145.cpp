/*
 * Signs and verifies over a binary curve, and converts signatures to and from octets. Signing and
 * verification share RFromX, so both derive r from a point's x in the same way. Scalars are
 * checked against the order before they are used, and secret intermediates are wiped.
 */
#include "dstu4145.h"

#include "random.h"
#include "wipe.h"

namespace qvx_host {
namespace detail {

namespace {

// Keeping one bit less than n has makes r smaller than n without a reduction; only zero is left
// for callers to refuse.
void RFromX(const Curve& c, const Fe& h, const Fe& x, Nat* r) {
  Fe y;
  c.field.Mul(&y, h, x);
  NatFromFe(r, y);
  NatTruncate(r, c.orderBits - 1);
}

bool InRange(const Curve& c, const Nat& v) { return !NatIsZero(v) && NatLess(v, c.n); }

}  // namespace

void HashToField(const Curve& c, const uint8_t* digest, size_t length, Fe* h) {
  const int m = c.field.degree();
  FeZero(h);
  for (size_t i = 0; i < length && 8 * i < static_cast<size_t>(m); ++i) {
    h->w[i / 4] |= static_cast<uint32_t>(digest[i]) << (8 * (i % 4));
  }
  // Clears the bits from m up: for m = 163, 21 octets are read and word 5 keeps its low 3 bits.
  h->w[m / 32] &= (1u << (m % 32)) - 1;
  // A zero h would make r zero for every k, and signing could never succeed.
  if (FeIsZero(*h)) h->w[0] = 1;
}

bool SignWithScalar(const Curve& c, const Nat& d, const Fe& h, const Nat& k, Nat* r, Nat* s) {
  if (!InRange(c, k) || !InRange(c, d)) return false;
  Fe x;
  bool ok = ScalarMulX(c, &x, c.g, k) && !FeIsZero(x);
  if (ok) {
    RFromX(c, h, x, r);
    ok = !NatIsZero(*r);
  }
  if (ok) {
    Nat dr;
    NatMulMod(&dr, d, *r, c.n);
    NatAddMod(s, k, dr, c.n);
    ok = !NatIsZero(*s);
    // Together with the public r this product gives away d.
    WipeObject(dr);
  }
  WipeObject(x);
  return ok;
}

// Draws again instead of reducing modulo n, which would favour some values of k. k must stay
// secret and unrepeated, since s and r then reveal d.
bool Sign(const Curve& c, const Nat& d, const Fe& h, Nat* r, Nat* s) {
  const size_t octets = (static_cast<size_t>(c.orderBits) + 7) / 8;
  uint8_t random[4 * kNatWords];
  Nat k;
  bool done = false;
  // Each draw lands in [1, n) with probability above one half.
  for (int attempt = 0; attempt < 128 && !done; ++attempt) {
    if (!SystemRandom(random, octets)) break;
    NatFromOctets(&k, random, octets);
    NatTruncate(&k, c.orderBits);
    done = InRange(c, k) && SignWithScalar(c, d, h, k, r, s);
  }
  WipeObject(random);
  WipeObject(k);
  return done;
}

// Since Q = -d * G, s * G + r * Q comes back to k * G. q must already be a point of the curve.
bool Verify(const Curve& c, const Point& q, const Fe& h, const Nat& r, const Nat& s) {
  if (!InRange(c, r) || !InRange(c, s) || q.infinity || FeIsZero(q.x)) return false;
  Point sg, rq, sum;
  ScalarMul(c, &sg, c.g, s);
  ScalarMul(c, &rq, q, r);
  Add(c, &sum, sg, rq);
  if (sum.infinity) return false;
  Nat check;
  RFromX(c, h, sum.x, &check);
  return NatEqual(check, r);
}

void PublicFromPrivate(const Curve& c, const Nat& d, Point* q) {
  ScalarMul(c, q, c.g, d);
  Negate(c, q);
}

// The second call comes first in the return so that both halves are written even when r does not
// fit.
bool EncodeSignature(const Nat& r, const Nat& s, size_t width, uint8_t* out) {
  bool fits = NatToOctets(r, out, width);
  return NatToOctets(s, out + width, width) && fits;
}

bool ReadSignatureValue(const Curve& c, const uint8_t* in, size_t length, Nat* r, Nat* s) {
  NatZero(r);
  NatZero(s);
  if (length == 0 || length % 2 != 0 || length > kMaxSignatureOctets) return false;
  const size_t width = length / 2;
  // For a 163-bit order each half needs at least 21 octets, as 20 hold only 160 bits.
  if (8 * width < static_cast<size_t>(c.orderBits)) return false;
  // A half too long for the integers here holds a value above n.
  return NatFromOctets(r, in, width) && NatFromOctets(s, in + width, width) && InRange(c, *r) && InRange(c, *s);
}

}  // namespace detail
}  // namespace qvx_host

// Arithmetic in GF(2^m), polynomial basis, with a trinomial or pentanomial modulus.
//
// An element is a polynomial whose bit i is the coefficient of t^i, held in 32-bit words,
// least significant first; words at and above the field's word count stay zero.
// Multiplication, squaring and inversion take the same time whatever the operands' values.
#ifndef QVX_HOST_GF2M_H
#define QVX_HOST_GF2M_H

#include <stddef.h>
#include <stdint.h>

#include "qvx_host/records.h"

namespace qvx_host {
namespace detail {

constexpr int kFieldWords = (kMaxFieldDegree + 32) / 32;

struct Fe {
  uint32_t w[kFieldWords];
};

inline void FeZero(Fe* r) {
  for (int i = 0; i < kFieldWords; ++i) r->w[i] = 0;
}
inline void FeOne(Fe* r) {
  FeZero(r);
  r->w[0] = 1;
}
inline void FeAdd(Fe* r, const Fe& a, const Fe& b) {
  for (int i = 0; i < kFieldWords; ++i) r->w[i] = a.w[i] ^ b.w[i];
}
inline bool FeIsZero(const Fe& a) {
  uint32_t acc = 0;
  for (int i = 0; i < kFieldWords; ++i) acc |= a.w[i];
  return acc == 0;
}
inline bool FeEqual(const Fe& a, const Fe& b) {
  uint32_t acc = 0;
  for (int i = 0; i < kFieldWords; ++i) acc |= a.w[i] ^ b.w[i];
  return acc == 0;
}
// Swaps a and b when bit is 1, without branching on it.
inline void FeSwap(Fe* a, Fe* b, uint32_t bit) {
  uint32_t mask = 0u - bit;
  for (int i = 0; i < kFieldWords; ++i) {
    uint32_t t = (a->w[i] ^ b->w[i]) & mask;
    a->w[i] ^= t;
    b->w[i] ^= t;
  }
}

class Field {
 public:
  // m odd from 3 to kMaxFieldDegree; middle exponents in any order, one (trinomial) or three
  // (pentanomial), distinct, each between 1 and m - 32 (the word-wise reduction needs that).
  // False when the polynomial shape is not one this class handles; irreducibility is not
  // checked.
  bool Init(int m, const int* middle, int count);

  int degree() const { return m_; }
  int words() const { return words_; }
  int octets() const { return (m_ + 7) / 8; }
  // Middle exponents in ascending order; count() of them.
  int count() const { return count_; }
  int exponent(int i) const { return k_[i]; }

  void Mul(Fe* r, const Fe& a, const Fe& b) const;
  void Sqr(Fe* r, const Fe& a) const;
  // r = a^-1; a must be non-zero (zero gives zero).
  void Inv(Fe* r, const Fe& a) const;
  // The absolute trace, 0 or 1.
  uint32_t Trace(const Fe& a) const;
  // sum of a^(4^i), i = 0..(m-1)/2: a root z of z^2 + z = a when Trace(a) = 0.
  void HalfTrace(Fe* r, const Fe& a) const;

  // From little-endian octets; false if a bit at or above m is set.
  bool FromOctets(Fe* r, const uint8_t* octets, size_t length) const;
  // Little-endian into length octets (at least octets()); zero-filled above.
  void ToOctets(const Fe& a, uint8_t* octets, size_t length) const;

 private:
  void Reduce(Fe* r, uint32_t* wide) const;  // wide: 2 * kFieldWords words, destroyed

  int m_ = 0;
  int words_ = 0;
  int count_ = 0;
  int k_[3] = {};
};

}  // namespace detail
}  // namespace qvx_host

#endif

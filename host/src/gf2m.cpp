#include "gf2m.h"

#include "wipe.h"

namespace qvx_host {
namespace detail {

namespace {

// Carry-less 32 x 32 -> 64 product from integer products of operands with holes: each
// operand is split into four parts whose bits are four positions apart, so that at most
// eight terms meet at any position and their carries never reach the next used position.
inline uint64_t Clmul32(uint32_t x, uint32_t y) {
  const uint32_t x0 = x & 0x11111111u, x1 = x & 0x22222222u, x2 = x & 0x44444444u, x3 = x & 0x88888888u;
  const uint32_t y0 = y & 0x11111111u, y1 = y & 0x22222222u, y2 = y & 0x44444444u, y3 = y & 0x88888888u;
  auto mul = [](uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) * b; };
  uint64_t z0 = mul(x0, y0) ^ mul(x1, y3) ^ mul(x2, y2) ^ mul(x3, y1);
  uint64_t z1 = mul(x0, y1) ^ mul(x1, y0) ^ mul(x2, y3) ^ mul(x3, y2);
  uint64_t z2 = mul(x0, y2) ^ mul(x1, y1) ^ mul(x2, y0) ^ mul(x3, y3);
  uint64_t z3 = mul(x0, y3) ^ mul(x1, y2) ^ mul(x2, y1) ^ mul(x3, y0);
  return (z0 & 0x1111111111111111ull) | (z1 & 0x2222222222222222ull) | (z2 & 0x4444444444444444ull) |
         (z3 & 0x8888888888888888ull);
}

// The 64-bit square of a 32-bit word: its bits spread to the even positions.
inline uint64_t Spread32(uint32_t x) {
  uint64_t v = x;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
  v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | (v << 2)) & 0x3333333333333333ull;
  v = (v | (v << 1)) & 0x5555555555555555ull;
  return v;
}

inline void XorAt(uint32_t* wide, uint32_t w, int bit) {
  int word = bit >> 5, shift = bit & 31;
  wide[word] ^= w << shift;
  if (shift != 0) wide[word + 1] ^= w >> (32 - shift);
}

}  // namespace

bool Field::Init(int m, const int* middle, int count) {
  if (m < 3 || m > kMaxFieldDegree || (m & 1) == 0) return false;
  if (count != 1 && count != 3) return false;
  int k[3] = {};
  for (int i = 0; i < count; ++i) {
    k[i] = middle[i];
    if (k[i] < 1 || k[i] > m - 32) return false;
  }
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (k[j] < k[i]) {
        int t = k[i];
        k[i] = k[j];
        k[j] = t;
      }
      if (k[j] == k[i]) return false;
    }
  }
  m_ = m;
  words_ = (m + 31) / 32;
  count_ = count;
  for (int i = 0; i < 3; ++i) k_[i] = k[i];
  return true;
}

// t^m = 1 + sum t^k: each word wholly at or above bit m is folded down once per term of
// the modulus. With every k at most m - 32 the folded bits land in lower words, so one pass
// from the top suffices; the word holding bit m is handled last.
void Field::Reduce(Fe* r, uint32_t* wide) const {
  const int top = m_ >> 5, rest = m_ & 31;
  for (int i = 2 * words_ - 1; i > top; --i) {
    uint32_t w = wide[i];
    wide[i] = 0;
    int base = 32 * i - m_;
    XorAt(wide, w, base);
    for (int j = 0; j < count_; ++j) XorAt(wide, w, base + k_[j]);
  }
  uint32_t w = wide[top] >> rest;
  wide[top] &= rest ? (1u << rest) - 1 : 0u;
  XorAt(wide, w, 0);
  for (int j = 0; j < count_; ++j) XorAt(wide, w, k_[j]);
  for (int i = 0; i < kFieldWords; ++i) r->w[i] = i < words_ ? wide[i] : 0;
}

void Field::Mul(Fe* r, const Fe& a, const Fe& b) const {
  uint32_t wide[2 * kFieldWords + 1] = {};
  for (int i = 0; i < words_; ++i) {
    for (int j = 0; j < words_; ++j) {
      uint64_t p = Clmul32(a.w[i], b.w[j]);
      wide[i + j] ^= static_cast<uint32_t>(p);
      wide[i + j + 1] ^= static_cast<uint32_t>(p >> 32);
    }
  }
  Reduce(r, wide);
  WipeObject(wide);
}

void Field::Sqr(Fe* r, const Fe& a) const {
  uint32_t wide[2 * kFieldWords + 1] = {};
  for (int i = 0; i < words_; ++i) {
    uint64_t p = Spread32(a.w[i]);
    wide[2 * i] = static_cast<uint32_t>(p);
    wide[2 * i + 1] = static_cast<uint32_t>(p >> 32);
  }
  Reduce(r, wide);
  WipeObject(wide);
}

// Itoh-Tsujii: a^-1 = (a^(2^(m-1) - 1))^2, building a^(2^e - 1) along the bits of m - 1.
void Field::Inv(Fe* r, const Fe& a) const {
  Fe beta = a, t;
  int e = 1;
  const int target = m_ - 1;
  int bit = 31;
  while (((target >> bit) & 1) == 0) --bit;
  for (--bit; bit >= 0; --bit) {
    t = beta;
    for (int i = 0; i < e; ++i) Sqr(&t, t);
    Mul(&beta, t, beta);
    e *= 2;
    if ((target >> bit) & 1) {
      Sqr(&beta, beta);
      Mul(&beta, beta, a);
      e += 1;
    }
  }
  Sqr(r, beta);
  WipeObject(beta);
  WipeObject(t);
}

uint32_t Field::Trace(const Fe& a) const {
  Fe t = a, acc = a;
  for (int i = 1; i < m_; ++i) {
    Sqr(&t, t);
    FeAdd(&acc, acc, t);
  }
  return acc.w[0] & 1;
}

void Field::HalfTrace(Fe* r, const Fe& a) const {
  Fe t = a, acc = a;
  for (int i = 1; i <= (m_ - 1) / 2; ++i) {
    Sqr(&t, t);
    Sqr(&t, t);
    FeAdd(&acc, acc, t);
  }
  *r = acc;
}

bool Field::FromOctets(Fe* r, const uint8_t* octets, size_t length) const {
  FeZero(r);
  for (size_t i = 0; i < length; ++i) {
    if (octets[i] == 0) continue;
    const size_t low = 8 * i, m = static_cast<size_t>(m_);
    if (low >= m || (low + 8 > m && (octets[i] >> (m - low)) != 0)) return false;
    r->w[i / 4] |= static_cast<uint32_t>(octets[i]) << (8 * (i % 4));
  }
  return true;
}

void Field::ToOctets(const Fe& a, uint8_t* octets, size_t length) const {
  for (size_t i = 0; i < length; ++i) {
    octets[i] = i < 4 * static_cast<size_t>(kFieldWords) ? static_cast<uint8_t>(a.w[i / 4] >> (8 * (i % 4))) : 0;
  }
}

}  // namespace detail
}  // namespace qvx_host

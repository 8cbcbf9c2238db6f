// Non-negative integers of fixed width for scalars and their arithmetic modulo the order n.
//
// 32-bit words, least significant first. Values stay below 2^(32 * (kNatWords - 1)) so
// that a sum of two never overflows. The modular operations run in time independent of
// the operands' values.
#ifndef QVX_HOST_NAT_H
#define QVX_HOST_NAT_H

#include <stddef.h>
#include <stdint.h>

#include "gf2m.h"

namespace qvx_host {
namespace detail {

constexpr int kNatWords = kFieldWords + 1;

struct Nat {
  uint32_t w[kNatWords];
};

void NatZero(Nat* r);
void NatSetWord(Nat* r, uint32_t value);
// From little-endian octets; false if the value needs more than kFieldWords words.
bool NatFromOctets(Nat* r, const uint8_t* octets, size_t length);
// Little-endian into length octets; false (octets still written) if the value is longer.
bool NatToOctets(const Nat& a, uint8_t* octets, size_t length);
// The integer whose bits are the field element's coefficients.
void NatFromFe(Nat* r, const Fe& a);

bool NatIsZero(const Nat& a);
bool NatEqual(const Nat& a, const Nat& b);
bool NatLess(const Nat& a, const Nat& b);
int NatBitLength(const Nat& a);
inline uint32_t NatBit(const Nat& a, int i) { return (a.w[i >> 5] >> (i & 31)) & 1; }
// Keeps the low `bits` bits.
void NatTruncate(Nat* a, int bits);

// a, b < n: r = (a + b) mod n and r = (a * b) mod n. r may be a or b.
void NatAddMod(Nat* r, const Nat& a, const Nat& b, const Nat& n);
void NatMulMod(Nat* r, const Nat& a, const Nat& b, const Nat& n);

}  // namespace detail
}  // namespace qvx_host

#endif

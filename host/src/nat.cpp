/*
 * Arithmetic on little-endian arrays of kNatWords 32-bit words: conversion from and to octets,
 * comparison, and addition and multiplication modulo n. NatMulMod is built on NatAddMod, which
 * subtracts n at most once and so needs operands already below n. The spare top word, left zero by
 * NatFromOctets and NatFromFe, gives the sum of two values room for its carry.
 */
#include "nat.h"

#include "wipe.h"

namespace qvx_host {
namespace detail {

void NatZero(Nat* r) {
  for (int i = 0; i < kNatWords; ++i) r->w[i] = 0;
}

void NatSetWord(Nat* r, uint32_t value) {
  NatZero(r);
  r->w[0] = value;
}

bool NatFromOctets(Nat* r, const uint8_t* octets, size_t length) {
  NatZero(r);
  for (size_t i = 0; i < length; ++i) {
    // Octets past the field words may only be zero padding, which keeps the top word free; an
    // empty input gives zero.
    if (i >= 4 * static_cast<size_t>(kFieldWords)) {
      if (octets[i] != 0) return false;
      continue;
    }
    r->w[i / 4] |= static_cast<uint32_t>(octets[i]) << (8 * (i % 4));
  }
  return true;
}

bool NatToOctets(const Nat& a, uint8_t* octets, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    octets[i] = i < 4 * static_cast<size_t>(kNatWords) ? static_cast<uint8_t>(a.w[i / 4] >> (8 * (i % 4))) : 0;
  }
  return static_cast<size_t>(NatBitLength(a)) <= 8 * length;
}

void NatFromFe(Nat* r, const Fe& a) {
  NatZero(r);
  for (int i = 0; i < kFieldWords; ++i) r->w[i] = a.w[i];
}

bool NatIsZero(const Nat& a) {
  uint32_t acc = 0;
  for (int i = 0; i < kNatWords; ++i) acc |= a.w[i];
  return acc == 0;
}

bool NatEqual(const Nat& a, const Nat& b) {
  uint32_t acc = 0;
  for (int i = 0; i < kNatWords; ++i) acc |= a.w[i] ^ b.w[i];
  return acc == 0;
}

bool NatLess(const Nat& a, const Nat& b) {
  for (int i = kNatWords - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  }
  return false;
}

int NatBitLength(const Nat& a) {
  for (int i = kNatWords - 1; i >= 0; --i) {
    if (a.w[i] == 0) continue;
    int bits = 32 * i;
    for (uint32_t v = a.w[i]; v != 0; v >>= 1) ++bits;
    return bits;
  }
  return 0;
}

void NatTruncate(Nat* a, int bits) {
  for (int i = 0; i < kNatWords; ++i) {
    int low = 32 * i;
    if (low >= bits) {
      a->w[i] = 0;
    } else if (bits - low < 32) {
      // Here bits - low lies in 1..31, so the shift stays defined. With bits = 40, word 0 is kept
      // whole, word 1 keeps 8 bits and later words become zero.
      a->w[i] &= (1u << (bits - low)) - 1;
    }
  }
}

void NatAddMod(Nat* r, const Nat& a, const Nat& b, const Nat& n) {
  Nat sum, diff;
  uint64_t carry = 0;
  for (int i = 0; i < kNatWords; ++i) {
    carry += static_cast<uint64_t>(a.w[i]) + b.w[i];
    sum.w[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
  uint64_t borrow = 0;
  for (int i = 0; i < kNatWords; ++i) {
    uint64_t d = static_cast<uint64_t>(sum.w[i]) - n.w[i] - borrow;
    diff.w[i] = static_cast<uint32_t>(d);
    // A negative difference wraps in 64 bits and sets bit 32, which is the borrow.
    borrow = (d >> 32) & 1;
  }
  // Keep the sum when subtracting n borrowed, the difference otherwise.
  uint32_t keepSum = 0u - static_cast<uint32_t>(borrow);
  // r is written only after both loops have read a and b, so it may alias them. For n = 7, 5 + 4
  // gives 9 and then 2.
  for (int i = 0; i < kNatWords; ++i) r->w[i] = (sum.w[i] & keepSum) | (diff.w[i] & ~keepSum);
  WipeObject(sum);
  WipeObject(diff);
}

// Double and add along the bits of b, a fixed number of steps for a given n.
void NatMulMod(Nat* r, const Nat& a, const Nat& b, const Nat& n) {
  Nat acc, with;
  NatZero(&acc);
  // b < n, so the bit length of n covers b. With a = 3, b = 5, n = 7, acc goes 3, 6, 1.
  for (int i = NatBitLength(n) - 1; i >= 0; --i) {
    NatAddMod(&acc, acc, acc, n);
    NatAddMod(&with, acc, a, n);
    uint32_t take = 0u - NatBit(b, i);
    for (int j = 0; j < kNatWords; ++j) acc.w[j] = (with.w[j] & take) | (acc.w[j] & ~take);
  }
  *r = acc;
  WipeObject(acc);
  WipeObject(with);
}

}  // namespace detail
}  // namespace qvx_host

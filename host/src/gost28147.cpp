/*
 * Turns a substitution box and a 32-octet key into lookup tables and key words, then runs the
 * 64-bit block function and its modes over them. Boxes in either octet form become rows, ExpandBox
 * turns rows into the tables that F reads, and the Halves functions apply rounds that differ in
 * key order, count and final exchange. The constructor fills the tables and key, which the const
 * methods then only read, so chaining values live in locals or in the caller's CfbState. A
 * CfbState must pass through CfbStart before CfbProcess.
 */
#include "gost28147.h"

#include <string.h>

#include "wipe.h"

namespace qvx_host {
namespace detail {

const uint8_t kDke1Working[64] = {
    0x8a, 0x09, 0xcd, 0x46, 0x9e, 0x6b, 0x74, 0xb5, 0x2f, 0x31, 0x13, 0xfc, 0x57, 0xe0, 0xa8, 0xd2,
    0x3f, 0x86, 0xd5, 0x98, 0x6e, 0xbb, 0xfa, 0x04, 0x2c, 0x50, 0xc3, 0xa7, 0x42, 0xe9, 0x11, 0x7d,
    0x2f, 0x88, 0x9e, 0x79, 0x57, 0xf2, 0x00, 0xbd, 0xcc, 0x16, 0xd1, 0xe5, 0xab, 0x34, 0x63, 0x4a,
    0x13, 0x28, 0x3b, 0xe5, 0x66, 0xd4, 0xbe, 0x8a, 0xf2, 0xac, 0xc1, 0x57, 0x79, 0x9f, 0x0d, 0x40,
};

// Each working octet carries the entries of two rows for the same index: 0xB4 at working[16 * 1 +
// 5] gives rows[2][5] = 4 and rows[3][5] = 11.
SubstitutionBox BoxFromWorking(const uint8_t* working) {
  SubstitutionBox box;
  for (int g = 0; g < 4; ++g) {
    for (int j = 0; j < 16; ++j) {
      box.rows[2 * g][j] = working[16 * g + j] & 0x0F;
      box.rows[2 * g + 1][j] = working[16 * g + j] >> 4;
    }
  }
  return box;
}

void BoxToWorking(const SubstitutionBox& box, uint8_t* working) {
  for (int g = 0; g < 4; ++g) {
    for (int j = 0; j < 16; ++j) {
      // The mask keeps stray high bits of the lower row out of its neighbour; those of the upper
      // row fall off in the cast.
      working[16 * g + j] = static_cast<uint8_t>((box.rows[2 * g + 1][j] << 4) | (box.rows[2 * g][j] & 0x0F));
    }
  }
}

// Here an octet holds two neighbouring entries of one row, the even index in the high nibble: 0x4A
// at wire[8] gives rows[1][0] = 4 and rows[1][1] = 10.
SubstitutionBox BoxFromWire(const uint8_t* wire) {
  SubstitutionBox box;
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) {
      box.rows[r][2 * i] = wire[8 * r + i] >> 4;
      box.rows[r][2 * i + 1] = wire[8 * r + i] & 0x0F;
    }
  }
  return box;
}

void BoxToWire(const SubstitutionBox& box, uint8_t* wire) {
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) {
      wire[8 * r + i] = static_cast<uint8_t>((box.rows[r][2 * i] << 4) | (box.rows[r][2 * i + 1] & 0x0F));
    }
  }
}

void ExpandBox(const SubstitutionBox& box, RoundTables* out) {
  for (int g = 0; g < 4; ++g) {
    for (int x = 0; x < 256; ++x) {
      // The two substituted nibbles go back to bits 8g..8g+7 before the rotation, so for g = 3
      // they wrap round to bits 3..10. Entries must be below 16, since the nibbles are joined
      // without a mask.
      uint32_t v = static_cast<uint32_t>((box.rows[2 * g + 1][x >> 4] << 4) | box.rows[2 * g][x & 15]) << (8 * g);
      out->t[g][x] = (v << 11) | (v >> 21);
    }
  }
}

namespace {

// The four lookups fill disjoint bits, so XOR merely joins them into the rotated word.
inline uint32_t F(const RoundTables& s, uint32_t x) {
  return s.t[0][x & 0xFF] ^ s.t[1][(x >> 8) & 0xFF] ^ s.t[2][(x >> 16) & 0xFF] ^ s.t[3][x >> 24];
}

// Two rounds with key words a then b, the swap of each folded into the naming.
inline void Rounds2(const RoundTables& s, uint32_t& n1, uint32_t& n2, uint32_t a, uint32_t b) {
  // The key addition wraps modulo 2^32. The second line needs the n2 just changed by the first, so
  // their order is fixed.
  n2 ^= F(s, n1 + a);
  n1 ^= F(s, n2 + b);
}

}  // namespace

void LoadKey(const uint8_t* octets, uint32_t* key) {
  for (int i = 0; i < 8; ++i) key[i] = Load32(octets + 4 * i);
}

// With the swaps folded into Rounds2, after an even number of rounds n1 and n2 are in place;
// the final "no swap" of the 32nd round becomes an exchange of the outputs.
void EncryptHalves(const RoundTables& s, const uint32_t* k, uint32_t* n1, uint32_t* n2) {
  uint32_t a = *n1, b = *n2;
  // K0..K7 forwards three times, 24 rounds; the last eight rounds below take them backwards.
  for (int i = 0; i < 3; ++i) {
    Rounds2(s, a, b, k[0], k[1]);
    Rounds2(s, a, b, k[2], k[3]);
    Rounds2(s, a, b, k[4], k[5]);
    Rounds2(s, a, b, k[6], k[7]);
  }
  Rounds2(s, a, b, k[7], k[6]);
  Rounds2(s, a, b, k[5], k[4]);
  Rounds2(s, a, b, k[3], k[2]);
  Rounds2(s, a, b, k[1], k[0]);
  *n1 = b;
  *n2 = a;
}

// The key order of EncryptHalves reversed. Encryption ends with a ^= F(b + K0) and returns the
// halves exchanged, so the first round here computes the same F value and cancels it, and so on
// back to the first round.
void DecryptHalves(const RoundTables& s, const uint32_t* k, uint32_t* n1, uint32_t* n2) {
  uint32_t a = *n1, b = *n2;
  Rounds2(s, a, b, k[0], k[1]);
  Rounds2(s, a, b, k[2], k[3]);
  Rounds2(s, a, b, k[4], k[5]);
  Rounds2(s, a, b, k[6], k[7]);
  for (int i = 0; i < 3; ++i) {
    Rounds2(s, a, b, k[7], k[6]);
    Rounds2(s, a, b, k[5], k[4]);
    Rounds2(s, a, b, k[3], k[2]);
    Rounds2(s, a, b, k[1], k[0]);
  }
  *n1 = b;
  *n2 = a;
}

// Sixteen rounds, each followed by its swap, so the halves stay in place.
void MacHalves(const RoundTables& s, const uint32_t* k, uint32_t* n1, uint32_t* n2) {
  uint32_t a = *n1, b = *n2;
  // Key words run forwards in both passes, and there is no exchange at the end, so Mac can feed
  // the result straight into the next block.
  for (int i = 0; i < 2; ++i) {
    Rounds2(s, a, b, k[0], k[1]);
    Rounds2(s, a, b, k[2], k[3]);
    Rounds2(s, a, b, k[4], k[5]);
    Rounds2(s, a, b, k[6], k[7]);
  }
  *n1 = a;
  *n2 = b;
}

Gost28147::Gost28147(const SubstitutionBox& box, const uint8_t* key) {
  ExpandBox(box, &tables_);
  LoadKey(key, key_);
}

Gost28147::~Gost28147() {
  WipeObject(key_);
  WipeObject(tables_);
}

void Gost28147::EncryptBlock(const uint8_t* in, uint8_t* out) const {
  // Both halves are read before anything is stored, so in and out may be the same; EncryptCbc
  // relies on this for chain.
  uint32_t n1 = Load32(in), n2 = Load32(in + 4);
  EncryptHalves(tables_, key_, &n1, &n2);
  Store32(out, n1);
  Store32(out + 4, n2);
}

void Gost28147::DecryptBlock(const uint8_t* in, uint8_t* out) const {
  uint32_t n1 = Load32(in), n2 = Load32(in + 4);
  DecryptHalves(tables_, key_, &n1, &n2);
  Store32(out, n1);
  Store32(out + 4, n2);
}

bool Gost28147::EncryptEcb(const uint8_t* in, uint8_t* out, size_t length) const {
  // The length is tested before any output is written; zero passes and writes nothing.
  if (length % 8 != 0) return false;
  for (size_t i = 0; i < length; i += 8) EncryptBlock(in + i, out + i);
  return true;
}

bool Gost28147::DecryptEcb(const uint8_t* in, uint8_t* out, size_t length) const {
  if (length % 8 != 0) return false;
  for (size_t i = 0; i < length; i += 8) DecryptBlock(in + i, out + i);
  return true;
}

bool Gost28147::EncryptCbc(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const {
  if (length % 8 != 0) return false;
  uint8_t chain[8];
  memcpy(chain, iv, 8);
  for (size_t i = 0; i < length; i += 8) {
    // After encryption chain is both the output block and the value mixed into the next one.
    for (int j = 0; j < 8; ++j) chain[j] ^= in[i + j];
    EncryptBlock(chain, chain);
    memcpy(out + i, chain, 8);
  }
  return true;
}

bool Gost28147::DecryptCbc(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const {
  if (length % 8 != 0) return false;
  uint8_t chain[8], next[8], plain[8];
  memcpy(chain, iv, 8);
  for (size_t i = 0; i < length; i += 8) {
    // The ciphertext is kept aside because writing out may overwrite in, and the next block still
    // needs it for chaining.
    memcpy(next, in + i, 8);
    DecryptBlock(next, plain);
    for (int j = 0; j < 8; ++j) out[i + j] = plain[j] ^ chain[j];
    memcpy(chain, next, 8);
  }
  WipeObject(plain);
  return true;
}

// block stays unset: with used at 0 it is not read until CfbProcess has put gamma there.
void Gost28147::CfbStart(CfbState* s, const uint8_t* iv) const {
  s->r1 = Load32(iv);
  s->r2 = Load32(iv + 4);
  s->used = 0;
}

// Whole blocks go through the halves as words; a piece ending inside a block leaves its
// gamma in the state for the next piece. Every input word is read before its output is
// written, so in and out may be the same buffer.
void Gost28147::CfbProcess(CfbState* s, bool decrypt, const uint8_t* in, uint8_t* out, size_t length) const {
  // Finishes a block left open by the previous piece. Pieces of 5 and 11 octets leave used = 5,
  // then take 3 octets here and one whole block below.
  if (s->used != 0) {
    while (s->used < 8 && length > 0) {
      uint8_t x = *in++;
      uint8_t y = static_cast<uint8_t>(x ^ s->block[s->used]);
      *out++ = y;
      // The register is fed with ciphertext, which is the input when decrypting and the output
      // when encrypting; it replaces the gamma octet just spent.
      s->block[s->used++] = decrypt ? x : y;
      --length;
    }
    if (s->used < 8) return;
    s->r1 = Load32(s->block);
    s->r2 = Load32(s->block + 4);
    s->used = 0;
  }
  uint32_t r1 = s->r1, r2 = s->r2;
  for (; length >= 8; in += 8, out += 8, length -= 8) {
    uint32_t g1 = r1, g2 = r2;
    EncryptHalves(tables_, key_, &g1, &g2);
    const uint32_t p1 = Load32(in), p2 = Load32(in + 4);
    const uint32_t c1 = p1 ^ g1, c2 = p2 ^ g2;
    Store32(out, c1);
    Store32(out + 4, c2);
    // When decrypting, p1 and p2 hold the ciphertext despite their names.
    r1 = decrypt ? p1 : c1;
    r2 = decrypt ? p2 : c2;
  }
  s->r1 = r1;
  s->r2 = r2;
  if (length > 0) {
    // used is 0 here, so the loop starts at the first gamma octet and leaves used at the tail's
    // length.
    EncryptHalves(tables_, key_, &r1, &r2);
    Store32(s->block, r1);
    Store32(s->block + 4, r2);
    for (; s->used < length; ++s->used) {
      uint8_t x = in[s->used];
      uint8_t y = static_cast<uint8_t>(x ^ s->block[s->used]);
      out[s->used] = y;
      s->block[s->used] = decrypt ? x : y;
    }
  }
}

void Gost28147::EncryptCfb(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const {
  CfbState state;
  CfbStart(&state, iv);
  CfbProcess(&state, false, in, out, length);
  WipeObject(state);
}

void Gost28147::DecryptCfb(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const {
  CfbState state;
  CfbStart(&state, iv);
  CfbProcess(&state, true, in, out, length);
  WipeObject(state);
}

void Gost28147::Gamma(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const {
  uint32_t n1 = Load32(iv), n2 = Load32(iv + 4);
  EncryptHalves(tables_, key_, &n1, &n2);
  uint8_t gamma[8];
  for (size_t i = 0; i < length; i += 8) {
    n1 += 0x01010101u;
    // Addition modulo 2^32 - 1 with results kept in 1..2^32 - 1: 0xFEFEFEFB gives 0xFFFFFFFF, and
    // 0xFEFEFEFC gives 1. The sum is widened to 64 bits so that its carry is not lost.
    n2 = static_cast<uint32_t>((static_cast<uint64_t>(n2) + 0x01010104u - 1) % 0xFFFFFFFFu) + 1;
    uint32_t g1 = n1, g2 = n2;
    EncryptHalves(tables_, key_, &g1, &g2);
    Store32(gamma, g1);
    Store32(gamma + 4, g2);
    size_t n = length - i < 8 ? length - i : 8;
    for (size_t j = 0; j < n; ++j) out[i + j] = in[i + j] ^ gamma[j];
  }
  WipeObject(gamma);
  WipeObject(n1);
  WipeObject(n2);
}

void Gost28147::Mac(const uint8_t* data, size_t length, uint8_t* out4) const {
  uint32_t n1 = 0, n2 = 0;
  for (size_t i = 0; i < length; i += 8) {
    uint8_t block[8] = {};
    // Copies only what is left, so 11 octets make a second block of 3 data octets and 5 zeros.
    // Empty data runs no rounds and yields four zero octets.
    memcpy(block, data + i, length - i < 8 ? length - i : 8);
    n1 ^= Load32(block);
    n2 ^= Load32(block + 4);
    MacHalves(tables_, key_, &n1, &n2);
    WipeObject(block);
  }
  Store32(out4, n1);
  WipeObject(n1);
  WipeObject(n2);
}

}  // namespace detail
}  // namespace qvx_host

// GOST 28147-89: substitution box forms, the block function and the modes used here.
//
// Blocks are 8 octets: octets 0..3 are N1 and 4..7 are N2, both little-endian. Keys are
// 32 octets, eight little-endian words K0..K7.
#ifndef QVX_HOST_GOST28147_H
#define QVX_HOST_GOST28147_H

#include <stddef.h>
#include <stdint.h>

namespace qvx_host {
namespace detail {

// A little-endian 32-bit word: a block half, a key word.
inline uint32_t Load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Rows K1..K8 of sixteen 4-bit entries; K1 substitutes the least significant nibble.
struct SubstitutionBox {
  uint8_t rows[8][16];
};

// The library's working form (four groups of 16 octets pairing rows K(2g+1) and K(2g+2))
// and the wire form carried in an encoded dke (row by row, two entries per octet).
SubstitutionBox BoxFromWorking(const uint8_t* working);
void BoxToWorking(const SubstitutionBox& box, uint8_t* working);
SubstitutionBox BoxFromWire(const uint8_t* wire);
void BoxToWire(const SubstitutionBox& box, uint8_t* wire);

// DKE 1, the Ukrainian default box, in working form.
extern const uint8_t kDke1Working[64];

// The substitution of all eight nibbles with the rotation by 11 folded in, one table per
// octet of the round value.
struct RoundTables {
  uint32_t t[4][256];
};
void ExpandBox(const SubstitutionBox& box, RoundTables* out);

// 32-round encryption and decryption, and the 16 rounds of the MAC, on the halves in place.
void EncryptHalves(const RoundTables& s, const uint32_t* key, uint32_t* n1, uint32_t* n2);
void DecryptHalves(const RoundTables& s, const uint32_t* key, uint32_t* n1, uint32_t* n2);
void MacHalves(const RoundTables& s, const uint32_t* key, uint32_t* n1, uint32_t* n2);

void LoadKey(const uint8_t* octets, uint32_t* key);

// CFB between calls: the register (IV or last whole ciphertext block) and, inside a block,
// the octets used so far. Continuing it over pieces gives the octets of one call over all.
struct CfbState {
  uint32_t r1, r2;     // the register's halves
  uint8_t block[8];    // inside a block: octets before `used` are ciphertext, the rest gamma
  unsigned used;       // 0 at a block boundary
};

// A box and a key together, with the modes. Buffers may be the same.
class Gost28147 {
 public:
  Gost28147(const SubstitutionBox& box, const uint8_t* key);
  ~Gost28147();
  Gost28147(const Gost28147&) = delete;
  Gost28147& operator=(const Gost28147&) = delete;

  void EncryptBlock(const uint8_t* in, uint8_t* out) const;
  void DecryptBlock(const uint8_t* in, uint8_t* out) const;

  // Lengths a multiple of 8; false otherwise.
  bool EncryptEcb(const uint8_t* in, uint8_t* out, size_t length) const;
  bool DecryptEcb(const uint8_t* in, uint8_t* out, size_t length) const;
  bool EncryptCbc(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const;
  bool DecryptCbc(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const;
  // Any length; a short last block uses the leading octets of its gamma.
  void EncryptCfb(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const;
  void DecryptCfb(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const;
  // The same over pieces: CfbStart once, then CfbProcess on each piece in order.
  void CfbStart(CfbState* state, const uint8_t* iv) const;
  void CfbProcess(CfbState* state, bool decrypt, const uint8_t* in, uint8_t* out, size_t length) const;
  void Gamma(const uint8_t* iv, const uint8_t* in, uint8_t* out, size_t length) const;  // both directions
  // 32-bit MAC over zero-padded blocks.
  void Mac(const uint8_t* data, size_t length, uint8_t* out4) const;

 private:
  RoundTables tables_;
  uint32_t key_[8];
};

}  // namespace detail
}  // namespace qvx_host

#endif

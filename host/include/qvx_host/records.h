// Layouts of the records this host exchanges with the library and with its own keys.
//
// The library sizes these records and reads only the key record's bit length; everything
// else is private to this host and its keys. All multi-octet numbers are little-endian
// unless said otherwise, field elements and integers least significant octet first.
//
// Domain record (100 octets): which curve.
//   0      'Q'
//   1      'D'
//   2      layout version, 1
//   3      source: 1 = named curve, 2 = explicit curve held in this process's curve registry
//   4      named: basis flag (1 = polynomial basis)
//   5      named: curve index (0..9)
//   8..11  explicit: registry id (uint32, never 0)
//   12..13 m, the field degree (uint16), checked against the curve found
//   14..15 bit length of the base point order n (uint16), checked likewise
//   16..99 zero
//
// Key record (156 octets): the key itself.
//   0      'Q'
//   1      'K'
//   2      layout version, 1
//   3      flags: 1 = private scalar present, 2 = public point present
//   8..71  private scalar d, little-endian, zero above its length (zero when absent)
//   72..135 public point Q = -d*G compressed (see below), zero when absent
//   136..151 zero
//   152..155 L, uint32 in native byte order: the signature component width in bits. The
//          signature is r then s, each little-endian in ceil(L / 8) octets. Keys write the
//          bit length of n, which gives the layout found in real certificates and messages
//          (2 x 32 octets on the 257-bit curve); they can be asked to write m instead.
//
// Public record (76 octets): the public point compressed, exactly as a certificate stores it
// inside its public-key OCTET STRING: the first ceil(m / 8) octets hold x with bit 0 replaced
// by tr(y / x), little-endian; the rest are zero.
//
// Digest, cipher and agreement parameters (64 octets each): a GOST 28147-89 substitution box
// in the library's working form (four groups of 16 octets; octet j of group g holds entry j
// of row K(2g+1) in its low nibble and of row K(2g+2) in its high nibble). The cipher
// parameters give the content cipher's box; the agreement parameters the box of the key
// derivation's digest and of the key wrap's cipher. Keys hand out their digest box for all
// three.
#ifndef QVX_HOST_RECORDS_H
#define QVX_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

namespace qvx_host {

enum : uint8_t {
  kRecordVersion = 1,
  kDomainNamed = 1,
  kDomainExplicit = 2,
  kKeyHasPrivate = 1,
  kKeyHasPublic = 2,
};

enum : size_t {
  kDomainSourceOffset = 3,
  kDomainBasisOffset = 4,
  kDomainIndexOffset = 5,
  kDomainIdOffset = 8,
  kDomainDegreeOffset = 12,
  kDomainOrderBitsOffset = 14,

  kKeyFlagsOffset = 3,
  kKeyPrivateOffset = 8,
  kKeyPrivateSize = 64,
  kKeyPublicOffset = 72,
  kKeyPublicSize = 64,
  kKeyBitLengthOffset = 152,
};

// The largest field degree the host handles (the largest named curve has m = 431).
constexpr int kMaxFieldDegree = 447;

}  // namespace qvx_host

#endif

// GOST 34.311-95 hashing with a caller's substitution box and starting value.
//
// Blocks, the length block, the checksum and the digest are 256-bit numbers stored
// least significant octet first.
#ifndef QVX_HOST_GOST34311_H
#define QVX_HOST_GOST34311_H

#include <stddef.h>
#include <stdint.h>

#include "gost28147.h"

namespace qvx_host {
namespace detail {

class Gost34311 {
 public:
  // Sources disagree on the empty message: one convention hashes no data block (the
  // default), the other one all-zero block before the length and checksum.
  enum class EmptyMessage { kNoBlock, kZeroBlock };

  // box: 64 octets in working form; start: 32 octets, or null for zero.
  Gost34311(const uint8_t* box, const uint8_t* start, EmptyMessage empty = EmptyMessage::kNoBlock);
  ~Gost34311();
  Gost34311(const Gost34311&) = delete;
  Gost34311& operator=(const Gost34311&) = delete;

  // Takes over other's running state (not its box): both must have been made with the same
  // box. Lets a keyed prefix be hashed once and continued many times.
  void CopyStateFrom(const Gost34311& other);

  void Update(const uint8_t* data, size_t length);
  // Writes the 32-octet digest; the object is spent afterwards.
  void Final(uint8_t* digest);

 private:
  void Step(const uint8_t* block);  // h = f(h, block)
  void AddToSum(const uint8_t* block);

  RoundTables tables_;
  EmptyMessage empty_;
  uint8_t h_[32];
  uint8_t sum_[32];
  uint8_t buffer_[32];
  size_t buffered_ = 0;
  uint64_t total_ = 0;  // octets hashed so far
};

}  // namespace detail
}  // namespace qvx_host

#endif

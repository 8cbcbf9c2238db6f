#include "gost34311.h"

#include <string.h>

#include "wipe.h"

namespace qvx_host {
namespace detail {

namespace {

// The key-generation constant C3, least significant octet first.
const uint8_t kC3[32] = {
    0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff, 0x00,
    0x00, 0xff, 0xff, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0x00, 0xff,
};

// A: (y4 | y3 | y2 | y1) -> (y1 ^ y2 | y4 | y3 | y2) on 64-bit pieces, y1 lowest.
void TransformA(uint8_t* y) {
  uint8_t low[8];
  for (int i = 0; i < 8; ++i) low[i] = y[i] ^ y[8 + i];
  memmove(y, y + 8, 24);
  memcpy(y + 24, low, 8);
}

// P: octet 4k + i of the key is octet 8i + k of the input.
void TransformP(const uint8_t* in, uint8_t* key) {
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 8; ++k) key[4 * k + i] = in[8 * i + k];
  }
}

// psi on 16-bit pieces y16..y1: shift down by one piece, the new top piece being
// y1 ^ y2 ^ y3 ^ y4 ^ y13 ^ y16.
void Psi(uint8_t* y) {
  uint8_t lo = y[0] ^ y[2] ^ y[4] ^ y[6] ^ y[24] ^ y[30];
  uint8_t hi = y[1] ^ y[3] ^ y[5] ^ y[7] ^ y[25] ^ y[31];
  memmove(y, y + 2, 30);
  y[30] = lo;
  y[31] = hi;
}

}  // namespace

Gost34311::Gost34311(const uint8_t* box, const uint8_t* start, EmptyMessage empty) : empty_(empty) {
  ExpandBox(BoxFromWorking(box), &tables_);
  if (start) {
    memcpy(h_, start, 32);
  } else {
    memset(h_, 0, 32);
  }
  memset(sum_, 0, 32);
  memset(buffer_, 0, 32);
}

Gost34311::~Gost34311() {
  WipeObject(h_);
  WipeObject(sum_);
  WipeObject(buffer_);
}

void Gost34311::CopyStateFrom(const Gost34311& other) {
  empty_ = other.empty_;
  memcpy(h_, other.h_, 32);
  memcpy(sum_, other.sum_, 32);
  memcpy(buffer_, other.buffer_, 32);
  buffered_ = other.buffered_;
  total_ = other.total_;
}

void Gost34311::Step(const uint8_t* m) {
  // Four keys from h and m.
  uint8_t u[32], v[32], w[32], keys[4][32];
  memcpy(u, h_, 32);
  memcpy(v, m, 32);
  for (int j = 0; j < 4; ++j) {
    if (j > 0) {
      TransformA(u);
      if (j == 2) {
        for (int i = 0; i < 32; ++i) u[i] ^= kC3[i];
      }
      TransformA(v);
      TransformA(v);
    }
    for (int i = 0; i < 32; ++i) w[i] = u[i] ^ v[i];
    TransformP(w, keys[j]);
  }

  // Encrypt each 64-bit piece of h with its key.
  uint8_t s[32];
  for (int j = 0; j < 4; ++j) {
    uint32_t key[8];
    LoadKey(keys[j], key);
    uint32_t n1 = Load32(h_ + 8 * j), n2 = Load32(h_ + 8 * j + 4);
    EncryptHalves(tables_, key, &n1, &n2);
    Store32(s + 8 * j, n1);
    Store32(s + 8 * j + 4, n2);
    WipeObject(key);
  }

  // h = psi^61(h ^ psi(m ^ psi^12(s))).
  for (int i = 0; i < 12; ++i) Psi(s);
  for (int i = 0; i < 32; ++i) s[i] ^= m[i];
  Psi(s);
  for (int i = 0; i < 32; ++i) s[i] ^= h_[i];
  for (int i = 0; i < 61; ++i) Psi(s);
  memcpy(h_, s, 32);

  WipeObject(u);
  WipeObject(v);
  WipeObject(w);
  WipeObject(keys);
  WipeObject(s);
}

void Gost34311::AddToSum(const uint8_t* block) {
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    carry += static_cast<unsigned>(sum_[i]) + block[i];
    sum_[i] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
}

void Gost34311::Update(const uint8_t* data, size_t length) {
  total_ += length;
  if (buffered_ > 0) {
    size_t take = 32 - buffered_ < length ? 32 - buffered_ : length;
    memcpy(buffer_ + buffered_, data, take);
    buffered_ += take;
    data += take;
    length -= take;
    if (buffered_ < 32) return;
    Step(buffer_);
    AddToSum(buffer_);
    buffered_ = 0;
  }
  for (; length >= 32; data += 32, length -= 32) {
    Step(data);
    AddToSum(data);
  }
  if (length > 0) {
    memcpy(buffer_, data, length);
    buffered_ = length;
  }
}

void Gost34311::Final(uint8_t* digest) {
  if (buffered_ > 0 || (total_ == 0 && empty_ == EmptyMessage::kZeroBlock)) {
    memset(buffer_ + buffered_, 0, 32 - buffered_);
    Step(buffer_);
    AddToSum(buffer_);
    buffered_ = 0;
  }
  uint8_t length[32] = {};
  uint64_t bitsLow = total_ << 3;
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bitsLow >> (8 * i));
  length[8] = static_cast<uint8_t>(total_ >> 61);
  Step(length);
  Step(sum_);
  memcpy(digest, h_, 32);
}

}  // namespace detail
}  // namespace qvx_host

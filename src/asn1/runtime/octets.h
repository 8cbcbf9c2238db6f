// An owned octet buffer with a small inline part, so short values (most INTEGERs, key
// identifiers, OIDs' neighbours) need no heap allocation. Never throws: assignment reports
// allocation failure and leaves the buffer empty.
#ifndef QVX_ASN1_RUNTIME_OCTETS_H
#define QVX_ASN1_RUNTIME_OCTETS_H

#include <cstdlib>
#include <cstring>
#include <stdint.h>

#include "frame/object.h"

namespace qvx {

class Octets {
 public:
  static constexpr uint32_t kInline = 32;

  Octets() = default;
  // Copies raise QvxException(E_NO_MEMORY) when the octets cannot be allocated; they are
  // used only inside copying constructors.
  Octets(const Octets& other) {
    if (!Assign(other.data(), other.size())) throw QvxException{E_NO_MEMORY};
  }
  Octets& operator=(const Octets&) = delete;
  ~Octets() { Clear(); }

  const uint8_t* data() const { return heap_ != nullptr ? heap_ : inline_; }
  uint8_t* data() { return heap_ != nullptr ? heap_ : inline_; }
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void Clear() {
    std::free(heap_);
    heap_ = nullptr;
    size_ = 0;
  }

  // Room for n octets, contents undefined; false (and empty) when allocation fails.
  bool Resize(uint32_t n) {
    Clear();
    if (n > kInline) {
      heap_ = static_cast<uint8_t*>(std::malloc(n));
      if (heap_ == nullptr) return false;
    }
    size_ = n;
    return true;
  }

  // Takes other's octets without copying the heap part; other is left empty.
  void TakeFrom(Octets& other) {
    if (&other == this) return;
    Clear();
    if (other.heap_ != nullptr) {
      heap_ = other.heap_;
      other.heap_ = nullptr;
    } else if (other.size_ != 0) {
      std::memcpy(inline_, other.inline_, other.size_);
    }
    size_ = other.size_;
    other.size_ = 0;
  }

  // Safe when source lies inside this buffer.
  bool Assign(const uint8_t* source, uint32_t n) {
    if (n <= kInline) {
      // memmove first: the source may lie in the inline part or in the heap block.
      if (n != 0) std::memmove(inline_, source, n);
      std::free(heap_);
      heap_ = nullptr;
      size_ = n;
      return true;
    }
    return AssignLong(source, n);
  }

 private:
  bool AssignLong(const uint8_t* source, uint32_t n);

  uint8_t* heap_ = nullptr;
  uint32_t size_ = 0;
  uint8_t inline_[kInline] = {};
};

// Copies a held octet buffer to a caller: always the count; the octets when out is given.
inline uint32_t CopyOut(const Octets& octets, uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  *outLength = octets.size();
  if (out != nullptr && !octets.empty()) std::memcpy(out, octets.data(), octets.size());
  return E_OK;
}

}  // namespace qvx

#endif

// SIZE bounds stored on a string value: -1 means no bound. OCTET STRING applies them when
// its octets are set; BIT STRING only keeps them for its owner.
#ifndef QVX_ASN1_RUNTIME_SIZE_BOUNDS_H
#define QVX_ASN1_RUNTIME_SIZE_BOUNDS_H

#include <stdint.h>

#include "quorvex/result.h"

namespace qvx {

class SizeBounds {
 public:
  // Whether a count of octets lies within the bounds that are set.
  bool Admits(uint32_t count) const {
    return (minimum_ == -1 || static_cast<int64_t>(count) >= minimum_) &&
           (maximum_ == -1 || static_cast<int64_t>(count) <= maximum_);
  }

  uint32_t GetMinSize(int32_t* out) const { return Read(minimum_, out); }
  uint32_t SetMinSize(int32_t value) { return Write(&minimum_, value); }
  uint32_t ClearMinSize() { return Write(&minimum_, -1); }
  uint32_t GetMaxSize(int32_t* out) const { return Read(maximum_, out); }
  uint32_t SetMaxSize(int32_t value) { return Write(&maximum_, value); }
  uint32_t ClearMaxSize() { return Write(&maximum_, -1); }

 private:
  static uint32_t Read(int32_t value, int32_t* out) {
    if (out == nullptr) return E_INVALID_ARG;
    *out = value;
    return E_OK;
  }
  static uint32_t Write(int32_t* field, int32_t value) {
    *field = value;
    return E_OK;
  }

  int32_t minimum_ = -1;
  int32_t maximum_ = -1;
};

}  // namespace qvx

#endif

// The base of every interface and the element view of every value object.
#ifndef QUORVEX_ELEMENT_H
#define QUORVEX_ELEMENT_H

#include <stdint.h>

#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// Slots 0-2 of every interface.
struct IUnknown {
  virtual uint32_t QVX_CALL AddRef() = 0;
  virtual uint32_t QVX_CALL Release() = 0;
  virtual uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) = 0;
};

// IID_ELEMENT: encode, decode, tag and copy any value object.
struct IElement : IUnknown {
  virtual uint32_t QVX_CALL GetCreator(CreatorFn* out) = 0;
  virtual uint32_t QVX_CALL Clone(uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) = 0;
  virtual uint32_t QVX_CALL GetTag(TagWord* out) = 0;
  virtual uint32_t QVX_CALL SetTag(TagWord tag) = 0;
  virtual uint32_t QVX_CALL ClearTag() = 0;
};

}  // namespace qvx

#endif

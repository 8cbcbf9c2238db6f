// Interfaces of the structured containers, in slot order (slots 0-2 are IUnknown's).
#ifndef QUORVEX_CONTAINERS_H
#define QUORVEX_CONTAINERS_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// SEQUENCE and SET: a fixed list of component slots (IID_SEQUENCE, IID_SET).
struct IComponents : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetComponent(int32_t index, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL AddComponent(IElement* element, int32_t optional) = 0;
  virtual uint32_t QVX_CALL InsertComponent(IElement* element, int32_t optional, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveComponent(int32_t index) = 0;
  virtual uint32_t QVX_CALL Clear() = 0;
  virtual uint32_t QVX_CALL GetOptional(int32_t index, int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetOptional(int32_t index, int32_t value) = 0;
  virtual uint32_t QVX_CALL GetPresent(int32_t index, int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetPresent(int32_t index, int32_t value) = 0;
};

// SEQUENCE OF and SET OF: items of one element type (IID_SET_OF).
struct ICollection : IUnknown {
  virtual uint32_t QVX_CALL GetItemType(CreatorFn* outCreator, TagWord* outTag) = 0;
  virtual uint32_t QVX_CALL SetItemType(CreatorFn creator, TagWord tag) = 0;
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetItem(int32_t index, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL AddItem(IElement* element) = 0;
  virtual uint32_t QVX_CALL InsertItem(IElement* element, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveItem(int32_t index) = 0;
  virtual uint32_t QVX_CALL Clear() = 0;
};

// A collection with SIZE bounds (IID_SEQUENCE_OF, IID_SIZE_BOUNDED); -1 means no bound.
struct IBoundedCollection : ICollection {
  virtual uint32_t QVX_CALL GetMinSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMinSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMinSize() = 0;
  virtual uint32_t QVX_CALL GetMaxSize(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetMaxSize(int32_t value) = 0;
  virtual uint32_t QVX_CALL ClearMaxSize() = 0;
};

// CHOICE: one element among registered alternatives (IID_CHOICE).
struct IChoice : IUnknown {
  virtual uint32_t QVX_CALL GetSelection(CreatorFn* outCreator, TagWord* outTag) = 0;
  virtual uint32_t QVX_CALL AddAlternative(CreatorFn creator, TagWord tag) = 0;
  virtual uint32_t QVX_CALL ClearAlternatives() = 0;
  virtual uint32_t QVX_CALL GetValue(uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL SetValue(IElement* element) = 0;
};

}  // namespace qvx

#endif

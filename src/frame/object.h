// The object model: reference counts, interface maps, creators and the creation boundaries.
//
// A class declares its codec (the value it holds and how it is encoded) and its interface
// map; Object<> supplies AddRef, Release, QueryInterface and the IElement view:
//
//   class AsnInteger final
//       : public Object<AsnInteger, IntegerCodec, Interfaces<E_INVALID_ARG, Answer<IInteger, IID_INTEGER>>> {
//     ... the IInteger operations ...
//   };
#ifndef QVX_FRAME_OBJECT_H
#define QVX_FRAME_OBJECT_H

#include <atomic>
#include <new>

#include "quorvex/element.h"
#include "quorvex/ids.h"
#include "quorvex/ref.h"
#include "quorvex/result.h"

namespace qvx {

// The one exception type; raised only inside constructors, caught at the creation boundaries.
struct QvxException {
  uint32_t code;
};

// The library-wide count of live value objects.
namespace live {
void Increment();
void Decrement();
int32_t Get();
void Reset();
}  // namespace live

// A member that counts its owner in the live-object counter, also when the owner is copied.
class LiveObject {
 public:
  LiveObject() { live::Increment(); }
  LiveObject(const LiveObject&) { live::Increment(); }
  LiveObject& operator=(const LiveObject&) = default;
  ~LiveObject() { live::Decrement(); }
};

// An atomic reference count that starts at 1, also in a copy.
class RefCount {
 public:
  RefCount() = default;
  RefCount(const RefCount&) {}
  RefCount& operator=(const RefCount&) = delete;
  uint32_t Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<uint32_t> count_{1};
};

// The code of the last QvxException a creator caught on this thread (creators return null
// instead of letting it escape, since a host may call a creator directly).
uint32_t& CreationError();

// The creator of class T: its address is the class's identity.
template <class T>
IElement* QVX_CALL Create() noexcept {
  try {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
      CreationError() = E_CREATE_FAILED;
      return nullptr;
    }
    return static_cast<IElement*>(object);
  } catch (const QvxException& e) {
    CreationError() = e.code;
  } catch (...) {
    CreationError() = E_NO_MEMORY;
  }
  return nullptr;
}

// The creation boundary: run a creator and query the new object; on any failure nothing
// stays alive and *out is null.
uint32_t CreateAndQuery(CreatorFn creator, uint32_t iid, void** out);

// Runs a creator for the element view, which is what a creator returns: unlike
// CreateAndQuery no query (and no pair of reference count changes) is needed. On failure
// *out is null.
uint32_t CreateElement(CreatorFn creator, IElement** out);

// One entry of an interface map: the ids answered with interface Itf.
template <class Itf, uint32_t... Ids>
struct Answer {
  using Interface = Itf;
  template <class Self>
  static void* Match(Self* self, uint32_t iid) {
    return ((iid == Ids) || ...) ? static_cast<Itf*>(self) : nullptr;
  }
};

// An interface map: IID_UNKNOWN gives the first entry's interface, IID_ELEMENT the element
// view, other ids their entry; an unknown id stores null and answers UnknownCode.
template <uint32_t UnknownCode, class First, class... Rest>
struct Interfaces {
  template <class Self>
  static uint32_t Query(Self* self, uint32_t iid, void** out) {
    if (out == nullptr) return E_INVALID_ARG;
    void* found = nullptr;
    if (iid == IID_UNKNOWN) {
      found = static_cast<typename First::Interface*>(self);
    } else if (iid == IID_ELEMENT) {
      found = static_cast<IElement*>(self);
    } else {
      found = First::Match(self, iid);
      ((found = found ? found : Rest::Match(self, iid)), ...);
    }
    *out = found;
    if (found == nullptr) return UnknownCode;
    static_cast<IElement*>(self)->AddRef();
    return E_OK;
  }
};

template <class Map>
struct InterfaceBases;
template <uint32_t Code, class... Answers>
struct InterfaceBases<Interfaces<Code, Answers...>> : public Answers::Interface... {};

// The common part of every value object: the interfaces of Map, the element view and codec
// of Codec, one reference count shared by all views, the live-object count, the creator.
template <class Self, class Codec, class Map>
class Object : public InterfaceBases<Map>, public Codec {
 public:
  using Object_ = Object;

  uint32_t QVX_CALL AddRef() override { return refs_.Increment(); }
  uint32_t QVX_CALL Release() override {
    uint32_t count = refs_.Decrement();
    if (count == 0) delete static_cast<Self*>(this);
    return count;
  }
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override {
    return Map::Query(static_cast<Self*>(this), iid, out);
  }
  uint32_t QVX_CALL GetCreator(CreatorFn* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = &Create<Self>;
    return E_OK;
  }
  uint32_t QVX_CALL Clone(uint32_t iid, void** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = nullptr;
    if constexpr (Self::kCloneCode != E_OK) {
      return Self::kCloneCode;
    } else {
      Self* copy = nullptr;
      try {
        copy = new (std::nothrow) Self(static_cast<const Self&>(*this));
      } catch (const QvxException& e) {
        return e.code;
      } catch (...) {
        return E_NO_MEMORY;
      }
      if (copy == nullptr) return E_CREATE_FAILED;
      uint32_t rc = copy->QueryInterface(iid, out);
      copy->Release();
      return rc;
    }
  }
  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override {
    return this->EncodeElement(out, outLength);
  }
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    return this->DecodeElement(data, available, outConsumed);
  }
  uint32_t QVX_CALL GetTag(TagWord* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = this->tag();
    return E_OK;
  }
  uint32_t QVX_CALL SetTag(TagWord tag) override { return this->AssignTag(tag); }
  uint32_t QVX_CALL ClearTag() override {
    this->AssignTag(0);
    return E_OK;
  }

  // Value classes copy; structure classes set this to E_NOT_SUPPORTED.
  static constexpr uint32_t kCloneCode = E_OK;

  IElement* element() { return static_cast<IElement*>(this); }

 protected:
  Object() = default;
  Object(const Object&) = default;

 private:
  RefCount refs_;
  LiveObject live_;
};

// Stores p in *slot with a new reference, releasing what the slot held; taking the new
// reference first keeps an element alive when it is set over itself.
template <class T>
void AssignRef(T** slot, T* p) {
  if (p != nullptr) p->AddRef();
  T* old = *slot;
  *slot = p;
  if (old != nullptr) old->Release();
}

}  // namespace qvx

#endif

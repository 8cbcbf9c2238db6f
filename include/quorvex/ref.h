// Ref<I>: the owner of one reference to an interface of the library, released when the Ref
// goes, for hosts and for the library's own code paths alike.
//
//   qvx::Ref<qvx::ICertificateDocument> doc;
//   module->CreateObject(qvx::KEY_CERTIFICATE_DOCUMENT, qvx::IID_CERTIFICATE_DOCUMENT, doc.out_void());
//   qvx::Ref<qvx::IElement> element = doc.Query<qvx::IElement>(qvx::IID_ELEMENT);
#ifndef QUORVEX_REF_H
#define QUORVEX_REF_H

#include <stdint.h>

#include <utility>

#include "quorvex/element.h"
#include "quorvex/result.h"

namespace qvx {

template <class I>
class Ref {
 public:
  Ref() = default;
  // Adopts p: takes over the reference the caller holds, without adding one.
  explicit Ref(I* p) : p_(p) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& other) noexcept : p_(other.release()) {}
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Ref() { reset(); }

  // Releases what is held and adopts p.
  void reset(I* p = nullptr) {
    I* old = p_;
    p_ = p;
    if (old != nullptr) old->Release();
  }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out-parameter: releases what is held first, so a filled Ref can be filled again.
  I** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  // Hands the reference to the caller; the Ref is empty afterwards.
  I* release() {
    I* p = p_;
    p_ = nullptr;
    return p;
  }

  // QueryInterface of the held interface into *out, which a failed query leaves empty. out
  // may be this Ref itself: what it held is released only after the query. An empty Ref
  // answers E_INVALID_ARG.
  template <class J>
  uint32_t Query(uint32_t iid, Ref<J>* out) const {
    if (out == nullptr) return E_INVALID_ARG;
    Ref<J> found;
    uint32_t rc = p_ != nullptr ? p_->QueryInterface(iid, found.out_void()) : E_INVALID_ARG;
    *out = std::move(found);
    return rc;
  }
  // The same, for when only success matters: an empty Ref on failure.
  template <class J>
  Ref<J> Query(uint32_t iid) const {
    Ref<J> out;
    Query(iid, &out);
    return out;
  }

 private:
  I* p_ = nullptr;
};

}  // namespace qvx

#endif

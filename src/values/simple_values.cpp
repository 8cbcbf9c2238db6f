/*
 * Hands out the octets of a document value and manages the one counted reference an object holder
 * keeps, together with its kind.
 */
#include "values/simple_values.h"

namespace qvx {

uint32_t QVX_CALL OctetsDocument::GetOctets(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  if (octets().empty()) {
    blob->data = nullptr;
    blob->length = 0;
    return E_OK;
  }
  return x509::FillBlob(blob, octets());
}

uint32_t QVX_CALL ObjectHolder::GetHeldKind(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  if (held_ == nullptr) return E_ABSENT;
  *out = kind_;
  return E_OK;
}

uint32_t QVX_CALL ObjectHolder::GetHeldObject(IUnknown** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = held_;
  // The caller's pointer is already null at this point, and on success the caller owns the
  // reference added below.
  if (held_ == nullptr) return E_ABSENT;
  held_->AddRef();
  return E_OK;
}

void ObjectHolder::Hold(IUnknown* object, int32_t kind) {
  if (object != nullptr) object->AddRef();
  IUnknown* old = held_;
  held_ = object;
  kind_ = kind;
  // Released last, once both fields hold the new state, so code run by the old object's
  // destruction does not find it still held.
  if (old != nullptr) old->Release();
}

}  // namespace qvx

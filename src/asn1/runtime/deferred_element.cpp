/*
 * Stands in for an element that is built on first use, holding at most one at a time. Forwarded
 * calls run Ensure first and return its code when no element can be made. The stored creator and
 * tag serve only that creation, so a later SetTag or ClearTag changes the element and not the
 * stored pair. Materialize and GetElement bypass Ensure: one builds from its own arguments, the
 * other reports what is held.
 */
#include "asn1/runtime/deferred_element.h"

namespace qvx {

DeferredElement::~DeferredElement() {
  if (element_ != nullptr) element_->Release();
}

// The count is returned from a local because refs_ no longer exists once the object has deleted
// itself.
uint32_t QVX_CALL DeferredElement::Release() {
  uint32_t count = refs_.Decrement();
  if (count == 0) delete this;
  return count;
}

uint32_t DeferredElement::Ensure() {
  if (element_ != nullptr) return E_OK;
  if (creator_ == nullptr) return E_ABSENT;
  IElement* element = nullptr;
  uint32_t rc = CreateElement(creator_, &element);
  if (rc != E_OK) return rc;
  // element_ is assigned only after the tag is accepted, so a refused tag leaves the placeholder
  // empty and the next call tries again.
  rc = element->SetTag(tag_);
  if (rc != E_OK) {
    element->Release();
    return rc;
  }
  element_ = element;
  return E_OK;
}

// The old element goes first, so a null creator or any failure leaves the placeholder empty; a
// later Ensure then uses the stored pair.
uint32_t DeferredElement::Materialize(CreatorFn creator, TagWord tag) {
  if (element_ != nullptr) {
    element_->Release();
    element_ = nullptr;
  }
  if (creator == nullptr) return E_ABSENT;
  IElement* element = nullptr;
  uint32_t rc = CreateElement(creator, &element);
  if (rc != E_OK) return rc;
  rc = element->SetTag(tag);
  if (rc != E_OK) {
    element->Release();
    return rc;
  }
  element_ = element;
  return E_OK;
}

uint32_t DeferredElement::GetElement(IElement** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = element_;
  if (element_ == nullptr) return E_ABSENT;
  element_->AddRef();
  return E_OK;
}

uint32_t QVX_CALL DeferredElement::QueryInterface(uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->QueryInterface(iid, out);
}

uint32_t QVX_CALL DeferredElement::GetCreator(CreatorFn* out) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->GetCreator(out);
}

uint32_t QVX_CALL DeferredElement::Clone(uint32_t iid, void** out) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->Clone(iid, out);
}

uint32_t QVX_CALL DeferredElement::Encode(uint8_t* out, uint32_t* outLength) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->Encode(out, outLength);
}

uint32_t QVX_CALL DeferredElement::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->Decode(data, available, outConsumed);
}

uint32_t QVX_CALL DeferredElement::GetTag(TagWord* out) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->GetTag(out);
}

uint32_t QVX_CALL DeferredElement::SetTag(TagWord tag) {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->SetTag(tag);
}

uint32_t QVX_CALL DeferredElement::ClearTag() {
  uint32_t rc = Ensure();
  return rc != E_OK ? rc : element_->ClearTag();
}

}  // namespace qvx

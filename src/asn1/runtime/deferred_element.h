// A placeholder for a component whose object is made only when first needed. It has the
// element interface only; every operation makes the element first (from the stored creator
// and tag word) and forwards to it.
#ifndef QVX_ASN1_RUNTIME_DEFERRED_ELEMENT_H
#define QVX_ASN1_RUNTIME_DEFERRED_ELEMENT_H

#include "frame/object.h"

namespace qvx {

class DeferredElement : public IElement {
 public:
  DeferredElement() = default;
  DeferredElement(CreatorFn creator, TagWord tag) : creator_(creator), tag_(tag) {}
  DeferredElement(const DeferredElement&) = delete;
  DeferredElement& operator=(const DeferredElement&) = delete;
  virtual ~DeferredElement();

  uint32_t QVX_CALL AddRef() override { return refs_.Increment(); }
  uint32_t QVX_CALL Release() override;
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override;
  uint32_t QVX_CALL GetCreator(CreatorFn* out) override;
  uint32_t QVX_CALL Clone(uint32_t iid, void** out) override;
  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override;
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;
  uint32_t QVX_CALL GetTag(TagWord* out) override;
  uint32_t QVX_CALL SetTag(TagWord tag) override;
  uint32_t QVX_CALL ClearTag() override;

  // Operations of the owning structure.
  void SetCreator(CreatorFn creator, TagWord tag) {
    creator_ = creator;
    tag_ = tag;
  }
  // Drops the element held and makes a new one with these arguments (not stored).
  uint32_t Materialize(CreatorFn creator, TagWord tag);
  // The element held, with a new reference; E_ABSENT when none is held.
  uint32_t GetElement(IElement** out);
  // The element held, made first when none is; the placeholder keeps it.
  uint32_t Ensure();
  IElement* Held() const { return element_; }
  void SetElement(IElement* element) { AssignRef(&element_, element); }
  bool IsEmpty() const { return element_ == nullptr; }
  CreatorFn StoredCreator() const { return creator_; }
  TagWord StoredTag() const { return tag_; }

 private:
  RefCount refs_;
  LiveObject live_;
  IElement* element_ = nullptr;
  CreatorFn creator_ = nullptr;
  TagWord tag_ = 0;
};

}  // namespace qvx

#endif

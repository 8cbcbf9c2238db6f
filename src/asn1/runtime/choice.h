// CHOICE: one element selected among alternatives {creator, tag word}, tried in order.
#ifndef QVX_ASN1_RUNTIME_CHOICE_H
#define QVX_ASN1_RUNTIME_CHOICE_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/reentry.h"
#include "frame/object.h"
#include "quorvex/containers.h"

namespace qvx {

class ChoiceCodec : public ElementCodec {
 public:
  ~ChoiceCodec();

  uint32_t EncodeTlv(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override;
  // Only 0 or an EXPLICIT tag word: the alternatives carry their own tags.
  uint32_t AssignTag(TagWord tag) override;

  uint32_t AddAlternativeKind(CreatorFn creator, TagWord tag);
  void ClearAlternativeKinds();
  IElement* Selection() const { return selected_; }
  // Selects element when it is of an alternative's type (E_INVALID_ARG and no selection
  // otherwise); null clears the selection.
  uint32_t Select(IElement* element);
  // Selects a new element of alternative `index` (its creator and tag word).
  uint32_t SelectNew(int32_t index, IElement** out);
  // The index of the alternative the selection belongs to, or -1.
  int32_t SelectedAlternative() const;

 protected:
  ChoiceCodec() = default;
  ChoiceCodec(const ChoiceCodec& other);

  struct Alternative {
    CreatorFn creator;
    TagWord tag;
  };
  int32_t FindAlternative(IElement* element) const;

  // The alternatives of the library's CHOICE types fit in the object.
  static constexpr int32_t kInlineAlternatives = 4;
  Alternative inline_[kInlineAlternatives];
  Alternative* alternatives_ = inline_;
  int32_t alternativeCount_ = 0;
  int32_t alternativeCapacity_ = kInlineAlternatives;
  IElement* selected_ = nullptr;
  BusyFlag busy_;
};

class AsnChoice : public Object<AsnChoice, ChoiceCodec, Interfaces<E_NO_INTERFACE, Answer<IChoice, IID_CHOICE>>> {
 public:
  uint32_t QVX_CALL GetSelection(CreatorFn* outCreator, TagWord* outTag) override;
  uint32_t QVX_CALL AddAlternative(CreatorFn creator, TagWord tag) override { return AddAlternativeKind(creator, tag); }
  uint32_t QVX_CALL ClearAlternatives() override {
    ClearAlternativeKinds();
    return E_OK;
  }
  uint32_t QVX_CALL GetValue(uint32_t iid, void** out) override;
  uint32_t QVX_CALL SetValue(IElement* element) override { return Select(element); }
};

}  // namespace qvx

#endif

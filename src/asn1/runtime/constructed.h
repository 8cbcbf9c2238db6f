// SEQUENCE and SET: a fixed list of component slots, each optional or not, present or not.
#ifndef QVX_ASN1_RUNTIME_CONSTRUCTED_H
#define QVX_ASN1_RUNTIME_CONSTRUCTED_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/reentry.h"
#include "frame/object.h"
#include "quorvex/containers.h"

namespace qvx {

class ConstructedCodec : public ElementCodec {
 public:
  ~ConstructedCodec();

  bool IsConstructed() const override { return true; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;

  int32_t SlotCount() const { return count_; }
  IElement* SlotElement(int32_t index) const { return slots_[index].element; }
  bool ValidIndex(int32_t index) const { return index >= 0 && index < count_; }

  // Appends or inserts a slot holding a new reference to element (present 1).
  uint32_t AddSlot(IElement* element, int32_t optional);
  uint32_t InsertSlot(IElement* element, int32_t optional, int32_t index);
  // How a member slot of the owning object behaves (AddMemberSlot).
  enum MemberKind : uint8_t {
    kPlainMember = 0,
    // The member is a SEQUENCE or SET whose own slots may hold members of the same owner:
    // LocateMember looks inside it.
    kContainerMember = 1,
    // The member is a SEQUENCE OF or SET OF present exactly when it has items; every encode
    // (and measure) settles it first.
    kPresentWhenNonEmpty = 2,
    // The member is an optional SEQUENCE OF or SET OF.
    kOptionalCollection = 3,
  };
  // Appends a slot for a member of the owning object: no reference is taken or released,
  // since the member lives and dies with its owner.
  uint32_t AddMemberSlot(IElement* member, int32_t optional, MemberKind kind = kPlainMember);
  uint32_t RemoveSlot(int32_t index);
  void ClearSlots();

  int32_t Optional(int32_t index) const { return slots_[index].optional; }
  void SetOptional(int32_t index, int32_t value) { slots_[index].optional = value; }
  int32_t Present(int32_t index) const { return slots_[index].present; }
  void SetPresent(int32_t index, int32_t value) { slots_[index].present = value; }
  // The index of the slot holding element, or -1.
  int32_t IndexOf(const IElement* element) const;
  // The container (this one, or a container member inside it, at any depth) and the index of
  // the slot holding element; false when no slot holds it.
  bool LocateMember(const IElement* element, ConstructedCodec** outContainer, int32_t* outIndex);

 protected:
  ConstructedCodec() = default;
  ConstructedCodec(const ConstructedCodec& other);

  // kCollectionSlot: an optional collection member, emptied when a decode finds it absent.
  enum SlotFlags : uint8_t { kMemberSlot = 1, kContainerSlot = 2, kWhenNonEmptySlot = 4, kCollectionSlot = 8 };
  struct Slot {
    IElement* element;
    int32_t optional;
    int32_t present;
    uint8_t flags;
  };
  bool IsMember(int32_t index) const { return (slots_[index].flags & kMemberSlot) != 0; }
  // Marks each present-when-non-empty slot present exactly when its collection has items.
  void SettlePresence();
  // After a decode: empties each optional collection member the input did not carry.
  uint32_t EmptyUnread(uint32_t rc);

  bool Grow();
  void ResetPresence();
  uint32_t KeepMandatory(uint32_t rc);

  // Most structures have few components: those live in the object; a larger one moves to
  // one heap array sized for a typical large structure at once.
  static constexpr int32_t kInlineSlots = 4;
  static constexpr int32_t kFirstHeapSlots = 16;
  Slot inline_[kInlineSlots];
  Slot* slots_ = inline_;
  int32_t count_ = 0;
  int32_t capacity_ = kInlineSlots;
  BusyFlag busy_;
};

// Components in slot order; optional ones are recognised by trying to decode them.
class SequenceCodec : public ConstructedCodec {
 public:
  uint32_t UniversalTag() const override { return 16; }
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  uint32_t DecodeSlots(const uint8_t* data, uint32_t length);
  SequenceCodec() = default;
  SequenceCodec(const SequenceCodec&) = default;
};

// Components in any order on decode; written in declaration order.
class SetCodec : public ConstructedCodec {
 public:
  uint32_t UniversalTag() const override { return 17; }
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  uint32_t DecodeSlots(const uint8_t* data, uint32_t length);
  SetCodec() = default;
  SetCodec(const SetCodec&) = default;
};

// IComponents over a constructed codec, written once for SEQUENCE and SET.
template <class Self, class Codec, class Map>
class ComponentsObject : public Object<Self, Codec, Map> {
 public:
  uint32_t QVX_CALL GetCount(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = this->SlotCount();
    return E_OK;
  }
  uint32_t QVX_CALL GetComponent(int32_t index, uint32_t iid, void** out) override {
    if (out == nullptr || !this->ValidIndex(index)) return E_INVALID_ARG;
    return this->SlotElement(index)->QueryInterface(iid, out);
  }
  uint32_t QVX_CALL AddComponent(IElement* element, int32_t optional) override {
    return this->AddSlot(element, optional);
  }
  uint32_t QVX_CALL InsertComponent(IElement* element, int32_t optional, int32_t index) override {
    return this->InsertSlot(element, optional, index);
  }
  uint32_t QVX_CALL RemoveComponent(int32_t index) override { return this->RemoveSlot(index); }
  uint32_t QVX_CALL Clear() override {
    this->ClearSlots();
    return E_OK;
  }
  uint32_t QVX_CALL GetOptional(int32_t index, int32_t* out) override {
    if (out == nullptr || !this->ValidIndex(index)) return E_INVALID_ARG;
    *out = this->Optional(index);
    return E_OK;
  }
  uint32_t QVX_CALL SetOptional(int32_t index, int32_t value) override {
    if (!this->ValidIndex(index)) return E_INVALID_ARG;
    Codec::SetOptional(index, value);
    return E_OK;
  }
  uint32_t QVX_CALL GetPresent(int32_t index, int32_t* out) override {
    if (out == nullptr || !this->ValidIndex(index)) return E_INVALID_ARG;
    *out = this->Present(index);
    return E_OK;
  }
  uint32_t QVX_CALL SetPresent(int32_t index, int32_t value) override {
    if (!this->ValidIndex(index)) return E_INVALID_ARG;
    Codec::SetPresent(index, value);
    return E_OK;
  }
};

class AsnSequence : public ComponentsObject<AsnSequence, SequenceCodec,
                                            Interfaces<E_NO_INTERFACE, Answer<IComponents, IID_SEQUENCE>>> {};

class AsnSet : public ComponentsObject<AsnSet, SetCodec, Interfaces<E_NO_INTERFACE, Answer<IComponents, IID_SET>>> {};

uint32_t DecodeComponentAt(IElement* element, const uint8_t* data, uint32_t length, uint32_t position,
                           uint32_t* consumed);

// Codes that a trial decode must pass on instead of taking the component as absent.
inline bool IsResourceFailure(uint32_t code) { return code == E_NO_MEMORY || code == E_CREATE_FAILED; }

}  // namespace qvx

#endif

// The base of every structure class: a SEQUENCE of member objects with typed accessors.
//
// A structure reads like its ASN.1 type. Members are declared as fields and listed in order
// in the constructor with their tag word and presence; accessors are a line each:
//
//   class StatusInfo : public Structure<StatusInfo, Interfaces<E_NO_INTERFACE,
//                                                              Answer<IStatusInfo, IID_STATUS_INFO>>> {
//    public:
//     StatusInfo() {
//       Component(status_);                        // status   INTEGER
//       Component(failInfo_, 0, kAbsent);          // failInfo BIT STRING OPTIONAL
//     }
//     uint32_t QVX_CALL GetStatus(int32_t* out) override { return status_.GetValue(out); }
//     ...
//    private:
//     Member<AsnInteger> status_;
//     Member<AsnBitString> failInfo_;
//   };
//
// Members live inside the structure and share its reference count: a host holding an
// interface of a member keeps the whole structure alive.
#ifndef QVX_ASN1_RUNTIME_STRUCTURE_H
#define QVX_ASN1_RUNTIME_STRUCTURE_H

#include <type_traits>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/runtime/deferred_element.h"
#include "frame/object.h"

namespace qvx {

// A value object embedded in an owner; AddRef and Release act on the owner's count.
template <class T>
class Member : public T {
 public:
  Member() = default;
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  uint32_t QVX_CALL AddRef() override { return outer_ != nullptr ? outer_->AddRef() : T::AddRef(); }
  uint32_t QVX_CALL Release() override { return outer_ != nullptr ? outer_->Release() : T::Release(); }

  void SetOuter(IElement* outer) { outer_ = outer; }
  IElement* element() { return static_cast<IElement*>(this); }

 private:
  IElement* outer_ = nullptr;
};

// How a component starts: mandatory, optional and present, optional and absent, or a
// collection present exactly when it has items (settled on every encode).
enum Presence : int32_t { kMandatory = 0, kOptional = 1, kAbsent = 2, kWhenNonEmpty = 3 };

template <class Self, class Map, class Codec = SequenceCodec>
class Structure : public Object<Self, Codec, Map> {
 public:
  static constexpr uint32_t kCloneCode = E_NOT_SUPPORTED;

 protected:
  Structure() = default;

  // The structure's element view. Taken without a cast to Self, which the constructors of
  // template bases (a certificate base under a document) call before Self exists.
  IElement* outer() { return static_cast<IElement*>(this); }

  // Adds member as the next component of this structure, or of an inner SEQUENCE member
  // (`ComponentOf(tbs_, version_, ExplicitTag(0))`).
  template <class M>
  void Component(Member<M>& member, TagWord tag = 0, Presence presence = kMandatory) {
    ComponentOf(*this, member, tag, presence);
  }
  template <class M>
  void ComponentOf(ConstructedCodec& container, Member<M>& member, TagWord tag = 0, Presence presence = kMandatory) {
    Adopt(member);
    if constexpr (std::is_base_of_v<ElementCodec, M>) {
      if (tag != 0 && member.AssignTag(tag) != E_OK) throw QvxException{E_INVALID_ARG};
    } else {
      // A deferred element's tag word comes with its creator.
      if (tag != 0) throw QvxException{E_INVALID_ARG};
    }
    ConstructedCodec::MemberKind kind = ConstructedCodec::kPlainMember;
    if constexpr (std::is_base_of_v<ConstructedCodec, M>) kind = ConstructedCodec::kContainerMember;
    if constexpr (std::is_base_of_v<CollectionCodec, M>) {
      if (presence == kOptional || presence == kAbsent) kind = ConstructedCodec::kOptionalCollection;
    }
    if (presence == kWhenNonEmpty) {
      if constexpr (std::is_base_of_v<CollectionCodec, M>) {
        kind = ConstructedCodec::kPresentWhenNonEmpty;
      } else {
        throw QvxException{E_INVALID_ARG};
      }
    }
    if (container.AddMemberSlot(member.element(), presence != kMandatory ? 1 : 0, kind) != E_OK) {
      throw QvxException{E_NO_MEMORY};
    }
    if (presence == kAbsent) container.SetPresent(container.SlotCount() - 1, 0);
  }
  // A member that is not a component (held aside, moved in and out by encapsulation).
  template <class M>
  void Adopt(Member<M>& member) {
    member.SetOuter(outer());
  }

  // Presence of a component, found by its member in this structure or an inner SEQUENCE.
  bool IsPresent(IElement* member) const {
    ConstructedCodec* container = nullptr;
    int32_t index = -1;
    // The search changes nothing; it hands out a writable container for SetPresence.
    return const_cast<Structure*>(this)->LocateMember(member, &container, &index) && container->Present(index) != 0;
  }
  void SetPresence(IElement* member, bool present) {
    ConstructedCodec* container = nullptr;
    int32_t index = -1;
    if (this->LocateMember(member, &container, &index)) container->SetPresent(index, present ? 1 : 0);
  }

  // The presence test pattern: a boolean out-parameter.
  uint32_t PresenceOut(IElement* member, int32_t* out) const {
    if (out == nullptr) return E_INVALID_ARG;
    *out = IsPresent(member) ? 1 : 0;
    return E_OK;
  }
  // The optional get pattern: E_NOT_FOUND when absent, else the getter's code.
  template <class Get>
  uint32_t IfPresent(IElement* member, Get get) const {
    return IsPresent(member) ? get() : E_NOT_FOUND;
  }
  // The optional set pattern: the setter runs first, and only a value it took is marked present.
  template <class Set>
  uint32_t MarkIfSet(IElement* member, Set set) {
    uint32_t rc = set();
    if (rc == E_OK) SetPresence(member, true);
    return rc;
  }
  // The optional remove pattern: absent; the old value stays but is not encoded.
  uint32_t Remove(IElement* member) {
    SetPresence(member, false);
    return E_OK;
  }
};

// Hands out a member's interface with a new reference (structured component getters).
template <class I, class M>
uint32_t Give(Member<M>& member, uint32_t iid, I** out) {
  if (out == nullptr) return E_INVALID_ARG;
  return member.QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace qvx

#endif

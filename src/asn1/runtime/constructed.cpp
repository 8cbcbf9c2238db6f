/*
 * Encodes and decodes a fixed list of component slots, each with an element, an optional mark and
 * a present mark. Encoding writes the present slots in order, while decoding clears the marks and
 * sets them again as components are read, in slot order for SequenceCodec and in whatever order
 * they arrive for SetCodec. A slot either holds a counted reference or points to a member that its
 * owner keeps alive, and kMemberSlot tells the two apart wherever slots are released. Both
 * decoders finish through EmptyUnread and then KeepMandatory, and that order matters because the
 * second changes the marks the first one reads.
 */
#include "asn1/runtime/constructed.h"

#include "asn1/runtime/collection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qvx {

ConstructedCodec::ConstructedCodec(const ConstructedCodec& other) : ElementCodec(other) {
  if (other.count_ > kInlineSlots) {
    slots_ = static_cast<Slot*>(std::malloc(sizeof(Slot) * static_cast<size_t>(other.count_)));
    if (slots_ == nullptr) throw QvxException{E_NO_MEMORY};
    capacity_ = other.count_;
  }
  for (int32_t i = 0; i < other.count_; ++i) {
    // A copy shares every component, members of the original's owner included.
    slots_[i] = other.slots_[i];
    // Dropping the member flag makes these counted references, which ClearSlots will release. The
    // container flag goes too, so LocateMember on the copy does not search inside the shared
    // containers. The collection flags stay because presence and emptying still depend on them.
    slots_[i].flags = static_cast<uint8_t>(slots_[i].flags & (kWhenNonEmptySlot | kCollectionSlot));
    slots_[i].element->AddRef();
  }
  count_ = other.count_;
}

ConstructedCodec::~ConstructedCodec() { ClearSlots(); }

bool ConstructedCodec::Grow() {
  if (count_ < capacity_) return true;
  if (capacity_ > INT32_MAX / 2) return false;
  // An array smaller than kFirstHeapSlots jumps to that size, and larger ones double. This also
  // covers a copy, whose capacity is exactly its count.
  int32_t capacity = capacity_ < kFirstHeapSlots ? kFirstHeapSlots : capacity_ * 2;
  size_t bytes = sizeof(Slot) * static_cast<size_t>(capacity);
  Slot* grown = nullptr;
  if (slots_ == inline_) {
    grown = static_cast<Slot*>(std::malloc(bytes));
    if (grown != nullptr) std::memcpy(grown, inline_, sizeof(Slot) * static_cast<size_t>(count_));
  } else {
    grown = static_cast<Slot*>(std::realloc(slots_, bytes));
  }
  if (grown == nullptr) return false;
  slots_ = grown;
  capacity_ = capacity;
  return true;
}

uint32_t ConstructedCodec::AddSlot(IElement* element, int32_t optional) {
  return InsertSlot(element, optional, count_);
}

// An index equal to the count appends. The slot takes its own reference and starts out present, so
// it is encoded until a decode finds it missing.
uint32_t ConstructedCodec::InsertSlot(IElement* element, int32_t optional, int32_t index) {
  if (element == nullptr || index < 0 || index > count_) return E_INVALID_ARG;
  if (!Grow()) return E_NO_MEMORY;
  std::memmove(slots_ + index + 1, slots_ + index, sizeof(Slot) * static_cast<size_t>(count_ - index));
  element->AddRef();
  slots_[index] = Slot{element, optional, 1, 0};
  ++count_;
  return E_OK;
}

// Takes no reference: the member must outlive its slot. RemoveSlot and ClearSlots skip the release
// for the same reason.
uint32_t ConstructedCodec::AddMemberSlot(IElement* member, int32_t optional, MemberKind kind) {
  if (!Grow()) return E_NO_MEMORY;
  uint8_t flags = kMemberSlot;
  if (kind == kContainerMember) flags |= kContainerSlot;
  if (kind == kPresentWhenNonEmpty) flags |= kWhenNonEmptySlot | kCollectionSlot;
  if (kind == kOptionalCollection) flags |= kCollectionSlot;
  slots_[count_++] = Slot{member, optional, 1, flags};
  // Marks a collection that is empty now as absent at once, instead of leaving it present until
  // the next encode.
  if (kind == kPresentWhenNonEmpty) SettlePresence();
  return E_OK;
}

uint32_t ConstructedCodec::RemoveSlot(int32_t index) {
  if (!ValidIndex(index)) return E_INVALID_ARG;
  // Copied out because the move below overwrites this place.
  Slot removed = slots_[index];
  std::memmove(slots_ + index, slots_ + index + 1, sizeof(Slot) * static_cast<size_t>(count_ - index - 1));
  --count_;
  if ((removed.flags & kMemberSlot) == 0) removed.element->Release();
  // Halving only at a quarter full leaves the smaller array half empty, so alternating adds and
  // removes do not reallocate each time. A capacity of 32, if above kFirstHeapSlots, drops to 16
  // when 8 slots remain.
  if (slots_ != inline_ && capacity_ > kFirstHeapSlots && count_ <= capacity_ / 4) {
    // Shrinking is best effort: if it fails the component is still removed.
    Slot* shrunk = static_cast<Slot*>(std::realloc(slots_, sizeof(Slot) * static_cast<size_t>(capacity_ / 2)));
    // After a failed realloc the old block is still valid, so slots_ and capacity_ stay as they
    // are.
    if (shrunk != nullptr) {
      slots_ = shrunk;
      capacity_ /= 2;
    }
  }
  return E_OK;
}

void ConstructedCodec::ClearSlots() {
  for (int32_t i = 0; i < count_; ++i) {
    if ((slots_[i].flags & kMemberSlot) == 0) slots_[i].element->Release();
  }
  if (slots_ != inline_) std::free(slots_);
  // Returns to the empty inline state, so the object can take new slots after a clear.
  slots_ = inline_;
  count_ = 0;
  capacity_ = kInlineSlots;
}

// Compares addresses, not contents, and gives the first match.
int32_t ConstructedCodec::IndexOf(const IElement* element) const {
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i].element == element) return i;
  }
  return -1;
}

// Finds the codec that directly holds element, and its index there. Its own slots are all checked
// before any nested container, so a direct slot wins over a deeper one. Both outputs stay
// untouched when nothing is found.
bool ConstructedCodec::LocateMember(const IElement* element, ConstructedCodec** outContainer, int32_t* outIndex) {
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i].element == element) {
      *outContainer = this;
      *outIndex = i;
      return true;
    }
  }
  for (int32_t i = 0; i < count_; ++i) {
    // This flag is what makes the cast below valid; other elements need not be a ConstructedCodec.
    if ((slots_[i].flags & kContainerSlot) == 0) continue;
    // A container member is a ConstructedCodec by construction (Structure::ComponentOf).
    if (static_cast<ConstructedCodec*>(slots_[i].element)->LocateMember(element, outContainer, outIndex)) return true;
  }
  return false;
}

// An optional collection that the input did not carry is empty: items an earlier decode (or a
// caller) left in it would otherwise be read, or written again.
uint32_t ConstructedCodec::EmptyUnread(uint32_t rc) {
  for (int32_t i = 0; i < count_; ++i) {
    if ((slots_[i].flags & kCollectionSlot) != 0 && slots_[i].present == 0) {
      static_cast<CollectionCodec*>(slots_[i].element)->ClearItems();
    }
  }
  return rc;
}

// Presence is worked out from the item count because items can be added to the collection
// directly, without this object being told. Counting does not turn octets into objects.
void ConstructedCodec::SettlePresence() {
  for (int32_t i = 0; i < count_; ++i) {
    if ((slots_[i].flags & kWhenNonEmptySlot) == 0) continue;
    // Set only for collection members (Structure::ComponentOf).
    slots_[i].present = static_cast<const CollectionCodec*>(slots_[i].element)->ItemCount() > 0 ? 1 : 0;
  }
}

// Decodes one component at data + position; a consumed count that does not advance within
// the content (possible only from a foreign element) is refused.
uint32_t DecodeComponentAt(IElement* element, const uint8_t* data, uint32_t length, uint32_t position,
                           uint32_t* consumed) {
  // position must not exceed length, or the unsigned subtraction would wrap.
  uint32_t rc = element->Decode(data + position, length - position, consumed);
  // With length 10 and position 6, a count from 1 to 4 is accepted. Refusing 0 is also what
  // guarantees that the loops calling this come to an end.
  if (rc == E_OK && (*consumed == 0 || *consumed > length - position)) return E_BAD_VALUE;
  return rc;
}

void ConstructedCodec::ResetPresence() {
  for (int32_t i = 0; i < count_; ++i) slots_[i].present = 0;
}

// A decode that fails part-way must not leave a value that encodes without its mandatory
// components: they are marked present again.
uint32_t ConstructedCodec::KeepMandatory(uint32_t rc) {
  if (rc != E_OK) {
    // Optional components keep the marks the decode gave them, so those read before the failure
    // remain present.
    for (int32_t i = 0; i < count_; ++i) {
      if (slots_[i].optional == 0) slots_[i].present = 1;
    }
  }
  return rc;
}

uint32_t ConstructedCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  // Must come before the loop, which relies on up-to-date marks to decide what is written.
  SettlePresence();
  uint32_t position = 0;
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i].present == 0) continue;
    uint32_t rc = EncodeAppend(slots_[i].element, out, &position);
    if (rc != E_OK) return rc;
  }
  *outLength = position;
  return E_OK;
}

uint32_t SequenceCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  return KeepMandatory(EmptyUnread(DecodeSlots(data, length)));
}

uint32_t SequenceCodec::DecodeSlots(const uint8_t* data, uint32_t length) {
  ResetPresence();
  uint32_t position = 0;
  for (int32_t i = 0; i < count_; ++i) {
    // The content ended early, which is fine only if each remaining slot is optional.
    if (position == length) {
      for (int32_t j = i; j < count_; ++j) {
        if (slots_[j].optional == 0) return E_BAD_VALUE;
      }
      return E_OK;
    }
    uint32_t n = 0;
    uint32_t rc = DecodeComponentAt(slots_[i].element, data, length, position, &n);
    if (rc == E_OK) {
      slots_[i].present = 1;
      position += n;
    } else if (slots_[i].optional == 0 || IsResourceFailure(rc)) {
      return rc;
    }
  }
  // Octets left over after the last slot make the whole value invalid.
  return position == length ? E_OK : E_BAD_VALUE;
}

uint32_t SetCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  return KeepMandatory(EmptyUnread(DecodeSlots(data, length)));
}

uint32_t SetCodec::DecodeSlots(const uint8_t* data, uint32_t length) {
  ResetPresence();
  uint32_t position = 0;
  while (position < length) {
    bool decoded = false;
    // Each round starts again at slot 0 and the first slot that accepts takes the component. For
    // slots A and B with B first in the input, A refuses and B reads it, then A reads the next
    // one.
    for (int32_t i = 0; i < count_ && !decoded; ++i) {
      uint32_t n = 0;
      uint32_t rc = DecodeComponentAt(slots_[i].element, data, length, position, &n);
      if (rc == E_OK) {
        slots_[i].present = 1;
        position += n;
        decoded = true;
      } else if (IsResourceFailure(rc)) {
        return rc;
      }
    }
    // A component that no slot accepts is an error rather than being skipped.
    if (!decoded) return E_BAD_VALUE;
  }
  // Missing mandatory components can only be detected once all the content is read, since they may
  // arrive in any order.
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i].present == 0 && slots_[i].optional == 0) return E_BAD_VALUE;
  }
  return E_OK;
}

}  // namespace qvx

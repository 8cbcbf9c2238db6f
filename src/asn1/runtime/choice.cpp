/*
 * Implements a value that is exactly one element out of a list of {creator, tag} alternatives.
 * Alternatives are registered first, and the selection is then set by handing in an existing
 * element, by creating one from an index, or by decoding, which tries the alternatives in the
 * order they were added. Encoding passes straight through to the selected element. The selection
 * is held through one counted reference, so each path that replaces it also releases the previous
 * one.
 */
#include "asn1/runtime/choice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "asn1/runtime/constructed.h"

namespace qvx {

// The copy gets its own table of alternatives but shares the selected element, so a change made to
// that element through one object shows in the other. Up to four alternatives stay in inline_,
// even when the source has its table on the heap.
ChoiceCodec::ChoiceCodec(const ChoiceCodec& other) : ElementCodec(other) {
  if (other.alternativeCount_ > kInlineAlternatives) {
    alternatives_ =
        static_cast<Alternative*>(std::malloc(sizeof(Alternative) * static_cast<size_t>(other.alternativeCount_)));
    if (alternatives_ == nullptr) throw QvxException{E_NO_MEMORY};
    alternativeCapacity_ = other.alternativeCount_;
  }
  if (other.alternativeCount_ > 0) {
    std::memcpy(alternatives_, other.alternatives_, sizeof(Alternative) * static_cast<size_t>(other.alternativeCount_));
  }
  alternativeCount_ = other.alternativeCount_;
  selected_ = other.selected_;
  if (selected_ != nullptr) selected_->AddRef();
}

ChoiceCodec::~ChoiceCodec() {
  if (selected_ != nullptr) selected_->Release();
  if (alternatives_ != inline_) std::free(alternatives_);
}

uint32_t ChoiceCodec::AssignTag(TagWord tag) {
  // Bit 0x100 is what marks an accepted nonzero word: 0x1A1 passes, while 0xA1 is refused and the
  // old tag stays.
  if (tag != 0 && (tag & 0x100) == 0) return E_INVALID_ARG;
  tag_ = tag;
  return E_OK;
}

// Adds to the end, which also gives the alternative the lowest priority when decoding. A full
// table doubles, from 4 to 8 to 16.
uint32_t ChoiceCodec::AddAlternativeKind(CreatorFn creator, TagWord tag) {
  if (alternativeCount_ == alternativeCapacity_) {
    if (alternativeCapacity_ > INT32_MAX / 2) return E_NO_MEMORY;
    int32_t capacity = alternativeCapacity_ * 2;
    size_t bytes = sizeof(Alternative) * static_cast<size_t>(capacity);
    Alternative* grown = nullptr;
    // inline_ is part of this object and cannot go to realloc, so the first growth allocates and
    // copies.
    if (alternatives_ == inline_) {
      grown = static_cast<Alternative*>(std::malloc(bytes));
      if (grown != nullptr) std::memcpy(grown, inline_, sizeof(Alternative) * static_cast<size_t>(alternativeCount_));
    } else {
      grown = static_cast<Alternative*>(std::realloc(alternatives_, bytes));
    }
    // The old table and capacity are replaced only after this test, so a failed growth leaves the
    // alternatives usable.
    if (grown == nullptr) return E_NO_MEMORY;
    alternatives_ = grown;
    alternativeCapacity_ = capacity;
  }
  alternatives_[alternativeCount_++] = Alternative{creator, tag};
  return E_OK;
}

// The selection is kept. It can still be encoded, but SelectedAlternative() gives -1 for it until
// a matching alternative is added again.
void ChoiceCodec::ClearAlternativeKinds() {
  if (alternatives_ != inline_) std::free(alternatives_);
  alternatives_ = inline_;
  alternativeCount_ = 0;
  alternativeCapacity_ = kInlineAlternatives;
}

// An element matches only if both its creator and its current tag word equal those of an
// alternative. With duplicates the lowest index is returned, and an element that cannot report
// either value matches nothing.
int32_t ChoiceCodec::FindAlternative(IElement* element) const {
  CreatorFn creator = nullptr;
  TagWord tag = 0;
  if (element->GetCreator(&creator) != E_OK || element->GetTag(&tag) != E_OK) return -1;
  for (int32_t i = 0; i < alternativeCount_; ++i) {
    if (alternatives_[i].creator == creator && alternatives_[i].tag == tag) return i;
  }
  return -1;
}

uint32_t ChoiceCodec::Select(IElement* element) {
  // The old reference is released last because element may be the current selection itself: taking
  // the new reference first keeps its count from reaching zero in between.
  IElement* old = selected_;
  selected_ = nullptr;
  uint32_t rc = E_OK;
  if (element != nullptr) {
    if (FindAlternative(element) < 0) {
      rc = E_INVALID_ARG;
    } else {
      element->AddRef();
      selected_ = element;
    }
  }
  if (old != nullptr) old->Release();
  return rc;
}

uint32_t ChoiceCodec::SelectNew(int32_t index, IElement** out) {
  *out = nullptr;
  if (index < 0 || index >= alternativeCount_) return E_INVALID_ARG;
  IElement* element = nullptr;
  uint32_t rc = CreateElement(alternatives_[index].creator, &element);
  // Up to here and through the tag step, a failure leaves the previous selection in place, unlike
  // Select(), which drops it.
  if (rc != E_OK) return rc;
  rc = element->SetTag(alternatives_[index].tag);
  if (rc != E_OK) {
    element->Release();
    return rc;
  }
  if (selected_ != nullptr) selected_->Release();
  // The reference from CreateElement passes to selected_, and the AddRef below is the one the
  // caller must release.
  selected_ = element;
  element->AddRef();
  *out = element;
  return E_OK;
}

int32_t ChoiceCodec::SelectedAlternative() const {
  return selected_ != nullptr ? FindAlternative(selected_) : -1;
}

uint32_t ChoiceCodec::EncodeTlv(uint8_t* out, uint32_t* outLength) {
  ReentryGuard guard(busy_.value);
  // Refuses a nested call on the same object, as happens when the selection contains this choice;
  // otherwise the recursion would not end.
  if (!guard.entered()) return E_INVALID_ARG;
  if (selected_ == nullptr) return E_ABSENT;
  return selected_->Encode(out, outLength);
}

uint32_t ChoiceCodec::DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  if (alternativeCount_ == 0) return E_ABSENT;
  // The old selection goes before any alternative is tried, so a decode that fails from here on
  // leaves nothing selected.
  if (selected_ != nullptr) {
    selected_->Release();
    selected_ = nullptr;
  }
  TlvHeader header;
  bool known = ReadHeader(data, available, &header);
  for (int32_t i = 0; i < alternativeCount_; ++i) {
    // A tagged alternative reads only its own identifier: one with another tag is not made.
    TagWord tag = alternatives_[i].tag;
    // For tag word 0xA1 the class bits are 0x80 and the number is 1, so input with number 2 is
    // skipped without creating an element. An alternative without class bits, or input whose
    // header could not be read, goes on to a real decode attempt.
    if (known && (tag & 0xC0) != 0 && (header.number != (tag & 0x1F) || header.tagClass != (tag & 0xC0))) continue;
    // Each attempt uses a new element, so a partial decode by one alternative cannot affect the
    // next.
    IElement* element = nullptr;
    uint32_t rc = CreateElement(alternatives_[i].creator, &element);
    if (rc != E_OK) return rc;
    rc = element->SetTag(alternatives_[i].tag);
    uint32_t consumed = 0;
    if (rc == E_OK) rc = DecodeComponentAt(element, data, available, 0, &consumed);
    if (rc == E_OK) {
      selected_ = element;
      *outConsumed = consumed;
      return E_OK;
    }
    element->Release();
    // Running out of resources says nothing about whether the input fits. Going on could select a
    // later alternative that merely happens to accept the same octets.
    if (IsResourceFailure(rc)) return rc;
  }
  return E_BAD_VALUE;
}

uint32_t QVX_CALL AsnChoice::GetSelection(CreatorFn* outCreator, TagWord* outTag) {
  if (outCreator == nullptr || outTag == nullptr) return E_INVALID_ARG;
  // With no selection both outputs are left untouched, whereas GetValue() sets its output to null.
  if (selected_ == nullptr) return E_ABSENT;
  uint32_t rc = selected_->GetCreator(outCreator);
  return rc != E_OK ? rc : selected_->GetTag(outTag);
}

uint32_t QVX_CALL AsnChoice::GetValue(uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  if (selected_ == nullptr) {
    *out = nullptr;
    return E_ABSENT;
  }
  return selected_->QueryInterface(iid, out);
}

}  // namespace qvx

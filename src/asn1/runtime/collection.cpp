#include "asn1/runtime/collection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "asn1/runtime/constructed.h"

namespace qvx {

CollectionCodec::CollectionCodec() = default;

CollectionCodec::CollectionCodec(const CollectionCodec& other)
    : ElementCodec(other),
      minSize(other.minSize),
      maxSize(other.maxSize),
      itemCreator_(other.itemCreator_),
      itemTag_(other.itemTag_) {
  if (other.count_ > kInlineItems) {
    items_ = static_cast<IElement**>(std::malloc(sizeof(IElement*) * static_cast<size_t>(other.count_)));
    if (items_ == nullptr) throw QvxException{E_NO_MEMORY};
    capacity_ = other.count_;
  }
  for (int32_t i = 0; i < other.count_; ++i) {
    items_[i] = other.items_[i];
    items_[i]->AddRef();
  }
  count_ = other.count_;
}

CollectionCodec::~CollectionCodec() {
  ReleaseItems();
  if (items_ != inline_) std::free(items_);
}

void CollectionCodec::ReleaseItems() {
  // Cleared first: an item's release may run code that looks at this collection.
  int32_t count = count_;
  count_ = 0;
  for (int32_t i = 0; i < count; ++i) items_[i]->Release();
}

bool CollectionCodec::Grow() {
  if (count_ < capacity_) return true;
  if (capacity_ > INT32_MAX / 2) return false;
  int32_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
  size_t bytes = sizeof(IElement*) * static_cast<size_t>(capacity);
  IElement** grown = nullptr;
  if (items_ == inline_) {
    grown = static_cast<IElement**>(std::malloc(bytes));
    if (grown != nullptr) std::memcpy(grown, inline_, sizeof(IElement*) * static_cast<size_t>(count_));
  } else {
    grown = static_cast<IElement**>(std::realloc(items_, bytes));
  }
  if (grown == nullptr) return false;
  items_ = grown;
  capacity_ = capacity;
  return true;
}

bool CollectionCodec::IsItemKind(IElement* element) const {
  CreatorFn creator = nullptr;
  TagWord tag = 0;
  if (element->GetCreator(&creator) != E_OK || element->GetTag(&tag) != E_OK) return false;
  return creator == itemCreator_ && tag == itemTag_;
}

uint32_t CollectionCodec::InsertChecked(IElement* element, int32_t index) {
  if (element == nullptr || !IsItemKind(element)) return E_INVALID_ARG;
  if (index < 0 || index > count_) return E_INVALID_ARG;
  if (!Grow()) return E_NO_MEMORY;
  std::memmove(items_ + index + 1, items_ + index, sizeof(IElement*) * static_cast<size_t>(count_ - index));
  element->AddRef();
  items_[index] = element;
  ++count_;
  return E_OK;
}

uint32_t CollectionCodec::RemoveAt(int32_t index) {
  if (!ValidIndex(index)) return E_INVALID_ARG;
  IElement* removed = items_[index];
  std::memmove(items_ + index, items_ + index + 1, sizeof(IElement*) * static_cast<size_t>(count_ - index - 1));
  --count_;
  removed->Release();
  return E_OK;
}

uint32_t CollectionCodec::ClearItems() {
  ReleaseItems();
  // A large array is given back; a small one is kept for the items that follow.
  if (items_ != inline_ && capacity_ > 64) {
    std::free(items_);
    items_ = inline_;
    capacity_ = kInlineItems;
  }
  return E_OK;
}

uint32_t CollectionCodec::NewItem(IElement** out) const {
  *out = nullptr;
  if (itemCreator_ == nullptr) return E_ABSENT;
  IElement* item = nullptr;
  uint32_t rc = CreateElement(itemCreator_, &item);
  if (rc != E_OK) return rc;
  rc = item->SetTag(itemTag_);
  if (rc != E_OK) {
    item->Release();
    return rc;
  }
  *out = item;
  return E_OK;
}

uint32_t CollectionCodec::AppendNew(IElement** out) {
  *out = nullptr;
  if (itemCreator_ == nullptr) return E_ABSENT;
  if (!Grow()) return E_NO_MEMORY;
  IElement* item = nullptr;
  uint32_t rc = NewItem(&item);
  if (rc != E_OK) return rc;
  items_[count_++] = item;
  item->AddRef();
  *out = item;
  return E_OK;
}

uint32_t CollectionCodec::CheckBounds() const {
  if ((minSize != -1 && count_ < minSize) || (maxSize != -1 && count_ > maxSize)) return E_SIZE_CONSTRAINT;
  return E_OK;
}

uint32_t CollectionCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  uint32_t rc = CheckBounds();
  if (rc != E_OK) return rc;
  uint32_t position = 0;
  for (int32_t i = 0; i < count_; ++i) {
    rc = EncodeAppend(items_[i], out, &position);
    if (rc != E_OK) return rc;
  }
  *outLength = position;
  return E_OK;
}

uint32_t CollectionCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  uint32_t rc = ClearItems();
  if (rc != E_OK) return rc;
  uint32_t position = 0;
  while (position < length) {
    if (maxSize != -1 && count_ == maxSize) return E_SIZE_CONSTRAINT;
    if (!Grow()) return E_NO_MEMORY;
    // The collection takes the new item's own reference once it has decoded.
    IElement* item = nullptr;
    rc = NewItem(&item);
    if (rc != E_OK) return rc;
    uint32_t n = 0;
    rc = DecodeComponentAt(item, data, length, position, &n);
    if (rc != E_OK) {
      item->Release();
      return rc;
    }
    items_[count_++] = item;
    position += n;
  }
  return CheckBounds();
}

}  // namespace qvx

#include "asn1/runtime/collection.h"

#include <cstdlib>
#include <cstring>

#include "asn1/runtime/constructed.h"

namespace qvx {

CollectionCodec::CollectionCodec() {
  items_ = static_cast<IElement**>(std::malloc(sizeof(IElement*) * 4));
  if (items_ == nullptr) throw QvxException{E_NO_MEMORY};
  capacity_ = 4;
}

CollectionCodec::CollectionCodec(const CollectionCodec& other)
    : ElementCodec(other),
      minSize(other.minSize),
      maxSize(other.maxSize),
      itemCreator_(other.itemCreator_),
      itemTag_(other.itemTag_) {
  int32_t capacity = other.capacity_ > 0 ? other.capacity_ : 4;
  items_ = static_cast<IElement**>(std::malloc(sizeof(IElement*) * static_cast<size_t>(capacity)));
  if (items_ == nullptr) throw QvxException{E_NO_MEMORY};
  capacity_ = capacity;
  for (int32_t i = 0; i < other.count_; ++i) {
    items_[i] = other.items_[i];
    items_[i]->AddRef();
  }
  count_ = other.count_;
}

CollectionCodec::~CollectionCodec() {
  for (int32_t i = 0; i < count_; ++i) items_[i]->Release();
  std::free(items_);
}

bool CollectionCodec::Grow() {
  if (count_ < capacity_) return true;
  if (capacity_ > INT32_MAX / 2) return false;
  int32_t capacity = capacity_ == 0 ? 4 : capacity_ * 2;
  IElement** grown = static_cast<IElement**>(std::realloc(items_, sizeof(IElement*) * static_cast<size_t>(capacity)));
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
  for (int32_t i = 0; i < count_; ++i) items_[i]->Release();
  std::free(items_);
  count_ = 0;
  items_ = static_cast<IElement**>(std::malloc(sizeof(IElement*) * 4));
  capacity_ = items_ != nullptr ? 4 : 0;
  return items_ != nullptr ? E_OK : E_NO_MEMORY;
}

uint32_t CollectionCodec::AppendNew(IElement** out) {
  *out = nullptr;
  if (itemCreator_ == nullptr) return E_ABSENT;
  if (!Grow()) return E_NO_MEMORY;
  IElement* item = nullptr;
  uint32_t rc = CreateElement(itemCreator_, &item);
  if (rc != E_OK) return rc;
  rc = item->SetTag(itemTag_);
  if (rc != E_OK) {
    item->Release();
    return rc;
  }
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
    IElement* item = nullptr;
    rc = AppendNew(&item);
    if (rc != E_OK) return rc;
    uint32_t n = 0;
    rc = DecodeComponentAt(item, data, length, position, &n);
    item->Release();
    if (rc != E_OK) {
      RemoveAt(count_ - 1);
      return rc;
    }
    position += n;
  }
  return CheckBounds();
}

}  // namespace qvx

/*
 * Keeps a list of same-typed items, each either a live element or a span of octets inside one
 * block copied from the decoded input. DecodeValue checks the items and records spans, Materialize
 * turns a span into an element on demand, and EncodeValue copies the remaining spans out
 * unchanged. unmade_ counts the entries whose element is null, and the block must live as long as
 * that count is above zero. Code that adds, removes or converts entries therefore has to keep the
 * count, the entries and the block in step.
 */
#include "asn1/runtime/collection.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "asn1/runtime/constructed.h"

namespace qvx {

// The content octets of one decode, shared by the collection and its copies; never changed.
class CollectionCodec::SharedOctets {
 public:
  // Puts the object and its octets in a single allocation, with the octets starting right behind
  // the object. Returns null on failure; otherwise the caller owns the first reference.
  static SharedOctets* Make(const uint8_t* data, uint32_t size) {
    // Keeps the sum below from wrapping where size_t is 32 bits wide.
    if (size > SIZE_MAX - sizeof(SharedOctets)) return nullptr;
    void* block = std::malloc(sizeof(SharedOctets) + size);
    if (block == nullptr) return nullptr;
    SharedOctets* octets = new (block) SharedOctets();
    if (size != 0) std::memcpy(octets->bytes(), data, size);
    return octets;
  }
  // Relaxed order is enough here because the caller already holds a reference that keeps the block
  // alive.
  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    // The last release must see what other threads did with the block before freeing it, hence
    // acquire and release order.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The object was built by placement new in malloc memory, so it needs an explicit destructor
      // call and free, not delete.
      this->~SharedOctets();
      std::free(this);
    }
  }
  const uint8_t* at(uint32_t offset) const { return bytes() + offset; }

 private:
  SharedOctets() = default;
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  std::atomic<uint32_t> refs_{1};
};

CollectionCodec::CollectionCodec() = default;

// A copy shares its items: those still held as octets are made first, so that both hold the
// same objects, as they do for items made earlier.
CollectionCodec::CollectionCodec(const CollectionCodec& other)
    : ElementCodec(other),
      minSize(other.minSize),
      maxSize(other.maxSize),
      itemCreator_(other.itemCreator_),
      itemTag_(other.itemTag_) {
  // After this each source entry has an element, so the loop below can call AddRef without a null
  // test, and the copy needs no octets of its own.
  if (other.MaterializeAll() != E_OK) throw QvxException{E_NO_MEMORY};
  if (other.count_ > kInlineItems) {
    items_ = static_cast<Entry*>(std::malloc(sizeof(Entry) * static_cast<size_t>(other.count_)));
    if (items_ == nullptr) throw QvxException{E_NO_MEMORY};
    capacity_ = other.count_;
  }
  for (int32_t i = 0; i < other.count_; ++i) {
    items_[i] = other.items_[i];
    items_[i].element->AddRef();
  }
  count_ = other.count_;
}

CollectionCodec::~CollectionCodec() {
  ReleaseItems();
  if (items_ != inline_) std::free(items_);
}

// Only valid when no remaining entry has a null element, since such an entry could no longer be
// read.
void CollectionCodec::DropOctets() {
  if (octets_ != nullptr) octets_->Release();
  octets_ = nullptr;
  unmade_ = 0;
}

void CollectionCodec::ReleaseItems() {
  // Cleared first: an item's release may run code that looks at this collection.
  int32_t count = count_;
  count_ = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items_[i].element != nullptr) items_[i].element->Release();
  }
  DropOctets();
}

// Requires an entry whose element is still null. Although const, it changes the entry, unmade_ and
// octets_, so threads that share a collection must not reach its items at the same time without a
// lock.
IElement* CollectionCodec::Materialize(int32_t index) const {
  Entry& entry = items_[index];
  IElement* item = nullptr;
  if (NewItem(&item) != E_OK) return nullptr;
  // These octets decoded into an item of this type before, so only allocation can fail.
  if (DecodeExactly(item, octets_->at(entry.offset), entry.length) != E_OK) {
    // The entry is still a span and unmade_ is unchanged, so a later call can try again.
    item->Release();
    return nullptr;
  }
  entry.element = item;
  // The shared octets go once no item needs them.
  if (--unmade_ == 0) {
    octets_->Release();
    octets_ = nullptr;
  }
  return item;
}

uint32_t CollectionCodec::MaterializeAll() const {
  // Stops as soon as unmade_ reaches zero, so a fully made list costs nothing. After a failure the
  // items already converted stay converted.
  for (int32_t i = 0; i < count_ && unmade_ != 0; ++i) {
    if (Item(i) == nullptr) return E_NO_MEMORY;
  }
  return E_OK;
}

// The index must be valid. The returned pointer lies in the shared block, so it must not be used
// after the last span has been converted or the items have been cleared.
bool CollectionCodec::ItemOctets(int32_t index, const uint8_t** data, uint32_t* length) const {
  const Entry& entry = items_[index];
  if (entry.element != nullptr) return false;
  *data = octets_->at(entry.offset);
  *length = entry.length;
  return true;
}

uint32_t CollectionCodec::SetItemKind(CreatorFn creator, TagWord tag) {
  uint32_t rc = MaterializeAll();
  // On failure the item type stays as it was, because the remaining spans can only be decoded with
  // it.
  if (rc != E_OK) return rc;
  itemCreator_ = creator;
  itemTag_ = tag;
  return E_OK;
}

// Ensures room for one more entry. Capacity goes from 2 to 4 and then doubles; a copy that starts
// at capacity 3 also goes to 4. On failure the existing array stays in use.
bool CollectionCodec::Grow() {
  if (count_ < capacity_) return true;
  if (capacity_ > INT32_MAX / 2) return false;
  int32_t capacity = capacity_ < 4 ? 4 : capacity_ * 2;
  size_t bytes = sizeof(Entry) * static_cast<size_t>(capacity);
  Entry* grown = nullptr;
  if (items_ == inline_) {
    grown = static_cast<Entry*>(std::malloc(bytes));
    if (grown != nullptr) std::memcpy(grown, inline_, sizeof(Entry) * static_cast<size_t>(count_));
  } else {
    grown = static_cast<Entry*>(std::realloc(items_, bytes));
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

// An index equal to the count appends. The SIZE bounds are not tested here but when encoding or
// decoding, so a list may pass through sizes outside them while it is edited.
uint32_t CollectionCodec::InsertChecked(IElement* element, int32_t index) {
  if (element == nullptr || !IsItemKind(element)) return E_INVALID_ARG;
  if (index < 0 || index > count_) return E_INVALID_ARG;
  if (!Grow()) return E_NO_MEMORY;
  // With 3 entries and index 1, entries 1 and 2 move up. Spans can move freely because their
  // offsets refer to the block, not to the position in the list.
  std::memmove(items_ + index + 1, items_ + index, sizeof(Entry) * static_cast<size_t>(count_ - index));
  element->AddRef();
  items_[index] = Entry{element, 0, 0};
  ++count_;
  return E_OK;
}

uint32_t CollectionCodec::RemoveAt(int32_t index) {
  if (!ValidIndex(index)) return E_INVALID_ARG;
  IElement* removed = items_[index].element;
  std::memmove(items_ + index, items_ + index + 1, sizeof(Entry) * static_cast<size_t>(count_ - index - 1));
  // The entry leaves the list before its element is released, so code run by that release sees a
  // consistent collection.
  --count_;
  if (removed != nullptr) {
    removed->Release();
  } else if (--unmade_ == 0) {
    DropOctets();
  }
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
  // Room is made before the item is created, so storing it afterwards cannot fail.
  if (!Grow()) return E_NO_MEMORY;
  IElement* item = nullptr;
  uint32_t rc = NewItem(&item);
  if (rc != E_OK) return rc;
  // The array takes over the reference from NewItem, and the AddRef that follows is for the
  // caller.
  items_[count_++] = Entry{item, 0, 0};
  item->AddRef();
  *out = item;
  return E_OK;
}

uint32_t CollectionCodec::CheckBounds() const {
  // -1 means no bound, and both bounds are inclusive: with 1 and 3, counts 1 to 3 pass while 0 and
  // 4 fail.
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
    const Entry& entry = items_[i];
    if (entry.element != nullptr) {
      rc = EncodeAppend(entry.element, out, &position);
      if (rc != E_OK) return rc;
      continue;
    }
    // A null out only measures: position advances as it would when writing.
    if (out != nullptr) std::memcpy(out + position, octets_->at(entry.offset), entry.length);
    // Fails when the total no longer fits the 32-bit length.
    if (!AddLength(position, entry.length, &position)) return E_NO_MEMORY;
  }
  *outLength = position;
  return E_OK;
}

bool CollectionCodec::WritesBack(IElement* item, const uint8_t* data, uint32_t length) {
  // One pass around the measuring and the writing, so that the writing reuses the lengths.
  EncodingPass pass;
  uint32_t measured = 0;
  // Measuring first means a different length is refused early, and the buffer is sized by a length
  // the item has confirmed.
  if (item->Encode(nullptr, &measured) != E_OK || measured != length) return false;
  uint8_t local[512];
  uint8_t* buffer = length <= sizeof(local) ? local : static_cast<uint8_t*>(std::malloc(length));
  // Answering false is harmless here: the caller then keeps the item as an object instead of a
  // span.
  if (buffer == nullptr) return false;
  uint32_t written = 0;
  bool same = item->Encode(buffer, &written) == E_OK && written == length && std::memcmp(buffer, data, length) == 0;
  if (buffer != local) std::free(buffer);
  return same;
}

uint32_t CollectionCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  ReentryGuard guard(busy_.value);
  if (!guard.entered()) return E_INVALID_ARG;
  // The old items are gone even if the new content is refused, and a failure further on leaves the
  // items read so far in the list.
  uint32_t rc = ClearItems();
  if (rc != E_OK) return rc;
  if (length != 0) {
    octets_ = SharedOctets::Make(data, length);
    if (octets_ == nullptr) return E_NO_MEMORY;
  }
  // One object checks every item in turn. It may carry state from the item before, so an
  // item it refuses or would write differently is decoded again into a new object, and the
  // new object decides: only its answer (or the object itself) is kept.
  Ref<IElement> check;
  uint32_t position = 0;
  while (position < length) {
    // Tested before decoding, so with a maximum of 2 a third item is refused without being read.
    if (maxSize != -1 && count_ == maxSize) return E_SIZE_CONSTRAINT;
    if (!Grow()) return E_NO_MEMORY;
    uint32_t n = 0;
    bool written = false;
    if (check.get() != nullptr && DecodeComponentAt(check.get(), data, length, position, &n) == E_OK) {
      written = WritesBack(check.get(), data + position, n);
    }
    if (!written) {
      Ref<IElement> item;
      rc = NewItem(item.out());
      if (rc != E_OK) return rc;
      rc = DecodeComponentAt(item.get(), data, length, position, &n);
      if (rc != E_OK) return rc;
      written = WritesBack(item.get(), data + position, n);
      if (!written) {
        // The new object would encode differently from the input, so it becomes the entry itself
        // and check stays as it was.
        items_[count_++] = Entry{item.release(), 0, 0};
        position += n;
        continue;
      }
      // This object has proved itself on the current item and now checks the following ones, which
      // saves creating an object per item.
      check = std::move(item);
    }
    // The block is a copy of the whole content, so position serves as the offset. Items of 3 and 5
    // octets give the spans {0, 3} and {3, 5}, and unmade_ becomes 2.
    items_[count_++] = Entry{nullptr, position, n};
    ++unmade_;
    position += n;
  }
  // If all items were kept as objects, nothing refers to the block.
  if (unmade_ == 0) DropOctets();
  return CheckBounds();
}

}  // namespace qvx

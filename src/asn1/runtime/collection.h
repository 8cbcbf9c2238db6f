// SEQUENCE OF and SET OF: any number of items of one element type, with SIZE bounds.
#ifndef QVX_ASN1_RUNTIME_COLLECTION_H
#define QVX_ASN1_RUNTIME_COLLECTION_H

#include "asn1/runtime/element_codec.h"
#include "asn1/runtime/reentry.h"
#include "frame/object.h"
#include "quorvex/containers.h"

namespace qvx {

// Items read by a decode stay as their octets until something reaches them: a list read
// from a file costs its encoding and one span per item, and an item becomes an object (decoded
// again from the octets that were checked) the first time Item() hands it out. The decode
// checks every item with an object of the item type, and keeps that object instead of the
// octets when it would not write them back the same, so whether an item was reached never
// changes what the collection encodes. Items added by a caller are objects from the start.
class CollectionCodec : public ElementCodec {
 public:
  ~CollectionCodec();

  bool IsConstructed() const override { return true; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  int32_t ItemCount() const { return count_; }
  // The item at a valid index as an object, made from its octets the first time; null only
  // when that object cannot be allocated.
  IElement* Item(int32_t index) const {
    IElement* element = items_[index].element;
    return element != nullptr ? element : Materialize(index);
  }
  // The encoding of an item not yet made into an object (false once it is one), for searches
  // that read a field without making every item.
  bool ItemOctets(int32_t index, const uint8_t** data, uint32_t* length) const;
  bool ValidIndex(int32_t index) const { return index >= 0 && index < count_; }
  CreatorFn ItemCreator() const { return itemCreator_; }
  TagWord ItemTag() const { return itemTag_; }
  // Items still held as octets are made first, so that they keep the type they were read as.
  uint32_t SetItemKind(CreatorFn creator, TagWord tag);
  // Whether element's creator and tag word are the item type.
  bool IsItemKind(IElement* element) const;
  // Adds or inserts with a new reference, after the item type test.
  uint32_t InsertChecked(IElement* element, int32_t index);
  uint32_t RemoveAt(int32_t index);
  uint32_t ClearItems();
  // Creates a new item of the item type, added to the end; out gets a new reference.
  uint32_t AppendNew(IElement** out);

  int32_t minSize = -1;
  int32_t maxSize = -1;

 protected:
  CollectionCodec();
  CollectionCodec(const CollectionCodec& other);

  bool Grow();
  uint32_t CheckBounds() const;
  void ReleaseItems();
  // A new element of the item type, not yet added; the caller owns the reference.
  uint32_t NewItem(IElement** out) const;

 private:
  class SharedOctets;
  // An item: its object, or (element null) its octets at offset in octets_.
  struct Entry {
    IElement* element;
    uint32_t offset;
    uint32_t length;
  };
  IElement* Materialize(int32_t index) const;
  uint32_t MaterializeAll() const;
  // Whether item, just decoded from these octets, writes exactly them back.
  static bool WritesBack(IElement* item, const uint8_t* data, uint32_t length);
  void DropOctets();

  // Most collections of a document are small (an RDN holds one attribute): their first items
  // live in the object, so they cost no allocation of their own.
  static constexpr int32_t kInlineItems = 2;
  Entry inline_[kInlineItems];
  Entry* items_ = inline_;
  int32_t count_ = 0;
  int32_t capacity_ = kInlineItems;
  // Items still held as octets, and the decoded content they lie in (shared with copies).
  mutable int32_t unmade_ = 0;
  mutable SharedOctets* octets_ = nullptr;
  CreatorFn itemCreator_ = nullptr;
  TagWord itemTag_ = 0;
  BusyFlag busy_;
};

class SequenceOfCodec : public CollectionCodec {
 public:
  uint32_t UniversalTag() const override { return 16; }
};

class SetOfCodec : public CollectionCodec {
 public:
  uint32_t UniversalTag() const override { return 17; }
};

// IBoundedCollection over a collection codec, written once for SEQUENCE OF and SET OF.
template <class Self, class Codec, class Map>
class CollectionObject : public Object<Self, Codec, Map> {
 public:
  uint32_t QVX_CALL GetItemType(CreatorFn* outCreator, TagWord* outTag) override {
    if (outCreator == nullptr || outTag == nullptr) return E_INVALID_ARG;
    *outCreator = this->ItemCreator();
    *outTag = this->ItemTag();
    return E_OK;
  }
  uint32_t QVX_CALL SetItemType(CreatorFn creator, TagWord tag) override { return this->SetItemKind(creator, tag); }
  uint32_t QVX_CALL GetCount(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = this->ItemCount();
    return E_OK;
  }
  uint32_t QVX_CALL GetItem(int32_t index, uint32_t iid, void** out) override {
    if (out == nullptr || !this->ValidIndex(index)) return E_INVALID_ARG;
    IElement* item = this->Item(index);
    if (item == nullptr) {
      *out = nullptr;
      return E_NO_MEMORY;
    }
    return item->QueryInterface(iid, out);
  }
  uint32_t QVX_CALL AddItem(IElement* element) override { return this->InsertChecked(element, this->ItemCount()); }
  uint32_t QVX_CALL InsertItem(IElement* element, int32_t index) override {
    return this->InsertChecked(element, index);
  }
  uint32_t QVX_CALL RemoveItem(int32_t index) override { return this->RemoveAt(index); }
  uint32_t QVX_CALL Clear() override { return this->ClearItems(); }
  uint32_t QVX_CALL GetMinSize(int32_t* out) override { return Store(out, this->minSize); }
  uint32_t QVX_CALL SetMinSize(int32_t value) override { return Assign(&this->minSize, value); }
  uint32_t QVX_CALL ClearMinSize() override { return Assign(&this->minSize, -1); }
  uint32_t QVX_CALL GetMaxSize(int32_t* out) override { return Store(out, this->maxSize); }
  uint32_t QVX_CALL SetMaxSize(int32_t value) override { return Assign(&this->maxSize, value); }
  uint32_t QVX_CALL ClearMaxSize() override { return Assign(&this->maxSize, -1); }

 private:
  static uint32_t Store(int32_t* out, int32_t value) {
    if (out == nullptr) return E_INVALID_ARG;
    *out = value;
    return E_OK;
  }
  static uint32_t Assign(int32_t* field, int32_t value) {
    *field = value;
    return E_OK;
  }
};

class AsnSequenceOf
    : public CollectionObject<AsnSequenceOf, SequenceOfCodec,
                              Interfaces<E_NO_INTERFACE, Answer<IBoundedCollection, IID_SEQUENCE_OF, IID_SIZE_BOUNDED>>> {
};

// IID_SET_OF gives the collection view; IID_SIZE_BOUNDED the bounded one (the same table).
class AsnSetOf : public CollectionObject<AsnSetOf, SetOfCodec,
                                         Interfaces<E_INVALID_ARG, Answer<IBoundedCollection, IID_SET_OF, IID_SIZE_BOUNDED>>> {
};

}  // namespace qvx

#endif

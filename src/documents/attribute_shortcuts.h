// Get, set and remove shortcuts of a document's attributes by registry id, and the attribute
// operations by id and by type, written once for every document whose attribute set holds
// AttributeDocument objects (certification requests, private keys).
//
// A document lists its shortcuts as a table of rows {attribute id, flags} in slot order; each
// slot function is one call of Get, Set or Remove with its row (QVX_ATTRIBUTE_SHORTCUT, or
// QVX_ATTRIBUTE_MAP_SHORTCUT for the rows whose value is a 76-octet bit map).
//
// Owner is a document with attributes() (its attribute set, a CollectionCodec),
// InsertAttributeItem(IUnknown*, const int32_t* index, uint32_t requiredIid) (attribute_lookup.h)
// and RemoveAttribute(int32_t index).
#ifndef QVX_DOCUMENTS_ATTRIBUTE_SHORTCUTS_H
#define QVX_DOCUMENTS_ATTRIBUTE_SHORTCUTS_H

#include <stdint.h>

#include "asn1/runtime/collection.h"
#include "frame/object.h"
#include "quorvex/values.h"
#include "quorvex/x509.h"
#include "x509/attribute_lookup.h"
#include "x509/registry_documents.h"

namespace qvx {

namespace attribute_shortcuts {

enum Flags : uint32_t {
  kPlain = 0,
  // The get and set move a 76-octet bit map and its bit count rather than a value object.
  kBitMap = 1,
};

struct Row {
  uint32_t attributeId;
  uint32_t flags;
};

// The attribute operations by registry id: an id outside the attribute registry is
// E_INVALID_ARG; the rest as the by-type walk (attribute_lookup.h).
uint32_t CountById(const CollectionCodec& set, uint32_t id, int32_t* outCount);
uint32_t FindIndexById(const CollectionCodec& set, uint32_t id, int32_t n, int32_t* outIndex);
// The item at index as an AttributeDocument; a bad index or null out: E_INVALID_ARG.
uint32_t AttributeAt(const CollectionCodec& set, int32_t index, IAttributeDocument** out);
uint32_t GetById(const CollectionCodec& set, uint32_t id, int32_t n, IAttributeDocument** out);
uint32_t GetByType(const CollectionCodec& set, const char* typeText, int32_t n, IAttributeDocument** out);

// The typed value of the row's attribute, under the registered value interface: E_NOT_FOUND
// when absent, E_BAD_VALUE when the type occurs more than once or its attribute holds other
// than exactly one value.
uint32_t Get(const CollectionCodec& set, const Row& row, void** out);
template <class I>
uint32_t Get(const CollectionCodec& set, const Row& row, I** out) {
  return Get(set, row, reinterpret_cast<void**>(out));
}

// The attribute that is to hold value, with value already added to it as its last value: the
// only attribute of the row's type, or (outIsNew) a new one the caller adds to the set.
// E_BAD_VALUE when the type occurs more than once. A value that cannot be encoded changes
// nothing; Commit then drops the attribute's older values.
uint32_t Prepare(const CollectionCodec& set, const Row& row, IUnknown* value, Ref<IAttributeDocument>* outAttribute,
                 bool* outIsNew);
uint32_t Commit(IAttributeDocument* attribute);

// The index of the only attribute of type id: E_NOT_FOUND when absent, E_BAD_VALUE when the
// type occurs more than once.
uint32_t FindOnly(const CollectionCodec& set, uint32_t id, int32_t* outIndex);

template <class Owner>
uint32_t Set(Owner& owner, const Row& row, IUnknown* value) {
  Ref<IAttributeDocument> attribute;
  bool isNew = false;
  uint32_t rc = Prepare(owner.attributes(), row, value, &attribute, &isNew);
  if (rc != E_OK) return rc;
  return isNew ? owner.InsertAttributeItem(attribute.get(), nullptr, IID_ATTRIBUTE) : Commit(attribute.get());
}

template <class Owner>
uint32_t Remove(Owner& owner, const Row& row) {
  int32_t index = -1;
  uint32_t rc = FindOnly(owner.attributes(), row.attributeId, &index);
  return rc != E_OK ? rc : owner.RemoveAttribute(index);
}

// The bit-map rows: the value object's map (Map is IBitMap608 or IBitMap608B, as the row's
// registered value interface).
template <class Map>
uint32_t GetMap(const CollectionCodec& set, const Row& row, uint8_t* out, int32_t* outBitCount) {
  if (out == nullptr || outBitCount == nullptr) return E_INVALID_ARG;
  Ref<Map> map;
  uint32_t rc = Get(set, row, map.out());
  return rc != E_OK ? rc : map->GetMap(out, outBitCount);
}

// A new value of the row's registered class holding the map; the document is not changed.
template <class Map>
uint32_t NewMapValue(const Row& row, const uint8_t* in, int32_t bitCount, Ref<Map>* out) {
  Ref<IElement> value;
  uint32_t valueIid = 0;
  uint32_t rc = NewAttributeValue(row.attributeId, value.out(), &valueIid);
  if (rc == E_OK) rc = value->QueryInterface(valueIid, out->out_void());
  return rc != E_OK ? rc : (*out)->SetMap(in, bitCount);
}

template <class Map, class Owner>
uint32_t SetMap(Owner& owner, const Row& row, const uint8_t* in, int32_t bitCount) {
  Ref<Map> map;
  uint32_t rc = NewMapValue(row, in, bitCount, &map);
  return rc != E_OK ? rc : Set(owner, row, map.get());
}

}  // namespace attribute_shortcuts
}  // namespace qvx

// The get, set and remove slots of one shortcut row: Table[k<Name>Shortcut].
#define QVX_ATTRIBUTE_SHORTCUT(Table, Name, ValueInterface)                                                 \
  uint32_t QVX_CALL Get##Name(ValueInterface** out) override {                                             \
    return ::qvx::attribute_shortcuts::Get(attributes(), Table[k##Name##Shortcut], out);                  \
  }                                                                                                        \
  uint32_t QVX_CALL Set##Name(IUnknown* value) override {                                                  \
    return ::qvx::attribute_shortcuts::Set(*this, Table[k##Name##Shortcut], value);                       \
  }                                                                                                        \
  uint32_t QVX_CALL Remove##Name() override {                                                              \
    return ::qvx::attribute_shortcuts::Remove(*this, Table[k##Name##Shortcut]);                           \
  }

// The same for a bit-map row: the get and set take the 76-octet map and its bit count; Map is
// the row's value interface (IBitMap608 or IBitMap608B).
#define QVX_ATTRIBUTE_MAP_SHORTCUT(Table, Name, Map)                                                        \
  uint32_t QVX_CALL Get##Name(uint8_t* out, int32_t* outBitCount) override {                               \
    return ::qvx::attribute_shortcuts::GetMap<Map>(attributes(), Table[k##Name##Shortcut], out, outBitCount); \
  }                                                                                                        \
  uint32_t QVX_CALL Set##Name(const uint8_t* in, int32_t bitCount) override {                              \
    return ::qvx::attribute_shortcuts::SetMap<Map>(*this, Table[k##Name##Shortcut], in, bitCount);             \
  }                                                                                                        \
  uint32_t QVX_CALL Remove##Name() override {                                                              \
    return ::qvx::attribute_shortcuts::Remove(*this, Table[k##Name##Shortcut]);                           \
  }

// The attribute-document slots shared by request and private-key documents: items read as
// IAttributeDocument, found by id or type text, counted and located by id. The by-type count
// and index search are the structure's own slots (QVX_ATTRIBUTE_LIST_SLOTS).
#define QVX_ATTRIBUTE_DOCUMENT_SLOTS                                                                       \
  uint32_t QVX_CALL GetAttribute(int32_t index, IAttributeDocument** out) override {                       \
    return ::qvx::attribute_shortcuts::AttributeAt(attributes(), index, out);                             \
  }                                                                                                        \
  uint32_t QVX_CALL GetAttributeById(uint32_t id, int32_t n, IAttributeDocument** out) override {          \
    return ::qvx::attribute_shortcuts::GetById(attributes(), id, n, out);                                 \
  }                                                                                                        \
  uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttributeDocument** out) override { \
    return ::qvx::attribute_shortcuts::GetByType(attributes(), typeText, n, out);                         \
  }                                                                                                        \
  uint32_t QVX_CALL CountAttributesById(uint32_t id, int32_t* outCount) override {                         \
    return ::qvx::attribute_shortcuts::CountById(attributes(), id, outCount);                             \
  }                                                                                                        \
  uint32_t QVX_CALL FindAttributeIndexById(uint32_t id, int32_t n, int32_t* outIndex) override {           \
    return ::qvx::attribute_shortcuts::FindIndexById(attributes(), id, n, outIndex);                      \
  }

#endif

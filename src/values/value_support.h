// What the extension and attribute values share: the list base of values that are a
// SEQUENCE OF one item class, checked OID text setting, and encodings in blobs. (Typed views
// of elements, blob copies and searches by type come from x509/x509_support.h.)
#ifndef QVX_VALUES_VALUE_SUPPORT_H
#define QVX_VALUES_VALUE_SUPPORT_H

#include <stdint.h>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_object_identifier.h"
#include "frame/object.h"
#include "quorvex/types.h"
#include "x509/x509_support.h"

namespace qvx {

// A value that is SEQUENCE SIZE (minimum..MAX) OF ItemClass, with the operations its
// interface is made of: every index is checked, new items are filled before they join the
// list, so a refused value leaves the list as it was.
template <class Self, class ItemClass, class Map>
class ValueList : public Structure<Self, Map, SequenceOfCodec> {
 protected:
  explicit ValueList(int32_t minimum = -1) {
    this->SetItemKind(&Create<ItemClass>, 0);
    this->minSize = minimum;
  }

  uint32_t CountOut(int32_t* out) const {
    if (out == nullptr) return E_INVALID_ARG;
    *out = this->ItemCount();
    return E_OK;
  }
  // The item at a valid index, null when it cannot be made; the item kind test on every
  // insertion and decode makes the cast safe.
  ItemClass* At(int32_t index) const { return static_cast<ItemClass*>(this->Item(index)); }
  // read(item) for the item at index.
  template <class Read>
  uint32_t ReadAt(int32_t index, Read read) const {
    if (!this->ValidIndex(index)) return E_INVALID_ARG;
    ItemClass* item = At(index);
    return item != nullptr ? read(*item) : E_NO_MEMORY;
  }
  // A new item set by fill(item), placed at index (count appends); fill's code on failure.
  template <class Fill>
  uint32_t InsertNew(int32_t index, Fill fill) {
    Ref<IElement> item;
    uint32_t rc = CreateElement(&Create<ItemClass>, item.out());
    if (rc != E_OK) return rc;
    rc = fill(*static_cast<ItemClass*>(item.get()));
    if (rc != E_OK) return rc;
    return this->InsertChecked(item.get(), index);
  }
  template <class Fill>
  uint32_t AppendNew(Fill fill) {
    return InsertNew(this->ItemCount(), fill);
  }
};

// E_OK when text is an acceptable OID text, else the code setting it would give.
uint32_t CheckOidText(const char* text);
// Sets oid from text only when the text is acceptable, so a refused text keeps the old value.
uint32_t SetOidText(ObjectIdentifierCodec& oid, const char* text);

// Whether oid holds exactly these arcs.
bool OidIs(const ObjectIdentifierCodec& oid, const uint32_t* arcs, uint32_t count);
template <uint32_t N>
bool OidIs(const ObjectIdentifierCodec& oid, const uint32_t (&arcs)[N]) {
  return OidIs(oid, arcs, N);
}

// The units of text before its terminator when fewer than limit, else false.
bool MeasureBelow(const char* text, uint32_t limit, uint32_t* length);
bool MeasureBelow(const char16_t* text, uint32_t limit, uint32_t* length);

using x509::DecodeFromBlob;
using x509::EncodeToBlob;

}  // namespace qvx

#endif

// The attribute-list operations of structures that hold a SET OF attributes (certification
// requests, private keys): count and n-th match by type text, items as IAttribute, and the
// list slots of their structure interfaces written once.
#ifndef QVX_X509_ATTRIBUTE_LOOKUP_H
#define QVX_X509_ATTRIBUTE_LOOKUP_H

#include <stdint.h>

#include "asn1/runtime/collection.h"
#include "quorvex/x509.h"
#include "x509/insert_views.h"
#include "x509/x509_support.h"

namespace qvx {

// AddAttribute of an interface reaching the owner's InsertAttributeItem.
QVX_ADD_VIEW(AttributeAddView, AddAttribute, InsertAttributeItem)

namespace x509 {

// The number of attributes whose type text equals typeText exactly. Every item's type is
// read (measured first); the first that cannot be read fails the count.
uint32_t CountAttributesByType(const CollectionCodec& set, const char* typeText, int32_t* outCount);
// The index of the match numbered n (from 0) in index order; fewer matches: E_NOT_FOUND (no
// wrap-around); a negative n: E_INVALID_ARG.
uint32_t FindAttributeIndexByType(const CollectionCodec& set, const char* typeText, int32_t n, int32_t* outIndex);
// That match queried for iid.
uint32_t GetAttributeByType(const CollectionCodec& set, const char* typeText, int32_t n, uint32_t iid, void** out);

}  // namespace x509
}  // namespace qvx

// The attribute-list slots of a structure interface over a collection `list` (an expression
// giving the attribute set): count, items as IAttribute, the by-type walk, removal, clearing,
// and the one insert operation InsertAttributeItem the add views reach (insert_views.h); the
// structure's AddAttribute goes through such a view.
#define QVX_ATTRIBUTE_LIST_SLOTS(list)                                                                   \
  uint32_t QVX_CALL GetAttributeCount(int32_t* out) override { return ::qvx::x509::CountOut(list, out); } \
  uint32_t QVX_CALL GetAttribute(int32_t index, IAttribute** out) override {                             \
    return ::qvx::x509::ItemOut(list, index, IID_ATTRIBUTE, reinterpret_cast<void**>(out));               \
  }                                                                                                       \
  uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttribute** out) override {     \
    return ::qvx::x509::GetAttributeByType(list, typeText, n, IID_ATTRIBUTE, reinterpret_cast<void**>(out)); \
  }                                                                                                       \
  uint32_t QVX_CALL CountAttributesByType(const char* typeText, int32_t* outCount) override {            \
    return ::qvx::x509::CountAttributesByType(list, typeText, outCount);                                  \
  }                                                                                                       \
  uint32_t QVX_CALL FindAttributeIndexByType(const char* typeText, int32_t n, int32_t* outIndex) override { \
    return ::qvx::x509::FindAttributeIndexByType(list, typeText, n, outIndex);                            \
  }                                                                                                       \
  uint32_t InsertAttributeItem(IUnknown* attribute, const int32_t* index, uint32_t requiredIid) {         \
    return ::qvx::x509::InsertItem(list, attribute, index, requiredIid);                                  \
  }                                                                                                       \
  uint32_t QVX_CALL RemoveAttribute(int32_t index) override { return list.RemoveAt(index); }              \
  uint32_t QVX_CALL ClearAttributes() override { return list.ClearItems(); }

#endif

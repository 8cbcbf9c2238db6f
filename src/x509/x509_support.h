// What the X.509 building blocks share: a checked view of elements as their own classes,
// interface arguments taken as elements, OID texts read into measured buffers, and blobs.
#ifndef QVX_X509_X509_SUPPORT_H
#define QVX_X509_X509_SUPPORT_H

#include <stdint.h>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/octets.h"
#include "asn1/types/asn_object_identifier.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "quorvex/types.h"

namespace qvx {
namespace x509 {

// element as class T when T's creator made it, else null; no reference is added.
template <class T>
T* InstanceOf(IElement* element) {
  CreatorFn creator = nullptr;
  if (element == nullptr || element->GetCreator(&creator) != E_OK || creator != &Create<T>) return nullptr;
  return static_cast<T*>(element);
}

// The element view of an object given through any of its interfaces.
uint32_t ElementOf(IUnknown* object, Ref<IElement>* out);

// The list operations every collection interface of these classes is made of.
inline uint32_t CountOut(const CollectionCodec& list, int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = list.ItemCount();
  return E_OK;
}
// The item at index queried for iid; a bad index: E_INVALID_ARG.
inline uint32_t ItemOut(const CollectionCodec& list, int32_t index, uint32_t iid, void** out) {
  if (out == nullptr || !list.ValidIndex(index)) return E_INVALID_ARG;
  IElement* item = list.Item(index);
  if (item == nullptr) {
    *out = nullptr;
    return E_NO_MEMORY;
  }
  return item->QueryInterface(iid, out);
}
// The element view of object inserted before index (the count appends), when it is of the
// list's item type.
inline uint32_t InsertObject(CollectionCodec& list, IUnknown* object, int32_t index) {
  Ref<IElement> element;
  uint32_t rc = ElementOf(object, &element);
  return rc != E_OK ? rc : list.InsertChecked(element.get(), index);
}

// Inserts object before *index (null index: appends) when it is of the list's item type
// (E_INVALID_ARG otherwise). A non-zero requiredIid is queried first and its failure returned:
// documents take only objects that answer their item interface.
uint32_t InsertItem(CollectionCodec& list, IUnknown* object, const int32_t* index, uint32_t requiredIid);

// The index of the first extension of list whose extnID text equals oidText; none: E_NOT_FOUND.
uint32_t FindExtensionIndex(const CollectionCodec& list, const char* oidText, int32_t* outIndex);

// An OID's dotted text in a buffer of the size the lookups of the library use.
struct OidText {
  static constexpr uint32_t kCapacity = 256;  // octets, terminator included
  char text[kCapacity];
};

// The text of an OID held by this library (never longer than the buffer); E_ABSENT when unset.
uint32_t ReadOid(const ObjectIdentifierCodec& oid, OidText* out);

// The text of an OID read through get(out, outLength), the text getter of the OID
// interfaces: measured first, so a text that does not fit is refused with E_INVALID_ARG.
template <class Get>
uint32_t ReadOidThrough(Get get, OidText* out) {
  uint32_t reported = 0;
  uint32_t rc = get(static_cast<char*>(nullptr), &reported);
  if (rc != E_OK) return rc;
  // The getters report the text length plus 2.
  if (reported < 2 || reported - 1 > OidText::kCapacity) return E_INVALID_ARG;
  uint32_t again = 0;
  rc = get(out->text, &again);
  if (rc != E_OK) return rc;
  return again == reported ? E_OK : E_INVALID_ARG;
}

// Items typed by an OID: the extensions of an extension list (their extnID, read through
// IID_EXTENSION) and the attributes of an attribute set (their type, through IID_ATTRIBUTE).
// The registry names which of the two the items are.
uint32_t ReadItemType(IElement* item, Registry kind, OidText* out);
// Among the items of list whose type text equals text exactly: the first index (-1 when
// there is none) and their number. Items whose type cannot be read match nothing.
void LocateByType(const CollectionCodec& list, Registry kind, const char* text, int32_t* outFirst, int32_t* outCount);
// The same for the OID of registry row id; no such row: E_INVALID_ARG. Documents answer a
// shortcut get whose type occurs more than once with E_BAD_VALUE and act on the first match
// when they set or remove.
uint32_t LocateById(const CollectionCodec& list, Registry registry, uint32_t id, int32_t* outFirst, int32_t* outCount);

// A new module blob holding a copy of the octets; on failure data null and length 0.
uint32_t FillBlob(Blob* blob, const uint8_t* data, uint32_t length);
inline uint32_t FillBlob(Blob* blob, const Octets& octets) { return FillBlob(blob, octets.data(), octets.size()); }
// The blob's octets as an argument: a null blob, or null data with a length, is refused.
inline bool ValidBlob(const Blob* blob) { return blob != nullptr && (blob->data != nullptr || blob->length == 0); }
// The element's whole encoding written straight into a new module blob (measured once, in one
// encoding pass); on failure data null and length 0. Every document's GetEncoded.
uint32_t EncodeToBlob(IElement* element, Blob* blob);
// Decodes the blob's octets into element; octets after the first complete encoding are left.
uint32_t DecodeFromBlob(IElement* element, const Blob* blob);

}  // namespace x509

// The extension-list slots of ICertificate, ICertificateList and IRevokedCertificate over a
// collection member `list` of the structure; AddExtension and InsertExtension reach
// InsertExtensionItem through ExtensionInsertView (x509/insert_views.h).
#define QVX_EXTENSION_LIST_SLOTS(list)                                                                    \
  uint32_t QVX_CALL GetExtensionCount(int32_t* out) override { return ::qvx::x509::CountOut(list, out); } \
  uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) override {                             \
    return ::qvx::x509::ItemOut(list, index, IID_EXTENSION, reinterpret_cast<void**>(out));               \
  }                                                                                                       \
  uint32_t QVX_CALL FindExtension(const char* oidText, IExtension** out) override {                      \
    if (out == nullptr) return E_INVALID_ARG;                                                             \
    int32_t index = 0;                                                                                    \
    uint32_t rc = ::qvx::x509::FindExtensionIndex(list, oidText, &index);                                 \
    return rc != E_OK ? rc : GetExtension(index, out);                                                    \
  }                                                                                                       \
  uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) override {                \
    return ::qvx::x509::FindExtensionIndex(list, oidText, outIndex);                                      \
  }                                                                                                       \
  uint32_t InsertExtensionItem(IUnknown* extension, const int32_t* index, uint32_t requiredIid) {         \
    return ::qvx::x509::InsertItem(list, extension, index, requiredIid);                                  \
  }                                                                                                       \
  uint32_t QVX_CALL RemoveExtension(int32_t index) override { return list.RemoveAt(index); }              \
  uint32_t QVX_CALL RemoveAllExtensions() override { return list.ClearItems(); }
}  // namespace qvx

#endif

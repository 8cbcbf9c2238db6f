/*
 * Helpers for X.509 objects that insert items into lists, find items by OID, and move encodings
 * between elements and blobs. Searches meet in LocateByType, which reads each item's OID through
 * ReadItemType and compares the text. The functions that fill a blob clear it first and set it
 * only once the data is complete, so a later failure leaves it empty.
 */
#include "x509/x509_support.h"

#include <cstdlib>
#include <cstring>

#include "frame/host_services.h"
#include "quorvex/x509.h"

namespace qvx {
namespace x509 {

uint32_t ElementOf(IUnknown* object, Ref<IElement>* out) {
  if (object == nullptr) return E_INVALID_ARG;
  return object->QueryInterface(IID_ELEMENT, out->out_void());
}

uint32_t InsertItem(CollectionCodec& list, IUnknown* object, const int32_t* index, uint32_t requiredIid) {
  if (object == nullptr) return E_INVALID_ARG;
  // The query only tests that the object offers the interface, and the view is released at once.
  // An id of 0 skips the test.
  if (requiredIid != 0) {
    Ref<IUnknown> view;
    uint32_t rc = object->QueryInterface(requiredIid, view.out_void());
    if (rc != E_OK) return rc;
  }
  // Without an index the item is appended: a list of 3 items gets it at index 3.
  return InsertObject(list, object, index != nullptr ? *index : list.ItemCount());
}

uint32_t FindExtensionIndex(const CollectionCodec& list, const char* oidText, int32_t* outIndex) {
  if (oidText == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  int32_t first = -1, count = 0;
  // With duplicates the lowest index is reported; without a match outIndex is left as it was.
  LocateByType(list, Registry::kExtensions, oidText, &first, &count);
  if (count == 0) return E_NOT_FOUND;
  *outIndex = first;
  return E_OK;
}

uint32_t ReadOid(const ObjectIdentifierCodec& oid, OidText* out) {
  static_assert(ObjectIdentifierCodec::kMaxText <= OidText::kCapacity, "every OID text fits the buffer");
  // The buffer's capacity is not passed to GetText; the assertion above is what ensures the fit.
  uint32_t length = 0;
  return oid.GetText(out->text, &length);
}

uint32_t ReadItemType(IElement* item, Registry kind, OidText* out) {
  if (item == nullptr) return E_NO_MEMORY;
  if (kind == Registry::kExtensions) {
    Ref<IExtension> extension;
    uint32_t rc = item->QueryInterface(IID_EXTENSION, extension.out_void());
    if (rc != E_OK) return rc;
    IExtension* view = extension.get();
    return ReadOidThrough([view](char* text, uint32_t* length) { return view->GetExtnId(text, length); }, out);
  }
  Ref<IAttribute> attribute;
  uint32_t rc = item->QueryInterface(IID_ATTRIBUTE, attribute.out_void());
  if (rc != E_OK) return rc;
  IAttribute* view = attribute.get();
  return ReadOidThrough([view](char* text, uint32_t* length) { return view->GetType(text, length); }, out);
}

void LocateByType(const CollectionCodec& list, Registry kind, const char* text, int32_t* outFirst, int32_t* outCount) {
  *outFirst = -1;
  *outCount = 0;
  for (int32_t i = 0; i < list.ItemCount(); ++i) {
    OidText type;
    // An item whose type cannot be read counts as no match and does not stop the search. For types
    // A, B, A and text A, the result is first 0 and count 2.
    if (ReadItemType(list.Item(i), kind, &type) != E_OK || std::strcmp(type.text, text) != 0) continue;
    if (*outCount == 0) *outFirst = i;
    ++*outCount;
  }
}

uint32_t LocateById(const CollectionCodec& list, Registry registry, uint32_t id, int32_t* outFirst, int32_t* outCount) {
  if (outFirst == nullptr || outCount == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  // Finding no item is still E_OK here, with first -1 and count 0; an id without a row is an
  // error.
  LocateByType(list, registry, row->oid, outFirst, outCount);
  return E_OK;
}

uint32_t FillBlob(Blob* blob, const uint8_t* data, uint32_t length) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  // The module frees blobs with free(); a zero-length blob still gets a block, as AllocBlob does.
  uint8_t* block = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  // malloc(0) may return null, so asking for at least one octet lets null mean failure alone.
  if (block == nullptr) return E_NO_MEMORY;
  // The test lets an empty value come with null data, which memcpy must not be given.
  if (length != 0) std::memcpy(block, data, length);
  blob->data = block;
  blob->length = length;
  return E_OK;
}

uint32_t EncodeToBlob(IElement* element, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  EncodingPass pass;
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  // The module frees blobs with free(); a zero-length blob still gets a block, as AllocBlob does.
  uint8_t* block = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (block == nullptr) return E_NO_MEMORY;
  uint32_t written = 0;
  rc = element->Encode(block, &written);
  // Both passes must agree, since the block was sized by the first: 40 octets measured and 38
  // written gives E_BAD_VALUE.
  if (rc == E_OK && written != length) rc = E_BAD_VALUE;
  if (rc != E_OK) {
    // A partly written encoding may hold key octets.
    host::Wipe(block, length);
    std::free(block);
    return rc;
  }
  blob->data = block;
  blob->length = length;
  return E_OK;
}

uint32_t DecodeFromBlob(IElement* element, const Blob* blob) {
  if (!x509::ValidBlob(blob)) return E_INVALID_ARG;
  uint32_t consumed = 0;
  return element->Decode(blob->data, blob->length, &consumed);
}

}  // namespace x509
}  // namespace qvx

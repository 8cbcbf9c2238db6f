/*
 * Finds extensions in a document's list by registry id or OID text, and reads or prepares their
 * values. Lookups by id go through Locate, which yields the first index and the number of matches;
 * callers differ in what they make of a repeated extension. Get returns the typed value or the
 * row's fallback, while Prepare writes a value into a found or new extension. Prepare never
 * inserts: the Set template in the header adds a new extension through the owning document.
 */
#include "documents/extension_shortcuts.h"

#include <utility>

#include "asn1/runtime/encapsulation.h"
#include "x509/registry_documents.h"
#include "quorvex/values.h"
#include "x509/x509_support.h"

namespace qvx {
namespace shortcuts {
namespace {

constexpr int32_t kCaKeyUsage = KEY_USAGE_KEY_CERT_SIGN | KEY_USAGE_CRL_SIGN;

// The extensions of type id in list: the first index and their number (E_INVALID_ARG for an
// id outside the registry).
uint32_t Locate(const CollectionCodec& list, uint32_t id, int32_t* outFirst, int32_t* outCount) {
  return x509::LocateById(list, Registry::kExtensions, id, outFirst, outCount);
}

uint32_t DocumentAt(const CollectionCodec& list, int32_t index, Ref<IExtensionDocument>* out) {
  return x509::ItemOut(list, index, IID_EXTENSION_DOCUMENT, out->out_void());
}

// A new key usage holding keyCertSign and cRLSign; the document is not changed.
uint32_t NewCaKeyUsage(uint32_t id, void** out) {
  // The callback fills the usage in before NewTypedValue finishes, and its return code reports a
  // failed query or SetUsage.
  return NewTypedValue(
      Registry::kExtensions, id,
      [](IElement* value) {
        Ref<IKeyUsage> usage;
        uint32_t rc = value->QueryInterface(IID_KEY_USAGE, usage.out_void());
        return rc != E_OK ? rc : usage->SetUsage(kCaKeyUsage);
      },
      out);
}

}  // namespace

uint32_t Get(const CollectionCodec& list, const Row& row, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t first = -1, count = 0;
  uint32_t rc = Locate(list, row.extensionId, &first, &count);
  if (rc != E_OK) return rc;
  // A read refuses duplicates because it could not tell which one counts; Prepare and FindFirst
  // take the first instead.
  if (count > 1) return E_BAD_VALUE;
  if (count == 1) {
    Ref<IExtensionDocument> extension;
    rc = DocumentAt(list, first, &extension);
    return rc != E_OK ? rc : extension->GetTypedValue(out);
  }
  // The second call uses a plain row, so the fallback goes one step at most: no subject key
  // identifier gives E_NOT_FOUND, two give E_BAD_VALUE.
  if ((row.flags & kAbsentGivesSubjectKeyIdentifier) != 0) {
    return Get(list, Row{EXT_SUBJECT_KEY_IDENTIFIER, kPlain}, out);
  }
  if ((row.flags & kAbsentGivesCaKeyUsage) != 0) return NewCaKeyUsage(row.extensionId, out);
  return E_NOT_FOUND;
}

uint32_t Prepare(const CollectionCodec& list, const Row& row, IUnknown* value, Ref<IExtensionDocument>* outExtension,
                 bool* outIsNew) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(value, &element);
  if (rc != E_OK) return rc;
  Octets encoding;
  // Encoding comes before the lookup because a found extension is the list's own item, and changes
  // to it below show in the document at once.
  rc = StoreEncoding(element.get(), &encoding);
  if (rc != E_OK) return rc;

  int32_t first = -1, count = 0;
  rc = Locate(list, row.extensionId, &first, &count);
  if (rc != E_OK) return rc;
  Ref<IExtensionDocument> extension;
  if (count != 0) {
    rc = DocumentAt(list, first, &extension);
  } else {
    // The new extension belongs to no list yet; if a later step fails, the reference drops it and
    // the document is unchanged.
    rc = NewExtensionDocument(row.extensionId, extension.out());
  }
  if (rc != E_OK) return rc;
  // Without the flag the critical mark is left alone, so replacing a value keeps the mark the
  // extension had.
  if ((row.flags & kMarksCritical) != 0) extension->SetCritical(1);
  // The blob only points into encoding, which must therefore stay alive and unchanged until
  // SetValueBlob returns.
  const Blob blob = {encoding.size(), encoding.data()};
  rc = extension->SetValueBlob(&blob);
  if (rc != E_OK) return rc;
  *outIsNew = count == 0;
  *outExtension = std::move(extension);
  return E_OK;
}

uint32_t FindFirst(const CollectionCodec& list, uint32_t id, int32_t* outIndex) {
  int32_t count = 0;
  uint32_t rc = Locate(list, id, outIndex, &count);
  // Any count above zero succeeds with the first index, so removal by id works on a list with
  // duplicates, one item per call.
  return rc != E_OK ? rc : count == 0 ? E_NOT_FOUND : E_OK;
}

uint32_t ExtensionAt(const CollectionCodec& list, int32_t index, IExtensionDocument** out) {
  return x509::ItemOut(list, index, IID_EXTENSION_DOCUMENT, reinterpret_cast<void**>(out));
}

uint32_t FindById(const CollectionCodec& list, uint32_t id, IExtensionDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  // The index is used at once, as an insert or removal would shift it.
  uint32_t rc = FindFirst(list, id, &index);
  return rc != E_OK ? rc : ExtensionAt(list, index, out);
}

uint32_t IndexByOid(const CollectionCodec& list, const char* oidText, int32_t* outIndex) {
  return x509::FindExtensionIndex(list, oidText, outIndex);
}

uint32_t FindByOid(const CollectionCodec& list, const char* oidText, IExtensionDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = IndexByOid(list, oidText, &index);
  return rc != E_OK ? rc : ExtensionAt(list, index, out);
}

}  // namespace shortcuts
}  // namespace qvx

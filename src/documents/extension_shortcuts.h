// Get, set and remove shortcuts of a document's extensions by registry id, written once for
// every document whose extension list holds ExtensionDocument objects.
//
// A document lists its shortcuts as a table of rows {extension id, flags} in slot order; each
// slot function is one call of Get, Set or Remove with its row. Gets read the list; sets and
// removes go through the document's own add and remove operations.
#ifndef QVX_DOCUMENTS_EXTENSION_SHORTCUTS_H
#define QVX_DOCUMENTS_EXTENSION_SHORTCUTS_H

#include <stdint.h>

#include "asn1/runtime/collection.h"
#include "frame/object.h"
#include "quorvex/x509.h"

namespace qvx {
namespace shortcuts {

enum Flags : uint32_t {
  kPlain = 0,
  // The set makes the extension critical, whether it was found or made.
  kMarksCritical = 1,
  // The get of an absent extension gives the subject key identifier's value instead.
  kAbsentGivesSubjectKeyIdentifier = 2,
  // The get of an absent extension gives a new key usage of keyCertSign and cRLSign.
  kAbsentGivesCaKeyUsage = 4,
};

struct Row {
  uint32_t extensionId;
  uint32_t flags;
};

// The typed value of the row's extension, under the registered value interface:
// E_NOT_FOUND when absent (but see the flags), E_BAD_VALUE when it occurs more than once.
uint32_t Get(const CollectionCodec& list, const Row& row, void** out);
template <class I>
uint32_t Get(const CollectionCodec& list, const Row& row, I** out) {
  return Get(list, row, reinterpret_cast<void**>(out));
}

// The extension that is to hold value, with value's encoding already written into it: the
// first extension of the row's type, or (outIsNew) a new one the caller adds to the list. The
// value is encoded first: when it cannot be, nothing is changed.
uint32_t Prepare(const CollectionCodec& list, const Row& row, IUnknown* value, Ref<IExtensionDocument>* outExtension,
                 bool* outIsNew);

// The index of the first extension of type id; E_NOT_FOUND when there is none.
uint32_t FindFirst(const CollectionCodec& list, uint32_t id, int32_t* outIndex);

// Owner is a document with extensions() (its list), InsertExtensionItem (x509_support.h) and
// RemoveExtension(int32_t index).
template <class Owner>
uint32_t Set(Owner& owner, const Row& row, IUnknown* value) {
  Ref<IExtensionDocument> extension;
  bool isNew = false;
  uint32_t rc = Prepare(owner.extensions(), row, value, &extension, &isNew);
  return rc != E_OK || !isNew ? rc : owner.InsertExtensionItem(extension.get(), nullptr, IID_EXTENSION);
}

template <class Owner>
uint32_t Remove(Owner& owner, const Row& row) {
  int32_t index = -1;
  uint32_t rc = FindFirst(owner.extensions(), row.extensionId, &index);
  return rc != E_OK ? rc : owner.RemoveExtension(index);
}

// The extension operations of a document whose list holds ExtensionDocument objects.
// The item at index as an ExtensionDocument; a bad index or null out: E_INVALID_ARG.
uint32_t ExtensionAt(const CollectionCodec& list, int32_t index, IExtensionDocument** out);
// The first extension of registry id or of OID text; none: E_NOT_FOUND.
uint32_t FindById(const CollectionCodec& list, uint32_t id, IExtensionDocument** out);
uint32_t FindByOid(const CollectionCodec& list, const char* oidText, IExtensionDocument** out);
inline uint32_t IndexById(const CollectionCodec& list, uint32_t id, int32_t* outIndex) {
  return outIndex == nullptr ? E_INVALID_ARG : FindFirst(list, id, outIndex);
}
template <class Owner>
uint32_t RemoveById(Owner& owner, uint32_t id) {
  return Remove(owner, Row{id, kPlain});
}
uint32_t IndexByOid(const CollectionCodec& list, const char* oidText, int32_t* outIndex);
template <class Owner>
uint32_t RemoveByOid(Owner& owner, const char* oidText) {
  int32_t index = -1;
  uint32_t rc = IndexByOid(owner.extensions(), oidText, &index);
  return rc != E_OK ? rc : owner.RemoveExtension(index);
}

}  // namespace shortcuts
}  // namespace qvx

// The get, set and remove slots of one shortcut row: Table[k<Name>Shortcut].
#define QVX_EXTENSION_SHORTCUT(Table, Name, ValueInterface)                                                 \
  uint32_t QVX_CALL Get##Name(ValueInterface** out) override {                                             \
    return ::qvx::shortcuts::Get(extensions(), Table[k##Name##Shortcut], out);                            \
  }                                                                                                        \
  uint32_t QVX_CALL Set##Name(IUnknown* value) override {                                                  \
    return ::qvx::shortcuts::Set(*this, Table[k##Name##Shortcut], value);                                 \
  }                                                                                                        \
  uint32_t QVX_CALL Remove##Name() override { return ::qvx::shortcuts::Remove(*this, Table[k##Name##Shortcut]); }

// The extension-document slots shared by certificates, lists and entries: items read as
// IExtensionDocument, found by id or OID text, removed by id or OID text.
#define QVX_EXTENSION_DOCUMENT_SLOTS                                                                         \
  uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) override {                       \
    return ::qvx::shortcuts::ExtensionAt(extensions(), index, out);                                        \
  }                                                                                                        \
  uint32_t QVX_CALL FindExtensionById(uint32_t id, IExtensionDocument** out) override {                    \
    return ::qvx::shortcuts::FindById(extensions(), id, out);                                              \
  }                                                                                                        \
  uint32_t QVX_CALL FindExtension(const char* oidText, IExtensionDocument** out) override {                \
    return ::qvx::shortcuts::FindByOid(extensions(), oidText, out);                                        \
  }                                                                                                        \
  uint32_t QVX_CALL FindExtensionIndexById(uint32_t id, int32_t* outIndex) override {                      \
    return ::qvx::shortcuts::IndexById(extensions(), id, outIndex);                                        \
  }                                                                                                        \
  uint32_t QVX_CALL RemoveExtensionById(uint32_t id) override {                                            \
    return ::qvx::shortcuts::RemoveById(*this, id);                                                        \
  }                                                                                                        \
  uint32_t QVX_CALL RemoveExtensionByOid(const char* oidText) override {                                   \
    return ::qvx::shortcuts::RemoveByOid(*this, oidText);                                                  \
  }

#endif

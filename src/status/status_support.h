// What the validation and status structures share: components held as the elements set or
// read, checked setters for them, and the slots of status information and extension lists.
#ifndef QVX_STATUS_STATUS_SUPPORT_H
#define QVX_STATUS_STATUS_SUPPORT_H

#include <stdint.h>

#include <utility>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "documents/extension_shortcuts.h"
#include "frame/object.h"
#include "quorvex/status.h"
#include "x509/insert_views.h"
#include "x509/x509_support.h"

namespace qvx {

// A component that is the element a caller set or a decode read. Its creator serves decoding
// only: reads of one never given answer E_ABSENT, and a structure that holds none does not
// encode (E_ABSENT) rather than write an empty one in its place.
class DirectElement : public DeferredElement {
 public:
  DirectElement() = default;
  explicit DirectElement(CreatorFn creator) { SetCreator(creator, 0); }

  uint32_t QVX_CALL Encode(uint8_t* out, uint32_t* outLength) override {
    return IsEmpty() ? E_ABSENT : DeferredElement::Encode(out, outLength);
  }
};

namespace status {

// The element held, queried for iid; none held: E_ABSENT.
template <class I>
uint32_t ReadHeld(const DeferredElement& holder, uint32_t iid, I** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  IElement* held = holder.Held();
  return held == nullptr ? E_ABSENT : held->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// object's element view when T's creator made it and its tag word is tag; else E_INVALID_ARG.
template <class T>
uint32_t InstanceElement(IUnknown* object, TagWord tag, Ref<IElement>* out) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(object, &element);
  if (rc != E_OK) return rc;
  TagWord held = 0;
  if (x509::InstanceOf<T>(element.get()) == nullptr || element->GetTag(&held) != E_OK || held != tag) {
    return E_INVALID_ARG;
  }
  *out = std::move(element);
  return E_OK;
}

// The holder keeps the object itself (shared) when it is of class T with tag word 0.
template <class T>
uint32_t HoldInstance(DeferredElement& holder, IUnknown* object) {
  Ref<IElement> element;
  uint32_t rc = InstanceElement<T>(object, 0, &element);
  if (rc == E_OK) holder.SetElement(element.get());
  return rc;
}

// The extension list of a document's current structure, or the code that says there is none.
template <class Owner, class Operation>
uint32_t OnExtensions(Owner& owner, Operation operation) {
  CollectionCodec* list = nullptr;
  uint32_t rc = owner.ExtensionList(&list);
  return rc != E_OK ? rc : operation(*list);
}

}  // namespace status
}  // namespace qvx

// The five status operations of a StatusInfo member.
#define QVX_STATUS_INFO_SLOTS(member)                                                         \
  uint32_t QVX_CALL GetStatus(int32_t* out) override { return member.GetStatus(out); }        \
  uint32_t QVX_CALL SetStatus(int32_t status) override { return member.SetStatus(status); }   \
  uint32_t QVX_CALL GetFailInfo(uint32_t* out) override { return member.GetFailInfo(out); }   \
  uint32_t QVX_CALL SetFailInfo(uint32_t value) override { return member.SetFailInfo(value); } \
  uint32_t QVX_CALL RemoveFailInfo() override { return member.RemoveFailInfo(); }

// The eight extension operations of the status structures over a collection member `list`:
// items read as IExtension, found by extnID text. AddExtension and InsertExtension reach
// InsertExtensionItem through ExtensionInsertView (x509/insert_views.h), so that a document
// built on the structure can ask its own item interface of them.
#define QVX_STATUS_EXTENSION_SLOTS(list)                                                                    \
  uint32_t QVX_CALL GetExtensionCount(int32_t* out) override { return ::qvx::x509::CountOut(list, out); }   \
  uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) override {                               \
    return ::qvx::x509::ItemOut(list, index, IID_EXTENSION, reinterpret_cast<void**>(out));                 \
  }                                                                                                         \
  uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) override {                   \
    if (out == nullptr) return E_INVALID_ARG;                                                               \
    int32_t index = 0;                                                                                      \
    uint32_t rc = ::qvx::x509::FindExtensionIndex(list, oidText, &index);                                   \
    return rc != E_OK ? rc : ::qvx::x509::ItemOut(list, index, IID_EXTENSION, reinterpret_cast<void**>(out)); \
  }                                                                                                         \
  uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) override {                       \
    return ::qvx::x509::FindExtensionIndex(list, oidText, outIndex);                                        \
  }                                                                                                         \
  uint32_t InsertExtensionItem(IUnknown* extension, const int32_t* index, uint32_t requiredIid) {           \
    return ::qvx::x509::InsertItem(list, extension, index, requiredIid);                                    \
  }                                                                                                         \
  uint32_t QVX_CALL RemoveExtension(int32_t index) override { return list.RemoveAt(index); }                \
  uint32_t QVX_CALL RemoveAllExtensions() override { return list.ClearItems(); }

// The twelve extension operations of a document whose extensions are ExtensionDocument items:
// by index, registry id and OID text. The owner gives its current list through
// `uint32_t ExtensionList(CollectionCodec** out)`, whose failure every slot answers.
#define QVX_STATUS_DOCUMENT_EXTENSION_SLOTS                                                                  \
  uint32_t QVX_CALL GetExtensionCount(int32_t* out) override {                                              \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) { return ::qvx::x509::CountOut(l, out); }); \
  }                                                                                                          \
  uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) override {                        \
    return ::qvx::status::OnExtensions(*this,                                                                \
                                       [&](CollectionCodec& l) { return ::qvx::shortcuts::ExtensionAt(l, index, out); }); \
  }                                                                                                          \
  uint32_t QVX_CALL GetExtensionById(uint32_t id, IExtensionDocument** out) override {                      \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) { return ::qvx::shortcuts::FindById(l, id, out); }); \
  }                                                                                                          \
  uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) override {            \
    return ::qvx::status::OnExtensions(*this,                                                                \
                                       [&](CollectionCodec& l) { return ::qvx::shortcuts::FindByOid(l, oidText, out); }); \
  }                                                                                                          \
  uint32_t QVX_CALL FindExtensionById(uint32_t id, int32_t* outIndex) override {                            \
    return ::qvx::status::OnExtensions(*this,                                                                \
                                       [&](CollectionCodec& l) { return ::qvx::shortcuts::IndexById(l, id, outIndex); }); \
  }                                                                                                          \
  uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) override {                        \
    return ::qvx::status::OnExtensions(                                                                      \
        *this, [&](CollectionCodec& l) { return ::qvx::shortcuts::IndexByOid(l, oidText, outIndex); });      \
  }                                                                                                          \
  uint32_t QVX_CALL AddExtension(IUnknown* extension) override {                                            \
    return ::qvx::status::OnExtensions(                                                                      \
        *this, [&](CollectionCodec& l) { return ::qvx::x509::InsertItem(l, extension, nullptr, IID_EXTENSION); }); \
  }                                                                                                          \
  uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) override {                          \
    return ::qvx::status::OnExtensions(                                                                      \
        *this, [&](CollectionCodec& l) { return ::qvx::x509::InsertItem(l, extension, &index, IID_EXTENSION); }); \
  }                                                                                                          \
  uint32_t QVX_CALL RemoveExtension(int32_t index) override {                                               \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) { return l.RemoveAt(index); });        \
  }                                                                                                          \
  uint32_t QVX_CALL RemoveExtensionById(uint32_t id) override {                                             \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) {                                      \
      int32_t index = -1;                                                                                    \
      uint32_t rc = ::qvx::shortcuts::FindFirst(l, id, &index);                                              \
      return rc != E_OK ? rc : l.RemoveAt(index);                                                            \
    });                                                                                                      \
  }                                                                                                          \
  uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) override {                                   \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) {                                      \
      int32_t index = -1;                                                                                    \
      uint32_t rc = ::qvx::shortcuts::IndexByOid(l, oidText, &index);                                        \
      return rc != E_OK ? rc : l.RemoveAt(index);                                                            \
    });                                                                                                      \
  }                                                                                                          \
  uint32_t QVX_CALL RemoveAllExtensions() override {                                                        \
    return ::qvx::status::OnExtensions(*this, [&](CollectionCodec& l) { return l.ClearItems(); });           \
  }

#endif

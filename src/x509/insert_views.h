// Views that give a document's insert slots and the embedded structure's slots of the same
// name bodies of their own.
//
// A document answers its own interface and the structure's, and C++ gives slots of the same
// name and arguments in both one body. Most of them should share it; the inserts should not:
// the document first queries the item for its item interface (answering that query's code),
// while the structure view takes any element and checks the item type (E_INVALID_ARG). Each
// interface in the map is named through a view that forwards its inserts to the owner's one
// insert operation with the interface id that view requires (0: none):
//
//   Answer<ExtensionInsertView<Self, ICertificateDocument, IID_EXTENSION>, IID_CERTIFICATE_DOCUMENT>,
//   Answer<ExtensionInsertView<Self, ICertificate>, IID_CERTIFICATE>
//
// Views nest when an interface has inserts of two lists. Owners implement
// Operation(IUnknown* item, const int32_t* index, uint32_t requiredIid), a null index appending.
#ifndef QVX_X509_INSERT_VIEWS_H
#define QVX_X509_INSERT_VIEWS_H

#include <stdint.h>

#include "quorvex/types.h"

// A view whose interface has the add slot only.
#define QVX_ADD_VIEW(View, Add, Operation)                                                     \
  template <class Self, class I, uint32_t kRequiredIid = 0>                                    \
  struct View : I {                                                                            \
    uint32_t QVX_CALL Add(::qvx::IUnknown* item) final {                                       \
      return static_cast<Self*>(this)->Operation(item, nullptr, kRequiredIid);                 \
    }                                                                                          \
  };

// A view whose interface has the add slot and, after it, the insert slot.
#define QVX_INSERT_VIEW(View, Add, Insert, Operation)                                          \
  template <class Self, class I, uint32_t kRequiredIid = 0>                                    \
  struct View : I {                                                                            \
    uint32_t QVX_CALL Add(::qvx::IUnknown* item) final {                                       \
      return static_cast<Self*>(this)->Operation(item, nullptr, kRequiredIid);                 \
    }                                                                                          \
    uint32_t QVX_CALL Insert(::qvx::IUnknown* item, int32_t index) final {                     \
      return static_cast<Self*>(this)->Operation(item, &index, kRequiredIid);                  \
    }                                                                                          \
  };

namespace qvx {

QVX_INSERT_VIEW(ExtensionInsertView, AddExtension, InsertExtension, InsertExtensionItem)
QVX_INSERT_VIEW(RevokedInsertView, AddRevoked, InsertRevoked, InsertRevokedItem)
QVX_ADD_VIEW(RevokedAddView, AddRevoked, InsertRevokedItem)

}  // namespace qvx

#endif

// What the X.509 building blocks share: a checked view of elements as their own classes,
// interface arguments taken as elements, OID texts read into measured buffers, and blobs.
#ifndef QVX_X509_X509_SUPPORT_H
#define QVX_X509_X509_SUPPORT_H

#include <stdint.h>

#include "asn1/runtime/octets.h"
#include "asn1/types/asn_object_identifier.h"
#include "frame/object.h"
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

// A new module blob holding a copy of the octets; on failure data null and length 0.
uint32_t FillBlob(Blob* blob, const uint8_t* data, uint32_t length);
inline uint32_t FillBlob(Blob* blob, const Octets& octets) { return FillBlob(blob, octets.data(), octets.size()); }
// The blob's octets as an argument: a null blob, or null data with a length, is refused.
inline bool ValidBlob(const Blob* blob) { return blob != nullptr && (blob->data != nullptr || blob->length == 0); }

}  // namespace x509
}  // namespace qvx

#endif

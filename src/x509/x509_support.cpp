#include "x509/x509_support.h"

#include <cstdlib>
#include <cstring>

namespace qvx {
namespace x509 {

uint32_t ElementOf(IUnknown* object, Ref<IElement>* out) {
  if (object == nullptr) return E_INVALID_ARG;
  return object->QueryInterface(IID_ELEMENT, out->out_void());
}

uint32_t ReadOid(const ObjectIdentifierCodec& oid, OidText* out) {
  static_assert(ObjectIdentifierCodec::kMaxText <= OidText::kCapacity, "every OID text fits the buffer");
  uint32_t length = 0;
  return oid.GetText(out->text, &length);
}

uint32_t FillBlob(Blob* blob, const uint8_t* data, uint32_t length) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  // The module frees blobs with free(); a zero-length blob still gets a block, as AllocBlob does.
  uint8_t* block = static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length));
  if (block == nullptr) return E_NO_MEMORY;
  if (length != 0) std::memcpy(block, data, length);
  blob->data = block;
  blob->length = length;
  return E_OK;
}

}  // namespace x509
}  // namespace qvx

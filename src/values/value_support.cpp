#include "values/value_support.h"

#include <cstdlib>
#include <cstring>

namespace qvx {

uint32_t CheckOidText(const char* text) {
  AsnObjectIdentifier scratch;
  return scratch.SetText(text);
}

uint32_t SetOidText(ObjectIdentifierCodec& oid, const char* text) {
  // The codec forgets its value on some refusals: try the text on a scratch value first.
  uint32_t rc = CheckOidText(text);
  return rc != E_OK ? rc : oid.SetText(text);
}

bool OidIs(const ObjectIdentifierCodec& oid, const uint32_t* arcs, uint32_t count) {
  return oid.count() == count && std::memcmp(oid.arcs(), arcs, count * sizeof arcs[0]) == 0;
}

template <class Unit>
static bool MeasureUnits(const Unit* text, uint32_t limit, uint32_t* length) {
  for (uint32_t n = 0; n < limit; ++n) {
    if (text[n] == 0) {
      *length = n;
      return true;
    }
  }
  return false;
}

bool MeasureBelow(const char* text, uint32_t limit, uint32_t* length) { return MeasureUnits(text, limit, length); }
bool MeasureBelow(const char16_t* text, uint32_t limit, uint32_t* length) { return MeasureUnits(text, limit, length); }

uint32_t EncodeToBlob(IElement* element, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  // The module frees blobs with free().
  uint8_t* block = static_cast<uint8_t*>(std::malloc(length));
  if (block == nullptr) return E_NO_MEMORY;
  uint32_t written = 0;
  rc = element->Encode(block, &written);
  if (rc == E_OK && written != length) rc = E_BAD_VALUE;
  if (rc != E_OK) {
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

}  // namespace qvx

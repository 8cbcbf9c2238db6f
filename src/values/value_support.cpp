#include "values/value_support.h"

#include <cstdlib>
#include <cstring>

namespace qvx {

uint32_t SetOidText(ObjectIdentifierCodec& oid, const char* text) {
  // The codec forgets its value on some refusals: try the text on a scratch value first.
  AsnObjectIdentifier scratch;
  uint32_t rc = scratch.SetText(text);
  if (rc != E_OK) return rc;
  return oid.SetText(text);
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

namespace {

void ClearBlob(Blob* blob) {
  blob->data = nullptr;
  blob->length = 0;
}

// Room for length octets, the way the module's AllocBlob gives it.
uint32_t AllocateBlob(uint32_t length, Blob* blob) {
  void* data = std::malloc(length == 0 ? 1 : length);
  if (data == nullptr) {
    ClearBlob(blob);
    return E_NO_MEMORY;
  }
  blob->data = static_cast<uint8_t*>(data);
  blob->length = length;
  return E_OK;
}

void FreeBlobData(Blob* blob) {
  std::free(blob->data);
  ClearBlob(blob);
}

}  // namespace

uint32_t CopyToBlob(const uint8_t* data, uint32_t length, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  if (length == 0) {
    ClearBlob(blob);
    return E_OK;
  }
  uint32_t rc = AllocateBlob(length, blob);
  if (rc == E_OK) std::memcpy(blob->data, data, length);
  return rc;
}

uint32_t EncodeToBlob(IElement* element, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  ClearBlob(blob);
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  rc = AllocateBlob(length, blob);
  if (rc != E_OK) return rc;
  uint32_t written = 0;
  rc = element->Encode(blob->data, &written);
  if (rc == E_OK && written != length) rc = E_BAD_VALUE;
  if (rc != E_OK) FreeBlobData(blob);
  return rc;
}

uint32_t DecodeFromBlob(IElement* element, const Blob* blob) {
  if (blob == nullptr || (blob->data == nullptr && blob->length != 0)) return E_INVALID_ARG;
  uint32_t consumed = 0;
  return element->Decode(blob->data, blob->length, &consumed);
}

}  // namespace qvx

#include "x509/attribute_lookup.h"

#include <cstring>

namespace qvx {
namespace x509 {
namespace {

// Walks the items in index order and calls match(index) for each whose type is typeText,
// until it answers false. A type that cannot be read ends the walk with its code.
template <class Match>
uint32_t WalkMatches(const CollectionCodec& set, const char* typeText, Match match) {
  for (int32_t i = 0; i < set.ItemCount(); ++i) {
    OidText type;
    uint32_t rc = ReadItemType(set.Item(i), Registry::kAttributes, &type);
    if (rc != E_OK) return rc;
    if (std::strcmp(type.text, typeText) == 0 && !match(i)) break;
  }
  return E_OK;
}

}  // namespace

uint32_t CountAttributesByType(const CollectionCodec& set, const char* typeText, int32_t* outCount) {
  if (typeText == nullptr || outCount == nullptr) return E_INVALID_ARG;
  int32_t count = 0;
  uint32_t rc = WalkMatches(set, typeText, [&](int32_t) {
    ++count;
    return true;
  });
  if (rc != E_OK) return rc;
  *outCount = count;
  return E_OK;
}

uint32_t FindAttributeIndexByType(const CollectionCodec& set, const char* typeText, int32_t n, int32_t* outIndex) {
  if (typeText == nullptr || outIndex == nullptr || n < 0) return E_INVALID_ARG;
  int32_t found = -1;
  int32_t remaining = n;
  uint32_t rc = WalkMatches(set, typeText, [&](int32_t index) {
    if (remaining-- != 0) return true;
    found = index;
    return false;
  });
  if (rc != E_OK) return rc;
  if (found < 0) return E_NOT_FOUND;
  *outIndex = found;
  return E_OK;
}

uint32_t GetAttributeByType(const CollectionCodec& set, const char* typeText, int32_t n, uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindAttributeIndexByType(set, typeText, n, &index);
  return rc != E_OK ? rc : ItemOut(set, index, iid, out);
}

}  // namespace x509
}  // namespace qvx

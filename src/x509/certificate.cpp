/*
 * Checks an algorithm object before a structure holds it, and finds extensions by OID text.
 */
#include "x509/certificate.h"

#include "x509/x509_support.h"

namespace qvx {

uint32_t AlgorithmElementOf(IUnknown* algorithm, Ref<IElement>* out) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(algorithm, &element);
  if (rc != E_OK) return rc;
  TagWord tag = 0;
  // Class and tag word must both fit: an AlgorithmIdentifier carrying a nonzero tag word is
  // refused, and out stays untouched.
  if (x509::InstanceOf<AlgorithmIdentifier>(element.get()) == nullptr || element->GetTag(&tag) != E_OK || tag != 0) {
    return E_INVALID_ARG;
  }
  *out = std::move(element);
  return E_OK;
}

uint32_t FindExtensionIndexIn(const CollectionCodec& list, const char* oidText, int32_t* outIndex) {
  if (oidText == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  int32_t first = -1, count = 0;
  x509::LocateByType(list, Registry::kExtensions, oidText, &first, &count);
  // Without a match outIndex keeps its old value.
  if (count == 0) return E_NOT_FOUND;
  *outIndex = first;
  return E_OK;
}

}  // namespace qvx

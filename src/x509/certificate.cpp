#include "x509/certificate.h"

#include <cstring>

#include "x509/x509_support.h"

namespace qvx {

uint32_t AlgorithmElementOf(IUnknown* algorithm, Ref<IElement>* out) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(algorithm, &element);
  if (rc != E_OK) return rc;
  TagWord tag = 0;
  if (x509::InstanceOf<AlgorithmIdentifier>(element.get()) == nullptr || element->GetTag(&tag) != E_OK || tag != 0) {
    return E_INVALID_ARG;
  }
  *out = std::move(element);
  return E_OK;
}

uint32_t FindExtensionIndexIn(const CollectionCodec& list, const char* oidText, int32_t* outIndex) {
  if (oidText == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  for (int32_t i = 0; i < list.ItemCount(); ++i) {
    Ref<IExtension> extension;
    uint32_t rc = list.Item(i)->QueryInterface(IID_EXTENSION, extension.out_void());
    if (rc != E_OK) return rc;
    x509::OidText extnId;
    IExtension* view = extension.get();
    // An extension whose extnID cannot be read matches nothing.
    if (x509::ReadOidThrough([view](char* text, uint32_t* length) { return view->GetExtnId(text, length); }, &extnId) !=
        E_OK) {
      continue;
    }
    if (std::strcmp(extnId.text, oidText) == 0) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_NOT_FOUND;
}

}  // namespace qvx

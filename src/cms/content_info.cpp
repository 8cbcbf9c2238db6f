/*
 * Reads the content as a class chosen by factory key: a new element of that class is made, the
 * content decoded into it, and the asked interface returned.
 */
#include "cms/content_info.h"

#include "frame/registry.h"

namespace qvx {

uint32_t QVX_CALL ContentInfoDocument::GetContentAs(uint32_t key, uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  const FactoryRow* row = FindFactoryRow(key);
  if (row == nullptr) return E_INVALID_ARG;
  Ref<IElement> made;
  uint32_t rc = CreateElement(row->creator, made.out());
  if (rc == E_OK) rc = content_.DecodeInto(made.get());
  return rc != E_OK ? rc : made->QueryInterface(iid, out);
}

}  // namespace qvx

// Messages that travel inside a ContentInfo (signed messages, enveloped messages, time-stamp
// tokens): the ContentInfo document read and written around the message it carries.
#ifndef QVX_TOOL_WRAPPED_MESSAGE_H
#define QVX_TOOL_WRAPPED_MESSAGE_H

#include <cstdint>

#include "quorvex/cms.h"
#include "quorvex/quorvex.h"
#include "text.h"

namespace qvxtool {

constexpr char kSignedDataOid[] = "1.2.840.113549.1.7.2";
constexpr char kEnvelopedDataOid[] = "1.2.840.113549.1.7.3";

// A ContentInfo document's content read as a new message of factory key and interface id.
template <class I>
uint32_t ContentMessage(qvx::IUnknown* contentInfo, uint32_t key, uint32_t iid, qvx::Ref<I>* out) {
  return static_cast<qvx::IContentInfoDocument*>(contentInfo)->GetContentAs(key, iid, out->out_void());
}

// Decodes blob into a ContentInfo document whose content type is contentType and whose content
// reads as the message; E_BAD_VALUE for another content type.
template <class I>
uint32_t DecodeWrappedMessage(qvx::IUnknown* contentInfo, const qvx::Blob* blob, const char* contentType,
                              uint32_t key, uint32_t iid, qvx::Ref<I>* out) {
  qvx::IContentInfoDocument* info = static_cast<qvx::IContentInfoDocument*>(contentInfo);
  uint32_t rc = info->SetEncoded(blob);
  if (rc != qvx::E_OK) return rc;
  if (OidTextOf([info](char* o, uint32_t* n) { return info->GetContentType(o, n); }) != contentType) {
    return qvx::E_BAD_VALUE;
  }
  return ContentMessage(contentInfo, key, iid, out);
}

// The message read out of the ContentInfo and written back into it: the encoding is the
// message's own, not the octets the decode kept.
template <class I>
uint32_t EncodeWrappedMessage(qvx::IUnknown* contentInfo, uint32_t key, uint32_t iid, qvx::Blob* out) {
  qvx::IContentInfoDocument* info = static_cast<qvx::IContentInfoDocument*>(contentInfo);
  qvx::Ref<I> message;
  uint32_t rc = ContentMessage(contentInfo, key, iid, &message);
  if (rc == qvx::E_OK) rc = info->SetContentFrom(message.get());
  return rc != qvx::E_OK ? rc : info->GetEncoded(out);
}

}  // namespace qvxtool

#endif

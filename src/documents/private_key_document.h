// The private key as a host handles it: the key structure with AttributeDocument items, the
// whole encoding in blobs, the key in a 76-octet buffer with its DSTU 4145 parameters,
// attribute access by registry id, shortcuts for five attributes and a user value that is
// kept but never encoded. A key carries no signature.
#ifndef QVX_DOCUMENTS_PRIVATE_KEY_DOCUMENT_H
#define QVX_DOCUMENTS_PRIVATE_KEY_DOCUMENT_H

#include "documents/attribute_shortcuts.h"
#include "quorvex/private_key.h"
#include "x509/attribute.h"
#include "x509/private_key_info.h"
#include "x509/x509_support.h"

namespace qvx {

class PrivateKeyDocument;
using PrivateKeyDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<AttributeAddView<PrivateKeyDocument, IPrivateKeyDocument, IID_ATTRIBUTE>,
                      IID_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT_2>,
               Answer<AttributeAddView<PrivateKeyDocument, IPrivateKeyInfo>, IID_PRIVATE_KEY_INFO>>;

// Slots that IPrivateKeyInfo shares by name and arguments (count, by-type search, removals)
// are the structure's own operations.
class PrivateKeyDocument : public PrivateKeyInfoBase<PrivateKeyDocument, PrivateKeyDocumentInterfaces> {
 public:
  using Base = PrivateKeyInfoBase<PrivateKeyDocument, PrivateKeyDocumentInterfaces>;

  // The shortcut rows in slot order: slots 7-9, then three slots each from slot 21.
  enum Shortcut : int32_t {
    kPrivateKeyIdAttributeShortcut,
    kBitMapBAttributeShortcut,
    kDomainParametersAttributeShortcut,
    kSecondKeyIdAttributeShortcut,
    kSBoxParametersAttributeShortcut,
  };
  static constexpr attribute_shortcuts::Row kShortcuts[] = {
      {ATTR_PRIVATE_KEY_ID, attribute_shortcuts::kPlain},
      {ATTR_BIT_MAP_B, attribute_shortcuts::kBitMap},
      {ATTR_DOMAIN_PARAMETERS, attribute_shortcuts::kPlain},
      {ATTR_SECOND_KEY_ID, attribute_shortcuts::kPlain},
      {ATTR_SBOX_PARAMETERS, attribute_shortcuts::kPlain},
  };

  PrivateKeyDocument() { SetAttributesType(&Create<AttributeDocument>); }

  // A key is written and read as any document; octets after the first complete encoding are
  // left alone.
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetPrivateKey(uint8_t* out, int32_t* outBitCount, IDstu4145Params** outParams) override;
  uint32_t QVX_CALL SetPrivateKey(const uint8_t* in, int32_t bitCount, IDstu4145Params* params) override;

  using Base::GetAttribute;
  using Base::GetAttributeByType;
  QVX_ATTRIBUTE_DOCUMENT_SLOTS

  QVX_ATTRIBUTE_SHORTCUT(kShortcuts, PrivateKeyIdAttribute, IKeyIdentifier)
  QVX_ATTRIBUTE_MAP_SHORTCUT(kShortcuts, BitMapBAttribute, IBitMap608B)
  QVX_ATTRIBUTE_SHORTCUT(kShortcuts, DomainParametersAttribute, IDomainParameterSet)
  QVX_ATTRIBUTE_SHORTCUT(kShortcuts, SecondKeyIdAttribute, IKeyIdentifier)
  QVX_ATTRIBUTE_SHORTCUT(kShortcuts, SBoxParametersAttribute, ISBoxParameterSet)

  uint32_t QVX_CALL GetUserValue(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = userValue_;
    return E_OK;
  }
  uint32_t QVX_CALL SetUserValue(int32_t value) override {
    userValue_ = value;
    return E_OK;
  }

 private:
  int32_t userValue_ = 0;
};

}  // namespace qvx

#endif

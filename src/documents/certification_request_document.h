// The certification request as a host handles it: the request structure with
// AttributeDocument items, the whole encoding in blobs, signing and verification through the
// host, the public key with its DSTU 4145 parameters, typed attributes by registry id, and
// shortcuts for twelve attributes.
#ifndef QVX_DOCUMENTS_CERTIFICATION_REQUEST_DOCUMENT_H
#define QVX_DOCUMENTS_CERTIFICATION_REQUEST_DOCUMENT_H

#include "documents/attribute_shortcuts.h"
#include "documents/signed_document.h"
#include "quorvex/request.h"
#include "x509/certification_request.h"

namespace qvx {

// The shortcut rows in slot order: slots 13-15, then three each from slot 28, the last from 59.
enum CertificationRequestShortcut : int32_t {
  kPrivateKeyIdAttributeShortcut,
  kBitMapAttributeShortcut,
  kSecondKeyIdAttributeShortcut,
  kCertificateReferenceAttributeShortcut,
  kDistributionPointsAttributeShortcut,
  kAltNamesAttributeShortcut,
  kDirectoryAttributesAttributeShortcut,
  kKeyUsagePeriodAttributeShortcut,
  kSecondKeyUsagePeriodAttributeShortcut,
  kOidAttributeShortcut,
  kExtKeyUsageAttributeShortcut,
  kExtensionRequestShortcut,
};

constexpr attribute_shortcuts::Row kCertificationRequestShortcuts[] = {
    {ATTR_PRIVATE_KEY_ID, attribute_shortcuts::kPlain},
    {ATTR_BIT_MAP, attribute_shortcuts::kBitMap},
    {ATTR_SECOND_KEY_ID, attribute_shortcuts::kPlain},
    {ATTR_CERTIFICATE_REFERENCE, attribute_shortcuts::kPlain},
    {ATTR_DISTRIBUTION_POINTS, attribute_shortcuts::kPlain},
    {ATTR_ALT_NAMES, attribute_shortcuts::kPlain},
    {ATTR_DIRECTORY_ATTRIBUTES, attribute_shortcuts::kPlain},
    {ATTR_KEY_USAGE_PERIOD, attribute_shortcuts::kPlain},
    {ATTR_SECOND_KEY_USAGE_PERIOD, attribute_shortcuts::kPlain},
    {ATTR_OID, attribute_shortcuts::kPlain},
    {ATTR_EXT_KEY_USAGE, attribute_shortcuts::kPlain},
    {ATTR_EXTENSION_REQUEST, attribute_shortcuts::kPlain},
};
static_assert(sizeof(kCertificationRequestShortcuts) / sizeof(kCertificationRequestShortcuts[0]) ==
                  kExtensionRequestShortcut + 1,
              "one row per shortcut triple");

class CertificationRequestDocument;
using CertificationRequestDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<AttributeAddView<CertificationRequestDocument, ICertificationRequestDocument, IID_ATTRIBUTE>,
                      IID_CERTIFICATION_REQUEST_DOCUMENT, IID_CERTIFICATION_REQUEST_DOCUMENT_2,
                      IID_CERTIFICATION_REQUEST_DOCUMENT_3>,
               Answer<AttributeAddView<CertificationRequestDocument, ICertificationRequest>, IID_CERTIFICATION_REQUEST>>;

// Slots that ICertificationRequest shares by name and arguments (subject, attribute count,
// by-type count and index search, removals) are the request's own operations.
class CertificationRequestDocument
    : public SignedDocument<CertificationRequestBase<CertificationRequestDocument, CertificationRequestDocumentInterfaces,
                                                     AttributeDocumentSet>,
                            signing::Accepted::kShortForms> {
 public:
  using Signed = SignedDocument<Base, signing::Accepted::kShortForms>;

  uint32_t QVX_CALL Reserved8(void*) override { return E_OK; }
  uint32_t QVX_CALL Reserved10(void*) override { return E_OK; }
  // A request signs for its own key: one held as an international key's plain bits, or
  // under another algorithm, is refused before the key or the host is asked.
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override;
  using Base::GetPublicKey;
  using Base::SetPublicKey;
  uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount, IDstu4145Params** outParams) override;
  uint32_t QVX_CALL SetPublicKey(const uint8_t* in, uint32_t bitCount, IDstu4145Params* params) override;
  using Base::GetAttribute;
  using Base::GetAttributeByType;
  QVX_ATTRIBUTE_DOCUMENT_SLOTS
  using Base::SetAttributesForm;
  uint32_t QVX_CALL SetAttributesForm(int32_t explicitForm) override { return Base::SetAttributesForm(explicitForm != 0); }

  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, PrivateKeyIdAttribute, IKeyIdentifier)
  QVX_ATTRIBUTE_MAP_SHORTCUT(kCertificationRequestShortcuts, BitMapAttribute, IBitMap608)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, SecondKeyIdAttribute, IKeyIdentifier)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, CertificateReferenceAttribute, ICertificateReference)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, DistributionPointsAttribute, ICRLDistributionPoints)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, AltNamesAttribute, IGeneralNames)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, DirectoryAttributesAttribute, ISubjectDirectoryAttributes)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, KeyUsagePeriodAttribute, IPrivateKeyUsagePeriod)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, SecondKeyUsagePeriodAttribute, IPrivateKeyUsagePeriod)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, OidAttribute, IOidValue)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, ExtKeyUsageAttribute, IExtKeyUsage)
  QVX_ATTRIBUTE_SHORTCUT(kCertificationRequestShortcuts, ExtensionRequest, IExtensions)
};

}  // namespace qvx

#endif

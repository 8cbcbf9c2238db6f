// The revocation list and its entries as a host handles them: the list structure with
// RevokedCertificateDocument entries and ExtensionDocument extensions, the whole encoding in
// blobs, signing and verification through the host, and extension shortcuts.
#ifndef QVX_DOCUMENTS_CERTIFICATE_LIST_DOCUMENT_H
#define QVX_DOCUMENTS_CERTIFICATE_LIST_DOCUMENT_H

#include "documents/extension_shortcuts.h"
#include "documents/signed_document.h"
#include "quorvex/documents.h"
#include "x509/certificate_list.h"

namespace qvx {

class RevokedCertificateDocument;
using RevokedCertificateDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<ExtensionInsertView<RevokedCertificateDocument, IRevokedCertificateDocument, IID_EXTENSION>,
                      IID_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT_2>,
               Answer<ExtensionInsertView<RevokedCertificateDocument, IRevokedCertificate>, IID_REVOKED_CERTIFICATE>>;

// Slots that IRevokedCertificate shares by name and arguments are the entry's own operations.
class RevokedCertificateDocument
    : public FixedSerialNumber<RevokedCertificateBase<RevokedCertificateDocument, RevokedCertificateDocumentInterfaces>> {
 public:
  using Base = FixedSerialNumber<RevokedCertificateBase<RevokedCertificateDocument, RevokedCertificateDocumentInterfaces>>;

  // The shortcut rows in slot order: three slots each from slot 19.
  enum Shortcut : int32_t { kReasonCodeShortcut, kInvalidityDateShortcut };
  static constexpr shortcuts::Row kShortcuts[] = {
      {EXT_CRL_REASON, shortcuts::kPlain},
      {EXT_INVALIDITY_DATE, shortcuts::kPlain},
  };

  RevokedCertificateDocument() { SetExtensionItemType(&Create<ExtensionDocument>); }

  QVX_EXTENSION_DOCUMENT_SLOTS

  QVX_EXTENSION_SHORTCUT(kShortcuts, ReasonCode, ICRLReason)
  QVX_EXTENSION_SHORTCUT(kShortcuts, InvalidityDate, IInvalidityDate)
};

class CertificateListDocument;
using CertificateListDocumentInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<ExtensionInsertView<CertificateListDocument,
                               RevokedAddView<CertificateListDocument, ICertificateListDocument, IID_REVOKED_CERTIFICATE>,
                               IID_EXTENSION>,
           IID_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT_2>,
    Answer<ExtensionInsertView<CertificateListDocument, RevokedInsertView<CertificateListDocument, ICertificateList>>,
           IID_CERTIFICATE_LIST>>;

// Slots that ICertificateList shares by name and arguments (issuer, dates, counts, index
// search, removals) are the list's own operations.
class CertificateListDocument
    : public SignedDocument<CertificateListBase<CertificateListDocument, CertificateListDocumentInterfaces>,
                            signing::Accepted::kShortForms> {
 public:
  // The shortcut rows in slot order: three slots each from slot 36. The authority key
  // identifier has no fallback in a list.
  enum Shortcut : int32_t { kAuthorityKeyIdentifierShortcut, kCrlNumberShortcut };
  static constexpr shortcuts::Row kShortcuts[] = {
      {EXT_AUTHORITY_KEY_IDENTIFIER, shortcuts::kPlain},
      {EXT_CRL_NUMBER, shortcuts::kPlain},
  };

  CertificateListDocument() {
    SetRevokedItemType(&Create<RevokedCertificateDocument>);
    SetExtensionItemType(&Create<ExtensionDocument>);
  }

  uint32_t QVX_CALL Reserved8(void*) override { return E_OK; }
  uint32_t QVX_CALL Reserved10(void*) override { return E_OK; }
  using Base::GetRevoked;
  uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificateDocument** out) override {
    return x509::ItemOut(revoked(), index, IID_REVOKED_CERTIFICATE_DOCUMENT, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) override;
  uint32_t QVX_CALL FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) override;
  QVX_EXTENSION_DOCUMENT_SLOTS

  QVX_EXTENSION_SHORTCUT(kShortcuts, AuthorityKeyIdentifier, IKeyIdentifier)
  QVX_EXTENSION_SHORTCUT(kShortcuts, CrlNumber, ICRLNumber)
};

}  // namespace qvx

#endif

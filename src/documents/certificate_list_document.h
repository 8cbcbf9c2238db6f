// The revocation list and its entries as a host handles them: the list structure with
// RevokedCertificateDocument entries and ExtensionDocument extensions, the whole encoding in
// blobs, signing and verification through the host, and extension shortcuts.
#ifndef QVX_DOCUMENTS_CERTIFICATE_LIST_DOCUMENT_H
#define QVX_DOCUMENTS_CERTIFICATE_LIST_DOCUMENT_H

#include "documents/extension_shortcuts.h"
#include "quorvex/documents.h"
#include "x509/certificate_list.h"

namespace qvx {

using RevokedCertificateDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<IRevokedCertificateDocument, IID_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT_2>,
               Answer<IRevokedCertificate, IID_REVOKED_CERTIFICATE>>;

// Slots that IRevokedCertificate shares by name and arguments are the entry's own operations.
class RevokedCertificateDocument
    : public RevokedCertificateBase<RevokedCertificateDocument, RevokedCertificateDocumentInterfaces> {
 public:
  using Base = RevokedCertificateBase<RevokedCertificateDocument, RevokedCertificateDocumentInterfaces>;

  // The shortcut rows in slot order: three slots each from slot 19.
  enum Shortcut : int32_t { kReasonCodeShortcut, kInvalidityDateShortcut };
  static constexpr shortcuts::Row kShortcuts[] = {
      {EXT_CRL_REASON, shortcuts::kPlain},
      {EXT_INVALIDITY_DATE, shortcuts::kPlain},
  };

  RevokedCertificateDocument() { SetExtensionItemType(&Create<ExtensionDocument>); }

  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override;
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) override;
  QVX_EXTENSION_DOCUMENT_SLOTS

  QVX_EXTENSION_SHORTCUT(kShortcuts, ReasonCode, ICRLReason)
  QVX_EXTENSION_SHORTCUT(kShortcuts, InvalidityDate, IInvalidityDate)
};

using CertificateListDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<ICertificateListDocument, IID_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT_2>,
               Answer<ICertificateList, IID_CERTIFICATE_LIST>>;

// Slots that ICertificateList shares by name and arguments (issuer, dates, counts, index
// search, removals) are the list's own operations.
class CertificateListDocument : public CertificateListBase<CertificateListDocument, CertificateListDocumentInterfaces> {
 public:
  using Base = CertificateListBase<CertificateListDocument, CertificateListDocumentInterfaces>;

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

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  // The version check of the list's decoding applies; trailing octets are left alone.
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override;
  uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t reserved, ISigningKey* key) override;
  uint32_t QVX_CALL Reserved8(void*) override { return E_OK; }
  uint32_t QVX_CALL Reserved10(void*) override { return E_OK; }
  uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificateDocument** out) override {
    return x509::ItemOut(revoked(), index, IID_REVOKED_CERTIFICATE_DOCUMENT, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) override;
  uint32_t QVX_CALL FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) override;
  // Also ICertificateList's: the entry must answer IID_REVOKED_CERTIFICATE (and be a
  // RevokedCertificateDocument).
  uint32_t QVX_CALL AddRevoked(IUnknown* entry) override;
  uint32_t QVX_CALL InsertRevoked(IUnknown* entry, int32_t index) override;
  QVX_EXTENSION_DOCUMENT_SLOTS
  uint32_t QVX_CALL MarkUnsigned() override;

  QVX_EXTENSION_SHORTCUT(kShortcuts, AuthorityKeyIdentifier, IKeyIdentifier)
  QVX_EXTENSION_SHORTCUT(kShortcuts, CrlNumber, ICRLNumber)
};

}  // namespace qvx

#endif

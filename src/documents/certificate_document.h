// The certificate as a host handles it: the certificate structure with ExtensionDocument
// items, the whole encoding in blobs, signing and verification through the host, the public
// key with its DSTU 4145 parameters, and shortcuts for fourteen extensions.
#ifndef QVX_DOCUMENTS_CERTIFICATE_DOCUMENT_H
#define QVX_DOCUMENTS_CERTIFICATE_DOCUMENT_H

#include "documents/extension_shortcuts.h"
#include "documents/signed_document.h"
#include "quorvex/documents.h"
#include "x509/certificate.h"

namespace qvx {

// The shortcut rows in slot order: three slots each from slot 33.
enum CertificateShortcut : int32_t {
  // Each enumerator is the index of its row in kCertificateShortcuts, so a new one must go in at
  // the same place in both. With three slots a row from slot 33, kBitMapExtensionShortcut = 4
  // stands for slots 45 to 47. QVX_EXTENSION_SHORTCUT pastes k, the method's name and Shortcut
  // together, so the names must match too.
  kAuthorityKeyIdentifierShortcut,
  kBasicConstraintsShortcut,
  kCertificatePoliciesShortcut,
  kCrlDistributionPointsShortcut,
  kBitMapExtensionShortcut,
  kPrivateKeyIdentifierShortcut,
  kExtKeyUsageShortcut,
  kIssuerAltNameShortcut,
  kSubjectDirectoryAttributesShortcut,
  // The row at this index carries two flags: a set marks the extension critical, and a get with no
  // such extension returns a newly made usage that is not added to the certificate.
  kKeyUsageShortcut,
  kPrivateKeyUsagePeriodShortcut,
  kQcStatementsShortcut,
  kSubjectAltNameShortcut,
  kSubjectKeyIdentifierShortcut,
};

// Flags alter single steps of the common get and set. Plain rows leave the critical mark of an
// extension already in the list as it is. The authority key identifier can fall back on the
// subject key identifier because both getters hand out IKeyIdentifier; the result travels through
// an untyped pointer, so a fallback to another value type would not be caught by the compiler.
constexpr shortcuts::Row kCertificateShortcuts[] = {
    {EXT_AUTHORITY_KEY_IDENTIFIER, shortcuts::kAbsentGivesSubjectKeyIdentifier},
    {EXT_BASIC_CONSTRAINTS, shortcuts::kPlain},
    {EXT_CERTIFICATE_POLICIES, shortcuts::kPlain},
    {EXT_CRL_DISTRIBUTION_POINTS, shortcuts::kPlain},
    {EXT_BIT_MAP, shortcuts::kPlain},
    {EXT_SECOND_KEY_ID, shortcuts::kPlain},
    {EXT_EXT_KEY_USAGE, shortcuts::kMarksCritical},
    {EXT_ISSUER_ALT_NAME, shortcuts::kPlain},
    {EXT_SUBJECT_DIRECTORY_ATTRIBUTES, shortcuts::kPlain},
    {EXT_KEY_USAGE, shortcuts::kMarksCritical | shortcuts::kAbsentGivesCaKeyUsage},
    {EXT_PRIVATE_KEY_USAGE_PERIOD, shortcuts::kPlain},
    {EXT_QC_STATEMENTS, shortcuts::kPlain},
    {EXT_SUBJECT_ALT_NAME, shortcuts::kPlain},
    {EXT_SUBJECT_KEY_IDENTIFIER, shortcuts::kPlain},
};
// This compares counts alone: 14 rows against 13 + 1. Two rows in the wrong order still compile
// and would make a getter read another extension.
static_assert(sizeof(kCertificateShortcuts) / sizeof(kCertificateShortcuts[0]) == kSubjectKeyIdentifierShortcut + 1,
              "one row per shortcut triple");

// Declared ahead because the interface list names the class as a template argument, and the class
// in turn takes that list through its base.
class CertificateDocument;
using CertificateDocumentInterfaces =
    Interfaces<E_NO_INTERFACE,
               Answer<ExtensionInsertView<CertificateDocument, ICertificateDocument, IID_EXTENSION>, IID_CERTIFICATE_DOCUMENT,
                      IID_CERTIFICATE_DOCUMENT_2, IID_CERTIFICATE_DOCUMENT_3, IID_CERTIFICATE_DOCUMENT_4>,
               Answer<ExtensionInsertView<CertificateDocument, ICertificate>, IID_CERTIFICATE>>;

// Slots that ICertificate shares by name and arguments (names, validity, extension count,
// index search, removals) are the certificate's own operations.
class CertificateDocument
    : public SignedDocument<FixedSerialNumber<CertificateBase<CertificateDocument, CertificateDocumentInterfaces>>,
                            signing::Accepted::kAllForms> {
 public:
  // The item type must be set before any extension is decoded or inserted, since the shortcuts ask
  // the list's items for IID_EXTENSION_DOCUMENT.
  CertificateDocument() { SetExtensionItemType(&Create<ExtensionDocument>); }

  // The reserved slots fail without touching their argument, unlike those of the revocation list
  // and the request, which return E_OK.
  uint32_t QVX_CALL Reserved10(void*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved12(void*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved16(void*) override { return E_NOT_SUPPORTED; }
  uint32_t QVX_CALL Reserved18(void*) override { return E_NOT_SUPPORTED; }
  using Base::GetPublicKey;
  using Base::SetPublicKey;
  // The using declarations above keep the base overloads visible, which these two overrides would
  // otherwise hide. The caller's buffer must hold 76 octets, as it is cleared in full before the
  // key is read.
  uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount, IDstu4145Params** outParams) override;
  // Takes up to 608 bits; null key octets or null parameters give E_INVALID_ARG.
  uint32_t QVX_CALL SetPublicKey(const uint8_t* in, uint32_t bitCount, IDstu4145Params* params) override;
  QVX_EXTENSION_DOCUMENT_SLOTS

  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, AuthorityKeyIdentifier, IKeyIdentifier)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, BasicConstraints, IBasicConstraints)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, CertificatePolicies, ICertificatePolicies)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, CrlDistributionPoints, ICRLDistributionPoints)
  uint32_t QVX_CALL GetBitMapExtension(uint8_t* out, int32_t* outBitCount) override;
  // The bit map's get and set are declared by hand because they pass octets and a bit count, where
  // the shortcut macro generates methods that pass interface pointers.
  uint32_t QVX_CALL SetBitMapExtension(const uint8_t* in, int32_t bitCount) override;
  uint32_t QVX_CALL RemoveBitMapExtension() override {
    // Removes the first match, so a list holding the extension twice still holds one afterwards;
    // with none the result is E_NOT_FOUND.
    return shortcuts::Remove(*this, kCertificateShortcuts[kBitMapExtensionShortcut]);
  }
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, PrivateKeyIdentifier, IKeyIdentifier)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, ExtKeyUsage, IExtKeyUsage)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, IssuerAltName, IGeneralNames)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, SubjectDirectoryAttributes, ISubjectDirectoryAttributes)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, KeyUsage, IKeyUsage)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, PrivateKeyUsagePeriod, IPrivateKeyUsagePeriod)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, QcStatements, IQCStatements)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, SubjectAltName, IGeneralNames)
  QVX_EXTENSION_SHORTCUT(kCertificateShortcuts, SubjectKeyIdentifier, IKeyIdentifier)
};

}  // namespace qvx

#endif

// Interfaces of the document classes of certificates and revocation lists, in slot order (slots 0-2 are
// IUnknown's). Blobs filled here are freed with IModule::FreeBlob.
#ifndef QUORVEX_DOCUMENTS_H
#define QUORVEX_DOCUMENTS_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/national.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/values.h"
#include "quorvex/x509.h"

namespace qvx {

// IID_CERTIFICATE_DOCUMENT (and IID_CERTIFICATE_DOCUMENT_2..4), CertificateDocument, key
// 0x1306: a certificate whose extensions are ExtensionDocument objects. IID_CERTIFICATE gives
// the embedded ICertificate.
//
// Serial numbers are 20 octets, big-endian two's complement. Public keys are 76-octet
// buffers whose first (bit count + 7) / 8 octets are significant. Public records are 76
// octets handed to the host unchanged. Reserved slots answer E_NOT_SUPPORTED.
struct ICertificateDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Signs with the host and the caller's key; usePublicRecord 0 hands the host no public record.
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t reserved, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) = 0;
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Reserved10(void* argument) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL Reserved12(void* argument) = 0;
  virtual uint32_t QVX_CALL GetValidity(Time* notBefore, Time* notAfter) = 0;
  // Years 1950 to 2049 (UTCTime); others answer E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetValidity(const Time* notBefore, const Time* notAfter) = 0;
  virtual uint32_t QVX_CALL GetSubject(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Reserved16(void* argument) = 0;
  virtual uint32_t QVX_CALL SetSubject(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL Reserved18(void* argument) = 0;
  // The key octets, its bit count (at most 608) and its DSTU 4145 parameters. Keys stored under
  // the ".1.1" algorithm forms come out with their significant octets reversed.
  virtual uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount, IDstu4145Params** outParams) = 0;
  virtual uint32_t QVX_CALL SetPublicKey(const uint8_t* in, uint32_t bitCount, IDstu4145Params* params) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t id, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndexById(uint32_t id, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  // extension: an ExtensionDocument through any of its interfaces.
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t id) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByOid(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;

  // Extension shortcuts: get (E_NOT_FOUND when absent, E_BAD_VALUE when the extension occurs
  // twice), set (adds the extension when absent), remove. Sets take any interface of the value.

  // Without the extension, the get gives the subject key identifier.
  virtual uint32_t QVX_CALL GetAuthorityKeyIdentifier(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetAuthorityKeyIdentifier(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveAuthorityKeyIdentifier() = 0;
  virtual uint32_t QVX_CALL GetBasicConstraints(IBasicConstraints** out) = 0;
  virtual uint32_t QVX_CALL SetBasicConstraints(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveBasicConstraints() = 0;
  virtual uint32_t QVX_CALL GetCertificatePolicies(ICertificatePolicies** out) = 0;
  virtual uint32_t QVX_CALL SetCertificatePolicies(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCertificatePolicies() = 0;
  virtual uint32_t QVX_CALL GetCrlDistributionPoints(ICRLDistributionPoints** out) = 0;
  virtual uint32_t QVX_CALL SetCrlDistributionPoints(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCrlDistributionPoints() = 0;
  // The map is 76 octets (BIT_MAP_SIZE) with a bit count of at most 608.
  virtual uint32_t QVX_CALL GetBitMapExtension(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetBitMapExtension(const uint8_t* in, int32_t bitCount) = 0;
  virtual uint32_t QVX_CALL RemoveBitMapExtension() = 0;
  virtual uint32_t QVX_CALL GetPrivateKeyIdentifier(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyIdentifier(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemovePrivateKeyIdentifier() = 0;
  // The set marks the extension critical.
  virtual uint32_t QVX_CALL GetExtKeyUsage(IExtKeyUsage** out) = 0;
  virtual uint32_t QVX_CALL SetExtKeyUsage(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveExtKeyUsage() = 0;
  virtual uint32_t QVX_CALL GetIssuerAltName(IGeneralNames** out) = 0;
  virtual uint32_t QVX_CALL SetIssuerAltName(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveIssuerAltName() = 0;
  virtual uint32_t QVX_CALL GetSubjectDirectoryAttributes(ISubjectDirectoryAttributes** out) = 0;
  virtual uint32_t QVX_CALL SetSubjectDirectoryAttributes(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSubjectDirectoryAttributes() = 0;
  // The set marks the extension critical; without the extension, the get gives a new value
  // holding keyCertSign and cRLSign.
  virtual uint32_t QVX_CALL GetKeyUsage(IKeyUsage** out) = 0;
  virtual uint32_t QVX_CALL SetKeyUsage(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveKeyUsage() = 0;
  virtual uint32_t QVX_CALL GetPrivateKeyUsagePeriod(IPrivateKeyUsagePeriod** out) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyUsagePeriod(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemovePrivateKeyUsagePeriod() = 0;
  virtual uint32_t QVX_CALL GetQcStatements(IQCStatements** out) = 0;
  virtual uint32_t QVX_CALL SetQcStatements(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveQcStatements() = 0;
  virtual uint32_t QVX_CALL GetSubjectAltName(IGeneralNames** out) = 0;
  virtual uint32_t QVX_CALL SetSubjectAltName(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSubjectAltName() = 0;
  virtual uint32_t QVX_CALL GetSubjectKeyIdentifier(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSubjectKeyIdentifier(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSubjectKeyIdentifier() = 0;
};

// IID_REVOKED_CERTIFICATE_DOCUMENT (and _2), RevokedCertificateDocument, key 0x1322: an entry
// of a revocation list whose extensions are ExtensionDocument objects. IID_REVOKED_CERTIFICATE
// gives the embedded IRevokedCertificate. Serial numbers are 20 octets.
struct IRevokedCertificateDocument : IUnknown {
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) = 0;
  virtual uint32_t QVX_CALL GetRevocationDate(Time* out) = 0;
  virtual uint32_t QVX_CALL SetRevocationDate(const Time* in) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t id, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndexById(uint32_t id, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t id) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByOid(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // Shortcuts as in ICertificateDocument.
  virtual uint32_t QVX_CALL GetReasonCode(ICRLReason** out) = 0;
  virtual uint32_t QVX_CALL SetReasonCode(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveReasonCode() = 0;
  virtual uint32_t QVX_CALL GetInvalidityDate(IInvalidityDate** out) = 0;
  virtual uint32_t QVX_CALL SetInvalidityDate(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveInvalidityDate() = 0;
};

// IID_CERTIFICATE_LIST_DOCUMENT (and _2), CertificateListDocument, key 0x130b: a revocation
// list whose entries are RevokedCertificateDocument and whose extensions are ExtensionDocument
// objects. IID_CERTIFICATE_LIST gives the embedded ICertificateList. Reserved slots answer
// E_OK and do nothing.
struct ICertificateListDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  // Only the two signature algorithm texts signing writes are accepted.
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t reserved, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Reserved8(void* argument) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL Reserved10(void* argument) = 0;
  virtual uint32_t QVX_CALL GetThisUpdate(Time* out) = 0;
  virtual uint32_t QVX_CALL SetThisUpdate(const Time* in) = 0;
  virtual uint32_t QVX_CALL GetNextUpdate(Time* out) = 0;
  virtual uint32_t QVX_CALL SetNextUpdate(const Time* in) = 0;
  virtual uint32_t QVX_CALL RemoveNextUpdate() = 0;
  virtual uint32_t QVX_CALL GetRevokedCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificateDocument** out) = 0;
  // serial: 20 octets, compared with each entry's serial number read as 20 octets.
  virtual uint32_t QVX_CALL FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) = 0;
  virtual uint32_t QVX_CALL FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) = 0;
  // entry: a RevokedCertificateDocument through any of its interfaces.
  virtual uint32_t QVX_CALL AddRevoked(IUnknown* entry) = 0;
  virtual uint32_t QVX_CALL RemoveRevoked(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllRevoked() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t id, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndexById(uint32_t id, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t id) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByOid(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // The private "unsigned" algorithm and an empty signature.
  virtual uint32_t QVX_CALL MarkUnsigned() = 0;
  // Shortcuts as in ICertificateDocument; the authority key identifier has no fallback here.
  virtual uint32_t QVX_CALL GetAuthorityKeyIdentifier(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetAuthorityKeyIdentifier(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveAuthorityKeyIdentifier() = 0;
  virtual uint32_t QVX_CALL GetCrlNumber(ICRLNumber** out) = 0;
  virtual uint32_t QVX_CALL SetCrlNumber(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCrlNumber() = 0;
};

}  // namespace qvx

#endif

// Interfaces of PKCS #10 certification requests, in slot order (slots 0-2 are IUnknown's).
// Blobs filled here are freed with IModule::FreeBlob.
#ifndef QUORVEX_REQUEST_H
#define QUORVEX_REQUEST_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/national.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/values.h"
#include "quorvex/x509.h"

namespace qvx {

// IID_CERTIFICATION_REQUEST (CertificationRequest): a request field by field. The attributes
// are written [0] EXPLICIT (A0 len 31 len ...) with version 0, or [0] IMPLICIT (A0 len ...)
// with version 1; a decoded request keeps the form it was read in.
struct ICertificationRequest : IUnknown {
  virtual uint32_t QVX_CALL GetSubject(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetSubject(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL GetPublicKeyAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPublicKeyAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL GetAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttribute** out) = 0;
  // The match numbered n (from 0) of the type; fewer matches: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL CountAttributesByType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexByType(const char* typeText, int32_t n, int32_t* outIndex) = 0;
  // attribute: an object of the request's attribute type through any of its interfaces.
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearAttributes() = 0;
  // The DER of certificationRequestInfo: the octets a signature covers.
  virtual uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) = 0;
};

// IID_CERTIFICATION_REQUEST_DOCUMENT (and _2, _3), CertificationRequestDocument, key 0x1309:
// a request whose attributes are AttributeDocument objects. IID_CERTIFICATION_REQUEST gives
// the embedded ICertificationRequest. Public keys are 76-octet buffers with a bit count of at
// most 608, stored in the order given. Reserved slots answer E_OK and do nothing.
struct ICertificationRequestDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Signs with the host and the caller's key; usePublicRecord 0 hands the host no public record.
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  // Only the two signature algorithm texts signing writes are accepted.
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t reserved, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL GetSubject(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Reserved8(void* argument) = 0;
  virtual uint32_t QVX_CALL SetSubject(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL Reserved10(void* argument) = 0;
  virtual uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount, IDstu4145Params** outParams) = 0;
  virtual uint32_t QVX_CALL SetPublicKey(const uint8_t* in, uint32_t bitCount, IDstu4145Params* params) = 0;

  // Attribute shortcuts: get (E_NOT_FOUND when absent, E_BAD_VALUE when the type occurs twice
  // or its attribute holds other than one value), set (adds the attribute when absent,
  // replaces its value otherwise; a value that cannot be encoded changes nothing), remove.
  // Sets take any interface of the value.
  virtual uint32_t QVX_CALL GetPrivateKeyIdAttribute(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyIdAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemovePrivateKeyIdAttribute() = 0;

  virtual uint32_t QVX_CALL GetAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetAttributeById(uint32_t id, int32_t n, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttributeDocument** out) = 0;
  // Ids outside the attribute registry answer E_INVALID_ARG.
  virtual uint32_t QVX_CALL CountAttributesById(uint32_t id, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL CountAttributesByType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexById(uint32_t id, int32_t n, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexByType(const char* typeText, int32_t n, int32_t* outIndex) = 0;
  // attribute: an AttributeDocument through any of its interfaces.
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearAttributes() = 0;
  // The private "unsigned" algorithm and an empty signature.
  virtual uint32_t QVX_CALL MarkUnsigned() = 0;

  // The map is 76 octets (BIT_MAP_SIZE) with a bit count of at most 608.
  virtual uint32_t QVX_CALL GetBitMapAttribute(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetBitMapAttribute(const uint8_t* in, int32_t bitCount) = 0;
  virtual uint32_t QVX_CALL RemoveBitMapAttribute() = 0;
  virtual uint32_t QVX_CALL GetSecondKeyIdAttribute(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSecondKeyIdAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSecondKeyIdAttribute() = 0;
  virtual uint32_t QVX_CALL GetCertificateReferenceAttribute(ICertificateReference** out) = 0;
  virtual uint32_t QVX_CALL SetCertificateReferenceAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCertificateReferenceAttribute() = 0;
  virtual uint32_t QVX_CALL GetDistributionPointsAttribute(ICRLDistributionPoints** out) = 0;
  virtual uint32_t QVX_CALL SetDistributionPointsAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveDistributionPointsAttribute() = 0;
  virtual uint32_t QVX_CALL GetAltNamesAttribute(IGeneralNames** out) = 0;
  virtual uint32_t QVX_CALL SetAltNamesAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveAltNamesAttribute() = 0;
  virtual uint32_t QVX_CALL GetDirectoryAttributesAttribute(ISubjectDirectoryAttributes** out) = 0;
  virtual uint32_t QVX_CALL SetDirectoryAttributesAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveDirectoryAttributesAttribute() = 0;
  virtual uint32_t QVX_CALL GetKeyUsagePeriodAttribute(IPrivateKeyUsagePeriod** out) = 0;
  virtual uint32_t QVX_CALL SetKeyUsagePeriodAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveKeyUsagePeriodAttribute() = 0;
  virtual uint32_t QVX_CALL GetSecondKeyUsagePeriodAttribute(IPrivateKeyUsagePeriod** out) = 0;
  virtual uint32_t QVX_CALL SetSecondKeyUsagePeriodAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSecondKeyUsagePeriodAttribute() = 0;
  virtual uint32_t QVX_CALL GetOidAttribute(IOidValue** out) = 0;
  virtual uint32_t QVX_CALL SetOidAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveOidAttribute() = 0;
  virtual uint32_t QVX_CALL GetExtKeyUsageAttribute(IExtKeyUsage** out) = 0;
  virtual uint32_t QVX_CALL SetExtKeyUsageAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveExtKeyUsageAttribute() = 0;
  // explicitForm non-zero: attributes [0] EXPLICIT and version 0; zero: [0] IMPLICIT and
  // version 1. The attributes themselves are kept.
  virtual uint32_t QVX_CALL SetAttributesForm(int32_t explicitForm) = 0;
  // The extensionRequest attribute (1.2.840.113549.1.9.14) holding an IExtensions value.
  virtual uint32_t QVX_CALL GetExtensionRequest(IExtensions** out) = 0;
  virtual uint32_t QVX_CALL SetExtensionRequest(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionRequest() = 0;
};

}  // namespace qvx

#endif

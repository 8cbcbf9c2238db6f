// Interfaces of the X.509 building blocks, in slot order (slots 0-2 are IUnknown's):
// algorithm identifiers, names, extensions, attributes, general names and the certificate.
#ifndef QUORVEX_X509_H
#define QUORVEX_X509_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_ALGORITHM_IDENTIFIER: an algorithm OID with optional parameters of any type.
struct IAlgorithmIdentifier : IUnknown {
  // Dotted text; outLength gets the text length plus 2, out (when given) the text and its NUL.
  virtual uint32_t QVX_CALL GetAlgorithm(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetAlgorithm(const char* text) = 0;
  virtual uint32_t QVX_CALL HasParameters(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetParametersAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetParametersInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetParametersFrom(IElement* element) = 0;
  virtual uint32_t QVX_CALL RemoveParameters() = 0;
};

// IID_NAME: a distinguished name as "name=value;name=value" UTF-16 text.
struct IName : IUnknown {
  // outLength gets the units the caller must provide, terminator included.
  virtual uint32_t QVX_CALL GetText(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetText(const char16_t* text) = 0;
};

// IID_EXTENSION: extnID, critical (DEFAULT FALSE) and the octets of extnValue.
struct IExtension : IUnknown {
  virtual uint32_t QVX_CALL GetExtnId(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetExtnId(const char* text) = 0;
  virtual uint32_t QVX_CALL GetCritical(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetCritical(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetValue(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetValueAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetValueInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetValue(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL SetValueFrom(IElement* element) = 0;
};

// IID_EXTENSION_DOCUMENT: an extension with typed access to its value through the registry.
struct IExtensionDocument : IUnknown {
  virtual uint32_t QVX_CALL IsKnownType(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTypeId(uint32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtnId(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetCritical(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetCritical(int32_t value) = 0;
  // A new value object of the registered class, handed out under its registered interface id.
  virtual uint32_t QVX_CALL GetTypedValue(void** out) = 0;
  virtual uint32_t QVX_CALL GetValueBlob(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetTypedValue(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL SetValueBlob(const Blob* blob) = 0;
};

// IID_EXTENSIONS: a list of extension documents made from registry ids.
struct IExtensions : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL AddExtension(uint32_t typeId, int32_t critical, IUnknown* value) = 0;
  virtual uint32_t QVX_CALL InsertExtension(int32_t index, uint32_t typeId, int32_t critical, IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL Clear() = 0;
};

// IID_ATTRIBUTE: a type OID and a SET OF values, each kept as its whole encoding.
struct IAttribute : IUnknown {
  virtual uint32_t QVX_CALL GetType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetType(const char* text) = 0;
  virtual uint32_t QVX_CALL GetValueCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetValueAs(int32_t index, CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetValueInto(int32_t index, IElement* element) = 0;
  virtual uint32_t QVX_CALL AddValueFrom(IElement* element) = 0;
  virtual uint32_t QVX_CALL RemoveValue(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearValues() = 0;
};

// IID_ATTRIBUTE_DOCUMENT (and IID_ATTRIBUTE_DOCUMENT_2): an attribute with typed values.
struct IAttributeDocument : IUnknown {
  virtual uint32_t QVX_CALL IsKnownType(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTypeId(uint32_t* out) = 0;
  virtual uint32_t QVX_CALL GetType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetValueCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTypedValue(int32_t index, void** out) = 0;
  virtual uint32_t QVX_CALL GetValueBlob(int32_t index, Blob* blob) = 0;
  virtual uint32_t QVX_CALL AddTypedValue(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveValue(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearValues() = 0;
  virtual uint32_t QVX_CALL IsSingleValued(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetType(const char* text) = 0;
  virtual uint32_t QVX_CALL GetOidValue(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetOidValue(const char* text) = 0;
  virtual uint32_t QVX_CALL GetIntValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetIntValue(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetOctetValue(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetOctetValue(const Blob* blob) = 0;
};

// IID_ATTRIBUTES: a SET OF attributes, kept in the order held.
struct IAttributes : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttribute** out) = 0;
  // The match numbered `occurrence` (from 0, wrapping around); none: E_NO_MATCH.
  virtual uint32_t QVX_CALL FindAttribute(const char* typeText, int32_t occurrence, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL Clear() = 0;
};

// IID_ANOTHER_NAME: otherName, a type OID and a [0] EXPLICIT value.
struct IAnotherName : IUnknown {
  virtual uint32_t QVX_CALL GetTypeId(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetTypeId(const char* text) = 0;
  virtual uint32_t QVX_CALL GetValueAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetValueInto(IElement* element) = 0;
  virtual uint32_t QVX_CALL SetValueFrom(IElement* element) = 0;
};

// Name forms of IGeneralName and IGeneralNames.
enum : int32_t {
  GENERAL_NAME_EMAIL = 1,
  GENERAL_NAME_DNS = 2,
  GENERAL_NAME_URI = 3,
  GENERAL_NAME_PRIVATE_1 = 4,
  GENERAL_NAME_PRIVATE_2 = 5,
};

// IID_GENERAL_NAME: one name as a kind and a UTF-16 text.
struct IGeneralName : IUnknown {
  // text (when given) must hold the whole name and its terminator.
  virtual uint32_t QVX_CALL GetName(int32_t* kind, char16_t* text) = 0;
  virtual uint32_t QVX_CALL SetName(int32_t kind, const char16_t* text) = 0;
};

// IID_GENERAL_NAMES: a list of names; texts in the system ANSI code page.
struct IGeneralNames : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  // length gets the name's UTF-16 units without terminator; text (when given) the name.
  virtual uint32_t QVX_CALL GetName(int32_t index, int32_t* kind, char* text, int32_t* length) = 0;
  virtual uint32_t QVX_CALL AddName(int32_t kind, const char* text) = 0;
  virtual uint32_t QVX_CALL InsertName(int32_t kind, const char* text, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveName(int32_t index) = 0;
  virtual uint32_t QVX_CALL Clear() = 0;
};

// IID_CERTIFICATE: an X.509 version 3 certificate, field by field.
struct ICertificate : IUnknown {
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t outSize) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL GetValidity(Time* notBefore, Time* notAfter) = 0;
  virtual uint32_t QVX_CALL SetValidity(const Time* notBefore, const Time* notAfter) = 0;
  virtual uint32_t QVX_CALL GetSubject(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetSubject(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL GetPublicKeyAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPublicKeyAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetPublicKey(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetPublicKey(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL GetIssuerUniqueId(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetIssuerUniqueId(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL RemoveIssuerUniqueId() = 0;
  virtual uint32_t QVX_CALL GetSubjectUniqueId(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetSubjectUniqueId(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL RemoveSubjectUniqueId() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // The DER of tbsCertificate: the octets a signature covers.
  virtual uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) = 0;
};

// IID_REVOKED_CERTIFICATE (RevokedCertificate): one entry of a revocation list. The entry
// extensions are written only when there is one.
struct IRevokedCertificate : IUnknown {
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t outSize) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetRevocationDate(Time* out) = 0;
  // Years 1950 to 2049 (UTCTime); others answer E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetRevocationDate(const Time* in) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_CERTIFICATE_LIST (CertificateList): a version 2 revocation list with UTCTime dates. The
// list of entries is always written (30 00 when empty); the extensions only when there is one.
struct ICertificateList : IUnknown {
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL GetThisUpdate(Time* out) = 0;
  // Years 1950 to 2049 (UTCTime); others answer E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetThisUpdate(const Time* in) = 0;
  // E_NOT_FOUND when absent.
  virtual uint32_t QVX_CALL GetNextUpdate(Time* out) = 0;
  virtual uint32_t QVX_CALL SetNextUpdate(const Time* in) = 0;
  virtual uint32_t QVX_CALL RemoveNextUpdate() = 0;
  virtual uint32_t QVX_CALL GetRevokedCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRevoked(int32_t index, IRevokedCertificate** out) = 0;
  // entry: an object of the list's entry type through any of its interfaces.
  virtual uint32_t QVX_CALL AddRevoked(IUnknown* entry) = 0;
  virtual uint32_t QVX_CALL InsertRevoked(IUnknown* entry, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveRevoked(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllRevoked() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionIndex(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // The DER of tbsCertList: the octets a signature covers.
  virtual uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) = 0;
  virtual uint32_t QVX_CALL GetVersion(int32_t* out) = 0;
};

}  // namespace qvx

#endif

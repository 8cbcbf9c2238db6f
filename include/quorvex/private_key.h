// Interfaces of the private-key structures and the private-key document, in slot order
// (slots 0-2 are IUnknown's). Blobs filled here are freed with IModule::FreeBlob.
#ifndef QUORVEX_PRIVATE_KEY_H
#define QUORVEX_PRIVATE_KEY_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/national.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/values.h"
#include "quorvex/x509.h"

namespace qvx {

// The private-key buffer of IPrivateKeyDocument: 76 octets, at most 608 bits.
enum : uint32_t { PRIVATE_KEY_SIZE = 76, PRIVATE_KEY_BITS = 608 };

// The value classes of two shortcut rows of IPrivateKeyDocument.
struct IDomainParameterSet;
struct ISBoxParameterSet;

// IID_ENCRYPTED_PRIVATE_KEY_INFO: EncryptedPrivateKeyInfo, {encryptionAlgorithm,
// encryptedData OCTET STRING}. Not created by key; Clone answers E_UNKNOWN_TYPE.
struct IEncryptedPrivateKeyInfo : IUnknown {
  // The identifier held (an empty one is made on first use).
  virtual uint32_t QVX_CALL GetEncryptionAlgorithm(IAlgorithmIdentifier** out) = 0;
  // Any interface of an AlgorithmIdentifier; the object itself is held.
  virtual uint32_t QVX_CALL SetEncryptionAlgorithm(IUnknown* algorithm) = 0;
  // Two-pass: outLength always gets the count, out (when given) the octets.
  virtual uint32_t QVX_CALL GetEncryptedData(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetEncryptedData(const uint8_t* data, uint32_t length) = 0;
};

// IID_PRIVATE_KEY_INFO: PrivateKeyInfo, {version INTEGER, privateKeyAlgorithm, privateKey
// OCTET STRING, attributes [0] IMPLICIT SET OF Attribute OPTIONAL}. The version is 0 in a new
// object and kept as decoded; the attributes are written exactly when there is one. Not
// created by key; the private-key document answers it for its embedded structure, whose
// attributes are then AttributeDocument objects.
struct IPrivateKeyInfo : IUnknown {
  virtual uint32_t QVX_CALL GetPrivateKeyAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyAlgorithm(IUnknown* algorithm) = 0;
  // Two-pass, as GetEncryptedData. The octets are key material: callers wipe their copies.
  virtual uint32_t QVX_CALL GetPrivateKeyOctets(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyOctets(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetAttributeCount(int32_t* out) = 0;
  // A bad index: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttribute** out) = 0;
  // The attribute that is match n (from 0) of the type text; fewer matches: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL CountAttributesByType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexByType(const char* typeText, int32_t n, int32_t* outIndex) = 0;
  // An element of the set's item type; any other: E_INVALID_ARG.
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearAttributes() = 0;
};

// IID_PRIVATE_KEY_DOCUMENT (and IID_PRIVATE_KEY_DOCUMENT_2), PrivateKeyDocument, key 0x131d:
// a PrivateKeyInfo whose attributes are AttributeDocument objects, and a user value that is
// stored but never encoded. IID_PRIVATE_KEY_INFO gives the embedded IPrivateKeyInfo.
//
// Keys cross this interface as 76-octet buffers (PRIVATE_KEY_SIZE) in stored order with a bit
// count of at most 608; the algorithm carries the DSTU 4145 parameters.
struct IPrivateKeyDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // out: 76 octets, the key from octet 0 and zeros after it; outBitCount is 8 times the
  // number of key octets. A key longer than 76 octets or an algorithm other than the two
  // DSTU 4145 ones: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetPrivateKey(uint8_t* out, int32_t* outBitCount, IDstu4145Params** outParams) = 0;
  // in: 76 octets of which (bitCount + 7) / 8 are stored; bitCount 0 to 608, others answer
  // E_INVALID_ARG and change nothing.
  virtual uint32_t QVX_CALL SetPrivateKey(const uint8_t* in, int32_t bitCount, IDstu4145Params* params) = 0;

  // Attribute shortcuts: get (E_NOT_FOUND when absent, E_BAD_VALUE when the type occurs twice
  // or its attribute holds other than one value), set (adds the attribute when absent,
  // replaces its value otherwise), remove. Sets take any interface of the value.
  virtual uint32_t QVX_CALL GetPrivateKeyIdAttribute(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetPrivateKeyIdAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemovePrivateKeyIdAttribute() = 0;

  virtual uint32_t QVX_CALL GetAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttributeDocument** out) = 0;
  // An id outside the attribute registry: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetAttributeById(uint32_t id, int32_t n, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetAttributeByType(const char* typeText, int32_t n, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountAttributesById(uint32_t id, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL CountAttributesByType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexById(uint32_t id, int32_t n, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindAttributeIndexByType(const char* typeText, int32_t n, int32_t* outIndex) = 0;
  // attribute: an AttributeDocument through any of its interfaces.
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL ClearAttributes() = 0;

  // The map is 76 octets (BIT_MAP_SIZE) with a bit count of at most 608.
  virtual uint32_t QVX_CALL GetBitMapBAttribute(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetBitMapBAttribute(const uint8_t* in, int32_t bitCount) = 0;
  virtual uint32_t QVX_CALL RemoveBitMapBAttribute() = 0;
  virtual uint32_t QVX_CALL GetDomainParametersAttribute(IDomainParameterSet** out) = 0;
  virtual uint32_t QVX_CALL SetDomainParametersAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveDomainParametersAttribute() = 0;
  virtual uint32_t QVX_CALL GetSecondKeyIdAttribute(IKeyIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSecondKeyIdAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSecondKeyIdAttribute() = 0;
  virtual uint32_t QVX_CALL GetSBoxParametersAttribute(ISBoxParameterSet** out) = 0;
  virtual uint32_t QVX_CALL SetSBoxParametersAttribute(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveSBoxParametersAttribute() = 0;

  virtual uint32_t QVX_CALL GetUserValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetUserValue(int32_t value) = 0;
};

}  // namespace qvx

#endif

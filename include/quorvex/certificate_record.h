// The signed certificate record, in slot order (slots 0-2 are IUnknown's). Blobs filled here are
// freed with IModule::FreeBlob.
#ifndef QUORVEX_CERTIFICATE_RECORD_H
#define QUORVEX_CERTIFICATE_RECORD_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_SIGNED_CERTIFICATE_RECORD, SignedCertificateRecord, key 0x1305: a signed record naming one
// certificate by issuer and serial number, with two integers and optionally a second name paired
// with a 32-octet key identifier or with a serial number. The library gives the fields no meaning.
//
//   SEQUENCE { tbsRecord SEQUENCE {
//                certificateId SEQUENCE { issuer Name, serialNumber INTEGER },
//                firstValue INTEGER, secondValue INTEGER,
//                nameAndKeyId [0] EXPLICIT SEQUENCE { name Name, keyId OCTET STRING } OPTIONAL,
//                nameAndSerial [1] EXPLICIT SEQUENCE { name Name, serialNumber INTEGER } OPTIONAL },
//              signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }
//
// Names are UTF-16 text ("CN=...;O=..."): a getter's out null measures, outLength gets the units
// to provide, terminator included. Serial numbers are 20 octets, big-endian two's complement; key
// identifiers 32 octets. The signature is the host's octets stored as plain bits in memory order
// (each octet's bit order is reversed on the wire), not an OCTET STRING inside the bits.
struct ISignedCertificateRecord : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Names the DSTU 4145 algorithm by the key's kind (parameters already there stay) and signs
  // tbsRecord with the host; usePublicRecord 0 hands the host no public record.
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  // Only "1.2.804.2.1.1.1.1.3.1.1" and "1.2.804.2.1.1.1.1.3.1.2" are accepted (else E_BAD_VALUE).
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t reserved, ISigningKey* key) = 0;
  // A serial number that needs more than 20 octets: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetCertificateId(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outSerial) = 0;
  virtual uint32_t QVX_CALL SetCertificateId(const char16_t* issuer, const uint8_t* serial) = 0;
  // Values of more than 4 octets: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetFirstValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetFirstValue(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetSecondValue(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetSecondValue(int32_t value) = 0;
  // Absent: E_NOT_FOUND. A key identifier of more than 32 octets: E_BAD_VALUE; a shorter one
  // fills the start of outKeyId, the rest zero.
  virtual uint32_t QVX_CALL GetNameAndKeyId(char16_t* outName, int32_t* outNameLength, uint8_t* outKeyId) = 0;
  // Marks the pair present before writing it: a refused name leaves it present.
  virtual uint32_t QVX_CALL SetNameAndKeyId(const char16_t* name, const uint8_t* keyId) = 0;
  // Absent from the encoding; the values stay for a later set to overwrite.
  virtual uint32_t QVX_CALL RemoveNameAndKeyId() = 0;
  virtual uint32_t QVX_CALL GetNameAndSerial(char16_t* outName, int32_t* outNameLength, uint8_t* outSerial) = 0;
  virtual uint32_t QVX_CALL SetNameAndSerial(const char16_t* name, const uint8_t* serial) = 0;
  virtual uint32_t QVX_CALL RemoveNameAndSerial() = 0;
  // The private algorithm "1.3.6.1.4.1.99999.1.1.1.4" (parameters stay) and no signature bits.
  virtual uint32_t QVX_CALL MarkUnsigned() = 0;
};

}  // namespace qvx

#endif

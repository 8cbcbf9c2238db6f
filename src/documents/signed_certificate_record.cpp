#include "documents/signed_certificate_record.h"

#include <cstring>

namespace qvx {
namespace {

// A name as text, then a serial number into 20 octets (out null measures the name alone). A
// serial number that needs more than 20 octets: E_INVALID_ARG.
uint32_t NameAndSerialOut(Name& name, IntegerCodec& serial, char16_t* outName, int32_t* outNameLength,
                          uint8_t* outSerial) {
  uint32_t rc = name.GetText(outName, outNameLength);
  if (rc != E_OK) return rc;
  uint32_t length = 0;
  return serial.GetBytes(outSerial, &length, SERIAL_NUMBER_SIZE);
}

uint32_t NameAndSerialIn(Name& name, IntegerCodec& serial, const char16_t* text, const uint8_t* serialIn) {
  uint32_t rc = name.SetText(text);
  return rc != E_OK ? rc : serial.SetBytes(serialIn, SERIAL_NUMBER_SIZE);
}

}  // namespace

uint32_t QVX_CALL SignedCertificateRecord::GetCertificateId(char16_t* outIssuer, int32_t* outIssuerLength,
                                                            uint8_t* outSerial) {
  return NameAndSerialOut(issuer_, serialNumber_, outIssuer, outIssuerLength, outSerial);
}

uint32_t QVX_CALL SignedCertificateRecord::SetCertificateId(const char16_t* issuer, const uint8_t* serial) {
  if (issuer == nullptr || serial == nullptr) return E_INVALID_ARG;
  return NameAndSerialIn(issuer_, serialNumber_, issuer, serial);
}

// The key identifier's length is not reported: it fills the start of the 32 octets, the rest 0.
uint32_t QVX_CALL SignedCertificateRecord::GetNameAndKeyId(char16_t* outName, int32_t* outNameLength,
                                                           uint8_t* outKeyId) {
  if (!IsPresent(nameAndKeyId_.element())) return E_NOT_FOUND;
  uint32_t rc = keyIdName_.GetText(outName, outNameLength);
  if (rc != E_OK) return rc;
  const Octets& id = keyId_.octets();
  if (id.size() > KEY_IDENTIFIER_SIZE) return E_BAD_VALUE;
  if (outKeyId != nullptr) {
    std::memset(outKeyId, 0, KEY_IDENTIFIER_SIZE);
    if (!id.empty()) std::memcpy(outKeyId, id.data(), id.size());
  }
  return E_OK;
}

// The pairs are marked present before their values are written, so a refused name leaves the
// pair present.
uint32_t QVX_CALL SignedCertificateRecord::SetNameAndKeyId(const char16_t* name, const uint8_t* keyId) {
  if (name == nullptr || keyId == nullptr) return E_INVALID_ARG;
  SetPresence(nameAndKeyId_.element(), true);
  uint32_t rc = keyIdName_.SetText(name);
  return rc != E_OK ? rc : keyId_.SetBytes(keyId, KEY_IDENTIFIER_SIZE);
}

uint32_t QVX_CALL SignedCertificateRecord::GetNameAndSerial(char16_t* outName, int32_t* outNameLength,
                                                            uint8_t* outSerial) {
  if (!IsPresent(nameAndSerial_.element())) return E_NOT_FOUND;
  return NameAndSerialOut(serialName_, secondSerial_, outName, outNameLength, outSerial);
}

uint32_t QVX_CALL SignedCertificateRecord::SetNameAndSerial(const char16_t* name, const uint8_t* serial) {
  if (name == nullptr || serial == nullptr) return E_INVALID_ARG;
  SetPresence(nameAndSerial_.element(), true);
  return NameAndSerialIn(serialName_, secondSerial_, name, serial);
}

}  // namespace qvx

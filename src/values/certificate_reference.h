// CertificateReference ::= SEQUENCE { issuer Name, serialNumber INTEGER }
// The issuer moves as name text, the serial number through a 20-octet buffer.
#ifndef QVX_VALUES_CERTIFICATE_REFERENCE_H
#define QVX_VALUES_CERTIFICATE_REFERENCE_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "quorvex/values.h"
#include "x509/name.h"

namespace qvx {

class CertificateReference
    : public Structure<CertificateReference, Interfaces<E_NO_INTERFACE, Answer<ICertificateReference, IID_CERTIFICATE_REFERENCE>>> {
 public:
  CertificateReference() {
    Component(issuer_);
    Component(serialNumber_);
  }

  uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) override { return issuer_.GetText(out, outLength); }
  // A refused text keeps the old issuer.
  uint32_t QVX_CALL SetIssuer(const char16_t* text) override;
  // Right-aligned with sign octets in front; E_INVALID_ARG for a number longer than 20 octets.
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override;
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) override {
    if (in == nullptr) return E_INVALID_ARG;
    return serialNumber_.SetBytes(in, SERIAL_NUMBER_SIZE);
  }

 private:
  Member<Name> issuer_;
  Member<AsnInteger> serialNumber_;
};

}  // namespace qvx

#endif

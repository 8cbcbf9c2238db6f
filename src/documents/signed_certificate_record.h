// The signed certificate record as a host handles it: the record structure, the whole encoding
// in blobs, signing and verification through the one signing path, and the name pairs exchanged
// as text with 20-octet serial numbers and a 32-octet key identifier.
#ifndef QVX_DOCUMENTS_SIGNED_CERTIFICATE_RECORD_H
#define QVX_DOCUMENTS_SIGNED_CERTIFICATE_RECORD_H

#include "documents/signed_document.h"
#include "quorvex/certificate_record.h"
#include "x509/certificate_record.h"

namespace qvx {

class SignedCertificateRecord;
using SignedCertificateRecordInterfaces =
    Interfaces<E_NO_INTERFACE, Answer<ISignedCertificateRecord, IID_SIGNED_CERTIFICATE_RECORD>>;

// Verification accepts only the two algorithm texts signing writes.
class SignedCertificateRecord
    : public SignedDocument<CertificateRecordBase<SignedCertificateRecord, SignedCertificateRecordInterfaces>,
                            signing::Accepted::kShortForms> {
 public:
  uint32_t QVX_CALL GetCertificateId(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outSerial) override;
  uint32_t QVX_CALL SetCertificateId(const char16_t* issuer, const uint8_t* serial) override;
  uint32_t QVX_CALL GetNameAndKeyId(char16_t* outName, int32_t* outNameLength, uint8_t* outKeyId) override;
  uint32_t QVX_CALL SetNameAndKeyId(const char16_t* name, const uint8_t* keyId) override;
  uint32_t QVX_CALL GetNameAndSerial(char16_t* outName, int32_t* outNameLength, uint8_t* outSerial) override;
  uint32_t QVX_CALL SetNameAndSerial(const char16_t* name, const uint8_t* serial) override;
};

}  // namespace qvx

#endif

// What a document adds to its signed structure: the whole encoding in module blobs, signing
// and verification through the one signing path, and the unsigned marker. A signed document
// is its structure base under this mixin:
//
//   class CertificateListDocument
//       : public SignedDocument<CertificateListBase<CertificateListDocument, Interfaces<...>>,
//                               signing::Accepted::kShortForms> { ... };
//
// The slots are those of the document interfaces of these names; an interface without one
// (a certificate cannot be marked unsigned) simply does not reach it.
#ifndef QVX_DOCUMENTS_SIGNED_DOCUMENT_H
#define QVX_DOCUMENTS_SIGNED_DOCUMENT_H

#include "documents/signing.h"
#include "quorvex/documents.h"
#include "x509/x509_support.h"

namespace qvx {

template <class Structure, signing::Accepted kAccepted>
class SignedDocument : public Structure {
 public:
  using Base = Structure;

  uint32_t QVX_CALL GetEncoded(Blob* blob) { return x509::EncodeToBlob(this->element(), blob); }
  // The structure's decode checks apply; octets after the first complete encoding are left alone.
  uint32_t QVX_CALL SetEncoded(const Blob* blob) { return x509::DecodeFromBlob(this->element(), blob); }
  uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
    signing::SignedThrough<Structure> document(this);
    return signing::Sign(document, key, publicRecord, usePublicRecord);
  }
  uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t, ISigningKey* key) {
    signing::SignedThrough<Structure> document(this);
    return signing::Verify(document, kAccepted, key, publicRecord);
  }
  // The private "unsigned" algorithm, named as the structure names any (a new identifier in
  // every position, or the OID of its own identifier), and no signature octets.
  uint32_t QVX_CALL MarkUnsigned() {
    uint32_t rc = this->SetSignatureAlgorithmOid(signing::kUnsignedOid);
    return rc != E_OK ? rc : this->SetSignature(nullptr, 0);
  }

 protected:
  SignedDocument() = default;
};

// The document slots that carry a serial number as exactly 20 octets (big-endian two's
// complement), over the structure's measured GetSerialNumber and SetSerialNumber.
template <class Structure>
class FixedSerialNumber : public Structure {
 public:
  using Structure::GetSerialNumber;
  using Structure::SetSerialNumber;
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    uint32_t length = 0;
    return Structure::GetSerialNumber(out, &length, SERIAL_NUMBER_SIZE);
  }
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) override {
    if (in == nullptr) return E_INVALID_ARG;
    return Structure::SetSerialNumber(in, SERIAL_NUMBER_SIZE);
  }
};

}  // namespace qvx

#endif

// ProtectedKeyContainer ::= SEQUENCE { encryptionAlgorithm AlgorithmIdentifier, encryptedData OCTET STRING }
//
// An element's encoding (in practice a private key) encrypted in place by the host under a
// password, with algorithm 1.3.6.1.4.1.99999.1.1.1.2 whose PasswordProtectionParameters hold
// the two values the host's PasswordEncrypt gave. Plaintext only ever lives in wiped buffers.
#ifndef QVX_DOCUMENTS_PROTECTED_KEY_CONTAINER_H
#define QVX_DOCUMENTS_PROTECTED_KEY_CONTAINER_H

#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/national.h"
#include "quorvex/private_key.h"
#include "x509/x509_support.h"

namespace qvx {

// Passwords: NUL-terminated, at most this many octets.
constexpr uint32_t kMaxPasswordOctets = 63;

class ProtectedKeyContainer
    : public Structure<ProtectedKeyContainer,
                       Interfaces<E_NO_INTERFACE, Answer<IProtectedKeyContainer, IID_PROTECTED_KEY_CONTAINER>>> {
 public:
  ProtectedKeyContainer();

  // The algorithm is read into a new object.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    encryptionAlgorithm_.SetElement(nullptr);
    return DecodeElement(data, available, outConsumed);
  }
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL Protect(IUnknown* element, const char* password) override;
  uint32_t QVX_CALL Unprotect(const char* password, IPrivateKeyDocument** out) override;

 private:
  Member<DeferredElement> encryptionAlgorithm_;
  Member<AsnOctetString> encryptedData_;
};

}  // namespace qvx

#endif

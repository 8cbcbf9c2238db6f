/*
 * Guards signing and key access of a certification request by the algorithm its public key is
 * stored under. Sign checks the request's own key and then hands over to the signing code of the
 * base class. GetPublicKey applies a stricter form of the same checks before it gives out the key
 * and its DSTU 4145 parameters, and SetPublicKey stores both parts, the bits first and the
 * algorithm identifier after them.
 */
#include "documents/certification_request_document.h"

#include <cstring>

#include "documents/signing.h"
#include "national/dstu4145_params.h"
#include "x509/x509_support.h"

namespace qvx {
namespace {

constexpr uint32_t kPublicKeySize = 76;
constexpr uint32_t kMaxPublicKeyBits = kPublicKeySize * 8;

}  // namespace

uint32_t QVX_CALL CertificationRequestDocument::Sign(const uint8_t* publicRecord, int32_t usePublicRecord,
                                                     ISigningKey* key) {
  if (HoldsPlainPublicKey()) return E_BAD_VALUE;
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = GetPublicKeyAlgorithm(algorithm.out());
  if (rc != E_OK) return rc;
  x509::OidText oid;
  // A request whose key algorithm is not yet named may be signed.
  rc = signing::AlgorithmText(algorithm.get(), &oid);
  // There are three outcomes: a named algorithm must be one of the short forms, E_ABSENT goes on
  // to signing, and any other error is returned.
  if (rc == E_OK && !signing::IsAccepted(oid.text, signing::Accepted::kShortForms)) return E_BAD_VALUE;
  if (rc != E_OK && rc != E_ABSENT) return rc;
  return Signed::Sign(publicRecord, usePublicRecord, key);
}

uint32_t QVX_CALL CertificationRequestDocument::GetPublicKey(uint8_t* out, uint32_t* outBitCount,
                                                             IDstu4145Params** outParams) {
  if (out == nullptr || outBitCount == nullptr || outParams == nullptr) return E_INVALID_ARG;
  std::memset(out, 0, kPublicKeySize);
  uint32_t bits = 0;
  // Only the bit count is read here; the octets follow once the size and the algorithm have
  // passed.
  uint32_t rc = Base::GetPublicKey(nullptr, &bits);
  if (rc != E_OK) return rc;
  if (bits > kMaxPublicKeyBits) return E_BAD_VALUE;

  // The algorithm is checked before any key octet is handed out.
  Ref<IAlgorithmIdentifier> algorithm;
  rc = GetPublicKeyAlgorithm(algorithm.out());
  if (rc != E_OK) return rc;
  x509::OidText oid;
  rc = signing::AlgorithmText(algorithm.get(), &oid);
  if (rc != E_OK) return rc;
  // Just the short forms pass, so the octets need no reversal as they do in
  // CertificateDocument::GetPublicKey. Unlike in Sign, an unnamed algorithm has already ended the
  // call above.
  if (!signing::IsAccepted(oid.text, signing::Accepted::kShortForms) || HoldsPlainPublicKey()) return E_BAD_VALUE;
  int32_t hasParameters = 0;
  rc = algorithm->HasParameters(&hasParameters);
  if (rc != E_OK) return rc;
  if (hasParameters == 0) return E_BAD_VALUE;

  rc = Base::GetPublicKey(out, &bits);
  if (rc != E_OK) return rc;
  rc = algorithm->GetParametersAs(&Create<Dstu4145Params>, 0, IID_DSTU4145_PARAMS, reinterpret_cast<void**>(outParams));
  if (rc != E_OK) {
    // The key is already in out at this point, so it is cleared again; outBitCount is written last
    // and keeps the caller's value on every failure.
    std::memset(out, 0, kPublicKeySize);
    return rc;
  }
  *outBitCount = bits;
  return E_OK;
}

uint32_t QVX_CALL CertificationRequestDocument::SetPublicKey(const uint8_t* in, uint32_t bitCount,
                                                             IDstu4145Params* params) {
  // The key comes from a 76-octet buffer.
  if (in == nullptr || params == nullptr || bitCount > kMaxPublicKeyBits) return E_INVALID_ARG;
  Ref<IAlgorithmIdentifier> algorithm;
  // Building the identifier first means that parameters it cannot be made from leave the stored
  // key untouched.
  uint32_t rc = NewDstu4145KeyAlgorithm(params, &algorithm);
  // The request changes only once the new algorithm identifier is complete.
  if (rc == E_OK) rc = Base::SetPublicKey(in, bitCount);
  if (rc == E_OK) rc = SetPublicKeyAlgorithm(algorithm.get());
  return rc;
}

}  // namespace qvx

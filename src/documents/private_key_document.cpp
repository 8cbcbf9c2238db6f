#include "documents/private_key_document.h"

#include <cstring>

#include "documents/signing.h"
#include "national/dstu4145_params.h"

namespace qvx {

// Everything is checked before the key octets reach out, so a failure leaves out all zeros
// (or untouched when the stored key does not fit it).
uint32_t QVX_CALL PrivateKeyDocument::GetPrivateKey(uint8_t* out, int32_t* outBitCount, IDstu4145Params** outParams) {
  if (out == nullptr || outBitCount == nullptr || outParams == nullptr) return E_INVALID_ARG;
  const SecretOctets& key = privateKeyOctets();
  if (key.size() > PRIVATE_KEY_SIZE) return E_BAD_VALUE;
  std::memset(out, 0, PRIVATE_KEY_SIZE);

  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = GetPrivateKeyAlgorithm(algorithm.out());
  if (rc != E_OK) return rc;
  x509::OidText oid;
  rc = signing::AlgorithmText(algorithm.get(), &oid);
  if (rc != E_OK) return rc;
  if (!signing::IsAccepted(oid.text, signing::Accepted::kShortForms)) return E_BAD_VALUE;
  Ref<IDstu4145Params> params;
  rc = algorithm->GetParametersAs(&Create<Dstu4145Params>, 0, IID_DSTU4145_PARAMS, params.out_void());
  if (rc != E_OK) return rc;

  if (!key.empty()) std::memcpy(out, key.data(), key.size());
  *outBitCount = static_cast<int32_t>(key.size() * 8);
  *outParams = params.release();
  return E_OK;
}

// The document changes only once the new algorithm identifier is complete; the key octets
// are taken from in directly, (bitCount + 7) / 8 of them.
uint32_t QVX_CALL PrivateKeyDocument::SetPrivateKey(const uint8_t* in, int32_t bitCount, IDstu4145Params* params) {
  if (in == nullptr || params == nullptr || bitCount < 0 || bitCount > static_cast<int32_t>(PRIVATE_KEY_BITS)) {
    return E_INVALID_ARG;
  }
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = NewDstu4145KeyAlgorithm(params, &algorithm);
  if (rc == E_OK) rc = SetPrivateKeyOctets(in, (static_cast<uint32_t>(bitCount) + 7) / 8);
  if (rc == E_OK) rc = SetPrivateKeyAlgorithm(algorithm.get());
  return rc;
}

}  // namespace qvx

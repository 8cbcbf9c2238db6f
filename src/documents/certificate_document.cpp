/*
 * Reads and writes the certificate's public key together with its DSTU 4145 parameters, and moves
 * the bit map extension as plain octets. The key lives in two places, the key bits and the
 * algorithm identifier that carries the parameters, so both key methods go through the base class
 * for the bits and through the identifier for the rest. The bit map methods wrap the common
 * extension shortcuts: a get unpacks the value object, a set builds one first.
 */
#include "documents/certificate_document.h"

#include <cstring>

#include "asn1/runtime/encapsulation.h"
#include "documents/signing.h"
#include "x509/registry_documents.h"
#include "national/dstu4145_params.h"
#include "x509/x509_support.h"

namespace qvx {
namespace {

// The limit is 76 * 8 = 608 bits. Callers of GetPublicKey must supply all 76 octets, however short
// the key is.
constexpr uint32_t kPublicKeySize = 76;
constexpr uint32_t kMaxPublicKeyBits = kPublicKeySize * 8;

// Keys stored under the longer algorithm forms hold their octets in the other order.
bool HasReversedKey(const char* oid) {
  return std::strcmp(oid, kDstu4145PolynomialLongOid) == 0 || std::strcmp(oid, kDstu4145NormalLongOid) == 0;
}

void Reverse(uint8_t* data, uint32_t length) {
  // j is one past the element to swap, so a length of 0 never enters the loop. With length 5 the
  // pairs 0/4 and 1/3 are swapped and the middle octet stays.
  for (uint32_t i = 0, j = length; i + 1 < j; ++i, --j) {
    uint8_t t = data[i];
    data[i] = data[j - 1];
    data[j - 1] = t;
  }
}

}  // namespace

uint32_t QVX_CALL CertificateDocument::GetPublicKey(uint8_t* out, uint32_t* outBitCount, IDstu4145Params** outParams) {
  if (out == nullptr || outBitCount == nullptr || outParams == nullptr) return E_INVALID_ARG;
  std::memset(out, 0, kPublicKeySize);
  uint32_t bits = 0;
  // The null buffer asks for the bit count alone, so an oversized key is refused before anything
  // is copied into out.
  uint32_t rc = Base::GetPublicKey(nullptr, &bits);
  if (rc != E_OK) return rc;
  if (bits > kMaxPublicKeyBits) return E_BAD_VALUE;
  rc = Base::GetPublicKey(out, &bits);
  if (rc != E_OK) return rc;
  *outBitCount = bits;

  Ref<IAlgorithmIdentifier> algorithm;
  rc = GetPublicKeyAlgorithm(algorithm.out());
  if (rc != E_OK) return rc;
  x509::OidText oid;
  rc = signing::AlgorithmText(algorithm.get(), &oid);
  if (rc != E_OK) return rc;
  if (!signing::IsAccepted(oid.text, signing::Accepted::kAllForms)) return E_BAD_VALUE;
  int32_t hasParameters = 0;
  rc = algorithm->HasParameters(&hasParameters);
  if (rc != E_OK) return rc;
  if (hasParameters == 0) return E_BAD_VALUE;
  rc = algorithm->GetParametersAs(&Create<Dstu4145Params>, 0, IID_DSTU4145_PARAMS, reinterpret_cast<void**>(outParams));
  if (rc != E_OK) return rc;
  // The count is rounded up to whole octets: 257 bits give (257 + 7) / 8 = 33. Only those octets
  // are turned round; the zero fill after them stays at the end.
  if (HasReversedKey(oid.text)) Reverse(out, (bits + 7) / 8);
  return E_OK;
}

uint32_t QVX_CALL CertificateDocument::SetPublicKey(const uint8_t* in, uint32_t bitCount, IDstu4145Params* params) {
  // The key comes from a 76-octet buffer.
  if (in == nullptr || params == nullptr || bitCount > kMaxPublicKeyBits) return E_INVALID_ARG;
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = NewDstu4145KeyAlgorithm(params, &algorithm);
  // The certificate changes only once the new algorithm identifier is complete.
  if (rc == E_OK) rc = Base::SetPublicKey(in, bitCount);
  if (rc == E_OK) rc = SetPublicKeyAlgorithm(algorithm.get());
  return rc;
}

// The bit map shortcut moves the map itself rather than a value object.

uint32_t QVX_CALL CertificateDocument::GetBitMapExtension(uint8_t* out, int32_t* outBitCount) {
  if (out == nullptr || outBitCount == nullptr) return E_INVALID_ARG;
  Ref<IBitMap608> map;
  // The row is plain, so an absent extension gives E_NOT_FOUND and a repeated one E_BAD_VALUE.
  uint32_t rc = shortcuts::Get(extensions(), kCertificateShortcuts[kBitMapExtensionShortcut], map.out());
  return rc != E_OK ? rc : map->GetMap(out, outBitCount);
}

uint32_t QVX_CALL CertificateDocument::SetBitMapExtension(const uint8_t* in, int32_t bitCount) {
  const shortcuts::Row& row = kCertificateShortcuts[kBitMapExtensionShortcut];
  Ref<IElement> value;
  uint32_t valueIid = 0;
  // The value is made and filled apart from the certificate, so a map that SetMap refuses leaves
  // the extension list as it was.
  uint32_t rc = NewExtensionValue(row.extensionId, value.out(), &valueIid);
  if (rc != E_OK) return rc;
  Ref<IBitMap608> map;
  rc = value->QueryInterface(IID_BIT_MAP_608, map.out_void());
  if (rc == E_OK) rc = map->SetMap(in, bitCount);
  return rc != E_OK ? rc : shortcuts::Set(*this, row, map.get());
}

}  // namespace qvx

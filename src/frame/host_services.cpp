/*
 * Forwards library operations to the installed host table and reduces each answer to E_OK or
 * E_HOST_FAILED. SetServices must install the table first; while it is null, the wrappers that
 * call it directly fail without touching their outputs. They check nothing else, so pointers,
 * lengths and buffer sizes are the caller's to get right. Streams run Begin, Update, then End,
 * with the same state passed to each call. Digest, password and key-wrap operations also receive
 * one shared starting vector from here.
 */
#include "frame/host_services.h"

#include "quorvex/result.h"

namespace qvx {
namespace host {
namespace {

// Borrowed: nothing here deletes the table, so it must outlive the calls made through it. It is a
// plain pointer, so replacing it must not overlap calls on other threads.
HostServices* g_services = nullptr;

// Both sides of each pair pass this same array (PasswordEncrypt and PasswordDecrypt, WrapKey and
// UnwrapKey), so a change here could leave earlier output unreadable.
const uint8_t kStartingVector[32] = {};

const uint8_t kDefaultDigestParameters[64] = {
    0xe4, 0xba, 0x49, 0xc2, 0x6d, 0xd8, 0xf0, 0xae, 0x26, 0x3b, 0x81, 0x1c, 0x07, 0x7f, 0x55, 0x93,
    0x75, 0xd8, 0xa1, 0x1d, 0x0a, 0x83, 0x94, 0xf2, 0xee, 0x4f, 0x6c, 0xc7, 0xb6, 0x20, 0x59, 0x3b,
    0x46, 0xbc, 0xa7, 0x01, 0x75, 0x2f, 0x1d, 0xd8, 0x34, 0x6a, 0x89, 0x5e, 0x90, 0xc3, 0xfb, 0xe2,
    0x1d, 0xfb, 0xd4, 0x01, 0x53, 0x7f, 0xa5, 0x49, 0x90, 0x2a, 0x3e, 0xe7, 0x66, 0xb8, 0x82, 0xcc,
};

// Zero is the host's success. Any other answer, say 5, becomes E_HOST_FAILED, and the host's own
// code does not reach the caller.
uint32_t Result(uint32_t hostAnswer) { return hostAnswer == 0 ? E_OK : E_HOST_FAILED; }

}  // namespace

HostServices* Services() { return g_services; }
void SetServices(HostServices* services) { g_services = services; }
const uint8_t* StartingVector() { return kStartingVector; }
const uint8_t* DefaultDigestParameters() { return kDefaultDigestParameters; }

QVX_FOREIGN_CALLS uint32_t Digest(const uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outDigest) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->Digest(data, length, parameters, kStartingVector, outDigest));
}

// Parameters and starting vector enter only here. The later calls carry just the state, so the one
// filled here must reach each DigestUpdate and the final DigestEnd.
QVX_FOREIGN_CALLS uint32_t DigestBegin(const uint8_t* parameters, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DigestBegin(parameters, kStartingVector, state));
}

QVX_FOREIGN_CALLS uint32_t DigestUpdate(const uint8_t* data, uint32_t length, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DigestUpdate(data, length, state));
}

QVX_FOREIGN_CALLS uint32_t DigestEnd(uint8_t* outDigest, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DigestEnd(outDigest, state));
}

// No lengths are passed: outSignature must be the host's whole 152-octet buffer. How much of it is
// in use follows from the key's bit length; 257 bits give 2 * ceil(257 / 8) = 66 octets.
QVX_FOREIGN_CALLS uint32_t Sign(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                                 const uint8_t* publicRecord, uint8_t* outSignature) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->Sign(digest, domain, key, publicRecord, outSignature));
}

// A refused signature and a missing host both come back as E_HOST_FAILED, so the code alone does
// not tell them apart.
QVX_FOREIGN_CALLS uint32_t Verify(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                                   const uint8_t* publicRecord, const uint8_t* signature) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->Verify(digest, domain, key, publicRecord, signature));
}

// The caller must keep out4, outValue and outValueLength with the data, since PasswordDecrypt
// takes them back as value4, value and valueLength.
QVX_FOREIGN_CALLS uint32_t PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* out4,
                                           uint8_t* outValue, int32_t* outValueLength, const char16_t* password) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->PasswordEncrypt(data, length, parameters, kStartingVector, out4, outValue, outValueLength,
                                            password, 0));
}

QVX_FOREIGN_CALLS uint32_t PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                           const uint8_t* value4, const uint8_t* value, int32_t valueLength,
                                           const char16_t* password) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->PasswordDecrypt(data, length, parameters, kStartingVector, value4, value, valueLength,
                                            password, 0));
}

// No key goes in: key and IV come out through outKey and outIv, and DecryptContent needs both
// again.
QVX_FOREIGN_CALLS uint32_t EncryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outKey,
                                          uint8_t* outIv) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->EncryptContent(data, length, parameters, outKey, outIv));
}

QVX_FOREIGN_CALLS uint32_t DecryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                          const uint8_t* key, const uint8_t* iv) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DecryptContent(data, length, parameters, key, iv));
}

// The outputs are what DecryptBegin later takes as key and iv. The constant 1 has no counterpart
// in DecryptBegin or EncryptContent.
QVX_FOREIGN_CALLS uint32_t EncryptBegin(const uint8_t* parameters, uint8_t* outKey, uint8_t* outIv, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->EncryptBegin(parameters, outKey, outIv, 1, state));
}

// Each piece is replaced where it lies, so a caller that still needs the plain octets must copy
// them first.
QVX_FOREIGN_CALLS uint32_t EncryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->EncryptUpdate(data, length, state));
}

QVX_FOREIGN_CALLS uint32_t EncryptEnd(uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->EncryptEnd(state));
}

QVX_FOREIGN_CALLS uint32_t DecryptBegin(const uint8_t* parameters, const uint8_t* key, const uint8_t* iv,
                                        uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DecryptBegin(parameters, key, iv, state));
}

QVX_FOREIGN_CALLS uint32_t DecryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DecryptUpdate(data, length, state));
}

QVX_FOREIGN_CALLS uint32_t DecryptEnd(uint32_t* state) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->DecryptEnd(state));
}

// The wrapped key overwrites cek. outUkm and outWrapValue must be kept with it, because UnwrapKey
// needs both.
QVX_FOREIGN_CALLS uint32_t WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                                   const uint8_t* recipientPublicKey, uint8_t* outUkm,
                                   const uint8_t* agreementParameters, uint8_t* cek, uint32_t cekLength,
                                   uint8_t* outWrapValue) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->WrapKey(domain, key, publicRecord, recipientPublicKey, outUkm, agreementParameters,
                                    kStartingVector, cek, cekLength, outWrapValue));
}

// The roles are mirrored: the recipient passes its own key with the sender's public key, where
// WrapKey took the sender's key and the recipient's public key.
QVX_FOREIGN_CALLS uint32_t UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                                     const uint8_t* senderPublicKey, const uint8_t* ukm,
                                     const uint8_t* agreementParameters, uint8_t* wrappedKey, uint32_t keyLength,
                                     const uint8_t* wrapValue) {
  if (g_services == nullptr) return E_HOST_FAILED;
  return Result(g_services->UnwrapKey(domain, key, publicRecord, senderPublicKey, ukm, agreementParameters,
                                      kStartingVector, wrappedKey, keyLength, wrapValue));
}

// Success is the other way round from Result: an answer of 1 is E_OK here but would be
// E_HOST_FAILED there, so this call must not go through Result.
QVX_FOREIGN_CALLS uint32_t GetStandardCurve(int32_t polynomialBasis, int32_t index, uint8_t* outParams,
                                           uint8_t* outPointAndOrder) {
  ICurveView* view = CurveViewOf(g_services);
  if (view == nullptr) return E_HOST_FAILED;
  return view->GetStandardCurve(polynomialBasis, index, outParams, outPointAndOrder) != 0 ? E_OK : E_HOST_FAILED;
}

void Wipe(void* data, uint32_t length) {
  // Volatile writes are observable behaviour, so they stay even if the buffer is never read again;
  // a plain memset just before a free could be dropped. A length of 0 writes nothing.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (length-- != 0) *p++ = 0;
}

}  // namespace host
}  // namespace qvx

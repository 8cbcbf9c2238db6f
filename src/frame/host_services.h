// The one path through which the library calls the host: every host failure, and a missing
// host, becomes E_HOST_FAILED here.
#ifndef QVX_FRAME_HOST_SERVICES_H
#define QVX_FRAME_HOST_SERVICES_H

#include <stdint.h>

#include "quorvex/host.h"

// Marks a function that calls through a table the host wrote (its services, the curve view,
// a caller's key). Such tables carry no C++ type information, so the sanitizer's dynamic type
// check of virtual calls cannot apply to them.
#if defined(__GNUC__) || defined(__clang__)
#define QVX_FOREIGN_CALLS __attribute__((no_sanitize("vptr")))
#else
#define QVX_FOREIGN_CALLS
#endif

namespace qvx {
namespace host {

HostServices* Services();
void SetServices(HostServices* services);

// 32 zero octets handed to every digest and encryption operation; never written.
const uint8_t* StartingVector();
// The default digest parameters: the GOST R 34.11-94 test box in working form.
const uint8_t* DefaultDigestParameters();

uint32_t Digest(const uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outDigest);
uint32_t DigestBegin(const uint8_t* parameters, uint32_t* state);
uint32_t DigestUpdate(const uint8_t* data, uint32_t length, uint32_t* state);
uint32_t DigestEnd(uint8_t* outDigest, uint32_t* state);
uint32_t Sign(const uint8_t* digest, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
              uint8_t* outSignature);
uint32_t Verify(const uint8_t* digest, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                const uint8_t* signature);
// Password protection with the starting vector; the last argument the host gets is 0.
uint32_t PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* out4, uint8_t* outValue,
                         int32_t* outValueLength, const char16_t* password);
uint32_t PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* parameters, const uint8_t* value4,
                         const uint8_t* value, int32_t valueLength, const char16_t* password);
// Content encryption in place, in one call or as a stream whose state the host owns.
uint32_t EncryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outKey, uint8_t* outIv);
uint32_t DecryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters, const uint8_t* key,
                        const uint8_t* iv);
uint32_t EncryptBegin(const uint8_t* parameters, uint8_t* outKey, uint8_t* outIv, uint32_t* state);
uint32_t EncryptUpdate(uint8_t* data, uint32_t length, uint32_t* state);
uint32_t EncryptEnd(uint32_t* state);
uint32_t DecryptBegin(const uint8_t* parameters, const uint8_t* key, const uint8_t* iv, uint32_t* state);
uint32_t DecryptUpdate(uint8_t* data, uint32_t length, uint32_t* state);
uint32_t DecryptEnd(uint32_t* state);
// Key wrapping by key agreement, in place, with the starting vector.
uint32_t WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                 const uint8_t* recipientPublicKey, uint8_t* outUkm, const uint8_t* agreementParameters, uint8_t* cek,
                 uint32_t cekLength, uint8_t* outWrapValue);
uint32_t UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                   const uint8_t* senderPublicKey, const uint8_t* ukm, const uint8_t* agreementParameters,
                   uint8_t* wrappedKey, uint32_t keyLength, const uint8_t* wrapValue);
// The curve view answers non-zero for success; this answers E_OK or E_HOST_FAILED.
uint32_t GetStandardCurve(int32_t polynomialBasis, int32_t index, uint8_t* outParams, uint8_t* outPointAndOrder);

// Overwrites memory in a way the compiler cannot remove (key records, parameters).
void Wipe(void* data, uint32_t length);

}  // namespace host
}  // namespace qvx

#endif

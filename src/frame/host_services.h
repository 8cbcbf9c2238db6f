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
// The curve view answers non-zero for success; this answers E_OK or E_HOST_FAILED.
uint32_t GetStandardCurve(int32_t polynomialBasis, int32_t index, uint8_t* outParams, uint8_t* outPointAndOrder);

// Overwrites memory in a way the compiler cannot remove (key records, parameters).
void Wipe(void* data, uint32_t length);

}  // namespace host
}  // namespace qvx

#endif

// Interfaces the host implements: its services, their curve view, and the caller's key.
//
// The library calls these tables directly and never adds or releases references on them.
// Every operation answers 0 for success, except ICurveView::GetStandardCurve, which answers
// non-zero for success.
#ifndef QUORVEX_HOST_H
#define QUORVEX_HOST_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"

namespace qvx {

// Handed to IModule::SetHostServices. The object also carries an ICurveView table pointer
// kCurveViewOffset octets after the HostServices pointer.
struct HostServices : IUnknown {
  // Reserved entries hold their place in the table, and their numbers are slot numbers. With
  // IUnknown in slots 0-2, this is slot 3 and PasswordEncrypt is slot 6, at octet 24 with 4-octet
  // pointers. Removing or reordering an entry would send later calls to the wrong host function.
  virtual uint32_t QVX_CALL Reserved3() = 0;
  virtual uint32_t QVX_CALL Reserved4() = 0;
  virtual uint32_t QVX_CALL Reserved5() = 0;
  // The length goes in by value and data is writable, so the result replaces the input at the same
  // length. The caller must keep out4, outValue and its length, because PasswordDecrypt takes them
  // back as value4, value and valueLength.
  virtual uint32_t QVX_CALL PasswordEncrypt(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                            const uint8_t* startingVector, uint8_t* out4, uint8_t* outValue,
                                            int32_t* outValueLength, const char16_t* password,
                                            uint32_t zero) = 0;
  virtual uint32_t QVX_CALL PasswordDecrypt(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                            const uint8_t* startingVector, const uint8_t* value4,
                                            const uint8_t* value, int32_t valueLength, const char16_t* password,
                                            uint32_t zero) = 0;
  virtual uint32_t QVX_CALL Digest(const uint8_t* data, uint32_t length, const uint8_t* parameters,
                                   const uint8_t* startingVector, uint8_t* outDigest) = 0;
  // Splits Digest over several pieces of input. The same state must go through DigestBegin, each
  // DigestUpdate and then DigestEnd, which delivers the digest.
  virtual uint32_t QVX_CALL DigestBegin(const uint8_t* parameters, const uint8_t* startingVector,
                                        uint32_t* state) = 0;
  virtual uint32_t QVX_CALL DigestUpdate(const uint8_t* data, uint32_t length, uint32_t* state) = 0;
  virtual uint32_t QVX_CALL DigestEnd(uint8_t* outDigest, uint32_t* state) = 0;
  virtual uint32_t QVX_CALL Reserved12() = 0;
  // The host supplies the key and iv as outputs, and DecryptContent needs both again. Losing
  // either leaves the caller without an input for decryption.
  virtual uint32_t QVX_CALL EncryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                           uint8_t* outKey, uint8_t* outIv) = 0;
  virtual uint32_t QVX_CALL DecryptContent(uint8_t* data, uint32_t length, const uint8_t* parameters,
                                           const uint8_t* key, const uint8_t* iv) = 0;
  // The key and iv come out here, before any data is passed. EncryptUpdate then works in place on
  // each piece, carrying on through state until EncryptEnd.
  virtual uint32_t QVX_CALL EncryptBegin(const uint8_t* parameters, uint8_t* outKey, uint8_t* outIv,
                                         uint32_t one, uint32_t* state) = 0;
  virtual uint32_t QVX_CALL EncryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) = 0;
  virtual uint32_t QVX_CALL Reserved17() = 0;
  virtual uint32_t QVX_CALL EncryptEnd(uint32_t* state) = 0;
  virtual uint32_t QVX_CALL DecryptBegin(const uint8_t* parameters, const uint8_t* key, const uint8_t* iv,
                                         uint32_t* state) = 0;
  virtual uint32_t QVX_CALL DecryptUpdate(uint8_t* data, uint32_t length, uint32_t* state) = 0;
  virtual uint32_t QVX_CALL Reserved21() = 0;
  virtual uint32_t QVX_CALL DecryptEnd(uint32_t* state) = 0;
  virtual uint32_t QVX_CALL Reserved23() = 0;
  virtual uint32_t QVX_CALL Sign(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                                 const uint8_t* publicRecord, uint8_t* outSignature) = 0;
  // Takes the same first four inputs as Sign, with the signature now read instead of written. Zero
  // means the signature was accepted, so using the answer as a truth value would invert it.
  virtual uint32_t QVX_CALL Verify(const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                                   const uint8_t* publicRecord, const uint8_t* signature) = 0;
  // The cek buffer is both input and output, so copy the plain key first if it is still needed.
  // UnwrapKey needs the wrapped octets, outUkm and outWrapValue, with the sender's public key in
  // place of the recipient's.
  virtual uint32_t QVX_CALL WrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                                    const uint8_t* recipientPublicKey, uint8_t* outUkm,
                                    const uint8_t* agreementParameters, const uint8_t* startingVector,
                                    uint8_t* cek, uint32_t cekLength, uint8_t* outWrapValue) = 0;
  virtual uint32_t QVX_CALL UnwrapKey(const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                                      const uint8_t* senderPublicKey, const uint8_t* ukm,
                                      const uint8_t* agreementParameters, const uint8_t* startingVector,
                                      uint8_t* wrappedKey, uint32_t keyLength, const uint8_t* wrapValue) = 0;
};

// The curve view embedded in the host object. GetStandardCurve answers non-zero on success.
struct ICurveView : IUnknown {
  // Testing this answer like the other operations would take a failure for a curve.
  // IDstu4145Params draws named curves from this view and allows indexes 0-9 for basis 1 and 0-4
  // for basis 0.
  virtual uint32_t QVX_CALL GetStandardCurve(int32_t polynomialBasis, int32_t curveIndex,
                                             uint8_t* outCurveParams, uint8_t* outPointAndOrder) = 0;
};

// The key a caller hands to signing, verification and decryption operations.
struct ISigningKey : IUnknown {
  // No sizes are passed, so each buffer must already have room for its whole record.
  virtual uint32_t QVX_CALL GetCipherRecords(uint8_t* domain, uint8_t* key, uint8_t* cipherParameters,
                                             uint8_t* agreementParameters) = 0;
  // Non-zero kind selects 1.2.804.2.1.1.1.1.3.1.1, zero selects 1.2.804.2.1.1.1.1.3.1.2.
  virtual uint32_t QVX_CALL GetKind(int32_t* outKind) = 0;
  virtual uint32_t QVX_CALL GetKeyRecords(uint8_t* domain, uint8_t* key, uint8_t* hashParameters) = 0;
};

// The curve view of a host object.
inline ICurveView* CurveViewOf(HostServices* host) {
  // The cast to char* makes the offset count octets: 43 * 4 = 172 (0xAC) with 4-octet pointers, 43
  // * 8 = 344 with 8-octet ones. The null test keeps a missing host from turning into a small
  // non-null pointer.
  return host ? reinterpret_cast<ICurveView*>(reinterpret_cast<char*>(host) + kCurveViewOffset) : nullptr;
}

}  // namespace qvx

#endif

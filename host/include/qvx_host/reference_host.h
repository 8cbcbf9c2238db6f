// The reference host: real GOST 34.311-95 digests, DSTU 4145-2002 signatures (polynomial
// basis), GOST 28147-89 content encryption, key wrapping by DSTU 4145 key agreement and
// password protection behind the library's HostServices, and keys behind ISigningKey.
// national.h and pkcs12.h open the national enveloped form and PKCS #12 files.
//
// Record layouts are in records.h. Private keys and public points are handed over as
// little-endian octets, the order the national formats store them in.
#ifndef QVX_HOST_REFERENCE_HOST_H
#define QVX_HOST_REFERENCE_HOST_H

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "quorvex/host.h"
#include "qvx_host/records.h"

namespace qvx_host {

namespace detail {
struct KeyAccess;
}

// A host object as the library expects it: HostServices first, the curve view
// qvx::kCurveViewOffset octets further on. The object owns its digest and cipher streams.
class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Valid until the Host is destroyed; pass it to IModule::SetHostServices.
  qvx::HostServices* services() const;

  // What Verify has answered through services(): the number of calls and the last answer.
  // E_OK is a valid signature; E_BAD_VALUE a signature that does not verify or is not laid out
  // as the key record says; E_INVALID_ARG arguments or records this host cannot use. The
  // library reports every refusal as E_HOST_FAILED: this tells a bad signature from a host
  // that failed, and a verification the library never asked for (calls unchanged). The two
  // numbers are read apart, so they pair up only while one thread uses the host.
  struct VerifyRecord {
    uint32_t calls = 0;
    uint32_t lastAnswer = 0;
  };
  VerifyRecord verifications() const;

 private:
  struct Object;
  Object* object_;
};

// Where a key's curve comes from.
struct CurveChoice {
  // One of the named polynomial-basis curves: basis flag 1, index 0..9.
  static CurveChoice Named(int32_t basis, int32_t index);
  // Records in the library's CurveParams (100 octets) and CurvePointAndOrder (152 octets)
  // layouts; they are read when the key is made, not kept.
  static CurveChoice Explicit(const uint8_t* curveParams, const uint8_t* pointAndOrder);

  bool named = true;
  int32_t basis = 1;
  int32_t index = 0;
  const uint8_t* curveParams = nullptr;
  const uint8_t* pointAndOrder = nullptr;
};

// Which bit length a key writes at offset 152 of its key record.
enum class SignatureWidth {
  kOrderBits,  // bit length of n: 2 x 32 octets on the 257-bit curve (the real layout)
  kFieldBits,  // m: 2 x 33 octets on the 257-bit curve
};

struct KeyOptions {
  // 64 octets of digest parameters (working form) handed out with the key records; null
  // selects the Ukrainian default box, DKE 1.
  const uint8_t* digestParameters = nullptr;
  SignatureWidth width = SignatureWidth::kOrderBits;
  // Non-zero: L itself, overriding width, for verifying a signature of a layout read from a
  // document (8 times the octets of each half). At least n's bit length and at most 608, else
  // the key is refused with E_INVALID_ARG.
  uint32_t bitLength = 0;
};

// A caller's key for signing (private) or verification (public). The library never adds or
// releases references: AddRef and Release do nothing, the owner deletes the key.
class SigningKey final : public qvx::ISigningKey {
 public:
  // d: the private scalar, 1 <= d < n, little-endian. result (optional) gets the code of a
  // failure: E_INVALID_ARG for malformed input, E_BAD_VALUE for values off the curve or out
  // of range, E_NOT_SUPPORTED for curves this host cannot handle.
  static std::unique_ptr<SigningKey> FromPrivate(const CurveChoice& curve, const uint8_t* d, size_t length,
                                                 const KeyOptions& options = KeyOptions(), uint32_t* result = nullptr);
  // A fresh private key: d drawn uniformly from 1..n-1 with the operating system's generator.
  static std::unique_ptr<SigningKey> Generate(const CurveChoice& curve, const KeyOptions& options = KeyOptions(),
                                              uint32_t* result = nullptr);
  // point: the compressed public point as a certificate stores it (ceil(m / 8) octets).
  static std::unique_ptr<SigningKey> FromPublic(const CurveChoice& curve, const uint8_t* point, size_t length,
                                                const KeyOptions& options = KeyOptions(), uint32_t* result = nullptr);
  ~SigningKey();

  // The 76-octet public record of this key.
  uint32_t GetPublicRecord(uint8_t* out) const;

  // A signature value as a document stores it, given with its length: r then s, little-endian,
  // each in length / 2 octets. E_OK when the length is even and at most 152 octets, a half can
  // hold n's bit length, and r and s are non-zero and below n; E_BAD_VALUE for any other value,
  // E_INVALID_ARG for a null one with a length. *componentOctets (optional) gets length / 2, so
  // that a key with KeyOptions::bitLength = 8 * it hands the library the matching key record.
  uint32_t CheckSignatureValue(const uint8_t* signature, size_t length, size_t* componentOctets = nullptr) const;
  // Verifies such a value over a 32-octet digest with this key's public point: E_OK when it
  // verifies, E_BAD_VALUE when its layout is refused as above or it does not verify.
  uint32_t VerifyDigest(const uint8_t* digest, const uint8_t* signature, size_t length) const;

  uint32_t QVX_CALL AddRef() override;
  uint32_t QVX_CALL Release() override;
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override;
  uint32_t QVX_CALL GetCipherRecords(uint8_t* domain, uint8_t* key, uint8_t* cipherParameters,
                                     uint8_t* agreementParameters) override;
  uint32_t QVX_CALL GetKind(int32_t* outKind) override;
  uint32_t QVX_CALL GetKeyRecords(uint8_t* domain, uint8_t* key, uint8_t* hashParameters) override;

  struct State;

 private:
  friend struct detail::KeyAccess;
  explicit SigningKey(State* state);
  State* state_;
};

// The default substitution box of the national PKI (DKE 1) in the library's 64-octet working
// form: the digest parameters keys hand out when their parameters carry no box.
const uint8_t* Dke1WorkingForm();

// The 76-octet public record for a compressed public point on a curve, after checking that
// the point decompresses onto the curve.
uint32_t MakePublicRecord(const CurveChoice& curve, const uint8_t* point, size_t length, uint8_t* out);

}  // namespace qvx_host

#endif

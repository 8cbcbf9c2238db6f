// The one signing and verification path of the library's signed documents.
//
// A signature is the host's DSTU 4145 signature over the 32-octet digest of the to-be-signed
// octets, with the records and digest parameters the caller's key fills. The key's bit
// length L (in its key record) sizes the signature at 2 * ceil(L / 8) octets of the host's
// 152-octet buffer. Key material is wiped before any operation returns.
//
// The building blocks (key records, to-be-signed octets, digest-and-sign) serve documents
// with their own flow; Sign and Verify run the whole flow of a document that signs its own
// to-be-signed part and keeps the algorithm and signature beside it.
#ifndef QVX_DOCUMENTS_SIGNING_H
#define QVX_DOCUMENTS_SIGNING_H

#include <stdint.h>

#include "asn1/runtime/octets.h"
#include "frame/object.h"
#include "quorvex/host.h"
#include "quorvex/types.h"
#include "quorvex/x509.h"
#include "x509/x509_support.h"

namespace qvx {
namespace signing {

// The largest key the 152-octet signature buffer serves: 2 * 76 octets.
constexpr uint32_t kMaxKeyBits = 608;
constexpr uint32_t kMaxSignatureBits = SIGNATURE_BUFFER_SIZE * 8;

// The signature algorithm a key's kind selects: non-zero the polynomial basis, zero the
// optimal normal basis. The key's failure is returned.
uint32_t AlgorithmOfKey(ISigningKey* key, const char** outOid);

// The private algorithm of a document that carries no signature.
constexpr const char kUnsignedOid[] = "1.3.6.1.4.1.99999.1.1.1.4";

// The algorithm texts verification accepts, compared whole.
enum class Accepted {
  kShortForms,  // the two signing writes
  kAllForms,    // those and the two ".1.1" forms
};
bool IsAccepted(const char* oid, Accepted accepted);

// The records GetKeyRecords fills, wiped when they go out of scope.
class KeyRecords {
 public:
  KeyRecords();
  ~KeyRecords();
  KeyRecords(const KeyRecords&) = delete;
  KeyRecords& operator=(const KeyRecords&) = delete;

  // The key's failure is returned; a null key is E_INVALID_ARG.
  uint32_t Load(ISigningKey* key);
  // L, the 32-bit field at offset 152 of the key record (native byte order).
  uint32_t BitLength() const;
  // 2 * ceil(L / 8) octets; E_INVALID_ARG unless 1 <= L <= 608, since a longer signature would
  // not fit the buffer and an empty one is none.
  uint32_t SignatureLength(uint32_t* outOctets) const;

  uint8_t domain[DOMAIN_RECORD_SIZE];
  uint8_t key[KEY_RECORD_SIZE];
  uint8_t hashParameters[PARAMETERS_SIZE];
};

// The records GetCipherRecords fills (decryption and key agreement), wiped likewise.
class CipherRecords {
 public:
  CipherRecords();
  ~CipherRecords();
  CipherRecords(const CipherRecords&) = delete;
  CipherRecords& operator=(const CipherRecords&) = delete;

  uint32_t Load(ISigningKey* key);

  uint8_t domain[DOMAIN_RECORD_SIZE];
  uint8_t key[KEY_RECORD_SIZE];
  uint8_t cipherParameters[PARAMETERS_SIZE];
  uint8_t agreementParameters[PARAMETERS_SIZE];
};

// A digest buffer, wiped when it goes out of scope.
struct WipedDigest {
  WipedDigest() = default;
  WipedDigest(const WipedDigest&) = delete;
  WipedDigest& operator=(const WipedDigest&) = delete;
  ~WipedDigest();
  uint8_t octets[DIGEST_SIZE] = {};
};

// A signature as the host writes it: a zeroed buffer and the octets of it in use.
struct Signature {
  uint8_t octets[SIGNATURE_BUFFER_SIZE] = {};
  uint32_t length = 0;
  uint32_t BitCount() const { return length * 8; }
};

// The octets a two-pass encoder (encode(out or null, outLength)) writes, measured first.
template <class Encode>
uint32_t EncodeToBeSigned(Encode encode, Octets* out) {
  uint32_t length = 0;
  uint32_t rc = encode(static_cast<uint8_t*>(nullptr), &length);
  if (rc != E_OK) return rc;
  if (!out->Resize(length)) return E_NO_MEMORY;
  uint32_t written = 0;
  rc = encode(out->data(), &written);
  if (rc == E_OK && written != length) rc = E_BAD_VALUE;
  if (rc != E_OK) out->Clear();
  return rc;
}
// An element's whole encoding.
uint32_t EncodeToBeSigned(IElement* element, Octets* out);

// Host digest of data with the key's digest parameters.
uint32_t DigestOf(const uint8_t* data, uint32_t length, const KeyRecords& records, uint8_t outDigest[DIGEST_SIZE]);

// Host signature of a digest: signature is zeroed, filled by the host, and sized from L
// (which is checked before the host is called). publicRecord may be null.
uint32_t SignDigest(const uint8_t digest[DIGEST_SIZE], const KeyRecords& records, const uint8_t* publicRecord,
                    Signature* signature);
// Digest then sign.
uint32_t SignOctets(const uint8_t* data, uint32_t length, const KeyRecords& records, const uint8_t* publicRecord,
                    Signature* signature);

// Host verification: E_OK when the host accepts the signature (a 152-octet buffer).
uint32_t VerifyDigest(const uint8_t digest[DIGEST_SIZE], const KeyRecords& records, const uint8_t* publicRecord,
                      const uint8_t signature[SIGNATURE_BUFFER_SIZE]);
uint32_t VerifyOctets(const uint8_t* data, uint32_t length, const KeyRecords& records, const uint8_t* publicRecord,
                      const uint8_t signature[SIGNATURE_BUFFER_SIZE]);

// What a self-signed-part document hands the whole flow.
class SignedParts {
 public:
  // Writes the signature algorithm (without parameters) wherever the format names it.
  virtual uint32_t SetSignatureAlgorithm(const char* oid) = 0;
  // The signature algorithm's OID text.
  virtual uint32_t GetSignatureAlgorithm(x509::OidText* out) = 0;
  // Two-pass: the octets the signature covers.
  virtual uint32_t EncodeToBeSigned(uint8_t* out, uint32_t* outLength) = 0;
  // Two-pass: the signature value as octets (out null measures); bit counts as stored.
  virtual uint32_t GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t SetSignature(const uint8_t* data, uint32_t bitCount) = 0;

 protected:
  ~SignedParts() = default;
};

// A new AlgorithmIdentifier naming oid, without parameters.
uint32_t NewAlgorithm(const char* oid, Ref<IAlgorithmIdentifier>* out);
// The OID text of an algorithm identifier; one that is not set answers E_ABSENT.
uint32_t AlgorithmText(IAlgorithmIdentifier* algorithm, x509::OidText* out);

// The flow over a signed structure's operations: EncodeTbs, GetSignatureAlgorithm (an
// AlgorithmIdentifier), SetSignatureAlgorithmOid (its holder's way of naming the algorithm)
// and Get/SetSignature.
template <class I>
class SignedThrough : public SignedParts {
 public:
  explicit SignedThrough(I* document) : document_(document) {}

  uint32_t SetSignatureAlgorithm(const char* oid) override { return document_->SetSignatureAlgorithmOid(oid); }
  uint32_t GetSignatureAlgorithm(x509::OidText* out) override {
    Ref<IAlgorithmIdentifier> algorithm;
    uint32_t rc = document_->GetSignatureAlgorithm(algorithm.out());
    return rc != E_OK ? rc : AlgorithmText(algorithm.get(), out);
  }
  uint32_t EncodeToBeSigned(uint8_t* out, uint32_t* outLength) override { return document_->EncodeTbs(out, outLength); }
  uint32_t GetSignature(uint8_t* out, uint32_t* outBitCount) override { return document_->GetSignature(out, outBitCount); }
  uint32_t SetSignature(const uint8_t* data, uint32_t bitCount) override {
    return document_->SetSignature(data, bitCount);
  }

 private:
  I* document_;
};

// The flow for structures whose signature algorithm is not among the signed octets: the
// algorithm it names is held back and written only together with the signature, so a signing
// the key or the host refuses leaves the structure as it was.
class AlgorithmWithSignature final : public SignedParts {
 public:
  explicit AlgorithmWithSignature(SignedParts& parts) : parts_(parts) {}

  uint32_t SetSignatureAlgorithm(const char* oid) override {
    pending_ = oid;
    return E_OK;
  }
  uint32_t GetSignatureAlgorithm(x509::OidText* out) override { return parts_.GetSignatureAlgorithm(out); }
  uint32_t EncodeToBeSigned(uint8_t* out, uint32_t* outLength) override { return parts_.EncodeToBeSigned(out, outLength); }
  uint32_t GetSignature(uint8_t* out, uint32_t* outBitCount) override { return parts_.GetSignature(out, outBitCount); }
  uint32_t SetSignature(const uint8_t* data, uint32_t bitCount) override {
    if (pending_ == nullptr) return E_INVALID_ARG;
    uint32_t rc = parts_.SetSignature(data, bitCount);
    return rc != E_OK ? rc : parts_.SetSignatureAlgorithm(pending_);
  }

 private:
  SignedParts& parts_;
  const char* pending_ = nullptr;
};

// GetKind, the algorithm, the key records and L, the to-be-signed octets, host digest and
// signature, the signature value. usePublicRecord false hands the host null.
uint32_t Sign(SignedParts& document, ISigningKey* key, const uint8_t* publicRecord, int32_t usePublicRecord);
// The algorithm check (E_BAD_VALUE before anything else is asked), the key records, the
// signature into a zeroed buffer (over 1216 bits: E_BAD_VALUE), the to-be-signed octets,
// host digest and verification.
uint32_t Verify(SignedParts& document, Accepted accepted, ISigningKey* key, const uint8_t* publicRecord);

}  // namespace signing
}  // namespace qvx

#endif

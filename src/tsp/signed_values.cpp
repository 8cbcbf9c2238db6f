/*
 * Signs and verifies two DER values that carry their own signature, and reads and writes the
 * issuer and numbers they refer to. Each value hands its algorithm holder, its signature and an
 * encoder callback to the free functions Sign and Verify as a Parts; ValueParts adapts that to the
 * shared signing path, which calls back for the octets to sign. One value takes those octets from
 * the caller for the length of a call, while the other encodes its own tbs component.
 */
#include "tsp/signed_values.h"

#include <cstring>
#include <utility>

#include "documents/signing.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {
namespace signed_values {
namespace {

// A signed value as the signing path sees it.
class ValueParts final : public signing::SignedParts {
 public:
  explicit ValueParts(const Parts& parts) : parts_(parts) {}

  // The holder is touched last, so a failure to build the identifier or to get its element view
  // leaves the previous algorithm in place.
  uint32_t SetSignatureAlgorithm(const char* oid) override {
    Ref<IAlgorithmIdentifier> algorithm;
    uint32_t rc = signing::NewAlgorithm(oid, &algorithm);
    Ref<IElement> element;
    if (rc == E_OK) rc = x509::ElementOf(algorithm.get(), &element);
    if (rc == E_OK) parts_.algorithm.SetElement(element.get());
    return rc;
  }
  uint32_t GetSignatureAlgorithm(x509::OidText* out) override {
    Ref<IAlgorithmIdentifier> algorithm;
    uint32_t rc = parts_.algorithm.QueryInterface(IID_ALGORITHM_IDENTIFIER, algorithm.out_void());
    return rc != E_OK ? rc : signing::AlgorithmText(algorithm.get(), out);
  }
  uint32_t EncodeToBeSigned(uint8_t* out, uint32_t* outLength) override {
    return parts_.encode(parts_.self, out, outLength);
  }
  // Lengths here count bits, not octets: a 64-octet signature is 512.
  uint32_t GetSignature(uint8_t* out, uint32_t* outBitCount) override { return parts_.signature.GetBits(out, outBitCount); }
  uint32_t SetSignature(const uint8_t* data, uint32_t bitCount) override { return parts_.signature.SetBits(data, bitCount); }

 private:
  // Held by reference, so the Parts must outlive this adapter. The temporary made in SignEncoded
  // or VerifyEncoded lives until the whole call returns.
  const Parts& parts_;
};

}  // namespace

uint32_t Sign(const Parts& parts, const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
  // The algorithm is written only together with the signature: a refused signing changes nothing.
  ValueParts value(parts);
  signing::AlgorithmWithSignature committed(value);
  return signing::Sign(committed, key, publicRecord, usePublicRecord);
}

uint32_t Verify(const Parts& parts, const uint8_t* publicRecord, ISigningKey* key) {
  ValueParts value(parts);
  return signing::Verify(value, signing::Accepted::kShortForms, key, publicRecord);
}

}  // namespace signed_values

namespace {

// A name text tried on a scratch name first: Name drops its old attributes before it reads a
// text, and a refused text must change nothing.
uint32_t CheckNameText(const char16_t* text) {
  if (text == nullptr) return E_INVALID_ARG;
  Ref<IElement> scratch;
  uint32_t rc = CreateElement(&Create<Name>, scratch.out());
  return rc != E_OK ? rc : static_cast<Name*>(scratch.get())->SetText(text);
}

// A number read as 20 octets when out is given.
uint32_t ReadSerial(IntegerCodec& number, uint8_t* out) {
  // A null out means the caller does not want this number, which counts as success.
  if (out == nullptr) return E_OK;
  uint32_t length = 0;
  return number.GetBytes(out, &length, SERIAL_NUMBER_SIZE);
}

}  // namespace

// SignedCertificateReference.

uint32_t QVX_CALL SignedCertificateReference::Sign(const uint8_t* data, uint32_t length, const uint8_t* publicRecord,
                                                   int32_t usePublicRecord, ISigningKey* key) {
  // Null data is accepted only with length 0, which stands for an empty run of octets.
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  // The caller's buffer is borrowed, not copied: EncodeSigned reads it back when the signing path
  // asks. One object can therefore serve only one Sign or Verify at a time.
  signed_ = data;
  signedLength_ = length;
  uint32_t rc = SignEncoded(publicRecord, usePublicRecord, key);
  // Cleared on failure as well as success, so no pointer to the caller's buffer outlives the call.
  signed_ = nullptr;
  signedLength_ = 0;
  return rc;
}

uint32_t QVX_CALL SignedCertificateReference::Verify(const uint8_t* data, uint32_t length, const uint8_t* publicRecord,
                                                     int32_t, ISigningKey* key) {
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  signed_ = data;
  signedLength_ = length;
  uint32_t rc = VerifyEncoded(publicRecord, key);
  signed_ = nullptr;
  signedLength_ = 0;
  return rc;
}

uint32_t SignedCertificateReference::EncodeSigned(uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  *outLength = signedLength_;
  // The incoming *outLength is not read, so out must have room for the length an earlier pass with
  // null out reported: for 32 octets, the first pass answers 32 and the second copies 32. The zero
  // test keeps a null signed_ away from memcpy.
  if (out != nullptr && signedLength_ != 0) std::memcpy(out, signed_, signedLength_);
  return E_OK;
}

uint32_t QVX_CALL SignedCertificateReference::GetReference(char16_t* outIssuer, int32_t* outIssuerLength,
                                                           uint8_t* outSerial) {
  if (outIssuerLength == nullptr) return E_INVALID_ARG;
  uint32_t rc = issuer_.GetText(outIssuer, outIssuerLength);
  return rc != E_OK ? rc : ReadSerial(serialNumber_, outSerial);
}

uint32_t QVX_CALL SignedCertificateReference::SetReference(const char16_t* issuer, const uint8_t* serial) {
  // Tested before the issuer is changed. The serial must point at SERIAL_NUMBER_SIZE readable
  // octets, since no length comes with it.
  if (serial == nullptr) return E_INVALID_ARG;
  uint32_t rc = CheckNameText(issuer);
  if (rc == E_OK) rc = issuer_.SetText(issuer);
  return rc != E_OK ? rc : serialNumber_.SetBytes(serial, SERIAL_NUMBER_SIZE);
}

uint32_t QVX_CALL SignedCertificateReference::GetEncoded(Blob* blob) { return x509::EncodeToBlob(element(), blob); }

uint32_t QVX_CALL SignedCertificateReference::SetEncoded(const Blob* blob) { return x509::DecodeFromBlob(element(), blob); }

// SignedTimeReference.

uint32_t QVX_CALL SignedTimeReference::GetEncoded(Blob* blob) { return x509::EncodeToBlob(element(), blob); }

uint32_t QVX_CALL SignedTimeReference::SetEncoded(const Blob* blob) { return x509::DecodeFromBlob(element(), blob); }

uint32_t QVX_CALL SignedTimeReference::GetReference(char16_t* outIssuer, int32_t* outIssuerLength, uint8_t* outNumber1,
                                                    uint8_t* outNumber2) {
  if (outIssuerLength == nullptr) return E_INVALID_ARG;
  // The reference is optional and starts absent; until one is set or decoded, the outputs stay
  // untouched.
  if (!IsPresent(reference_.element())) return E_NOT_FOUND;
  uint32_t rc = issuer_.GetText(outIssuer, outIssuerLength);
  if (rc == E_OK) rc = ReadSerial(number1_, outNumber1);
  return rc != E_OK ? rc : ReadSerial(number2_, outNumber2);
}

uint32_t QVX_CALL SignedTimeReference::SetReference(const char16_t* issuer, const uint8_t* number1,
                                                    const uint8_t* number2) {
  if (number1 == nullptr || number2 == nullptr) return E_INVALID_ARG;
  uint32_t rc = CheckNameText(issuer);
  if (rc == E_OK) rc = issuer_.SetText(issuer);
  if (rc == E_OK) rc = number1_.SetBytes(number1, SERIAL_NUMBER_SIZE);
  if (rc == E_OK) rc = number2_.SetBytes(number2, SERIAL_NUMBER_SIZE);
  // Marked present only after all three components are stored, so a failed first SetReference
  // leaves the reference absent. It lies inside tbs, so a signature made earlier does not cover
  // the change.
  if (rc == E_OK) SetPresence(reference_.element(), true);
  return rc;
}

}  // namespace qvx

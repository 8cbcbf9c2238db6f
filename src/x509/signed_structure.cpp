/*
 * Checks and creates the algorithm identifiers that signed structures hold, and codes BIT STRING
 * values that carry either an inner OCTET STRING or plain bits. DecodeValue chooses the reading
 * and records it in plain_ and form_; EncodeValue and GetBits follow that record until SetBits
 * replaces it.
 */
#include "x509/signed_structure.h"

#include <cstring>
#include <utility>

#include "asn1/runtime/tlv.h"
#include "x509/x509_support.h"

namespace qvx {

uint32_t AlgorithmElementOf(IUnknown* algorithm, Ref<IElement>* out) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(algorithm, &element);
  if (rc != E_OK) return rc;
  TagWord tag = 0;
  if (x509::InstanceOf<AlgorithmIdentifier>(element.get()) == nullptr || element->GetTag(&tag) != E_OK || tag != 0) {
    return E_INVALID_ARG;
  }
  *out = std::move(element);
  return E_OK;
}

uint32_t NewAlgorithmIdentifier(const char* oid, Ref<IAlgorithmIdentifier>* out) {
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = CreateAndQuery(&Create<AlgorithmIdentifier>, IID_ALGORITHM_IDENTIFIER, algorithm.out_void());
  if (rc == E_OK) rc = algorithm->SetAlgorithm(oid);
  if (rc == E_OK) *out = std::move(algorithm);
  return rc;
}

uint32_t OctetsOrBits::EncodeValue(uint8_t* out, uint32_t* outLength) {
  if (plain_) {
    uint32_t total = 0;
    if (!AddLength(1, bits_.size(), &total)) return E_NO_MEMORY;
    *outLength = total;
    if (out != nullptr) {
      out[0] = unusedBits_;
      if (!bits_.empty()) std::memcpy(out + 1, bits_.data(), bits_.size());
    }
    return E_OK;
  }
  // Only an empty value in the kNoOctets form falls through; its content is the single octet 00.
  if (!octets().empty() || form_ == EmptyForm::kEmptyOctetString) return OctetsBitStringCodec::EncodeValue(out, outLength);
  *outLength = 1;
  if (out != nullptr) out[0] = 0x00;
  return E_OK;
}

uint32_t OctetsOrBits::DecodeValue(const uint8_t* data, uint32_t length) {
  plain_ = false;
  bits_.Clear();
  uint32_t rc = OctetsBitStringCodec::DecodeValue(data, length);
  if (rc == E_OK) {
    // The content 00 has length 1, while 00 04 00, an empty OCTET STRING, has length 3.
    form_ = length == 1 ? EmptyForm::kNoOctets : EmptyForm::kEmptyOctetString;
    return E_OK;
  }
  // Running out of memory says nothing about the content, so it must not lead to the plain
  // reading.
  if (rc == E_NO_MEMORY) return rc;
  // Not an OCTET STRING inside: plain bits, if they are a well-formed BIT STRING content.
  if (length < 2 || data[0] >= 8 || length - 1 > kMaxWholeBitOctets) return rc;
  if (!bits_.Assign(data + 1, length - 1)) return E_NO_MEMORY;
  unusedBits_ = data[0];
  plain_ = true;
  return E_OK;
}

uint32_t QVX_CALL OctetsOrBits::GetBits(uint8_t* out, uint32_t* outBitCount) {
  if (!plain_) return AsnOctetsBitString::GetBits(out, outBitCount);
  // Plain bits hold at least one octet and at most 7 unused bits, so the subtraction cannot wrap:
  // 2 octets with 3 unused bits give 16 - 3 = 13.
  if (outBitCount == nullptr) return E_INVALID_ARG;
  *outBitCount = bits_.size() * 8 - unusedBits_;
  if (out != nullptr) std::memcpy(out, bits_.data(), bits_.size());
  return E_OK;
}

uint32_t QVX_CALL OctetsOrBits::SetBits(const uint8_t* data, uint32_t bitCount) {
  uint32_t rc = AsnOctetsBitString::SetBits(data, bitCount);
  // The plain bits are dropped only once the new value is accepted.
  if (rc == E_OK) {
    form_ = ownForm_;
    plain_ = false;
    bits_.Clear();
  }
  return rc;
}

}  // namespace qvx

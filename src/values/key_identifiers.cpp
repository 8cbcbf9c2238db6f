/*
 * Moves key identifiers through fixed 32-octet buffers for both the authority and the subject
 * form. The authority form keeps its identifier as the selected alternative of a choice, while the
 * subject form is itself the octet string.
 */
#include "values/key_identifiers.h"

#include <cstring>

#include "asn1/types/asn_integer.h"
#include "values/value_support.h"

namespace qvx {

AuthorityKeyIdentifier::AuthorityKeyIdentifier() {
  Component(keyIdentifier_);
  Component(serialNumber_, 0, kAbsent);
  // Registering both taggings lets either encoding be decoded. A constructor cannot return a code,
  // so a failure is thrown.
  if (keyIdentifier_.AddAlternativeKind(&Create<AsnOctetString>, ImplicitTag(0)) != E_OK ||
      keyIdentifier_.AddAlternativeKind(&Create<AsnOctetString>, ExplicitTag(0)) != E_OK ||
      serialNumber_.AddAlternativeKind(&Create<AsnInteger>, ImplicitTag(2)) != E_OK ||
      serialNumber_.AddAlternativeKind(&Create<AsnInteger>, ExplicitTag(2)) != E_OK) {
    throw QvxException{E_NO_MEMORY};
  }
}

uint32_t QVX_CALL AuthorityKeyIdentifier::GetKeyIdentifier(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  OctetStringCodec* identifier = x509::InstanceOf<AsnOctetString>(keyIdentifier_.Selection());
  if (identifier == nullptr) return E_ABSENT;
  const Octets& octets = identifier->octets();
  if (octets.size() > KEY_IDENTIFIER_SIZE) return E_BAD_VALUE;
  // The length is not reported, so the rest is zeroed: a 20-octet identifier fills out[0] to
  // out[19] and leaves 12 zeros.
  std::memset(out, 0, KEY_IDENTIFIER_SIZE);
  if (!octets.empty()) std::memcpy(out, octets.data(), octets.size());
  return E_OK;
}

uint32_t QVX_CALL AuthorityKeyIdentifier::SetKeyIdentifier(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  Ref<IElement> identifier;
  uint32_t rc = CreateElement(&Create<AsnOctetString>, identifier.out());
  // All 32 octets are stored, including any zero padding from an earlier read.
  if (rc == E_OK) rc = x509::InstanceOf<AsnOctetString>(identifier.get())->SetBytes(in, KEY_IDENTIFIER_SIZE);
  // The tag is set before Select so that the element matches the implicit alternative.
  if (rc == E_OK) rc = identifier->SetTag(ImplicitTag(0));
  return rc == E_OK ? keyIdentifier_.Select(identifier.get()) : rc;
}

uint32_t QVX_CALL SubjectKeyIdentifier::GetKeyIdentifier(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  // Never set: a decoded identifier has 1 to 32 octets.
  if (octets().empty()) return E_ABSENT;
  if (octets().size() > KEY_IDENTIFIER_SIZE) return E_BAD_VALUE;
  std::memset(out, 0, KEY_IDENTIFIER_SIZE);
  std::memcpy(out, octets().data(), octets().size());
  return E_OK;
}

}  // namespace qvx

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] KeyIdentifier,
//                                       authorityCertSerialNumber [2] INTEGER OPTIONAL }
// SubjectKeyIdentifier ::= OCTET STRING (SIZE (1..32))
// Both hand the identifier out through the same 32-octet interface.
#ifndef QVX_VALUES_KEY_IDENTIFIERS_H
#define QVX_VALUES_KEY_IDENTIFIERS_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/values.h"

namespace qvx {

// Each component accepts its tag IMPLICIT and EXPLICIT; the library writes [0] IMPLICIT.
// authorityCertIssuer [1] has no place, so an identifier carrying it does not decode.
class AuthorityKeyIdentifier
    : public Structure<AuthorityKeyIdentifier, Interfaces<E_NO_INTERFACE, Answer<IKeyIdentifier, IID_KEY_IDENTIFIER>>> {
 public:
  AuthorityKeyIdentifier();

  uint32_t QVX_CALL GetKeyIdentifier(uint8_t* out) override;
  uint32_t QVX_CALL SetKeyIdentifier(const uint8_t* in) override;

 private:
  Member<AsnChoice> keyIdentifier_;
  Member<AsnChoice> serialNumber_;
};

class SubjectKeyIdentifier
    : public Object<SubjectKeyIdentifier, OctetStringCodec,
                    Interfaces<E_NO_INTERFACE, Answer<IKeyIdentifier, IID_KEY_IDENTIFIER>>> {
 public:
  SubjectKeyIdentifier() {
    SetMinSize(1);
    SetMaxSize(KEY_IDENTIFIER_SIZE);
  }

  uint32_t QVX_CALL GetKeyIdentifier(uint8_t* out) override;
  uint32_t QVX_CALL SetKeyIdentifier(const uint8_t* in) override {
    if (in == nullptr) return E_INVALID_ARG;
    return SetBytes(in, KEY_IDENTIFIER_SIZE);
  }
};

}  // namespace qvx

#endif

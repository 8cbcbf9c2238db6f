// The private parameter structures of the national algorithms:
//
//   DomainParameterSet ::= SEQUENCE {
//     curve SEQUENCE {
//       f  SEQUENCE { m INTEGER, polynomial CHOICE { trinomial INTEGER, pentanomial Pentanomial } },
//       a  INTEGER, b OCTET STRING (SIZE (0..76)), n INTEGER, bp OCTET STRING (SIZE (0..76)) },
//     sBox1 OCTET STRING (SIZE (64)), sBox2 OCTET STRING (SIZE (64)) }
//   SBoxParameterSet ::= SEQUENCE { sBox OCTET STRING (SIZE (64)), value8 OCTET STRING (SIZE (8)),
//                                   value32 OCTET STRING (SIZE (32)) }
//   Octets8Parameters ::= SEQUENCE { OCTET STRING (SIZE (8)) }
//   PasswordProtectionParameters ::= SEQUENCE { OCTET STRING (SIZE (4)), OCTET STRING (SIZE (0..7)) }
//
// The curve differs from ECBinary: the polynomial is mandatory, b and bp are stored most
// significant octet first, and the pentanomial's (k, j, l) are the record's (k1, k2, k3).
// Boxes are stored in wire form and cross the interfaces in working form.
#ifndef QVX_NATIONAL_PARAMETER_SETS_H
#define QVX_NATIONAL_PARAMETER_SETS_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "quorvex/national.h"
#include "quorvex/x509.h"

namespace qvx {

// The private algorithms whose parameters these structures are: password protection (and key
// wrapping in enveloped messages), and the content encryption of enveloped messages.
constexpr const char kPasswordProtectionOid[] = "1.3.6.1.4.1.99999.1.1.1.2";
constexpr const char kContentEncryptionOid[] = "1.3.6.1.4.1.99999.1.1.1.3";

constexpr uint32_t kOctets8Size = 8;
constexpr uint32_t kProtectionValue4Size = 4;
constexpr uint32_t kProtectionValueMaxSize = 7;

// An OCTET STRING of these structures that refuses to encode outside its bounds, so that a
// structure never set does not write values no decode would take back.
class BoundedOctets : public AsnOctetString {
 public:
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override {
    if (!Admits(octets().size())) return E_SIZE_CONSTRAINT;
    return AsnOctetString::EncodeValue(out, outLength);
  }
};

class DomainParameterSet
    : public Structure<DomainParameterSet,
                       Interfaces<E_NO_INTERFACE, Answer<IDomainParameterSet, IID_DOMAIN_PARAMETER_SET>>> {
 public:
  DomainParameterSet();

  uint32_t QVX_CALL GetParameterSet(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder, uint8_t* outSBox1,
                                    uint8_t* outSBox2) override;
  uint32_t QVX_CALL SetParameterSet(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                    const uint8_t* sBox1, const uint8_t* sBox2) override;

 private:
  uint32_t ReadPolynomial(CurveParams* out);

  Member<AsnSequence> curve_;
  Member<AsnSequence> f_;
  Member<AsnInteger> m_;
  Member<AsnChoice> polynomial_;
  Member<AsnInteger> a_;
  Member<AsnOctetString> b_;
  Member<AsnInteger> n_;
  Member<AsnOctetString> bp_;
  Member<BoundedOctets> sBox1_;
  Member<BoundedOctets> sBox2_;
};

class SBoxParameterSet
    : public Structure<SBoxParameterSet, Interfaces<E_NO_INTERFACE, Answer<ISBoxParameterSet, IID_SBOX_PARAMETER_SET>>> {
 public:
  SBoxParameterSet();

  uint32_t QVX_CALL GetValues(uint8_t* outSBox, uint8_t* out8, uint8_t* out32) override;
  uint32_t QVX_CALL SetValues(const uint8_t* sBox, const uint8_t* in8, const uint8_t* in32) override;

 private:
  Member<BoundedOctets> sBox_;
  Member<BoundedOctets> value8_;
  Member<BoundedOctets> value32_;
};

class Octets8Parameters
    : public Structure<Octets8Parameters, Interfaces<E_NO_INTERFACE, Answer<IOctets8Parameters, IID_OCTETS8_PARAMETERS>>> {
 public:
  Octets8Parameters();

  uint32_t QVX_CALL GetOctets8(uint8_t* out) override;
  uint32_t QVX_CALL SetOctets8(const uint8_t* in) override;

 private:
  Member<BoundedOctets> value_;
};

class PasswordProtectionParameters
    : public Structure<PasswordProtectionParameters,
                       Interfaces<E_NO_INTERFACE,
                                  Answer<IPasswordProtectionParameters, IID_PASSWORD_PROTECTION_PARAMETERS>>> {
 public:
  PasswordProtectionParameters();

  uint32_t QVX_CALL GetParameterValues(uint8_t* out4, uint8_t* outValue, uint32_t* outLength) override;
  uint32_t QVX_CALL SetParameterValues(const uint8_t* in4, const uint8_t* value, uint32_t length) override;

 private:
  Member<BoundedOctets> value4_;
  Member<BoundedOctets> value_;
};

// An AlgorithmIdentifier naming oid with parameters (any interface of them), made whole before
// it is handed out.
uint32_t NewAlgorithmWithParameters(const char* oid, IUnknown* parameters, Ref<IAlgorithmIdentifier>* out);

}  // namespace qvx

#endif

// Interfaces of the national algorithm structures, in slot order (slots 0-2 are IUnknown's).
//
// Substitution boxes cross this interface in the 64-octet working form (four groups of 16
// octets; octet j of group g holds entry j of row 2g+1 in its low nibble and of row 2g+2 in
// its high nibble); the encoding holds them in wire form.
#ifndef QUORVEX_NATIONAL_H
#define QUORVEX_NATIONAL_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_PENTANOMIAL: the exponents k > j > l of t^m + t^k + t^j + t^l + 1.
struct IPentanomial : IUnknown {
  virtual uint32_t QVX_CALL GetExponents(int32_t* outK, int32_t* outJ, int32_t* outL) = 0;
  virtual uint32_t QVX_CALL SetExponents(int32_t k, int32_t j, int32_t l) = 0;
};

// IID_EC_BINARY: a curve over GF(2^m) given explicitly.
struct IECBinary : IUnknown {
  // 1 when the field has a basis polynomial, 0 for an optimal normal basis.
  virtual uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder) = 0;
  virtual uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder) = 0;
};

// IID_DSTU4145_PARAMS: a named or explicit curve with an optional substitution box (dke).
// A null dke means no box is wanted or given; a read without a stored box gives the default.
struct IDstu4145Params : IUnknown {
  virtual uint32_t QVX_CALL IsNamedCurve(int32_t* out) = 0;
  virtual uint32_t QVX_CALL IsPolynomialBasis(int32_t* out) = 0;
  // A named curve comes from the host's curve view.
  virtual uint32_t QVX_CALL GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder,
                                     uint8_t* outDke) = 0;
  virtual uint32_t QVX_CALL GetNamedCurve(int32_t* outBasis, int32_t* outIndex, uint8_t* outDke) = 0;
  virtual uint32_t QVX_CALL SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                     const uint8_t* dke) = 0;
  // basis 1: polynomial, curves 0-9; basis 0: optimal normal, curves 0-4.
  virtual uint32_t QVX_CALL SetNamedCurve(int32_t basis, int32_t index, const uint8_t* dke) = 0;
};

// Getters of the parameter structures below answer E_ABSENT and write nothing while the
// structure holds no complete value (nothing set or decoded yet).

// IID_DOMAIN_PARAMETER_SET, DomainParameterSet, key 0x1311 (attribute 1.3.6.1.4.1.99999.1.1.2.2,
// extension 1.3.6.1.4.1.99999.1.1.3.1): a curve over GF(2^m) in polynomial basis and two
// substitution boxes. The encoding holds b and the base point most significant octet first;
// the records hold them least significant first, (m + 7) / 8 octets of them.
struct IDomainParameterSet : IUnknown {
  // form 2; a trinomial gives k1 and zeros; boxes in working form. A degree outside 1..608, or
  // a stored b, point or order that does not fit (m + 7) / 8 octets (76 for the order):
  // E_BAD_VALUE, nothing written. A null box pointer skips that box.
  virtual uint32_t QVX_CALL GetParameterSet(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder,
                                            uint8_t* outSBox1, uint8_t* outSBox2) = 0;
  // m 1..608 (E_INVALID_ARG otherwise, nothing changed). Two or more non-zero exponents write
  // the pentanomial (k, j, l) = (k1, k2, k3); fewer the trinomial of the first non-zero one (0
  // when all are 0). Both boxes are needed, in working form.
  virtual uint32_t QVX_CALL SetParameterSet(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                            const uint8_t* sBox1, const uint8_t* sBox2) = 0;
};

// IID_SBOX_PARAMETER_SET, SBoxParameterSet, key 0x131e (attribute 1.3.6.1.4.1.99999.1.1.2.6):
// a substitution box with an 8-octet and a 32-octet value.
struct ISBoxParameterSet : IUnknown {
  // The box in working form (64 octets), then 8 and 32 octets.
  virtual uint32_t QVX_CALL GetValues(uint8_t* outSBox, uint8_t* out8, uint8_t* out32) = 0;
  virtual uint32_t QVX_CALL SetValues(const uint8_t* sBox, const uint8_t* in8, const uint8_t* in32) = 0;
};

// IID_OCTETS8_PARAMETERS: SEQUENCE { OCTET STRING (SIZE (8)) }, the parameters of the content
// encryption algorithm 1.3.6.1.4.1.99999.1.1.1.3 (the initialisation value). No factory key.
struct IOctets8Parameters : IUnknown {
  virtual uint32_t QVX_CALL GetOctets8(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetOctets8(const uint8_t* in) = 0;
};

// IID_PASSWORD_PROTECTION_PARAMETERS: SEQUENCE { OCTET STRING (SIZE (4)), OCTET STRING (SIZE
// (0..7)) }, the parameters of 1.3.6.1.4.1.99999.1.1.1.2 (password protection and key wrapping).
// No factory key.
struct IPasswordProtectionParameters : IUnknown {
  // The 4 octets into out4; the second value's length into outLength and, when outValue is
  // given, its octets (at most 7).
  virtual uint32_t QVX_CALL GetParameterValues(uint8_t* out4, uint8_t* outValue, uint32_t* outLength) = 0;
  // A second value longer than 7 octets: E_SIZE_CONSTRAINT, nothing changed.
  virtual uint32_t QVX_CALL SetParameterValues(const uint8_t* in4, const uint8_t* value, uint32_t length) = 0;
};

struct IPrivateKeyDocument;

// IID_PROTECTED_KEY_CONTAINER, ProtectedKeyContainer, key 0x1312: SEQUENCE {
// encryptionAlgorithm AlgorithmIdentifier, encryptedData OCTET STRING }, an element's encoding
// encrypted in place by the host's PasswordEncrypt under a password, with the default
// substitution box. Blobs filled here are freed with IModule::FreeBlob.
//
// Passwords are NUL-terminated 8-bit text in the system code page, at most 63 octets: a null
// or longer one is E_INVALID_ARG. The host is handed them as UTF-16 text.
struct IProtectedKeyContainer : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // Octets after the first complete encoding are ignored.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Encrypts the element's encoding (any interface of it; in practice a private-key
  // document). The container changes only once the host has answered and the new algorithm
  // is complete; a host failure is E_HOST_FAILED.
  virtual uint32_t QVX_CALL Protect(IUnknown* element, const char* password) = 0;
  // A private-key document decoded from the decrypted octets. *out is null unless E_OK. An
  // algorithm other than 1.3.6.1.4.1.99999.1.1.1.2: E_BAD_VALUE before the host is asked; a
  // password the host refuses: E_HOST_FAILED; octets that are not one whole private key
  // (another password with a host that cannot tell): the decode's code.
  virtual uint32_t QVX_CALL Unprotect(const char* password, IPrivateKeyDocument** out) = 0;
};

}  // namespace qvx

#endif

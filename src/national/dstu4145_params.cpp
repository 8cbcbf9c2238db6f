/*
 * Translates DSTU 4145 domain parameters between their ASN.1 elements and the flat curve records
 * callers work with. A Dstu4145Params holds either the OID of a named curve or an explicit
 * ECBinary, plus an optional packed substitution box. Reads of a named curve fetch its numbers
 * from the host, while an explicit curve is unpacked from its own elements. Setters build a new
 * curve or OID object first and select it only once it is filled, then write the box. An absent
 * box stands for the default one on reading.
 */
#include "national/dstu4145_params.h"

#include <cstring>

#include "asn1/types/asn_object_identifier.h"
#include "frame/host_services.h"
#include "national/parameter_sets.h"

namespace qvx {

namespace sbox {

// Each 16-octet group holds two rows of 16 nibbles, the first row in octets 0 to 7 and the second
// in 8 to 15, high nibble first. A working octet pairs the entries at one position, second row in
// the high nibble. With w[0] = A9 and w[8] = D6, o[0] becomes DA and o[1] becomes 69.
void WireToWorking(const uint8_t wire[SBOX_SIZE], uint8_t working[SBOX_SIZE]) {
  for (int g = 0; g < 4; ++g) {
    uint8_t w[16];
    std::memcpy(w, wire + 16 * g, 16);  // the two buffers may be one
    uint8_t* o = working + 16 * g;
    for (int j = 0; j < 8; ++j) {
      o[2 * j] = static_cast<uint8_t>((w[j + 8] & 0xF0) | (w[j] >> 4));
      o[2 * j + 1] = static_cast<uint8_t>((w[j + 8] << 4) | (w[j] & 0x0F));
    }
  }
}

// The exact inverse of WireToWorking: o[0] = DA and o[1] = 69 give back w[0] = A9 and w[8] = D6.
// Each group is copied first here too, so converting in place works.
void WorkingToWire(const uint8_t working[SBOX_SIZE], uint8_t wire[SBOX_SIZE]) {
  for (int g = 0; g < 4; ++g) {
    uint8_t o[16];
    std::memcpy(o, working + 16 * g, 16);
    uint8_t* w = wire + 16 * g;
    for (int k = 0; k < 8; ++k) {
      w[k] = static_cast<uint8_t>((o[2 * k] << 4) | (o[2 * k + 1] & 0x0F));
      w[k + 8] = static_cast<uint8_t>((o[2 * k] & 0xF0) | (o[2 * k + 1] >> 4));
    }
  }
}

// This is the same box the host uses as its default digest parameters, already in working order.
const uint8_t* Default() { return host::DefaultDigestParameters(); }

}  // namespace sbox

namespace {

// Named curves: one of these prefixes and a single digit.
constexpr char kPolynomialCurvePrefix[] = "1.2.804.2.1.1.1.1.3.1.1.2.";
constexpr char kNormalCurvePrefix[] = "1.2.804.2.1.1.1.1.3.1.2.2.";
constexpr size_t kPrefixLength = sizeof(kPolynomialCurvePrefix) - 1;
// Parsing and formatting use one length for both prefixes, so they must stay equally long.
static_assert(sizeof(kNormalCurvePrefix) - 1 == kPrefixLength, "both prefixes are 26 characters");
// The index is written as one digit, so a count above 10 could not be expressed in these OIDs.
constexpr int32_t kPolynomialCurves = 10;
constexpr int32_t kNormalCurves = 5;

// Any non-zero basis means polynomial, zero means normal.
int32_t CurveCount(int32_t basis) { return basis != 0 ? kPolynomialCurves : kNormalCurves; }

// Counts of the non-zero basis exponents.
int32_t NonZero(const CurveParams& p) { return (p.k1 != 0) + (p.k2 != 0) + (p.k3 != 0); }

template <class T>
uint32_t NewObject(Ref<T>* out) {
  IElement* element = nullptr;
  uint32_t rc = CreateElement(&Create<T>, &element);
  if (rc != E_OK) return rc;
  // The downcast is valid because Create<T> has just made this very object.
  out->reset(static_cast<T*>(element));
  return E_OK;
}

}  // namespace

// Accepts exactly 27 characters, the prefix and one digit. The polynomial prefix followed by 9
// gives basis 1 and index 9; the normal prefix followed by 5 is refused, as its indexes run from 0
// to 4. The outputs are written only on success.
bool ParseNamedCurveOid(const char* text, int32_t* outBasis, int32_t* outIndex) {
  if (text == nullptr || std::strlen(text) != kPrefixLength + 1) return false;
  int32_t basis = 0;
  if (std::memcmp(text, kPolynomialCurvePrefix, kPrefixLength) == 0) {
    basis = 1;
  } else if (std::memcmp(text, kNormalCurvePrefix, kPrefixLength) != 0) {
    return false;
  }
  int32_t index = text[kPrefixLength] - '0';
  if (index < 0 || index >= CurveCount(basis)) return false;
  *outBasis = basis;
  *outIndex = index;
  return true;
}

bool FormatNamedCurveOid(int32_t basis, int32_t index, char* out) {
  // The unsigned comparison also catches negative indexes: -1 becomes 4294967295 and is refused.
  if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(CurveCount(basis))) return false;
  std::memcpy(out, basis != 0 ? kPolynomialCurvePrefix : kNormalCurvePrefix, kPrefixLength);
  out[kPrefixLength] = static_cast<char>('0' + index);
  // out must hold 28 characters: 26 of prefix, the digit and the terminator.
  out[kPrefixLength + 1] = '\0';
  return true;
}

// Pentanomial.

uint32_t QVX_CALL Pentanomial::GetExponents(int32_t* outK, int32_t* outJ, int32_t* outL) {
  uint32_t rc = k_.GetValue(outK);
  if (rc == E_OK) rc = j_.GetValue(outJ);
  if (rc == E_OK) rc = l_.GetValue(outL);
  return rc;
}

// A failure part-way leaves the earlier exponents set. SetPolynomial is not harmed by this, as it
// fills a new object and drops it on failure.
uint32_t QVX_CALL Pentanomial::SetExponents(int32_t k, int32_t j, int32_t l) {
  uint32_t rc = k_.SetValue(k);
  if (rc == E_OK) rc = j_.SetValue(j);
  if (rc == E_OK) rc = l_.SetValue(l);
  return rc;
}

// ECBinary.

ECBinary::ECBinary() {
  // m and the polynomial are nested in f, and the polynomial starts out absent, which is how a
  // normal basis is represented.
  Component(f_);
  ComponentOf(f_, m_);
  ComponentOf(f_, polynomial_, 0, kAbsent);
  Component(a_);
  Component(b_);
  Component(n_);
  Component(bp_);
  // A constructor cannot return a code, so a failed registration is thrown.
  if (polynomial_.AddAlternativeKind(&Create<AsnInteger>, 0) != E_OK ||
      polynomial_.AddAlternativeKind(&Create<Pentanomial>, 0) != E_OK) {
    throw QvxException{E_NO_MEMORY};
  }
  // 76 octets are 608 bits, the same size as the b and point fields in the caller's records.
  b_.SetMaxSize(76);
  bp_.SetMaxSize(76);
}

uint32_t QVX_CALL ECBinary::IsPolynomialBasis(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = HasPolynomial() ? 1 : 0;
  return E_OK;
}

uint32_t ECBinary::GetPolynomial(CurveParams* out) {
  // Clearing first means a normal basis returns success with all three exponents zero, the form
  // SetPolynomial reads as a normal basis.
  out->k1 = out->k2 = out->k3 = 0;
  if (!HasPolynomial()) return E_OK;
  IElement* selection = polynomial_.Selection();
  if (selection == nullptr) return E_ABSENT;
  Ref<IPentanomial> pentanomial;
  if (selection->QueryInterface(IID_PENTANOMIAL, pentanomial.out_void()) == E_OK) {
    // The order is reversed on purpose: the first exponent of the element is k3 in the record and
    // the last is k1. SetPolynomial reverses it the same way.
    return pentanomial->GetExponents(&out->k3, &out->k2, &out->k1);
  }
  Ref<IInteger> trinomial;
  uint32_t rc = selection->QueryInterface(IID_INTEGER, trinomial.out_void());
  // A trinomial has a single middle exponent, reported in k1 with k2 and k3 left zero.
  return rc != E_OK ? rc : trinomial->GetValue(&out->k1);
}

uint32_t QVX_CALL ECBinary::GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder) {
  if (outParams == nullptr || outPointAndOrder == nullptr) return E_INVALID_ARG;
  uint32_t rc = m_.GetValue(&outParams->m);
  if (rc == E_OK) rc = a_.GetValue(&outParams->a);
  if (rc != E_OK) return rc;
  // Whoever reads the records sizes field elements by m: a degree they cannot hold is refused.
  if (outParams->m <= 0 || outParams->m > kMaxFieldDegree) return E_BAD_VALUE;
  // b and bp are bounded to 76 octets whenever they are set or decoded.
  std::memset(outParams->b, 0, sizeof(outParams->b));
  if (b_.octets().size() > sizeof(outParams->b)) return E_SIZE_CONSTRAINT;
  if (!b_.octets().empty()) std::memcpy(outParams->b, b_.octets().data(), b_.octets().size());
  rc = GetPolynomial(outParams);
  if (rc != E_OK) return rc;
  outParams->form = 2;

  std::memset(outPointAndOrder->point, 0, sizeof(outPointAndOrder->point));
  if (bp_.octets().size() > sizeof(outPointAndOrder->point)) return E_SIZE_CONSTRAINT;
  if (!bp_.octets().empty()) std::memcpy(outPointAndOrder->point, bp_.octets().data(), bp_.octets().size());

  // n right-aligned with its sign octets in front, then least significant octet first. The
  // one leading 00 that keeps a 76-octet order non-negative is not part of its magnitude.
  uint8_t* order = outPointAndOrder->order;
  const Octets& n = n_.octets();
  // A 76-octet order with its top bit set is stored as 77 octets, one more than the record holds,
  // so GetBytes is bypassed and the leading 00 skipped.
  if (n.size() == sizeof(outPointAndOrder->order) + 1 && n.data()[0] == 0x00) {
    std::memcpy(order, n.data() + 1, sizeof(outPointAndOrder->order));
  } else {
    uint32_t length = 0;
    rc = n_.GetBytes(order, &length, sizeof(outPointAndOrder->order));
    if (rc != E_OK) return rc;
  }
  // Swaps from both ends towards the middle, so a value ending in 01 02 starts with 02 01
  // afterwards.
  for (uint32_t i = 0, j = sizeof(outPointAndOrder->order) - 1; i < j; ++i, --j) {
    uint8_t t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  return E_OK;
}

uint32_t ECBinary::SetPolynomial(const CurveParams& params) {
  int32_t nonZero = NonZero(params);
  // No exponents at all means a normal basis, so the optional polynomial is marked absent.
  if (nonZero == 0) {
    SetPresence(polynomial_.element(), false);
    return E_OK;
  }
  uint32_t rc = E_OK;
  if (nonZero >= 2) {
    Ref<Pentanomial> pentanomial;
    rc = NewObject(&pentanomial);
    if (rc == E_OK) rc = pentanomial->SetExponents(params.k3, params.k2, params.k1);
    if (rc == E_OK) rc = polynomial_.Select(pentanomial->element());
  } else {
    Ref<AsnInteger> trinomial;
    rc = NewObject(&trinomial);
    // The single exponent is accepted in whichever field it was given, but GetPolynomial will
    // return it in k1.
    if (rc == E_OK) rc = trinomial->SetValue(params.k1 != 0 ? params.k1 : params.k2 != 0 ? params.k2 : params.k3);
    if (rc == E_OK) rc = polynomial_.Select(trinomial->element());
  }
  // Marked present only after a selection succeeded, because GetPolynomial answers E_ABSENT for a
  // present polynomial without one.
  if (rc == E_OK) SetPresence(polynomial_.element(), true);
  return rc;
}

uint32_t QVX_CALL ECBinary::SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder) {
  if (params == nullptr || pointAndOrder == nullptr) return E_INVALID_ARG;
  // The degree sizes every field element read from the 76-octet records.
  if (params->m <= 0 || params->m > kMaxFieldDegree) return E_INVALID_ARG;
  // Rounds the degree up to whole octets: m = 163 gives 170 / 8 = 21. Record octets beyond this
  // length are ignored.
  const uint32_t length = static_cast<uint32_t>(params->m + 7) / 8;

  // The elements are written one by one, so an error can leave this curve partly changed.
  // Dstu4145Params::SetCurve avoids exposing that by selecting the curve only after success.
  uint32_t rc = a_.SetValue(params->a);
  if (rc == E_OK) rc = b_.SetBytes(params->b, length);
  if (rc == E_OK) rc = m_.SetValue(params->m);
  if (rc == E_OK) rc = SetPolynomial(*params);
  if (rc == E_OK) rc = bp_.SetBytes(pointAndOrder->point, length);
  if (rc != E_OK) return rc;

  // n is unsigned: a leading 00 keeps a set top bit from reading as a negative INTEGER
  // (SetBytes drops it again when it is redundant).
  uint8_t order[sizeof(pointAndOrder->order) + 1];
  order[0] = 0x00;
  // The record has the least significant octet first and the INTEGER the most significant, so with
  // a length of 21 order[1] takes record octet 20.
  for (uint32_t i = 0; i < length; ++i) order[1 + i] = pointAndOrder->order[length - 1 - i];
  return n_.SetBytes(order, length + 1);
}

// Dstu4145Params.

Dstu4145Params::Dstu4145Params() {
  // The named curve OID is registered first and ECBinary second; the comparisons with kNamedCurve
  // and kExplicitCurve depend on this order.
  Component(definition_);
  Component(dke_, 0, kAbsent);
  if (definition_.AddAlternativeKind(&Create<AsnObjectIdentifier>, 0) != E_OK ||
      definition_.AddAlternativeKind(&Create<ECBinary>, 0) != E_OK) {
    throw QvxException{E_NO_MEMORY};
  }
  // Equal minimum and maximum make SBOX_SIZE the only accepted length.
  dke_.SetMinSize(SBOX_SIZE);
  dke_.SetMaxSize(SBOX_SIZE);
}

uint32_t Dstu4145Params::NamedCurve(int32_t* outBasis, int32_t* outIndex) {
  IElement* selection = definition_.Selection();
  if (selection == nullptr) return E_ABSENT;
  Ref<IObjectIdentifier> oid;
  uint32_t rc = selection->QueryInterface(IID_OBJECT_IDENTIFIER, oid.out_void());
  if (rc != E_OK) return rc;
  char text[ObjectIdentifierCodec::kMaxText + 2];
  uint32_t length = 0;
  // The first call has no buffer and only asks for the length, which is checked before the text is
  // written to the stack.
  rc = oid->GetText(nullptr, &length);
  if (rc != E_OK) return rc;
  if (length > sizeof(text)) return E_BAD_VALUE;
  rc = oid->GetText(text, &length);
  if (rc != E_OK) return rc;
  // A well-formed OID that names none of the known curves is a bad value, not an absent one.
  return ParseNamedCurveOid(text, outBasis, outIndex) ? E_OK : E_BAD_VALUE;
}

// Returns null for a named curve and for no selection alike; callers then go on to NamedCurve,
// which tells the two apart. The pointer carries no reference of its own and must not be released.
IECBinary* Dstu4145Params::ExplicitCurve() {
  IElement* selection = definition_.Selection();
  if (selection == nullptr || definition_.SelectedAlternative() != kExplicitCurve) return nullptr;
  return static_cast<ECBinary*>(selection);
}

uint32_t Dstu4145Params::ReadDke(uint8_t* outDke) {
  // A null outDke means the caller does not want the box.
  if (outDke == nullptr) return E_OK;
  if (!IsPresent(dke_.element())) {
    // The default needs no conversion, unlike a stored box, which is in wire order.
    std::memcpy(outDke, sbox::Default(), SBOX_SIZE);
    return E_OK;
  }
  if (dke_.octets().size() != SBOX_SIZE) return E_SIZE_CONSTRAINT;
  sbox::WireToWorking(dke_.octets().data(), outDke);
  return E_OK;
}

// Null removes the box, after which ReadDke returns the default again.
uint32_t Dstu4145Params::WriteDke(const uint8_t* dke) {
  if (dke == nullptr) {
    SetPresence(dke_.element(), false);
    return E_OK;
  }
  uint8_t wire[SBOX_SIZE];
  sbox::WorkingToWire(dke, wire);
  uint32_t rc = dke_.SetBytes(wire, SBOX_SIZE);
  // Present only once it holds a box: an empty dke would not encode within its bounds.
  SetPresence(dke_.element(), rc == E_OK);
  return rc;
}

uint32_t QVX_CALL Dstu4145Params::IsNamedCurve(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  if (definition_.Selection() == nullptr) return E_ABSENT;
  *out = definition_.SelectedAlternative() == kNamedCurve ? 1 : 0;
  return E_OK;
}

uint32_t QVX_CALL Dstu4145Params::IsPolynomialBasis(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  // An explicit curve answers from the presence of its polynomial; a named one from the prefix of
  // its OID.
  if (IECBinary* curve = ExplicitCurve()) return curve->IsPolynomialBasis(out);
  int32_t basis = 0, index = 0;
  uint32_t rc = NamedCurve(&basis, &index);
  if (rc == E_OK) *out = basis;
  return rc;
}

uint32_t QVX_CALL Dstu4145Params::GetCurve(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder,
                                           uint8_t* outDke) {
  if (outParams == nullptr || outPointAndOrder == nullptr) return E_INVALID_ARG;
  uint32_t rc = E_OK;
  if (IECBinary* curve = ExplicitCurve()) {
    rc = curve->GetCurve(outParams, outPointAndOrder);
  } else {
    int32_t basis = 0, index = 0;
    rc = NamedCurve(&basis, &index);
    if (rc == E_OK) {
      // The host fills both records as raw octets, so their layout must match what it writes.
      rc = host::GetStandardCurve(basis, index, reinterpret_cast<uint8_t*>(outParams),
                                  reinterpret_cast<uint8_t*>(outPointAndOrder));
    }
  }
  return rc != E_OK ? rc : ReadDke(outDke);
}

uint32_t QVX_CALL Dstu4145Params::GetNamedCurve(int32_t* outBasis, int32_t* outIndex, uint8_t* outDke) {
  if (outBasis == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  // Local variables keep the caller's outputs untouched when the selection is not a known named
  // curve.
  int32_t basis = 0, index = 0;
  uint32_t rc = NamedCurve(&basis, &index);
  if (rc != E_OK) return rc;
  *outBasis = basis;
  *outIndex = index;
  return ReadDke(outDke);
}

uint32_t QVX_CALL Dstu4145Params::SetCurve(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                           const uint8_t* dke) {
  Ref<ECBinary> curve;
  uint32_t rc = NewObject(&curve);
  if (rc == E_OK) rc = curve->SetCurve(params, pointAndOrder);
  // The old definition is replaced only after the new curve has accepted all its values, so bad
  // parameters leave the present one in place.
  if (rc == E_OK) rc = definition_.Select(curve->element());
  return rc != E_OK ? rc : WriteDke(dke);
}

uint32_t QVX_CALL Dstu4145Params::SetNamedCurve(int32_t basis, int32_t index, const uint8_t* dke) {
  // Room for the 26-character prefix, one digit and the terminator.
  char text[kPrefixLength + 2];
  if (!FormatNamedCurveOid(basis, index, text)) return E_INVALID_ARG;
  Ref<AsnObjectIdentifier> oid;
  uint32_t rc = NewObject(&oid);
  if (rc == E_OK) rc = oid->SetText(text);
  if (rc == E_OK) rc = definition_.Select(oid->element());
  return rc != E_OK ? rc : WriteDke(dke);
}

// The algorithm OID depends on the basis, so the parameters must already hold a curve; without one
// the error from IsPolynomialBasis is returned.
uint32_t NewDstu4145KeyAlgorithm(IDstu4145Params* params, Ref<IAlgorithmIdentifier>* out) {
  if (params == nullptr) return E_INVALID_ARG;
  int32_t polynomial = 0;
  uint32_t rc = params->IsPolynomialBasis(&polynomial);
  if (rc != E_OK) return rc;
  return NewAlgorithmWithParameters(polynomial != 0 ? kDstu4145PolynomialOid : kDstu4145NormalOid, params, out);
}

}  // namespace qvx

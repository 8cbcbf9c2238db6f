/*
 * Moves domain parameters, S-boxes and short octet values between caller-supplied buffers and the
 * ASN.1 members of four parameter structures. The constructors register the members and fix their
 * size bounds. Setters check their arguments before storing and stop at the first member that
 * refuses its value; getters check the stored sizes before copying out, so a structure that was
 * never filled answers E_ABSENT. S-boxes pass through the sbox conversions in both directions, and
 * curve octets through a pair of reversing helpers. A last function wraps such a structure in an
 * algorithm identifier.
 */
#include "national/parameter_sets.h"

#include <cstring>
#include <utility>

#include "national/dstu4145_params.h"
#include "x509/signed_structure.h"
#include "x509/x509_support.h"

namespace qvx {
namespace {

// Goes together with kMaxFieldDegree: degree 608 needs exactly 76 octets, so a degree that passes
// that check cannot overrun a record.
constexpr uint32_t kRecordOctets = 76;

// Octets stored most significant first into a record least significant first: the value lands
// right-aligned whatever its length (at most the record's), the rest of the record is zero.
void ToRecord(const Octets& stored, uint8_t* record) {
  std::memset(record, 0, kRecordOctets);
  const uint8_t* p = stored.data();
  // Stored 01 02 becomes 02 01 00 ... 00 in the record; an empty string leaves it all zero.
  for (uint32_t i = 0, n = stored.size(); i < n; ++i) record[i] = p[n - 1 - i];
}

// The first length octets of a record, least significant first, turned around.
void FromRecord(const uint8_t* record, uint32_t length, uint8_t* out) {
  // With length 3, the record octets 0A 0B 0C come out as 0C 0B 0A; whatever the record holds
  // beyond length is ignored.
  for (uint32_t i = 0; i < length; ++i) out[i] = record[length - 1 - i];
}

// Must hold before WireToWorking is given the octets, because that conversion takes a whole box
// and no length.
bool HoldsBox(const AsnOctetString& box) { return box.octets().size() == SBOX_SIZE; }

uint32_t StoreBox(AsnOctetString& box, const uint8_t* working) {
  uint8_t wire[SBOX_SIZE];
  sbox::WorkingToWire(working, wire);
  return box.SetBytes(wire, SBOX_SIZE);
}

// The downcast holds because the factory passed to CreateElement is the one for T itself. On
// failure out is left as it was.
template <class T>
uint32_t NewElement(Ref<T>* out) {
  IElement* element = nullptr;
  uint32_t rc = CreateElement(&Create<T>, &element);
  if (rc == E_OK) out->reset(static_cast<T*>(element));
  return rc;
}

void ExactSize(AsnOctetString& octets, int32_t size) {
  octets.SetMinSize(size);
  octets.SetMaxSize(size);
}

}  // namespace

// DomainParameterSet.

DomainParameterSet::DomainParameterSet() {
  // The calls follow the SEQUENCE order of the ASN.1 definition, with each parent registered ahead
  // of its own components. Encoding order matters in a SEQUENCE, so keep the two in step.
  Component(curve_);
  ComponentOf(curve_, f_);
  ComponentOf(f_, m_);
  ComponentOf(f_, polynomial_);
  ComponentOf(curve_, a_);
  ComponentOf(curve_, b_);
  ComponentOf(curve_, n_);
  ComponentOf(curve_, bp_);
  Component(sBox1_);
  Component(sBox2_);
  // A constructor has no result code to return, so a failure to add either alternative is thrown.
  if (polynomial_.AddAlternativeKind(&Create<AsnInteger>, 0) != E_OK ||
      polynomial_.AddAlternativeKind(&Create<Pentanomial>, 0) != E_OK) {
    throw QvxException{E_NO_MEMORY};
  }
  b_.SetMaxSize(kRecordOctets);
  bp_.SetMaxSize(kRecordOctets);
  ExactSize(sBox1_, SBOX_SIZE);
  ExactSize(sBox2_, SBOX_SIZE);
}

// A trinomial fills only k1, so the caller must pass a record whose k2 and k3 are already zero.
// The pentanomial interface is tried first, and anything else has to answer as an integer.
uint32_t DomainParameterSet::ReadPolynomial(CurveParams* out) {
  IElement* selection = polynomial_.Selection();
  if (selection == nullptr) return E_ABSENT;
  Ref<IPentanomial> pentanomial;
  Ref<IInteger> trinomial;
  uint32_t rc = E_OK;
  if (selection->QueryInterface(IID_PENTANOMIAL, pentanomial.out_void()) == E_OK) {
    rc = pentanomial->GetExponents(&out->k1, &out->k2, &out->k3);
  } else {
    rc = selection->QueryInterface(IID_INTEGER, trinomial.out_void());
    if (rc == E_OK) rc = trinomial->GetValue(&out->k1);
  }
  // An exponent that does not fit 32 bits is no exponent of a field the records describe.
  return rc == E_INVALID_ARG ? E_BAD_VALUE : rc;
}

// Everything is read and checked into locals first: a value that does not fit the records
// writes nothing.
uint32_t QVX_CALL DomainParameterSet::GetParameterSet(CurveParams* outParams, CurvePointAndOrder* outPointAndOrder,
                                                     uint8_t* outSBox1, uint8_t* outSBox2) {
  if (outParams == nullptr || outPointAndOrder == nullptr) return E_INVALID_ARG;
  // The box pointers may be null when the caller does not want them, yet both boxes must be
  // present in the structure.
  if (m_.octets().empty() || n_.octets().empty() || !HoldsBox(sBox1_) || !HoldsBox(sBox2_)) return E_ABSENT;
  // Zeroed so that k2 and k3 read as 0 for a trinomial.
  CurveParams params = {};
  if (m_.GetValue(&params.m) != E_OK || a_.GetValue(&params.a) != E_OK) return E_BAD_VALUE;
  // The degree sizes every field element: one the 76-octet records cannot hold is refused.
  if (params.m < 1 || params.m > kMaxFieldDegree) return E_BAD_VALUE;
  // Rounds the degree up to whole octets: m = 163 gives 170 / 8 = 21. Shorter b and bp are
  // accepted and padded by ToRecord, longer ones are refused.
  const uint32_t length = static_cast<uint32_t>(params.m + 7) / 8;
  if (b_.octets().size() > length || bp_.octets().size() > length) return E_BAD_VALUE;
  uint32_t rc = ReadPolynomial(&params);
  if (rc != E_OK) return rc;
  params.form = 2;

  // n unsigned: leading zero octets beyond the record are sign octets, not magnitude.
  const uint8_t* order = n_.octets().data();
  uint32_t orderLength = n_.octets().size();
  // A set top bit makes the INTEGER negative, which no order can be. Reading order[0] relies on
  // the check above that n is not empty.
  if ((order[0] & 0x80) != 0) return E_BAD_VALUE;
  // For m = 608 SetParameterSet hands over 77 octets, 00 and then 76 of magnitude; dropping the 00
  // makes them fit. Shorter values keep their zeros, which land harmlessly in the high end of the
  // record.
  while (orderLength > kRecordOctets && order[0] == 0x00) {
    ++order;
    --orderLength;
  }
  if (orderLength > kRecordOctets) return E_BAD_VALUE;

  ToRecord(b_.octets(), params.b);
  *outParams = params;
  ToRecord(bp_.octets(), outPointAndOrder->point);
  std::memset(outPointAndOrder->order, 0, kRecordOctets);
  for (uint32_t i = 0; i < orderLength; ++i) outPointAndOrder->order[i] = order[orderLength - 1 - i];
  if (outSBox1 != nullptr) sbox::WireToWorking(sBox1_.octets().data(), outSBox1);
  if (outSBox2 != nullptr) sbox::WireToWorking(sBox2_.octets().data(), outSBox2);
  return E_OK;
}

// Every argument is checked and the new polynomial made before anything is stored, so a
// refused record changes nothing.
uint32_t QVX_CALL DomainParameterSet::SetParameterSet(const CurveParams* params, const CurvePointAndOrder* pointAndOrder,
                                                     const uint8_t* sBox1, const uint8_t* sBox2) {
  if (params == nullptr || pointAndOrder == nullptr || sBox1 == nullptr || sBox2 == nullptr) return E_INVALID_ARG;
  if (params->m < 1 || params->m > kMaxFieldDegree) return E_INVALID_ARG;
  const uint32_t length = static_cast<uint32_t>(params->m + 7) / 8;

  Ref<IElement> polynomial;
  // The count of non-zero exponents picks the alternative: two or more make a pentanomial, fewer a
  // trinomial.
  int32_t nonZero = (params->k1 != 0) + (params->k2 != 0) + (params->k3 != 0);
  uint32_t rc = E_OK;
  if (nonZero >= 2) {
    Ref<Pentanomial> pentanomial;
    rc = NewElement(&pentanomial);
    if (rc == E_OK) rc = pentanomial->SetExponents(params->k1, params->k2, params->k3);
    if (rc == E_OK) polynomial.reset(pentanomial.release()->element());
  } else {
    Ref<AsnInteger> trinomial;
    rc = NewElement(&trinomial);
    // The single exponent may sit in any of the three fields. A record with (0, 5, 0) is stored as
    // trinomial 5 and reads back as (5, 0, 0).
    int32_t k = params->k1 != 0 ? params->k1 : params->k2 != 0 ? params->k2 : params->k3;
    if (rc == E_OK) rc = trinomial->SetValue(k);
    if (rc == E_OK) polynomial.reset(trinomial.release()->element());
  }
  if (rc != E_OK) return rc;

  uint8_t b[kRecordOctets];
  uint8_t point[kRecordOctets];
  // n is unsigned: a leading 00 keeps a set top bit from reading as a negative INTEGER.
  uint8_t order[kRecordOctets + 1];
  // Only the first length octets of each buffer are filled, and only those are stored below.
  FromRecord(params->b, length, b);
  FromRecord(pointAndOrder->point, length, point);
  order[0] = 0x00;
  // Writing from order + 1 keeps the 00 in front, hence length + 1 octets when n is stored.
  FromRecord(pointAndOrder->order, length, order + 1);

  rc = a_.SetValue(params->a);
  if (rc == E_OK) rc = b_.SetBytes(b, length);
  if (rc == E_OK) rc = m_.SetValue(params->m);
  if (rc == E_OK) rc = polynomial_.Select(polynomial.get());
  if (rc == E_OK) rc = bp_.SetBytes(point, length);
  if (rc == E_OK) rc = n_.SetBytes(order, length + 1);
  if (rc == E_OK) rc = StoreBox(sBox1_, sBox1);
  if (rc == E_OK) rc = StoreBox(sBox2_, sBox2);
  return rc;
}

// SBoxParameterSet.

SBoxParameterSet::SBoxParameterSet() {
  Component(sBox_);
  Component(value8_);
  Component(value32_);
  ExactSize(sBox_, SBOX_SIZE);
  ExactSize(value8_, 8);
  ExactSize(value32_, 32);
}

// All three sizes are checked before the first copy, so E_ABSENT leaves the output buffers
// untouched.
uint32_t QVX_CALL SBoxParameterSet::GetValues(uint8_t* outSBox, uint8_t* out8, uint8_t* out32) {
  if (outSBox == nullptr || out8 == nullptr || out32 == nullptr) return E_INVALID_ARG;
  if (!HoldsBox(sBox_) || value8_.octets().size() != 8 || value32_.octets().size() != 32) return E_ABSENT;
  sbox::WireToWorking(sBox_.octets().data(), outSBox);
  std::memcpy(out8, value8_.octets().data(), 8);
  std::memcpy(out32, value32_.octets().data(), 32);
  return E_OK;
}

uint32_t QVX_CALL SBoxParameterSet::SetValues(const uint8_t* sBox, const uint8_t* in8, const uint8_t* in32) {
  if (sBox == nullptr || in8 == nullptr || in32 == nullptr) return E_INVALID_ARG;
  uint32_t rc = StoreBox(sBox_, sBox);
  if (rc == E_OK) rc = value8_.SetBytes(in8, 8);
  if (rc == E_OK) rc = value32_.SetBytes(in32, 32);
  return rc;
}

// Octets8Parameters.

Octets8Parameters::Octets8Parameters() {
  Component(value_);
  ExactSize(value_, kOctets8Size);
}

uint32_t QVX_CALL Octets8Parameters::GetOctets8(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  if (value_.octets().size() != kOctets8Size) return E_ABSENT;
  std::memcpy(out, value_.octets().data(), kOctets8Size);
  return E_OK;
}

uint32_t QVX_CALL Octets8Parameters::SetOctets8(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  return value_.SetBytes(in, kOctets8Size);
}

// PasswordProtectionParameters.

PasswordProtectionParameters::PasswordProtectionParameters() {
  Component(value4_);
  Component(value_);
  ExactSize(value4_, kProtectionValue4Size);
  value_.SetMaxSize(kProtectionValueMaxSize);
}

uint32_t QVX_CALL PasswordProtectionParameters::GetParameterValues(uint8_t* out4, uint8_t* outValue,
                                                                  uint32_t* outLength) {
  // outValue is not checked here; it goes with outLength to GetBytes, whose result becomes the
  // result of this call.
  if (out4 == nullptr || outLength == nullptr) return E_INVALID_ARG;
  if (value4_.octets().size() != kProtectionValue4Size || value_.octets().size() > kProtectionValueMaxSize) {
    return E_ABSENT;
  }
  std::memcpy(out4, value4_.octets().data(), kProtectionValue4Size);
  return value_.GetBytes(outValue, outLength);
}

uint32_t QVX_CALL PasswordProtectionParameters::SetParameterValues(const uint8_t* in4, const uint8_t* value,
                                                                  uint32_t length) {
  // A null value is accepted with length 0, since the second string may be empty.
  if (in4 == nullptr || (value == nullptr && length != 0)) return E_INVALID_ARG;
  // Tested ahead of the first store, so a value that is too long leaves value4_ unchanged too.
  if (length > kProtectionValueMaxSize) return E_SIZE_CONSTRAINT;
  uint32_t rc = value4_.SetBytes(in4, kProtectionValue4Size);
  return rc != E_OK ? rc : value_.SetBytes(value, length);
}

// The identifier is built in a local reference and moved to out only after its parameters are set.
// If a step fails, out keeps what it held and the local reference goes away with the function.
uint32_t NewAlgorithmWithParameters(const char* oid, IUnknown* parameters, Ref<IAlgorithmIdentifier>* out) {
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = NewAlgorithmIdentifier(oid, &algorithm);
  Ref<IElement> element;
  if (rc == E_OK) rc = x509::ElementOf(parameters, &element);
  if (rc == E_OK) rc = algorithm->SetParametersFrom(element.get());
  if (rc == E_OK) *out = std::move(algorithm);
  return rc;
}

}  // namespace qvx

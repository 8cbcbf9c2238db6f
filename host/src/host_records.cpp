/*
 * Turns a curve choice into a usable reference, and converts such references to and from domain
 * records, with a matching reader for key records. WriteDomain dereferences the curve, so
 * ResolveCurve must have succeeded first. An explicit curve is recorded by its registration id, so
 * ReadDomain finds it only through that registry; it then checks the stored degree and order size
 * against the curve it found.
 */
#include "host_records.h"

#include <string.h>

#include "quorvex/result.h"
#include "quorvex/types.h"

namespace qvx_host {
namespace detail {

// memcpy keeps the load valid at an unaligned address; the octets are taken in the machine's own
// order.
uint32_t LoadNative32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

void StoreNative32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// On failure out->curve stays null, because out is reset first and filled only as steps succeed.
uint32_t ResolveCurve(const CurveChoice& choice, CurveRef* out) {
  *out = CurveRef();
  if (choice.named) {
    if (choice.basis == 0) return qvx::E_NOT_SUPPORTED;
    if (choice.basis != 1) return qvx::E_INVALID_ARG;
    out->curve = NamedCurve(choice.index);
    if (!out->curve) return qvx::E_INVALID_ARG;
    out->source = kDomainNamed;
    out->index = static_cast<uint8_t>(choice.index);
    return qvx::E_OK;
  }
  if (!choice.curveParams || !choice.pointAndOrder) return qvx::E_INVALID_ARG;
  Curve curve;
  uint32_t rc = CurveFromRecords(choice.curveParams, choice.pointAndOrder, &curve);
  if (rc != qvx::E_OK) return rc;
  out->id = RegisterCurve(curve);
  if (out->id == 0) return qvx::E_BAD_VALUE;
  // The reference must point at the registered curve, since the local one ends with this call.
  out->curve = RegisteredCurve(out->id);
  out->source = kDomainExplicit;
  return qvx::E_OK;
}

void WriteDomain(const CurveRef& ref, uint8_t* domain) {
  memset(domain, 0, qvx::DOMAIN_RECORD_SIZE);
  domain[0] = 'Q';
  domain[1] = 'D';
  domain[2] = kRecordVersion;
  domain[kDomainSourceOffset] = ref.source;
  if (ref.source == kDomainNamed) {
    domain[kDomainBasisOffset] = 1;
    domain[kDomainIndexOffset] = ref.index;
  } else {
    // Least significant octet first: id 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) domain[kDomainIdOffset + i] = static_cast<uint8_t>(ref.id >> (8 * i));
  }
  const uint32_t m = static_cast<uint32_t>(ref.curve->field.degree());
  const uint32_t bits = static_cast<uint32_t>(ref.curve->orderBits);
  domain[kDomainDegreeOffset] = static_cast<uint8_t>(m);
  domain[kDomainDegreeOffset + 1] = static_cast<uint8_t>(m >> 8);
  domain[kDomainOrderBitsOffset] = static_cast<uint8_t>(bits);
  domain[kDomainOrderBitsOffset + 1] = static_cast<uint8_t>(bits >> 8);
}

const Curve* ReadDomain(const uint8_t* domain) {
  if (domain[0] != 'Q' || domain[1] != 'D' || domain[2] != kRecordVersion) return nullptr;
  const Curve* curve = nullptr;
  if (domain[kDomainSourceOffset] == kDomainNamed) {
    if (domain[kDomainBasisOffset] != 1) return nullptr;
    curve = NamedCurve(domain[kDomainIndexOffset]);
  } else if (domain[kDomainSourceOffset] == kDomainExplicit) {
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i) id |= static_cast<uint32_t>(domain[kDomainIdOffset + i]) << (8 * i);
    curve = RegisteredCurve(id);
  }
  if (!curve) return nullptr;
  const int m = domain[kDomainDegreeOffset] | domain[kDomainDegreeOffset + 1] << 8;
  const int bits = domain[kDomainOrderBitsOffset] | domain[kDomainOrderBitsOffset + 1] << 8;
  if (m != curve->field.degree() || bits != curve->orderBits) return nullptr;
  return curve;
}

// The pointers handed back lie inside key, so the record must outlive them. On a bad header out is
// left untouched.
bool ReadKey(const uint8_t* key, KeyFields* out) {
  if (key[0] != 'Q' || key[1] != 'K' || key[2] != kRecordVersion) return false;
  out->flags = key[kKeyFlagsOffset];
  out->privateScalar = key + kKeyPrivateOffset;
  out->publicPoint = key + kKeyPublicOffset;
  out->bitLength = LoadNative32(key + kKeyBitLengthOffset);
  return true;
}

}  // namespace detail
}  // namespace qvx_host

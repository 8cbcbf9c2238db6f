// Reading and writing this host's domain and key records (layouts in qvx_host/records.h).
#ifndef QVX_HOST_HOST_RECORDS_H
#define QVX_HOST_HOST_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "curves.h"
#include "qvx_host/reference_host.h"

namespace qvx_host {
namespace detail {

// A resolved curve and how a domain record names it.
struct CurveRef {
  uint8_t source = 0;  // kDomainNamed or kDomainExplicit
  uint8_t index = 0;
  uint32_t id = 0;
  const Curve* curve = nullptr;
};

// E_OK, or the code of a curve that cannot be used (see CurveFromRecords); an explicit
// curve is registered.
uint32_t ResolveCurve(const CurveChoice& choice, CurveRef* out);
void WriteDomain(const CurveRef& ref, uint8_t* domain);
// The curve a domain record names, or null.
const Curve* ReadDomain(const uint8_t* domain);

struct KeyFields {
  uint8_t flags = 0;
  const uint8_t* privateScalar = nullptr;  // kKeyPrivateSize octets
  const uint8_t* publicPoint = nullptr;    // kKeyPublicSize octets
  uint32_t bitLength = 0;
};
bool ReadKey(const uint8_t* key, KeyFields* out);

uint32_t LoadNative32(const uint8_t* p);
void StoreNative32(uint8_t* p, uint32_t v);

}  // namespace detail
}  // namespace qvx_host

#endif

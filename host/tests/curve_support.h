// Curves and points of the vectors as the host's internal types.
#ifndef QVX_HOST_TESTS_CURVE_SUPPORT_H
#define QVX_HOST_TESTS_CURVE_SUPPORT_H

#include <string>
#include <vector>

#include "curves.h"
#include "vectors.h"

namespace qvx_host_test {

using qvx_host::detail::Curve;
using qvx_host::detail::Fe;
using qvx_host::detail::Nat;
using qvx_host::detail::Point;

// Middle exponents of "t^m + t^k + ... + 1", ascending; *m gets the degree.
std::vector<int> Exponents(const std::string& polynomial, int* m);

// A vector's curve: {"named_curve": oid} or explicit m, polynomial, a, b, n, base_point.
// *namedIndex gets the index of a named curve, -1 otherwise.
bool CurveOf(const Json& curve, Curve* out, int* namedIndex = nullptr);

Fe FieldElement(const Curve& curve, const std::string& hex);
Nat Integer(const std::string& hex);
Point PointOf(const Curve& curve, const Json& xy);  // {"x": ..., "y": ...}
Bytes NatOctets(const Nat& value, size_t width);

// The library's CurveParams and CurvePointAndOrder records for a curve.
struct CurveRecords {
  uint8_t params[100];
  uint8_t pointAndOrder[152];
};
CurveRecords RecordsOf(const Curve& curve);

// DSTU 4145 algorithm parameters {ECBinary, dke} as DER into the records the library's
// parameter class fills (b and bp copied as stored, n reversed), and the dke's 64 octets
// as stored (wire form). Polynomial basis, trinomial or pentanomial.
bool RecordsFromParametersDer(const Bytes& der, CurveRecords* out, Bytes* dke);

// The curve of a vector entry, however it is given; records of it for explicit curves.
bool CurveOfEntry(const Json& entry, Curve* out, int* namedIndex = nullptr);

}  // namespace qvx_host_test

#endif

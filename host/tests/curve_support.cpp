/*
 * Builds the host's Curve, field elements, integers and curve records from the JSON test vectors.
 * A curve can come from a name, from explicit values or from DER parameters, and CurveOfEntry
 * picks the route. The DER route first fills the fixed-layout records and then loads them, so it
 * exercises CurveFromRecords too. Unusable curve descriptions give false, whereas a hex value that
 * does not fit is reported as a test failure.
 */
#include "curve_support.h"

#include <stdlib.h>

#include <string.h>

#include <algorithm>

#include "quorvex/result.h"

namespace qvx_host_test {

using namespace qvx_host::detail;

// Splits the text at plus signs, so "t^163 + t^7 + t^6 + t^3 + 1" stores 163 in *m and returns {3,
// 6, 7} in ascending order. The constant term matches neither branch and is dropped. An empty text
// gives 0 and an empty list.
std::vector<int> Exponents(const std::string& polynomial, int* m) {
  std::vector<int> all;
  size_t start = 0;
  while (start <= polynomial.size()) {
    size_t end = polynomial.find('+', start);
    if (end == std::string::npos) end = polynomial.size();
    std::string term;
    for (size_t i = start; i < end; ++i) {
      if (polynomial[i] != ' ') term += polynomial[i];
    }
    if (term == "t") {
      all.push_back(1);
    } else if (term.compare(0, 2, "t^") == 0) {
      all.push_back(atoi(term.c_str() + 2));
    }
    start = end + 1;
  }
  std::sort(all.begin(), all.end());
  *m = all.empty() ? 0 : all.back();
  if (!all.empty()) all.pop_back();
  return all;
}

// namedIndex is optional; it receives the index for a named curve and -1 otherwise, including on
// failure.
bool CurveOf(const Json& curve, Curve* out, int* namedIndex) {
  if (namedIndex) *namedIndex = -1;
  const std::string oid = curve.text("named_curve");
  if (!oid.empty()) {
    const std::string prefix = "1.2.804.2.1.1.1.1.3.1.1.2.";
    if (oid.compare(0, prefix.size(), prefix) != 0) return false;
    // The number after the prefix is the index NamedCurve takes; an OID with another prefix has
    // been refused already.
    int index = atoi(oid.c_str() + prefix.size());
    const Curve* named = NamedCurve(index);
    if (!named) return false;
    *out = *named;
    if (namedIndex) *namedIndex = index;
    return true;
  }
  int m = 0;
  std::vector<int> k = Exponents(curve.text("polynomial"), &m);
  Field field;
  if (m != curve.integer("m") || !field.Init(m, k.data(), static_cast<int>(k.size()))) return false;
  // FieldElement uses only the curve's field, so a Curve with just that member set is enough to
  // parse b and the base point before CurveInit runs.
  Curve partial;
  partial.field = field;
  Fe b = FieldElement(partial, curve.text("b"));
  const Json* g = curve.find("base_point");
  if (!g) return false;
  Fe gx = FieldElement(partial, g->text("x")), gy = FieldElement(partial, g->text("y"));
  return CurveInit(out, field, static_cast<uint32_t>(curve.integer("a")), b, gx, gy, Integer(curve.text("n")));
}

Fe FieldElement(const Curve& curve, const std::string& hex) {
  Bytes octets = LittleEndian(hex, 4 * kFieldWords);
  Fe r;
  // EXPECT is used because ASSERT needs a function returning void; on failure the test is marked
  // failed and r is still returned.
  EXPECT_TRUE(curve.field.FromOctets(&r, octets.data(), octets.size())) << hex;
  return r;
}

Nat Integer(const std::string& hex) {
  Bytes octets = LittleEndian(hex, 4 * kFieldWords);
  Nat r;
  EXPECT_TRUE(NatFromOctets(&r, octets.data(), octets.size())) << hex;
  return r;
}

Point PointOf(const Curve& curve, const Json& xy) {
  Point p;
  p.x = FieldElement(curve, xy.text("x"));
  p.y = FieldElement(curve, xy.text("y"));
  p.infinity = false;
  return p;
}

Bytes NatOctets(const Nat& value, size_t width) {
  Bytes out(width);
  NatToOctets(value, out.data(), width);
  return out;
}

CurveRecords RecordsOf(const Curve& curve) {
  CurveRecords r;
  CurveToRecords(curve, r.params, r.pointAndOrder);
  return r;
}

namespace {

// One TLV: tag, content; false on a truncated or long-form-overflowing header.
struct Tlv {
  uint8_t tag = 0;
  const uint8_t* content = nullptr;
  size_t length = 0;
};

// Moves p past the element, so repeated calls walk the siblings up to end. The content pointer
// refers to the input buffer, which must outlive the Tlv.
bool ReadTlv(const uint8_t*& p, const uint8_t* end, Tlv* out) {
  if (end - p < 2) return false;
  out->tag = *p++;
  size_t length = *p++;
  if (length & 0x80) {
    int n = static_cast<int>(length & 0x7F);
    // Long form takes one to three length octets: 82 01 00 means 256. The indefinite form, 80, has
    // n = 0 and is refused.
    if (n == 0 || n > 3 || end - p < n) return false;
    length = 0;
    while (n-- > 0) length = length << 8 | *p++;
  }
  if (static_cast<size_t>(end - p) < length) return false;
  out->content = p;
  out->length = length;
  p += length;
  return true;
}

bool SmallInteger(const Tlv& t, int32_t* out) {
  if (t.tag != 0x02 || t.length == 0 || t.length > 4) return false;
  int32_t v = 0;
  // The shift is done unsigned to avoid signed overflow; the octets 01 01 give 257.
  for (size_t i = 0; i < t.length; ++i) v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | t.content[i]);
  *out = v;
  return true;
}

// Stores the value little-endian: 0x0102 becomes 02 01 00 00.
void Put32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace

bool RecordsFromParametersDer(const Bytes& der, CurveRecords* out, Bytes* dke) {
  // The copies below cover only the octets present, so the records must start zeroed for the rest
  // of each field to read as zero.
  memset(out, 0, sizeof *out);
  const uint8_t* p = der.data();
  Tlv outer, ec, field, a, b, n, bp, m, poly, dkeTlv;
  if (!ReadTlv(p, der.data() + der.size(), &outer) || outer.tag != 0x30) return false;
  const uint8_t* q = outer.content;
  const uint8_t* qend = q + outer.length;
  if (!ReadTlv(q, qend, &ec) || ec.tag != 0x30) return false;
  // The second element is optional. When it is absent dkeTlv stays empty, and a caller that passed
  // dke gets an empty vector.
  if (q < qend && (!ReadTlv(q, qend, &dkeTlv) || dkeTlv.tag != 0x04)) return false;
  if (dke) dke->assign(dkeTlv.content, dkeTlv.content + dkeTlv.length);
  const uint8_t* r = ec.content;
  const uint8_t* rend = r + ec.length;
  if (!ReadTlv(r, rend, &field) || !ReadTlv(r, rend, &a) || !ReadTlv(r, rend, &b) || !ReadTlv(r, rend, &n) ||
      !ReadTlv(r, rend, &bp)) {
    return false;
  }
  const uint8_t* f = field.content;
  const uint8_t* fend = f + field.length;
  int32_t mv = 0, av = 0, k[3] = {};
  if (!ReadTlv(f, fend, &m) || !SmallInteger(m, &mv) || !ReadTlv(f, fend, &poly) || !SmallInteger(a, &av)) return false;
  // A bare INTEGER is the single middle exponent of a trinomial; k[1] and k[2] then stay 0.
  if (poly.tag == 0x02) {
    if (!SmallInteger(poly, &k[0])) return false;
  } else if (poly.tag == 0x30) {  // Pentanomial {k, j, l}: k3 = k, k2 = j, k1 = l
    const uint8_t* e = poly.content;
    const uint8_t* eend = e + poly.length;
    Tlv kt, jt, lt;
    if (!ReadTlv(e, eend, &kt) || !ReadTlv(e, eend, &jt) || !ReadTlv(e, eend, &lt) || !SmallInteger(kt, &k[2]) ||
        !SmallInteger(jt, &k[1]) || !SmallInteger(lt, &k[0])) {
      return false;
    }
  } else {
    return false;
  }
  // The 76-octet limit keeps b within octets 4 to 79 of params, just before m at 80, and the base
  // point within the first half of pointAndOrder, just before n at 76.
  if (b.tag != 0x04 || b.length > 76 || bp.tag != 0x04 || bp.length > 76 || n.tag != 0x02) return false;
  Put32(out->params, av);
  memcpy(out->params + 4, b.content, b.length);
  Put32(out->params + 80, mv);
  Put32(out->params + 84, k[0]);
  Put32(out->params + 88, k[1]);
  Put32(out->params + 92, k[2]);
  Put32(out->params + 96, 2);
  memcpy(out->pointAndOrder, bp.content, bp.length);
  size_t len = n.length;
  const uint8_t* nv = n.content;
  while (len > 0 && *nv == 0) ++nv, --len;
  if (len > 76) return false;
  // DER integers are big-endian and the record is little-endian, so the octets are reversed.
  for (size_t i = 0; i < len; ++i) out->pointAndOrder[76 + i] = nv[len - 1 - i];
  return true;
}

// DER parameters take precedence over the other descriptions when the entry has them, and
// namedIndex then stays -1.
bool CurveOfEntry(const Json& entry, Curve* out, int* namedIndex) {
  if (namedIndex) *namedIndex = -1;
  const Json* curve = entry.find("curve");
  if (!curve) return CurveOf(entry, out, namedIndex);  // keys: named_curve at the top
  const std::string der = curve->text("algorithm_parameters_der_octets");
  if (der.empty()) return CurveOf(*curve, out, namedIndex);
  CurveRecords records;
  return RecordsFromParametersDer(Hex(der), &records, nullptr) &&
         CurveFromRecords(records.params, records.pointAndOrder, out) == qvx::E_OK;
}

}  // namespace qvx_host_test

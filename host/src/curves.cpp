/*
 * Supplies curves from three sources: a built-in table, fixed-size binary records, and a
 * process-wide registry that hands out ids. Every route turns its numbers into field elements and
 * an order, then lets CurveInit decide whether they make a curve. The table is built as a whole on
 * first use and read by index afterwards. Registered curves are never removed, so a pointer from
 * the table or the registry stays good without the caller owning it. An explicit curve enters the
 * registry only after HasOrder has confirmed that n * G = O.
 */
#include "curves.h"

#include <string.h>

#include <memory>
#include <mutex>
#include <vector>

#include "quorvex/result.h"
#include "quorvex/types.h"

namespace qvx_host {
namespace detail {

namespace {

// Unparsed parameters of one curve. BuildNamed turns b, gx and gy into field elements and n into
// an integer; zeros in k mark unused exponents.
struct NamedSpec {
  int m;
  int k[3];  // ascending; a trinomial has one
  uint32_t a;
  const char* b;
  const char* gx;
  const char* gy;
  const char* n;
};

// Domain parameters of the named curves, numbers written most significant digit first.
const NamedSpec kNamed[kNamedCurveCount] = {
    {163, {3, 6, 7}, 1,
     "5FF6108462A2DC8210AB403925E638A19C1455D21",
     "2E2F85F5DD74CE983A5C4237229DAF8A3F35823BE",
     "3826F008A8C51D7B95284D9D03FF0E00CE2CD723A",
     "400000000000000000002BEC12BE2262D39BCF14D"},
    {167, {6, 0, 0}, 1,
     "6EE3CEEB230811759F20518A0930F1A4315A827DAC",
     "7A1F6653786A68192803910A3D30B2A2018B21CD54",
     "5F49EB26781C0EC6B8909156D98ED435E45FD59918",
     "3FFFFFFFFFFFFFFFFFFFFFB12EBCC7D7F29FF7701F"},
    {173, {1, 2, 10}, 0,
     "108576C80499DB2FC16EDDF6853BBB278F6B6FB437D9",
     "4D41A619BCC6EADF0448FA22FAD567A9181D37389CA",
     "10B51CC12849B234C75E6DD2028BF7FF5C1CE0D991A1",
     "800000000000000000000189B4E67606E3825BB2831"},
    {179, {1, 2, 4}, 1,
     "4A6E0856526436F2F88DD07A341E32D04184572BEB710",
     "6BA06FE51464B2BD26DC57F48819BA9954667022C7D03",
     "25FBC363582DCEC065080CA8287AAFF09788A66DC3A9E",
     "3FFFFFFFFFFFFFFFFFFFFFFB981960435FE5AB64236EF"},
    {191, {9, 0, 0}, 1,
     "7BC86E2102902EC4D5890E8B6B4981FF27E0482750FEFC03",
     "714114B762F2FF4A7912A6D2AC58B9B5C2FCFE76DAEB7129",
     "29C41E568B77C617EFE5902F11DB96FA9613CD8D03DB08DA",
     "40000000000000000000000069A779CAC1DABC6788F7474F"},
    {233, {1, 4, 9}, 1,
     "6973B15095675534C7CF7E64A21BD54EF5DD3B8A0326AA936ECE454D2C",
     "3FCDA526B6CDF83BA1118DF35B3C31761D3545F32728D003EEB25EFE96",
     "9CA8B57A934C54DEEDA9E54A7BBAD95E3B2E91C54D32BE0B9DF96D8D35",
     "1000000000000000000000000000013E974E72F8A6922031D2603CFE0D7"},
    {257, {12, 0, 0}, 0,
     "1CEF494720115657E18F938D7A7942394FF9425C1458C57861F9EEA6ADBE3BE10",
     "2A29EF207D0E9B6C55CD260B306C7E007AC491CA1B10C62334A9E8DCD8D20FB7",
     "10686D41FF744D4449FCCF6D8EEA03102E6812C93A9D60B978B702CF156D814EF",
     "800000000000000000000000000000006759213AF182E987D3E17714907D470D"},
    {307, {2, 4, 8}, 1,
     "393C7F7D53666B5054B5E6C6D3DE94F4296C0C599E2E2E241050DF18B6090BDC90186904968BB",
     "216EE8B189D291A0224984C1E92F1D16BF75CCD825A087A239B276D3167743C52C02D6E7232AA",
     "5D9306BACD22B7FAEB09D2E049C6E2866C5D1677762A8F2F2DC9A11C7F7BE8340AB2237C7F2A0",
     "3FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC079C2F3825DA70D390FBBA588D4604022B7B7"},
    {367, {21, 0, 0}, 1,
     "43FC8AD242B0B7A6F3D1627AD5654447556B47BF6AA4A64B0C2AFE42CADAB8F93D92394C79A79755437B56995136",
     "324A6EDDD512F08C49A99AE0D3F961197A76413E7BE81A400CA681E09639B5FE12E59A109F78BF4A373541B3B9A1",
     "1AB597A5B4477F59E39539007C7F977D1A567B92B043A49C6B61984C3FE3481AAF454CD41BA1F051626442B3C10",
     "40000000000000000000000000000000000000000000009C300B75A3FA824F22428FD28CE8812245EF44049B2D49"},
    {431, {1, 3, 5}, 1,
     "3CE10490F6A708FC26DFE8C3D27C4F94E690134D5BFF988D8D28AAEAEDE975936C66BAC536B18AE2DC312CA493117DAA469C640CAF3",
     "1A62BA79D98133A16BBAE7ED9A8E03C32E0824D57AEF72F88986874E5AAE49C27BED49A2A95058068426C2171E99FD3B43C5947C857D",
     "70B5E1E14031C1F70BBEFE96BDDE66F451754B4CA5F48DA241F331AA396B8D1839A855C1769B1EA14BA53308B5E2723724E090E02DB9",
     "3FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFBA3175458009A8C0A724F02F81AA8A1FCBAF80D90C7A95110504CF"},
};

// Takes both letter cases; -1 marks any other character and makes HexToOctets refuse the whole
// number.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number of middle exponents is told from k[1]: {9, 0, 0} is a trinomial with one, {3, 6, 7} a
// pentanomial with three. False means that the field, a number or the finished curve was refused,
// and out must not be used then.
bool BuildNamed(const NamedSpec& named, Curve* out) {
  Field field;
  int count = named.k[1] ? 3 : 1;
  if (!field.Init(named.m, named.k, count)) return false;
  // One buffer serves all four numbers, because HexToOctets clears its full width before writing.
  // The chain stops at the first failure, so CurveInit runs only when every number has been read.
  uint8_t octets[4 * kFieldWords];
  Fe b, gx, gy;
  Nat n;
  bool ok = HexToOctets(named.b, octets, sizeof octets) && field.FromOctets(&b, octets, sizeof octets) &&
            HexToOctets(named.gx, octets, sizeof octets) && field.FromOctets(&gx, octets, sizeof octets) &&
            HexToOctets(named.gy, octets, sizeof octets) && field.FromOctets(&gy, octets, sizeof octets) &&
            HexToOctets(named.n, octets, sizeof octets) && NatFromOctets(&n, octets, sizeof octets);
  return ok && CurveInit(out, field, named.a, b, gx, gy, n);
}

// Keeps a success flag beside each curve, so one entry that fails to build makes only its own
// index unavailable.
struct NamedTable {
  Curve curves[kNamedCurveCount];
  bool built[kNamedCurveCount];
  NamedTable() {
    for (int i = 0; i < kNamedCurveCount; ++i) built[i] = BuildNamed(kNamed[i], &curves[i]);
  }
};

// The language runs the initialisation of a local static once even when threads race here. After
// that the table is const and is read without a lock.
const NamedTable& Named() {
  static const NamedTable table;
  return table;
}

// Assembles the octets by value, so neither the host's byte order nor the alignment of p matters.
// The casts come before the shifts because an octet of 0x80 or more shifted by 24 would not fit a
// signed int.
int32_t LoadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Inverse of LoadInt32; shifting the unsigned copy keeps negative values well defined.
void StoreInt32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// CurveParams fields.
enum : size_t {
  // Offsets into the record. b fills octets 4 to 79, which is why m starts at 80; the integers
  // take four octets each, so the last one ends at 100.
  kParamA = 0,
  kParamB = 4,
  kParamM = 80,
  kParamK1 = 84,
  kParamK2 = 88,
  kParamK3 = 92,
  kParamForm = 96,
  kFieldOctets = 76,
  // In the second record the order follows directly after the 76 octets of the compressed base
  // point.
  kOrderOffset = 76,
};

// An id is a position in curves plus one, so entries may be appended but never removed or
// reordered. Each curve has its own allocation: growing the vector moves the pointers, not the
// curves that callers already refer to. The lock guards the vector.
struct Registry {
  std::mutex lock;
  std::vector<std::unique_ptr<Curve>> curves;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// Bounds both the memory held for the life of the process and the linear searches in
// RegisterCurve.
constexpr size_t kRegistryLimit = 256;

}  // namespace

// Walks the text from its last digit, two digits to an octet: "1A3" gives A3 01 and then zeros up
// to width. On failure out may hold part of the number.
bool HexToOctets(const char* hex, uint8_t* out, size_t width) {
  memset(out, 0, width);
  size_t digits = strlen(hex);
  for (size_t i = 0; i < digits; ++i) {
    int v = HexDigit(hex[digits - 1 - i]);
    if (v < 0) return false;
    // Zero digits are skipped before the width test, so leading zeros beyond the buffer are
    // accepted and only a nonzero digit out there counts as overflow.
    if (v == 0) continue;
    if (i / 2 >= width) return false;
    out[i / 2] |= static_cast<uint8_t>(v << (4 * (i % 2)));
  }
  return true;
}

// Null stands both for an index out of range and for an entry that did not build.
const Curve* NamedCurve(int index) {
  if (index < 0 || index >= kNamedCurveCount) return nullptr;
  const NamedTable& table = Named();
  return table.built[index] ? &table.curves[index] : nullptr;
}

// Reads the exponents first, since their number decides the kind of basis, then builds the field,
// which is needed before b or the point can be read. The form field is not consulted.
uint32_t CurveFromRecords(const uint8_t* params, const uint8_t* pointAndOrder, Curve* out) {
  int32_t a = LoadInt32(params + kParamA);
  int32_t m = LoadInt32(params + kParamM);
  int32_t k[3] = {LoadInt32(params + kParamK1), LoadInt32(params + kParamK2), LoadInt32(params + kParamK3)};
  int middle[3];
  int count = 0;
  // Gathers the nonzero exponents in slot order, whichever slots they stand in: 9, 0, 0 gives a
  // count of 1.
  for (int32_t v : k) {
    if (v < 0) return qvx::E_BAD_VALUE;
    if (v != 0) middle[count++] = v;
  }
  if (count == 0) return qvx::E_NOT_SUPPORTED;  // optimal normal basis
  if (count == 2) return qvx::E_BAD_VALUE;      // four terms: never irreducible
  if (a != 0 && a != 1) return qvx::E_BAD_VALUE;
  Field field;
  if (!field.Init(m, middle, count)) return qvx::E_NOT_SUPPORTED;
  Fe b;
  Point g;
  Nat n;
  if (!field.FromOctets(&b, params + kParamB, kFieldOctets)) return qvx::E_BAD_VALUE;
  if (!NatFromOctets(&n, pointAndOrder + kOrderOffset, qvx::CURVE_POINT_AND_ORDER_SIZE - kOrderOffset)) {
    return qvx::E_BAD_VALUE;
  }
  // Decompression needs the curve's a and b, which CurveInit checks again with G.
  Curve partial;
  partial.field = field;
  partial.a = static_cast<uint32_t>(a);
  partial.b = b;
  // Decompress divides by x^2 and multiplies by b, reading only field, a and b of the curve, so
  // partial can go without g and n. A zero b is turned away first, because it makes the curve
  // singular.
  if (FeIsZero(b) || !Decompress(partial, pointAndOrder, kFieldOctets, &g)) return qvx::E_BAD_VALUE;
  if (!CurveInit(out, field, static_cast<uint32_t>(a), b, g.x, g.y, n)) return qvx::E_BAD_VALUE;
  return qvx::E_OK;
}

// Writes the layout that CurveFromRecords reads. The base point must have a nonzero x, as
// CurveInit requires, because Compress divides by it.
void CurveToRecords(const Curve& c, uint8_t* params, uint8_t* pointAndOrder) {
  memset(params, 0, qvx::CURVE_PARAMS_SIZE);
  memset(pointAndOrder, 0, qvx::CURVE_POINT_AND_ORDER_SIZE);
  StoreInt32(params + kParamA, static_cast<int32_t>(c.a));
  c.field.ToOctets(c.b, params + kParamB, kFieldOctets);
  StoreInt32(params + kParamM, c.field.degree());
  const size_t slots[3] = {kParamK1, kParamK2, kParamK3};
  // Slots past count keep the zeros from memset, which is how a reader recognises a trinomial.
  for (int i = 0; i < c.field.count(); ++i) StoreInt32(params + slots[i], c.field.exponent(i));
  StoreInt32(params + kParamForm, 2);
  Compress(c, c.g, pointAndOrder, kFieldOctets);
  NatToOctets(c.n, pointAndOrder + kOrderOffset, qvx::CURVE_POINT_AND_ORDER_SIZE - kOrderOffset);
}

// Searches, checks the order without the lock, then searches again before adding. Equal curves
// therefore share one id, and 0 is free to mean refusal because ids start at 1.
uint32_t RegisterCurve(const Curve& curve) {
  Registry& registry = TheRegistry();
  {
    std::lock_guard<std::mutex> hold(registry.lock);
    for (size_t i = 0; i < registry.curves.size(); ++i) {
      if (CurvesEqual(*registry.curves[i], curve)) return static_cast<uint32_t>(i + 1);
    }
  }
  // The order check is the costly part; done outside the lock, at most once per racing caller.
  if (!HasOrder(curve)) return 0;
  // Another thread may have added the same curve while the lock was free; without this second
  // search it would be stored twice under two ids.
  std::lock_guard<std::mutex> hold(registry.lock);
  for (size_t i = 0; i < registry.curves.size(); ++i) {
    if (CurvesEqual(*registry.curves[i], curve)) return static_cast<uint32_t>(i + 1);
  }
  if (registry.curves.size() >= kRegistryLimit) return 0;
  registry.curves.push_back(std::unique_ptr<Curve>(new Curve(curve)));
  return static_cast<uint32_t>(registry.curves.size());
}

// The lock is needed even for reading, since a concurrent push_back may reallocate the vector. The
// returned pointer outlives the lock because entries stay in place.
const Curve* RegisteredCurve(uint32_t id) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  if (id == 0 || id > registry.curves.size()) return nullptr;
  return registry.curves[id - 1].get();
}

}  // namespace detail
}  // namespace qvx_host

// GF(2^m) arithmetic against a plain bit-by-bit reference, on every field the vectors use.
#include <bitset>

#include "curve_support.h"

namespace qvx_host_test {
namespace {

using namespace qvx_host::detail;

using Bits = std::bitset<1024>;

Bits ToBits(const Fe& a) {
  Bits r;
  for (int i = 0; i < 32 * kFieldWords; ++i) r[i] = (a.w[i / 32] >> (i % 32)) & 1;
  return r;
}

// Schoolbook product, then reduction one bit at a time from the top.
Bits ReferenceMul(const Field& f, const Fe& a, const Fe& b) {
  Bits x = ToBits(a), y = ToBits(b), r;
  for (int i = 0; i < f.degree(); ++i) {
    if (x[i]) r ^= y << i;
  }
  for (int i = 2 * f.degree() - 2; i >= f.degree(); --i) {
    if (!r[i]) continue;
    r[i] = false;
    r.flip(i - f.degree());
    for (int j = 0; j < f.count(); ++j) r.flip(i - f.degree() + f.exponent(j));
  }
  return r;
}

// Deterministic operands: a SplitMix64 stream masked to m bits.
struct Operands {
  uint64_t state;
  Fe Next(const Field& f) {
    Fe r;
    FeZero(&r);
    for (int i = 0; i < f.words(); ++i) {
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      r.w[i] = static_cast<uint32_t>(z ^ (z >> 31));
    }
    if (f.degree() % 32) r.w[f.words() - 1] &= (1u << (f.degree() % 32)) - 1;
    return r;
  }
};

// The ten named fields and the 283-bit field of one signature vector.
std::vector<Field> TestFields() {
  std::vector<Field> fields;
  for (int i = 0; i < kNamedCurveCount; ++i) fields.push_back(NamedCurve(i)->field);
  Field f283;
  const int k[3] = {12, 7, 5};
  EXPECT_TRUE(f283.Init(283, k, 3));
  fields.push_back(f283);
  return fields;
}

TEST(FieldTest, MultiplySquareInvertAgainstReference) {
  Operands gen{1};
  for (const Field& f : TestFields()) {
    SCOPED_TRACE(f.degree());
    Fe ones, top;
    FeZero(&ones);
    FeZero(&top);
    for (int i = 0; i < f.degree(); ++i) ones.w[i / 32] |= 1u << (i % 32);
    top.w[(f.degree() - 1) / 32] = 1u << ((f.degree() - 1) % 32);
    std::vector<Fe> values = {ones, top};
    for (int i = 0; i < 6; ++i) values.push_back(gen.Next(f));
    for (size_t i = 0; i < values.size(); ++i) {
      const Fe& a = values[i];
      const Fe& b = values[(i + 1) % values.size()];
      Fe r;
      f.Mul(&r, a, b);
      EXPECT_EQ(ReferenceMul(f, a, b), ToBits(r)) << "product " << i;
      f.Sqr(&r, a);
      EXPECT_EQ(ReferenceMul(f, a, a), ToBits(r)) << "square " << i;
      Fe inv, one;
      f.Inv(&inv, a);
      f.Mul(&one, inv, a);
      Fe expectOne;
      FeOne(&expectOne);
      EXPECT_TRUE(FeEqual(expectOne, one)) << "inverse " << i;
    }
  }
}

// The half-trace solves z^2 + z = c exactly when tr(c) = 0, and the trace is additive with
// tr(1) = 1 for odd m.
TEST(FieldTest, TraceAndHalfTrace) {
  Operands gen{2};
  for (const Field& f : TestFields()) {
    SCOPED_TRACE(f.degree());
    Fe one;
    FeOne(&one);
    EXPECT_EQ(1u, f.Trace(one));
    int solved = 0;
    for (int i = 0; i < 6; ++i) {
      Fe c = gen.Next(f), d = gen.Next(f), sum;
      FeAdd(&sum, c, d);
      EXPECT_EQ(f.Trace(c) ^ f.Trace(d), f.Trace(sum));
      if (f.Trace(c) != 0) continue;
      Fe z, check;
      f.HalfTrace(&z, c);
      f.Sqr(&check, z);
      FeAdd(&check, check, z);
      EXPECT_TRUE(FeEqual(c, check));
      ++solved;
    }
    EXPECT_GT(solved, 0);
  }
}

TEST(FieldTest, OctetsRefuseBitsAtOrAboveM) {
  const Field& f = NamedCurve(0)->field;  // m = 163: bit 163 is bit 3 of octet 20
  Bytes octets(21, 0);
  Fe r;
  octets[20] = 0x07;
  EXPECT_TRUE(f.FromOctets(&r, octets.data(), octets.size()));
  octets[20] = 0x08;
  EXPECT_FALSE(f.FromOctets(&r, octets.data(), octets.size()));
  octets[20] = 0;
  octets.push_back(1);
  EXPECT_FALSE(f.FromOctets(&r, octets.data(), octets.size()));
}

TEST(FieldTest, ShapesRefused) {
  Field f;
  const int tri[1] = {12}, big[1] = {226}, dup[3] = {1, 1, 7};
  EXPECT_TRUE(f.Init(257, tri, 1));
  EXPECT_FALSE(f.Init(256, tri, 1));   // even m
  EXPECT_FALSE(f.Init(449, tri, 1));   // above the largest degree handled
  EXPECT_FALSE(f.Init(257, big, 1));   // middle term too close to m
  EXPECT_FALSE(f.Init(163, dup, 3));   // repeated exponent
  EXPECT_FALSE(f.Init(163, dup, 2));   // four terms
}

}  // namespace
}  // namespace qvx_host_test

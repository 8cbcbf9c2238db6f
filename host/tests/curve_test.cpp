// Named curves as the curve view hands them out, the curve records, points and their
// compressed form.
#include <string.h>

#include "curve_support.h"
#include "host_records.h"
#include "quorvex/result.h"
#include "qvx_host/reference_host.h"

namespace qvx_host_test {
namespace {

using namespace qvx_host::detail;

class CurveTest : public VectorTest {};

uint32_t Int32At(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

Bytes Padded(const std::string& hex, size_t width) {
  Bytes b = Hex(hex);
  b.resize(width, 0);
  return b;
}

TEST_F(CurveTest, CurveViewFillsTheNamedCurves) {
  qvx_host::Host host;
  qvx::ICurveView* view = qvx::CurveViewOf(host.services());
  const auto& curves = Section("dstu4145_curves");
  ASSERT_EQ(10u, curves.size());
  for (const auto& c : curves) {
    const int index = c->integer("index");
    SCOPED_TRACE(c->text("oid"));
    uint8_t params[100], pao[152];
    memset(params, 0xEE, sizeof params);
    memset(pao, 0xEE, sizeof pao);
    ASSERT_NE(0u, view->GetStandardCurve(1, index, params, pao));
    EXPECT_EQ(static_cast<uint32_t>(c->integer("a")), Int32At(params));
    EXPECT_EQ(ToHex(Padded(c->text("b_le_octets"), 76)), ToHex(Bytes(params + 4, params + 80)));
    EXPECT_EQ(static_cast<uint32_t>(c->integer("m")), Int32At(params + 80));
    std::vector<uint32_t> k;
    for (const auto& e : c->find("exponents_descending")->items()) k.insert(k.begin(), static_cast<uint32_t>(e->number()));
    k.resize(3, 0);  // ascending, a trinomial's exponent in k1
    EXPECT_EQ(k[0], Int32At(params + 84));
    EXPECT_EQ(k[1], Int32At(params + 88));
    EXPECT_EQ(k[2], Int32At(params + 92));
    EXPECT_EQ(2u, Int32At(params + 96));
    EXPECT_EQ(ToHex(Padded(c->text("base_point_compressed_le_octets"), 76)), ToHex(Bytes(pao, pao + 76)));
    EXPECT_EQ(ToHex(LittleEndian(c->text("n"), 76)), ToHex(Bytes(pao + 76, pao + 152)));

    // The records read back into the same curve, whose base point is the published one.
    Curve fromRecords;
    ASSERT_EQ(qvx::E_OK, CurveFromRecords(params, pao, &fromRecords));
    EXPECT_TRUE(CurvesEqual(*NamedCurve(index), fromRecords));
    Point g = PointOf(fromRecords, *c->find("base_point"));
    EXPECT_TRUE(FeEqual(g.x, fromRecords.g.x));
    EXPECT_TRUE(FeEqual(g.y, fromRecords.g.y));
    EXPECT_EQ(c->integer("n_bits"), fromRecords.orderBits);
  }
}

TEST_F(CurveTest, CurveViewRefusesWithZero) {
  qvx_host::Host host;
  qvx::ICurveView* view = qvx::CurveViewOf(host.services());
  uint8_t params[100], pao[152];
  EXPECT_EQ(0u, view->GetStandardCurve(0, 0, params, pao));  // optimal normal basis
  EXPECT_EQ(0u, view->GetStandardCurve(1, 10, params, pao));
  EXPECT_EQ(0u, view->GetStandardCurve(1, -1, params, pao));
  EXPECT_EQ(0u, view->GetStandardCurve(1, 0, nullptr, pao));
  EXPECT_EQ(0u, view->GetStandardCurve(1, 0, params, nullptr));
}

// n * G = O; (n - 1) * G = -G, which takes the ladder's (k + 1) P = O branch.
TEST_F(CurveTest, BasePointHasOrderN) {
  for (int index : {0, 6}) {
    SCOPED_TRACE(index);
    const Curve& c = *NamedCurve(index);
    EXPECT_TRUE(HasOrder(c));
    Nat k = c.n;
    k.w[0] -= 1;
    Point p, minusG = c.g;
    ScalarMul(c, &p, c.g, k);
    Negate(c, &minusG);
    ASSERT_FALSE(p.infinity);
    EXPECT_TRUE(FeEqual(minusG.x, p.x));
    EXPECT_TRUE(FeEqual(minusG.y, p.y));
  }
}

// Every public point in the vectors against its published compressed form.
TEST_F(CurveTest, PublishedPointsCompressAndDecompress) {
  int checked = 0;
  for (const char* section : {"dstu4145_signatures", "dstu4145_keys"}) {
    for (const auto& e : Section(section)) {
      if (!e->has("Q_compressed_le_octets")) continue;
      SCOPED_TRACE(e->text("id"));
      Curve c;
      ASSERT_TRUE(CurveOfEntry(*e, &c));
      Point q = PointOf(c, *e->find("Q"));
      ASSERT_TRUE(OnCurve(c, q.x, q.y));
      Bytes compressed(c.field.octets());
      Compress(c, q, compressed.data(), compressed.size());
      EXPECT_EQ(ToHex(Hex(e->text("Q_compressed_le_octets"))), ToHex(compressed));
      Point back;
      ASSERT_TRUE(Decompress(c, compressed.data(), compressed.size(), &back));
      EXPECT_TRUE(FeEqual(q.x, back.x));
      EXPECT_TRUE(FeEqual(q.y, back.y));
      ++checked;
    }
  }
  EXPECT_EQ(10, checked);
}

// Any x either has no point of odd order or gives one on the curve that compresses back to
// the same octets.
TEST_F(CurveTest, DecompressionIsConsistent) {
  for (int index : {0, 6}) {
    const Curve& c = *NamedCurve(index);
    SCOPED_TRACE(c.field.degree());
    int refused = 0;
    for (int v = 0; v < 40; ++v) {
      Bytes x(c.field.octets(), 0);
      x[0] = static_cast<uint8_t>(v);
      x[5] = static_cast<uint8_t>(v * 7);
      Point p;
      if (!Decompress(c, x.data(), x.size(), &p)) {
        ++refused;
        continue;
      }
      EXPECT_TRUE(OnCurve(c, p.x, p.y));
      Bytes again(x.size());
      Compress(c, p, again.data(), again.size());
      EXPECT_EQ(ToHex(x), ToHex(again));
    }
    EXPECT_GT(refused, 0);
  }
  // On a curve with a = 0 both 00.. and 01.. mean x = 0 after the trace fix: no point.
  const Curve& c = *NamedCurve(6);
  Bytes x(c.field.octets(), 0);
  Point p;
  EXPECT_FALSE(Decompress(c, x.data(), x.size(), &p));
  x[0] = 1;
  EXPECT_FALSE(Decompress(c, x.data(), x.size(), &p));
}

TEST_F(CurveTest, RecordsRefusedWithReason) {
  CurveRecords base = RecordsOf(*NamedCurve(6));
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    uint32_t expected;
  };
  const Case cases[] = {
      {"normal basis", 84, 0, qvx::E_NOT_SUPPORTED},
      {"four-term polynomial", 88, 5, qvx::E_BAD_VALUE},
      {"negative exponent", 84, 0xFFFFFFFF, qvx::E_BAD_VALUE},
      {"a = 2", 0, 2, qvx::E_BAD_VALUE},
      {"even m", 80, 256, qvx::E_NOT_SUPPORTED},
      {"m above the limit", 80, 449, qvx::E_NOT_SUPPORTED},
      {"even n", 76 + 100, 0, qvx::E_BAD_VALUE},  // into the point record, see below
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    CurveRecords r = base;
    if (t.offset >= 100) {
      r.pointAndOrder[t.offset - 100] &= 0xFE;
    } else {
      for (int i = 0; i < 4; ++i) r.params[t.offset + i] = static_cast<uint8_t>(t.value >> (8 * i));
    }
    Curve c;
    EXPECT_EQ(t.expected, CurveFromRecords(r.params, r.pointAndOrder, &c));
  }
  CurveRecords zeroB = base;
  memset(zeroB.params + 4, 0, 76);
  Curve c;
  EXPECT_EQ(qvx::E_BAD_VALUE, CurveFromRecords(zeroB.params, zeroB.pointAndOrder, &c));
}

// An explicit curve is registered only if n * G = O: G + T, T the point of order 2, still
// decompresses on the 257-bit curve (cofactor 4) but has order 2n; n + 2 is simply wrong.
TEST_F(CurveTest, ExplicitCurveNeedsTheRightOrder) {
  const Curve& named = *NamedCurve(6);
  CurveRecords good = RecordsOf(named);
  CurveRef ref;
  ASSERT_EQ(qvx::E_OK, ResolveCurve(qvx_host::CurveChoice::Explicit(good.params, good.pointAndOrder), &ref));
  EXPECT_EQ(qvx_host::kDomainExplicit, ref.source);
  EXPECT_TRUE(CurvesEqual(named, *ref.curve));
  CurveRef again;
  ASSERT_EQ(qvx::E_OK, ResolveCurve(qvx_host::CurveChoice::Explicit(good.params, good.pointAndOrder), &again));
  EXPECT_EQ(ref.id, again.id) << "an equal curve is registered once";

  Point t;
  FeZero(&t.x);
  t.y = named.b;
  for (int i = 0; i < named.field.degree() - 1; ++i) named.field.Sqr(&t.y, t.y);  // sqrt(b)
  t.infinity = false;
  ASSERT_TRUE(OnCurve(named, t.x, t.y));
  Curve shifted = named;
  Add(named, &shifted.g, named.g, t);
  CurveRecords wrongPoint = RecordsOf(shifted);
  Curve parsed;
  ASSERT_EQ(qvx::E_OK, CurveFromRecords(wrongPoint.params, wrongPoint.pointAndOrder, &parsed));
  EXPECT_EQ(qvx::E_BAD_VALUE,
            ResolveCurve(qvx_host::CurveChoice::Explicit(wrongPoint.params, wrongPoint.pointAndOrder), &ref));

  CurveRecords wrongOrder = good;
  wrongOrder.pointAndOrder[76] = static_cast<uint8_t>(wrongOrder.pointAndOrder[76] + 2);
  EXPECT_EQ(qvx::E_BAD_VALUE,
            ResolveCurve(qvx_host::CurveChoice::Explicit(wrongOrder.params, wrongOrder.pointAndOrder), &ref));
}

}  // namespace
}  // namespace qvx_host_test

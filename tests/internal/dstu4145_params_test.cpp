// DSTU 4145 parameters: named and explicit curves, the curve records, substitution boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/host_services.h"
#include "national/dstu4145_params.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks how DSTU 4145 domain parameters move between caller records, element objects and DER. A
// curve is either named, as an OID made of a basis and an index, or explicit, as an ECBinary
// filled from CurveParams and CurvePointAndOrder; an optional 64-octet substitution box goes with
// either. Records hold numbers in fixed 76-octet arrays with the lowest octet first, and the box
// has a working form for callers and a different wire form in the encoding. Tests set values,
// compare exact octets, then read back through the same or a freshly decoded object, and check
// that refused input leaves the earlier state alone.
class Dstu4145 : public LiveCountTest {};

// Decodes octets built at run time and passes the result code on, so callers can also expect a
// failure. Only a success is checked for having consumed the whole input.
uint32_t DecodeAll(IElement* element, const Bytes& der) {
  uint32_t consumed = 0;
  uint32_t rc = element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
  if (rc == E_OK) {
    EXPECT_EQ(der.size(), consumed);
  }
  return rc;
}

Bytes DefaultBox() { return Bytes(host::DefaultDigestParameters(), host::DefaultDigestParameters() + 64); }

// A working-form box whose 64 octets all differ, so a swapped nibble or octet shows.
Bytes DistinctBox() {
  // 37 is odd, so i * 37 + 11 does not repeat modulo 256 for these 64 indexes. The box starts 0B,
  // 30.
  Bytes box(64);
  for (int i = 0; i < 64; ++i) box[i] = static_cast<uint8_t>(i * 37 + 11);
  return box;
}

TEST_F(Dstu4145, SubstitutionBoxForms) {
  uint8_t wire[64];
  sbox::WorkingToWire(host::DefaultDigestParameters(), wire);
  EXPECT_EQ(Hex("4A 92 D8 0E 6B 1C 7F 53"), Bytes(wire, wire + 8)) << "row K1 of the default box";
  // Compares the pointers, not the contents: both functions must return the same array.
  EXPECT_EQ(host::DefaultDigestParameters(), sbox::Default()) << "one copy of the default box";

  // Row r of the wire form lists its 16 entries two to an octet; check each entry lands in
  // its working-form nibble for a box whose rows are all different.
  Bytes working = DistinctBox();
  sbox::WorkingToWire(working.data(), wire);
  for (int row = 0; row < 8; ++row) {
    for (int entry = 0; entry < 16; ++entry) {
      // Wire rows take 8 octets with the even entry in the high nibble. The working form pairs
      // rows in 16 octets, the even row in the low nibbles and the odd row in the high ones. Row
      // 3, entry 5 is the low nibble of wire[26] and the high nibble of working[21]; that octet is
      // 0x14, so both give 1.
      uint8_t w = wire[row * 8 + entry / 2];
      int fromWire = entry % 2 == 0 ? w >> 4 : w & 15;
      uint8_t o = working[(row / 2) * 16 + entry];
      int fromWorking = row % 2 == 0 ? o & 15 : o >> 4;
      EXPECT_EQ(fromWorking, fromWire) << "row " << row + 1 << " entry " << entry;
    }
  }
  uint8_t back[64];
  sbox::WireToWorking(wire, back);
  EXPECT_EQ(working, Bytes(back, back + 64));
  // Source and destination may be the same buffer, so the conversion must not overwrite octets it
  // has yet to read.
  sbox::WireToWorking(wire, wire);  // in place
  EXPECT_EQ(working, Bytes(wire, wire + 64));
}

TEST_F(Dstu4145, NamedCurveTexts) {
  struct Case {
    const char* text;
    bool named;
    int32_t basis, index;
  } cases[] = {
      {"1.2.804.2.1.1.1.1.3.1.1.2.0", true, 1, 0},  {"1.2.804.2.1.1.1.1.3.1.1.2.9", true, 1, 9},
      {"1.2.804.2.1.1.1.1.3.1.2.2.4", true, 0, 4},  {"1.2.804.2.1.1.1.1.3.1.2.2.5", false, 0, 0},
      {"1.2.804.2.1.1.1.1.3.1.1.2.10", false, 0, 0}, {"1.2.804.2.1.1.1.1.3.1.1.2", false, 0, 0},
      {"1.2.804.2.1.1.1.1.3.1.1.3.1", false, 0, 0},  {"1.2.804.2.1.1.1.1.3.1.1.2.x", false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t basis = -1, index = -1;
    ASSERT_EQ(c.named, ParseNamedCurveOid(c.text, &basis, &index)) << c.text;
    if (!c.named) continue;
    EXPECT_EQ(c.basis, basis) << c.text;
    EXPECT_EQ(c.index, index) << c.text;
    // Exactly enough: 12 one-digit arcs, the three digits of 804, 12 dots and the terminator make
    // 28. This holds because a valid index has one digit.
    char text[28];
    ASSERT_TRUE(FormatNamedCurveOid(basis, index, text));
    EXPECT_STREQ(c.text, text);
  }
}

TEST_F(Dstu4145, NamedCurveParameters) {
  Ref<IElement> e(New<Dstu4145Params>());
  Ref<IDstu4145Params> p = Query<IDstu4145Params>(e.get(), IID_DSTU4145_PARAMS);
  int32_t flag = -1;
  // A new object holds neither a named nor an explicit curve, so both the query and the encoding
  // report absence until one is set or decoded.
  EXPECT_EQ(E_ABSENT, p->IsNamedCurve(&flag)) << "no definition after construction";
  Encoded(e.get(), E_ABSENT);

  struct Case {
    int32_t basis, index;
    uint32_t code;
  } cases[] = {{1, 3, E_OK}, {1, 9, E_OK}, {1, 10, E_INVALID_ARG}, {0, 4, E_OK},
               {0, 5, E_INVALID_ARG}, {1, -1, E_INVALID_ARG}, {7, 2, E_OK}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.code, p->SetNamedCurve(c.basis, c.index, nullptr)) << c.basis << "/" << c.index;
  }
  int32_t basis = -1, index = -1;
  ASSERT_EQ(E_OK, p->GetNamedCurve(&basis, &index, nullptr));
  EXPECT_EQ(1, basis) << "any non-zero basis selects the polynomial family";
  EXPECT_EQ(2, index);

  ASSERT_EQ(E_OK, p->SetNamedCurve(1, 3, nullptr));
  // The OID content is 13 octets: 2A stands for 1.2, 86 24 for 804 (6 * 128 + 36), and the final
  // 03 is the curve index.
  const char* der = "30 0F 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 03";
  EXPECT_EQ(Hex(der), Encoded(e.get()));

  Ref<IElement> d(New<Dstu4145Params>());
  Ref<IDstu4145Params> q = Query<IDstu4145Params>(d.get(), IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, DecodeHex(d.get(), der));
  EXPECT_EQ(E_OK, q->IsNamedCurve(&flag));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(E_OK, q->IsPolynomialBasis(&flag));
  EXPECT_EQ(1, flag);
  uint8_t dke[64] = {};
  ASSERT_EQ(E_OK, q->GetNamedCurve(&basis, &index, dke));
  EXPECT_EQ(1, basis);
  EXPECT_EQ(3, index);
  EXPECT_EQ(DefaultBox(), Bytes(dke, dke + 64)) << "no dke: the default box";
  // Basis and index must both have somewhere to go; the box pointer may be null, as in the earlier
  // read.
  EXPECT_EQ(E_INVALID_ARG, q->GetNamedCurve(nullptr, &index, nullptr));

  // A normal-basis curve.
  ASSERT_EQ(E_OK, DecodeHex(d.get(), "30 0F 06 0D 2A 86 24 02 01 01 01 01 03 01 02 02 04"));
  EXPECT_EQ(E_OK, q->IsPolynomialBasis(&flag));
  EXPECT_EQ(0, flag);
}

TEST_F(Dstu4145, OidOutsideTheNamedCurvesDecodesButIsNoCurve) {
  Ref<IElement> e(New<Dstu4145Params>());
  Ref<IDstu4145Params> p = Query<IDstu4145Params>(e.get(), IID_DSTU4145_PARAMS);
  // namedCurve 1.2.804.2.1.1.1.1.3.1.1.2.10
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0F 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 0A"));
  // IsNamedCurve asks only whether the definition is an OID, so it answers 1 here. The calls that
  // need a basis and index fail, because index 10 is outside the family.
  int32_t flag = -1, basis = -1, index = -1;
  EXPECT_EQ(E_OK, p->IsNamedCurve(&flag));
  EXPECT_EQ(1, flag);
  EXPECT_EQ(E_BAD_VALUE, p->IsPolynomialBasis(&flag));
  EXPECT_EQ(E_BAD_VALUE, p->GetNamedCurve(&basis, &index, nullptr));
  CurveParams params;
  CurvePointAndOrder point;
  EXPECT_EQ(E_BAD_VALUE, p->GetCurve(&params, &point, nullptr)) << "refused before the host is asked";
}

TEST_F(Dstu4145, DkeTravelsInWireForm) {
  Ref<IElement> e(New<Dstu4145Params>());
  Ref<IDstu4145Params> p = Query<IDstu4145Params>(e.get(), IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, p->SetNamedCurve(1, 0, host::DefaultDigestParameters()));
  Bytes der = Encoded(e.get());
  // 2 octets of SEQUENCE header, 15 for the OID and 66 for the OCTET STRING with its 64-octet box.
  // The box element therefore starts at offset 17, where the next check reads its header 04 40 and
  // first wire row.
  ASSERT_EQ(2u + 15u + 66u, der.size());
  EXPECT_EQ(Hex("04 40 4A 92 D8 0E 6B 1C 7F 53"), Bytes(der.begin() + 17, der.begin() + 27));

  Bytes box = DistinctBox();
  ASSERT_EQ(E_OK, p->SetNamedCurve(1, 0, box.data()));
  uint8_t dke[64] = {};
  int32_t basis = -1, index = -1;
  ASSERT_EQ(E_OK, p->GetNamedCurve(&basis, &index, dke));
  EXPECT_EQ(box, Bytes(dke, dke + 64));
  der = Encoded(e.get());
  uint8_t wire[64];
  sbox::WorkingToWire(box.data(), wire);
  // The box is the last field, so its wire form is the final 64 octets of the encoding.
  EXPECT_EQ(Bytes(wire, wire + 64), Bytes(der.end() - 64, der.end()));

  // Decoded again, the box reads back in working form.
  Ref<IElement> d(New<Dstu4145Params>());
  Ref<IDstu4145Params> q = Query<IDstu4145Params>(d.get(), IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, DecodeAll(d.get(), der));
  // Cleared because the buffer still holds the same box from the read above, which would hide a
  // call that wrote nothing.
  std::memset(dke, 0, 64);
  ASSERT_EQ(E_OK, q->GetNamedCurve(&basis, &index, dke));
  EXPECT_EQ(box, Bytes(dke, dke + 64));

  ASSERT_EQ(E_OK, p->SetNamedCurve(1, 0, nullptr));
  EXPECT_EQ(17u, Encoded(e.get()).size()) << "a null dke drops it from the encoding";

  // A dke must be exactly 64 octets.
  Bytes shortDke = Hex("30 50 06 0D 2A 86 24 02 01 01 01 01 03 01 01 02 00 04 3F");
  // 0x3F announces 63 octets, and 15 + 2 + 63 = 80 matches the outer length 0x50. The structure is
  // well formed and only the box size is wrong.
  shortDke.resize(shortDke.size() + 63, 0x11);
  EXPECT_NE(E_OK, DecodeAll(d.get(), shortDke));
}

// A small explicit curve: m = 5, one-octet field elements.
CurveParams SmallCurve(int32_t k1, int32_t k2, int32_t k3) {
  CurveParams p;
  // Filler marks the members not assigned below, such as form, so SetCurve has to work whatever
  // they contain.
  std::memset(&p, 0xCC, sizeof p);
  p.a = 1;
  std::memset(p.b, 0, sizeof p.b);
  p.b[0] = 0x07;
  // Five bits fit in one octet, so only b[0] reaches the encoding, as 04 01 07.
  p.m = 5;
  p.k1 = k1;
  p.k2 = k2;
  p.k3 = k3;
  return p;
}

// Companion to SmallCurve. The arrays are zeroed first, so the order is the single octet passed
// in, and a caller can choose one with its top bit set.
CurvePointAndOrder SmallPoint(uint8_t order) {
  CurvePointAndOrder q;
  std::memset(&q, 0, sizeof q);
  q.point[0] = 0x0A;
  q.order[0] = order;
  return q;
}

TEST_F(Dstu4145, ExplicitCurvePolynomials) {
  struct Case {
    int32_t k1, k2, k3;
    const char* field;  // the encoded BinaryField
    int32_t basis;
    int32_t r1, r2, r3;  // exponents read back
  } cases[] = {
      {0, 0, 0, "30 03 02 01 05", 0, 0, 0, 0},
      {2, 0, 0, "30 06 02 01 05 02 01 02", 1, 2, 0, 0},
      {0, 0, 3, "30 06 02 01 05 02 01 03", 1, 3, 0, 0},
      {1, 2, 7, "30 0E 02 01 05 30 09 02 01 07 02 01 02 02 01 01", 1, 1, 2, 7},
  };
  for (const Case& c : cases) {
    Ref<IElement> e(New<ECBinary>());
    Ref<IECBinary> curve = Query<IECBinary>(e.get(), IID_EC_BINARY);
    CurveParams in = SmallCurve(c.k1, c.k2, c.k3);
    CurvePointAndOrder point = SmallPoint(0x0D);
    ASSERT_EQ(E_OK, curve->SetCurve(&in, &point));
    Bytes field = Hex(c.field);
    Bytes expect = field;
    // After the field come a as 02 01 01, b as 04 01 07, the order as 02 01 0D and the base point
    // as 04 01 0A.
    Bytes rest = Hex("02 01 01 04 01 07 02 01 0D 04 01 0A");
    expect.insert(expect.end(), rest.begin(), rest.end());
    // The size is taken before the header goes in, so it counts the content alone: 5 + 12 = 17
    // octets for the first case.
    expect.insert(expect.begin(), {0x30, static_cast<uint8_t>(expect.size())});
    EXPECT_EQ(expect, Encoded(e.get())) << c.field;

    int32_t basis = -1;
    EXPECT_EQ(E_OK, curve->IsPolynomialBasis(&basis));
    EXPECT_EQ(c.basis, basis);

    // Decoded into a fresh object, the records come back with the polynomial normalised.
    Ref<IElement> d(New<ECBinary>());
    ASSERT_EQ(E_OK, DecodeAll(d.get(), expect));
    CurveParams out;
    CurvePointAndOrder outPoint;
    // Filled with a non-zero pattern so that the zero checks on the unused 75 octets prove
    // GetCurve cleared them.
    std::memset(&out, 0xEE, sizeof out);
    std::memset(&outPoint, 0xEE, sizeof outPoint);
    ASSERT_EQ(E_OK, Query<IECBinary>(d.get(), IID_EC_BINARY)->GetCurve(&out, &outPoint));
    EXPECT_EQ(1, out.a);
    EXPECT_EQ(5, out.m);
    EXPECT_EQ(c.r1, out.k1);
    EXPECT_EQ(c.r2, out.k2);
    EXPECT_EQ(c.r3, out.k3);
    EXPECT_EQ(2, out.form);
    EXPECT_EQ(0x07, out.b[0]);
    EXPECT_EQ(Bytes(75, 0), Bytes(out.b + 1, out.b + 76)) << "b is zero-filled";
    EXPECT_EQ(0x0A, outPoint.point[0]);
    EXPECT_EQ(Bytes(75, 0), Bytes(outPoint.point + 1, outPoint.point + 76));
    EXPECT_EQ(0x0D, outPoint.order[0]);
    EXPECT_EQ(Bytes(75, 0), Bytes(outPoint.order + 1, outPoint.order + 76));
  }
}

TEST_F(Dstu4145, OrderIsUnsigned) {
  Ref<IElement> e(New<ECBinary>());
  Ref<IECBinary> curve = Query<IECBinary>(e.get(), IID_EC_BINARY);
  CurveParams in = SmallCurve(2, 0, 0);
  // 0x8D has its top bit set, so as an INTEGER it would read as negative without the leading 00.
  // Reading it back must drop that octet again, which leaves order[1] at 0.
  CurvePointAndOrder point = SmallPoint(0x8D);
  ASSERT_EQ(E_OK, curve->SetCurve(&in, &point));
  Bytes der = Encoded(e.get());
  EXPECT_EQ(Hex("02 02 00 8D 04 01 0A"), Bytes(der.end() - 7, der.end())) << "n keeps a leading 00";
  CurveParams out;
  CurvePointAndOrder outPoint;
  ASSERT_EQ(E_OK, curve->GetCurve(&out, &outPoint));
  EXPECT_EQ(0x8D, outPoint.order[0]);
  EXPECT_EQ(0x00, outPoint.order[1]);

  // The widest field: a 76-octet order with its top bit set still reads back.
  CurveParams wide = SmallCurve(0, 0, 0);
  wide.m = kMaxFieldDegree;
  CurvePointAndOrder widePoint;
  // The highest octet of the order is order[75] = 0xF0 - 75 = 0xA5. Its top bit is set, so the
  // INTEGER takes 77 octets including the leading 00, and GetCurve must strip that one to fit the
  // 76-octet array.
  for (int i = 0; i < 76; ++i) {
    wide.b[i] = static_cast<uint8_t>(i + 1);
    widePoint.point[i] = static_cast<uint8_t>(0x80 + i);
    widePoint.order[i] = static_cast<uint8_t>(0xF0 - i);
  }
  ASSERT_EQ(E_OK, curve->SetCurve(&wide, &widePoint));
  Bytes wideDer = Encoded(e.get());
  ASSERT_EQ(E_OK, curve->GetCurve(&out, &outPoint));
  EXPECT_EQ(Bytes(widePoint.order, widePoint.order + 76), Bytes(outPoint.order, outPoint.order + 76));
  EXPECT_EQ(Bytes(wide.b, wide.b + 76), Bytes(out.b, out.b + 76));
  // Feeds the records just read straight back in, so what GetCurve returns must be acceptable to
  // SetCurve as it stands.
  ASSERT_EQ(E_OK, curve->SetCurve(&out, &outPoint));
  EXPECT_EQ(wideDer, Encoded(e.get())) << "read and written back, the same encoding";
}

TEST_F(Dstu4145, FieldDegreeMustFitTheRecords) {
  Ref<IElement> e(New<ECBinary>());
  Ref<IECBinary> curve = Query<IECBinary>(e.get(), IID_EC_BINARY);
  CurveParams good = SmallCurve(2, 0, 0);
  CurvePointAndOrder point = SmallPoint(0x0D);
  ASSERT_EQ(E_OK, curve->SetCurve(&good, &point));
  Bytes before = Encoded(e.get());
  // Covers both ends of the range. Rounding bits up to octets would turn -1 and -8 into a length
  // of 0 and would overflow at 0x7FFFFFFF, so the degree itself has to be checked first.
  for (int32_t m : {0, -1, -8, kMaxFieldDegree + 1, 0x7FFFFFFF}) {
    CurveParams bad = good;
    bad.m = m;
    EXPECT_EQ(E_INVALID_ARG, curve->SetCurve(&bad, &point)) << m;
    EXPECT_EQ(before, Encoded(e.get())) << "a refused degree changes nothing";
  }
  // Decoded degrees outside the records are refused when read.
  for (const char* der : {"30 14 30 06 02 01 00 02 01 02 02 01 01 04 01 07 02 01 0D 04 01 0A",
                          "30 15 30 07 02 02 02 61 02 01 02 02 01 01 04 01 07 02 01 0D 04 01 0A"}) {
    // Decoding checks the structure only, so these pass; the degree is judged when the records are
    // read. The first has m = 0 and the second 0x0261 = 609, one bit more than 76 octets hold.
    ASSERT_EQ(E_OK, DecodeHex(e.get(), der)) << der;
    CurveParams params;
    CurvePointAndOrder read;
    EXPECT_EQ(E_BAD_VALUE, curve->GetCurve(&params, &read)) << der;
  }
  // The curve and the point go together: a null for either one is refused, on writing and on
  // reading.
  EXPECT_EQ(E_INVALID_ARG, curve->SetCurve(nullptr, &point));
  EXPECT_EQ(E_INVALID_ARG, curve->SetCurve(&good, nullptr));
  CurveParams out;
  EXPECT_EQ(E_INVALID_ARG, curve->GetCurve(&out, nullptr));
}

TEST_F(Dstu4145, ExplicitCurveDecoding) {
  Ref<IElement> e(New<ECBinary>());
  Ref<IECBinary> curve = Query<IECBinary>(e.get(), IID_EC_BINARY);
  const char* plain = "30 14 30 06 02 01 05 02 01 02 02 01 01 04 01 07 02 01 0D 04 01 0A";
  EXPECT_EQ(E_OK, DecodeHex(e.get(), plain));
  EXPECT_EQ(Hex(plain), Encoded(e.get()));
  // A version field is not part of this profile.
  EXPECT_EQ(E_BAD_VALUE,
            DecodeHex(e.get(), "30 19 A0 03 02 01 00 30 06 02 01 05 02 01 02 02 01 01 04 01 07 02 01 0D 04 01 0A"));

  // b and bp are bounded to 76 octets; n may be longer but does not fit the record.
  Bytes longB = Hex("30 60 30 06 02 01 05 02 01 02 02 01 01 04 4D");
  // 0x4D is 77, one octet over the bound on b. The limit belongs to the field, so the decode
  // itself fails.
  longB.resize(longB.size() + 77, 0x01);
  longB.insert(longB.end(), {0x02, 0x01, 0x0D, 0x04, 0x01, 0x0A});
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeAll(e.get(), longB));

  Bytes longN = Hex("30 60 30 06 02 01 05 02 01 02 02 01 01 04 01 07 02 4D 01");
  // The order has 77 octets and starts with 01, so there is no sign octet to drop as there is for
  // a 76-octet order with its top bit set. It decodes, but GetCurve cannot fit it into the record.
  longN.resize(longN.size() + 76, 0x00);
  longN.insert(longN.end(), {0x04, 0x01, 0x0A});
  ASSERT_EQ(E_OK, DecodeAll(e.get(), longN));
  CurveParams out;
  CurvePointAndOrder point;
  EXPECT_EQ(E_INVALID_ARG, curve->GetCurve(&out, &point));
}

TEST_F(Dstu4145, ExplicitCurveInsideParameters) {
  Ref<IElement> e(New<Dstu4145Params>());
  Ref<IDstu4145Params> p = Query<IDstu4145Params>(e.get(), IID_DSTU4145_PARAMS);
  CurveParams in = SmallCurve(1, 2, 7);
  CurvePointAndOrder point = SmallPoint(0x0D);
  Bytes box = DistinctBox();
  ASSERT_EQ(E_OK, p->SetCurve(&in, &point, box.data()));
  int32_t flag = -1;
  EXPECT_EQ(E_OK, p->IsNamedCurve(&flag));
  EXPECT_EQ(0, flag);
  EXPECT_EQ(E_OK, p->IsPolynomialBasis(&flag));
  EXPECT_EQ(1, flag);
  int32_t basis = 0, index = 0;
  // An explicit curve has no OID to read. The code differs from E_ABSENT, for no definition, and
  // from E_BAD_VALUE, for an OID outside the families, so callers can tell the three states apart.
  EXPECT_EQ(E_NO_INTERFACE, p->GetNamedCurve(&basis, &index, nullptr));

  CurveParams out;
  CurvePointAndOrder outPoint;
  uint8_t dke[64];
  ASSERT_EQ(E_OK, p->GetCurve(&out, &outPoint, dke));
  // The largest exponent ends up in k3, so the full set 1, 2, 7 passed through the outer
  // parameters unchanged in order.
  EXPECT_EQ(7, out.k3);
  EXPECT_EQ(box, Bytes(dke, dke + 64));

  // A refused curve leaves the parameters as they were.
  Bytes before = Encoded(e.get());
  CurveParams bad = in;
  bad.m = 0;
  // The null box would drop the stored one if the call got that far, so the unchanged encoding
  // shows that the curve is checked before either part is replaced.
  EXPECT_EQ(E_INVALID_ARG, p->SetCurve(&bad, &point, nullptr));
  EXPECT_EQ(before, Encoded(e.get()));

  Ref<IElement> d(New<Dstu4145Params>());
  ASSERT_EQ(E_OK, DecodeAll(d.get(), before));
  EXPECT_EQ(before, Encoded(d.get()));
}

}  // namespace

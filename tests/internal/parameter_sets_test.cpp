// The private parameter structures: the parameter set's curve against its records (byte
// order, exponent order, the order's sign, degrees and values the records cannot hold), the
// substitution-box set, and the two algorithm parameter structures, with the sizes they take and
// what their getters do before anything was set.
#include <gtest/gtest.h>

#include <cstring>

#include "national/dstu4145_params.h"
#include "national/parameter_sets.h"
#include "support/der_build.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

// Takes the content octets as they stand and adds no sign octet, so a caller can also build
// negative numbers (FF is -1) and ones with too many octets.
Bytes Integer(const std::string& hex) { return Tlv(0x02, Hex(hex)); }
Bytes Octets(const Bytes& content) { return Tlv(0x04, content); }
// Counts up from first and wraps at 256, so neighbouring octets differ and a shifted or reversed
// copy shows.
Bytes Pattern(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}
// Turns a 64-octet box from the working form, which the setters take and the getters return, into
// the wire form found in the DER.
Bytes Wire(const Bytes& working) {
  Bytes wire(64);
  sbox::WorkingToWire(working.data(), wire.data());
  return wire;
}

// The two boxes run 00..3F and 80..BF and share no octet, so a set that swapped them would not
// compare equal.
const Bytes kBox1 = Pattern(64, 0x00);
const Bytes kBox2 = Pattern(64, 0x80);

// A parameter set in DER from its curve's parts (content octets of each) and two boxes in wire form.
Bytes ParameterSet(const Bytes& f, const std::string& a, const Bytes& b, const Bytes& n, const Bytes& bp,
                   const Bytes& box1 = Wire(kBox1), const Bytes& box2 = Wire(kBox2)) {
  // The curve is a SEQUENCE of the field SEQUENCE, a, b, the order n and the point bp. The parts
  // go in unchecked, so the same helper builds both the good sets and those whose values do not
  // fit.
  Bytes curve = Tlv(0x30, Cat({Tlv(0x30, f), Integer(a), Octets(b), Tlv(0x02, n), Octets(bp)}));
  return Tlv(0x30, Cat({curve, Octets(box1), Octets(box2)}));
}
// Gives the field's contents without a wrapper, because ParameterSet puts the SEQUENCE around
// them.
Bytes Trinomial(const std::string& m, const std::string& k) { return Cat({Integer(m), Integer(k)}); }

// m = 11: two octets per field element.
struct SmallCurve {
  // Zeroed first, so the exponents and octets that the constructor leaves alone are 0.
  CurveParams params = {};
  CurvePointAndOrder point = {};
  SmallCurve() {
    params.a = 1;
    params.m = 11;
    params.k1 = 2;
    // Records hold the least significant octet first: 34 12 stands for 0x1234 and is written to
    // the parameter set as 12 34.
    params.b[0] = 0x34;
    params.b[1] = 0x12;
    point.point[0] = 0x78;
    point.point[1] = 0x56;
    point.order[0] = 0xCD;
    point.order[1] = 0xAB;  // top bit set: the INTEGER keeps a leading 00
  }
};

class ParameterSets : public LiveCountTest {};

template <class I, class T>
Ref<I> NewOf(uint32_t iid) {
  Ref<IElement> element(New<T>());
  return Query<I>(element.get(), iid);
}

TEST_F(ParameterSets, CurveIsWrittenMostSignificantFirstWithTheRecordsExponentOrder) {
  SmallCurve small;
  Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
  ASSERT_EQ(E_OK, set->SetParameterSet(&small.params, &small.point, kBox1.data(), kBox2.data()));
  Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
  // Each record value comes out reversed: b 34 12 as 12 34, the point 78 56 as 56 78, and the
  // order CD AB as AB CD with 00 in front, since AB alone would make the INTEGER negative.
  // Comparing hex text keeps a failure readable.
  EXPECT_EQ(ToHex(ParameterSet(Trinomial("0B", "02"), "01", Hex("12 34"), Hex("00 AB CD"), Hex("56 78"))),
            ToHex(Encoded(element.get())));

  // ECBinary keeps the records' order for b and bp and writes the exponents the other way round.
  small.params.k1 = 5;
  // With k2 and k3 set as well, the field is a pentanomial instead of a trinomial.
  small.params.k2 = 3;
  small.params.k3 = 1;
  ASSERT_EQ(E_OK, set->SetParameterSet(&small.params, &small.point, kBox1.data(), kBox2.data()));
  // The three exponents sit in a nested SEQUENCE where a trinomial has a single INTEGER, and
  // follow the record's order, 5, 3, 1.
  Bytes pentanomial = Cat({Integer("0B"), Tlv(0x30, Cat({Integer("05"), Integer("03"), Integer("01")}))});
  EXPECT_EQ(ToHex(ParameterSet(pentanomial, "01", Hex("12 34"), Hex("00 AB CD"), Hex("56 78"))),
            ToHex(Encoded(element.get())));
  Ref<IECBinary> curve = NewOf<IECBinary, ECBinary>(IID_EC_BINARY);
  ASSERT_EQ(E_OK, curve->SetCurve(&small.params, &small.point));
  Ref<IElement> curveElement = Query<IElement>(curve.get(), IID_ELEMENT);
  // For the same record this structure writes 1, 3, 5.
  Bytes ecPentanomial = Cat({Integer("0B"), Tlv(0x30, Cat({Integer("01"), Integer("03"), Integer("05")}))});
  // b and bp stay 34 12 and 78 56 as in the record, but the order is reversed here too, since an
  // INTEGER has its most significant octet first.
  EXPECT_EQ(ToHex(Tlv(0x30, Cat({Tlv(0x30, ecPentanomial), Integer("01"), Octets(Hex("34 12")), Integer("00 AB CD"),
                                 Octets(Hex("78 56"))}))),
            ToHex(Encoded(curveElement.get())));

  // No exponent at all: the trinomial of exponent 0.
  small.params.k1 = small.params.k2 = small.params.k3 = 0;
  ASSERT_EQ(E_OK, set->SetParameterSet(&small.params, &small.point, kBox1.data(), kBox2.data()));
  // The exponent 0 is written out as an INTEGER of one zero octet; it is not left out.
  EXPECT_EQ(ToHex(ParameterSet(Trinomial("0B", "00"), "01", Hex("12 34"), Hex("00 AB CD"), Hex("56 78"))),
            ToHex(Encoded(element.get())));
}

TEST_F(ParameterSets, RecordsComeBackAsTheyWereSet) {
  // The degrees include both ends of the accepted range, 1 and 608, and cover trinomials as well
  // as pentanomials. 257 is just past a multiple of eight.
  struct Case {
    int32_t m, k1, k2, k3;
  } cases[] = {{11, 2, 0, 0}, {11, 5, 3, 1}, {257, 12, 0, 0}, {431, 5, 3, 1}, {608, 7, 0, 0}, {1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    // Both records start zeroed because they are compared whole later, including the octets beyond
    // the field's length.
    CurveParams params = {};
    CurvePointAndOrder point = {};
    params.a = 1;
    params.m = c.m;
    params.k1 = c.k1;
    params.k2 = c.k2;
    params.k3 = c.k3;
    // The getter reports form 2, so the input must carry it too or the comparison of the whole
    // record would fail.
    params.form = 2;
    // Octets per field element, rounded up: 11 gives 2, 257 gives 33, 431 gives 54 and 608 gives
    // 76.
    const uint32_t length = static_cast<uint32_t>(c.m + 7) / 8;
    for (uint32_t i = 0; i < length; ++i) {
      params.b[i] = static_cast<uint8_t>(0x11 + i);
      point.point[i] = static_cast<uint8_t>(0x22 + i);
      // Counting down from F0 reaches A5 at the 76th octet, so the top bit of the order's highest
      // octet is set for each degree here. Its INTEGER therefore needs a sign octet, which has to
      // be gone again when the record is read.
      point.order[i] = static_cast<uint8_t>(0xF0 - i);
    }
    Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
    ASSERT_EQ(E_OK, set->SetParameterSet(&params, &point, kBox1.data(), kBox2.data()));
    // Through the encoding, so that what is read is what a decode finds.
    Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
    Bytes der = Encoded(element.get());
    Ref<IDomainParameterSet> again = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
    Ref<IElement> againElement = Query<IElement>(again.get(), IID_ELEMENT);
    ASSERT_EQ(E_OK, DecodeHex(againElement.get(), ToHex(der)));
    CurveParams outParams;
    CurvePointAndOrder outPoint;
    Bytes box1(64), box2(64);
    // Filled with EE so that an octet the getter leaves unwritten breaks the comparison. The
    // getter must therefore also zero the unused tail of each array.
    std::memset(&outParams, 0xEE, sizeof outParams);
    std::memset(&outPoint, 0xEE, sizeof outPoint);
    ASSERT_EQ(E_OK, again->GetParameterSet(&outParams, &outPoint, box1.data(), box2.data()));
    EXPECT_EQ(0, std::memcmp(&params, &outParams, sizeof params));
    EXPECT_EQ(0, std::memcmp(&point, &outPoint, sizeof point));
    EXPECT_EQ(kBox1, box1);
    EXPECT_EQ(kBox2, box2);
  }
}

// These sets are well-formed DER and decode; whether a value fits the records is tested when
// GetParameterSet is called, and before it writes anything.
TEST_F(ParameterSets, DecodedValuesThatDoNotFitTheRecordsWriteNothing) {
  const Bytes tri = Trinomial("0B", "02");
  // Degree 02 61 is 609, one above the largest accepted, and FF is -1. The five-octet numbers 01
  // 00 00 00 0B and 01 00 00 00 02 would look like 11 and 2 if cut to 32 bits, so they show that
  // the length is tested. The order of 77 octets starts with 01, which is no sign octet, so it
  // needs one octet more than the record's 76.
  struct Case {
    const char* what;
    // One part of each set does not fit, and the others are short values that do, so the code can
    // be put down to that part.
    Bytes der;
    uint32_t code;
  } cases[] = {
      {"degree 0", ParameterSet(Trinomial("00", "02"), "01", Hex("12"), Hex("05"), Hex("56")), E_BAD_VALUE},
      {"degree 609", ParameterSet(Trinomial("02 61", "02"), "01", Hex("12"), Hex("05"), Hex("56")), E_BAD_VALUE},
      {"negative degree", ParameterSet(Trinomial("FF", "02"), "01", Hex("12"), Hex("05"), Hex("56")), E_BAD_VALUE},
      {"degree of five octets", ParameterSet(Trinomial("01 00 00 00 0B", "02"), "01", Hex("12"), Hex("05"), Hex("56")),
       E_BAD_VALUE},
      {"b longer than the field", ParameterSet(tri, "01", Hex("01 12 34"), Hex("05"), Hex("56")), E_BAD_VALUE},
      {"bp longer than the field", ParameterSet(tri, "01", Hex("12"), Hex("05"), Hex("01 56 78")), E_BAD_VALUE},
      {"negative order", ParameterSet(tri, "01", Hex("12"), Hex("80 05"), Hex("56")), E_BAD_VALUE},
      {"order of 77 octets", ParameterSet(tri, "01", Hex("12"), Cat({Hex("01"), Bytes(76, 0x11)}), Hex("56")),
       E_BAD_VALUE},
      {"exponent of five octets", ParameterSet(Trinomial("0B", "01 00 00 00 02"), "01", Hex("12"), Hex("05"), Hex("56")),
       E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
    Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
    ASSERT_EQ(E_OK, DecodeHex(element.get(), ToHex(c.der)));
    CurveParams params;
    CurvePointAndOrder point;
    std::memset(&params, 0xEE, sizeof params);
    std::memset(&point, 0xEE, sizeof point);
    Bytes box(64, 0xEE);
    // One buffer serves for both boxes, because a refused call must write to neither.
    EXPECT_EQ(c.code, set->GetParameterSet(&params, &point, box.data(), box.data()));
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&params);
    const uint8_t* q = reinterpret_cast<const uint8_t*>(&point);
    // Looks at the octets one by one, so a record filled in part before the refusal is caught and
    // the message tells where.
    for (size_t i = 0; i < sizeof params; ++i) ASSERT_EQ(0xEE, p[i]) << "record octet " << i;
    for (size_t i = 0; i < sizeof point; ++i) ASSERT_EQ(0xEE, q[i]) << "point octet " << i;
    EXPECT_EQ(Bytes(64, 0xEE), box);
  }
}

TEST_F(ParameterSets, ShorterValuesAreRightAligned) {
  // b and bp of one octet for a two-octet field, an order of 77 octets whose first is a sign octet.
  Bytes order = Cat({Hex("00"), Bytes(76, 0x00)});
  // After the sign octet at index 0, 80 is the most significant octet and 05 at index 76 the
  // least. The getter drops the sign octet and reverses the rest, so 05 lands in order[0] and 80
  // in order[75].
  order[1] = 0x80;
  order[76] = 0x05;
  Bytes der = ParameterSet(Trinomial("0B", "02"), "01", Hex("34"), order, Hex("78"));
  Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
  Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
  ASSERT_EQ(E_OK, DecodeHex(element.get(), ToHex(der)));
  CurveParams params;
  CurvePointAndOrder point;
  // Null box pointers are allowed when reading: the call succeeds and fills the two records.
  ASSERT_EQ(E_OK, set->GetParameterSet(&params, &point, nullptr, nullptr));
  EXPECT_EQ(0x34, params.b[0]);
  // The single octet 34 is the number 0x0034, so it goes to the low end and the second octet of
  // the field is set to 0.
  EXPECT_EQ(0x00, params.b[1]);
  EXPECT_EQ(0x78, point.point[0]);
  EXPECT_EQ(0x00, point.point[1]);
  EXPECT_EQ(0x05, point.order[0]);
  EXPECT_EQ(0x80, point.order[75]);
  EXPECT_EQ(11, params.m);
  EXPECT_EQ(2, params.k1);
  EXPECT_EQ(0, params.k2);
  // The encoding built here has no member for form; the getter supplies the 2.
  EXPECT_EQ(2, params.form);
}

TEST_F(ParameterSets, RefusedRecordsChangeNothing) {
  SmallCurve small;
  Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
  ASSERT_EQ(E_OK, set->SetParameterSet(&small.params, &small.point, kBox1.data(), kBox2.data()));
  Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
  const Bytes before = Encoded(element.get());
  // 0 and 609 lie just outside the accepted degrees 1 to 608; -1 and 100000 are further out.
  for (int32_t m : {0, -1, 609, 100000}) {
    CurveParams bad = small.params;
    bad.m = m;
    EXPECT_EQ(E_INVALID_ARG, set->SetParameterSet(&bad, &small.point, kBox1.data(), kBox2.data())) << m;
  }
  // Setting needs all four pointers, boxes included, although reading does without the boxes.
  EXPECT_EQ(E_INVALID_ARG, set->SetParameterSet(nullptr, &small.point, kBox1.data(), kBox2.data()));
  EXPECT_EQ(E_INVALID_ARG, set->SetParameterSet(&small.params, nullptr, kBox1.data(), kBox2.data()));
  EXPECT_EQ(E_INVALID_ARG, set->SetParameterSet(&small.params, &small.point, nullptr, kBox2.data()));
  EXPECT_EQ(E_INVALID_ARG, set->SetParameterSet(&small.params, &small.point, kBox1.data(), nullptr));
  // Compares with the encoding taken before the refused calls, which shows that none of them
  // replaced a part of the set.
  EXPECT_EQ(before, Encoded(element.get()));
}

TEST_F(ParameterSets, StructuresNeverSetAnswerAbsentWriteNothingAndDoNotEncode) {
  // The blocks below share these buffers, and one check at the end covers them all. 76 octets are
  // more than any box or value needs.
  Bytes out(76, 0xEE);
  Bytes out2(76, 0xEE);
  Bytes out3(76, 0xEE);
  {
    Ref<IDomainParameterSet> set = NewOf<IDomainParameterSet, DomainParameterSet>(IID_DOMAIN_PARAMETER_SET);
    CurveParams params;
    CurvePointAndOrder point;
    std::memset(&params, 0xEE, sizeof params);
    std::memset(&point, 0xEE, sizeof point);
    EXPECT_EQ(E_ABSENT, set->GetParameterSet(&params, &point, out.data(), out2.data()));
    // m is signed, so it is cast before being compared with the fill pattern.
    EXPECT_EQ(0xEEEEEEEEu, static_cast<uint32_t>(params.m));
    EXPECT_EQ(0xEE, point.order[0]);
    Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
    // The second argument is the code that encoding is expected to fail with. A domain set without
    // a curve is absent, while the other three structures fail on the size of their empty values.
    Encoded(element.get(), E_ABSENT);
  }
  {
    Ref<ISBoxParameterSet> set = NewOf<ISBoxParameterSet, SBoxParameterSet>(IID_SBOX_PARAMETER_SET);
    EXPECT_EQ(E_ABSENT, set->GetValues(out.data(), out2.data(), out3.data()));
    Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
    Encoded(element.get(), E_SIZE_CONSTRAINT);
  }
  {
    Ref<IOctets8Parameters> parameters = NewOf<IOctets8Parameters, Octets8Parameters>(IID_OCTETS8_PARAMETERS);
    EXPECT_EQ(E_ABSENT, parameters->GetOctets8(out.data()));
    Ref<IElement> element = Query<IElement>(parameters.get(), IID_ELEMENT);
    Encoded(element.get(), E_SIZE_CONSTRAINT);
  }
  {
    Ref<IPasswordProtectionParameters> parameters =
        NewOf<IPasswordProtectionParameters, PasswordProtectionParameters>(IID_PASSWORD_PROTECTION_PARAMETERS);
    // A marker that shows whether the refused getter touched the length.
    uint32_t length = 0xEEEE;
    EXPECT_EQ(E_ABSENT, parameters->GetParameterValues(out.data(), out2.data(), &length));
    EXPECT_EQ(0xEEEEu, length);
    Ref<IElement> element = Query<IElement>(parameters.get(), IID_ELEMENT);
    Encoded(element.get(), E_SIZE_CONSTRAINT);
  }
  EXPECT_EQ(Bytes(76, 0xEE), out);
  EXPECT_EQ(Bytes(76, 0xEE), out2);
  EXPECT_EQ(Bytes(76, 0xEE), out3);
}

TEST_F(ParameterSets, SubstitutionBoxSetHoldsTheWireForm) {
  Ref<ISBoxParameterSet> set = NewOf<ISBoxParameterSet, SBoxParameterSet>(IID_SBOX_PARAMETER_SET);
  // The values run A0..A7 and 40..5F and the box 80..BF, so no two parts can be mistaken for one
  // another.
  Bytes value8 = Pattern(8, 0xA0), value32 = Pattern(32, 0x40);
  ASSERT_EQ(E_OK, set->SetValues(kBox2.data(), value8.data(), value32.data()));
  Ref<IElement> element = Query<IElement>(set.get(), IID_ELEMENT);
  // The box alone is converted to wire form; the other two values are written as given.
  EXPECT_EQ(ToHex(Tlv(0x30, Cat({Octets(Wire(kBox2)), Octets(value8), Octets(value32)}))),
            ToHex(Encoded(element.get())));
  Bytes box(64), out8(8), out32(32);
  ASSERT_EQ(E_OK, set->GetValues(box.data(), out8.data(), out32.data()));
  // The getter converts back, so the caller sees the working form it passed in.
  EXPECT_EQ(kBox2, box);
  EXPECT_EQ(value8, out8);
  EXPECT_EQ(value32, out32);
  EXPECT_EQ(E_INVALID_ARG, set->SetValues(nullptr, value8.data(), value32.data()));
  EXPECT_EQ(E_INVALID_ARG, set->GetValues(box.data(), nullptr, out32.data()));
}

// Sizes are enforced while decoding, unlike the degree and the curve values, which a set accepts
// and refuses later when read into records.
TEST_F(ParameterSets, ValuesOfAnotherSizeDoNotDecode) {
  const Bytes box = Octets(Bytes(64, 0x11)), v8 = Octets(Bytes(8, 0x22)), v32 = Octets(Bytes(32, 0x33));
  struct Case {
    const char* what;
    // A creator per row lets one table cover four structures, with a fresh element for each case.
    CreatorFn creator;
    // The wrong sizes mostly miss by one: 63 for 64, 7 for 8, 33 for 32. In the password structure
    // the first value must have exactly 4 octets and the second may have 0 to 7, so 7 passes and 8
    // fails. In the last row the first box has 65 octets and the second keeps its default of 64.
    Bytes der;
    uint32_t code;
  } cases[] = {
      {"box set", &Create<SBoxParameterSet>, Tlv(0x30, Cat({box, v8, v32})), E_OK},
      {"box of 63", &Create<SBoxParameterSet>, Tlv(0x30, Cat({Octets(Bytes(63, 0x11)), v8, v32})), E_SIZE_CONSTRAINT},
      {"value of 7", &Create<SBoxParameterSet>, Tlv(0x30, Cat({box, Octets(Bytes(7, 0x22)), v32})), E_SIZE_CONSTRAINT},
      {"value of 33", &Create<SBoxParameterSet>, Tlv(0x30, Cat({box, v8, Octets(Bytes(33, 0x33))})), E_SIZE_CONSTRAINT},
      {"iv of 8", &Create<Octets8Parameters>, Tlv(0x30, v8), E_OK},
      {"iv of 9", &Create<Octets8Parameters>, Tlv(0x30, Octets(Bytes(9, 0x22))), E_SIZE_CONSTRAINT},
      {"iv of 32 (a real message's)", &Create<Octets8Parameters>, Tlv(0x30, Octets(Bytes(32, 0x22))),
       E_SIZE_CONSTRAINT},
      {"4 and 0", &Create<PasswordProtectionParameters>, Tlv(0x30, Cat({Octets(Bytes(4, 1)), Octets({})})), E_OK},
      {"4 and 7", &Create<PasswordProtectionParameters>, Tlv(0x30, Cat({Octets(Bytes(4, 1)), Octets(Bytes(7, 2))})),
       E_OK},
      {"4 and 8", &Create<PasswordProtectionParameters>, Tlv(0x30, Cat({Octets(Bytes(4, 1)), Octets(Bytes(8, 2))})),
       E_SIZE_CONSTRAINT},
      {"5 and 0", &Create<PasswordProtectionParameters>, Tlv(0x30, Cat({Octets(Bytes(5, 1)), Octets({})})),
       E_SIZE_CONSTRAINT},
      {"box in the parameter set of 65",
       &Create<DomainParameterSet>,
       ParameterSet(Trinomial("0B", "02"), "01", Hex("12"), Hex("05"), Hex("56"), Bytes(65, 0x11)),
       E_SIZE_CONSTRAINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IElement> element(c.creator());
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, DecodeHex(element.get(), ToHex(c.der), &consumed));
    if (c.code == E_OK) {
      // A good structure is consumed to its last octet and encodes to the same DER.
      EXPECT_EQ(c.der.size(), consumed);
      EXPECT_EQ(c.der, Encoded(element.get()));
    }
  }
}

TEST_F(ParameterSets, AlgorithmParameterStructures) {
  Ref<IOctets8Parameters> iv = NewOf<IOctets8Parameters, Octets8Parameters>(IID_OCTETS8_PARAMETERS);
  Bytes in = Pattern(8, 0x31), out(8, 0);
  ASSERT_EQ(E_OK, iv->SetOctets8(in.data()));
  ASSERT_EQ(E_OK, iv->GetOctets8(out.data()));
  EXPECT_EQ(in, out);
  EXPECT_EQ(E_INVALID_ARG, iv->SetOctets8(nullptr));
  EXPECT_EQ(E_INVALID_ARG, iv->GetOctets8(nullptr));

  Ref<IPasswordProtectionParameters> protection =
      NewOf<IPasswordProtectionParameters, PasswordProtectionParameters>(IID_PASSWORD_PROTECTION_PARAMETERS);
  Bytes four = Hex("01 02 03 04"), eight = Pattern(8, 0x50);
  // The buffer has 8 octets but the length says 7, so the encoding must end at 56 and leave out
  // 57.
  ASSERT_EQ(E_OK, protection->SetParameterValues(four.data(), eight.data(), 7));
  Ref<IElement> element = Query<IElement>(protection.get(), IID_ELEMENT);
  const Bytes before = Encoded(element.get());
  EXPECT_EQ(ToHex(Tlv(0x30, Cat({Octets(four), Octets(Pattern(7, 0x50))}))), ToHex(before));
  // A second value of 8 octets is refused before anything changes.
  Bytes other = Hex("0A 0B 0C 0D");
  // The first value differs from the stored one, so storing it before testing the second length
  // would change the encoding.
  EXPECT_EQ(E_SIZE_CONSTRAINT, protection->SetParameterValues(other.data(), eight.data(), 8));
  EXPECT_EQ(E_INVALID_ARG, protection->SetParameterValues(nullptr, eight.data(), 1));
  // Null for the second value is refused with length 1, though further down it is accepted with
  // length 0.
  EXPECT_EQ(E_INVALID_ARG, protection->SetParameterValues(other.data(), nullptr, 1));
  EXPECT_EQ(before, Encoded(element.get()));
  // The second value measured, then read.
  Bytes out4(4), value(7);
  uint32_t length = 0;
  // A null second buffer asks for the length, which then goes into the reading call unchanged.
  ASSERT_EQ(E_OK, protection->GetParameterValues(out4.data(), nullptr, &length));
  EXPECT_EQ(7u, length);
  ASSERT_EQ(E_OK, protection->GetParameterValues(out4.data(), value.data(), &length));
  EXPECT_EQ(four, out4);
  EXPECT_EQ(Pattern(7, 0x50), value);
  // An empty second value is valid and is encoded as 04 00, not left out.
  ASSERT_EQ(E_OK, protection->SetParameterValues(four.data(), nullptr, 0));
  EXPECT_EQ(ToHex(Tlv(0x30, Cat({Octets(four), Octets({})}))), ToHex(Encoded(element.get())));
}

}  // namespace

// ANY, OCTET STRING and BIT STRING carrying the encoding of another element.
#include <gtest/gtest.h>

#include "asn1/runtime/constructed.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class Encapsulation : public LiveCountTest {};

// The three holders behind one shape, so each rule is checked on all of them.
struct Holder {
  const char* name;
  CreatorFn creator;
  uint32_t iid;
  // The holder's encoding after SetFrom of INTEGER 5 (tag word 0).
  const char* holding5;
  // Whether a tag word the new element refuses is ignored by GetAs.
  bool ignoresTagRefusal;
  // Whether GetAs stores null in out before anything else.
  bool clearsOut;
};

const Holder kHolders[] = {
    {"ANY", &Create<AsnAny>, IID_ANY, "02 01 05", false, true},
    {"OCTET STRING", &Create<AsnOctetString>, IID_OCTET_STRING, "04 03 02 01 05", true, false},
    // The encoding's octets are bits in memory order: each is reversed on the wire.
    {"BIT STRING", &Create<AsnBitString>, IID_BIT_STRING, "03 04 00 40 80 A0", false, false},
};

// GetAs, DecodeInto and SetFrom sit in different slots of the three interfaces; these reach
// them by the holder's id.
uint32_t GetAs(IElement* holder, uint32_t iid, CreatorFn creator, TagWord tag, uint32_t wanted, void** out) {
  switch (iid) {
    case IID_ANY: return Query<IAny>(holder, iid)->GetAs(creator, tag, wanted, out);
    case IID_OCTET_STRING: return Query<IOctetString>(holder, iid)->GetAs(creator, tag, wanted, out);
    default: return Query<IBitString>(holder, iid)->GetAs(creator, tag, wanted, out);
  }
}
uint32_t DecodeInto(IElement* holder, uint32_t iid, IElement* element) {
  switch (iid) {
    case IID_ANY: return Query<IAny>(holder, iid)->DecodeInto(element);
    case IID_OCTET_STRING: return Query<IOctetString>(holder, iid)->DecodeInto(element);
    default: return Query<IBitString>(holder, iid)->DecodeInto(element);
  }
}
uint32_t SetFrom(IElement* holder, uint32_t iid, IElement* element) {
  switch (iid) {
    case IID_ANY: return Query<IAny>(holder, iid)->SetFrom(element);
    case IID_OCTET_STRING: return Query<IOctetString>(holder, iid)->SetFrom(element);
    default: return Query<IBitString>(holder, iid)->SetFrom(element);
  }
}

Ref<IElement> Integer(int32_t value, TagWord tag = 0) {
  Ref<IElement> e(New<AsnInteger>());
  Query<IInteger>(e.get(), IID_INTEGER)->SetValue(value);
  e->SetTag(tag);
  return e;
}

int32_t ValueOf(IInteger* i) {
  int32_t v = 0;
  EXPECT_EQ(E_OK, i->GetValue(&v));
  return v;
}

TEST_F(Encapsulation, RoundTrips) {
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    Ref<IElement> holder(h.creator());
    ASSERT_EQ(E_OK, SetFrom(holder.get(), h.iid, Integer(5).get()));
    EXPECT_EQ(Hex(h.holding5), Encoded(holder.get()));

    // Through the holder's own encoding and back.
    Ref<IElement> decoded(h.creator());
    ASSERT_EQ(E_OK, DecodeHex(decoded.get(), h.holding5));
    Ref<IInteger> out;
    ASSERT_EQ(E_OK, GetAs(decoded.get(), h.iid, &Create<AsnInteger>, 0, IID_INTEGER, out.out_void()));
    EXPECT_EQ(5, ValueOf(out.get()));
    Ref<IElement> into = Integer(0);
    ASSERT_EQ(E_OK, DecodeInto(decoded.get(), h.iid, into.get()));
    EXPECT_EQ(5, ValueOf(Query<IInteger>(into.get(), IID_INTEGER).get()));

    // A tagged element: GetAs must apply the same tag word to read it back.
    ASSERT_EQ(E_OK, SetFrom(holder.get(), h.iid, Integer(-129, 0x181).get()));
    ASSERT_EQ(E_OK, GetAs(holder.get(), h.iid, &Create<AsnInteger>, 0x181, IID_INTEGER, out.out_void()));
    EXPECT_EQ(-129, ValueOf(out.get()));
    EXPECT_EQ(E_BAD_VALUE, GetAs(holder.get(), h.iid, &Create<AsnInteger>, 0, IID_INTEGER, out.out_void()));
    // DecodeInto uses the element's own tag word.
    EXPECT_EQ(E_BAD_VALUE, DecodeInto(holder.get(), h.iid, Integer(0).get()));
    EXPECT_EQ(E_OK, DecodeInto(holder.get(), h.iid, Integer(0, 0x181).get()));
  }
}

TEST_F(Encapsulation, Failures) {
  IUnknown* const sentinel = reinterpret_cast<IUnknown*>(0x1);
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    Ref<IElement> holder(h.creator());
    IUnknown* out = sentinel;
    void** outp = reinterpret_cast<void**>(&out);
    IUnknown* const untouched = h.clearsOut ? nullptr : sentinel;

    // Nothing stored.
    EXPECT_EQ(E_ABSENT, GetAs(holder.get(), h.iid, &Create<AsnInteger>, 0, IID_INTEGER, outp));
    EXPECT_EQ(untouched, out);
    EXPECT_EQ(E_ABSENT, DecodeInto(holder.get(), h.iid, Integer(0).get()));

    // Null arguments are refused without touching the value.
    ASSERT_EQ(E_OK, SetFrom(holder.get(), h.iid, Integer(5).get()));
    EXPECT_EQ(E_INVALID_ARG, GetAs(holder.get(), h.iid, &Create<AsnInteger>, 0, IID_INTEGER, nullptr));
    EXPECT_EQ(E_INVALID_ARG, DecodeInto(holder.get(), h.iid, nullptr));
    EXPECT_EQ(E_INVALID_ARG, SetFrom(holder.get(), h.iid, nullptr));
    EXPECT_EQ(Hex(h.holding5), Encoded(holder.get()));

    // The new element's failures pass through, and nothing stays alive.
    struct Case {
      CreatorFn creator;
      TagWord tag;
      uint32_t iid;
      uint32_t code;
    } cases[] = {
        {&Create<AsnOctetString>, 0, IID_OCTET_STRING, E_BAD_VALUE},  // not an OCTET STRING
        {&Create<AsnInteger>, 0, IID_BOOLEAN, E_INVALID_ARG},          // INTEGER's answer to an unknown id
        {nullptr, 0, IID_ELEMENT, E_CREATE_FAILED},
        {&Create<AsnInteger>, 0x181, IID_INTEGER, E_BAD_VALUE},
    };
    for (const Case& c : cases) {
      out = sentinel;
      EXPECT_EQ(c.code, GetAs(holder.get(), h.iid, c.creator, c.tag, c.iid, outp));
      EXPECT_EQ(untouched, out);
      EXPECT_EQ(LiveAtStart() + 1, live::Get());
    }

    // An ANY refuses an IMPLICIT tag word; only OCTET STRING reads on regardless.
    out = sentinel;
    uint32_t rc = GetAs(holder.get(), h.iid, &Create<AsnAny>, 0x81, IID_ANY, outp);
    if (h.ignoresTagRefusal) {
      ASSERT_EQ(E_OK, rc);
      Ref<IAny> any(static_cast<IAny*>(out));
      Ref<IInteger> inner;
      EXPECT_EQ(E_OK, any->GetAs(&Create<AsnInteger>, 0, IID_INTEGER, inner.out_void()));
    } else {
      EXPECT_EQ(E_INVALID_ARG, rc);
      EXPECT_EQ(untouched, out);
    }

    // A failing encode leaves the holder empty.
    Ref<IElement> emptyAny(New<AsnAny>());
    EXPECT_EQ(E_ABSENT, SetFrom(holder.get(), h.iid, emptyAny.get()));
    EXPECT_EQ(E_ABSENT, DecodeInto(holder.get(), h.iid, Integer(0).get()));
  }
}

TEST_F(Encapsulation, OctetsLeftOverAreRefused) {
  Ref<IElement> octets(New<AsnOctetString>());
  ASSERT_EQ(E_OK, DecodeHex(octets.get(), "04 04 02 01 05 00"));
  Ref<IInteger> out;
  EXPECT_EQ(E_BAD_VALUE, Query<IOctetString>(octets.get(), IID_OCTET_STRING)->GetAs(&Create<AsnInteger>, 0, IID_INTEGER, out.out_void()));
  EXPECT_EQ(E_BAD_VALUE, Query<IOctetString>(octets.get(), IID_OCTET_STRING)->DecodeInto(Integer(0).get()));
}

TEST_F(Encapsulation, BitStringCarriesOnlyWholeOctets) {
  Ref<IElement> bits(New<AsnBitString>());
  Ref<IBitString> b = Query<IBitString>(bits.get(), IID_BIT_STRING);
  const uint8_t memory[2] = {0x02, 0x01};
  ASSERT_EQ(E_OK, b->SetBits(memory, 12));
  Ref<IInteger> out;
  EXPECT_EQ(E_ABSENT, b->GetAs(&Create<AsnInteger>, 0, IID_INTEGER, out.out_void()));
  EXPECT_EQ(E_ABSENT, b->DecodeInto(Integer(0).get()));
  // The same octets with a count of 24 hold 02 01 05.
  const uint8_t three[3] = {0x02, 0x01, 0x05};
  ASSERT_EQ(E_OK, b->SetBits(three, 24));
  ASSERT_EQ(E_OK, b->GetAs(&Create<AsnInteger>, 0, IID_INTEGER, out.out_void()));
  EXPECT_EQ(5, ValueOf(out.get()));
  uint32_t count = 0;
  ASSERT_EQ(E_OK, b->SetFrom(Integer(300).get()));
  b->GetBits(nullptr, &count);
  EXPECT_EQ(32u, count) << "8 bits per octet of 02 02 01 2C";
}

TEST_F(Encapsulation, OctetStringBoundsApplyToSetFrom) {
  Ref<IElement> octets(New<AsnOctetString>());
  Ref<IOctetString> o = Query<IOctetString>(octets.get(), IID_OCTET_STRING);
  o->SetMaxSize(3);
  EXPECT_EQ(E_OK, o->SetFrom(Integer(5).get()));
  EXPECT_EQ(E_SIZE_CONSTRAINT, o->SetFrom(Integer(300).get())) << "four octets";
  EXPECT_EQ(Hex("04 00"), Encoded(octets.get()));
  o->ClearMaxSize();
  o->SetMinSize(4);
  EXPECT_EQ(E_SIZE_CONSTRAINT, o->SetFrom(Integer(5).get()));
  EXPECT_EQ(E_OK, o->SetFrom(Integer(300).get()));
}

// The octets a holder keeps, set and read directly (the whole TLV for ANY).
void Load(IElement* holder, uint32_t iid, const Bytes& octets) {
  uint32_t n = static_cast<uint32_t>(octets.size());
  uint32_t consumed = 0;
  switch (iid) {
    case IID_ANY: ASSERT_EQ(E_OK, holder->Decode(octets.data(), n, &consumed)); break;
    case IID_OCTET_STRING: ASSERT_EQ(E_OK, Query<IOctetString>(holder, iid)->SetBytes(octets.data(), n)); break;
    default: ASSERT_EQ(E_OK, Query<IBitString>(holder, iid)->SetBits(octets.data(), 8 * n)); break;
  }
}
Bytes Held(IElement* holder, uint32_t iid) {
  if (iid == IID_ANY) return Encoded(holder);
  Bytes out(256);
  uint32_t n = 0;
  if (iid == IID_OCTET_STRING) {
    Query<IOctetString>(holder, iid)->GetBytes(out.data(), &n);
  } else {
    Query<IBitString>(holder, iid)->GetBits(out.data(), &n);
    n /= 8;
  }
  out.resize(n);
  return out;
}

// A holder asked to decode into, or encode from, a SEQUENCE that holds the holder itself:
// it must not read octets it is replacing, nor write into a buffer sized before it changed.
TEST_F(Encapsulation, HolderInsideTheElement) {
  struct Case {
    CreatorFn creator;
    uint32_t iid;
    const char* component;  // the holder's own TLV inside the SEQUENCE: a 40-octet value
    const char* empty;      // the holder's TLV when empty, as SetFrom measures it
    uint32_t setFromCode;
  } cases[] = {
      {&Create<AsnAny>, IID_ANY, "04 28", nullptr, E_ABSENT},
      {&Create<AsnOctetString>, IID_OCTET_STRING, "04 28", "04 00", E_OK},
      {&Create<AsnBitString>, IID_BIT_STRING, "03 29 00", "03 01 00", E_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iid);
    Ref<IElement> holder(c.creator());
    Ref<IElement> boolean(New<AsnBoolean>());
    Ref<IElement> sequence(New<AsnSequence>());
    Ref<IComponents> components = Query<IComponents>(sequence.get(), IID_SEQUENCE);
    ASSERT_EQ(E_OK, components->AddComponent(holder.get(), 0));
    ASSERT_EQ(E_OK, components->AddComponent(boolean.get(), 0));

    // SEQUENCE { holder with 40 octets, BOOLEAN TRUE }: long enough to live on the heap,
    // and the BOOLEAN is read after the holder has replaced its octets.
    Bytes head = Hex(c.component);
    Bytes content = head;
    content.insert(content.end(), 40, 0x5A);
    content.insert(content.end(), {0x01, 0x01, 0xFF});
    Bytes tlv = {0x30, static_cast<uint8_t>(content.size())};
    tlv.insert(tlv.end(), content.begin(), content.end());
    Load(holder.get(), c.iid, tlv);
    ASSERT_EQ(E_OK, DecodeInto(holder.get(), c.iid, sequence.get()));
    EXPECT_EQ(tlv, Encoded(sequence.get()));

    // SetFrom: the holder is empty while the SEQUENCE is measured and written.
    EXPECT_EQ(c.setFromCode, SetFrom(holder.get(), c.iid, sequence.get()));
    if (c.setFromCode != E_OK) continue;
    Bytes expected = Hex("30 00");
    Bytes empty = Hex(c.empty);
    expected.insert(expected.end(), empty.begin(), empty.end());
    expected.insert(expected.end(), {0x01, 0x01, 0xFF});
    expected[1] = static_cast<uint8_t>(expected.size() - 2);
    EXPECT_EQ(expected, Held(holder.get(), c.iid));
    EXPECT_EQ(E_OK, SetFrom(holder.get(), c.iid, holder.get()));
    EXPECT_EQ(empty, Held(holder.get(), c.iid));
  }
}

}  // namespace

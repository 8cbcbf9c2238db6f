// The structure base: components read like the ASN.1 type, members share the structure's
// count, optional components, deferred elements.
#include <gtest/gtest.h>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Sample ::= SEQUENCE {
//   version  [0] EXPLICIT INTEGER DEFAULT 0,
//   number   INTEGER,
//   inner    SEQUENCE { a INTEGER, b ENUMERATED OPTIONAL },
//   list     SEQUENCE OF INTEGER,
//   extra    [1] EXPLICIT <made on first use> OPTIONAL }
struct ISample : IUnknown {
  virtual uint32_t QVX_CALL GetNumber(int32_t* out) = 0;
};
constexpr uint32_t IID_SAMPLE = 0x0EEE;

class Sample : public Structure<Sample, Interfaces<E_NO_INTERFACE, Answer<ISample, IID_SAMPLE>>> {
 public:
  Sample() {
    Component(version_, 0x180, kAbsent);
    Component(number_);
    Component(inner_);
    ComponentOf(inner_, a_);
    ComponentOf(inner_, b_, 0, kAbsent);
    Component(list_);
    Component(extra_, 0, kAbsent);
    list_.SetItemKind(&Create<AsnInteger>, 0);
    extra_.SetCreator(&Create<AsnInteger>, 0x181);
  }
  uint32_t QVX_CALL GetNumber(int32_t* out) override { return number_.GetValue(out); }
  using Structure::IsPresent;

  Member<AsnInteger> version_;
  Member<AsnInteger> number_;
  Member<AsnSequence> inner_;
  Member<AsnInteger> a_;
  Member<AsnEnumerated> b_;
  Member<AsnSequenceOf> list_;
  Member<DeferredElement> extra_;
};

class Structures : public LiveCountTest {};

TEST_F(Structures, EncodesAndDecodesLikeItsType) {
  Ref<IElement> e(New<Sample>());
  Sample* s = static_cast<Sample*>(e.get());
  EXPECT_EQ(Hex("30 08 02 00 30 02 02 00 30 00"), Encoded(e.get())) << "a new structure, defaults unset";
  const char* full = "30 1A A0 03 02 01 02 02 01 05 30 06 02 01 01 0A 01 02 30 03 02 01 09 A1 03 02 01 07";
  ASSERT_EQ(E_OK, DecodeHex(e.get(), full));
  EXPECT_TRUE(s->IsPresent(s->version_.element()));
  EXPECT_TRUE(s->IsPresent(s->extra_.element()));
  EXPECT_FALSE(s->extra_.IsEmpty()) << "decoding made the deferred element";
  EXPECT_EQ(Hex(full), Encoded(e.get()));
  int32_t n = 0;
  EXPECT_EQ(E_OK, Query<ISample>(e.get(), IID_SAMPLE)->GetNumber(&n));
  EXPECT_EQ(5, n);
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0E 02 01 05 30 03 02 01 01 30 04 02 02 00 80"));
  EXPECT_FALSE(s->IsPresent(s->version_.element()));
  EXPECT_FALSE(s->IsPresent(s->extra_.element()));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(e.get(), "30 05 02 01 05 30 00")) << "inner.a is mandatory";
}

TEST_F(Structures, SharedCountAndNoClone) {
  IElement* e = New<Sample>();
  Sample* s = static_cast<Sample*>(e);
  Ref<IInteger> number;
  ASSERT_EQ(E_OK, Give(s->number_, IID_INTEGER, number.out()));
  EXPECT_EQ(1u, e->Release()) << "the member's reference keeps the structure alive";
  number->SetValue(3);  // still valid
  void* out = reinterpret_cast<void*>(1);
  IElement* view = nullptr;
  s->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&view));
  EXPECT_EQ(E_NOT_SUPPORTED, view->Clone(IID_ELEMENT, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NO_INTERFACE, view->QueryInterface(IID_SEQUENCE, &out)) << "the sequence view is internal";
  CreatorFn creator = nullptr;
  view->GetCreator(&creator);
  EXPECT_EQ(&Create<Sample>, creator);
  view->Release();
  number.reset();  // the last reference: the structure goes with it
}

TEST_F(Structures, DeferredElementRules) {
  DeferredElement* d = new DeferredElement(&Create<AsnInteger>, 0x180);
  EXPECT_TRUE(d->IsEmpty());
  IElement* first = nullptr;
  ASSERT_EQ(E_OK, d->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&first)));
  EXPECT_NE(static_cast<IElement*>(d), first) << "the element's own view, never the placeholder";
  TagWord tag = 0;
  first->GetTag(&tag);
  EXPECT_EQ(0x180u, tag);
  IElement* second = nullptr;
  d->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&second));
  EXPECT_EQ(first, second);
  first->Release();
  second->Release();
  d->SetElement(nullptr);
  d->SetCreator(nullptr, 0);
  uint32_t n = 0;
  EXPECT_EQ(E_ABSENT, d->Encode(nullptr, &n));
  IElement* none = reinterpret_cast<IElement*>(1);
  EXPECT_EQ(E_ABSENT, d->GetElement(&none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_OK, d->Materialize(&Create<AsnEnumerated>, 0));
  EXPECT_EQ(Hex("0A 01 00"), Encoded(d));
  EXPECT_EQ(0u, d->Release());
}

}  // namespace

namespace {

// Lists ::= SEQUENCE { number INTEGER, kept [0] IMPLICIT SEQUENCE OF INTEGER OPTIONAL,
//                      written [1] IMPLICIT SEQUENCE OF INTEGER (written when it has items) }
class Lists : public Structure<Lists, Interfaces<E_NO_INTERFACE, Answer<ISample, IID_SAMPLE>>> {
 public:
  Lists() {
    Component(number_);
    Component(kept_, ImplicitTag(0), kAbsent);
    Component(written_, ImplicitTag(1), kWhenNonEmpty);
    kept_.SetItemKind(&Create<AsnInteger>, 0);
    written_.SetItemKind(&Create<AsnInteger>, 0);
  }
  uint32_t QVX_CALL GetNumber(int32_t* out) override { return number_.GetValue(out); }

  Member<AsnInteger> number_;
  Member<AsnSequenceOf> kept_;
  Member<AsnSequenceOf> written_;
};

// A structure decoded again holds only what the new input holds: an optional list the input
// does not carry is emptied, so neither its getters nor its next encoding show earlier items.
TEST_F(Structures, DecodingAgainEmptiesOptionalListsTheInputLacks) {
  Ref<IElement> e(New<Lists>());
  Lists* s = static_cast<Lists*>(e.get());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 0D 02 01 01 A0 03 02 01 07 A1 03 02 01 08"));
  EXPECT_EQ(1, s->kept_.ItemCount());
  EXPECT_EQ(1, s->written_.ItemCount());
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "30 03 02 01 02"));
  EXPECT_EQ(0, s->kept_.ItemCount());
  EXPECT_EQ(0, s->written_.ItemCount());
  EXPECT_EQ(Hex("30 03 02 01 02"), Encoded(e.get()));
}

}  // namespace

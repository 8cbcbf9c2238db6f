// The containers' storage (items, slots and alternatives inside the object, then on the heap)
// and the encoding pass shared by a measuring and a writing step.
#include <gtest/gtest.h>

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/runtime/encapsulation.h"
#include "asn1/runtime/octets.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class RuntimeStorage : public LiveCountTest {
 protected:
  static Ref<IElement> Integer(int32_t value, TagWord tag = 0) {
    Ref<IElement> e(New<AsnInteger>());
    Query<IInteger>(e.get(), IID_INTEGER)->SetValue(value);
    e->SetTag(tag);
    return e;
  }
  // The DER of a SEQUENCE (0x30) or SEQUENCE OF of small INTEGERs.
  static Bytes SequenceOf(const std::vector<int>& values) {
    Bytes out = {0x30, static_cast<uint8_t>(values.size() * 3)};
    for (int v : values) out.insert(out.end(), {0x02, 0x01, static_cast<uint8_t>(v)});
    return out;
  }
  static std::vector<int> Range(int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(i);
    return v;
  }
};

// Pair ::= SET { n INTEGER, b BOOLEAN }: read in any order, written in this one.
struct IPair : IUnknown {};
class Pair : public Structure<Pair, Interfaces<E_NO_INTERFACE, Answer<IPair, 0x0EF4>>, SetCodec> {
 public:
  Pair() {
    Component(n_);
    Component(b_);
  }

 private:
  Member<AsnInteger> n_;
  Member<AsnBoolean> b_;
};

// Counts around the inline capacities and the first heap sizes.
const int kCounts[] = {1, 2, 3, 4, 5, 16, 17, 40};

TEST_F(RuntimeStorage, CollectionsAcrossTheInlineItems) {
  for (int count : kCounts) {
    SCOPED_TRACE(count);
    Ref<IElement> seqOf(New<AsnSequenceOf>());
    Ref<ICollection> c = Query<ICollection>(seqOf.get(), IID_SEQUENCE_OF);
    c->SetItemType(&Create<AsnInteger>, 0);
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
      // Every other item goes to the front: moves cross the inline/heap boundary both ways.
      Ref<IElement> item = Integer(i);
      ASSERT_EQ(E_OK, c->InsertItem(item.get(), i % 2 ? 0 : static_cast<int32_t>(values.size())));
      values.insert(i % 2 ? values.begin() : values.end(), i);
    }
    EXPECT_EQ(SequenceOf(values), Encoded(seqOf.get()));
    Ref<IElement> copy;
    ASSERT_EQ(E_OK, seqOf->Clone(IID_ELEMENT, copy.out_void()));
    EXPECT_EQ(SequenceOf(values), Encoded(copy.get()));
    const std::vector<int> copied = values;
    ASSERT_EQ(E_OK, c->RemoveItem(0));
    values.erase(values.begin());
    EXPECT_EQ(SequenceOf(values), Encoded(seqOf.get()));
    // A second decode into the same object replaces the items and reuses their array.
    Bytes der = SequenceOf(Range(count));
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
    EXPECT_EQ(der, Encoded(seqOf.get()));
    EXPECT_EQ(E_OK, c->Clear());
    EXPECT_EQ(Hex("30 00"), Encoded(seqOf.get()));
    EXPECT_EQ(SequenceOf(copied), Encoded(copy.get())) << "the copy keeps its own items";
  }
}

TEST_F(RuntimeStorage, DecodedItemsStayOctetsUntilReached) {
  const Bytes der = SequenceOf(Range(6));
  Ref<IElement> seqOf(New<AsnSequenceOf>());
  Ref<ICollection> c = Query<ICollection>(seqOf.get(), IID_SEQUENCE_OF);
  c->SetItemType(&Create<AsnInteger>, 0);
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  EXPECT_EQ(LiveAtStart() + 1, live::Get()) << "the list only: no item is an object yet";
  EXPECT_EQ(der, Encoded(seqOf.get()));

  // A reached item is an object from then on, and a change to it is what is written.
  Ref<IInteger> third;
  ASSERT_EQ(E_OK, c->GetItem(2, IID_INTEGER, third.out_void()));
  EXPECT_EQ(LiveAtStart() + 2, live::Get());
  ASSERT_EQ(E_OK, third->SetValue(99));
  Ref<IInteger> again;
  ASSERT_EQ(E_OK, c->GetItem(2, IID_INTEGER, again.out_void()));
  EXPECT_EQ(third.get(), again.get()) << "reached twice, made once";
  EXPECT_EQ(SequenceOf({0, 1, 99, 3, 4, 5}), Encoded(seqOf.get()));

  // Removing and inserting around items still held as octets.
  ASSERT_EQ(E_OK, c->RemoveItem(0));
  ASSERT_EQ(E_OK, c->InsertItem(Integer(7).get(), 1));
  ASSERT_EQ(E_OK, c->RemoveItem(4));
  EXPECT_EQ(SequenceOf({1, 7, 99, 3, 5}), Encoded(seqOf.get()));

  // A copy shares the items, as it does items made by a caller: each is made once, first.
  Ref<IElement> copy;
  ASSERT_EQ(E_OK, seqOf->Clone(IID_ELEMENT, copy.out_void()));
  Ref<IInteger> shared;
  ASSERT_EQ(E_OK, Query<ICollection>(copy.get(), IID_SEQUENCE_OF)->GetItem(4, IID_INTEGER, shared.out_void()));
  ASSERT_EQ(E_OK, shared->SetValue(8));
  EXPECT_EQ(SequenceOf({1, 7, 99, 3, 8}), Encoded(seqOf.get()));

  // A new item type applies to items added from then on; those read keep the type they had.
  ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  ASSERT_EQ(E_OK, c->SetItemType(&Create<AsnBoolean>, 0));
  Ref<IInteger> read;
  EXPECT_EQ(E_OK, c->GetItem(5, IID_INTEGER, read.out_void()));
  EXPECT_EQ(der, Encoded(seqOf.get()));
}

TEST_F(RuntimeStorage, AnItemThatWouldNotWriteItsOctetsBackStaysAnObject) {
  // The second pair is read in the other order; the SET writes its own order, so that item is
  // kept as the object the check made, and the list writes what it did before any is reached.
  const Bytes der = Hex("30 10  31 06 02 01 05 01 01 FF  31 06 01 01 00 02 01 06");
  Ref<IElement> seqOf(New<AsnSequenceOf>());
  Ref<ICollection> c = Query<ICollection>(seqOf.get(), IID_SEQUENCE_OF);
  c->SetItemType(&Create<Pair>, 0);
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  EXPECT_EQ(LiveAtStart() + 1 + 3, live::Get()) << "the list and the reordered pair (with its two members)";
  const Bytes written = Hex("30 10  31 06 02 01 05 01 01 FF  31 06 02 01 06 01 01 00");
  EXPECT_EQ(written, Encoded(seqOf.get()));
  Ref<IElement> first, second;
  ASSERT_EQ(E_OK, c->GetItem(0, IID_ELEMENT, first.out_void()));
  ASSERT_EQ(E_OK, c->GetItem(1, IID_ELEMENT, second.out_void()));
  EXPECT_EQ(written, Encoded(seqOf.get()));
}

TEST_F(RuntimeStorage, SequencesAcrossTheInlineSlots) {
  for (int count : kCounts) {
    SCOPED_TRACE(count);
    Ref<IElement> seq(New<AsnSequence>());
    Ref<IComponents> c = Query<IComponents>(seq.get(), IID_SEQUENCE);
    std::vector<Ref<IElement>> held;
    for (int i = 0; i < count; ++i) {
      held.push_back(Integer(i));
      ASSERT_EQ(E_OK, c->AddComponent(held.back().get(), 0));
    }
    EXPECT_EQ(SequenceOf(Range(count)), Encoded(seq.get()));
    Ref<IElement> copy;
    ASSERT_EQ(E_OK, seq->Clone(IID_ELEMENT, copy.out_void()));
    // Removing all but one from the front shrinks a heap array on the way.
    for (int i = 0; i + 1 < count; ++i) ASSERT_EQ(E_OK, c->RemoveComponent(0));
    EXPECT_EQ(SequenceOf({count - 1}), Encoded(seq.get()));
    EXPECT_EQ(SequenceOf(Range(count)), Encoded(copy.get()));
    Ref<IElement> again = Integer(9);
    ASSERT_EQ(E_OK, c->InsertComponent(again.get(), 0, 0));
    EXPECT_EQ(SequenceOf({9, count - 1}), Encoded(seq.get()));
  }
}

TEST_F(RuntimeStorage, ChoicesBeyondTheInlineAlternatives) {
  Ref<IElement> choice(New<AsnChoice>());
  Ref<IChoice> c = Query<IChoice>(choice.get(), IID_CHOICE);
  for (uint32_t number = 0; number < 6; ++number) ASSERT_EQ(E_OK, c->AddAlternative(&Create<AsnInteger>, ImplicitTag(number)));
  ASSERT_EQ(E_OK, c->AddAlternative(&Create<AsnInteger>, 0));
  ASSERT_EQ(E_OK, DecodeHex(choice.get(), "85 01 07")) << "the sixth alternative";
  Ref<IElement> copy;
  ASSERT_EQ(E_OK, choice->Clone(IID_ELEMENT, copy.out_void()));
  ASSERT_EQ(E_OK, DecodeHex(copy.get(), "02 01 03")) << "the copy has all seven alternatives";
  EXPECT_EQ(Hex("02 01 03"), Encoded(copy.get()));
  EXPECT_EQ(Hex("85 01 07"), Encoded(choice.get()));
  ASSERT_EQ(E_OK, c->ClearAlternatives());
  EXPECT_EQ(E_ABSENT, DecodeHex(choice.get(), "02 01 03"));
}

// An alternative that cannot be made (as when memory runs out).
IElement* QVX_CALL NotMade() {
  CreationError() = E_NO_MEMORY;
  return nullptr;
}

TEST_F(RuntimeStorage, ChoiceMakesOnlyAlternativesThatCanMatch) {
  Ref<IElement> choice(New<AsnChoice>());
  Ref<IChoice> c = Query<IChoice>(choice.get(), IID_CHOICE);
  c->AddAlternative(&NotMade, ImplicitTag(3));
  c->AddAlternative(&Create<AsnInteger>, ImplicitTag(1));
  c->AddAlternative(&Create<AsnInteger>, ExplicitTag(1));
  c->AddAlternative(&Create<AsnInteger>, 0);
  struct Case {
    const char* der;
    uint32_t code;
    TagWord selected;
  } cases[] = {
      {"81 01 05", E_OK, ImplicitTag(1)},
      {"A1 03 02 01 05", E_OK, ExplicitTag(1)},
      {"02 01 05", E_OK, 0},
      {"82 01 05", E_BAD_VALUE, 0},
      {"83 01 05", E_NO_MEMORY, 0},  // the tag of the alternative that cannot be made
      {"81", E_NO_MEMORY, 0},        // no readable header: every alternative is tried
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.der);
    EXPECT_EQ(k.code, DecodeHex(choice.get(), k.der));
    CreatorFn creator = nullptr;
    TagWord tag = 0;
    if (k.code == E_OK) {
      ASSERT_EQ(E_OK, c->GetSelection(&creator, &tag));
      EXPECT_EQ(k.selected, tag);
      EXPECT_EQ(Hex(k.der), Encoded(choice.get()));
    }
  }
}

TEST_F(RuntimeStorage, EncodingPassReusesLengthsOnlyWithinIt) {
  Ref<IElement> seq(New<AsnSequence>());
  Ref<IElement> inner(New<AsnSequence>());
  Ref<IElement> value = Integer(1);
  Query<IComponents>(inner.get(), IID_SEQUENCE)->AddComponent(value.get(), 0);
  Query<IComponents>(seq.get(), IID_SEQUENCE)->AddComponent(inner.get(), 0);
  Octets stored;
  ASSERT_EQ(E_OK, StoreEncoding(seq.get(), &stored));
  EXPECT_EQ(Hex("30 05 30 03 02 01 01"), Bytes(stored.data(), stored.data() + stored.size()));
  // Outside a pass, a value changed between measuring and writing is measured again.
  uint32_t length = 0;
  ASSERT_EQ(E_OK, seq->Encode(nullptr, &length));
  Query<IInteger>(value.get(), IID_INTEGER)->SetValue(100000);
  EXPECT_EQ(Hex("30 07 30 05 02 03 01 86 A0"), Encoded(seq.get()));
  ASSERT_EQ(E_OK, StoreEncoding(seq.get(), &stored));
  EXPECT_EQ(Hex("30 07 30 05 02 03 01 86 A0"), Bytes(stored.data(), stored.data() + stored.size()));
}

}  // namespace

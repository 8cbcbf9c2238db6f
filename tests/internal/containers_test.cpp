// SEQUENCE, SET, SEQUENCE OF, SET OF and CHOICE: presence, order, bounds, selection, copies.
#include <gtest/gtest.h>

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/types/asn_integer.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Exercises the constructed ASN.1 types by decoding hex, changing the containers through their
// interfaces and comparing the octets they write back. Elements come from New, are held in a Ref
// and are reached through interfaces that Query returns; the container and the test then share the
// same element objects, so a value set through one is seen through the other. Several tests reuse
// one container for successive decodes, so later checks depend on what the earlier decode left
// behind. Tag words follow one pattern here: 0 keeps the type's own tag, 0x81 replaces it with
// context tag 1, and 0x182 wraps the element in context tag 2.
class Containers : public LiveCountTest {
 protected:
  // Builds a standalone INTEGER with the given value and tag word. The interface from Query is a
  // temporary released at the end of its statement, while the value stays in the element that the
  // returned Ref holds.
  static Ref<IElement> Integer(int32_t value, TagWord tag = 0) {
    Ref<IElement> e(New<AsnInteger>());
    Query<IInteger>(e.get(), IID_INTEGER)->SetValue(value);
    e->SetTag(tag);
    return e;
  }
  static Ref<IElement> Enumerated(int32_t value, TagWord tag = 0) {
    Ref<IElement> e(New<AsnEnumerated>());
    Query<IEnumerated>(e.get(), IID_ENUMERATED)->SetValue(value);
    e->SetTag(tag);
    return e;
  }
  // Reads the presence flags in slot order, so {1, 0, 1} means that the middle component was
  // absent from the last decode.
  static std::vector<int32_t> Presence(IComponents* c) {
    int32_t n = 0;
    c->GetCount(&n);
    std::vector<int32_t> p(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) c->GetPresent(i, &p[static_cast<size_t>(i)]);
    return p;
  }
};

TEST_F(Containers, SequencePresenceRules) {
  // SEQUENCE { a INTEGER, b ENUMERATED OPTIONAL, c [1] IMPLICIT INTEGER }
  Ref<IElement> seq(New<AsnSequence>());
  Ref<IComponents> c = Query<IComponents>(seq.get(), IID_SEQUENCE);
  // The three tags differ (02, 0A and 81), so a slot can be matched from the next tag alone. In 02
  // 01 05 81 01 07 the tag 81 does not fit b, which is optional and is marked absent, and the same
  // octets then go to c.
  Ref<IElement> a = Integer(0), b = Enumerated(0), last = Integer(0, 0x81);
  c->AddComponent(a.get(), 0);
  c->AddComponent(b.get(), 1);
  c->AddComponent(last.get(), 0);
  struct Case {
    const char* der;
    uint32_t code;
    std::vector<int32_t> presence;
  } cases[] = {
      {"30 09 02 01 05 0A 01 01 81 01 07", E_OK, {1, 1, 1}},
      {"30 06 02 01 05 81 01 07", E_OK, {1, 0, 1}},
      {"30 03 02 01 05", E_BAD_VALUE, {}},           // c is mandatory and missing
      {"30 06 02 01 05 0A 01 01", E_BAD_VALUE, {}},  // the content ends before c
      {"30 09 02 01 05 81 01 07 02 01 00", E_BAD_VALUE, {}},  // octets left after the last slot
      {"30 04 02 01 05", E_TRUNCATED, {}},
      {"31 06 02 01 05 81 01 07", E_BAD_VALUE, {}},
  };
  // One structure serves these cases in turn, so a decode must also clear presence left by the one
  // before: b is present after the first case and must read as absent after the second.
  for (const Case& k : cases) {
    ASSERT_EQ(k.code, DecodeHex(seq.get(), k.der)) << k.der;
    if (k.code == E_OK) {
      EXPECT_EQ(k.presence, Presence(c.get())) << k.der;
      EXPECT_EQ(Hex(k.der), Encoded(seq.get()));
    }
  }
  // Absent components are left out whether optional or not.
  c->SetPresent(2, 0);
  EXPECT_EQ(Hex("30 03 02 01 05"), Encoded(seq.get()));
  // Slots run from 0 to 2, so 3 is the first index past the end.
  EXPECT_EQ(E_INVALID_ARG, c->SetPresent(3, 1));
  int32_t out = 0;
  EXPECT_EQ(E_INVALID_ARG, c->GetOptional(-1, &out));
}

// The first INTEGER takes 5 before NULL fails to match the second, so a is already changed when
// the decode gives up. A decode is not rolled back: a holds the new 5 and b its old 2.
TEST_F(Containers, AFailedDecodeKeepsMandatoryComponents) {
  Ref<IElement> seq(New<AsnSequence>());
  Ref<IComponents> c = Query<IComponents>(seq.get(), IID_SEQUENCE);
  Ref<IElement> a = Integer(1), b = Integer(2);
  c->AddComponent(a.get(), 0);
  c->AddComponent(b.get(), 0);
  ASSERT_EQ(E_BAD_VALUE, DecodeHex(seq.get(), "30 05 02 01 05 05 00"));
  // The second INTEGER was not replaced, but the structure still encodes it.
  EXPECT_EQ(Hex("30 06 02 01 05 02 01 02"), Encoded(seq.get()));
  Ref<IElement> set(New<AsnSet>());
  Ref<IComponents> s = Query<IComponents>(set.get(), IID_SET);
  // The set holds the same two elements as the sequence, so a still carries the 5 from the failed
  // decode above.
  s->AddComponent(a.get(), 0);
  s->AddComponent(b.get(), 0);
  ASSERT_EQ(E_BAD_VALUE, DecodeHex(set.get(), "31 03 05 00 00"));
  EXPECT_EQ(Hex("31 06 02 01 05 02 01 02"), Encoded(set.get()));
}

TEST_F(Containers, SetDecodesAnyOrderAndWritesDeclarationOrder) {
  Ref<IElement> set(New<AsnSet>());
  Ref<IComponents> c = Query<IComponents>(set.get(), IID_SET);
  Ref<IElement> i = Integer(0), e = Enumerated(0);
  c->AddComponent(i.get(), 0);
  c->AddComponent(e.get(), 0);
  // The ENUMERATED comes first in the input and is matched by tag to the second component.
  // Encoding then goes by the order of the AddComponent calls, so the INTEGER is written first.
  ASSERT_EQ(E_OK, DecodeHex(set.get(), "31 06 0A 01 00 02 01 07"));
  EXPECT_EQ(Hex("31 06 02 01 07 0A 01 00"), Encoded(set.get()));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(set.get(), "31 03 02 01 07")) << "ENUMERATED is mandatory";
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(set.get(), "31 03 05 00 00")) << "nothing decodes NULL";
  Ref<IElement> empty(New<AsnSet>());
  // With no components there is nothing to match, so content of any kind is refused and only the
  // empty SET decodes.
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(empty.get(), "31 03 02 01 07"));
  EXPECT_EQ(E_OK, DecodeHex(empty.get(), "31 00"));
}

TEST_F(Containers, InsertRemoveAndShrink) {
  Ref<IElement> seq(New<AsnSequence>());
  Ref<IComponents> c = Query<IComponents>(seq.get(), IID_SEQUENCE);
  std::vector<Ref<IElement>> items;
  for (int v = 0; v < 8; ++v) {
    items.push_back(Integer(v));
    ASSERT_EQ(E_OK, c->AddComponent(items.back().get(), 0));
  }
  // Removing slot 0 shifts the rest down, so four removals drop 0 to 3 and leave 4 to 7. With four
  // components left, index 4 is out of range.
  for (int k = 0; k < 4; ++k) ASSERT_EQ(E_OK, c->RemoveComponent(0));
  EXPECT_EQ(E_INVALID_ARG, c->RemoveComponent(4));
  EXPECT_EQ(Hex("30 0C 02 01 04 02 01 05 02 01 06 02 01 07"), Encoded(seq.get()));
  Ref<IElement> first = Integer(9);
  // Index 5 is refused while the count is 4. The insert at 0 raises the count to 5, which makes
  // the same index valid as an append. One element may fill two slots, as first does here.
  EXPECT_EQ(E_INVALID_ARG, c->InsertComponent(first.get(), 0, 5));
  EXPECT_EQ(E_OK, c->InsertComponent(first.get(), 0, 0));
  EXPECT_EQ(E_OK, c->InsertComponent(first.get(), 0, 5)) << "index equal to count appends";
  EXPECT_EQ(E_INVALID_ARG, c->AddComponent(nullptr, 0));
  Ref<IInteger> got;
  ASSERT_EQ(E_OK, c->GetComponent(0, IID_INTEGER, got.out_void()));
  int32_t v = 0;
  got->GetValue(&v);
  EXPECT_EQ(9, v);
  EXPECT_EQ(E_OK, c->Clear());
  EXPECT_EQ(Hex("30 00"), Encoded(seq.get()));
}

TEST_F(Containers, CollectionsKeepInsertionOrderAndCheckTypes) {
  Ref<IElement> setOf(New<AsnSetOf>());
  Ref<ICollection> c = Query<ICollection>(setOf.get(), IID_SET_OF);
  Ref<IElement> seven = Integer(7), one = Integer(1);
  EXPECT_EQ(E_INVALID_ARG, c->AddItem(seven.get())) << "no item type yet";
  // An item must match both the declared type and the declared tag word. An untagged INTEGER is
  // refused while 0x81 is declared and accepted once the word is 0.
  c->SetItemType(&Create<AsnInteger>, 0x81);
  EXPECT_EQ(E_INVALID_ARG, c->AddItem(seven.get())) << "tag word differs";
  c->SetItemType(&Create<AsnInteger>, 0);
  ASSERT_EQ(E_OK, c->AddItem(seven.get()));
  ASSERT_EQ(E_OK, c->AddItem(one.get()));
  EXPECT_EQ(Hex("31 06 02 01 07 02 01 01"), Encoded(setOf.get())) << "SET OF is not sorted";
  // The list holds two items, so 2 is the last valid insert position and 3 leaves a gap. After
  // RemoveItem(2) the same index is past the end again.
  EXPECT_EQ(E_INVALID_ARG, c->InsertItem(one.get(), 3));
  EXPECT_EQ(E_OK, c->InsertItem(one.get(), 2));
  EXPECT_EQ(E_OK, c->RemoveItem(2));
  EXPECT_EQ(E_INVALID_ARG, c->RemoveItem(2));
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_INVALID_ARG, setOf->QueryInterface(IID_SEQUENCE_OF, &out)) << "SET OF answers unknown ids with 2";
  Ref<IBoundedCollection> bounded = Query<IBoundedCollection>(setOf.get(), IID_SIZE_BOUNDED);
  // Both ids must give the same interface address, since callers use the collection id to obtain
  // the bounded interface, as CollectionBounds does.
  EXPECT_EQ(static_cast<void*>(c.get()), static_cast<void*>(bounded.get()));
}

TEST_F(Containers, CollectionBounds) {
  Ref<IElement> seqOf(New<AsnSequenceOf>());
  Ref<IBoundedCollection> c = Query<IBoundedCollection>(seqOf.get(), IID_SEQUENCE_OF);
  c->SetItemType(&Create<AsnInteger>, 0);
  c->SetMaxSize(1);
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(seqOf.get(), "30 06 02 01 01 02 01 02"));
  // The limit of 1 has to go before the minimum of 2 is set, or no item count could satisfy both
  // and the later two-item decode would fail.
  c->ClearMaxSize();
  c->SetMinSize(2);
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(seqOf.get(), "30 03 02 01 01"));
  int32_t n = 0;
  c->GetCount(&n);
  EXPECT_EQ(1, n) << "items decoded before a failure stay";
  // The single item left by the failed decode is below the minimum of 2, so encoding is refused as
  // well and yields no octets.
  EXPECT_EQ(E_SIZE_CONSTRAINT, Encoded(seqOf.get(), E_SIZE_CONSTRAINT).size() == 0 ? E_SIZE_CONSTRAINT : E_OK);
  // Exactly the two new items are written back, so a decode replaces the item left from before and
  // does not append to it.
  ASSERT_EQ(E_OK, DecodeHex(seqOf.get(), "30 06 02 01 01 02 01 02"));
  EXPECT_EQ(Hex("30 06 02 01 01 02 01 02"), Encoded(seqOf.get()));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(seqOf.get(), "30 06 02 01 01 0A 01 02"));
  Ref<IElement> untyped(New<AsnSequenceOf>());
  // Without an item type there is no way to create an item, but empty content needs none and still
  // decodes.
  EXPECT_EQ(E_ABSENT, DecodeHex(untyped.get(), "30 03 02 01 01"));
  EXPECT_EQ(E_OK, DecodeHex(untyped.get(), "30 00"));
}

TEST_F(Containers, ChoiceSelection) {
  Ref<IElement> choice(New<AsnChoice>());
  Ref<IChoice> c = Query<IChoice>(choice.get(), IID_CHOICE);
  EXPECT_EQ(E_ABSENT, DecodeHex(choice.get(), "02 01 00")) << "no alternatives";
  c->AddAlternative(&Create<AsnInteger>, 0);
  c->AddAlternative(&Create<AsnEnumerated>, 0);
  // The third alternative is again an INTEGER, told apart by its explicit tag: 02 01 05 would
  // select the first, and A2 03 02 01 05 selects this one.
  c->AddAlternative(&Create<AsnInteger>, 0x182);
  ASSERT_EQ(E_OK, DecodeHex(choice.get(), "0A 01 03"));
  CreatorFn creator = nullptr;
  // Starts at 1 so that the check for 0 proves GetSelection wrote the tag word.
  TagWord tag = 1;
  ASSERT_EQ(E_OK, c->GetSelection(&creator, &tag));
  EXPECT_EQ(&Create<AsnEnumerated>, creator);
  EXPECT_EQ(0u, tag);
  ASSERT_EQ(E_OK, DecodeHex(choice.get(), "A2 03 02 01 05"));
  EXPECT_EQ(Hex("A2 03 02 01 05"), Encoded(choice.get()));
  EXPECT_EQ(E_BAD_VALUE, DecodeHex(choice.get(), "04 01 00"));
  EXPECT_EQ(E_ABSENT, c->GetSelection(&creator, &tag)) << "a failed decode leaves no selection";
  // The alternatives declare the tag words 0, 0 and 0x182, so an INTEGER tagged 0x81 matches none
  // of them and the choice stays without a value.
  Ref<IElement> tagged = Integer(1, 0x81);
  EXPECT_EQ(E_INVALID_ARG, c->SetValue(tagged.get()));
  EXPECT_EQ(E_ABSENT, Encoded(choice.get(), E_ABSENT).size() ? E_OK : E_ABSENT);
  Ref<IElement> plain = Integer(1);
  EXPECT_EQ(E_OK, c->SetValue(plain.get()));
  EXPECT_EQ(Hex("02 01 01"), Encoded(choice.get()));
  // An implicit tag would replace the tag that tells the alternatives apart, so a CHOICE takes
  // only an explicit one. 0x180 adds an outer A0 and leaves 02 01 01 readable inside.
  EXPECT_EQ(E_INVALID_ARG, choice->SetTag(0x81));
  EXPECT_EQ(E_OK, choice->SetTag(0x180));
  EXPECT_EQ(Hex("A0 03 02 01 01"), Encoded(choice.get()));
  Ref<IInteger> value;
  EXPECT_EQ(E_OK, c->GetValue(IID_INTEGER, value.out_void()));
  // Setting null clears the selection and is not an error; reading the value afterwards reports it
  // as absent.
  EXPECT_EQ(E_OK, c->SetValue(nullptr));
  EXPECT_EQ(E_ABSENT, c->GetValue(IID_INTEGER, value.out_void()));
}

TEST_F(Containers, CopiesAreShallow) {
  Ref<IElement> seq(New<AsnSequence>());
  Ref<IElement> item = Integer(1);
  Query<IComponents>(seq.get(), IID_SEQUENCE)->AddComponent(item.get(), 0);
  Ref<IElement> copy;
  ASSERT_EQ(E_OK, seq->Clone(IID_ELEMENT, copy.out_void()));
  // The item is changed after the clone was taken, so the 2 in the copy's encoding shows that both
  // sequences hold the same INTEGER.
  Query<IInteger>(item.get(), IID_INTEGER)->SetValue(2);
  EXPECT_EQ(Hex("30 03 02 01 02"), Encoded(copy.get()));
  Ref<IElement> choice(New<AsnChoice>());
  Query<IChoice>(choice.get(), IID_CHOICE)->AddAlternative(&Create<AsnInteger>, 0);
  Query<IChoice>(choice.get(), IID_CHOICE)->SetValue(item.get());
  Ref<IElement> choiceCopy;
  // The item already holds 2 when the choice is cloned, so this checks that the copy carries the
  // selected value with it.
  ASSERT_EQ(E_OK, choice->Clone(IID_ELEMENT, choiceCopy.out_void()));
  EXPECT_EQ(Hex("02 01 02"), Encoded(choiceCopy.get()));
}

TEST_F(Containers, AContainerInsideItselfIsRefused) {
  Ref<IElement> outer(New<AsnSequence>());
  Ref<IElement> inner(New<AsnSequence>());
  // AddComponent accepts the cycle; it is refused when the structure is walked. Both the size
  // query, which passes a null buffer, and a decode that nests back into outer must return an
  // error instead of recursing without end.
  Query<IComponents>(outer.get(), IID_SEQUENCE)->AddComponent(inner.get(), 0);
  Query<IComponents>(inner.get(), IID_SEQUENCE)->AddComponent(outer.get(), 0);
  uint32_t n = 0;
  EXPECT_EQ(E_INVALID_ARG, outer->Encode(nullptr, &n));
  EXPECT_EQ(E_INVALID_ARG, DecodeHex(outer.get(), "30 04 30 02 30 00"));
  // Break the cycle so both are freed.
  Query<IComponents>(inner.get(), IID_SEQUENCE)->Clear();
}

// An element whose creation fails for want of memory: trial decoding must pass it on.
IElement* QVX_CALL OutOfMemory() {
  // A creator returns only a pointer, so null says that creation failed and CreationError carries
  // the reason to the decoder.
  CreationError() = E_NO_MEMORY;
  return nullptr;
}

TEST_F(Containers, TrialDecodingPassesOnResourceFailures) {
  Ref<IElement> choice(New<AsnChoice>());
  // The failing alternative comes first and the INTEGER after it would accept 02 01 00. If the
  // failure were taken for a tag mismatch, the decode would go on to the second alternative and
  // succeed.
  Query<IChoice>(choice.get(), IID_CHOICE)->AddAlternative(&OutOfMemory, 0);
  Query<IChoice>(choice.get(), IID_CHOICE)->AddAlternative(&Create<AsnInteger>, 0);
  EXPECT_EQ(E_NO_MEMORY, DecodeHex(choice.get(), "02 01 00"));
  Ref<IElement> seq(New<AsnSequence>());
  Query<IComponents>(seq.get(), IID_SEQUENCE)->AddComponent(choice.get(), 1);
  EXPECT_EQ(E_NO_MEMORY, DecodeHex(seq.get(), "30 03 02 01 00")) << "not taken as an absent optional";
  Ref<IElement> seqOf(New<AsnSequenceOf>());
  Query<ICollection>(seqOf.get(), IID_SEQUENCE_OF)->SetItemType(&OutOfMemory, 0);
  EXPECT_EQ(E_NO_MEMORY, DecodeHex(seqOf.get(), "30 03 02 01 00"));
}

TEST_F(Containers, ManyItemsDecodeAndEncode) {
  // The length octet 0x83 announces three length octets. 100000 items of 3 octets make 300000, or
  // 0x0493E0, so the header is 30 83 04 93 E0.
  Bytes der = {0x30, 0x83};
  const uint32_t count = 100000;
  uint32_t length = count * 3;
  der.push_back(static_cast<uint8_t>(length >> 16));
  der.push_back(static_cast<uint8_t>(length >> 8));
  der.push_back(static_cast<uint8_t>(length));
  for (uint32_t i = 0; i < count; ++i) {
    der.push_back(0x02);
    der.push_back(0x01);
    // The mask keeps values within 0 to 127. From 128 on, a positive INTEGER needs a leading 00
    // and the fixed three octets per item would no longer hold.
    der.push_back(static_cast<uint8_t>(i & 0x7F));
  }
  Ref<IElement> seqOf(New<AsnSequenceOf>());
  Query<ICollection>(seqOf.get(), IID_SEQUENCE_OF)->SetItemType(&Create<AsnInteger>, 0);
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, seqOf->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  EXPECT_EQ(der.size(), consumed);
  EXPECT_EQ(der, Encoded(seqOf.get()));
}

}  // namespace

// The object model through a universal class: identity, reference counts, creation and copy.
#include <gtest/gtest.h>

#include "asn1/types/asn_integer.h"
#include "frame/object.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks the rules that elements share, using AsnInteger as the sample class. The tests query one
// object for several interfaces, create objects through creator functions, clone them and hold
// them in reference slots. The live object count, compared with its value at the start of the
// test, shows whether a failed or finished operation left an object behind. Several tests work
// with raw pointers, so the order of their AddRef and Release calls matters.
class ObjectModel : public LiveCountTest {};

TEST_F(ObjectModel, QueryInterfaceIdentityAndCodes) {
  IElement* e = New<AsnInteger>();
  IInteger* byUnknown = nullptr;
  IInteger* byId = nullptr;
  IElement* byElement = nullptr;
  // Asked for the unknown id but stored as IInteger, which holds because both ids answer with the
  // same pointer, as checked below.
  ASSERT_EQ(E_OK, e->QueryInterface(IID_UNKNOWN, reinterpret_cast<void**>(&byUnknown)));
  ASSERT_EQ(E_OK, e->QueryInterface(IID_INTEGER, reinterpret_cast<void**>(&byId)));
  ASSERT_EQ(E_OK, byId->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&byElement)));
  EXPECT_EQ(byUnknown, byId);
  EXPECT_EQ(e, byElement);
  EXPECT_NE(static_cast<void*>(byId), static_cast<void*>(e)) << "the main interface and the element view differ";
  // A non-null starting value shows that a failed query clears the output.
  void* none = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_INVALID_ARG, e->QueryInterface(IID_BOOLEAN, &none)) << "INTEGER answers unknown ids with 2";
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_INVALID_ARG, e->QueryInterface(IID_INTEGER, nullptr));
  // Four references now: the creation one and three queries; all views share one count.
  EXPECT_EQ(5u, byId->AddRef());
  EXPECT_EQ(4u, e->Release());
  byUnknown->Release();
  byId->Release();
  byElement->Release();
  // The three queried references are gone, but the creation reference still keeps the one object
  // alive.
  EXPECT_EQ(LiveAtStart() + 1, live::Get());
  EXPECT_EQ(0u, e->Release()) << "the last release through the element view destroys the object";
}

TEST_F(ObjectModel, CreateAndQueryLeavesNothingOnFailure) {
  void* out = reinterpret_cast<void*>(0x1);
  // The object is created and then fails the query, so it has to be destroyed before the call
  // returns.
  EXPECT_EQ(E_INVALID_ARG, CreateAndQuery(&Create<AsnInteger>, IID_TIME, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(LiveAtStart(), live::Get());
  EXPECT_EQ(E_CREATE_FAILED, CreateAndQuery(nullptr, IID_ELEMENT, &out));
  EXPECT_EQ(E_INVALID_ARG, CreateAndQuery(&Create<AsnInteger>, IID_ELEMENT, nullptr));
  ASSERT_EQ(E_OK, CreateAndQuery(&Create<AsnInteger>, IID_INTEGER, &out));
  EXPECT_EQ(LiveAtStart() + 1, live::Get());
  // The caller receives exactly one reference: a single Release brings the count to zero.
  EXPECT_EQ(0u, static_cast<IInteger*>(out)->Release());
}

// A class whose constructor fails: the creator must not let the exception escape, and the
// creation boundary must report the exception's code.
struct FailingCodec : ElementCodec {};
class Failing final : public Object<Failing, FailingCodec, Interfaces<E_NO_INTERFACE, Answer<INull>>> {
 public:
  // The bases are already constructed when this throws, so C++ runs their destructors but not the
  // one of Failing.
  Failing() { throw QvxException{E_NO_MEMORY}; }
};

TEST_F(ObjectModel, ConstructorFailureBecomesItsCode) {
  EXPECT_EQ(nullptr, Create<Failing>());
  void* out = nullptr;
  // Create alone can answer only null. Here the code carried by the exception comes through,
  // unlike the E_CREATE_FAILED given for a null creator.
  EXPECT_EQ(E_NO_MEMORY, CreateAndQuery(&Create<Failing>, IID_ELEMENT, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(LiveAtStart(), live::Get());
}

TEST_F(ObjectModel, CreatorsIdentifyClasses) {
  Ref<IElement> a(New<AsnInteger>());
  Ref<IElement> b(New<AsnEnumerated>());
  CreatorFn ca = nullptr, cb = nullptr;
  ASSERT_EQ(E_OK, a->GetCreator(&ca));
  ASSERT_EQ(E_OK, b->GetCreator(&cb));
  // The creator's address serves as the identity of the class, so two classes must not share one.
  // A linker that merges functions with identical machine code could break this.
  EXPECT_EQ(&Create<AsnInteger>, ca);
  EXPECT_NE(ca, cb) << "identical creators must not be folded";
}

TEST_F(ObjectModel, CloneCopiesValueAndTag) {
  Ref<IElement> a(New<AsnInteger>());
  Ref<IInteger> ia;
  ASSERT_EQ(E_OK, a->QueryInterface(IID_INTEGER, ia.out_void()));
  ia->SetValue(-129);
  a->SetTag(0x81);
  Ref<IInteger> copy;
  ASSERT_EQ(E_OK, a->Clone(IID_INTEGER, copy.out_void()));
  // Two objects, the source and its copy; extra interface references do not add to the live count.
  EXPECT_EQ(LiveAtStart() + 2, live::Get());
  ia->SetValue(7);
  int32_t v = 0;
  copy->GetValue(&v);
  EXPECT_EQ(-129, v);
  Ref<IElement> ce;
  copy->QueryInterface(IID_ELEMENT, ce.out_void());
  // The copy kept the tag 81 as well as the value: -129 needs two octets in two's complement, FF
  // 7F.
  EXPECT_EQ(Bytes({0x81, 0x02, 0xFF, 0x7F}), Encoded(ce.get()));
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_INVALID_ARG, a->Clone(IID_TIME, &out)) << "a copy that cannot be queried is destroyed";
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(LiveAtStart() + 2, live::Get());
}

TEST_F(ObjectModel, AssignRefKeepsAnElementSetOverItself) {
  IElement* held = New<AsnInteger>();
  IElement* slot = nullptr;
  // The slot takes its own reference, so after the Release below it is the sole owner. Assigning
  // the slot to itself would then destroy the element if the old reference were dropped before the
  // new one was taken.
  AssignRef(&slot, held);
  held->Release();
  AssignRef(&slot, slot);  // the same element: must stay alive
  CreatorFn c = nullptr;
  EXPECT_EQ(E_OK, slot->GetCreator(&c));
  // Assigning null gives up the last reference. The type is named because it cannot be deduced
  // from nullptr.
  AssignRef<IElement>(&slot, nullptr);
  EXPECT_EQ(LiveAtStart(), live::Get());
}

}  // namespace

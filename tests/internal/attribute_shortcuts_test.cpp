// Attribute shortcuts and the by-id and by-type operations over an attribute set: one
// attribute with one value per set, refused values changing nothing, duplicate types and
// multi-valued attributes refused, the bit-map rows, and the walk's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "documents/attribute_shortcuts.h"
#include "support/internal.h"
#include "values/simple_values.h"
#include "x509/attribute.h"
#include "x509/registry_documents.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// The smallest owner the shortcuts accept: an attribute set and its insert and remove.
class SetOwner {
 public:
  SetOwner() : element_(New<AttributeDocumentSet>()) {}
  // The cast holds because the constructor makes element_ as an AttributeDocumentSet and nothing
  // replaces it. The reference returned is valid only while this owner lives.
  CollectionCodec& attributes() { return *static_cast<AttributeDocumentSet*>(element_.get()); }
  uint32_t InsertAttributeItem(IUnknown* attribute, const int32_t* index, uint32_t requiredIid) {
    return x509::InsertItem(attributes(), attribute, index, requiredIid);
  }
  uint32_t RemoveAttribute(int32_t index) { return attributes().RemoveAt(index); }
  IElement* element() const { return element_.get(); }

 private:
  Ref<IElement> element_;
};

constexpr attribute_shortcuts::Row kOidRow = {ATTR_OID, attribute_shortcuts::kPlain};
constexpr attribute_shortcuts::Row kMapRow = {ATTR_BIT_MAP, attribute_shortcuts::kBitMap};
constexpr attribute_shortcuts::Row kMapBRow = {ATTR_BIT_MAP_B, attribute_shortcuts::kBitMap};
// Must be the type that ATTR_OID is registered under: WalkEdges adds attributes by that id and
// then looks them up by this text.
const char kOidType[] = "1.3.6.1.4.1.99999.1.1.2.12";

// With null text the value is left without arcs, which the tests use as a value that cannot be
// encoded.
Ref<IOidValue> NewOid(const char* text) {
  Ref<IOidValue> value;
  EXPECT_EQ(E_OK, CreateAndQuery(&Create<OidValue>, IID_OID_VALUE, value.out_void()));
  if (text != nullptr) {
    EXPECT_EQ(E_OK, value->SetText(text));
  }
  return value;
}

// Appends an attribute of registry id holding the given OID values.
void AddRaw(SetOwner& owner, uint32_t id, std::initializer_list<const char*> values) {
  // Goes round the shortcuts on purpose, so a test can build sets that Set would not make: a type
  // held twice, or an attribute with two values or none.
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, NewAttributeDocument(id, attribute.out()));
  for (const char* text : values) {
    ASSERT_EQ(E_OK, attribute->AddTypedValue(NewOid(text).get()));
  }
  ASSERT_EQ(E_OK, owner.InsertAttributeItem(attribute.get(), nullptr, IID_ATTRIBUTE));
}

// Gives either the text or "rc " and the result code, so one string comparison covers both success
// and the exact failure.
std::string OidShortcut(SetOwner& owner) {
  Ref<IOidValue> value;
  uint32_t rc = attribute_shortcuts::Get(owner.attributes(), kOidRow, value.out());
  if (rc != E_OK) return "rc " + std::to_string(rc);
  char text[256] = {};
  uint32_t length = 0;
  EXPECT_EQ(E_OK, value->GetText(text, &length));
  return text;
}

class AttributeShortcuts : public LiveCountTest {};

TEST_F(AttributeShortcuts, SetAddsOnceReplacesAndRemoveTakesOnlyItsOwn) {
  SetOwner owner;
  // An attribute of another type comes first, so the lookup and the removal below must go by type
  // and not take whatever is there.
  AddRaw(owner, ATTR_PRIVATE_KEY_ID, {"1.2.3"});
  EXPECT_EQ("rc " + std::to_string(E_NOT_FOUND), OidShortcut(owner));
  EXPECT_EQ(E_NOT_FOUND, attribute_shortcuts::Remove(owner, kOidRow));

  ASSERT_EQ(E_OK, attribute_shortcuts::Set(owner, kOidRow, NewOid("1.2.4").get()));
  // The order is now private key id, OID, second key id, which is why the shortcut's attribute is
  // fetched at index 1 below.
  AddRaw(owner, ATTR_SECOND_KEY_ID, {"1.2.5"});
  EXPECT_EQ("1.2.4", OidShortcut(owner));
  // A second set replaces the value of the same attribute, in its place.
  Ref<IAttributeDocument> before;
  // Taken before the second Set and read after it: a value count of 1 on this attribute shows that
  // the old value was replaced, not joined by another.
  ASSERT_EQ(E_OK, attribute_shortcuts::AttributeAt(owner.attributes(), 1, before.out()));
  ASSERT_EQ(E_OK, attribute_shortcuts::Set(owner, kOidRow, NewOid("1.2.6").get()));
  EXPECT_EQ(3, owner.attributes().ItemCount());
  int32_t values = 0;
  EXPECT_EQ(E_OK, before->GetValueCount(&values));
  EXPECT_EQ(1, values);
  EXPECT_EQ("1.2.6", OidShortcut(owner));

  ASSERT_EQ(E_OK, attribute_shortcuts::Remove(owner, kOidRow));
  ASSERT_EQ(2, owner.attributes().ItemCount());
  int32_t count = -1;
  EXPECT_EQ(E_OK, attribute_shortcuts::CountById(owner.attributes(), ATTR_PRIVATE_KEY_ID, &count));
  EXPECT_EQ(1, count);
  int32_t index = -1;
  EXPECT_EQ(E_OK, attribute_shortcuts::FindIndexById(owner.attributes(), ATTR_SECOND_KEY_ID, 0, &index));
  // Removing index 1 moves the second key id from 2 to 1.
  EXPECT_EQ(1, index) << "the others keep their order";
}

TEST_F(AttributeShortcuts, RefusedValueChangesNothing) {
  SetOwner owner;
  Ref<IOidValue> unset = NewOid(nullptr);  // an OID without arcs cannot be encoded
  // The exact code is left open here, but it is kept: a refusal must give the same code whether
  // the attribute is missing, as now, or already present, as below.
  uint32_t rc = attribute_shortcuts::Set(owner, kOidRow, unset.get());
  EXPECT_NE(E_OK, rc);
  EXPECT_EQ(0, owner.attributes().ItemCount()) << "no attribute is added for a refused value";

  ASSERT_EQ(E_OK, attribute_shortcuts::Set(owner, kOidRow, NewOid("1.2.4").get()));
  // Comparing the whole encoding catches a change anywhere in the set, which an item count would
  // miss.
  const Bytes was = Encoded(owner.element());
  EXPECT_EQ(rc, attribute_shortcuts::Set(owner, kOidRow, unset.get()));
  EXPECT_EQ(was, Encoded(owner.element())) << "the old value stays";
  EXPECT_EQ(E_INVALID_ARG, attribute_shortcuts::Set(owner, kOidRow, nullptr));
  EXPECT_EQ(was, Encoded(owner.element()));
}

TEST_F(AttributeShortcuts, DuplicatesAndValueCounts) {
  struct Case {
    const char* what;
    // The outer list has one entry per attribute and the inner list holds that attribute's values,
    // so {{}} is one attribute without values.
    std::initializer_list<std::initializer_list<const char*>> attributes;
    uint32_t get, set, remove;
  };
  // A repeated type leaves no single attribute to act on, so all three operations refuse it. A
  // wrong number of values stops only the read: Set puts one value in their place, and Remove
  // takes the attribute whole.
  const Case cases[] = {
      {"type twice", {{"1.2.1"}, {"1.2.2"}}, E_BAD_VALUE, E_BAD_VALUE, E_BAD_VALUE},
      {"two values", {{"1.2.1", "1.2.2"}}, E_BAD_VALUE, E_OK, E_OK},
      {"no value", {{}}, E_BAD_VALUE, E_OK, E_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetOwner owner;
    for (auto values : c.attributes) AddRaw(owner, ATTR_OID, values);
    const int32_t held = owner.attributes().ItemCount();
    EXPECT_EQ("rc " + std::to_string(c.get), OidShortcut(owner));
    EXPECT_EQ(c.set, attribute_shortcuts::Set(owner, kOidRow, NewOid("1.2.9").get()));
    if (c.set == E_OK) {
      EXPECT_EQ("1.2.9", OidShortcut(owner)) << "the set leaves exactly one value";
    }
    // Holds for both outcomes: a refused Set leaves the two attributes, and a successful one
    // reuses the one that is there.
    EXPECT_EQ(held, owner.attributes().ItemCount());
    // Runs on what Set left behind, so in the last two rows the attribute has exactly one value by
    // now.
    EXPECT_EQ(c.remove, attribute_shortcuts::Remove(owner, kOidRow));
  }
}

// Map is the row's value interface.
template <class Map>
void CheckMapRow(const attribute_shortcuts::Row& row) {
  SetOwner owner;
  // 17 bits fill two octets and the top bit of a third, so 0x80 is the last octet that carries a
  // bit; the rest of the array is zero.
  uint8_t map[BIT_MAP_SIZE] = {0xA5, 0x0F, 0x80};
  int32_t bits = -1;
  uint8_t back[BIT_MAP_SIZE];
  EXPECT_EQ(E_NOT_FOUND, attribute_shortcuts::GetMap<Map>(owner.attributes(), row, back, &bits));
  EXPECT_EQ(E_OK, attribute_shortcuts::SetMap<Map>(owner, row, map, 17));
  // Overwrites the buffer so that the octets compared below can only come from GetMap.
  std::memset(back, 0xEE, sizeof back);
  ASSERT_EQ(E_OK, attribute_shortcuts::GetMap<Map>(owner.attributes(), row, back, &bits));
  EXPECT_EQ(17, bits);
  EXPECT_EQ(0, std::memcmp(map, back, 2));
  EXPECT_EQ(0x80, back[2]);
  // One bit more than the map can hold.
  EXPECT_NE(E_OK, attribute_shortcuts::SetMap<Map>(owner, row, map, BIT_MAP_BITS + 1));
  ASSERT_EQ(E_OK, attribute_shortcuts::GetMap<Map>(owner.attributes(), row, back, &bits));
  EXPECT_EQ(17, bits) << "a refused map leaves the old one";
  // Still one attribute after one accepted and one refused SetMap.
  EXPECT_EQ(1, owner.attributes().ItemCount());
}

TEST_F(AttributeShortcuts, BitMapRows) {
  CheckMapRow<IBitMap608>(kMapRow);
  CheckMapRow<IBitMap608B>(kMapBRow);
}

TEST_F(AttributeShortcuts, WalkEdges) {
  SetOwner owner;
  // The OID type sits at indexes 0 and 2 with another type between them, so a position among the
  // matches differs from an index in the set.
  AddRaw(owner, ATTR_OID, {"1.2.1"});
  AddRaw(owner, ATTR_PRIVATE_KEY_ID, {"1.2.2"});
  AddRaw(owner, ATTR_OID, {"1.2.3"});
  const CollectionCodec& set = owner.attributes();
  int32_t index = -1, count = -1;
  // The third argument counts matches from 0: match 1 is the second one, found at index 2, and
  // match 2 does not exist.
  EXPECT_EQ(E_OK, x509::FindAttributeIndexByType(set, kOidType, 1, &index));
  EXPECT_EQ(2, index);
  EXPECT_EQ(E_NOT_FOUND, x509::FindAttributeIndexByType(set, kOidType, 2, &index)) << "no wrap-around";
  EXPECT_EQ(E_INVALID_ARG, x509::FindAttributeIndexByType(set, kOidType, -1, &index));
  // The same text as kOidType without its last arc, 12.
  EXPECT_EQ(E_OK, x509::CountAttributesByType(set, "1.3.6.1.4.1.99999.1.1.2", &count));
  EXPECT_EQ(0, count) << "a prefix is no match";
  // A text far longer than the types in the set simply matches nothing; it is not an error.
  const std::string longText(600, '1');
  EXPECT_EQ(E_OK, x509::CountAttributesByType(set, longText.c_str(), &count));
  EXPECT_EQ(0, count);
  // An id that names no attribute is an invalid argument, which keeps it apart from a known id
  // that is not in the set (E_NOT_FOUND).
  EXPECT_EQ(E_INVALID_ARG, attribute_shortcuts::CountById(set, 0x11FF, &count));
  EXPECT_EQ(E_INVALID_ARG, attribute_shortcuts::FindIndexById(set, 0x1200, 0, &index));
  Ref<IAttributeDocument> attribute;
  // The set holds indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(E_INVALID_ARG, attribute_shortcuts::AttributeAt(set, 3, attribute.out()));
  EXPECT_EQ(E_OK, attribute_shortcuts::GetByType(set, kOidType, 1, attribute.out()));
  char text[256] = {};
  uint32_t length = 0;
  EXPECT_EQ(E_OK, attribute->GetOidValue(text, &length));
  EXPECT_STREQ("1.2.3", text);

  // An attribute whose type cannot be read fails the walk instead of counting as no match.
  Ref<IElement> untyped(New<AttributeDocument>());
  // This document never had its type set. It goes in last, at index 3, so the walk fails even
  // though it has already passed two readable matches.
  ASSERT_EQ(E_OK, owner.InsertAttributeItem(untyped.get(), nullptr, 0));
  EXPECT_NE(E_OK, x509::CountAttributesByType(set, kOidType, &count));
  EXPECT_NE(E_OK, attribute_shortcuts::Set(owner, kOidRow, NewOid("1.2.9").get()));
  // Three attributes and the untyped one: the failed Set added nothing.
  EXPECT_EQ(4, set.ItemCount());
}

}  // namespace

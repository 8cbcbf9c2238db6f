// Attribute ::= SEQUENCE { type OBJECT IDENTIFIER, values SET SIZE (1..MAX) OF ANY }
// Attributes ::= SET OF Attribute; AttributeDocumentSet holds AttributeDocument items, whose
// values become typed objects through the attribute registry.
#ifndef QVX_X509_ATTRIBUTE_H
#define QVX_X509_ATTRIBUTE_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/x509.h"
#include "x509/x509_support.h"

namespace qvx {

// The attribute structure and IAttribute, for the plain class and the document class. Its
// operations also serve the document interface's slots of the same name.
template <class Self, class Map>
class AttributeBase : public Structure<Self, Map> {
 public:
  AttributeBase() {
    this->Component(type_);
    this->Component(values_);
    values_.SetItemKind(&Create<AsnAny>, 0);
    values_.minSize = 1;
  }

  uint32_t QVX_CALL GetType(char* out, uint32_t* outLength) override { return type_.GetText(out, outLength); }
  uint32_t QVX_CALL SetType(const char* text) override { return type_.SetText(text); }
  uint32_t QVX_CALL GetValueCount(int32_t* out) override { return x509::CountOut(values_, out); }
  uint32_t QVX_CALL GetValueAs(int32_t index, CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    if (out == nullptr || !values_.ValidIndex(index)) return E_INVALID_ARG;
    *out = nullptr;
    return WithValue(index, [&](AsnAny& value) { return value.GetAs(creator, tag, iid, out); });
  }
  uint32_t QVX_CALL GetValueInto(int32_t index, IElement* element) override {
    if (element == nullptr || !values_.ValidIndex(index)) return E_INVALID_ARG;
    return WithValue(index, [&](AsnAny& value) { return value.DecodeInto(element); });
  }
  // A new value holding the element's encoding; a refused element adds nothing.
  uint32_t QVX_CALL AddValueFrom(IElement* element) override {
    if (element == nullptr) return E_INVALID_ARG;
    Ref<IElement> value;
    uint32_t rc = CreateElement(&Create<AsnAny>, value.out());
    if (rc == E_OK) rc = static_cast<AsnAny*>(value.get())->SetFrom(element);
    return rc != E_OK ? rc : values_.InsertChecked(value.get(), values_.ItemCount());
  }
  uint32_t QVX_CALL RemoveValue(int32_t index) override { return values_.RemoveAt(index); }
  uint32_t QVX_CALL ClearValues() override { return values_.ClearItems(); }

  const ObjectIdentifierCodec& type() const { return type_; }
  int32_t ValueCount() const { return values_.ItemCount(); }
  bool ValidValueIndex(int32_t index) const { return values_.ValidIndex(index); }
  // read(value) for the value at a valid index; values pass the item type test on every
  // insertion and decode, so the cast is safe.
  template <class Read>
  uint32_t WithValue(int32_t index, Read read) const {
    AsnAny* value = static_cast<AsnAny*>(values_.Item(index));
    return value != nullptr ? read(*value) : E_NO_MEMORY;
  }

 protected:
  Member<AsnObjectIdentifier> type_;
  Member<AsnSetOf> values_;
};

class Attribute : public AttributeBase<Attribute, Interfaces<E_NO_INTERFACE, Answer<IAttribute, IID_ATTRIBUTE>>> {};

class AttributeDocument
    : public AttributeBase<AttributeDocument,
                           Interfaces<E_NO_INTERFACE, Answer<IAttributeDocument, IID_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT_2>,
                                      Answer<IAttribute, IID_ATTRIBUTE>>> {
 public:
  uint32_t QVX_CALL IsKnownType(int32_t* out) override;
  uint32_t QVX_CALL GetTypeId(uint32_t* out) override;
  // Unregistered type: E_INVALID_ARG; the value must decode from all of its encoding.
  uint32_t QVX_CALL GetTypedValue(int32_t index, void** out) override;
  uint32_t QVX_CALL GetValueBlob(int32_t index, Blob* blob) override;
  uint32_t QVX_CALL AddTypedValue(IUnknown* value) override;
  uint32_t QVX_CALL IsSingleValued(int32_t* out) override;
  uint32_t QVX_CALL GetOidValue(char* out, uint32_t* outLength) override;
  uint32_t QVX_CALL SetOidValue(const char* text) override;
  uint32_t QVX_CALL GetIntValue(int32_t* out) override;
  uint32_t QVX_CALL SetIntValue(int32_t value) override;
  uint32_t QVX_CALL GetOctetValue(Blob* blob) override;
  uint32_t QVX_CALL SetOctetValue(const Blob* blob) override;

 private:
  // read(value) on value 0 decoded as a new T.
  template <class T, class Read>
  uint32_t ReadFirstValueAs(Read read);
  // All values replaced by one new T set by fill(value); a refused value leaves none.
  template <class T, class Fill>
  uint32_t SetOnlyValue(Fill fill);
};

// FindAttribute over a set's items: the match numbered occurrence, counting from 0 and
// wrapping around after the last match.
uint32_t FindAttributeIn(const CollectionCodec& set, const char* typeText, int32_t occurrence, IAttribute** out);

// A SET OF attributes whose items are of class ItemClass.
template <class Self, class ItemClass>
class AttributeSet
    : public Structure<Self, Interfaces<E_NO_INTERFACE, Answer<IAttributes, IID_ATTRIBUTES>>, SetOfCodec> {
 public:
  AttributeSet() { this->SetItemKind(&Create<ItemClass>, 0); }

  uint32_t QVX_CALL GetCount(int32_t* out) override { return x509::CountOut(*this, out); }
  uint32_t QVX_CALL GetAttribute(int32_t index, IAttribute** out) override {
    return x509::ItemOut(*this, index, IID_ATTRIBUTE, reinterpret_cast<void**>(out));
  }
  uint32_t QVX_CALL FindAttribute(const char* typeText, int32_t occurrence, IAttribute** out) override {
    return FindAttributeIn(*this, typeText, occurrence, out);
  }
  uint32_t QVX_CALL AddAttribute(IUnknown* attribute) override {
    return x509::InsertObject(*this, attribute, this->ItemCount());
  }
  uint32_t QVX_CALL RemoveAttribute(int32_t index) override { return this->RemoveAt(index); }
  uint32_t QVX_CALL Clear() override { return this->ClearItems(); }
};

class Attributes : public AttributeSet<Attributes, Attribute> {};
// The attribute set of structures whose attributes are documents (certification requests).
class AttributeDocumentSet : public AttributeSet<AttributeDocumentSet, AttributeDocument> {};

}  // namespace qvx

#endif

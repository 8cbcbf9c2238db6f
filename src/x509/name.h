// Name ::= SEQUENCE OF RelativeDistinguishedName
// RelativeDistinguishedName ::= SET OF AttributeTypeAndValue
// AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER,
//                                      value CHOICE { UTF8String, BMPString, PrintableString } }
//
// Callers see a name only as "key=value;key=value" UTF-16 text over a fixed table of
// attribute names; the inner classes serve Name alone.
#ifndef QVX_X509_NAME_H
#define QVX_X509_NAME_H

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_string.h"
#include "quorvex/x509.h"

namespace qvx {

// How an attribute value is stored when set from text.
enum NameValueKind : int32_t { kValueUtf8 = 1, kValueBmp = 2, kValuePrintable = 3 };

// Limits of the text form: a key and a value hold at most this many units.
constexpr uint32_t kNameTextMaxUnits = 255;

// One row of the attribute names the text form knows.
struct NameAttribute {
  const char16_t* name;
  uint32_t nameLength;
  const char* oid;       // always "2.5.4." followed by arc
  uint32_t arc;
  NameValueKind kind;
};

// The 20 rows: for each OID a short name, then a long one. Lookups by OID take the first row.
const NameAttribute* NameAttributes(uint32_t* rowCount);

// Internal interfaces; never handed to callers.
struct IAttributeTypeAndValue : IUnknown {
  virtual uint32_t QVX_CALL GetType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetType(const char* text) = 0;
  virtual uint32_t QVX_CALL GetValue(char16_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetValue(const char16_t* text, int32_t kind) = 0;
};

struct IRelativeDistinguishedName : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetItem(int32_t index, IAttributeTypeAndValue** out) = 0;
  virtual uint32_t QVX_CALL SetSingle(IAttributeTypeAndValue* attribute) = 0;
};

class AttributeTypeAndValue
    : public Structure<AttributeTypeAndValue,
                       Interfaces<E_NO_INTERFACE, Answer<IAttributeTypeAndValue, IID_ATTRIBUTE_TYPE_AND_VALUE>>> {
 public:
  AttributeTypeAndValue();

  uint32_t QVX_CALL GetType(char* out, uint32_t* outLength) override { return type_.GetText(out, outLength); }
  uint32_t QVX_CALL SetType(const char* text) override { return type_.SetText(text); }
  // Length counts the terminator; no selection: E_ABSENT.
  uint32_t QVX_CALL GetValue(char16_t* out, uint32_t* outLength) override;
  // kind picks the string class; the old value stays when the new one is refused.
  uint32_t QVX_CALL SetValue(const char16_t* text, int32_t kind) override;

  const ObjectIdentifierCodec& type() const { return type_; }
  // The selected string's text, or null without a selection.
  const Utf16Text* ValueText() const;
  // SetValue with `length` units that need not be terminated (at most kNameTextMaxUnits).
  uint32_t SetValueUnits(const char16_t* units, uint32_t length, int32_t kind);

 private:
  Member<AsnObjectIdentifier> type_;
  Member<AsnChoice> value_;
};

class RelativeDistinguishedName
    : public Structure<RelativeDistinguishedName,
                       Interfaces<E_NO_INTERFACE, Answer<IRelativeDistinguishedName, IID_RELATIVE_DISTINGUISHED_NAME>>,
                       SetOfCodec> {
 public:
  RelativeDistinguishedName() { SetItemKind(&Create<AttributeTypeAndValue>, 0); }

  uint32_t QVX_CALL GetCount(int32_t* out) override;
  uint32_t QVX_CALL GetItem(int32_t index, IAttributeTypeAndValue** out) override;
  uint32_t QVX_CALL SetSingle(IAttributeTypeAndValue* attribute) override;

  // Items pass the item type test on every insertion and decode, so the cast is safe.
  AttributeTypeAndValue* At(int32_t index) const { return static_cast<AttributeTypeAndValue*>(Item(index)); }
};

class Name : public Structure<Name, Interfaces<E_NO_INTERFACE, Answer<IName, IID_NAME>>, SequenceOfCodec> {
 public:
  Name() { SetItemKind(&Create<RelativeDistinguishedName>, 0); }

  // IID_UNKNOWN gives the element view, as IID_ELEMENT does.
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override {
    return Object_::QueryInterface(iid == IID_UNKNOWN ? IID_ELEMENT : iid, out);
  }

  // The attributes the table knows, sorted by OID text, as "key=value;..."; others are left
  // out. outLength counts the units to provide, terminator included.
  uint32_t QVX_CALL GetText(char16_t* out, int32_t* outLength) override;
  // One single-valued RDN per recognised pair, in text order.
  uint32_t QVX_CALL SetText(const char16_t* text) override;

  RelativeDistinguishedName* At(int32_t index) const { return static_cast<RelativeDistinguishedName*>(Item(index)); }

 private:
  uint32_t AppendPair(const NameAttribute& row, const char16_t* value, uint32_t length);
};

}  // namespace qvx

#endif

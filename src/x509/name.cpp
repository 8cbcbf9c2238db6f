/*
 * Converts distinguished names between their encoded structure and a text of the form
 * "CN=Bob;O=Example". One table links attribute names, OIDs and string kinds, and both directions
 * depend on it. Writing text walks the RDNs twice, first to check and measure, then to copy the
 * pairs grouped by OID. Parsing clears the name and appends one RDN with one attribute for each
 * pair it recognizes. The text therefore does not preserve how attributes were grouped into RDNs,
 * nor attributes outside the table.
 */
#include "x509/name.h"

#include <cstring>

#include "x509/x509_support.h"

namespace qvx {
namespace {

#define QVX_NAME_ROW(text, arc, kind) \
  { u##text, sizeof(u##text) / sizeof(char16_t) - 1, "2.5.4." #arc, arc, kind }
// Rows come in pairs with the same OID, the short name at the even index and the long one after
// it. TextOrder steps over the long rows by position and RowByOid returns the first match, so a
// new pair must keep this layout. SN is the surname here; the serial number is Serial.
const NameAttribute kNameAttributes[] = {
    QVX_NAME_ROW("CN", 3, kValueUtf8),         QVX_NAME_ROW("commonName", 3, kValueUtf8),
    QVX_NAME_ROW("SN", 4, kValueUtf8),         QVX_NAME_ROW("surname", 4, kValueUtf8),
    QVX_NAME_ROW("Serial", 5, kValueUtf8),     QVX_NAME_ROW("serialNumber", 5, kValueUtf8),
    QVX_NAME_ROW("C", 6, kValuePrintable),     QVX_NAME_ROW("countryName", 6, kValuePrintable),
    QVX_NAME_ROW("L", 7, kValueUtf8),          QVX_NAME_ROW("localityName", 7, kValueUtf8),
    QVX_NAME_ROW("ST", 8, kValueUtf8),         QVX_NAME_ROW("stateOrProvinceName", 8, kValueUtf8),
    QVX_NAME_ROW("O", 10, kValueUtf8),         QVX_NAME_ROW("organizationName", 10, kValueUtf8),
    QVX_NAME_ROW("OU", 11, kValueUtf8),        QVX_NAME_ROW("organizationUnitName", 11, kValueUtf8),
    QVX_NAME_ROW("Title", 12, kValueUtf8),     QVX_NAME_ROW("title", 12, kValueUtf8),
    QVX_NAME_ROW("GivenName", 42, kValueUtf8), QVX_NAME_ROW("givenName", 42, kValueUtf8),
};
#undef QVX_NAME_ROW
constexpr uint32_t kRowCount = sizeof(kNameAttributes) / sizeof(kNameAttributes[0]);
static_assert(kRowCount == 20, "the name table has 20 rows");

// The short rows (the ones lookups by OID find) in ascending order of their OID texts, octet
// by octet, so "2.5.4.10" comes before "2.5.4.3": the order in which GetText lists them.
struct TextOrder {
  const NameAttribute* rows[kRowCount / 2];
  TextOrder() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kRowCount; i += 2) {
      uint32_t j = n++;
      for (; j > 0 && std::strcmp(rows[j - 1]->oid, kNameAttributes[i].oid) > 0; --j) rows[j] = rows[j - 1];
      rows[j] = &kNameAttributes[i];
    }
  }
};
// The order is built on the first call and shared by later ones.
const TextOrder& ShortRowsInTextOrder() {
  static const TextOrder order;
  return order;
}

// Whether oid is the row's 2.5.4.arc.
bool IsRowOid(const ObjectIdentifierCodec& oid, const NameAttribute& row) {
  uint32_t arcs[ObjectIdentifierCodec::kMaxArcs];
  // The count is tested first, so the arcs are compared only when the OID has exactly four.
  return oid.Arcs(arcs) == 4 && arcs[0] == 2 && arcs[1] == 5 && arcs[2] == 4 && arcs[3] == row.arc;
}

// The first row with this OID, or null.
const NameAttribute* RowByOid(const ObjectIdentifierCodec& oid) {
  for (const NameAttribute& row : kNameAttributes) {
    if (IsRowOid(oid, row)) return &row;
  }
  return nullptr;
}

// The first row whose name is exactly these units, or null.
const NameAttribute* RowByName(const char16_t* key, uint32_t length) {
  for (const NameAttribute& row : kNameAttributes) {
    // Equal lengths are required before the units are compared, so key needs no terminator and a
    // prefix does not match. Case matters, which is why Title and title each have a row.
    if (row.nameLength == length && std::memcmp(row.name, key, length * sizeof(char16_t)) == 0) return &row;
  }
  return nullptr;
}

// The string class of a value kind (its alternative in the value CHOICE), or null.
CreatorFn StringCreator(int32_t kind) {
  switch (kind) {
    case kValueUtf8: return &Create<AsnUtf8String>;
    case kValueBmp: return &Create<AsnBmpString>;
    case kValuePrintable: return &Create<AsnPrintableString>;
    default: return nullptr;
  }
}

// Calls visit(attribute) for every attribute of the name, RDN by RDN, in encoded order; stops
// at the first code other than E_OK.
template <class Visit>
uint32_t ForEachAttribute(const Name& name, Visit visit) {
  for (int32_t i = 0; i < name.ItemCount(); ++i) {
    const RelativeDistinguishedName* rdn = name.At(i);
    if (rdn == nullptr) return E_NO_MEMORY;
    for (int32_t j = 0; j < rdn->ItemCount(); ++j) {
      const AttributeTypeAndValue* attribute = rdn->At(j);
      uint32_t rc = attribute != nullptr ? visit(*attribute) : E_NO_MEMORY;
      if (rc != E_OK) return rc;
    }
  }
  return E_OK;
}

}  // namespace

const NameAttribute* NameAttributes(uint32_t* rowCount) {
  *rowCount = kRowCount;
  return kNameAttributes;
}

AttributeTypeAndValue::AttributeTypeAndValue() {
  Component(type_);
  Component(value_);
  // Relies on the value kinds being consecutive numbers, each with a class in StringCreator.
  for (int32_t kind = kValueUtf8; kind <= kValuePrintable; ++kind) {
    if (value_.AddAlternativeKind(StringCreator(kind), 0) != E_OK) throw QvxException{E_NO_MEMORY};
  }
}

// The length counts the terminator, so "abc" reports 4. Passing a null out asks for the length
// alone; otherwise out needs room for that many units.
uint32_t QVX_CALL AttributeTypeAndValue::GetValue(char16_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  const Utf16Text* text = ValueText();
  if (text == nullptr) return E_ABSENT;
  *outLength = text->size() + 1;
  if (out != nullptr) std::memcpy(out, text->data(), (size_t{text->size()} + 1) * sizeof(char16_t));
  return E_OK;
}

uint32_t QVX_CALL AttributeTypeAndValue::SetValue(const char16_t* text, int32_t kind) {
  CreatorFn creator = StringCreator(kind);
  if (text == nullptr || creator == nullptr) return E_INVALID_ARG;
  Ref<IElement> string;
  uint32_t rc = CreateElement(creator, string.out());
  if (rc != E_OK) return rc;
  Ref<IString> view;
  // The class depends on kind, so the text is set through the string interface they share. The
  // value is selected only after that succeeds, and a refused text leaves the old value in place.
  rc = string->QueryInterface(IID_STRING, view.out_void());
  if (rc == E_OK) rc = view->SetText(text);
  return rc != E_OK ? rc : value_.Select(string.get());
}

uint32_t AttributeTypeAndValue::SetValueUnits(const char16_t* units, uint32_t length, int32_t kind) {
  // This limit also keeps the copy and its terminator inside the stack buffer. The copy is needed
  // because units may be a slice of a longer text, while SetValue expects a terminated string.
  if (length > kNameTextMaxUnits) return E_INVALID_ARG;
  char16_t text[kNameTextMaxUnits + 1];
  if (length != 0) std::memcpy(text, units, length * sizeof(char16_t));
  text[length] = 0;
  return SetValue(text, kind);
}

// The creator identifies the concrete class, which is what makes the casts valid. The result
// points into the selected string and is usable only as long as that string lives.
const Utf16Text* AttributeTypeAndValue::ValueText() const {
  IElement* selected = value_.Selection();
  if (selected == nullptr) return nullptr;
  CreatorFn creator = nullptr;
  if (selected->GetCreator(&creator) != E_OK) return nullptr;
  // The selection is always one of the three alternatives.
  if (creator == &Create<AsnUtf8String>) return &static_cast<AsnUtf8String*>(selected)->text();
  if (creator == &Create<AsnBmpString>) return &static_cast<AsnBmpString*>(selected)->text();
  if (creator == &Create<AsnPrintableString>) return &static_cast<AsnPrintableString*>(selected)->text();
  return nullptr;
}

uint32_t QVX_CALL RelativeDistinguishedName::GetCount(int32_t* out) { return x509::CountOut(*this, out); }

uint32_t QVX_CALL RelativeDistinguishedName::GetItem(int32_t index, IAttributeTypeAndValue** out) {
  return x509::ItemOut(*this, index, IID_ATTRIBUTE_TYPE_AND_VALUE, reinterpret_cast<void**>(out));
}

uint32_t QVX_CALL RelativeDistinguishedName::SetSingle(IAttributeTypeAndValue* attribute) {
  if (attribute == nullptr) return E_INVALID_ARG;
  Ref<IElement> element;
  uint32_t rc = attribute->QueryInterface(IID_ELEMENT, element.out_void());
  if (rc != E_OK) return rc;
  // Checked before the clearing, so an item of the wrong type leaves the current attribute in
  // place. The reference in element also keeps the attribute alive if it is already the one in
  // this RDN.
  if (!IsItemKind(element.get())) return E_INVALID_ARG;
  rc = ClearItems();
  return rc != E_OK ? rc : InsertChecked(element.get(), 0);
}

uint32_t QVX_CALL Name::GetText(char16_t* out, int32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  *outLength = 1;
  if (out != nullptr) out[0] = 0;
  // Every attribute must be readable; those the table knows must fit the text form's limits.
  uint64_t units = 1;
  // The measuring pass does all the checking, so the copying pass can use each value without
  // testing for null.
  uint32_t rc = ForEachAttribute(*this, [&](const AttributeTypeAndValue& attribute) -> uint32_t {
    const Utf16Text* value = attribute.ValueText();
    if (!attribute.type().IsSet() || value == nullptr) return E_ABSENT;
    const NameAttribute* row = RowByOid(attribute.type());
    // An attribute outside the table is left out of the text without making the call fail.
    if (row == nullptr) return E_OK;
    if (value->size() > kNameTextMaxUnits) return E_INVALID_ARG;
    // The 2 stands for "=" and ";". A single CN with the value Bob gives 1 + 2 + 3 + 2 = 8, which
    // covers the 7 units written, terminator included.
    units += row->nameLength + value->size() + 2;
    return E_OK;
  });
  if (rc != E_OK) return rc;
  // The sum is kept in 64 bits so that it can be compared here before it is narrowed to the
  // caller's 32-bit length.
  if (units > INT32_MAX) return E_NO_MEMORY;
  if (out != nullptr && units > 1) {
    // One pass per OID in text order keeps attributes with the same OID in encoded order.
    char16_t* p = out;
    for (const NameAttribute* row : ShortRowsInTextOrder().rows) {
      ForEachAttribute(*this, [&](const AttributeTypeAndValue& attribute) -> uint32_t {
        if (!IsRowOid(attribute.type(), *row)) return E_OK;
        const Utf16Text* value = attribute.ValueText();
        std::memcpy(p, row->name, row->nameLength * sizeof(char16_t));
        p += row->nameLength;
        *p++ = u'=';
        std::memcpy(p, value->data(), value->size() * sizeof(char16_t));
        p += value->size();
        *p++ = u';';
        return E_OK;
      });
    }
    // The units > 1 condition guarantees that at least one pair was written, so there is a ";" to
    // overwrite.
    p[-1] = 0;  // the last ";"
  }
  *outLength = static_cast<int32_t>(units);
  return E_OK;
}

uint32_t QVX_CALL Name::SetText(const char16_t* text) {
  if (text == nullptr) return E_INVALID_ARG;
  // The old items go before parsing starts, so an error further on leaves the pairs appended up to
  // that point.
  uint32_t rc = ClearItems();
  if (rc != E_OK) return rc;
  const char16_t* p = text;
  while (*p != 0) {
    if (*p == u';') {
      ++p;
      continue;
    }
    const char16_t* key = p;
    while (*p != 0 && *p != u'=' && *p != u';') ++p;
    uint32_t keyLength = static_cast<uint32_t>(p - key);
    if (*p != u'=') continue;  // a pair without "=" ends at ";" or the end
    // The value runs to the next ";" and may itself contain "=": "CN=a=b" gives the value "a=b".
    const char16_t* value = ++p;
    while (*p != 0 && *p != u';') ++p;
    uint32_t valueLength = static_cast<uint32_t>(p - value);
    // Tested before the table lookup, so an overlong pair is an error even when its name is one
    // that would be skipped.
    if (keyLength > kNameTextMaxUnits || valueLength > kNameTextMaxUnits) return E_INVALID_ARG;
    const NameAttribute* row = RowByName(key, keyLength);
    if (row == nullptr) continue;  // names outside the table are skipped
    rc = AppendPair(*row, value, valueLength);
    if (rc != E_OK) return rc;
  }
  return E_OK;
}

// Builds the attribute, wraps it in an RDN of its own and appends that to the name as the last
// step, so a failure on the way adds nothing. The row supplies both the OID and the string class,
// for example a PrintableString for C.
uint32_t Name::AppendPair(const NameAttribute& row, const char16_t* value, uint32_t length) {
  Ref<IElement> attribute;
  uint32_t rc = CreateElement(&Create<AttributeTypeAndValue>, attribute.out());
  if (rc != E_OK) return rc;
  AttributeTypeAndValue* pair = static_cast<AttributeTypeAndValue*>(attribute.get());
  rc = pair->SetType(row.oid);
  if (rc == E_OK) rc = pair->SetValueUnits(value, length, row.kind);
  if (rc != E_OK) return rc;
  Ref<IElement> rdn;
  rc = CreateElement(&Create<RelativeDistinguishedName>, rdn.out());
  if (rc != E_OK) return rc;
  rc = static_cast<RelativeDistinguishedName*>(rdn.get())->InsertChecked(attribute.get(), 0);
  return rc != E_OK ? rc : InsertChecked(rdn.get(), ItemCount());
}

}  // namespace qvx

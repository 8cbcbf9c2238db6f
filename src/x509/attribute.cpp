/*
 * Gives typed access to the values of an attribute and finds attributes in a set by type. The
 * attribute's type selects an id in the attribute registry, and that id decides which class a
 * value is decoded into. The OID, integer and octet accessors bypass the registry: they share one
 * helper that decodes the first value into a fixed class, and another that replaces all values
 * with a single new one.
 */
#include "x509/attribute.h"

#include <cstring>

#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "x509/registry_documents.h"
#include "x509/x509_support.h"

namespace qvx {

using AttributeType = RegistryType<Registry::kAttributes>;

uint32_t QVX_CALL AttributeDocument::IsKnownType(int32_t* out) { return AttributeType::IsKnown(type_, out); }

uint32_t QVX_CALL AttributeDocument::GetTypeId(uint32_t* out) { return AttributeType::Id(type_, out); }

uint32_t QVX_CALL AttributeDocument::GetTypedValue(int32_t index, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  uint32_t id = 0;
  uint32_t rc = GetTypeId(&id);
  if (rc != E_OK) return rc;
  // Checked after the type, so an attribute whose type gives no id reports that code even when the
  // index is also bad.
  if (!ValidValueIndex(index)) return E_INVALID_ARG;
  return NewTypedValue(Registry::kAttributes, id, [&](IElement* value) { return WithValue(index, [&](AsnAny& any) { return any.DecodeInto(value); }); },
                       out);
}

uint32_t QVX_CALL AttributeDocument::GetValueBlob(int32_t index, Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  if (!ValidValueIndex(index)) {
    blob->data = nullptr;
    blob->length = 0;
    return E_INVALID_ARG;
  }
  // Cleared before the read as well, so a failure in WithValue does not leave the caller's old
  // pointer in the blob.
  blob->data = nullptr;
  blob->length = 0;
  return WithValue(index, [&](AsnAny& value) { return x509::FillBlob(blob, value.octets()); });
}

uint32_t QVX_CALL AttributeDocument::AddTypedValue(IUnknown* value) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(value, &element);
  return rc != E_OK ? rc : AddValueFrom(element.get());
}

uint32_t QVX_CALL AttributeDocument::IsSingleValued(int32_t* out) {
  // An attribute with no values gives 0, the same as one with several.
  if (out == nullptr) return E_INVALID_ARG;
  *out = ValueCount() == 1 ? 1 : 0;
  return E_OK;
}

// Decodes value 0 into a temporary T and passes it to read. The temporary is released on return,
// so read must copy out what it needs. An attribute without values gives E_INVALID_ARG, and
// further values are ignored.
template <class T, class Read>
uint32_t AttributeDocument::ReadFirstValueAs(Read read) {
  if (!ValidValueIndex(0)) return E_INVALID_ARG;
  Ref<IElement> value;
  uint32_t rc = CreateElement(&Create<T>, value.out());
  if (rc == E_OK) rc = WithValue(0, [&](AsnAny& any) { return any.DecodeInto(value.get()); });
  return rc != E_OK ? rc : read(*static_cast<T*>(value.get()));
}

// Clears every value before the new one is built, so a failure in fill, such as a refused OID
// text, leaves the attribute with no values. Callers therefore check their arguments before
// calling.
template <class T, class Fill>
uint32_t AttributeDocument::SetOnlyValue(Fill fill) {
  uint32_t rc = ClearValues();
  if (rc != E_OK) return rc;
  Ref<IElement> value;
  rc = CreateElement(&Create<T>, value.out());
  if (rc == E_OK) rc = fill(*static_cast<T*>(value.get()));
  return rc != E_OK ? rc : AddValueFrom(value.get());
}

uint32_t QVX_CALL AttributeDocument::GetOidValue(char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  return ReadFirstValueAs<AsnObjectIdentifier>([&](AsnObjectIdentifier& oid) { return oid.GetText(out, outLength); });
}

uint32_t QVX_CALL AttributeDocument::SetOidValue(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  return SetOnlyValue<AsnObjectIdentifier>([&](AsnObjectIdentifier& oid) { return oid.SetText(text); });
}

uint32_t QVX_CALL AttributeDocument::GetIntValue(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  return ReadFirstValueAs<AsnInteger>([&](AsnInteger& integer) { return integer.GetValue(out); });
}

uint32_t QVX_CALL AttributeDocument::SetIntValue(int32_t value) {
  return SetOnlyValue<AsnInteger>([&](AsnInteger& integer) { return integer.SetValue(value); });
}

uint32_t QVX_CALL AttributeDocument::GetOctetValue(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  return ReadFirstValueAs<AsnOctetString>([&](AsnOctetString& octets) { return x509::FillBlob(blob, octets.octets()); });
}

uint32_t QVX_CALL AttributeDocument::SetOctetValue(const Blob* blob) {
  // Has to come before SetOnlyValue, which would already have dropped the old values by the time a
  // bad blob was noticed.
  if (!x509::ValidBlob(blob)) return E_INVALID_ARG;
  return SetOnlyValue<AsnOctetString>([&](AsnOctetString& octets) { return octets.SetBytes(blob->data, blob->length); });
}

// Occurrences count from 0 and wrap around, so only a set with no match at all, or a bad argument,
// makes a large occurrence fail.
uint32_t FindAttributeIn(const CollectionCodec& set, const char* typeText, int32_t occurrence, IAttribute** out) {
  if (typeText == nullptr || out == nullptr || occurrence < 0) return E_INVALID_ARG;
  // Counting the matches first turns the wrap-around into a remainder.
  int32_t first = -1, count = 0;
  x509::LocateByType(set, Registry::kAttributes, typeText, &first, &count);
  if (count == 0) return E_NO_MATCH;
  // With 3 matches, occurrence 4 becomes 1 and selects the second match.
  int32_t wanted = occurrence % count;
  for (int32_t i = first; i < set.ItemCount(); ++i) {
    x509::OidText type;
    // An item whose type cannot be read is passed over like one of another type, and neither
    // lowers wanted.
    if (x509::ReadItemType(set.Item(i), Registry::kAttributes, &type) != E_OK || std::strcmp(type.text, typeText) != 0) {
      continue;
    }
    // The item was made by the type read just before.
    if (wanted-- == 0) return set.Item(i)->QueryInterface(IID_ATTRIBUTE, reinterpret_cast<void**>(out));
  }
  return E_NO_MATCH;
}

}  // namespace qvx

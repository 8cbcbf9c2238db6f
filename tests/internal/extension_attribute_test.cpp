// Extensions and attributes: the critical flag, values and their SIZE rules, typed values
// through the registries, the lists and sets, and the search by type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "support/internal.h"
#include "x509/attribute.h"
#include "x509/extension.h"
#include "x509/registry_documents.h"
#include "x509/x509_support.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks extensions and attributes by driving them through their interfaces and comparing the
// encodings with literal DER. A test makes a concrete object, asks it for one or more interface
// views, changes it through one view and encodes it through the element view, so all views must
// share one state. Typed values add a registry step: an id or OID text selects the value class,
// and the stored octets are decoded into a new object of it. Refused calls are mixed in between
// the accepted ones, so later counts and encodings also show that a refusal changed nothing unless
// a test says otherwise.
class ExtensionsAndAttributes : public LiveCountTest {};

// Takes over the buffer: the octets are copied out, then the original goes to std::free. Pass only
// blobs that a getter filled. The input blobs in these tests point into a vector's storage, and
// freeing one of those would corrupt the heap.
Bytes BlobBytes(Blob* blob) {
  Bytes out(blob->data, blob->data + blob->length);
  std::free(blob->data);
  // With the pointer cleared, a second call on the same blob frees nothing and returns an empty
  // result.
  blob->data = nullptr;
  blob->length = 0;
  return out;
}

// The element view of a typed value, to see its encoding.
Bytes EncodingOf(void* typed) {
  // Consumes the caller's reference: the query takes a reference of its own for the element, then
  // the one that came with the typed pointer is released. The typed pointer must not be used after
  // this call.
  Ref<IElement> element;
  EXPECT_EQ(E_OK, static_cast<IUnknown*>(typed)->QueryInterface(IID_ELEMENT, element.out_void()));
  static_cast<IUnknown*>(typed)->Release();
  // A failed query leaves the element empty, so the caller's comparison fails instead of the test
  // crashing on a null pointer.
  return element ? Encoded(element.get()) : Bytes();
}

TEST_F(ExtensionsAndAttributes, CriticalFlag) {
  Ref<IElement> element(New<Extension>());
  Ref<IExtension> extension = Query<IExtension>(element.get(), IID_EXTENSION);
  int32_t critical = -1;
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(0, critical);
  EXPECT_EQ(Hex("30 07 06 03 55 1D 0F 04 00"), (extension->SetExtnId("2.5.29.15"), Encoded(element.get())))
      << "an empty value encodes as 04 00";
  extension->SetCritical(1);
  // The flag adds the three octets 01 01 FF between the OID and the value, so the length grows
  // from 07 to 0A.
  EXPECT_EQ(Hex("30 0A 06 03 55 1D 0F 01 01 FF 04 00"), Encoded(element.get()));
  extension->SetCritical(0);
  EXPECT_EQ(Hex("30 07 06 03 55 1D 0F 04 00"), Encoded(element.get())) << "FALSE is the DEFAULT and not written";

  // A decoded explicit FALSE is kept as it was received.
  const char* explicitFalse = "30 0A 06 03 55 1D 0F 01 01 00 04 00";
  ASSERT_EQ(E_OK, DecodeHex(element.get(), explicitFalse));
  // The same logical value thus has two encodings: setting 0 drops the field, while decoding 01 01
  // 00 keeps it. Normalising on decode would change octets that may be covered by a signature.
  EXPECT_EQ(Hex(explicitFalse), Encoded(element.get()));
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(0, critical);
  // After a critical extension, one without the flag reads FALSE, not the earlier value.
  ASSERT_EQ(E_OK, DecodeHex(element.get(), "30 0A 06 03 55 1D 0F 01 01 FF 04 00"));
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(1, critical);
  ASSERT_EQ(E_OK, DecodeHex(element.get(), "30 07 06 03 55 1D 0F 04 00"));
  EXPECT_EQ(E_OK, extension->GetCritical(&critical));
  EXPECT_EQ(0, critical);
  EXPECT_EQ(E_INVALID_ARG, extension->GetCritical(nullptr));
}

TEST_F(ExtensionsAndAttributes, ExtensionValues) {
  Ref<IElement> element(New<ExtensionDocument>());
  Ref<IExtension> extension = Query<IExtension>(element.get(), IID_EXTENSION);
  Ref<IExtensionDocument> document = Query<IExtensionDocument>(element.get(), IID_EXTENSION_DOCUMENT);
  void* unknown = nullptr;
  // Asking for the unknown interface must give the same address as the document view, because COM
  // callers compare that pointer to decide whether two views are one object. The query added a
  // reference, which is released by hand since the pointer is raw.
  ASSERT_EQ(E_OK, element->QueryInterface(IID_UNKNOWN, &unknown));
  EXPECT_EQ(static_cast<void*>(document.get()), unknown);
  static_cast<IUnknown*>(unknown)->Release();

  int32_t known = -1;
  EXPECT_EQ(E_ABSENT, document->IsKnownType(&known)) << "no extnID yet";
  extension->SetExtnId("1.2.3.4");
  // An unregistered OID is a valid answer of 0 here, while the calls that need a registry row
  // fail, each with its own code.
  EXPECT_EQ(E_OK, document->IsKnownType(&known));
  EXPECT_EQ(0, known);
  uint32_t id = 0;
  EXPECT_EQ(E_INVALID_ARG, document->GetTypeId(&id));
  // The odd pointer value is a marker: after the refused call it must still be there, which shows
  // that the output is not written on this failure.
  void* typed = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_UNKNOWN_TYPE, document->GetTypedValue(&typed));
  EXPECT_EQ(reinterpret_cast<void*>(1), typed);

  // A registered type: the value object of the registry, decoded from all of extnValue.
  extension->SetExtnId("2.5.29.14");
  EXPECT_EQ(E_OK, document->IsKnownType(&known));
  EXPECT_EQ(1, known);
  EXPECT_EQ(E_OK, document->GetTypeId(&id));
  EXPECT_EQ(0x1213u, id);
  // Registry ids are not in the order of the rows.
  struct Id {
    const char* oid;
    uint32_t id;
  } ids[] = {{"2.5.29.17", 0x1212}, {"2.5.29.9", 0x1211}, {"2.5.29.18", 0x120c}, {"1.3.6.1.5.5.7.1.11", 0x1217}};
  for (const Id& row : ids) {
    extension->SetExtnId(row.oid);
    EXPECT_EQ(E_OK, document->GetTypeId(&id));
    EXPECT_EQ(row.id, id) << row.oid;
  }
  extension->SetExtnId("2.5.29.14");
  EXPECT_EQ(E_ABSENT, document->GetTypedValue(&typed)) << "an empty extnValue";
  // extnValue holds a complete encoding, so the octets carry their own header 04 03 and the typed
  // value must encode back to all five.
  Bytes keyId = Hex("04 03 0A 0B 0C");
  // The blob only borrows the vector's storage, so the vector has to outlive the call and the blob
  // must not go to BlobBytes.
  Blob in = {static_cast<uint32_t>(keyId.size()), keyId.data()};
  ASSERT_EQ(E_OK, document->SetValueBlob(&in));
  ASSERT_EQ(E_OK, document->GetTypedValue(&typed));
  EXPECT_EQ(keyId, EncodingOf(typed));
  // The OCTET STRING ends after five octets and a sixth follows. Storing this works; reading it as
  // a typed value fails, since the value has to fill extnValue completely.
  Bytes trailing = Hex("04 03 0A 0B 0C 00");
  in = {static_cast<uint32_t>(trailing.size()), trailing.data()};
  document->SetValueBlob(&in);
  EXPECT_EQ(E_BAD_VALUE, document->GetTypedValue(&typed)) << "octets after the value";
  Bytes wrong = Hex("02 01 05");
  in = {static_cast<uint32_t>(wrong.size()), wrong.data()};
  document->SetValueBlob(&in);
  EXPECT_EQ(E_BAD_VALUE, document->GetTypedValue(&typed)) << "not the registered class";

  // The blob starts with a bogus length and pointer to show that both are plain outputs: the
  // getter must overwrite them without reading or freeing what was there.
  Blob out = {9, reinterpret_cast<uint8_t*>(1)};
  ASSERT_EQ(E_OK, document->GetValueBlob(&out));
  EXPECT_EQ(wrong, BlobBytes(&out));
  // A length of three without data is refused, and so are null blobs in either direction.
  Blob bad = {3, nullptr};
  EXPECT_EQ(E_INVALID_ARG, document->SetValueBlob(&bad));
  EXPECT_EQ(E_INVALID_ARG, document->SetValueBlob(nullptr));
  EXPECT_EQ(E_INVALID_ARG, document->GetValueBlob(nullptr));

  // Writing a typed value back: its own encoding, tag word included.
  Ref<IElement> integer(New<AsnInteger>());
  // 300 is 0x012C, which takes two content octets.
  Query<IInteger>(integer.get(), IID_INTEGER)->SetValue(300);
  // The tag word 0x81 replaces the universal tag 02 by context tag 1, so the stored value becomes
  // 81 02 01 2C rather than 02 02 01 2C.
  integer->SetTag(0x81);
  ASSERT_EQ(E_OK, document->SetTypedValue(integer.get()));
  uint32_t n = 0;
  uint8_t raw[8] = {};
  // The call is given no capacity, since the count is only an output here. The buffer must be
  // large enough beforehand; eight octets cover the four expected.
  ASSERT_EQ(E_OK, extension->GetValue(raw, &n));
  EXPECT_EQ(Hex("81 02 01 2C"), Bytes(raw, raw + n));
  EXPECT_EQ(E_INVALID_ARG, document->SetTypedValue(nullptr));
  Ref<IInteger> asInteger;
  // The read below passes tag word 0 and so expects the universal tag. The tag is reset before the
  // value is stored again, because the stored octets carry whichever tag the object had at that
  // moment.
  integer->SetTag(0);
  extension->SetValueFrom(integer.get());
  EXPECT_EQ(E_OK, extension->GetValueAs(&Create<AsnInteger>, 0, IID_INTEGER, asInteger.out_void()));
  int32_t v = 0;
  asInteger->GetValue(&v);
  EXPECT_EQ(300, v);
  EXPECT_EQ(E_NOT_SUPPORTED, element->Clone(IID_ELEMENT, &typed)) << "documents do not clone";
}

TEST_F(ExtensionsAndAttributes, ExtensionListFromRegistryIds) {
  Ref<IElement> element(New<Extensions>());
  Ref<IExtensions> list = Query<IExtensions>(element.get(), IID_EXTENSIONS);
  // A basic-constraints value object, made by the registry and filled from DER.
  Ref<IElement> value;
  uint32_t valueIid = 0;
  // The registry hands back both the object and the id of the interface that suits it, so a caller
  // can query the right view without knowing the class.
  ASSERT_EQ(E_OK, NewExtensionValue(EXT_BASIC_CONSTRAINTS, value.out(), &valueIid));
  EXPECT_EQ(static_cast<uint32_t>(IID_BASIC_CONSTRAINTS), valueIid);
  ASSERT_EQ(E_OK, DecodeHex(value.get(), "30 03 01 01 FF"));
  ASSERT_EQ(E_OK, list->AddExtension(EXT_BASIC_CONSTRAINTS, 1, value.get()));
  // The lengths add up from the inside: 5 octets of OID, 3 of flag and 7 of wrapped value give 0F,
  // and the two octets of that header make 11 for the list.
  EXPECT_EQ(Hex("30 11 30 0F 06 03 55 1D 13 01 01 FF 04 05 30 03 01 01 FF"), Encoded(element.get()));

  EXPECT_EQ(E_INVALID_ARG, list->AddExtension(0x1218, 0, value.get())) << "no such registry row";
  EXPECT_EQ(E_INVALID_ARG, list->AddExtension(EXT_KEY_USAGE, 0, nullptr));
  // An object identifier without a value cannot be encoded. AddExtension has to encode the value,
  // so it passes that code on instead of storing an empty extension.
  Ref<IElement> unset(New<AsnObjectIdentifier>());
  EXPECT_EQ(E_ABSENT, list->AddExtension(EXT_KEY_USAGE, 0, unset.get())) << "a value that cannot be encoded";
  // With one item held, positions 0 and 1 are valid for inserting and 2 is already past the end.
  EXPECT_EQ(E_INVALID_ARG, list->InsertExtension(2, EXT_KEY_USAGE, 0, value.get()));
  int32_t count = 0;
  list->GetCount(&count);
  EXPECT_EQ(1, count) << "refusals add nothing";

  // The basic-constraints value is reused under other ids. The list takes the id for the OID and
  // does not check that the value's class fits it, which is enough for testing positions. The
  // order is now subject alternative name, basic constraints, invalidity date.
  ASSERT_EQ(E_OK, list->InsertExtension(0, EXT_SUBJECT_ALT_NAME, 0, value.get()));
  ASSERT_EQ(E_OK, list->InsertExtension(2, EXT_INVALIDITY_DATE, 0, value.get())) << "the count appends";
  Ref<IExtensionDocument> first;
  ASSERT_EQ(E_OK, list->GetExtension(0, first.out()));
  uint32_t id = 0;
  first->GetTypeId(&id);
  EXPECT_EQ(0x1212u, id);
  EXPECT_EQ(E_INVALID_ARG, list->GetExtension(3, first.out()));
  // The search the documents' shortcuts are built on: a type that occurs twice is seen as such.
  ASSERT_EQ(E_OK, list->AddExtension(EXT_SUBJECT_ALT_NAME, 0, value.get()));
  // The search works on the collection itself rather than on the interface, so the element is cast
  // back to its concrete class. The reference stays valid only while the element lives.
  const CollectionCodec& items = *static_cast<Extensions*>(element.get());
  int32_t at = -1, matches = 0;
  // The four items have the wanted type at positions 0 and 3, which gives the first position 0 and
  // two matches.
  ASSERT_EQ(E_OK, x509::LocateById(items, Registry::kExtensions, EXT_SUBJECT_ALT_NAME, &at, &matches));
  EXPECT_EQ(0, at);
  EXPECT_EQ(2, matches);
  // A registered type that does not occur is a success with position -1 and zero matches; only an
  // id without a registry row is an error. Callers must look at the position, not just at the
  // code.
  ASSERT_EQ(E_OK, x509::LocateById(items, Registry::kExtensions, EXT_KEY_USAGE, &at, &matches));
  EXPECT_EQ(-1, at);
  EXPECT_EQ(0, matches);
  EXPECT_EQ(E_INVALID_ARG, x509::LocateById(items, Registry::kExtensions, 0x1218, &at, &matches));
  // Positions shift after a removal. Taking 3 and then 1 out of four items leaves two, so position
  // 2 no longer exists.
  EXPECT_EQ(E_OK, list->RemoveExtension(3));
  EXPECT_EQ(E_OK, list->RemoveExtension(1));
  EXPECT_EQ(E_INVALID_ARG, list->RemoveExtension(2));
  EXPECT_EQ(E_OK, list->Clear());
  list->GetCount(&count);
  EXPECT_EQ(0, count);
  // An empty extension list can still be encoded, unlike an attribute's value set, which refuses
  // with E_SIZE_CONSTRAINT.
  EXPECT_EQ(Hex("30 00"), Encoded(element.get()));
  // Decoded items are documents.
  uint32_t consumed = 0;
  Bytes der = Hex("30 09 30 07 06 03 55 1D 0F 04 00");
  ASSERT_EQ(E_OK, element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  ASSERT_EQ(E_OK, list->GetExtension(0, first.out()));
}

TEST_F(ExtensionsAndAttributes, RegistryDocuments) {
  Ref<IExtensionDocument> extension;
  ASSERT_EQ(E_OK, NewExtensionDocument(EXT_SUBJECT_ALT_NAME, extension.out()));
  char text[32] = {};
  uint32_t n = 0;
  // The document made from an id already has its OID text, so only the value is left to fill in.
  ASSERT_EQ(E_OK, extension->GetExtnId(text, &n));
  EXPECT_STREQ("2.5.29.17", text);
  EXPECT_EQ(E_INVALID_ARG, NewExtensionDocument(0x1218, extension.out()));
  // An id that the extension maker has no row for is refused like the one just past the known
  // range, with nothing written to check further.
  EXPECT_EQ(E_INVALID_ARG, NewExtensionDocument(0x1103, extension.out()));
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, NewAttributeDocument(ATTR_MESSAGE_DIGEST, attribute.out()));
  ASSERT_EQ(E_OK, attribute->GetType(text, &n));
  EXPECT_STREQ("1.2.840.113549.1.9.4", text);
  EXPECT_EQ(E_INVALID_ARG, NewAttributeDocument(0x1118, attribute.out()));
  EXPECT_EQ(E_INVALID_ARG, NewAttributeDocument(ATTR_MESSAGE_DIGEST, nullptr));

  // The rows whose value class is universal.
  struct Row {
    // The creator's address identifies the value class: the same template instance has one
    // address, so comparing function pointers tells, for example, an octet string from a printable
    // string even where the interface alone would not settle the class.
    uint32_t id;
    CreatorFn creator;
    uint32_t iid;
  } rows[] = {
      {ATTR_CONTENT_TYPE, &Create<AsnObjectIdentifier>, IID_OBJECT_IDENTIFIER},
      {ATTR_MESSAGE_DIGEST, &Create<AsnOctetString>, IID_OCTET_STRING},
      {ATTR_NATIONAL_CODE_1, &Create<AsnPrintableString>, IID_STRING},
      {ATTR_NATIONAL_CODE_2, &Create<AsnPrintableString>, IID_STRING},
      {ATTR_NATIONAL_CODE_3, &Create<AsnPrintableString>, IID_STRING},
      {ATTR_NATIONAL_CODE_4, &Create<AsnPrintableString>, IID_STRING},
      {ATTR_EXTENSION_REQUEST, &Create<Extensions>, IID_EXTENSIONS},
  };
  for (const Row& row : rows) {
    Ref<IElement> value;
    uint32_t iid = 0;
    // The stream text appears only on failure, and std::hex then prints the id as it is written in
    // the registry constants.
    ASSERT_EQ(E_OK, NewAttributeValue(row.id, value.out(), &iid)) << std::hex << row.id;
    EXPECT_EQ(row.iid, iid);
    CreatorFn creator = nullptr;
    value->GetCreator(&creator);
    EXPECT_EQ(row.creator, creator);
  }
  Ref<IElement> value;
  uint32_t iid = 0;
  EXPECT_EQ(E_INVALID_ARG, NewAttributeValue(0x1118, value.out(), &iid));
}

TEST_F(ExtensionsAndAttributes, AttributeValues) {
  Ref<IElement> element(New<Attribute>());
  Ref<IAttribute> attribute = Query<IAttribute>(element.get(), IID_ATTRIBUTE);
  attribute->SetType("1.2.840.113549.1.9.3");
  uint32_t n = 0;
  // The null buffer asks for the length only. The size rule is applied in that measuring pass
  // already, so a caller learns of the missing value before allocating.
  EXPECT_EQ(E_SIZE_CONSTRAINT, element->Encode(nullptr, &n)) << "at least one value";
  Ref<IElement> decoded(New<Attribute>());
  // Decoding follows the same rule: the empty set 31 00 is refused, although the lengths are
  // consistent (11 octets of OID plus 2 make 0D).
  EXPECT_EQ(E_SIZE_CONSTRAINT, DecodeHex(decoded.get(), "30 0D 06 09 2A 86 48 86 F7 0D 01 09 03 31 00"));
  Ref<IElement> oid(New<AsnObjectIdentifier>());
  Query<IObjectIdentifier>(oid.get(), IID_OBJECT_IDENTIFIER)->SetText("1.2.840.113549.1.7.1");
  // The same object is added twice and both copies stay, so the set does not drop equal values.
  ASSERT_EQ(E_OK, attribute->AddValueFrom(oid.get()));
  ASSERT_EQ(E_OK, attribute->AddValueFrom(oid.get()));
  // Each OID takes 11 octets, so the set holds 22 (0x16) and the whole attribute 11 + 2 + 22 = 35
  // (0x23).
  const char* twoValues =
      "30 23 06 09 2A 86 48 86 F7 0D 01 09 03 31 16 06 09 2A 86 48 86 F7 0D 01 07 01 06 09 2A 86 48 86 F7 0D 01 07 01";
  EXPECT_EQ(Hex(twoValues), Encoded(element.get()));
  int32_t count = 0;
  attribute->GetValueCount(&count);
  EXPECT_EQ(2, count);
  Ref<IObjectIdentifier> first;
  ASSERT_EQ(E_OK, attribute->GetValueAs(0, &Create<AsnObjectIdentifier>, 0, IID_OBJECT_IDENTIFIER, first.out_void()));
  EXPECT_EQ(E_INVALID_ARG, attribute->GetValueAs(2, &Create<AsnObjectIdentifier>, 0, IID_OBJECT_IDENTIFIER, first.out_void()));
  Ref<IElement> target(New<AsnObjectIdentifier>());
  // Unlike GetValueAs, which makes a new object, this decodes into one the caller already has, and
  // a null target is refused.
  EXPECT_EQ(E_OK, attribute->GetValueInto(1, target.get()));
  EXPECT_EQ(E_INVALID_ARG, attribute->GetValueInto(1, nullptr));
  Ref<IElement> unset(New<AsnObjectIdentifier>());
  EXPECT_EQ(E_ABSENT, attribute->AddValueFrom(unset.get()));
  attribute->GetValueCount(&count);
  EXPECT_EQ(2, count) << "a refused value adds nothing";
  // Removing position 0 moves the second value down to it, so position 1 is refused afterwards.
  EXPECT_EQ(E_OK, attribute->RemoveValue(0));
  EXPECT_EQ(E_INVALID_ARG, attribute->RemoveValue(1));
  EXPECT_EQ(E_OK, attribute->ClearValues());
  EXPECT_EQ(E_SIZE_CONSTRAINT, element->Encode(nullptr, &n));
}

TEST_F(ExtensionsAndAttributes, AttributeDocumentValues) {
  Ref<IElement> element(New<AttributeDocument>());
  Ref<IAttributeDocument> document = Query<IAttributeDocument>(element.get(), IID_ATTRIBUTE_DOCUMENT);
  // Two interface ids lead to one pointer, so code that asks by either id works on the same view.
  Ref<IAttributeDocument> second = Query<IAttributeDocument>(element.get(), IID_ATTRIBUTE_DOCUMENT_2);
  EXPECT_EQ(document.get(), second.get());
  Ref<IAttribute> plain = Query<IAttribute>(element.get(), IID_ATTRIBUTE);

  int32_t single = -1;
  // The answer follows the number of values held: 0 for none here, 1 after the first value and 0
  // again once a second one is added under the same type.
  document->IsSingleValued(&single);
  EXPECT_EQ(0, single);
  ASSERT_EQ(E_OK, document->SetType("1.2.840.113549.1.9.3"));
  ASSERT_EQ(E_OK, document->SetOidValue("1.2.840.113549.1.7.1"));
  document->IsSingleValued(&single);
  EXPECT_EQ(1, single);
  char text[64] = {};
  uint32_t n = 0;
  ASSERT_EQ(E_OK, document->GetOidValue(text, &n));
  EXPECT_STREQ("1.2.840.113549.1.7.1", text);
  void* typed = nullptr;
  ASSERT_EQ(E_OK, document->GetTypedValue(0, &typed));
  // The raw pointer is the interface named by the registry row, which for the content type is the
  // object identifier view. The cast is valid only for that interface, and the Ref then looks
  // after the reference.
  Ref<IObjectIdentifier> contentType(static_cast<IObjectIdentifier*>(typed));
  ASSERT_EQ(E_OK, contentType->GetText(text, &n));
  EXPECT_STREQ("1.2.840.113549.1.7.1", text);
  EXPECT_EQ(E_INVALID_ARG, document->GetTypedValue(1, &typed));
  int32_t value = 0;
  EXPECT_EQ(E_BAD_VALUE, document->GetIntValue(&value)) << "the first value is no INTEGER";
  ASSERT_EQ(E_OK, document->AddTypedValue(contentType.get()));
  document->IsSingleValued(&single);
  EXPECT_EQ(0, single);
  Blob blob = {};
  // The blob is the whole encoding of the value with its 06 09 header, not just the content
  // octets.
  ASSERT_EQ(E_OK, document->GetValueBlob(1, &blob));
  EXPECT_EQ(Hex("06 09 2A 86 48 86 F7 0D 01 07 01"), BlobBytes(&blob));
  // This getter clears its output on failure, where the extension's GetTypedValue left its own
  // untouched. The preset values make the difference visible.
  blob = {5, reinterpret_cast<uint8_t*>(1)};
  EXPECT_EQ(E_INVALID_ARG, document->GetValueBlob(2, &blob));
  EXPECT_EQ(nullptr, blob.data);
  EXPECT_EQ(0u, blob.length);

  // A refused value clears the values anyway.
  EXPECT_EQ(E_INVALID_ARG, document->SetOidValue("1.x"));
  int32_t count = -1;
  document->GetValueCount(&count);
  EXPECT_EQ(0, count);
  EXPECT_EQ(E_INVALID_ARG, document->GetOidValue(text, &n)) << "no value 0";

  // The attribute still has the content-type OID, yet an INTEGER is accepted: the setters for
  // single values do not compare the value's class with the registered one.
  ASSERT_EQ(E_OK, document->SetIntValue(300));
  ASSERT_EQ(E_OK, document->GetIntValue(&value));
  EXPECT_EQ(300, value);
  // A five-octet INTEGER decodes without complaint, because the limit belongs to GetIntValue and
  // not to the decoder. The lengths are 11 + 2 + 7 = 20 (0x14).
  Bytes big = Hex("30 14 06 09 2A 86 48 86 F7 0D 01 09 03 31 07 02 05 01 02 03 04 05");
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, element->Decode(big.data(), static_cast<uint32_t>(big.size()), &consumed));
  EXPECT_EQ(E_INVALID_ARG, document->GetIntValue(&value)) << "beyond 32 bits";

  // The message digest row: an OCTET STRING.
  document->SetType("1.2.840.113549.1.9.4");
  Bytes digest = Hex("01 02 03");
  Blob in = {3, digest.data()};
  // The INTEGER decoded above is replaced, not joined: value 0 is the octet string from here on.
  ASSERT_EQ(E_OK, document->SetOctetValue(&in));
  // Only the three content octets come back, while the typed value below encodes with its header
  // as 04 03 01 02 03.
  ASSERT_EQ(E_OK, document->GetOctetValue(&blob));
  EXPECT_EQ(digest, BlobBytes(&blob));
  ASSERT_EQ(E_OK, document->GetTypedValue(0, &typed));
  EXPECT_EQ(Hex("04 03 01 02 03"), EncodingOf(typed));
  uint32_t id = 0;
  EXPECT_EQ(E_OK, document->GetTypeId(&id));
  EXPECT_EQ(0x110eu, id);

  // Only the type changes; the octet string remains as value 0. The refusal below therefore comes
  // from the missing registry row, and its code differs from the E_UNKNOWN_TYPE that an extension
  // document gives.
  document->SetType("1.2.3.4");
  int32_t known = -1;
  document->IsKnownType(&known);
  EXPECT_EQ(0, known);
  EXPECT_EQ(E_INVALID_ARG, document->GetTypedValue(0, &typed)) << "an unregistered attribute";
  EXPECT_EQ(E_INVALID_ARG, document->SetOctetValue(nullptr));
  EXPECT_EQ(E_INVALID_ARG, document->GetOctetValue(nullptr));
}

TEST_F(ExtensionsAndAttributes, AttributeSetsAndSearch) {
  Ref<IElement> element(New<Attributes>());
  Ref<IAttributes> set = Query<IAttributes>(element.get(), IID_ATTRIBUTES);
  // Three attributes, two of them of one type; told apart by their value.
  auto add = [&](const char* type, int32_t v) {
    Ref<IElement> attribute(New<Attribute>());
    Ref<IAttribute> view = Query<IAttribute>(attribute.get(), IID_ATTRIBUTE);
    view->SetType(type);
    Ref<IElement> integer(New<AsnInteger>());
    Query<IInteger>(integer.get(), IID_INTEGER)->SetValue(v);
    view->AddValueFrom(integer.get());
    EXPECT_EQ(E_OK, set->AddAttribute(view.get()));
  };
  add("1.2.3", 1);
  add("1.2.4", 2);
  add("1.2.3", 3);
  // Returns the INTEGER inside the attribute that was found, or the negated result code. The
  // stored values are 1 to 3, so a failure cannot be mistaken for a hit.
  auto found = [&](const char* type, int32_t occurrence) -> int32_t {
    Ref<IAttribute> attribute;
    uint32_t rc = set->FindAttribute(type, occurrence, attribute.out());
    if (rc != E_OK) return -static_cast<int32_t>(rc);
    Ref<IInteger> integer;
    attribute->GetValueAs(0, &Create<AsnInteger>, 0, IID_INTEGER, integer.out_void());
    int32_t v = 0;
    integer->GetValue(&v);
    return v;
  };
  // The occurrence is taken modulo the number of matches. For 1.2.3 with two matches, 2 gives the
  // first again and 7 gives the second; for 1.2.4 with one match, 5 gives that one.
  EXPECT_EQ(1, found("1.2.3", 0));
  EXPECT_EQ(3, found("1.2.3", 1));
  EXPECT_EQ(1, found("1.2.3", 2)) << "the count of matches wraps around";
  EXPECT_EQ(3, found("1.2.3", 7));
  EXPECT_EQ(2, found("1.2.4", 5));
  EXPECT_EQ(-static_cast<int32_t>(E_NO_MATCH), found("1.2.5", 0));
  EXPECT_EQ(-static_cast<int32_t>(E_NO_MATCH), found("1.2", 0)) << "texts compared whole";
  EXPECT_EQ(-static_cast<int32_t>(E_INVALID_ARG), found("1.2.3", -1)) << "a negative occurrence";
  Ref<IAttribute> none;
  EXPECT_EQ(E_INVALID_ARG, set->FindAttribute(nullptr, 0, none.out()));

  // The search the documents' shortcuts use: first match and number of matches.
  int32_t first = -1, count = 0;
  // Unlike FindAttribute this does not wrap: it reports the first position and the number of
  // matches, so a caller can tell a unique attribute from a repeated one.
  x509::LocateByType(*static_cast<Attributes*>(element.get()), Registry::kAttributes, "1.2.3", &first, &count);
  EXPECT_EQ(0, first);
  EXPECT_EQ(2, count);

  // Each attribute takes 11 octets, three make 33 (0x21). Sorting would move the third, with OID
  // 2A 03, ahead of the second, with 2A 04.
  EXPECT_EQ(Hex("31 21 30 09 06 02 2A 03 31 03 02 01 01 30 09 06 02 2A 04 31 03 02 01 02 30 09 06 02 2A 03 31 03 02 01 03"),
            Encoded(element.get()))
      << "held order, not sorted";
  int32_t n = 0;
  set->GetCount(&n);
  EXPECT_EQ(3, n);
  Ref<IAttribute> item;
  EXPECT_EQ(E_OK, set->GetAttribute(2, item.out()));
  EXPECT_EQ(E_INVALID_ARG, set->GetAttribute(3, item.out()));
  EXPECT_EQ(E_OK, set->RemoveAttribute(0));
  EXPECT_EQ(E_OK, set->Clear());

  // Item types: a document set takes AttributeDocuments only, and the reverse.
  Ref<IElement> documents(New<AttributeDocumentSet>());
  Ref<IAttributes> documentSet = Query<IAttributes>(documents.get(), IID_ATTRIBUTES);
  Ref<IElement> plain(New<Attribute>());
  Ref<IElement> document(New<AttributeDocument>());
  EXPECT_EQ(E_INVALID_ARG, documentSet->AddAttribute(plain.get()));
  EXPECT_EQ(E_INVALID_ARG, set->AddAttribute(document.get()));
  // The document has neither a type nor a value yet and is still accepted, so adding checks the
  // item's class and not its content.
  EXPECT_EQ(E_OK, documentSet->AddAttribute(document.get()));
  EXPECT_EQ(E_OK, documentSet->GetAttribute(0, item.out())) << "documents answer IAttribute";
  EXPECT_EQ(E_INVALID_ARG, set->AddAttribute(nullptr));
}

}  // namespace

// The X.509 building blocks as a host reaches them: the factory classes, the module's digests
// of a name text and of an octet string through the host, and typed values.
#include <cstring>
#include <string>

#include "support/fixture.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

class X509Api : public ModuleTest {
 protected:
  // Takes a template parameter so that each interface pointer a test holds can be passed as it is.
  // It queries for IID_ELEMENT, encodes through that, and gives back only the reference the query
  // added; the caller still owns its own reference to object.
  template <class T>
  Bytes EncodingOf(T* object) {
    IElement* element = nullptr;
    EXPECT_EQ(E_OK, object->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
    Bytes der = EncodeOf(element);
    element->Release();
    return der;
  }
};

TEST_F(X509Api, FactoryClassesAnswerTheirInterfaces) {
  // code is the result expected when a new object is encoded: the names list is refused for its
  // size and the documents because a component has not been set, while an empty extension list
  // encodes as 30 00.
  struct Row {
    uint32_t key;
    uint32_t iid;
    const char* newDer;  // a new object's encoding, or null when it cannot be encoded
    uint32_t code;
  } rows[] = {
      {KEY_GENERAL_NAMES, IID_GENERAL_NAMES, nullptr, E_SIZE_CONSTRAINT},
      {KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, nullptr, E_ABSENT},
      {KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT_2, nullptr, E_ABSENT},
      {KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT, nullptr, E_ABSENT},
      {KEY_EXTENSIONS, IID_EXTENSIONS, "30 00", E_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    IUnknown* object = Create<IUnknown>(row.key, row.iid);
    ASSERT_NE(nullptr, object);
    void* unknown = nullptr;
    ASSERT_EQ(E_OK, object->QueryInterface(IID_UNKNOWN, &unknown));
    // Raw addresses are compared. The attribute document is created under two interface ids, so
    // both of its rows must match the address that IID_UNKNOWN gives.
    EXPECT_EQ(static_cast<void*>(object), unknown) << "IID_UNKNOWN gives the main interface";
    static_cast<IUnknown*>(unknown)->Release();
    void* none = reinterpret_cast<void*>(1);
    // The extension list encodes as a SEQUENCE, yet it too must refuse the generic IID_SEQUENCE.
    EXPECT_EQ(E_NO_INTERFACE, object->QueryInterface(IID_SEQUENCE, &none));
    IElement* element = nullptr;
    ASSERT_EQ(E_OK, object->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&element)));
    Bytes der = EncodeOf(element, row.code);
    if (row.newDer != nullptr) EXPECT_EQ(Hex(row.newDer), der);
    element->Release();
    object->Release();
  }
}

TEST_F(X509Api, DigestOfNameTextAndOctetString) {
  TestHost host;
  // The values run from C0 to DF with no repeats, so a shifted or short copy into the caller's
  // buffer shows in the memcmp below.
  for (int i = 0; i < 32; ++i) host.digestValue[i] = static_cast<uint8_t>(0xC0 + i);
  uint8_t digest[32] = {};
  // Must run before SetHostServices: it checks the answer of a module that has no host to digest
  // with.
  EXPECT_EQ(E_HOST_FAILED, module_->DigestNameText(u"CN=A", digest)) << "no host set";
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));

  ASSERT_EQ(E_OK, module_->DigestNameText(u"CN=A", digest));
  EXPECT_EQ(Hex("30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41"), host.digestInput) << "the exact DER of the name";
  ASSERT_EQ(64u, host.digestParameters.size());
  EXPECT_EQ(Hex("E4 BA 49 C2"), Bytes(host.digestParameters.begin(), host.digestParameters.begin() + 4))
      << "the default digest parameters";
  EXPECT_EQ(0, std::memcmp(digest, host.digestValue, 32));
  // An empty text is a valid name with no parts, not a refused argument.
  ASSERT_EQ(E_OK, module_->DigestNameText(u"", digest));
  EXPECT_EQ(Hex("30 00"), host.digestInput);

  uint8_t parameters[64];
  for (int i = 0; i < 64; ++i) parameters[i] = static_cast<uint8_t>(i);
  const uint8_t data[3] = {1, 2, 3};
  ASSERT_EQ(E_OK, module_->DigestOctetString(data, 3, parameters, digest));
  // The host digests the whole TLV, tag and length included, not the bare content.
  EXPECT_EQ(Hex("04 03 01 02 03"), host.digestInput);
  EXPECT_EQ(Bytes(parameters, parameters + 64), host.digestParameters) << "the caller's parameters";
  Bytes big(300, 0x5A);
  ASSERT_EQ(E_OK, module_->DigestOctetString(big.data(), 300, parameters, digest));
  // 300 is 0x012C and needs two length octets, so the header is 04 82 01 2C and the input has 4 +
  // 300 = 304 octets.
  EXPECT_EQ(Hex("04 82 01 2C"), Bytes(host.digestInput.begin(), host.digestInput.begin() + 4));
  EXPECT_EQ(304u, host.digestInput.size());
  // A null pointer is accepted when the length is 0; with length 3 it is refused below.
  ASSERT_EQ(E_OK, module_->DigestOctetString(nullptr, 0, parameters, digest));
  EXPECT_EQ(Hex("04 00"), host.digestInput);

  // Failures: the host's answer, refused arguments (the host not called), and the digest
  // output left as it was.
  host.digestResult = 1;
  // 0x77 differs from the host's first octet, 0xC0, so a write to the start of the buffer on
  // failure would be seen.
  std::memset(digest, 0x77, 32);
  EXPECT_EQ(E_HOST_FAILED, module_->DigestNameText(u"CN=A", digest));
  EXPECT_EQ(E_HOST_FAILED, module_->DigestOctetString(data, 3, parameters, digest));
  EXPECT_EQ(0x77, digest[0]);
  host.digestResult = 0;
  // The host succeeds again from here on, so the refusals below come from the argument checks, and
  // the unchanged count shows that they happen before the host is called.
  int calls = host.digestCalls;
  EXPECT_EQ(E_INVALID_ARG, module_->DigestNameText(u"C=U@", digest)) << "not a PrintableString";
  EXPECT_EQ(E_INVALID_ARG, module_->DigestNameText(nullptr, digest));
  EXPECT_EQ(E_INVALID_ARG, module_->DigestNameText(u"CN=A", nullptr));
  EXPECT_EQ(E_INVALID_ARG, module_->DigestOctetString(nullptr, 3, parameters, digest));
  EXPECT_EQ(E_INVALID_ARG, module_->DigestOctetString(data, 3, nullptr, digest));
  EXPECT_EQ(E_INVALID_ARG, module_->DigestOctetString(data, 3, parameters, nullptr));
  EXPECT_EQ(calls, host.digestCalls);
}

TEST_F(X509Api, ExtensionDocumentTypedValue) {
  IExtensionDocument* document = Create<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  ASSERT_NE(nullptr, document);
  // A second interface on the same object: the id set through it appears in the document's own
  // type id and encoding.
  IExtension* extension = nullptr;
  ASSERT_EQ(E_OK, document->QueryInterface(IID_EXTENSION, reinterpret_cast<void**>(&extension)));
  ASSERT_EQ(E_OK, extension->SetExtnId("2.5.29.15"));
  // A BIT STRING with one unused bit and the value 06, which sets bits 5 and 6 (keyCertSign and
  // cRLSign) counted from the top.
  Bytes usage = Hex("03 02 01 06");
  Blob in = {4, usage.data()};
  ASSERT_EQ(E_OK, document->SetValueBlob(&in));
  document->SetCritical(1);
  uint32_t id = 0;
  EXPECT_EQ(E_OK, document->GetTypeId(&id));
  EXPECT_EQ(0x120du, id);
  void* typed = nullptr;
  ASSERT_EQ(E_OK, document->GetTypedValue(&typed));
  IUnknown* keyUsage = static_cast<IUnknown*>(typed);
  void* same = nullptr;
  EXPECT_EQ(E_OK, keyUsage->QueryInterface(IID_KEY_USAGE, &same));
  EXPECT_EQ(typed, same) << "handed out under the registered interface id";
  static_cast<IUnknown*>(same)->Release();
  EXPECT_EQ(usage, EncodingOf(keyUsage));
  // Written back: the value object's own encoding.
  ASSERT_EQ(E_OK, document->SetTypedValue(keyUsage));
  // The test drops its reference before the document is encoded, so the encoding must not depend
  // on the caller keeping the value alive.
  keyUsage->Release();
  // The id takes 5 octets, the critical flag 3 and the wrapped value 6, which gives 14, or 0E.
  EXPECT_EQ(Hex("30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 01 06"), EncodingOf(document));
  Blob out = {};
  ASSERT_EQ(E_OK, document->GetValueBlob(&out));
  // The blob is the content of the extension's OCTET STRING, without the 04 04 header seen in the
  // full encoding. The module allocated it, so FreeBlob releases it.
  EXPECT_EQ(usage, Bytes(out.data, out.data + out.length));
  module_->FreeBlob(&out);
  extension->Release();
  document->Release();
}

TEST_F(X509Api, AttributeDocumentAndExtensionList) {
  IAttributeDocument* attribute = Create<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
  ASSERT_NE(nullptr, attribute);
  ASSERT_EQ(E_OK, attribute->SetType("1.2.840.113549.1.9.3"));
  ASSERT_EQ(E_OK, attribute->SetOidValue("1.2.840.113549.1.7.1"));
  void* typed = nullptr;
  ASSERT_EQ(E_OK, attribute->GetTypedValue(0, &typed));
  // The cast relies on the type set above: the value of 1.2.840.113549.1.9.3 (content type) is an
  // object identifier.
  IObjectIdentifier* contentType = static_cast<IObjectIdentifier*>(typed);
  char text[32] = {};
  uint32_t n = 0;
  EXPECT_EQ(E_OK, contentType->GetText(text, &n));
  EXPECT_STREQ("1.2.840.113549.1.7.1", text);
  contentType->Release();
  EXPECT_EQ(Hex("30 18 06 09 2A 86 48 86 F7 0D 01 09 03 31 0B 06 09 2A 86 48 86 F7 0D 01 07 01"), EncodingOf(attribute));
  attribute->Release();

  // An extension list made from registry ids and value objects of the factory.
  IExtensions* list = Create<IExtensions>(KEY_EXTENSIONS, IID_EXTENSIONS);
  IUnknown* names = Create<IUnknown>(KEY_GENERAL_NAMES, IID_GENERAL_NAMES);
  ASSERT_NE(nullptr, list);
  ASSERT_NE(nullptr, names);
  ASSERT_EQ(E_OK, static_cast<IGeneralNames*>(names)->AddName(GENERAL_NAME_DNS, "node1"));
  ASSERT_EQ(E_OK, list->AddExtension(EXT_SUBJECT_ALT_NAME, 0, names));
  // The refused id must add nothing: the encoding below holds a single extension.
  EXPECT_EQ(E_INVALID_ARG, list->AddExtension(0x1218, 0, names));
  names->Release();
  // The name is 82 05 and five letters, 7 octets; its list takes 9 and the OCTET STRING 11, and
  // with the 5-octet id that makes 16, or 10. No critical flag appears, because DER leaves out a
  // value equal to its default, FALSE.
  EXPECT_EQ(Hex("30 12 30 10 06 03 55 1D 11 04 09 30 07 82 05 6E 6F 64 65 31"), EncodingOf(list));
  IExtensionDocument* item = nullptr;
  ASSERT_EQ(E_OK, list->GetExtension(0, &item));
  ASSERT_EQ(E_OK, item->GetTypedValue(&typed));
  IGeneralNames* back = static_cast<IGeneralNames*>(typed);
  int32_t kind = 0, length = 0;
  char name[8] = {};
  EXPECT_EQ(E_OK, back->GetName(0, &kind, name, &length));
  EXPECT_STREQ("node1", name);
  back->Release();
  item->Release();
  list->Release();
}

}  // namespace

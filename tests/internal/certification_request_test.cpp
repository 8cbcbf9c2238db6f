// The request structure with plain Attribute items: the item type it takes, both attribute
// forms through decode and encode, and the collection a failed decode leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/internal.h"
#include "x509/attribute.h"
#include "x509/certification_request.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class CertificationRequestStructure : public LiveCountTest {};

// version 0, an empty subject, a key info with OID 1.2.3 and an empty key, then the attributes;
// algorithm 1.2.4 and no signature octets.
std::string Request(const std::string& version, const std::string& attributes) {
  const std::string keyInfo = "30 09 30 04 06 02 2A 03 03 01 00";
  std::string info = version + " 30 00 " + keyInfo + " " + attributes;
  Bytes infoBytes = Hex(info);
  Bytes rest = Hex("30 04 06 02 2A 04 03 01 00");
  auto length = [](size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(n));
    return std::string(text);
  };
  return "30 " + length(infoBytes.size() + 2 + rest.size()) + " 30 " + length(infoBytes.size()) + " " + info +
         " 30 04 06 02 2A 04 03 01 00";
}

TEST_F(CertificationRequestStructure, PlainAttributesInBothForms) {
  const char* attribute = "30 08 06 02 2A 05 31 02 05 00";
  for (bool explicitForm : {true, false}) {
    SCOPED_TRACE(explicitForm ? "explicit" : "implicit");
    std::string attributes = explicitForm ? std::string("A0 0C 31 0A ") + attribute : std::string("A0 0A ") + attribute;
    std::string der = Request("02 01 00", attributes);
    Ref<IElement> element(New<CertificationRequest>());
    ASSERT_EQ(E_OK, DecodeHex(element.get(), der));
    EXPECT_EQ(Hex(der), Encoded(element.get()));
    CertificationRequest* request = x509::InstanceOf<CertificationRequest>(element.get());
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(explicitForm, request->HasExplicitAttributes());
    EXPECT_EQ(1, request->attributes().ItemCount());

    // Plain attributes are taken; attribute documents are not of the item type.
    Ref<ICertificationRequest> view = Query<ICertificationRequest>(element.get(), IID_CERTIFICATION_REQUEST);
    Ref<IElement> plain(New<Attribute>());
    Ref<IElement> document(New<AttributeDocument>());
    EXPECT_EQ(E_OK, view->AddAttribute(plain.get()));
    EXPECT_EQ(E_INVALID_ARG, view->AddAttribute(document.get()));
    int32_t count = 0;
    EXPECT_EQ(E_OK, view->GetAttributeCount(&count));
    EXPECT_EQ(2, count);
    EXPECT_EQ(E_OK, view->RemoveAttribute(1));

    // The other form, and back: only the tag word and the version change.
    ASSERT_EQ(E_OK, request->SetAttributesForm(!explicitForm));
    EXPECT_EQ(Hex(Request(explicitForm ? "02 01 01" : "02 01 00",
                          explicitForm ? std::string("A0 0A ") + attribute : std::string("A0 0C 31 0A ") + attribute)),
              Encoded(element.get()));
  }
}

TEST_F(CertificationRequestStructure, FailedDecodeLeavesAnExplicitCollection) {
  Ref<IElement> element(New<CertificationRequest>());
  CertificationRequest* request = x509::InstanceOf<CertificationRequest>(element.get());
  ASSERT_EQ(E_OK, request->SetAttributesForm(false));
  for (const char* attributes : {"A0 02 05 00", "A1 00", "A0 04 31 02 05 00", "A0 03 31 01 00"}) {
    SCOPED_TRACE(attributes);
    EXPECT_NE(E_OK, DecodeHex(element.get(), Request("02 01 00", attributes)));
    EXPECT_TRUE(request->HasExplicitAttributes());
    EXPECT_EQ(0, request->attributes().ItemCount());
  }
  // A decode that fails before the attributes keeps the collection it had.
  ASSERT_EQ(E_OK, DecodeHex(element.get(), Request("02 01 00", "A0 00")));
  EXPECT_FALSE(request->HasExplicitAttributes());
  EXPECT_NE(E_OK, DecodeHex(element.get(), "30 03 02 01 00"));
  EXPECT_FALSE(request->HasExplicitAttributes());
  EXPECT_EQ(0, request->attributes().ItemCount());
}

}  // namespace

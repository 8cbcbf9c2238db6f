// The certificate document's extension list holds ExtensionDocument objects only.
#include <gtest/gtest.h>

#include "documents/certificate_document.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Checks that a certificate document restricts its extension list to one concrete item class, both
// when items are added by hand and when a decode makes them. The document and certificate
// interfaces are two views of the same object, so an item added through one is seen through the
// other. The test fills the list, completes the fields an encoding needs, encodes, decodes into a
// fresh document and inspects the items made there.
class CertificateDocumentList : public LiveCountTest {};

// Meant for an object fresh from New: it goes straight into the Ref that is returned, and the OID
// is set through the extension interface.
Ref<IElement> NewExtension(IElement* extension, const char* oid) {
  Ref<IElement> e(extension);
  Query<IExtension>(e.get(), IID_EXTENSION)->SetExtnId(oid);
  return e;
}

TEST_F(CertificateDocumentList, ItemsAreExtensionDocuments) {
  Ref<IElement> e(New<CertificateDocument>());
  Ref<ICertificateDocument> doc = Query<ICertificateDocument>(e.get(), IID_CERTIFICATE_DOCUMENT);
  Ref<ICertificate> certificate = Query<ICertificate>(e.get(), IID_CERTIFICATE);

  Ref<IElement> plain = NewExtension(New<Extension>(), "2.5.29.15");
  EXPECT_EQ(E_INVALID_ARG, certificate->AddExtension(plain.get())) << "a plain Extension is not the item type";
  EXPECT_EQ(E_INVALID_ARG, doc->AddExtension(plain.get()));
  Ref<IElement> typed = NewExtension(New<ExtensionDocument>(), "2.5.29.15");
  ASSERT_EQ(E_OK, doc->AddExtension(typed.get()));
  // Index 0 puts basic constraints ahead of the key usage added before. The temporary Ref ends
  // with this statement, so the list has to hold the item itself.
  ASSERT_EQ(E_OK, doc->InsertExtension(NewExtension(New<ExtensionDocument>(), "2.5.29.19").get(), 0));

  // Encoded and decoded again, the items are made as ExtensionDocument objects.
  Ref<IAlgorithmIdentifier> algorithm;
  // An encoding needs the algorithm OIDs, so they are filled in here; one identifier object serves
  // both the signature and the key.
  ASSERT_EQ(E_OK, certificate->GetSignatureAlgorithm(algorithm.out()));
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1"));
  ASSERT_EQ(E_OK, certificate->SetSignatureAlgorithm(algorithm.get()));
  ASSERT_EQ(E_OK, certificate->SetPublicKeyAlgorithm(algorithm.get()));
  const uint8_t serial = 7;
  ASSERT_EQ(E_OK, certificate->SetSerialNumber(&serial, 1));
  Bytes der = Encoded(e.get());
  Ref<IElement> back(New<CertificateDocument>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Ref<ICertificate> backCertificate = Query<ICertificate>(back.get(), IID_CERTIFICATE);
  for (int32_t i = 0; i < 2; ++i) {
    Ref<IExtension> item;
    ASSERT_EQ(E_OK, backCertificate->GetExtension(i, item.out()));
    // The creator function identifies the concrete class, which the shared IExtension interface
    // would not reveal.
    CreatorFn creator = nullptr;
    Query<IElement>(item.get(), IID_ELEMENT)->GetCreator(&creator);
    EXPECT_EQ(&Create<ExtensionDocument>, creator);
  }
  Ref<IExtensionDocument> first;
  ASSERT_EQ(E_OK, Query<ICertificateDocument>(back.get(), IID_CERTIFICATE_DOCUMENT)->GetExtension(0, first.out()));
  uint32_t id = 0;
  EXPECT_EQ(E_OK, first->GetTypeId(&id));
  EXPECT_EQ(static_cast<uint32_t>(EXT_BASIC_CONSTRAINTS), id) << "inserted before the key usage";
}

}  // namespace

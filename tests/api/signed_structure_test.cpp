// What every signed document shares, tried on the certificate, the revocation list and the
// list entry as a host written from the interface definitions alone would: the two algorithm
// positions keep the octets they were read with, an empty signature keeps its form, and the
// structure views and the document views of one object answer inserts by their own rules.
#include <string>
#include <vector>

#include "support/der_build.h"
#include "support/fixture.h"

using namespace qvx;
using namespace qvx_test;
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

const Bytes kAlgorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
const Bytes kAlgorithmWithNull = Hex("30 0F 06 0B 2A 86 24 02 01 01 01 01 03 01 01 05 00");
const Bytes kName = Hex("30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41");  // C=UA
const Bytes kTime = Hex("17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A");
const Bytes kNoOctets = Hex("03 01 00");
const Bytes kEmptyOctetString = Hex("03 03 00 04 00");
const Bytes kSomeSignature = Hex("03 07 00 04 04 01 02 03 04");

Bytes CertificateTbs(const Bytes& algorithm) {
  Bytes publicKeyInfo = Tlv(0x30, Cat({kAlgorithm, Hex("03 07 00 04 04 0A 0B 0C 0D")}));
  return Tlv(0x30, Cat({Hex("A0 03 02 01 02 02 01 05"), algorithm, kName, Tlv(0x30, Cat({kTime, kTime})), kName,
                        publicKeyInfo}));
}
Bytes ListTbs(const Bytes& algorithm) { return Tlv(0x30, Cat({Hex("02 01 01"), algorithm, kName, kTime, Hex("30 00")})); }
Bytes Signed(const Bytes& tbs, const Bytes& algorithm, const Bytes& signature) {
  return Tlv(0x30, Cat({tbs, algorithm, signature}));
}

class SignedStructureTest : public ModuleTest {
 protected:
  // A document of factory key `key` decoded from der, under its document interface.
  template <class Doc>
  Doc* Decoded(uint32_t key, uint32_t iid, const Bytes& der) {
    Doc* doc = Create<Doc>(key, iid);
    EXPECT_EQ(E_OK, LoadDocument(doc, der));
    return doc;
  }
  template <class View>
  static Bytes Tbs(View* view) {
    uint32_t length = 0;
    EXPECT_EQ(E_OK, view->EncodeTbs(nullptr, &length));
    Bytes out(length);
    EXPECT_EQ(E_OK, view->EncodeTbs(out.data(), &length));
    return out;
  }
};

// The two positions of the signature algorithm may differ in their octets (here the same OID,
// once with NULL parameters): a round trip must not change the signed octets.
TEST_F(SignedStructureTest, AlgorithmPositionsKeepTheirOwnOctets) {
  struct Case {
    const Bytes* inner;
    const Bytes* outer;
  } cases[] = {{&kAlgorithm, &kAlgorithmWithNull}, {&kAlgorithmWithNull, &kAlgorithm}};
  for (const Case& c : cases) {
    Bytes certificateTbs = CertificateTbs(*c.inner);
    Bytes certificate = Signed(certificateTbs, *c.outer, kSomeSignature);
    ICertificateDocument* cert = Decoded<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, certificate);
    EXPECT_EQ(ToHex(certificate), ToHex(DocumentBytes(cert)));
    ICertificate* certView = nullptr;
    ASSERT_EQ(E_OK, cert->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&certView)));
    EXPECT_EQ(ToHex(certificateTbs), ToHex(Tbs(certView)));
    certView->Release();
    cert->Release();

    Bytes listTbs = ListTbs(*c.inner);
    Bytes list = Signed(listTbs, *c.outer, kSomeSignature);
    ICertificateListDocument* crl =
        Decoded<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, list);
    EXPECT_EQ(ToHex(list), ToHex(DocumentBytes(crl)));
    ICertificateList* listView = nullptr;
    ASSERT_EQ(E_OK, crl->QueryInterface(IID_CERTIFICATE_LIST, reinterpret_cast<void**>(&listView)));
    EXPECT_EQ(ToHex(listTbs), ToHex(Tbs(listView)));

    // Setting the algorithm afterwards puts one identifier in both positions again.
    IAlgorithmIdentifier* algorithm = nullptr;
    ASSERT_EQ(E_OK, listView->GetSignatureAlgorithm(&algorithm));
    ASSERT_EQ(E_OK, listView->SetSignatureAlgorithm(algorithm));
    EXPECT_EQ(ToHex(Signed(ListTbs(*c.outer), *c.outer, kSomeSignature)), ToHex(DocumentBytes(crl)));
    algorithm->Release();
    listView->Release();
    crl->Release();
  }
}

// An empty signature keeps the form it was read in; a list marked unsigned carries no octets.
TEST_F(SignedStructureTest, EmptySignatureForms) {
  for (const Bytes* form : {&kNoOctets, &kEmptyOctetString}) {
    Bytes list = Signed(ListTbs(kAlgorithm), kAlgorithm, *form);
    ICertificateListDocument* crl =
        Decoded<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, list);
    EXPECT_EQ(ToHex(list), ToHex(DocumentBytes(crl)));
    ASSERT_EQ(E_OK, crl->MarkUnsigned());
    Bytes marked = DocumentBytes(crl);
    ASSERT_GE(marked.size(), 3u);
    EXPECT_EQ(ToHex(kNoOctets), ToHex(Bytes(marked.end() - 3, marked.end())));
    crl->Release();

    Bytes certificate = Signed(CertificateTbs(kAlgorithm), kAlgorithm, *form);
    ICertificateDocument* cert = Decoded<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, certificate);
    EXPECT_EQ(ToHex(certificate), ToHex(DocumentBytes(cert)));
    cert->Release();
  }
}

// The structure view takes any element and checks the item type (E_INVALID_ARG); the document
// view first asks the item for its item interface (E_NO_INTERFACE). A refused item changes
// nothing; an item of the right class is taken through either view.
TEST_F(SignedStructureTest, InsertsThroughStructureAndDocumentViews) {
  ICertificateDocument* cert = Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
  ICertificateListDocument* crl = Create<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  IRevokedCertificateDocument* entry =
      Create<IRevokedCertificateDocument>(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT);
  ICertificate* certView = nullptr;
  ICertificateList* listView = nullptr;
  IRevokedCertificate* entryView = nullptr;
  ASSERT_EQ(E_OK, cert->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&certView)));
  ASSERT_EQ(E_OK, crl->QueryInterface(IID_CERTIFICATE_LIST, reinterpret_cast<void**>(&listView)));
  ASSERT_EQ(E_OK, entry->QueryInterface(IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(&entryView)));
  IUnknown* stranger = Create<IUnknown>(KEY_CRL_NUMBER, IID_UNKNOWN);

  struct Case {
    const char* what;
    uint32_t code;
    uint32_t expected;
  } cases[] = {
      {"ICertificate.AddExtension", certView->AddExtension(stranger), E_INVALID_ARG},
      {"ICertificate.InsertExtension", certView->InsertExtension(stranger, 0), E_INVALID_ARG},
      {"ICertificateDocument.AddExtension", cert->AddExtension(stranger), E_NO_INTERFACE},
      {"ICertificateDocument.InsertExtension", cert->InsertExtension(stranger, 0), E_NO_INTERFACE},
      {"ICertificateList.AddRevoked", listView->AddRevoked(stranger), E_INVALID_ARG},
      {"ICertificateList.InsertRevoked", listView->InsertRevoked(stranger, 0), E_INVALID_ARG},
      {"ICertificateListDocument.AddRevoked", crl->AddRevoked(stranger), E_NO_INTERFACE},
      {"ICertificateList.AddExtension", listView->AddExtension(stranger), E_INVALID_ARG},
      {"ICertificateListDocument.AddExtension", crl->AddExtension(stranger), E_NO_INTERFACE},
      {"IRevokedCertificate.AddExtension", entryView->AddExtension(stranger), E_INVALID_ARG},
      {"IRevokedCertificateDocument.AddExtension", entry->AddExtension(stranger), E_NO_INTERFACE},
      {"IRevokedCertificateDocument.InsertExtension", entry->InsertExtension(stranger, 0), E_NO_INTERFACE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.code) << c.what;
  int32_t count = -1;
  EXPECT_EQ(E_OK, cert->GetExtensionCount(&count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(E_OK, crl->GetRevokedCount(&count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(E_OK, entry->GetExtensionCount(&count));
  EXPECT_EQ(0, count);

  // Items of the list's class go in through both views, inserted where asked.
  IUnknown* first = Create<IUnknown>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  IUnknown* second = Create<IUnknown>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  EXPECT_EQ(E_OK, cert->AddExtension(first));
  EXPECT_EQ(E_OK, certView->InsertExtension(second, 0));
  EXPECT_EQ(E_INVALID_ARG, certView->InsertExtension(second, 5));
  EXPECT_EQ(E_OK, cert->GetExtensionCount(&count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(E_OK, listView->AddRevoked(entry));
  EXPECT_EQ(E_OK, crl->AddRevoked(entry));
  EXPECT_EQ(E_OK, crl->GetRevokedCount(&count));
  EXPECT_EQ(2, count);

  for (IUnknown* object : {first, second, stranger}) object->Release();
  certView->Release();
  listView->Release();
  entryView->Release();
  cert->Release();
  crl->Release();
  entry->Release();
}

}  // namespace

namespace {

// A document decoded again from a file without extensions (or entries' extensions) must not keep
// the items of the earlier file and write them again.
TEST_F(SignedStructureTest, DecodingAgainForgetsAbsentExtensions) {
  Bytes withExtensions = ReadShared("fixtures/real/certs/diia-ca.der");
  ASSERT_FALSE(withExtensions.empty());
  Bytes bare = Signed(CertificateTbs(kAlgorithm), kAlgorithm, kSomeSignature);
  ICertificateDocument* cert = Decoded<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, withExtensions);
  int32_t count = 0;
  ASSERT_EQ(E_OK, cert->GetExtensionCount(&count));
  ASSERT_GT(count, 0);
  ASSERT_EQ(E_OK, LoadDocument(cert, bare));
  EXPECT_EQ(E_OK, cert->GetExtensionCount(&count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(ToHex(bare), ToHex(DocumentBytes(cert)));
  cert->Release();
}

}  // namespace

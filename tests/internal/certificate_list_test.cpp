// The revocation list structures without their documents: the real delta list round trips
// through the plain classes, entries and extensions keep their plain item types, and the
// presence rules of the two extension lists.
#include <gtest/gtest.h>

#include "documents/certificate_list_document.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "x509/certificate_list.h"
#include "x509/x509_support.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Runs revocation lists and their entries through decode, change and encode, and compares the
// octets. The plain classes and the document classes share their interfaces but differ in the
// class of item they make and accept, which is checked through creator functions and refused
// additions. The synthetic encodings are assembled from two shared hex pieces, so the enclosing
// SEQUENCE lengths in each test must agree with the pieces joined there.
class CertificateLists : public LiveCountTest {};

// A complete entry of 20 octets: serial number 5 and a UTCTime, 3 + 15 = 18 octets (12 hex) after
// the header. A list holding just this entry therefore has the revoked header 30 14.
const char kEntryHex[] = "30 12 02 01 05 17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A";
// The fields of tbsCertList up to thisUpdate, without the enclosing header: 3 + 15 + 15 + 15 = 48
// octets. Each user adds a SEQUENCE header that counts these 48 plus what follows, such as 30 32
// when an empty 30 00 comes after them.
const char kListHead[] =
    "02 01 01 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41"
    " 17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A";

TEST_F(CertificateLists, RealDeltaListThroughThePlainStructure) {
  bool found = false;
  Bytes file = ReadSharedFile("fixtures/real/crls/diia-delta.der", &found);
  ASSERT_TRUE(found);
  Ref<IElement> list(New<CertificateList>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, list->Decode(file.data(), static_cast<uint32_t>(file.size()), &consumed));
  EXPECT_EQ(file.size(), consumed);
  EXPECT_EQ(file, Encoded(list.get()));
  Ref<ICertificateList> view = Query<ICertificateList>(list.get(), IID_CERTIFICATE_LIST);
  Ref<IExtension> extension;
  ASSERT_EQ(E_OK, view->FindExtension("2.5.29.20", extension.out()));
  Ref<IElement> element = Query<IElement>(extension.get(), IID_ELEMENT);
  EXPECT_NE(nullptr, x509::InstanceOf<Extension>(element.get())) << "plain extensions in a plain list";
  void* none = nullptr;
  // The plain class does not answer for the document interface, so a caller can tell the two kinds
  // of list apart by asking.
  EXPECT_EQ(E_NO_INTERFACE, list->QueryInterface(IID_CERTIFICATE_LIST_DOCUMENT, &none));
}

TEST_F(CertificateLists, EntryItemTypes) {
  // A plain list makes plain entries and takes no entry documents; a document the reverse.
  const std::string der = std::string("30 5A 30 46 ") + kListHead + " 30 14 " + kEntryHex +
                          " 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 03 01 00";
  struct Case {
    // A borrowed pointer; the two Refs declared before the table keep the lists alive through the
    // loop.
    IElement* list;
    CreatorFn made;
    CreatorFn refused;
  };
  Ref<IElement> plain(New<CertificateList>()), document(New<CertificateListDocument>());
  const Case cases[] = {
      {plain.get(), &Create<RevokedCertificate>, &Create<RevokedCertificateDocument>},
      {document.get(), &Create<RevokedCertificateDocument>, &Create<RevokedCertificate>},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(E_OK, DecodeHex(c.list, der));
    EXPECT_EQ(Hex(der), Encoded(c.list));
    Ref<ICertificateList> view = Query<ICertificateList>(c.list, IID_CERTIFICATE_LIST);
    Ref<IRevokedCertificate> entry;
    ASSERT_EQ(E_OK, view->GetRevoked(0, entry.out()));
    CreatorFn creator = nullptr;
    Ref<IElement> entryElement = Query<IElement>(entry.get(), IID_ELEMENT);
    ASSERT_EQ(E_OK, entryElement->GetCreator(&creator));
    EXPECT_EQ(c.made, creator);
    // Made with the other list's creator, so it has the same interfaces as an accepted entry and
    // differs only in its class.
    Ref<IElement> stranger(c.refused());
    EXPECT_NE(E_OK, view->AddRevoked(stranger.get()));
    int32_t n = 0;
    EXPECT_EQ(E_OK, view->GetRevokedCount(&n));
    // The refused entry is not in the list; the decoded one is still the only item.
    EXPECT_EQ(1, n);
  }
}

TEST_F(CertificateLists, ExtensionPresenceFollowsTheCount) {
  Ref<IElement> entry(New<RevokedCertificate>());
  ASSERT_EQ(E_OK, DecodeHex(entry.get(), kEntryHex));
  Ref<IRevokedCertificate> view = Query<IRevokedCertificate>(entry.get(), IID_REVOKED_CERTIFICATE);
  Ref<IElement> extension(New<Extension>());
  ASSERT_EQ(E_OK, DecodeHex(extension.get(), "30 0A 06 03 55 1D 15 04 03 0A 01 01"));
  ASSERT_EQ(E_OK, view->AddExtension(extension.get()));
  // With one extension the entry grows from 18 to 18 + 2 + 12 = 32 octets, hence 30 20: the
  // 12-octet extension gets a SEQUENCE OF header of its own.
  EXPECT_EQ(Hex(std::string("30 20 02 01 05 17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A"
                            " 30 0C 30 0A 06 03 55 1D 15 04 03 0A 01 01")),
            Encoded(entry.get()));
  ASSERT_EQ(E_OK, view->RemoveAllExtensions());
  EXPECT_EQ(Hex(kEntryHex), Encoded(entry.get()));
  // An empty SEQUENCE OF decoded as the extensions is not written back.
  ASSERT_EQ(E_OK, DecodeHex(entry.get(), "30 14 02 01 05 17 0D 32 33 30 39 31 39 31 36 35 31 31 31 5A 30 00"));
  EXPECT_EQ(Hex(kEntryHex), Encoded(entry.get()));

  // The list's [0] likewise, in its whole encoding and in tbsCertList.
  const std::string head = std::string("30 32 ") + kListHead + " 30 00";
  const std::string tail = " 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 03 01 00";
  Ref<IElement> list(New<CertificateList>());
  // The 30 00 at the end of head is an empty revoked list. Unlike an empty extension list it is
  // written back, as the expected octets below show.
  ASSERT_EQ(E_OK, DecodeHex(list.get(), "30 46 " + head + tail));
  Ref<ICertificateList> listView = Query<ICertificateList>(list.get(), IID_CERTIFICATE_LIST);
  ASSERT_EQ(E_OK, listView->AddExtension(extension.get()));
  EXPECT_EQ(Hex("30 56 30 42 " + std::string(kListHead) + " 30 00 A0 0E 30 0C 30 0A 06 03 55 1D 15 04 03 0A 01 01" + tail),
            Encoded(list.get()));
  // Removing the last extension takes the whole [0] wrapper away, so tbsCertList is again exactly
  // the octets decoded above.
  ASSERT_EQ(E_OK, listView->RemoveExtension(0));
  uint32_t length = 0;
  ASSERT_EQ(E_OK, listView->EncodeTbs(nullptr, &length));
  Bytes tbs(length);
  ASSERT_EQ(E_OK, listView->EncodeTbs(tbs.data(), &length));
  EXPECT_EQ(Hex(head), tbs);
}

}  // namespace

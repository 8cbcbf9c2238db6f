// The validation-service structures: the CHOICEs and their tag words, components that are the
// elements set or read, and the lists written when they hold an item.
#include <gtest/gtest.h>

#include "status/dvcs.h"
#include "support/der_build.h"
#include "support/internal.h"
#include "x509/extension.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

// Builds validation-service elements through their interfaces, encodes them and compares the
// octets with hand-built DER, then decodes DER and reads the parts back. The tests make a concrete
// element, query the interface that edits it and keep both, so a change made through one shows in
// the encoding of the other. Smaller elements go into larger ones by reference: a token into a
// chain entry, the entry into certificate information. Mandatory parts have to be set before an
// encode succeeds.
class Dvcs : public LiveCountTest {};

// The cast keeps one octet, so status must lie in 0 to 127 to stay a one-octet, non-negative
// INTEGER: 2 gives 02 01 02.
Bytes StatusContent(int status) { return Tlv(0x02, {static_cast<uint8_t>(status)}); }

// Setting an alternative selects it and writes the context tag into the element passed in, so the
// encoding needs no wrapper: A0 stands in place of the notice's own 30, giving A0 05 30 03 02 01
// 02 for status 2. The refusals are tried first, while nothing is selected.
TEST_F(Dvcs, ResponseSelectsAnErrorNoticeUnderItsImplicitTag) {
  Ref<IElement> element(New<DVCSResponse>());
  Ref<IDVCSResponse> response = Query<IDVCSResponse>(element.get(), IID_DVCS_RESPONSE);
  int32_t isError = -1;
  EXPECT_EQ(E_ABSENT, response->IsErrorNotice(&isError));
  Ref<IDVCSErrorNotice> none;
  EXPECT_EQ(E_ABSENT, response->GetErrorNotice(none.out()));

  // Only an error notice is retagged; a refused element keeps its tag word.
  Ref<IElement> info(New<DVCSCertInfo>());
  EXPECT_EQ(E_INVALID_ARG, response->SetErrorNotice(info.get()));
  // Starts at 1 so that the 0 expected below must have been written by GetTag.
  TagWord tag = 1;
  ASSERT_EQ(E_OK, info->GetTag(&tag));
  EXPECT_EQ(0u, tag);
  EXPECT_EQ(E_INVALID_ARG, response->SetCertInfo(Ref<IElement>(New<DVCSErrorNotice>()).get())) << "wrong class";

  Ref<IElement> noticeElement(New<DVCSErrorNotice>());
  Ref<IDVCSErrorNotice> notice = Query<IDVCSErrorNotice>(noticeElement.get(), IID_DVCS_ERROR_NOTICE);
  ASSERT_EQ(E_OK, notice->SetStatus(2));
  ASSERT_EQ(E_OK, response->SetErrorNotice(notice.get()));
  ASSERT_EQ(E_OK, noticeElement->GetTag(&tag));
  EXPECT_EQ(ImplicitTag(0), tag) << "the caller's element was retagged";
  ASSERT_EQ(E_OK, response->IsErrorNotice(&isError));
  EXPECT_EQ(1, isError);
  Ref<IDVCSCertInfo> wrong;
  // With the other alternative selected the getter answers E_NO_INTERFACE; with nothing selected
  // the calls above answer E_ABSENT. Callers can tell the two apart.
  EXPECT_EQ(E_NO_INTERFACE, response->GetCertInfo(wrong.out()));
  // A0, then the content of the notice: its StatusInfo.
  EXPECT_EQ(Tlv(0xA0, Tlv(0x30, StatusContent(2))), Encoded(element.get()));

  // Read back: the untagged certificate information is tried first, then [0].
  Bytes der = Encoded(element.get());
  Ref<IElement> back(New<DVCSResponse>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, back->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  ASSERT_EQ(E_OK, Query<IDVCSResponse>(back.get(), IID_DVCS_RESPONSE)->IsErrorNotice(&isError));
  EXPECT_EQ(1, isError);
}

// Encodes once with neither list filled, adds a certificate entry and then an extension, and
// finally removes both. Comparing with that first encoding shows which octets each list
// contributes and that an emptied list contributes none.
TEST_F(Dvcs, CertInfoWritesCertsAndExtensionsOnlyWhileTheyHoldAnItem) {
  Ref<IElement> element(New<DVCSCertInfo>());
  Ref<IDVCSCertInfo> info = Query<IDVCSCertInfo>(element.get(), IID_DVCS_CERT_INFO);
  Encoded(element.get(), E_ABSENT);  // no request information yet

  Ref<IElement> request(New<DVCSRequestInformation>());
  Query<IDVCSRequestInformation>(request.get(), IID_DVCS_REQUEST_INFORMATION)->SetService(1);
  ASSERT_EQ(E_OK, info->SetRequestInformation(request.get()));
  Ref<IElement> imprint(New<DigestInfo>());
  Ref<IDigestInfo> digest = Query<IDigestInfo>(imprint.get(), IID_DIGEST_INFO);
  Ref<IAlgorithmIdentifier> algorithm;
  // The algorithm is edited through the object the getter hands out; nothing is set back on the
  // digest.
  ASSERT_EQ(E_OK, digest->GetDigestAlgorithm(algorithm.out()));
  algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.2.1");
  const uint8_t octets[3] = {1, 2, 3};
  digest->SetDigest(octets, 3);
  ASSERT_EQ(E_OK, info->SetMessageImprint(imprint.get()));
  const uint8_t serial[1] = {7};
  info->SetSerialNumber(serial, 1);
  Time time = {2025, 6, 0, 2, 3, 4, 5, 0};
  info->SetResponseTime(&time);
  info->SetStatus(0);
  Bytes plain = Encoded(element.get());
  ASSERT_FALSE(plain.empty());

  Ref<IElement> token(New<CertEtcToken>());
  // The second argument 0 leaves the failure flags out, so the token is [2] around INTEGER 2
  // alone.
  ASSERT_EQ(E_OK, Query<ICertEtcToken>(token.get(), IID_CERT_ETC_TOKEN)->SetStatus(2, 0, 0));
  EXPECT_EQ(Hex("A2 03 02 01 02"), Encoded(token.get()));
  Ref<IElement> entry(New<TargetEtcChain>());
  ASSERT_EQ(E_OK, Query<ITargetEtcChain>(entry.get(), IID_TARGET_ETC_CHAIN)->SetTarget(token.get()));
  ASSERT_EQ(E_OK, info->AddCert(entry.get()));
  Bytes withCert = Encoded(element.get());
  // The first two octets are the outer tag and length, and the length grows by the 9 octets added:
  // A3 07 30 05 A2 03 02 01 02. Skipping two is right while the content stays below 128 octets and
  // its length takes one octet.
  EXPECT_EQ(Cat({Bytes(plain.begin() + 2, plain.end()), Tlv(0xA3, Tlv(0x30, Hex("A2 03 02 01 02")))}),
            Bytes(withCert.begin() + 2, withCert.end()));

  Ref<IElement> extension(New<ExtensionDocument>());
  Ref<IExtension> view = Query<IExtension>(extension.get(), IID_EXTENSION);
  view->SetExtnId("1.2.3.4");
  view->SetValue(octets, 3);
  EXPECT_EQ(E_INVALID_ARG, info->AddExtension(Ref<IElement>(New<Extension>()).get())) << "items are ExtensionDocument objects";
  ASSERT_EQ(E_OK, info->AddExtension(view.get()));
  Bytes withBoth = Encoded(element.get());
  // Extensions come last and carry no context tag. The one item has 10 content octets, 12 with its
  // header and 14 with the list's header, hence the last 14 octets.
  EXPECT_EQ(Tlv(0x30, Tlv(0x30, Hex("06 03 2A 03 04 04 03 01 02 03"))),
            Bytes(withBoth.end() - 14, withBoth.end()));
  int32_t index = -1;
  EXPECT_EQ(E_OK, info->FindExtension("1.2.3.4", &index));
  EXPECT_EQ(0, index);

  ASSERT_EQ(E_OK, info->RemoveCert(0));
  ASSERT_EQ(E_OK, info->RemoveAllExtensions());
  EXPECT_EQ(plain, Encoded(element.get())) << "the last item gone, the component goes";
  Ref<ITargetEtcChain> none;
  // An index past the end answers E_NOT_FOUND, while the count of an empty list is still a
  // success.
  EXPECT_EQ(E_NOT_FOUND, info->GetCert(0, none.out()));
  int32_t count = -1;
  EXPECT_EQ(E_OK, info->GetCertCount(&count));
  EXPECT_EQ(0, count);
}

TEST_F(Dvcs, ComponentsAreTheElementsSetOrRead) {
  Ref<IElement> element(New<DVCSRequest>());
  Ref<IDVCSRequest> request = Query<IDVCSRequest>(element.get(), IID_DVCS_REQUEST);
  Ref<IDVCSRequestInformation> information;
  EXPECT_EQ(E_ABSENT, request->GetRequestInformation(information.out())) << "never made on a read";
  Ref<IOctetString> message;
  Ref<IDVCSData> data;
  // Unlike the request information, the data choice is handed out before anything is selected in
  // it. The kind therefore does not show that a message is present; GetMessage does.
  ASSERT_EQ(E_OK, request->GetData(data.out()));
  int32_t kind = 0;
  EXPECT_EQ(E_OK, data->GetKind(&kind));
  EXPECT_EQ(1, kind) << "even with nothing selected";
  EXPECT_EQ(E_ABSENT, data->GetMessage(message.out()));

  Ref<IElement> octets(New<AsnOctetString>());
  const uint8_t m[2] = {0xAB, 0xCD};
  Query<IOctetString>(octets.get(), IID_OCTET_STRING)->SetBytes(m, 2);
  ASSERT_EQ(E_OK, data->SetMessage(octets.get()));
  Ref<IElement> tagged(New<AsnOctetString>());
  tagged->SetTag(ImplicitTag(1));
  // A message has to arrive with tag word 0: an OCTET STRING under [1] is refused although its
  // class is right.
  EXPECT_EQ(E_INVALID_ARG, data->SetMessage(tagged.get()));
  EXPECT_EQ(E_INVALID_ARG, data->SetMessage(Ref<IElement>(New<AsnInteger>()).get()));
  ASSERT_EQ(E_OK, data->GetMessage(message.out())) << "a refused element leaves the message";

  // No request information: the request does not encode, rather than invent one.
  Encoded(element.get(), E_ABSENT);
  EXPECT_EQ(E_ABSENT, request->GetRequestInformation(information.out())) << "the encode made none";
  EXPECT_EQ(E_INVALID_ARG, request->SetRequestInformation(Ref<IElement>(New<DVCSCertInfo>()).get()));

  Ref<IElement> shared(New<DVCSRequestInformation>());
  Ref<IDVCSRequestInformation> sharedView = Query<IDVCSRequestInformation>(shared.get(), IID_DVCS_REQUEST_INFORMATION);
  sharedView->SetService(3);
  ASSERT_EQ(E_OK, request->SetRequestInformation(shared.get()));
  Bytes der = Encoded(element.get());
  // The request information takes 5 octets, with the service as ENUMERATED 3, and the message
  // takes 4, so the outer length is 9.
  EXPECT_EQ(Tlv(0x30, Cat({Hex("30 03 0A 01 03"), Hex("04 02 AB CD")})), der);

  // A decode reads into new elements: what the caller shared keeps its value.
  Bytes other = Tlv(0x30, Cat({Hex("30 03 0A 01 01"), Hex("04 01 00")}));
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, element->Decode(other.data(), static_cast<uint32_t>(other.size()), &consumed));
  int32_t service = 0;
  sharedView->GetService(&service);
  // Decoding into the held object would have turned this 3 into the 1 of the new DER.
  EXPECT_EQ(3, service);
  ASSERT_EQ(E_OK, request->GetRequestInformation(information.out()));
  information->GetService(&service);
  EXPECT_EQ(1, service);
  Ref<IGeneralName> name;
  // A missing optional part answers E_NOT_FOUND, where the mandatory request information answered
  // E_ABSENT.
  EXPECT_EQ(E_NOT_FOUND, request->GetTransactionIdentifier(name.out()));
}

// The refused encodings have consistent lengths, so it is the component itself that fails them.
// The two extension forms differ by one header: under the IMPLICIT [4] the items follow A4 0A
// directly, while the EXPLICIT form puts 30 0A between.
TEST_F(Dvcs, RequestInformationReadsOnlyItsOwnComponents) {
  struct Case {
    const char* what;
    Bytes der;
    uint32_t code;
  } cases[] = {
      {"service alone", Hex("30 03 0A 01 02"), E_OK},
      {"with a time", Hex("30 14 0A 01 02 18 0F 32 30 32 35 30 36 30 32 30 33 30 34 30 35 5A"), E_OK},
      {"with extensions [4]", Hex("30 0F 0A 01 02 A4 0A 30 08 06 03 2A 03 04 04 01 00"), E_OK},
      {"a version first", Hex("30 06 02 01 01 0A 01 02"), E_BAD_VALUE},
      {"a nonce", Hex("30 06 0A 01 02 02 01 05"), E_BAD_VALUE},
      {"a requester [0]", Hex("30 07 0A 01 02 A0 02 30 00"), E_BAD_VALUE},
      {"extensions tagged EXPLICIT", Hex("30 11 0A 01 02 A4 0C 30 0A 30 08 06 03 2A 03 04 04 01 00"), E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    Ref<IElement> element(New<DVCSRequestInformation>());
    uint32_t consumed = 0;
    EXPECT_EQ(c.code, element->Decode(c.der.data(), static_cast<uint32_t>(c.der.size()), &consumed)) << c.what;
    if (c.code == E_OK) EXPECT_EQ(c.der, Encoded(element.get())) << c.what;
  }
  // The items are extension documents: a decoded extension is typed through the registry.
  Bytes der = Hex("30 0F 0A 01 02 A4 0A 30 08 06 03 55 1D 0F 04 01 00");
  Ref<IElement> element(New<DVCSRequestInformation>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Ref<IExtension> extension;
  ASSERT_EQ(E_OK, Query<IDVCSRequestInformation>(element.get(), IID_DVCS_REQUEST_INFORMATION)
                      ->GetExtensionByType("2.5.29.15", extension.out()));
  Ref<IExtensionDocument> typed;
  EXPECT_EQ(E_OK, extension->QueryInterface(IID_EXTENSION_DOCUMENT, typed.out_void()));
}

TEST_F(Dvcs, TokenAndChainHoldWhatTheyAreGiven) {
  Ref<IElement> token(New<CertEtcToken>());
  Ref<ICertEtcToken> view = Query<ICertEtcToken>(token.get(), IID_CERT_ETC_TOKEN);
  int32_t status = -1;
  uint32_t failInfo = 99;
  EXPECT_EQ(E_ABSENT, view->GetStatus(&status, &failInfo));
  // The second argument says that flags are given. Flag 3 is the fourth bit of the BIT STRING
  // counted from the top, 10 hex, which leaves 4 unused bits: 03 02 04 10. It reads back as 1 <<
  // 3, or 8.
  ASSERT_EQ(E_OK, view->SetStatus(2, 1, 1u << 3));
  EXPECT_EQ(Hex("A2 07 02 01 02 03 02 04 10"), Encoded(token.get()));
  ASSERT_EQ(E_OK, view->GetStatus(&status, &failInfo));
  EXPECT_EQ(2, status);
  EXPECT_EQ(8u, failInfo);
  // With the second argument 0 the flag word FF is dropped, not stored.
  ASSERT_EQ(E_OK, view->SetStatus(0, 0, 0xFF));
  ASSERT_EQ(E_OK, view->GetStatus(&status, &failInfo));
  EXPECT_EQ(0u, failInfo) << "no flags read 0";
  EXPECT_EQ(E_OK, view->GetStatus(&status, nullptr));

  Ref<IElement> chain(New<TargetEtcChain>());
  Ref<ITargetEtcChain> chainView = Query<ITargetEtcChain>(chain.get(), IID_TARGET_ETC_CHAIN);
  Ref<ICertEtcToken> target;
  EXPECT_EQ(E_ABSENT, chainView->GetTarget(target.out()));
  EXPECT_EQ(E_INVALID_ARG, chainView->SetTarget(Ref<IElement>(New<StatusInfo>()).get()));
  // The target is mandatory, so an entry without one does not encode.
  Encoded(chain.get(), E_ABSENT);
  ASSERT_EQ(E_OK, chainView->SetTarget(view.get()));
  ASSERT_EQ(E_OK, chainView->GetTarget(target.out()));
  EXPECT_EQ(view.get(), target.get()) << "the token itself, shared";
}

}  // namespace

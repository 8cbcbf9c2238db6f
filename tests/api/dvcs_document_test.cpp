// The validation-service documents as a host uses them (factory keys 0x132e and 0x132f): the
// request's message and request information, the response's certificate information and error
// notice, their extensions by registry id, the link between a response and its request, and
// both messages against an RFC 3029 module written with pyasn1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/der_build.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/time_values.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using namespace qvx;
using namespace qvx_test;
using qvx_support::Cat;
using qvx_support::Tlv;
using qvx_support::SameTime;

namespace {

// Drives request and response documents through their interfaces and compares the DER they produce
// with hand-built bytes, then with a Python decoder and encoder. A request needs a message before
// it encodes; a response needs a selected alternative, and its certificate information also needs
// request information. That request information is one shared element, so a change made through a
// linked request shows up in the response. The fixture's helpers build documents and extensions,
// while the derived fixture adds the Python script and the files exchanged with it in the build
// directory.
constexpr char kSkiOid[] = "2.5.29.14";

class DvcsDocuments : public ModuleTest {
 protected:
  Ref<IDVCSRequestDocument> NewRequest() {
    Ref<IDVCSRequestDocument> doc(Create<IDVCSRequestDocument>(KEY_DVCS_REQUEST_DOCUMENT, IID_DVCS_REQUEST_DOCUMENT));
    return doc;
  }
  Ref<IDVCSResponseDocument> NewResponse() {
    Ref<IDVCSResponseDocument> doc(Create<IDVCSResponseDocument>(KEY_DVCS_RESPONSE_DOCUMENT, IID_DVCS_RESPONSE_DOCUMENT));
    return doc;
  }
  // An extension document of extnID oid holding value.
  Ref<IExtensionDocument> NewExtension(const char* oid, const Bytes& value) {
    // The document and the view are two interfaces of one object, so what is set through the view
    // is in the returned document. The value is the DER that goes inside extnValue, without the
    // outer OCTET STRING: passing 04 01 00 is written as 04 03 04 01 00.
    Ref<IExtensionDocument> doc(Create<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT));
    Ref<IExtension> view = doc.Query<IExtension>(IID_EXTENSION);
    EXPECT_EQ(E_OK, view->SetExtnId(oid));
    EXPECT_EQ(E_OK, view->SetValue(value.data(), static_cast<uint32_t>(value.size())));
    return doc;
  }
  // Fetches the message and checks the return code against expect. The blob starts out null, so a
  // failing call that leaves it alone yields empty bytes. The content is copied before FreeBlob
  // gives the buffer back to the module that handed it out.
  static Bytes Message(IDVCSRequestDocument* doc, IModule* module, uint32_t expect = E_OK) {
    Blob blob = {0, nullptr};
    EXPECT_EQ(expect, doc->GetMessage(&blob));
    Bytes out;
    if (blob.data != nullptr) out.assign(blob.data, blob.data + blob.length);
    module->FreeBlob(&blob);
    return out;
  }
  // Matches at whatever offset the bytes occur, without regard to element boundaries. The needles
  // therefore mostly carry their own tag and length, which keeps a chance match unlikely.
  static bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
  }
};

// The third member is not part of the encoded time: year 2025, month 1, then day 2 and 03:04:05
// become 20250102030405Z. The last member is zero, and no fraction of a second is written.
const Time kRequestTime = {2025, 1, 0, 2, 3, 4, 5, 0};

// Tag 18 hex is GeneralizedTime; the fifteen characters give a length byte of 0F.
const Bytes kRequestTimeTlv = Tlv(0x18, Bytes{'2', '0', '2', '5', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', 'Z'});

TEST_F(DvcsDocuments, NewRequestEncodesOnceItHasAMessage) {
  Ref<IDVCSRequestDocument> doc = NewRequest();
  DocumentBytes(doc.get(), E_ABSENT);
  // An empty blob is accepted but stores nothing, so reading the message still answers E_ABSENT.
  // The same call further down must likewise leave an existing message in place, which means it
  // cannot be used to clear one.
  Blob empty = {0, nullptr};
  EXPECT_EQ(E_OK, doc->SetMessage(&empty));
  Message(doc.get(), module_, E_ABSENT);
  EXPECT_EQ(E_INVALID_ARG, doc->SetMessage(nullptr));

  Bytes m = Hex("48 65 6C 6C 6F");
  Blob blob = {static_cast<uint32_t>(m.size()), m.data()};
  ASSERT_EQ(E_OK, doc->SetMessage(&blob));
  // A fresh request already holds service 2, written as ENUMERATED 0A 01 02, and its version is
  // left out. With the five message bytes the whole is 30 0C, then 30 03 0A 01 02, then 04 05 and
  // the text: 5 + 7 = 12 bytes of content.
  EXPECT_EQ(Tlv(0x30, Cat({Hex("30 03 0A 01 02"), Tlv(0x04, m)})), DocumentBytes(doc.get()));
  EXPECT_EQ(m, Message(doc.get(), module_));
  EXPECT_EQ(E_OK, doc->SetMessage(&empty));
  EXPECT_EQ(m, Message(doc.get(), module_)) << "an empty blob changes nothing";

  Time time = {};
  // A missing request time is E_NOT_FOUND, whereas a missing message is E_ABSENT; callers have to
  // tell the two codes apart.
  EXPECT_EQ(E_NOT_FOUND, doc->GetRequestTime(&time));
  ASSERT_EQ(E_OK, doc->SetRequestTime(&kRequestTime));
  ASSERT_EQ(E_OK, doc->GetRequestTime(&time));
  EXPECT_TRUE(SameTime(kRequestTime, time));
  // The time joins the service inside the inner sequence, which grows from 3 to 20 bytes (3 for
  // the service, 17 for the time), while the message after it stays as it was.
  EXPECT_EQ(Tlv(0x30, Cat({Tlv(0x30, Cat({Hex("0A 01 02"), kRequestTimeTlv})), Tlv(0x04, m)})), DocumentBytes(doc.get()));
}

TEST_F(DvcsDocuments, RequestExtensionsByIdAndType) {
  Ref<IDVCSRequestDocument> doc = NewRequest();
  Bytes m = Hex("01");
  Blob blob = {1, m.data()};
  doc->SetMessage(&blob);
  // Kept as the reference for the end of the test: after both extensions are removed, the encoding
  // must return to exactly these bytes.
  Bytes plain = DocumentBytes(doc.get());

  ASSERT_EQ(E_OK, doc->AddExtension(NewExtension("1.2.3.4", Hex("05 00")).get()));
  // Inserting at 0 pushes the extension added before it to index 1, which the lookups below rely
  // on.
  ASSERT_EQ(E_OK, doc->InsertExtension(NewExtension(kSkiOid, Hex("04 04 01 02 03 04")).get(), 0));
  Ref<IGeneralNames> notAnExtension(Create<IGeneralNames>(KEY_GENERAL_NAMES, IID_GENERAL_NAMES));
  // A wrong object given to AddExtension is refused with E_NO_INTERFACE; the setters that take a
  // request or request information answer E_INVALID_ARG instead.
  EXPECT_EQ(E_NO_INTERFACE, doc->AddExtension(notAnExtension.get()));
  int32_t count = 0, index = -1;
  ASSERT_EQ(E_OK, doc->GetExtensionCount(&count));
  EXPECT_EQ(2, count);
  ASSERT_EQ(E_OK, doc->FindExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, &index));
  EXPECT_EQ(0, index);
  ASSERT_EQ(E_OK, doc->FindExtension("1.2.3.4", &index));
  EXPECT_EQ(1, index);
  // A registered id that the list does not hold gives E_NOT_FOUND. An id unknown to the registry
  // is a bad argument, since there is no OID to search for.
  EXPECT_EQ(E_NOT_FOUND, doc->FindExtensionById(EXT_KEY_USAGE, &index));
  EXPECT_EQ(E_INVALID_ARG, doc->FindExtensionById(0x12FF, &index)) << "not in the registry";
  Ref<IExtensionDocument> found;
  ASSERT_EQ(E_OK, doc->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, found.out()));
  Ref<IKeyIdentifier> ski;
  EXPECT_EQ(E_OK, found->GetTypedValue(ski.out_void()));
  EXPECT_EQ(E_OK, doc->GetExtensionByType("1.2.3.4", found.out()));

  // Written [4] IMPLICIT after the service; gone again once the list is empty.
  Bytes der = DocumentBytes(doc.get());
  EXPECT_TRUE(Contains(der, Hex("A4 1A 30 0D 06 03 55 1D 0E 04 06 04 04 01 02 03 04"))) << ToHex(der);
  ASSERT_EQ(E_OK, doc->RemoveExtensionByType("1.2.3.4"));
  ASSERT_EQ(E_OK, doc->RemoveExtensionById(EXT_SUBJECT_KEY_IDENTIFIER));
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveExtensionById(EXT_SUBJECT_KEY_IDENTIFIER));
  EXPECT_EQ(plain, DocumentBytes(doc.get()));

  // A decoded request types its extensions through the registry.
  Ref<IDVCSRequestDocument> back = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
  EXPECT_EQ(der, DocumentBytes(back.get()));
  EXPECT_EQ(E_OK, back->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, found.out()));
}

// The document reads the request information its request holds, also once the request was given
// another element.
TEST_F(DvcsDocuments, RequestDocumentFollowsItsRequest) {
  Ref<IDVCSRequestDocument> first = NewRequest(), second = NewRequest();
  Ref<IDVCSRequest> firstRequest = first.Query<IDVCSRequest>(IID_DVCS_REQUEST);
  Ref<IDVCSRequestInformation> information;
  ASSERT_EQ(E_OK, second.Query<IDVCSRequest>(IID_DVCS_REQUEST)->GetRequestInformation(information.out()));
  // The second document's request information is put into the first one's request. From here both
  // documents hold the same element, so the time and the extension set through the first must be
  // readable through the second and through the information itself.
  ASSERT_EQ(E_OK, firstRequest->SetRequestInformation(information.get()));
  ASSERT_EQ(E_OK, first->SetRequestTime(&kRequestTime));
  Time time = {};
  EXPECT_EQ(E_OK, second->GetRequestTime(&time)) << "one element, read through both documents";
  ASSERT_EQ(E_OK, first->AddExtension(NewExtension(kSkiOid, Hex("04 01 00")).get()));
  int32_t count = 0;
  information->GetExtensionCount(&count);
  EXPECT_EQ(1, count);
  // A request document is a valid object of the wrong kind here: the setter looks at what the
  // object is and refuses it, beyond checking for null.
  EXPECT_EQ(E_INVALID_ARG, firstRequest->SetRequestInformation(first.get())) << "not request information";

  Ref<IGeneralName> name;
  EXPECT_EQ(E_NOT_FOUND, firstRequest->GetTransactionIdentifier(name.out()));
}

TEST_F(DvcsDocuments, ResponseCertInfoFields) {
  Ref<IDVCSResponseDocument> doc = NewResponse();
  uint8_t digest[32];
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(0xC0 + i);
  int32_t isError = 0;
  // A new response has chosen neither alternative, so even asking which one it holds is E_ABSENT.
  // SelectCertInfo creates the certificate information that the setters below write to.
  EXPECT_EQ(E_ABSENT, doc->IsErrorNotice(&isError));
  EXPECT_EQ(E_ABSENT, doc->SetDigest(digest)) << "nothing selected";
  DocumentBytes(doc.get(), E_ABSENT);
  ASSERT_EQ(E_OK, doc->SelectCertInfo());
  ASSERT_EQ(E_OK, doc->IsErrorNotice(&isError));
  EXPECT_EQ(0, isError);

  ASSERT_EQ(E_OK, doc->SetDigest(digest));
  uint8_t read[32] = {};
  ASSERT_EQ(E_OK, doc->GetDigest(read));
  EXPECT_EQ(0, std::memcmp(digest, read, 32));
  uint8_t serial[20];
  for (int i = 0; i < 20; ++i) serial[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(E_OK, doc->SetSerialNumber(serial));
  uint8_t serialBack[20] = {};
  ASSERT_EQ(E_OK, doc->GetSerialNumber(serialBack));
  EXPECT_EQ(0, std::memcmp(serial, serialBack, 20));
  ASSERT_EQ(E_OK, doc->SetResponseTime(&kRequestTime));

  int32_t status = -1;
  uint32_t failInfo = 99;
  // Flags given along with status 0 are dropped, so 5 reads back as 0. With status 2 they are
  // kept: 24 hex sets bits 2 and 5.
  ASSERT_EQ(E_OK, doc->SetStatus(0, 5));
  ASSERT_EQ(E_OK, doc->GetStatus(&status, &failInfo));
  EXPECT_EQ(0, status);
  EXPECT_EQ(0u, failInfo) << "status 0 keeps no flags";
  ASSERT_EQ(E_OK, doc->SetStatus(2, 0x24));
  ASSERT_EQ(E_OK, doc->GetStatus(&status, &failInfo));
  EXPECT_EQ(0x24u, failInfo);

  ASSERT_EQ(E_OK, doc->AddCertStatus(2, 1u << 3));
  // The arguments are index, status and flags. This entry lands in front of the one added before,
  // and its 7 is dropped because the status is 0, which gives the expected pairs 0/0 and 2/8.
  ASSERT_EQ(E_OK, doc->InsertCertStatus(0, 0, 7));
  int32_t count = 0;
  ASSERT_EQ(E_OK, doc->GetCertCount(&count));
  EXPECT_EQ(2, count);
  struct Entry {
    int32_t status;
    uint32_t failInfo;
  } entries[] = {{0, 0}, {2, 8}};
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(E_OK, doc->GetCertStatus(i, &status, &failInfo));
    EXPECT_EQ(entries[i].status, status) << i;
    EXPECT_EQ(entries[i].failInfo, failInfo) << i;
  }
  // Indexes run from 0 to count - 1, so the index equal to the count is already out of range.
  EXPECT_EQ(E_INVALID_ARG, doc->GetCertStatus(2, &status, &failInfo));

  // No request information yet: the response does not encode.
  DocumentBytes(doc.get(), E_ABSENT);
  Ref<IDVCSRequestDocument> request = NewRequest();
  // Linking a request supplies the request information that was missing, so the same response now
  // encodes. The request needs no message for this, as its data is not part of the certificate
  // information.
  ASSERT_EQ(E_OK, doc->SetRequest(request.get()));
  Bytes der = DocumentBytes(doc.get());
  // Entries are sequences whose target is a status tagged [2]. Flag bit n becomes bit n of the BIT
  // STRING, counted from the most significant end: 1 << 3 turns into the byte 10 hex with four
  // unused bits, hence 03 02 04 10. The entry with status 0 has no BIT STRING at all.
  EXPECT_TRUE(Contains(der, Tlv(0xA3, Cat({Tlv(0x30, Hex("A2 03 02 01 00")), Tlv(0x30, Hex("A2 07 02 01 02 03 02 04 10"))}))))
      << ToHex(der);
  // Bits 2 and 5 are 20 and 04 hex when counted from the top, which is 24 hex again, with two
  // unused bits. The mask mirrors onto itself, so the bit order is proved by the entries above and
  // not by this line.
  EXPECT_TRUE(Contains(der, Hex("A0 07 02 01 02 03 02 02 24"))) << "dvStatus [0] IMPLICIT";

  Ref<IDVCSResponseDocument> back = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
  EXPECT_EQ(der, DocumentBytes(back.get()));
  ASSERT_EQ(E_OK, back->GetDigest(read));
  EXPECT_EQ(0, std::memcmp(digest, read, 32));

  ASSERT_EQ(E_OK, doc->RemoveCert(0));
  ASSERT_EQ(E_OK, doc->RemoveAllCerts());
  ASSERT_EQ(E_OK, doc->GetCertCount(&count));
  EXPECT_EQ(0, count);
  // Searching for the lone tag byte works because the test's own values avoid it: the digest runs
  // from C0 to DF and the serial from 01 to 14. An empty list must drop the component and not
  // leave an A3 00 behind.
  EXPECT_FALSE(Contains(DocumentBytes(doc.get()), Hex("A3"))) << "no certs component";
}

// The digest is measured before it is copied: one of another length reaches no caller buffer.
TEST_F(DvcsDocuments, ResponseDigestOfAnotherLengthIsRefused) {
  Ref<IDVCSResponseDocument> doc = NewResponse();
  ASSERT_EQ(E_OK, doc->SelectCertInfo());
  uint8_t digest[32] = {};
  ASSERT_EQ(E_OK, doc->SetDigest(digest));
  Ref<IDVCSCertInfo> info;
  // The document's SetDigest takes no length, so a digest of another size has to be planted
  // through the element interfaces underneath: response, certificate information, then its message
  // imprint. That imprint is the object the document reads.
  ASSERT_EQ(E_OK, doc.Query<IDVCSResponse>(IID_DVCS_RESPONSE)->GetCertInfo(info.out()));
  Ref<IDigestInfo> imprint;
  ASSERT_EQ(E_OK, info->GetMessageImprint(imprint.out()));
  // The lengths lie one below, one above and far above the 32 bytes that GetDigest delivers.
  for (uint32_t length : {31u, 33u, 200u}) {
    Bytes octets(length, 0x77);
    ASSERT_EQ(E_OK, imprint->SetDigest(octets.data(), length));
    uint8_t out[48];
    // The buffer is larger than a digest and filled with EE, while the planted octets are 77, so
    // even a partial copy before the refusal would leave a visible mark.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(E_BAD_VALUE, doc->GetDigest(out)) << length;
    for (uint8_t b : out) ASSERT_EQ(0xEE, b) << length;
  }
}

TEST_F(DvcsDocuments, ResponseErrorNotice) {
  Ref<IDVCSResponseDocument> doc = NewResponse();
  int32_t status = -1;
  uint32_t failInfo = 99;
  EXPECT_EQ(E_ABSENT, doc->GetErrorStatus(&status, &failInfo));
  // No select call is needed for an error notice: setting its status on an empty response chooses
  // that alternative.
  ASSERT_EQ(E_OK, doc->SetErrorStatus(2, 1u << 2));
  int32_t isError = 0;
  ASSERT_EQ(E_OK, doc->IsErrorNotice(&isError));
  EXPECT_EQ(1, isError);
  ASSERT_EQ(E_OK, doc->GetErrorStatus(&status, &failInfo));
  EXPECT_EQ(2, status);
  EXPECT_EQ(4u, failInfo);
  // The notice is tagged [0] IMPLICIT, so A0 replaces its SEQUENCE tag, and 30 07 is the status
  // inside it. Flag 1 << 2 is written as 03 02 05 20: bit 2 from the top is 20 hex, leaving five
  // unused bits.
  EXPECT_EQ(Hex("A0 09 30 07 02 01 02 03 02 05 20"), DocumentBytes(doc.get()));

  // Every operation on the certificate information answers E_NO_INTERFACE.
  uint8_t buffer[32] = {};
  Time time = {};
  int32_t count = 0;
  Ref<IDVCSRequestDocument> request;
  Ref<IExtensionDocument> extension;
  // The calls in a braced list run from left to right, and their codes are gathered so that one
  // loop can check them; the index printed on failure counts calls in this order, row by row.
  // E_NO_INTERFACE marks the other alternative being selected, as opposed to E_ABSENT when none
  // is.
  const uint32_t codes[] = {
      doc->GetDigest(buffer),          doc->SetDigest(buffer),
      doc->GetSerialNumber(buffer),    doc->SetSerialNumber(buffer),
      doc->GetResponseTime(&time),     doc->SetResponseTime(&time),
      doc->GetStatus(&status, nullptr), doc->SetStatus(0, 0),
      doc->GetCertCount(&count),       doc->GetCertStatus(0, &status, nullptr),
      doc->AddCertStatus(0, 0),        doc->InsertCertStatus(0, 0, 0),
      doc->RemoveCert(0),              doc->RemoveAllCerts(),
      doc->GetRequest(request.out()),  doc->SetRequest(NewRequest().get()),
      doc->GetExtensionCount(&count),  doc->GetExtension(0, extension.out()),
      doc->GetExtensionById(EXT_KEY_USAGE, extension.out()), doc->RemoveAllExtensions(),
  };
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) EXPECT_EQ(E_NO_INTERFACE, codes[i]) << i;

  ASSERT_EQ(E_OK, doc->SetErrorStatus(0, 9));
  ASSERT_EQ(E_OK, doc->GetErrorStatus(&status, &failInfo));
  EXPECT_EQ(0u, failInfo) << "status 0 keeps no flags";
  // The flags pointer is optional: a caller interested in the status alone may pass null.
  ASSERT_EQ(E_OK, doc->GetErrorStatus(&status, nullptr));
}

// Extensions added to the certificate information are extension documents, and written.
TEST_F(DvcsDocuments, ResponseExtensionsAreWritten) {
  Ref<IDVCSResponseDocument> doc = NewResponse();
  ASSERT_EQ(E_OK, doc->SelectCertInfo());
  // One array serves as digest and as serial number; its leading 1 followed by zeros makes a
  // positive number. No response time is set in this test, and the response still encodes.
  uint8_t octets[32] = {1};
  doc->SetDigest(octets);
  doc->SetSerialNumber(octets);
  doc->SetStatus(0, 0);
  ASSERT_EQ(E_OK, doc->SetRequest(NewRequest().get()));
  Bytes plain = DocumentBytes(doc.get());

  ASSERT_EQ(E_OK, doc->AddExtension(NewExtension(kSkiOid, Hex("04 02 0A 0B")).get()));
  Ref<IExtensionDocument> found;
  ASSERT_EQ(E_OK, doc->GetExtension(0, found.out()));
  ASSERT_EQ(E_OK, doc->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, found.out()));
  Bytes der = DocumentBytes(doc.get());
  // Here the list has no context tag, unlike the [4] of a request: a plain SEQUENCE of 13 bytes
  // holds one extension of 11, made of 5 for the OID and 6 for the value.
  Bytes list = Hex("30 0D 30 0B 06 03 55 1D 0E 04 04 04 02 0A 0B");
  // Stepping back from the end of der by the list's size is valid when der is at least that long,
  // so this has to abort the test and not merely report.
  ASSERT_GT(der.size(), list.size());
  EXPECT_EQ(list, Bytes(der.end() - list.size(), der.end())) << "the last component";

  Ref<IDVCSResponseDocument> back = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(back.get(), der));
  EXPECT_EQ(der, DocumentBytes(back.get()));
  ASSERT_EQ(E_OK, back->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, found.out()));
  Ref<IKeyIdentifier> ski;
  EXPECT_EQ(E_OK, found->GetTypedValue(ski.out_void()));
  ASSERT_EQ(E_OK, back->RemoveExtensionById(EXT_SUBJECT_KEY_IDENTIFIER));
  // Removing the last extension from the decoded copy must restore the bytes recorded before one
  // was added, so no empty list remains.
  EXPECT_EQ(plain, DocumentBytes(back.get()));
}

// A linked request document and the certificate information share one request information, and
// GetRequest hands out a document that reads that one.
TEST_F(DvcsDocuments, ResponseAndItsRequestShareTheRequestInformation) {
  Ref<IDVCSResponseDocument> doc = NewResponse();
  Ref<IDVCSRequestDocument> request = NewRequest(), got;
  EXPECT_EQ(E_ABSENT, doc->SetRequest(request.get())) << "nothing selected";
  ASSERT_EQ(E_OK, doc->SelectCertInfo());
  EXPECT_EQ(E_ABSENT, doc->GetRequest(got.out())) << "no request information yet";
  Ref<IGeneralNames> wrong(Create<IGeneralNames>(KEY_GENERAL_NAMES, IID_GENERAL_NAMES));
  // The refused object must not disturb the response: the real request is linked right after this
  // and works.
  EXPECT_EQ(E_INVALID_ARG, doc->SetRequest(wrong.get()));

  ASSERT_EQ(E_OK, doc->SetRequest(request.get()));
  ASSERT_EQ(E_OK, doc->GetRequest(got.out()));
  EXPECT_EQ(request.get(), got.get()) << "the linked document";
  // The time is set on the request after it was linked. It appears in the response's encoding
  // further down because both refer to one request information, where a copy taken at SetRequest
  // would miss it.
  ASSERT_EQ(E_OK, request->SetRequestTime(&kRequestTime));
  uint8_t octets[32] = {1};
  doc->SetDigest(octets);
  doc->SetSerialNumber(octets);
  doc->SetStatus(0, 0);
  Bytes der = DocumentBytes(doc.get());
  EXPECT_TRUE(Contains(der, Tlv(0x30, Cat({Hex("0A 01 02"), kRequestTimeTlv})))) << "the request's time, shared";

  // A decoded response: GetRequest gives the linked document the decoded request information,
  // and the document's own operations read it.
  Ref<IDVCSResponseDocument> other = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(other.get(), der)) << ToHex(der);
  Ref<IDVCSRequestDocument> fresh;
  ASSERT_EQ(E_OK, other->GetRequest(fresh.out()));
  Time time = {};
  ASSERT_EQ(E_OK, fresh->GetRequestTime(&time));
  EXPECT_TRUE(SameTime(kRequestTime, time));
  Ref<IDVCSCertInfo> info;
  ASSERT_EQ(E_OK, other.Query<IDVCSResponse>(IID_DVCS_RESPONSE)->GetCertInfo(info.out()));
  Ref<IDVCSRequestInformation> fromInfo, fromRequest;
  ASSERT_EQ(E_OK, info->GetRequestInformation(fromInfo.out()));
  ASSERT_EQ(E_OK, fresh.Query<IDVCSRequest>(IID_DVCS_REQUEST)->GetRequestInformation(fromRequest.out()));
  // Comparing the pointers shows that this is the same element and not an equal one; the write
  // below then confirms it from the response's side.
  EXPECT_EQ(fromInfo.get(), fromRequest.get());
  const Time later = {2026, 2, 0, 3, 4, 5, 6, 0};
  ASSERT_EQ(E_OK, fresh->SetRequestTime(&later));
  ASSERT_EQ(E_OK, fromInfo->GetRequestTime(&time));
  EXPECT_EQ(2026, time.year) << "the response sees what its request document set";
}

#ifndef _WIN32
using qvx_internal::RunCommand;

// The folder of the test binary, inside the build directory.
std::string BuildDir() {
  char exe[4096] = {};
  // readlink does not terminate the string, so the path is built from the returned count. If the
  // link cannot be read, ./x stands in and the folder becomes the current one.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./x");
  // Keeps the trailing slash, so callers append a bare file name: /b/tests/run becomes /b/tests/.
  return path.substr(0, path.rfind('/') + 1);
}

// A file that cannot be opened is skipped without a report.
void WriteFile(const std::string& path, const Bytes& contents) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

// A file that cannot be opened gives the same empty result as an empty file, so callers learn of
// it when they use the bytes. Reading goes in blocks of up to 4096 bytes until fread returns 0.
Bytes ReadFile(const std::string& path) {
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

// RFC 3029's types as pyasn1 classes (the module's IMPLICIT TAGS), with the components this
// library leaves out, so that what it writes is checked against the whole definition. "check"
// decodes a file, requires the same DER back and prints its fields; "make" writes one message
// of each type for the library to read.
const char kRfc3029Script[] = R"PY(
import sys
from pyasn1.type import univ, namedtype, tag, useful, char
from pyasn1.codec.der import decoder, encoder
from pyasn1_modules import rfc5280, rfc5652

def ctx(n):
    return tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n)

class PKIFreeText(univ.SequenceOf):
    componentType = char.UTF8String()

class PKIStatusInfo(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('status', univ.Integer()),
        namedtype.OptionalNamedType('statusString', PKIFreeText()),
        namedtype.OptionalNamedType('failInfo', univ.BitString()))

class ServiceType(univ.Enumerated):
    pass

class DVCSTime(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('genTime', useful.GeneralizedTime()),
        namedtype.NamedType('timeStampToken', rfc5652.ContentInfo()))

class DVCSRequestInformation(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.DefaultedNamedType('version', univ.Integer(1)),
        namedtype.NamedType('service', ServiceType()),
        namedtype.OptionalNamedType('nonce', univ.Integer()),
        namedtype.OptionalNamedType('requestTime', DVCSTime()),
        namedtype.OptionalNamedType('requester', rfc5280.GeneralNames().subtype(implicitTag=ctx(0))),
        namedtype.OptionalNamedType('requestPolicy', rfc5280.PolicyInformation().subtype(implicitTag=ctx(1))),
        namedtype.OptionalNamedType('dvcs', rfc5280.GeneralNames().subtype(implicitTag=ctx(2))),
        namedtype.OptionalNamedType('dataLocations', rfc5280.GeneralName().subtype(explicitTag=ctx(3))),
        namedtype.OptionalNamedType('extensions', rfc5280.Extensions().subtype(implicitTag=ctx(4))))

class DigestInfo(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('digestAlgorithm', rfc5280.AlgorithmIdentifier()),
        namedtype.NamedType('digest', univ.OctetString()))

# The certs alternative of Data is left out: its tag is that of messageImprint.
class Data(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('message', univ.OctetString()),
        namedtype.NamedType('messageImprint', DigestInfo()))

class CertEtcToken(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('certificate', rfc5280.Certificate().subtype(implicitTag=ctx(0))),
        namedtype.NamedType('pkistatus', PKIStatusInfo().subtype(implicitTag=ctx(2))),
        namedtype.NamedType('crl', rfc5280.CertificateList().subtype(implicitTag=ctx(4))),
        namedtype.NamedType('extension', rfc5280.Extension()))

class TargetEtcChain(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('target', CertEtcToken()),
        namedtype.OptionalNamedType('chain', univ.SequenceOf(componentType=CertEtcToken())))

class DVCSRequest(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('requestInformation', DVCSRequestInformation()),
        namedtype.NamedType('data', Data()),
        namedtype.OptionalNamedType('transactionIdentifier', rfc5280.GeneralName()))

class DVCSCertInfo(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.DefaultedNamedType('version', univ.Integer(1)),
        namedtype.NamedType('dvReqInfo', DVCSRequestInformation()),
        namedtype.NamedType('messageImprint', DigestInfo()),
        namedtype.NamedType('serialNumber', univ.Integer()),
        namedtype.NamedType('responseTime', DVCSTime()),
        namedtype.OptionalNamedType('dvStatus', PKIStatusInfo().subtype(implicitTag=ctx(0))),
        namedtype.OptionalNamedType('policy', rfc5280.PolicyInformation().subtype(implicitTag=ctx(1))),
        namedtype.OptionalNamedType('reqSignature', rfc5652.SignerInfos().subtype(implicitTag=ctx(2))),
        namedtype.OptionalNamedType('certs', univ.SequenceOf(componentType=TargetEtcChain()).subtype(implicitTag=ctx(3))),
        namedtype.OptionalNamedType('extensions', rfc5280.Extensions()))

class DVCSErrorNotice(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('transactionStatus', PKIStatusInfo()),
        namedtype.OptionalNamedType('transactionIdentifier', rfc5280.GeneralName()))

class DVCSResponse(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('dvCertInfo', DVCSCertInfo()),
        namedtype.NamedType('dvErrorNote', DVCSErrorNotice().subtype(implicitTag=ctx(0))))

def status(s):
    out = 'status=%d' % int(s['status'])
    if s['failInfo'].isValue:
        out += ' fail=' + s['failInfo'].asBinary()
    return out

def info(i):
    parts = ['service=%d' % int(i['service'])]
    if i['requestTime'].isValue:
        parts.append('time=' + str(i['requestTime']['genTime']))
    if i['extensions'].isValue:
        parts.append('ext=' + ','.join(str(e['extnID']) for e in i['extensions']))
    return ' '.join(parts)

def check(kind, path):
    data = open(path, 'rb').read()
    schema = DVCSRequest() if kind == 'request' else DVCSResponse()
    value, rest = decoder.decode(data, asn1Spec=schema)
    assert not rest and encoder.encode(value) == data, 'not the same DER'
    if kind == 'request':
        print('request', info(value['requestInformation']), 'message=' + bytes(value['data']['message']).hex())
        return
    if value.getName() == 'dvErrorNote':
        note = value['dvErrorNote']
        tid = note['transactionIdentifier']
        print('error', status(note['transactionStatus']), 'tid=' + (str(tid.getComponent()) if tid.isValue else '-'))
        return
    c = value['dvCertInfo']
    certs = [status(t['target']['pkistatus']) for t in c['certs']] if c['certs'].isValue else []
    exts = ','.join(str(e['extnID']) for e in c['extensions']) if c['extensions'].isValue else '-'
    print('certinfo', info(c['dvReqInfo']), 'alg=' + str(c['messageImprint']['digestAlgorithm']['algorithm']),
          'digest=' + bytes(c['messageImprint']['digest']).hex(), 'serial=%x' % int(c['serialNumber']),
          'at=' + str(c['responseTime']['genTime']), status(c['dvStatus']), 'certs=' + ';'.join(certs), 'ext=' + exts)

def make(folder):
    ski = rfc5280.Extension()
    ski['extnID'] = univ.ObjectIdentifier('2.5.29.14')
    ski['extnValue'] = univ.OctetString(bytes.fromhex('04020a0b'))
    uri = rfc5280.GeneralName()
    uri['uniformResourceIdentifier'] = 'http://dvcs.example/t/1'

    request = DVCSRequest()
    ri = request['requestInformation']
    ri['service'] = 1
    ri['requestTime']['genTime'] = useful.GeneralizedTime('20250102030405Z')
    ri['extensions'].append(ski)
    request['data']['message'] = univ.OctetString(b'signed data')
    request['transactionIdentifier'] = uri
    open(folder + '/dvcs_pyasn1_request.der', 'wb').write(encoder.encode(request))

    response = DVCSResponse()
    c = response['dvCertInfo']
    c['dvReqInfo']['service'] = 2
    c['messageImprint']['digestAlgorithm']['algorithm'] = univ.ObjectIdentifier('1.2.804.2.1.1.1.1.2.1')
    c['messageImprint']['digest'] = univ.OctetString(bytes(range(32)))
    c['serialNumber'] = 0x0102030405060708090a0b0c0d0e0f1011121314
    c['responseTime']['genTime'] = useful.GeneralizedTime('20250601102030Z')
    c['dvStatus']['status'] = 1
    for s, bits in ((0, None), (2, "'0001'B")):
        entry = TargetEtcChain()
        entry['target']['pkistatus']['status'] = s
        if bits:
            entry['target']['pkistatus']['failInfo'] = univ.BitString(bits)
        c['certs'].append(entry)
    c['extensions'].append(ski)
    open(folder + '/dvcs_pyasn1_certinfo.der', 'wb').write(encoder.encode(response))

    error = DVCSResponse()
    note = error['dvErrorNote']
    note['transactionStatus']['status'] = 2
    note['transactionStatus']['failInfo'] = univ.BitString("'01'B")
    note['transactionIdentifier'] = uri
    open(folder + '/dvcs_pyasn1_error.der', 'wb').write(encoder.encode(error))

if sys.argv[1] == 'check':
    check(sys.argv[2], sys.argv[3])
else:
    make(sys.argv[2])
)PY";

// Adds an independent reader and writer to the document fixture. SetUp probes for the Python
// modules and writes the script to the build directory; the tests look at available_ first and
// skip when the probe failed, so a machine without the modules does not report failures.
class DvcsOracle : public DvcsDocuments {
 protected:
  void SetUp() override {
    DvcsDocuments::SetUp();
    int status = 0;
    // Importing rfc5652 tests the interpreter, pyasn1 and the modules package in one go; a missing
    // piece gives a non-zero exit status.
    RunCommand("/usr/bin/python3 -c 'import pyasn1_modules.rfc5652'", &status);
    available_ = status == 0;
    script_ = BuildDir() + "dvcs_rfc3029.py";
    // The size of the array includes the terminating zero, which must not end up in the Python
    // source.
    WriteFile(script_, Bytes(kRfc3029Script, kRfc3029Script + sizeof kRfc3029Script - 1));
  }
  // Hands the DER to the script through a file and returns the line it prints. The script exits
  // with an error if bytes are left over or if its own encoding differs, so a zero status already
  // vouches for the DER. A kind other than "request" is decoded as a response.
  std::string Check(const char* kind, const Bytes& der, const std::string& name) {
    std::string path = BuildDir() + name;
    WriteFile(path, der);
    int status = 0;
    std::string out = RunCommand("/usr/bin/python3 " + script_ + " check " + kind + " " + path, &status);
    EXPECT_EQ(0, status) << out;
    return out;
  }
  bool available_ = false;
  std::string script_;
};

TEST_F(DvcsOracle, Rfc3029ModuleReadsWhatTheDocumentsWrite) {
  if (!available_) GTEST_SKIP() << "pyasn1-modules is not installed for /usr/bin/python3";
  Ref<IDVCSRequestDocument> request = NewRequest();
  Bytes m = Hex("CA FE");
  Blob blob = {2, m.data()};
  request->SetMessage(&blob);
  request->SetRequestTime(&kRequestTime);
  request->AddExtension(NewExtension(kSkiOid, Hex("04 01 00")).get());
  // The ending newline comes from Python's print and belongs to the comparison. The message is
  // printed as lower-case hex.
  EXPECT_EQ("request service=2 time=20250102030405Z ext=2.5.29.14 message=cafe\n",
            Check("request", DocumentBytes(request.get()), "dvcs_request.der"));

  Ref<IDVCSResponseDocument> response = NewResponse();
  response->SelectCertInfo();
  uint8_t digest[32];
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i);
  response->SetDigest(digest);
  // The leading 00 keeps 9A from being read as a sign bit. The script prints the number without
  // leading zeros, so the expected text starts at 9a and has 38 digits for the remaining 19 bytes.
  uint8_t serial[20] = {0x00, 0x9A};
  serial[19] = 0x01;
  response->SetSerialNumber(serial);
  const Time at = {2025, 6, 0, 1, 10, 20, 30, 0};
  response->SetResponseTime(&at);
  // The script prints flags as a bit string without trailing zeros: 1 << 4 reads 00001, and the
  // entry's 1 << 3 below reads 0001.
  response->SetStatus(2, 1u << 4);
  response->AddCertStatus(0, 0);
  response->AddCertStatus(2, 1u << 3);
  response->AddExtension(NewExtension("1.2.3.4", Hex("05 00")).get());
  // Linked last, after the other fields are filled, and the printed line still carries the
  // request's service, time and extension next to the response's own extension 1.2.3.4.
  response->SetRequest(request.get());
  EXPECT_EQ("certinfo service=2 time=20250102030405Z ext=2.5.29.14 alg=1.2.804.2.1.1.1.1.2.1 "
            "digest=000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f "
            "serial=9a000000000000000000000000000000000001 at=20250601102030Z status=2 fail=00001 "
            "certs=status=0;status=2 fail=0001 ext=1.2.3.4\n",
            Check("response", DocumentBytes(response.get()), "dvcs_certinfo.der"));

  Ref<IDVCSResponseDocument> error = NewResponse();
  // Bit 1 prints as 01. No transaction identifier was set, for which the script prints a dash.
  error->SetErrorStatus(2, 1u << 1);
  EXPECT_EQ("error status=2 fail=01 tid=-\n", Check("response", DocumentBytes(error.get()), "dvcs_error.der"));
}

TEST_F(DvcsOracle, DocumentsReadWhatTheRfc3029ModuleWrites) {
  if (!available_) GTEST_SKIP() << "pyasn1-modules is not installed for /usr/bin/python3";
  int status = 0;
  // One run writes the three files read below. The expected values in the rest of this test repeat
  // the constants in the script's make function, so the two must be changed together.
  std::string out = RunCommand("/usr/bin/python3 " + script_ + " make " + BuildDir(), &status);
  ASSERT_EQ(0, status) << out;

  Bytes der = ReadFile(BuildDir() + "dvcs_pyasn1_request.der");
  Ref<IDVCSRequestDocument> request = NewRequest();
  ASSERT_EQ(E_OK, LoadDocument(request.get(), der));
  // Writing the request back must reproduce the foreign bytes, including the transaction
  // identifier, which the document itself does not expose and which is read through the request
  // interface below.
  EXPECT_EQ(der, DocumentBytes(request.get()));
  Bytes text = Message(request.get(), module_);
  EXPECT_EQ("signed data", std::string(text.begin(), text.end()));
  Time time = {};
  ASSERT_EQ(E_OK, request->GetRequestTime(&time));
  EXPECT_TRUE(SameTime(kRequestTime, time));
  Ref<IExtensionDocument> ski;
  EXPECT_EQ(E_OK, request->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, ski.out()));
  Ref<IGeneralName> tid;
  ASSERT_EQ(E_OK, request.Query<IDVCSRequest>(IID_DVCS_REQUEST)->GetTransactionIdentifier(tid.out()));
  int32_t kind = 0;
  // GetName takes no buffer size, so the array must be large enough for the name: the script's URI
  // has 23 characters plus the terminator.
  char16_t name[64] = {};
  ASSERT_EQ(E_OK, tid->GetName(&kind, name));
  EXPECT_EQ(GENERAL_NAME_URI, kind);
  EXPECT_EQ(std::u16string(u"http://dvcs.example/t/1"), std::u16string(name));
  Ref<IDVCSRequestInformation> information;
  ASSERT_EQ(E_OK, request.Query<IDVCSRequest>(IID_DVCS_REQUEST)->GetRequestInformation(information.out()));
  int32_t service = 0;
  information->GetService(&service);
  // The script wrote service 1, which differs from the 2 of a new request, so this value must come
  // from decoding.
  EXPECT_EQ(DVCS_SERVICE_CPD, service);

  der = ReadFile(BuildDir() + "dvcs_pyasn1_certinfo.der");
  Ref<IDVCSResponseDocument> response = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(response.get(), der));
  EXPECT_EQ(der, DocumentBytes(response.get()));
  uint8_t digest[32] = {};
  ASSERT_EQ(E_OK, response->GetDigest(digest));
  // The digest is the bytes 0 to 31 and the serial 01 to 14 hex; checking the ends reveals a
  // shifted or reversed copy.
  EXPECT_EQ(31, digest[31]);
  uint8_t serial[20] = {};
  ASSERT_EQ(E_OK, response->GetSerialNumber(serial));
  EXPECT_EQ(0x01, serial[0]);
  EXPECT_EQ(0x14, serial[19]);
  int32_t value = -1;
  uint32_t failInfo = 99;
  ASSERT_EQ(E_OK, response->GetStatus(&value, &failInfo));
  EXPECT_EQ(1, value);
  // The script gave status 1 without flags. The result must be 0, so the 99 placed there
  // beforehand shows that the call does write the value.
  EXPECT_EQ(0u, failInfo);
  int32_t count = 0;
  ASSERT_EQ(E_OK, response->GetCertCount(&count));
  ASSERT_EQ(2, count);
  ASSERT_EQ(E_OK, response->GetCertStatus(1, &value, &failInfo));
  EXPECT_EQ(2, value);
  // The bit string 0001 has bit 3 set, which comes back as 1 << 3 = 8. The error notice below
  // works the same way: 01 gives 2.
  EXPECT_EQ(8u, failInfo);
  EXPECT_EQ(E_OK, response->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, ski.out()));

  der = ReadFile(BuildDir() + "dvcs_pyasn1_error.der");
  Ref<IDVCSResponseDocument> error = NewResponse();
  ASSERT_EQ(E_OK, LoadDocument(error.get(), der));
  EXPECT_EQ(der, DocumentBytes(error.get()));
  ASSERT_EQ(E_OK, error->GetErrorStatus(&value, &failInfo));
  EXPECT_EQ(2, value);
  EXPECT_EQ(2u, failInfo);
  Ref<IDVCSErrorNotice> notice;
  ASSERT_EQ(E_OK, error.Query<IDVCSResponse>(IID_DVCS_RESPONSE)->GetErrorNotice(notice.out()));
  // Unlike the notice built in the other test, this one carries an identifier, so the optional
  // field is covered both missing and present.
  EXPECT_EQ(E_OK, notice->GetTransactionIdentifier(tid.out()));
}
#endif

}  // namespace

// The basic response of the national status response as a structure: extension search past
// unregistered extensions, absent components, and decoding beside a certificate a caller shares.
#include <gtest/gtest.h>

#include "documents/certificate_document.h"
#include "status/national_status.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "x509/extension.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Exercises a BasicStatusResponse both through its queried interface and through the concrete
// class. One test fills the extension list and looks entries up by OID, by registry id and by
// index; another asks for parts that were not set, or were set and removed. The last builds a
// response around a decoded certificate, encodes it and decodes it into a second response that
// already holds a caller's certificate. Objects are kept in Ref holders, so they are released when
// each test ends.
class NationalStatusStructure : public LiveCountTest {};

// The structure is zeroed first, so fields not set here, such as any below the hour, are zero.
Time SomeTime() {
  Time t = {};
  t.year = 2026;
  t.month = 5;
  t.day = 6;
  t.hour = 7;
  return t;
}

TEST_F(NationalStatusStructure, FindExtensionComparesTheExtnId) {
  Ref<IElement> element(New<BasicStatusResponse>());
  Ref<IBasicStatusResponse> basic = Query<IBasicStatusResponse>(element.get(), IID_BASIC_STATUS_RESPONSE);
  Ref<IElement> unknown(New<ExtensionDocument>());
  ASSERT_EQ(E_OK, Query<IExtension>(unknown.get(), IID_EXTENSION)->SetExtnId("1.2.3.4"));
  ASSERT_EQ(E_OK, basic->AddExtension(unknown.get()));
  Time t = SomeTime();
  ASSERT_EQ(E_OK, basic->SetTimeExtension(&t));

  int32_t index = -1;
  EXPECT_EQ(E_OK, basic->FindExtension("1.3.6.1.4.1.99999.1.1.3.6", &index)) << "past an unregistered extension";
  EXPECT_EQ(1, index);
  EXPECT_EQ(E_OK, basic->FindExtension("1.2.3.4", &index));
  EXPECT_EQ(0, index);
  // Differs from the stored OID in the last arc alone, so the lookup has to compare the whole
  // identifier.
  EXPECT_EQ(E_NOT_FOUND, basic->FindExtension("1.2.3.5", &index));
  EXPECT_EQ(E_OK, basic->FindExtensionById(EXT_TIME, &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(E_INVALID_ARG, basic->FindExtensionById(0xFFFF, &index)) << "no such registry id";
  Ref<IExtensionDocument> found;
  EXPECT_EQ(E_OK, basic->GetExtensionByType("1.3.6.1.4.1.99999.1.1.3.6", found.out()));
  EXPECT_EQ(E_OK, basic->RemoveExtensionByType("1.2.3.4"));
  int32_t count = -1;
  EXPECT_EQ(E_OK, basic->GetExtensionCount(&count));
  // Two entries less the one removed by OID leaves the time extension.
  EXPECT_EQ(1, count);
}

TEST_F(NationalStatusStructure, AbsentComponentsAnswerNotFound) {
  Ref<IElement> element(New<BasicStatusResponse>());
  Ref<IBasicStatusResponse> basic = Query<IBasicStatusResponse>(element.get(), IID_BASIC_STATUS_RESPONSE);
  Ref<ICertificateDocument> certificate;
  Time time = {};
  int32_t reason = -1, has = -1;
  EXPECT_EQ(E_NOT_FOUND, basic->GetCertificate(certificate.out()));
  EXPECT_EQ(E_NOT_FOUND, basic->GetRevocation(&time, &reason));
  // The failed call left the starting value in place, so a caller's variable is not changed on
  // E_NOT_FOUND.
  EXPECT_EQ(-1, reason);

  // A valid element of the wrong class: the setter has to check what it is given before it marks
  // the component present.
  Ref<IElement> notCertificate(New<ExtensionDocument>());
  EXPECT_EQ(E_INVALID_ARG, basic->SetCertificate(notCertificate.get()));
  EXPECT_EQ(E_OK, basic->HasCertificate(&has));
  EXPECT_EQ(0, has) << "a refused certificate is not marked present";

  Time revoked = SomeTime();
  ASSERT_EQ(E_OK, basic->SetRevocation(&revoked, 4));
  ASSERT_EQ(E_OK, basic->RemoveRevocation());
  EXPECT_EQ(E_NOT_FOUND, basic->GetRevocation(&time, &reason)) << "removed";
}

// A decode reads its own certificate: the one a caller set is not overwritten.
TEST_F(NationalStatusStructure, DecodeLeavesSharedCertificate) {
  bool found = false;
  Bytes der = ReadSharedFile("fixtures/real/certs/diia-test-sign.der", &found);
  ASSERT_TRUE(found);
  Ref<IElement> other(New<CertificateDocument>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, other->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  Ref<IElement> source(New<BasicStatusResponse>());
  BasicStatusResponse& written = *static_cast<BasicStatusResponse*>(source.get());
  ASSERT_EQ(E_OK, written.SetCertificate(other.get()));
  ASSERT_EQ(E_OK, written.SetSignatureAlgorithmOid(signing::kUnsignedOid));
  Bytes encoded = Encoded(source.get());

  // An empty certificate is placed in the target before the decode. If the decode filled the
  // object already held, the change would show through this reference.
  Ref<IElement> mine(New<CertificateDocument>());
  Ref<IElement> target(New<BasicStatusResponse>());
  BasicStatusResponse& read = *static_cast<BasicStatusResponse*>(target.get());
  ASSERT_EQ(E_OK, read.SetCertificate(mine.get()));
  ASSERT_EQ(E_OK, target->Decode(encoded.data(), static_cast<uint32_t>(encoded.size()), &consumed));
  // Both buffers start with the same filler, so octets that GetSerialNumber might leave alone
  // compare equal, while the zeros expected from the empty certificate must really have been
  // written.
  Bytes serial(20, 0xEE), expected(20, 0xEE);
  ASSERT_EQ(E_OK, Query<ICertificateDocument>(other.get(), IID_CERTIFICATE_DOCUMENT)->GetSerialNumber(expected.data()));
  ASSERT_EQ(E_OK, Query<ICertificateDocument>(mine.get(), IID_CERTIFICATE_DOCUMENT)->GetSerialNumber(serial.data()));
  EXPECT_EQ(Bytes(20, 0), serial) << "the caller's certificate is still the empty one it was";
  Ref<ICertificateDocument> got;
  ASSERT_EQ(E_OK, read.GetCertificate(got.out()));
  ASSERT_EQ(E_OK, got->GetSerialNumber(serial.data()));
  // The response now holds a different certificate object, the one its decode read, with the
  // serial of the source.
  EXPECT_EQ(expected, serial);
  EXPECT_EQ(encoded, Encoded(target.get()));
}

}  // namespace

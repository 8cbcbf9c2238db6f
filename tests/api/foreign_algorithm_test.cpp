// Documents signed with international algorithms: the national PKI carries certificates and
// lists signed with ECDSA or RSA, whose keys and signatures are plain BIT STRINGs. They decode,
// re-encode byte for byte and answer every field that does not need the national form; the
// national operations refuse them by their algorithm without asking the host.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// Takes one certificate and one revocation list with foreign signature algorithms through load,
// re-encoding, field reads and a refused verification. Each test installs the counting host first,
// compares the loaded octets with what the document writes back, reads fields, then tries the
// national operations and checks that the host's counters stayed at zero. The certificate is a
// shared fixture; the list is made on the spot by the openssl tool, so that test is built only off
// Windows. Pointers the module hands out are released by hand before a test ends.
class ForeignAlgorithmTest : public ModuleTest {
 protected:
  // Calls get twice: a null buffer yields the length, then a buffer of length + 1 is filled.
  // Cutting at the first NUL gives the same text whether or not the length counts the terminator.
  template <class Get>
  static std::u16string Text(Get get) {
    int32_t length = 0;
    EXPECT_EQ(E_OK, get(nullptr, &length));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    EXPECT_EQ(E_OK, get(&text[0], &length));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  TestHost host_;
  TestKey key_;
};

TEST_F(ForeignAlgorithmTest, EcdsaCertificateReadsAndRoundTrips) {
  Bytes file = ReadShared("fixtures/real/certs/justice-ca-ecdsa.der");
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  ICertificateDocument* doc = Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
  ASSERT_EQ(E_OK, LoadDocument(doc, file));
  EXPECT_EQ(ToHex(file), ToHex(DocumentBytes(doc)));

  EXPECT_FALSE(Text([&](char16_t* out, int32_t* n) { return doc->GetSubject(out, n); }).empty());
  EXPECT_FALSE(Text([&](char16_t* out, int32_t* n) { return doc->GetIssuer(out, n); }).empty());
  Time notBefore = {}, notAfter = {};
  EXPECT_EQ(E_OK, doc->GetValidity(&notBefore, &notAfter));
  EXPECT_GE(notBefore.year, 2000);
  EXPECT_LT(notBefore.year, notAfter.year);
  // The buffer starts as zeros, so a non-zero octet must have come from the call.
  uint8_t serial[20] = {};
  EXPECT_EQ(E_OK, doc->GetSerialNumber(serial));
  EXPECT_NE(Bytes(20, 0), Bytes(serial, serial + 20));
  int32_t extensions = 0;
  EXPECT_EQ(E_OK, doc->GetExtensionCount(&extensions));
  EXPECT_GT(extensions, 0);
  IKeyIdentifier* keyId = nullptr;
  ASSERT_EQ(E_OK, doc->GetSubjectKeyIdentifier(&keyId));
  keyId->Release();

  // The plain bits are there for a host that checks the signature itself.
  ICertificate* view = nullptr;
  ASSERT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&view)));
  uint32_t bits = 0;
  EXPECT_EQ(E_OK, view->GetPublicKey(nullptr, &bits));
  EXPECT_GT(bits, 0u);
  EXPECT_EQ(E_OK, view->GetSignature(nullptr, &bits));
  EXPECT_GT(bits, 0u);
  view->Release();

  uint8_t key[76];
  uint32_t keyBits = 0;
  IDstu4145Params* params = nullptr;
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(key, &keyBits, &params));
  // A refused call hands out no parameters object, so there is nothing to release here.
  EXPECT_EQ(nullptr, params);
  uint8_t publicRecord[76] = {};
  EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(0, host_.digestCalls + host_.verifyCalls);
  EXPECT_EQ(0, key_.recordCalls);
  doc->Release();
}

#ifndef _WIN32
// A CA's RSA-signed list with one entry, made by OpenSSL in a folder of the build.
Bytes RsaSignedList() {
  int status = 0;
  std::string dir = qvx_internal::RunCommand("mktemp -d \"${TMPDIR:-/tmp}/qvx-rsa-XXXXXX\"", &status);
  if (status != 0) return {};
  while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
  // The steps are joined with &&, so the first failure ends the chain with a non-zero status. The
  // user certificate gets serial 4660, which the caller looks up. openssl ca wants index.txt to
  // exist even when empty, and -nodes avoids a passphrase prompt.
  std::string script =
      "cd '" + dir + "' && : >index.txt && echo 01 >crlnumber && "
      "printf '[ca]\\ndefault_ca=d\\n[d]\\ndatabase=index.txt\\ncrlnumber=crlnumber\\ndefault_md=sha256\\n"
      "default_crl_days=30\\n' >ca.cnf && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -subj /CN=RSA-CA -days 30 && "
      "openssl req -x509 -newkey rsa:2048 -nodes -keyout u.key -out u.pem -subj /CN=user -days 30 -set_serial 4660 && "
      "openssl ca -config ca.cnf -keyfile ca.key -cert ca.pem -revoke u.pem -crl_reason keyCompromise && "
      "openssl ca -config ca.cnf -keyfile ca.key -cert ca.pem -gencrl -out crl.pem && "
      "openssl crl -in crl.pem -outform DER -out crl.der";
  qvx_internal::RunCommand(script, &status);
  Bytes der;
  // The list must be read before the folder goes, and status tested before the removal below
  // overwrites it.
  if (status == 0) der = qvx_internal::ReadFileOctets(dir + "/crl.der");
  qvx_internal::RunCommand("rm -rf '" + dir + "'", &status);
  return der;
}

TEST_F(ForeignAlgorithmTest, RsaSignedListReadsAndRoundTrips) {
  Bytes der = RsaSignedList();
  ASSERT_FALSE(der.empty()) << "openssl could not make the list";
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  ICertificateListDocument* doc = Create<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  ASSERT_EQ(E_OK, LoadDocument(doc, der));
  EXPECT_EQ(ToHex(der), ToHex(DocumentBytes(doc)));
  EXPECT_EQ(u"CN=RSA-CA", Text([&](char16_t* out, int32_t* n) { return doc->GetIssuer(out, n); }));
  int32_t count = 0;
  EXPECT_EQ(E_OK, doc->GetRevokedCount(&count));
  EXPECT_EQ(1, count);
  // Serial 4660 is 0x1234, right-aligned in 20 octets: 18 zeros, then 12 34.
  Bytes serial(20, 0);
  serial[18] = 0x12;
  serial[19] = 0x34;
  // Starts at -1 because the expected index is 0, which an untouched zero would imitate.
  int32_t index = -1;
  EXPECT_EQ(E_OK, doc->FindRevokedIndex(serial.data(), &index));
  EXPECT_EQ(0, index);
  ICRLNumber* number = nullptr;
  EXPECT_EQ(E_OK, doc->GetCrlNumber(&number));
  // The check above does not end the test when it fails, so the pointer may still be null.
  if (number != nullptr) number->Release();
  uint8_t publicRecord[76] = {};
  EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(0, host_.digestCalls + host_.verifyCalls);
  doc->Release();
}
#endif

}  // namespace

// The DER the value classes write, read back by an independent decoder: pyasn1-modules'
// RFC 5280 types, and pyasn1 definitions of the national forms, each decoded without
// remainder and re-encoded to the same octets.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstring>
#include <string>
#include <vector>

#include "module/module.h"
#include "values/registered_values.h"
#include "support/internal.h"
#include "support/shared_files.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Has Python's pyasn1 confirm the DER that the extension value classes produce. The test fills one
// element after another and stores it with the name of the type the checker should use. It then
// writes lines of type name and hex to a data file, writes the embedded script to a second file,
// and runs the script over the data. The test passes when the script reports ok for as many lines
// as there are values and prints no failure.
class ValuesOracle : public LiveCountTest {
 protected:
  void SetUp() override {
    // The module is initialized before the base fixture starts, so what it creates for itself is
    // already there when the live count begins.
    ASSERT_EQ(E_OK, ModuleInitialize());
    LiveCountTest::SetUp();
  }
  void TearDown() override {
    // The reverse of SetUp: the base fixture finishes while the module is still up, so releasing
    // the module's own objects does not disturb the count.
    LiveCountTest::TearDown();
    ModuleFinalize();
  }
};

// Decodes each line "type hex" with the named type and prints "ok type" or why not.
const char* kChecker = R"(
import sys
from pyasn1.codec.der import decoder, encoder
from pyasn1.type import univ, useful, namedtype, tag
from pyasn1_modules import rfc5280

class KeyUsagePeriod(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('notBefore', useful.GeneralizedTime().subtype(
            explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 0))),
        namedtype.NamedType('notAfter', useful.GeneralizedTime().subtype(
            explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 1))))

class QCStatement(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('statementId', univ.ObjectIdentifier()),
        namedtype.OptionalNamedType('statementInfo', univ.Any()))

class QCStatements(univ.SequenceOf):
    componentType = QCStatement()

class CertificateReference(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('issuer', rfc5280.Name()),
        namedtype.NamedType('serialNumber', univ.Integer()))

types = {
    'BasicConstraints': rfc5280.BasicConstraints, 'KeyUsage': rfc5280.KeyUsage,
    'ExtKeyUsageSyntax': rfc5280.ExtKeyUsageSyntax,
    'AuthorityKeyIdentifier': rfc5280.AuthorityKeyIdentifier,
    'SubjectKeyIdentifier': rfc5280.SubjectKeyIdentifier,
    'CertificatePolicies': rfc5280.CertificatePolicies, 'CRLNumber': rfc5280.CRLNumber,
    'CRLReason': rfc5280.CRLReason, 'InvalidityDate': rfc5280.InvalidityDate,
    'CRLDistributionPoints': rfc5280.CRLDistributionPoints,
    'AuthorityInfoAccessSyntax': rfc5280.AuthorityInfoAccessSyntax,
    'SubjectDirectoryAttributes': rfc5280.SubjectDirectoryAttributes,
    'KeyUsagePeriod': KeyUsagePeriod, 'QCStatements': QCStatements,
    'CertificateReference': CertificateReference, 'ObjectIdentifier': univ.ObjectIdentifier,
    'BitString': univ.BitString, 'OctetString': univ.OctetString,
    'GeneralizedTime': useful.GeneralizedTime,
}
for line in open(sys.argv[1]):
    name, _, text = line.strip().partition(' ')
    data = bytes.fromhex(text)
    try:
        value, rest = decoder.decode(data, asn1Spec=types[name]())
        if rest:
            print('FAIL', name, 'octets left over')
        elif encoder.encode(value) != data:
            print('FAIL', name, 're-encoded as', encoder.encode(value).hex())
        else:
            print('ok', name)
    except Exception as e:
        print('FAIL', name, type(e).__name__, e)
)";

// Puts a new object into element, dropping what it held, and returns the requested interface on
// it. Callers may use the result as a temporary: the object lives on through element after the
// returned reference is gone.
template <class I>
Ref<I> Make(CreatorFn creator, uint32_t iid, Ref<IElement>* element) {
  element->reset(creator());
  return Query<I>(element->get(), iid);
}

TEST_F(ValuesOracle, Pyasn1ReadsWhatTheValuesWrite) {
  int status = 0;
  // A trial import comes first, so a machine without the Python package skips the test instead of
  // failing it.
  RunCommand("/usr/bin/python3 -c 'import pyasn1_modules.rfc5280'", &status);
  if (status != 0) GTEST_SKIP() << "pyasn1-modules is not installed for /usr/bin/python3";

  std::vector<std::pair<std::string, Ref<IElement>>> values;
  // The element is moved into the list, so e must be filled again by Make before it is used for
  // the next value. The name has to be a key of the script's types table.
  auto add = [&](const char* type, Ref<IElement>& e) { values.emplace_back(type, std::move(e)); };
  Ref<IElement> e;

  Make<IBasicConstraints>(&Create<BasicConstraints>, IID_BASIC_CONSTRAINTS, &e)->SetCA(1);
  // The interface Make returned ended with the previous statement, so it is queried again from the
  // element.
  Query<IBasicConstraints>(e.get(), IID_BASIC_CONSTRAINTS)->SetPathLength(3);
  add("BasicConstraints", e);
  // cA is FALSE by default and DER leaves defaults out. If it were written, the checker's own
  // encoding would come out shorter and the comparison would fail.
  Make<IBasicConstraints>(&Create<BasicConstraints>, IID_BASIC_CONSTRAINTS, &e)->SetCA(0);
  add("BasicConstraints", e);
  Make<IKeyUsage>(&Create<KeyUsage>, IID_KEY_USAGE, &e)->SetUsage(0x61);
  add("KeyUsage", e);
  // 0x180 has a bit above the low eight, which 0x61 does not, so the two values cover usage bits
  // on both sides of that limit.
  Make<IKeyUsage>(&Create<KeyUsage>, IID_KEY_USAGE, &e)->SetUsage(0x180);
  add("KeyUsage", e);
  {
    Ref<IExtKeyUsage> k = Make<IExtKeyUsage>(&Create<ExtKeyUsageSyntax>, IID_EXT_KEY_USAGE, &e);
    k->AddPurpose("1.3.6.1.5.5.7.3.8");
    k->AddPurpose("1.2.804.2.1.1.1.3.9");
    add("ExtKeyUsageSyntax", e);
  }
  uint8_t id[32];
  // The products run from 0 to 31 * 7 = 217, so they fit an octet and are all different; a lost or
  // misplaced octet would be visible.
  for (int i = 0; i < 32; ++i) id[i] = static_cast<uint8_t>(i * 7);
  Make<IKeyIdentifier>(&Create<AuthorityKeyIdentifier>, IID_KEY_IDENTIFIER, &e)->SetKeyIdentifier(id);
  add("AuthorityKeyIdentifier", e);
  Make<IKeyIdentifier>(&Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER, &e)->SetKeyIdentifier(id);
  add("SubjectKeyIdentifier", e);
  // The third field is the day of the week, left at 0 because it is not encoded; the times are
  // 22:00:00 on 2 November of 2016 and 2018.
  Time from = {2016, 11, 0, 2, 22, 0, 0, 0}, to = {2018, 11, 0, 2, 22, 0, 0, 0};
  Make<IPrivateKeyUsagePeriod>(&Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD, &e)->SetPeriod(&from, &to);
  add("KeyUsagePeriod", e);
  {
    Ref<ICertificatePolicies> p = Make<ICertificatePolicies>(&Create<CertificatePolicies>, IID_CERTIFICATE_POLICIES, &e);
    p->AddPolicy("1.2.804.2.1.1.1.2.2");
    p->AddPolicy("2.5.29.32.0");
    add("CertificatePolicies", e);
  }
  Make<IQCStatements>(&Create<QCStatements>, IID_QC_STATEMENTS, &e)->SetQualified();
  add("QCStatements", e);
  uint8_t number[20] = {};
  // Both end octets are nonzero, so no octet can be trimmed as padding, and 7F leaves the top bit
  // clear, so the INTEGER is positive without an added zero octet.
  number[0] = 0x7F;
  number[19] = 0x01;
  Make<ICRLNumber>(&Create<CRLNumber>, IID_CRL_NUMBER, &e)->SetNumber(number);
  add("CRLNumber", e);
  Make<ICRLReason>(&Create<CRLReason>, IID_CRL_REASON, &e)->SetReason(6);
  add("CRLReason", e);
  Make<IInvalidityDate>(&Create<InvalidityDate>, IID_INVALIDITY_DATE, &e)->SetDate(&from);
  add("InvalidityDate", e);
  {
    Ref<ICRLDistributionPoints> d = Make<ICRLDistributionPoints>(&Create<CRLDistributionPoints>, IID_CRL_DISTRIBUTION_POINTS, &e);
    // An http and an ldap address go in together, so the list is tested with more than one entry
    // and more than one scheme.
    d->AddUrl("http://czo.gov.ua/download/crls/CZO-2020-Full.crl");
    d->AddUrl("ldap://ca.example.ua/cn=crl");
    add("CRLDistributionPoints", e);
  }
  {
    Ref<IInfoAccess> a = Make<IInfoAccess>(&Create<InfoAccessSyntax>, IID_INFO_ACCESS, &e);
    a->AddAccess(u"http://czo.gov.ua/services/ocsp/", "1.3.6.1.5.5.7.48.1");
    a->AddAccess(u"http://czo.gov.ua/issuers.p7b", "1.3.6.1.5.5.7.48.2");
    add("AuthorityInfoAccessSyntax", e);
  }
  {
    Ref<ISubjectDirectoryAttributes> s =
        Make<ISubjectDirectoryAttributes>(&Create<SubjectDirectoryAttributes>, IID_SUBJECT_DIRECTORY_ATTRIBUTES, &e);
    ASSERT_EQ(E_OK, s->SetCode1(u"3020001234"));
    ASSERT_EQ(E_OK, s->SetCode2(u"43395033"));
    add("SubjectDirectoryAttributes", e);
  }
  {
    Ref<ICertificateReference> r = Make<ICertificateReference>(&Create<CertificateReference>, IID_CERTIFICATE_REFERENCE, &e);
    r->SetIssuer(u"CN=Central;O=Ministry;C=UA");
    // The same 20-octet number as for the CRL number serves as the serial. The checker's type
    // expects the issuer name first and the serial after it.
    r->SetSerialNumber(number);
    add("CertificateReference", e);
  }
  Make<IOidValue>(&Create<OidValue>, IID_OID_VALUE, &e)->SetText("1.3.6.1.4.1.99999.1.2");
  add("ObjectIdentifier", e);
  // 76 octets make 608 bits, the size of the full map. The octets after the first two are zero.
  const uint8_t map[76] = {0xFF, 0x01};
  // Nine bits end one bit into the second octet, so the BIT STRING needs an unused-bit count; the
  // 608-bit map below ends on an octet boundary.
  Make<IBitMap608>(&Create<BitMap608>, IID_BIT_MAP_608, &e)->SetMap(map, 9);
  add("BitString", e);
  Make<IBitMap608B>(&Create<BitMap608B>, IID_BIT_MAP_608_B, &e)->SetMap(map, 608);
  add("BitString", e);
  Make<IBitMap608>(&Create<OctetMap76>, IID_BIT_MAP_608, &e)->SetMap(map, 16);
  add("OctetString", e);
  Make<ITimeExtensionValue>(&Create<TimeExtensionValue>, IID_TIME_EXTENSION_VALUE, &e)->SetTime(&to);
  add("GeneralizedTime", e);

  std::string lines;
  // The script splits a line at its first space, so type names must not contain one; spaces inside
  // the hex do no harm because bytes.fromhex skips them.
  for (auto& v : values) lines += v.first + " " + ToHex(Encoded(v.second.get())) + "\n";
  // Both files are named objects, so they stay in scope while the command below reads them.
  BuildDirFile data(Bytes(lines.begin(), lines.end()));
  BuildDirFile script(Bytes(kChecker, kChecker + std::strlen(kChecker)));
  ASSERT_TRUE(data.ok() && script.ok());
  std::string out = RunCommand("/usr/bin/python3 " + script.path() + " " + data.path(), &status);
  // The script catches decoding errors and prints them, so a nonzero status means that it could
  // not run to its end. Wrong values are found by the checks that follow.
  ASSERT_EQ(0, status) << out;
  size_t oks = 0;
  // Counts the ok lines. The step of one past each match keeps find from returning the same place
  // again.
  for (size_t at = 0; (at = out.find("ok ", at)) != std::string::npos; ++at) ++oks;
  // Comparing the count with the number of values also catches lines that the script never
  // reported on, which the search for FAIL alone would miss.
  EXPECT_EQ(values.size(), oks) << out;
  EXPECT_EQ(std::string::npos, out.find("FAIL")) << out;
}

}  // namespace

#endif

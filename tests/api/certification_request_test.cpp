// The certification request document as a host uses it (factory key 0x1309): requests built
// and signed with real keys through the reference host and read by independent decoders, the
// two attribute forms, the shortcut table, keys, signing failures, and requests signed with
// international algorithms.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qvx_host/reference_host.h"
#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// Dotted form of the octets 06 0B 2A 86 24 02 01 01 01 01 03 01 01 that the signing test expects
// in signatureAlgorithm; 86 24 is 6 * 128 + 36 = 804. The Python decoder must print the same text
// for the key's algorithm.
const char kPolynomialOid[] = "1.2.804.2.1.1.1.1.3.1.1";
const char kExtensionRequestOid[] = "1.2.840.113549.1.9.14";

// Octets count up from first and wrap past 0xFF, so Pattern(76, 0x30) runs from 0x30 to 0x7B.
// Neighbouring octets differ, which makes a reversed or shifted copy show up in a comparison.
Bytes Pattern(size_t n, uint8_t first) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

// The parts of a request's encoding: certificationRequestInfo's components and the outer three.
struct Parts {
  // Each member holds a whole element, tag and length included. That lets the tests join them
  // again under a new SEQUENCE with one component exchanged, and compare them directly with Hex
  // literals.
  Bytes info, version, subject, keyInfo, attributes, signatureAlgorithm, signature;
};
// Checks only the shape: one SEQUENCE of three elements, the first of which has four. Tags and
// contents of the components are left to the caller, and *p is not written when the answer is
// false.
bool Split(const Bytes& file, Parts* p) {
  der::Tlv root = der::Root(file);
  std::vector<der::Tlv> outer = der::Children(file, root);
  // The outer element must end exactly where the file ends, so octets trailing after the request
  // make the split fail.
  if (root.tag != 0x30 || root.end() != file.size() || outer.size() != 3) return false;
  std::vector<der::Tlv> inner = der::Children(file, outer[0]);
  // Four components are required because the attributes element is expected even when there are no
  // attributes; an empty collection still encodes as A0 00 or A0 02 31 00.
  if (inner.size() != 4) return false;
  p->info = der::Whole(file, outer[0]);
  p->version = der::Whole(file, inner[0]);
  p->subject = der::Whole(file, inner[1]);
  p->keyInfo = der::Whole(file, inner[2]);
  p->attributes = der::Whole(file, inner[3]);
  p->signatureAlgorithm = der::Whole(file, outer[1]);
  p->signature = der::Whole(file, outer[2]);
  return true;
}

// The helpers here report through EXPECT and ASSERT and mostly go on, so a test may hold an
// unusable object after a helper has already recorded a failure. Tests work on the document
// interface and use Embedded for the fields that only the structure view reaches.
class RequestTest : public ModuleTest {
 protected:
  Ref<ICertificationRequestDocument> NewRequest() {
    return Ref<ICertificationRequestDocument>(
        Create<ICertificationRequestDocument>(KEY_CERTIFICATION_REQUEST_DOCUMENT, IID_CERTIFICATION_REQUEST_DOCUMENT));
  }
  // The document is returned whatever the decode answered, so a mismatch with expect is recorded
  // here but does not end the calling test.
  Ref<ICertificationRequestDocument> Load(const Bytes& der, uint32_t expect = E_OK) {
    Ref<ICertificationRequestDocument> doc = NewRequest();
    EXPECT_EQ(expect, LoadDocument(doc.get(), der));
    return doc;
  }
  // The view is a second interface on the same request, not a snapshot: clearing the attributes
  // through it empties the document too, and an algorithm or signature set through it is what the
  // document's Verify then works with.
  static Ref<ICertificationRequest> Embedded(ICertificationRequestDocument* doc) {
    Ref<ICertificationRequest> view;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATION_REQUEST, view.out_void()));
    return view;
  }
  // Asks for the length with a null buffer first, then reads into a buffer one character larger.
  // Cutting at the first zero character makes the result the same whether or not the reported
  // length counts the terminator.
  static std::u16string Subject(ICertificationRequestDocument* doc) {
    int32_t length = 0;
    EXPECT_EQ(E_OK, doc->GetSubject(nullptr, &length));
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    EXPECT_EQ(E_OK, doc->GetSubject(&text[0], &length));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  static int32_t Count(ICertificationRequestDocument* doc) {
    // Starting at -1 keeps a call that fails without writing from looking like an empty
    // collection.
    int32_t n = -1;
    EXPECT_EQ(E_OK, doc->GetAttributeCount(&n));
    return n;
  }
  static std::string TypeAt(ICertificationRequestDocument* doc, int32_t index) {
    Ref<IAttributeDocument> attribute;
    // "?" can never equal a dotted identifier, so a failed lookup shows up in whatever comparison
    // the caller makes.
    if (doc->GetAttribute(index, attribute.out()) != E_OK) return "?";
    char text[256] = {};
    uint32_t length = 0;
    attribute->GetType(text, &length);
    return text;
  }
  static std::vector<std::string> Types(ICertificationRequestDocument* doc) {
    std::vector<std::string> out;
    // The result follows index order, which lets tests check where an attribute was put as well as
    // whether it is there.
    for (int32_t i = 0; i < Count(doc); ++i) out.push_back(TypeAt(doc, i));
    return out;
  }
  // An attribute of any type holding the OBJECT IDENTIFIER values 1.2.v, added as it is.
  void AddRaw(ICertificationRequestDocument* doc, const char* type, std::initializer_list<int32_t> values) {
    Ref<IAttributeDocument> attribute = New<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
    // An ASSERT leaves only this helper, not the test that called it. The test then goes on
    // without the attribute, and its later counts fail as well.
    ASSERT_EQ(E_OK, attribute->SetType(type));
    for (int32_t v : values) {
      // The value class is the same whatever the type says, so this also builds attributes whose
      // content does not suit their type. With v below 128 the value takes four octets: 5 gives 06
      // 02 2A 05, which the expected encodings in AttributeForms rely on.
      Ref<IOidValue> oid = New<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
      ASSERT_EQ(E_OK, oid->SetText(("1.2." + std::to_string(v)).c_str()));
      ASSERT_EQ(E_OK, attribute->AddTypedValue(oid.get()));
    }
    ASSERT_EQ(E_OK, doc->AddAttribute(attribute.get()));
  }
  // A new algorithm identifier naming oid, without parameters (a spare request makes it).
  Ref<IAlgorithmIdentifier> Algorithm(const char* oid) {
    // An identifier obtained from a request is the request's own field, and changing it changes
    // that request. Taking it from a spare keeps the request under test untouched until the caller
    // sets the identifier there.
    Ref<ICertificationRequestDocument> spare = NewRequest();
    Ref<IAlgorithmIdentifier> algorithm;
    EXPECT_EQ(E_OK, Embedded(spare.get())->GetPublicKeyAlgorithm(algorithm.out()));
    // The EXPECT above does not stop the helper, so a missing identifier has to be caught before
    // it is used.
    if (algorithm) EXPECT_EQ(E_OK, algorithm->SetAlgorithm(oid));
    return algorithm;
  }
  // Subject and a public key on curve 1.6 of 33 octets: enough to encode.
  void MakeEncodable(ICertificationRequestDocument* doc, const uint8_t* key = nullptr) {
    // An ASSERT that fails in here returns to the test with a request that may not encode yet.
    ASSERT_EQ(E_OK, doc->SetSubject(u"CN=Request Test;O=Quorvex;C=UA"));
    Ref<IDstu4145Params> params = New<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
    ASSERT_EQ(E_OK, params->SetNamedCurve(1, 6, nullptr));
    // The buffer has the full 76 octets (608 bits) that the public record buffers in these tests
    // have, although only 33 are used below. The content is a plain pattern, enough for encoding
    // tests that never check a signature against it.
    Bytes filler = Pattern(76, 0x30);
    // 264 bits are 33 whole octets. A caller that passes its own key must supply at least that
    // many.
    ASSERT_EQ(E_OK, doc->SetPublicKey(key != nullptr ? key : filler.data(), 264, params.get()));
    // The signature algorithm is the last field a request needs before it encodes.
    ASSERT_EQ(E_OK, doc->MarkUnsigned());
  }
  Bytes ElementBytes(IUnknown* object) {
    Ref<IElement> element;
    EXPECT_EQ(E_OK, object->QueryInterface(IID_ELEMENT, element.out_void()));
    // An object without the element interface gives empty bytes. Two such results would compare
    // equal, but the EXPECT above has already failed the test by then.
    return element ? EncodeOf(element.get()) : Bytes();
  }
};

#ifndef _WIN32
// The request in a file of the build directory, through openssl and pyasn1-modules' RFC 2986
// decoder: what each printed, "" when the tool is missing. RFC 2986 knows the [0] IMPLICIT
// form only: the explicit form goes to openssl's generic DER parser, and to the RFC 2986 types
// with the attributes tagged [0] EXPLICIT instead.
struct OracleReport {
  // A status stays at -1 when its tool was not run. The signing test judges the output only for a
  // status of 0 or more, so a machine without the tool skips that check instead of failing it.
  int opensslStatus = -1, pythonStatus = -1;
  std::string openssl, python;
};
OracleReport AskOracles(const Bytes& der, bool explicitForm) {
  OracleReport report;
  qvx_internal::BuildDirFile file(der);
  // With no file to read, both statuses stay at -1 and the caller skips both decoders.
  if (!file.ok()) return report;
  int status = 0;
  // This probe's own status decides whether openssl is asked at all; it is kept apart from the
  // report so that a missing tool is not taken for a rejected request.
  qvx_internal::RunCommand("openssl version", &status);
  if (status == 0) {
    report.openssl = qvx_internal::RunCommand(
        (explicitForm ? "openssl asn1parse -inform DER -in " : "openssl req -inform DER -noout -text -in ") + file.path(),
        &report.opensslStatus);
  }
  // The script prints one line per fact, and the test searches for these lines as text, so their
  // wording is part of the check. A decoding error or a failed assert, such as octets left over
  // after the request, ends Python with a non-zero status and thereby fails the test.
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1.type import namedtype, tag, univ\n"
      "from pyasn1_modules import rfc2986, rfc5280\n"
      "class ExplicitInfo(univ.Sequence):\n"
      "    componentType = namedtype.NamedTypes(\n"
      "        namedtype.NamedType('version', univ.Integer()),\n"
      "        namedtype.NamedType('subject', rfc2986.Name()),\n"
      "        namedtype.NamedType('subjectPKInfo', rfc2986.SubjectPublicKeyInfo()),\n"
      "        namedtype.NamedType('attributes', rfc2986.Attributes().subtype(\n"
      "            explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 0))))\n"
      "class ExplicitRequest(univ.Sequence):\n"
      "    componentType = namedtype.NamedTypes(\n"
      "        namedtype.NamedType('certificationRequestInfo', ExplicitInfo()),\n"
      "        namedtype.NamedType('signatureAlgorithm', rfc2986.AlgorithmIdentifier()),\n"
      "        namedtype.NamedType('signature', univ.BitString()))\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "schema = ExplicitRequest() if sys.argv[2] == 'explicit' else rfc2986.CertificationRequest()\n"
      "req, rest = decoder.decode(data, asn1Spec=schema)\n"
      "assert not rest\n"
      "info = req['certificationRequestInfo']\n"
      "print('version', int(info['version']))\n"
      "print('key', info['subjectPKInfo']['algorithm']['algorithm'])\n"
      "for a in info['attributes']:\n"
      "    print('attribute', a['type'], len(a['values']))\n"
      "    if str(a['type']) == '1.2.840.113549.1.9.14':\n"
      "        exts, rest = decoder.decode(bytes(a['values'][0]), asn1Spec=rfc5280.Extensions())\n"
      "        assert not rest\n"
      "        for e in exts:\n"
      "            print('extension', e['extnID'], bool(e['critical']))\n";
  qvx_internal::BuildDirFile scriptFile(Bytes(script.begin(), script.end()));
  // The import is tried alone first. Without it a missing package would end the real script with
  // an error and look like a request the decoder refused.
  qvx_internal::RunCommand("/usr/bin/python3 -c 'import pyasn1_modules'", &status);
  if (status == 0 && scriptFile.ok()) {
    // The second argument selects the schema inside the script: "explicit" takes the
    // ExplicitRequest type defined there, any other word the RFC 2986 type.
    report.python = qvx_internal::RunCommand(
        "/usr/bin/python3 " + scriptFile.path() + " " + file.path() + (explicitForm ? " explicit" : " implicit"),
        &report.pythonStatus);
  }
  return report;
}
#endif

TEST_F(RequestTest, InterfacesAndSlots) {
  Ref<ICertificationRequestDocument> doc = NewRequest();
  ASSERT_TRUE(doc);
  // All four identifiers must answer with the very same pointer, because the later interface
  // versions only lengthen one table. The slot calls below, up to 61, depend on that.
  for (uint32_t iid : {IID_UNKNOWN, IID_CERTIFICATION_REQUEST_DOCUMENT, IID_CERTIFICATION_REQUEST_DOCUMENT_2,
                       IID_CERTIFICATION_REQUEST_DOCUMENT_3}) {
    void* out = nullptr;
    EXPECT_EQ(E_OK, doc->QueryInterface(iid, &out)) << iid;
    EXPECT_EQ(static_cast<void*>(doc.get()), out) << iid;
    // A successful QueryInterface hands out a reference of its own, which has to be given back in
    // every round.
    static_cast<IUnknown*>(out)->Release();
  }
  Ref<ICertificationRequest> view = Embedded(doc.get());
  // The structure view has an address and a table of its own, so a pointer to one interface must
  // not be cast to the other; QueryInterface is the way between them.
  EXPECT_NE(static_cast<void*>(doc.get()), static_cast<void*>(view.get()));
  int32_t count = -1;
  EXPECT_EQ(E_OK, view->GetAttributeCount(&count));
  EXPECT_EQ(0, count);
  Ref<IElement> element;
  EXPECT_EQ(E_OK, doc->QueryInterface(IID_ELEMENT, element.out_void()));
  // Starts from a non-null value so that the check for null proves the failed query wrote the
  // pointer rather than left it alone.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, doc->QueryInterface(IID_CERTIFICATE_DOCUMENT, &out));
  EXPECT_EQ(nullptr, out);

  // A host calls the table by slot number: the reserved slots take one argument, the table
  // has 62 slots.
  using OneArgument = uint32_t(QVX_CALL*)(void*, void*);
  using NoArgument = uint32_t(QVX_CALL*)(void*);
  using IntArgument = uint32_t(QVX_CALL*)(void*, int32_t);
  // The object's first pointer-sized word is the address of its function table. Calls through it
  // pass the object as the first argument, as the member calls do implicitly.
  void** table = *reinterpret_cast<void***>(doc.get());
  int marker = 0;
  for (int slot : {8, 10}) {
    EXPECT_EQ(E_OK, reinterpret_cast<OneArgument>(table[slot])(doc.get(), &marker)) << "slot " << slot;
  }
  // The remove slots answer E_NOT_FOUND because the request has no attributes yet. Their numbers
  // are the first slot of a shortcut triple plus two: 13 + 2 = 15, 55 + 2 = 57 and 59 + 2 = 61,
  // the last of 62 slots counted from 0.
  EXPECT_EQ(E_NOT_FOUND, reinterpret_cast<NoArgument>(table[15])(doc.get())) << "slot 15: RemovePrivateKeyIdAttribute";
  EXPECT_EQ(E_OK, reinterpret_cast<NoArgument>(table[26])(doc.get())) << "slot 26: ClearAttributes";
  EXPECT_EQ(E_NOT_FOUND, reinterpret_cast<NoArgument>(table[57])(doc.get())) << "slot 57: RemoveExtKeyUsageAttribute";
  EXPECT_EQ(E_OK, reinterpret_cast<IntArgument>(table[58])(doc.get(), 0)) << "slot 58: SetAttributesForm";
  EXPECT_EQ(E_NOT_FOUND, reinterpret_cast<NoArgument>(table[61])(doc.get())) << "slot 61: RemoveExtensionRequest";
  EXPECT_EQ(E_OK, reinterpret_cast<NoArgument>(table[27])(doc.get())) << "slot 27: MarkUnsigned";
}

// The attribute form goes with the version; a decoded request keeps the form it came in.
TEST_F(RequestTest, AttributeForms) {
  Ref<ICertificationRequestDocument> doc = NewRequest();
  MakeEncodable(doc.get());
  Parts p;
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  // The version is not set anywhere in this test: it follows the form, 0 with the explicit and 1
  // with the implicit one.
  EXPECT_EQ(Hex("02 01 00"), p.version);
  // A0 wraps a complete empty SET here, hence two content octets. In the implicit form below A0
  // stands in place of the SET tag, and the same empty collection is just A0 00.
  EXPECT_EQ(Hex("A0 02 31 00"), p.attributes) << "a new request: [0] EXPLICIT";
  ASSERT_EQ(E_OK, doc->SetAttributesForm(0));
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  EXPECT_EQ(Hex("02 01 01"), p.version);
  EXPECT_EQ(Hex("A0 00"), p.attributes);
  AddRaw(doc.get(), "1.2.3.4", {5});
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  EXPECT_EQ(Hex("A0 0D 30 0B 06 03 2A 03 04 31 04 06 02 2A 05"), p.attributes) << "adding keeps the form";
  ASSERT_EQ(E_OK, doc->SetAttributesForm(1));
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  EXPECT_EQ(Hex("02 01 00"), p.version);
  EXPECT_EQ(Hex("A0 0F 31 0D 30 0B 06 03 2A 03 04 31 04 06 02 2A 05"), p.attributes);

  // Each form decodes and re-encodes as read, whatever the version says.
  for (const char* attributes : {"A0 00", "A0 02 31 00", "A0 0D 30 0B 06 03 2A 03 04 31 04 06 02 2A 05",
                                 "A0 0F 31 0D 30 0B 06 03 2A 03 04 31 04 06 02 2A 05"}) {
    // Crossing each form with both versions gives combinations the library does not produce when
    // it sets the form itself. They show that a decode takes the form from the attributes and not
    // from the version.
    for (const char* version : {"02 01 00", "02 01 01"}) {
      SCOPED_TRACE(std::string(attributes) + " / " + version);
      const Bytes form = Hex(attributes);
      // Octet 0 is the tag A0, octet 1 a one-octet length, octet 2 the first tag inside: 31 for a
      // SET, 30 for an attribute. The bare A0 00 has nothing inside and counts as implicit.
      const bool explicitForm = form.size() > 2 && form[2] == 0x31;
      Bytes info = qvx_support::Tlv(0x30, qvx_support::Cat({Hex(version), p.subject, p.keyInfo, Hex(attributes)}));
      // The signature is a BIT STRING with no unused bits and no octets. Decoding does not check
      // the signature, so this is enough for a round trip.
      Bytes file = qvx_support::Tlv(0x30, qvx_support::Cat({info, p.signatureAlgorithm, Hex("03 01 00")}));
      Ref<ICertificationRequestDocument> back = Load(file);
      EXPECT_EQ(ToHex(file), ToHex(DocumentBytes(back.get())));
      // The two empty forms are 2 and 4 octets long, the two with an attribute 15 and 17, so a
      // size above 4 means one attribute.
      EXPECT_EQ(form.size() > 4 ? 1 : 0, Count(back.get()));
      // Changing the attributes keeps the form read.
      AddRaw(back.get(), "1.2.3.5", {6});
      Parts q;
      ASSERT_TRUE(Split(DocumentBytes(back.get()), &q));
      // Octet 2 exists in every case by now, since at least one attribute is present, and with at
      // most two small attributes the length still fits one octet.
      EXPECT_EQ(explicitForm ? 0x31 : 0x30, q.attributes[2]);
      EXPECT_EQ(Hex(version), q.version);
    }
  }
}

// Requests built from scratch, signed through the reference host with a fresh key, written in
// each attribute form: openssl and pyasn1 read both, both read back field by field, verify
// with the request's own key, and fail with one octet of the signature or of the subject
// changed.
TEST_F(RequestTest, SignedWithRealKeysAndReadBack) {
  qvx_host::Host host;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  uint32_t rc = E_OK;
  // The key is new in every run, so nothing below may compare key or signature octets with fixed
  // values, only with publicRecord or with the file just written.
  std::unique_ptr<qvx_host::SigningKey> key =
      qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
  ASSERT_TRUE(key) << rc;
  // The record buffer has 76 octets, room for 608 bits; a key on this curve fills the first 33.
  uint8_t publicRecord[76];
  ASSERT_EQ(E_OK, key->GetPublicRecord(publicRecord));

  Ref<ICertificationRequestDocument> doc = NewRequest();
  const std::u16string subject = u"CN=Тарас Шевченко;O=Quorvex;L=Київ;C=UA";
  ASSERT_EQ(E_OK, doc->SetSubject(subject.c_str()));
  Ref<IDstu4145Params> params = New<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, params->SetNamedCurve(1, 6, qvx_host::Dke1WorkingForm()));
  ASSERT_EQ(E_OK, doc->SetPublicKey(publicRecord, 264, params.get()));

  Ref<IExtensions> extensions = New<IExtensions>(KEY_EXTENSIONS, IID_EXTENSIONS);
  Ref<IKeyUsage> usage = New<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
  ASSERT_EQ(E_OK, usage->SetUsage(KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION));
  ASSERT_EQ(E_OK, extensions->AddExtension(EXT_KEY_USAGE, 1, usage.get()));
  Ref<IKeyIdentifier> ski = New<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
  const Bytes keyId = Pattern(32, 0x40);
  ASSERT_EQ(E_OK, ski->SetKeyIdentifier(keyId.data()));
  ASSERT_EQ(E_OK, extensions->AddExtension(EXT_SUBJECT_KEY_IDENTIFIER, 0, ski.get()));
  ASSERT_EQ(E_OK, doc->SetExtensionRequest(extensions.get()));
  // The same identifier object serves as an extension value above and as an attribute value here.
  // Both must come back with keyId.
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(ski.get()));
  Ref<IOidValue> oid = New<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
  ASSERT_EQ(E_OK, oid->SetText("1.2.804.2.1.1.1.2.2"));
  ASSERT_EQ(E_OK, doc->SetOidAttribute(oid.get()));
  const Bytes map = Pattern(76, 0x11);
  // 300 bits end in the middle of an octet on purpose: 37 full octets and 4 bits of the next one.
  ASSERT_EQ(E_OK, doc->SetBitMapAttribute(map.data(), 300));
  Ref<IPrivateKeyUsagePeriod> period = New<IPrivateKeyUsagePeriod>(KEY_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD);
  // The fourth field is the day of the month: the 30 in `to` comes back as b.day further down.
  Time from = {2025, 1, 0, 2, 3, 4, 5, 0}, to = {2027, 6, 0, 30, 23, 59, 59, 0};
  ASSERT_EQ(E_OK, period->SetPeriod(&from, &to));
  ASSERT_EQ(E_OK, doc->SetKeyUsagePeriodAttribute(period.get()));
  // The order is that of the set calls above, not a sorted one: the type ending in 12 stands
  // before the one ending in 4. The same list is checked again after decoding, so neither encoding
  // nor decoding may reorder the attributes.
  const std::vector<std::string> types = {kExtensionRequestOid, "1.3.6.1.4.1.99999.1.1.2.1", "1.3.6.1.4.1.99999.1.1.2.12",
                                          "1.3.6.1.4.1.99999.1.1.2.4", "1.3.6.1.4.1.99999.1.1.2.10"};
  ASSERT_EQ(types, Types(doc.get()));

  // Built from the 33 public octets alone, so the checks below cannot lean on anything the signing
  // key holds beyond its public part.
  std::unique_ptr<qvx_host::SigningKey> verifier =
      qvx_host::SigningKey::FromPublic(qvx_host::CurveChoice::Named(1, 6), publicRecord, 33, qvx_host::KeyOptions(), &rc);
  ASSERT_TRUE(verifier) << rc;

  for (int32_t explicitForm : {0, 1}) {
    SCOPED_TRACE(explicitForm ? "explicit form" : "implicit form");
    // The form and the version with it are part of what gets signed, so the form has to be chosen
    // before Sign. Signing again replaces the signature of the previous round.
    ASSERT_EQ(E_OK, doc->SetAttributesForm(explicitForm));
    ASSERT_EQ(E_OK, doc->Sign(nullptr, 0, key.get()));
    Bytes file = DocumentBytes(doc.get());
    Parts p;
    ASSERT_TRUE(Split(file, &p));
    EXPECT_EQ(explicitForm ? Hex("02 01 00") : Hex("02 01 01"), p.version);
    // The attributes take more than 127 octets here, so their length field is longer than one
    // octet. The header size has to be asked for; a fixed index of 2 would hit a length octet.
    EXPECT_EQ(explicitForm ? 0x31 : 0x30, p.attributes[der::Root(p.attributes).header]);
    EXPECT_EQ(Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01"), p.signatureAlgorithm);
    // 0x43 is 67: one octet for the unused-bit count, two for the header 04 40 and 64 for the
    // signature, which is two halves of 32 octets each.
    EXPECT_EQ(Hex("03 43 00 04 40"), Bytes(p.signature.begin(), p.signature.begin() + 5))
        << "64 octets for the 256-bit order, inside an OCTET STRING";

#ifndef _WIN32
    OracleReport oracles = AskOracles(file, explicitForm != 0);
    if (oracles.opensslStatus >= 0) {
      EXPECT_EQ(0, oracles.opensslStatus) << oracles.openssl;
      if (explicitForm) {
        // cont [ 0 ] holding a SET that holds the attributes.
        size_t at = oracles.openssl.find("cont [ 0 ]");
        // The searches below start at this position, so the SET and the attribute are found only
        // after the context tag, in the order of nesting.
        EXPECT_NE(std::string::npos, at) << oracles.openssl;
        EXPECT_NE(std::string::npos, oracles.openssl.find("SET", at)) << oracles.openssl;
        EXPECT_NE(std::string::npos, oracles.openssl.find(":Extension Request", at)) << oracles.openssl;
      } else {
        // RFC 2986 defines only version 0, so openssl prints the 1 of the implicit form as unknown
        // yet still reads the request.
        EXPECT_NE(std::string::npos, oracles.openssl.find("Version: Unknown (1)")) << oracles.openssl;
        // The text stops before the value of L, which is Cyrillic and printed according to
        // openssl's settings for names.
        EXPECT_NE(std::string::npos, oracles.openssl.find("O = Quorvex, L = ")) << oracles.openssl;
        EXPECT_NE(std::string::npos, oracles.openssl.find("Requested Extensions:")) << oracles.openssl;
        EXPECT_NE(std::string::npos, oracles.openssl.find("Digital Signature, Non Repudiation")) << oracles.openssl;
        EXPECT_NE(std::string::npos, oracles.openssl.find("1.3.6.1.4.1.99999.1.1.2.12")) << oracles.openssl;
      }
    }
    if (oracles.pythonStatus >= 0) {
      EXPECT_EQ(0, oracles.pythonStatus) << oracles.python;
      EXPECT_NE(std::string::npos, oracles.python.find(explicitForm ? "version 0" : "version 1")) << oracles.python;
      EXPECT_NE(std::string::npos, oracles.python.find(std::string("key ") + kPolynomialOid)) << oracles.python;
      // The last number on the line is the count of values in the attribute.
      EXPECT_NE(std::string::npos, oracles.python.find("attribute 1.2.840.113549.1.9.14 1")) << oracles.python;
      // True and False are the critical flags, given as 1 and 0 to AddExtension above.
      EXPECT_NE(std::string::npos, oracles.python.find("extension 2.5.29.15 True")) << oracles.python;
      EXPECT_NE(std::string::npos, oracles.python.find("extension 2.5.29.14 False")) << oracles.python;
      EXPECT_NE(std::string::npos, oracles.python.find("attribute 1.3.6.1.4.1.99999.1.1.2.4 1")) << oracles.python;
    }
#endif

    // Decoded back, the same fields.
    Ref<ICertificationRequestDocument> back = Load(file);
    // The re-encoding must match to the octet, since the signature covers the encoding of the
    // first component and not the field values.
    EXPECT_EQ(ToHex(file), ToHex(DocumentBytes(back.get())));
    // The subject was set as CN, O, L, C and reads back as O, CN, C, L. Comparing with the text
    // that was set would fail, although the encoding keeps O directly before L, as the openssl
    // output shows.
    EXPECT_EQ(u"O=Quorvex;CN=Тарас Шевченко;C=UA;L=Київ", Subject(back.get())) << "attributes in the name text order";
    uint8_t keyBack[76];
    uint32_t bits = 0;
    Ref<IDstu4145Params> paramsBack;
    ASSERT_EQ(E_OK, back->GetPublicKey(keyBack, &bits, paramsBack.out()));
    EXPECT_EQ(264u, bits);
    EXPECT_EQ(Bytes(publicRecord, publicRecord + 33), Bytes(keyBack, keyBack + 33)) << "stored order";
    // 33 key octets and 43 zeros make up the 76: the call fills the whole buffer, so a caller need
    // not clear it first.
    EXPECT_EQ(Bytes(43, 0), Bytes(keyBack + 33, keyBack + 76));
    int32_t basis = -1, index = -1;
    EXPECT_EQ(E_OK, paramsBack->GetNamedCurve(&basis, &index, nullptr));
    EXPECT_EQ(1, basis);
    EXPECT_EQ(6, index);
    EXPECT_EQ(types, Types(back.get()));
    Ref<IExtensions> extensionsBack;
    ASSERT_EQ(E_OK, back->GetExtensionRequest(extensionsBack.out()));
    // The two collections are different objects, so they are compared by their encodings.
    EXPECT_EQ(ElementBytes(extensions.get()), ElementBytes(extensionsBack.get()));
    Ref<IKeyIdentifier> skiBack;
    ASSERT_EQ(E_OK, back->GetPrivateKeyIdAttribute(skiBack.out()));
    uint8_t id[32];
    ASSERT_EQ(E_OK, skiBack->GetKeyIdentifier(id));
    EXPECT_EQ(keyId, Bytes(id, id + 32));
    Ref<IOidValue> oidBack;
    ASSERT_EQ(E_OK, back->GetOidAttribute(oidBack.out()));
    char text[64] = {};
    uint32_t length = 0;
    ASSERT_EQ(E_OK, oidBack->GetText(text, &length));
    EXPECT_STREQ("1.2.804.2.1.1.1.2.2", text);
    uint8_t mapBack[76];
    int32_t mapBits = 0;
    ASSERT_EQ(E_OK, back->GetBitMapAttribute(mapBack, &mapBits));
    EXPECT_EQ(300, mapBits);
    // 300 / 8 leaves 37 full octets; the 38th is only partly used and is left out of the
    // comparison.
    EXPECT_EQ(Bytes(map.begin(), map.begin() + 37), Bytes(mapBack, mapBack + 37));
    Ref<IPrivateKeyUsagePeriod> periodBack;
    ASSERT_EQ(E_OK, back->GetKeyUsagePeriodAttribute(periodBack.out()));
    Time a = {}, b = {};
    ASSERT_EQ(E_OK, periodBack->GetPeriod(&a, &b));
    EXPECT_EQ(2025, a.year);
    EXPECT_EQ(30, b.day);

    // The self-signature verifies with the key the request carries; one changed octet of the
    // signature does not.
    uint32_t calls = host.verifications().calls;
    EXPECT_EQ(E_OK, back->Verify(publicRecord, 0, verifier.get()));
    EXPECT_EQ(calls + 1, host.verifications().calls);
    Bytes changed = file;
    // The signature is the last field and its final 64 octets are the value itself, so the seventh
    // octet from the end lies inside it. Tags and lengths stay intact and the changed file still
    // decodes.
    changed[changed.size() - 7] ^= 0x01;
    Ref<ICertificationRequestDocument> forged = Load(changed);
    EXPECT_EQ(E_HOST_FAILED, forged->Verify(publicRecord, 0, verifier.get()));
    EXPECT_EQ(E_BAD_VALUE, host.verifications().lastAnswer) << "refused as a bad signature, not a failing host";
    // One changed letter of the subject, inside the signed part.
    const std::string organisation = "Quorvex";
    Bytes altered = file;
    // Finds the first occurrence, which is in the subject. Exchanging one letter keeps the length,
    // so the file still decodes and only the digest differs.
    auto at = std::search(altered.begin(), altered.end(), organisation.begin(), organisation.end());
    ASSERT_NE(altered.end(), at);
    *at = 'q';
    Ref<ICertificationRequestDocument> other = Load(altered);
    EXPECT_EQ(E_HOST_FAILED, other->Verify(publicRecord, 0, verifier.get()));
  }
}

// One row per shortcut triple in slot order: its first slot, the attribute type, and how a
// value of its class is made (factory key 0: the bit-map row, which moves a map).
struct ShortcutRow {
  const char* name;
  // This slot is the get; the set is at slot + 1 and the remove at slot + 2.
  int slot;
  uint32_t id;
  const char* oid;
  // The test branches on this being 0: such a row passes an octet buffer and a bit count instead
  // of an object, so its get and set have other signatures.
  uint32_t valueKey;
  uint32_t valueIid;
};
// The slot numbers are listed one by one because the triples are not evenly spaced: there is a gap
// between 13 and 28, and slot 58, SetAttributesForm, lies before the last triple.
const ShortcutRow kShortcutRows[] = {
    {"PrivateKeyIdAttribute", 13, ATTR_PRIVATE_KEY_ID, "1.3.6.1.4.1.99999.1.1.2.1", KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER},
    {"BitMapAttribute", 28, ATTR_BIT_MAP, "1.3.6.1.4.1.99999.1.1.2.4", 0, 0},
    {"SecondKeyIdAttribute", 31, ATTR_SECOND_KEY_ID, "1.3.6.1.4.1.99999.1.1.2.5", KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER},
    {"CertificateReferenceAttribute", 34, ATTR_CERTIFICATE_REFERENCE, "1.3.6.1.4.1.99999.1.1.2.7", KEY_CERTIFICATE_REFERENCE, IID_CERTIFICATE_REFERENCE},
    {"DistributionPointsAttribute", 37, ATTR_DISTRIBUTION_POINTS, "1.3.6.1.4.1.99999.1.1.2.8", KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS},
    {"AltNamesAttribute", 40, ATTR_ALT_NAMES, "1.3.6.1.4.1.99999.1.1.2.9", KEY_GENERAL_NAMES, IID_GENERAL_NAMES},
    {"DirectoryAttributesAttribute", 43, ATTR_DIRECTORY_ATTRIBUTES, "1.3.6.1.4.1.99999.1.1.2.15", KEY_SUBJECT_DIRECTORY_ATTRIBUTES,
     IID_SUBJECT_DIRECTORY_ATTRIBUTES_2},
    {"KeyUsagePeriodAttribute", 46, ATTR_KEY_USAGE_PERIOD, "1.3.6.1.4.1.99999.1.1.2.10", KEY_PRIVATE_KEY_USAGE_PERIOD, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"SecondKeyUsagePeriodAttribute", 49, ATTR_SECOND_KEY_USAGE_PERIOD, "1.3.6.1.4.1.99999.1.1.2.11", KEY_PRIVATE_KEY_USAGE_PERIOD,
     IID_PRIVATE_KEY_USAGE_PERIOD},
    {"OidAttribute", 52, ATTR_OID, "1.3.6.1.4.1.99999.1.1.2.12", KEY_OID_VALUE, IID_OID_VALUE},
    {"ExtKeyUsageAttribute", 55, ATTR_EXT_KEY_USAGE, "1.3.6.1.4.1.99999.1.1.2.13", KEY_EXT_KEY_USAGE_SYNTAX, IID_EXT_KEY_USAGE},
    {"ExtensionRequest", 59, ATTR_EXTENSION_REQUEST, kExtensionRequestOid, KEY_EXTENSIONS, IID_EXTENSIONS},
};

// Fills a new value of the row's class with something that encodes; `variant` changes it.
uint32_t Fill(IModule* module, uint32_t key, IUnknown* value, int variant) {
  // The casts below are not checked at run time, so value must have been created with the
  // interface the table row names for this key. Variants 0 and 1 have to encode differently;
  // variant 2 is only offered to a set that refuses it and may equal variant 1.
  const Bytes id = Pattern(32, static_cast<uint8_t>(0x20 + variant));
  switch (key) {
    case KEY_SUBJECT_KEY_IDENTIFIER: return static_cast<IKeyIdentifier*>(value)->SetKeyIdentifier(id.data());
    case KEY_CERTIFICATE_REFERENCE: {
      auto* reference = static_cast<ICertificateReference*>(value);
      uint32_t rc = reference->SetIssuer(u"CN=Issuer;C=UA");
      return rc != E_OK ? rc : reference->SetSerialNumber(id.data());
    }
    case KEY_CRL_DISTRIBUTION_POINTS:
      return static_cast<ICRLDistributionPoints*>(value)->AddUrl(variant ? "http://b.test/x.crl" : "http://a.test/x.crl");
    case KEY_GENERAL_NAMES: return static_cast<IGeneralNames*>(value)->AddName(GENERAL_NAME_DNS, variant ? "b.test" : "a.test");
    case KEY_SUBJECT_DIRECTORY_ATTRIBUTES:
      return static_cast<ISubjectDirectoryAttributes*>(value)->SetCode1(variant ? u"1234567890" : u"0987654321");
    case KEY_PRIVATE_KEY_USAGE_PERIOD: {
      // The start moves by one year per variant and stays before the fixed end for the variants 0
      // to 2 in use.
      Time from = {static_cast<uint16_t>(2025 + variant), 1, 0, 1, 0, 0, 0, 0}, to = {2030, 1, 0, 1, 0, 0, 0, 0};
      return static_cast<IPrivateKeyUsagePeriod*>(value)->SetPeriod(&from, &to);
    }
    case KEY_OID_VALUE: return static_cast<IOidValue*>(value)->SetText(variant ? "1.2.3.5" : "1.2.3.4");
    case KEY_EXT_KEY_USAGE_SYNTAX: return static_cast<IExtKeyUsage*>(value)->AddPurpose(variant ? "1.3.6.1.5.5.7.3.2" : "1.3.6.1.5.5.7.3.1");
    case KEY_EXTENSIONS: {
      void* usage = nullptr;
      uint32_t rc = module->CreateObject(KEY_KEY_USAGE, IID_KEY_USAGE, &usage);
      if (rc != E_OK) return rc;
      static_cast<IKeyUsage*>(usage)->SetUsage(variant ? KEY_USAGE_KEY_CERT_SIGN : KEY_USAGE_DIGITAL_SIGNATURE);
      rc = static_cast<IExtensions*>(value)->AddExtension(EXT_KEY_USAGE, 1, static_cast<IUnknown*>(usage));
      // Gives back the reference from CreateObject whether or not the extension was added; the
      // answer to return is already in rc.
      static_cast<IUnknown*>(usage)->Release();
      return rc;
    }
    // A table row with a new value class fails here until it gets a case of its own.
    default: return E_INVALID_ARG;
  }
}

// Runs every shortcut triple through the same life cycle by slot number: absent, set, replaced,
// refused because of a duplicate, removed. Unrelated attributes on both sides of the shortcut's
// own show that position and order survive each step.
TEST_F(RequestTest, ShortcutTable) {
  using Get = uint32_t(QVX_CALL*)(void*, void**);
  using Set = uint32_t(QVX_CALL*)(void*, IUnknown*);
  using GetMap = uint32_t(QVX_CALL*)(void*, uint8_t*, int32_t*);
  using SetMap = uint32_t(QVX_CALL*)(void*, const uint8_t*, int32_t);
  using Remove = uint32_t(QVX_CALL*)(void*);
  for (const ShortcutRow& row : kShortcutRows) {
    SCOPED_TRACE(row.name);
    Ref<ICertificationRequestDocument> doc = NewRequest();
    void** table = *reinterpret_cast<void***>(doc.get());
    void* self = doc.get();
    AddRaw(doc.get(), "1.2.3.1", {1});
    AddRaw(doc.get(), "1.2.3.2", {2});

    void* got = nullptr;
    uint8_t map[76] = {};
    int32_t mapBits = 0;
    // Every call drops the object of the previous one first and clears the pointer, so got holds
    // at most one reference and is not released twice. The bit-map row writes into map and mapBits
    // instead.
    auto get = [&]() {
      if (row.valueKey == 0) return reinterpret_cast<GetMap>(table[row.slot])(self, map, &mapBits);
      if (got != nullptr) static_cast<IUnknown*>(got)->Release();
      got = nullptr;
      return reinterpret_cast<Get>(table[row.slot])(self, &got);
    };
    // Returns what a later get has to deliver, as an encoding or, for the bit map, as raw octets.
    // The expected answer is a parameter so that a refused set can be made with the same code.
    auto set = [&](int variant, uint32_t expect = E_OK) -> Bytes {
      if (row.valueKey == 0) {
        // 100 + variant bits need 13 octets for each variant used here, which is why 13 octets are
        // returned and compared.
        Bytes in = Pattern(76, static_cast<uint8_t>(0x70 + variant));
        EXPECT_EQ(expect, reinterpret_cast<SetMap>(table[row.slot + 1])(self, in.data(), 100 + variant));
        return Bytes(in.begin(), in.begin() + 13);
      }
      void* value = nullptr;
      EXPECT_EQ(E_OK, module_->CreateObject(row.valueKey, row.valueIid, &value));
      if (value == nullptr) return {};
      EXPECT_EQ(E_OK, Fill(module_, row.valueKey, static_cast<IUnknown*>(value), variant));
      // Encoded before the set, so the comparison is with the value as it was handed over.
      Bytes encoding = ElementBytes(static_cast<IUnknown*>(value));
      EXPECT_EQ(expect, reinterpret_cast<Set>(table[row.slot + 1])(self, static_cast<IUnknown*>(value)));
      // The test's own reference goes away right after the set, so the later get cannot depend on
      // the caller keeping the value alive.
      static_cast<IUnknown*>(value)->Release();
      return encoding;
    };
    auto held = [&]() -> Bytes {
      if (row.valueKey == 0) return Bytes(map, map + 13);
      return got != nullptr ? ElementBytes(static_cast<IUnknown*>(got)) : Bytes();
    };
    auto remove = reinterpret_cast<Remove>(table[row.slot + 2]);

    EXPECT_EQ(E_NOT_FOUND, get());
    EXPECT_EQ(E_NOT_FOUND, remove(self));
    Bytes first = set(0);
    AddRaw(doc.get(), "1.2.3.3", {3});
    // Two attributes before, the shortcut's own at index 2, and one after it.
    ASSERT_EQ(4, Count(doc.get()));
    EXPECT_EQ(row.oid, TypeAt(doc.get(), 2)) << "the set appends the attribute";
    ASSERT_EQ(E_OK, get());
    EXPECT_EQ(first, held());
    int32_t index = -1, count = 0;
    ASSERT_EQ(E_OK, doc->FindAttributeIndexById(row.id, 0, &index));
    EXPECT_EQ(2, index);
    ASSERT_EQ(E_OK, doc->CountAttributesById(row.id, &count));
    EXPECT_EQ(1, count);

    // A second set replaces the value in place: one attribute, one value.
    Bytes second = set(1);
    // Guards the test itself: with equal variants the replacement check below would prove nothing.
    EXPECT_NE(first, second);
    ASSERT_EQ(4, Count(doc.get()));
    Ref<IAttributeDocument> attribute;
    // Fetched while the type is still unique and kept, so that its value count can be read again
    // after the refused set.
    ASSERT_EQ(E_OK, doc->GetAttributeByType(row.oid, 0, attribute.out()));
    int32_t values = 0;
    EXPECT_EQ(E_OK, attribute->GetValueCount(&values));
    EXPECT_EQ(1, values);
    // Besides the check, this get loads got, or map and mapBits, with the value from which the
    // duplicate attribute is built below.
    ASSERT_EQ(E_OK, get());
    EXPECT_EQ(second, held());

    // A second attribute of the type: the get, set and remove refuse and change nothing.
    Ref<IAttributeDocument> copy = New<IAttributeDocument>(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT);
    ASSERT_EQ(E_OK, copy->SetType(row.oid));
    if (row.valueKey == 0) {
      Ref<IBitMap608> bitMap = New<IBitMap608>(KEY_BIT_MAP_608, IID_BIT_MAP_608);
      ASSERT_EQ(E_OK, bitMap->SetMap(map, mapBits));
      ASSERT_EQ(E_OK, copy->AddTypedValue(bitMap.get()));
    } else {
      ASSERT_EQ(E_OK, copy->AddTypedValue(static_cast<IUnknown*>(got)));
    }
    ASSERT_EQ(E_OK, doc->AddAttribute(copy.get()));
    EXPECT_EQ(E_BAD_VALUE, get());
    set(2, E_BAD_VALUE);
    // Remove refuses as well rather than choosing one of the two attributes; the count of 5 below
    // confirms that both are still there.
    EXPECT_EQ(E_BAD_VALUE, remove(self));
    EXPECT_EQ(5, Count(doc.get()));
    ASSERT_EQ(E_OK, attribute->GetValueCount(&values));
    EXPECT_EQ(1, values);
    // Index 4 is the duplicate, added last. Without it the type is unique again and the remove
    // below can succeed.
    ASSERT_EQ(E_OK, doc->RemoveAttribute(4));

    // The remove takes exactly this attribute; the others keep their order.
    ASSERT_EQ(E_OK, remove(self));
    // The attribute is taken from the middle, so the one behind it has to move up from index 3 to
    // 2.
    EXPECT_EQ((std::vector<std::string>{"1.2.3.1", "1.2.3.2", "1.2.3.3"}), Types(doc.get()));
    EXPECT_EQ(E_NOT_FOUND, get());
    if (got != nullptr) static_cast<IUnknown*>(got)->Release();
  }
}

TEST_F(RequestTest, ShortcutEdges) {
  Ref<ICertificationRequestDocument> doc = NewRequest();
  // A value that cannot be encoded adds nothing and leaves an existing value alone.
  Ref<IOidValue> unset = New<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
  EXPECT_NE(E_OK, doc->SetOidAttribute(unset.get()));
  EXPECT_EQ(0, Count(doc.get()));
  Ref<IOidValue> oid = New<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
  ASSERT_EQ(E_OK, oid->SetText("1.2.3"));
  ASSERT_EQ(E_OK, doc->SetOidAttribute(oid.get()));
  EXPECT_NE(E_OK, doc->SetOidAttribute(unset.get()));
  Ref<IOidValue> back;
  ASSERT_EQ(E_OK, doc->GetOidAttribute(back.out()));
  // The get still delivers the first value, so the refused replacement happened before anything
  // was taken out.
  EXPECT_EQ(ElementBytes(oid.get()), ElementBytes(back.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->SetOidAttribute(nullptr));
  uint8_t map[76] = {};
  // 608 bits are the 76 octets of the buffer; one bit more would need a 77th octet.
  EXPECT_NE(E_OK, doc->SetBitMapAttribute(map, 609));
  EXPECT_EQ(1, Count(doc.get()));

  // An attribute of the type with no value or two values: the get refuses; a set leaves one.
  AddRaw(doc.get(), "1.3.6.1.4.1.99999.1.1.2.13", {1, 2});
  Ref<IExtKeyUsage> usage;
  // The attribute just added holds two values, and the get does not pick one of them. The set
  // below replaces both, after which the same get works.
  EXPECT_EQ(E_BAD_VALUE, doc->GetExtKeyUsageAttribute(usage.out()));
  Ref<IExtKeyUsage> purposes = New<IExtKeyUsage>(KEY_EXT_KEY_USAGE_SYNTAX, IID_EXT_KEY_USAGE);
  ASSERT_EQ(E_OK, purposes->AddPurpose("1.3.6.1.5.5.7.3.4"));
  ASSERT_EQ(E_OK, doc->SetExtKeyUsageAttribute(purposes.get()));
  ASSERT_EQ(E_OK, doc->GetExtKeyUsageAttribute(usage.out()));

  // Two extension requests: the get refuses.
  Ref<IExtensions> extensions = New<IExtensions>(KEY_EXTENSIONS, IID_EXTENSIONS);
  // The collection is empty, and that is accepted: an empty value still encodes, unlike the unset
  // identifier above.
  ASSERT_EQ(E_OK, doc->SetExtensionRequest(extensions.get()));
  ASSERT_EQ(E_OK, doc->SetExtensionRequest(extensions.get()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, doc->CountAttributesById(ATTR_EXTENSION_REQUEST, &count));
  EXPECT_EQ(1, count) << "a second set replaces";
  // Adding it raw goes round the replacing set and gives the type a second attribute. The indexes
  // are now 0 for the identifier, 1 for the key usage, and 2 and 3 for the extension requests.
  AddRaw(doc.get(), kExtensionRequestOid, {0});
  Ref<IExtensions> none;
  EXPECT_EQ(E_BAD_VALUE, doc->GetExtensionRequest(none.out()));

  // By id and by type: n counts matches, without wrap-around.
  int32_t index = -1;
  // n counts from 0 among the matches, so 1 is the second extension request, at index 3, and 2
  // finds nothing.
  EXPECT_EQ(E_OK, doc->FindAttributeIndexByType(kExtensionRequestOid, 1, &index));
  EXPECT_EQ(3, index);
  EXPECT_EQ(E_NOT_FOUND, doc->FindAttributeIndexByType(kExtensionRequestOid, 2, &index));
  EXPECT_EQ(E_NOT_FOUND, doc->FindAttributeIndexById(ATTR_EXTENSION_REQUEST, 2, &index));
  // An id that names no shortcut is an argument error, unlike a known id without a further match,
  // which gives E_NOT_FOUND.
  EXPECT_EQ(E_INVALID_ARG, doc->FindAttributeIndexById(0x1118, 0, &index));
  EXPECT_EQ(E_INVALID_ARG, doc->CountAttributesById(0x1200, &count));
  Ref<IAttributeDocument> attribute;
  EXPECT_EQ(E_OK, doc->GetAttributeById(ATTR_EXTENSION_REQUEST, 1, attribute.out()));
  // This type occurs once, at n = 0, so n = 1 is already past the end.
  EXPECT_EQ(E_NOT_FOUND, doc->GetAttributeById(ATTR_OID, 1, attribute.out()));
  // Valid indexes end at count - 1; the count itself is the first one refused.
  EXPECT_EQ(E_INVALID_ARG, doc->GetAttribute(Count(doc.get()), attribute.out()));
  Ref<ICertificationRequest> view = Embedded(doc.get());
  Ref<IAttribute> plain;
  EXPECT_EQ(E_OK, view->GetAttributeByType(kExtensionRequestOid, 1, plain.out()));
  EXPECT_EQ(E_NOT_FOUND, view->GetAttributeByType(kExtensionRequestOid, 2, plain.out()));
  EXPECT_EQ(E_OK, view->CountAttributesByType("1.3.6.1.4.1.99999.1.1.2", &count));
  EXPECT_EQ(0, count) << "a prefix is no match";

  // The document takes only attributes; the structure view checks the item type.
  Ref<IOidValue> notAnAttribute = New<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
  EXPECT_EQ(E_NO_INTERFACE, doc->AddAttribute(notAnAttribute.get()));
  EXPECT_EQ(E_INVALID_ARG, view->AddAttribute(notAnAttribute.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->AddAttribute(nullptr));
  const int32_t held = Count(doc.get());
  EXPECT_EQ(E_INVALID_ARG, doc->RemoveAttribute(held));
  // Cleared through the view and counted through the document: both work on one collection.
  ASSERT_EQ(E_OK, view->ClearAttributes());
  EXPECT_EQ(0, Count(doc.get()));
}

TEST_F(RequestTest, PublicKeyRules) {
  Ref<ICertificationRequestDocument> doc = NewRequest();
  uint8_t out[76];
  uint32_t bits = 0;
  Ref<IDstu4145Params> params;
  // On a new request the call fails even though nothing is wrong with the arguments, so a caller
  // has to be ready for that.
  EXPECT_NE(E_OK, doc->GetPublicKey(out, &bits, params.out())) << "no key algorithm";
  Bytes key = Pattern(76, 0x01);
  Ref<IDstu4145Params> named = New<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, named->SetNamedCurve(1, 9, nullptr));
  // One bit more than the 76 octets of the record can hold.
  EXPECT_EQ(E_INVALID_ARG, doc->SetPublicKey(key.data(), 609, named.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->SetPublicKey(key.data(), 8, nullptr));
  ASSERT_EQ(E_OK, doc->SetPublicKey(key.data(), 608, named.get()));
  // The filler makes an octet the call leaves alone stand out, since neither key material nor zero
  // padding is expected to match it throughout.
  std::memset(out, 0xEE, sizeof out);
  ASSERT_EQ(E_OK, doc->GetPublicKey(out, &bits, params.out()));
  EXPECT_EQ(608u, bits);
  EXPECT_EQ(key, Bytes(out, out + 76)) << "never reversed";
  ASSERT_EQ(E_OK, doc->SetPublicKey(key.data(), 250, named.get()));
  ASSERT_EQ(E_OK, doc->GetPublicKey(out, &bits, params.out()));
  // Lengths are stored in whole octets: 250 bits take 32 octets and read back as 256. The other 76
  // - 32 = 44 octets of the buffer come back as zeros.
  EXPECT_EQ(256u, bits);
  EXPECT_EQ(Bytes(44, 0), Bytes(out + 32, out + 76));

  // The longer algorithm forms and an identifier without parameters are refused; the structure
  // view still reads the octets.
  Ref<ICertificationRequest> view = Embedded(doc.get());
  Ref<IAlgorithmIdentifier> algorithm;
  ASSERT_EQ(E_OK, view->GetPublicKeyAlgorithm(algorithm.out()));
  // The identifier is the request's live field, so this changes the document at once, without a
  // set call.
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1.1.1"));
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, params.out()));
  Ref<IAlgorithmIdentifier> bare = Algorithm(kPolynomialOid);
  ASSERT_EQ(E_OK, view->SetPublicKeyAlgorithm(bare.get()));
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, params.out()));
  EXPECT_EQ(E_OK, view->GetPublicKey(out, &bits));
  EXPECT_EQ(256u, bits);

  // A stored key over 608 bits is refused before any octet is copied.
  Bytes longKey = Pattern(80, 0x02);
  // 80 octets are four more than the document's record can hold. The structure view has no such
  // limit, which is how the request gets into this state.
  ASSERT_EQ(E_OK, view->SetPublicKey(longKey.data(), 640));
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, params.out()));
  // The 0xEE filler is gone: the refused call has cleared the buffer, so a caller cannot go on
  // with the previous key by mistake.
  EXPECT_EQ(Bytes(76, 0), Bytes(out, out + 76));
}

TEST_F(RequestTest, SigningRulesAndFailures) {
  TestHost host;
  TestKey key;
  Ref<ICertificationRequestDocument> doc = NewRequest();
  MakeEncodable(doc.get());
  uint8_t publicRecord[76] = {};
  // This has to come before SetHostServices below, as it checks the answer of a module that has no
  // services yet.
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(nullptr, 0, key.key())) << "no host services";
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));

  // The key's bit length must give a signature of 1 to 152 octets: refused before the host.
  for (uint32_t bits : {0u, 609u, 0x80000000u}) {
    // The signature takes twice the octets needed for the key's bit length. 0 bits give no octets
    // at all, 609 bits give 2 * 77 = 154, over the limit of 152 that 608 bits just reach, and
    // 0x80000000 tries the size calculation with a very large number.
    key.bitLength = bits;
    EXPECT_NE(E_OK, doc->Sign(nullptr, 0, key.key())) << bits;
  }
  EXPECT_EQ(0, host.signCalls + host.digestCalls);
  key.bitLength = 257;
  ASSERT_EQ(E_OK, doc->Sign(publicRecord, 1, key.key()));
  Parts p;
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  // The digested octets are the whole element with its header, and they must match the request as
  // encoded after signing; a change to the first component between digest and output would break
  // the signature.
  EXPECT_EQ(p.info, host.digestInput) << "the host digested certificationRequestInfo";
  // 257 bits need 33 octets per half, so 66 or 0x42 in all; with the inner header and the
  // unused-bit count that makes 69 or 0x45.
  EXPECT_EQ(Hex("03 45 00 04 42"), Bytes(p.signature.begin(), p.signature.begin() + 5)) << "66 octets for L = 257";
  host.signResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Sign(nullptr, 0, key.key()));
  host.signResult = 0;

  // Verify hands the host a zeroed 152-octet buffer beyond the signature.
  host.verifySignatureLength = 152;
  ASSERT_EQ(E_OK, doc->Sign(nullptr, 0, key.key()));
  ASSERT_EQ(E_OK, doc->Verify(publicRecord, 0, key.key()));
  Bytes expected(152, 0);
  // The test host's signature counts up from 0x5A over 66 octets; the 86 octets after it have to
  // be zero.
  for (int i = 0; i < 66; ++i) expected[i] = static_cast<uint8_t>(0x5A + i);
  EXPECT_EQ(expected, host.verifySignature);
  host.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, doc->Verify(publicRecord, 0, key.key()));
  host.verifyResult = 0;

  // Only the two short algorithm forms verify; others are refused before the key is asked.
  Ref<ICertificationRequest> view = Embedded(doc.get());
  // The first is a longer form of the key algorithm, the second is ECDSA with SHA-256, and the
  // third is the one MarkUnsigned writes, so an unsigned request is refused here as well.
  for (const char* oid : {"1.2.804.2.1.1.1.1.3.1.1.1.1", "1.2.840.10045.4.3.2", "1.3.6.1.4.1.99999.1.1.1.4"}) {
    Ref<IAlgorithmIdentifier> algorithm = Algorithm(oid);
    ASSERT_EQ(E_OK, view->SetSignatureAlgorithm(algorithm.get()));
    // Taken anew in each round because the calls further up have already counted.
    int records = key.recordCalls, digests = host.digestCalls;
    EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key.key())) << oid;
    EXPECT_EQ(records, key.recordCalls);
    EXPECT_EQ(digests, host.digestCalls);
  }

  // A signature longer than the buffer is refused.
  Bytes huge(160, 0x01);
  // Signing again puts a verifiable algorithm back in place of the last one from the loop.
  // Otherwise the refusal below would come from the algorithm and not from the length.
  ASSERT_EQ(E_OK, doc->Sign(nullptr, 0, key.key()));
  // 1280 bits are 160 octets, eight more than the 152 octet buffer that Verify hands to the host.
  ASSERT_EQ(E_OK, view->SetSignature(huge.data(), 1280));
  EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key.key()));

  // Unsigned: the private algorithm and no signature octets at all.
  ASSERT_EQ(E_OK, doc->MarkUnsigned());
  ASSERT_TRUE(Split(DocumentBytes(doc.get()), &p));
  // The octets 86 8D 1F stand for 99999: 6 * 16384 + 13 * 128 + 31.
  EXPECT_EQ(Hex("30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 04"), p.signatureAlgorithm);
  EXPECT_EQ(Hex("03 01 00"), p.signature);

  // A key under another algorithm is not signed for.
  Ref<IAlgorithmIdentifier> rsa = Algorithm("1.2.840.113549.1.1.1");
  // Only the algorithm is exchanged; the key octets stay. The refusal must therefore come from the
  // identifier, and the unchanged counters below show that it comes before the host or the key is
  // used.
  ASSERT_EQ(E_OK, view->SetPublicKeyAlgorithm(rsa.get()));
  int calls = host.signCalls + host.digestCalls, records = key.recordCalls;
  EXPECT_EQ(E_BAD_VALUE, doc->Sign(nullptr, 0, key.key()));
  EXPECT_EQ(calls, host.signCalls + host.digestCalls);
  EXPECT_EQ(records, key.recordCalls);
}

// Requests whose encoding the library must refuse, and what a refused decode leaves.
TEST_F(RequestTest, RefusedEncodings) {
  Ref<ICertificationRequestDocument> doc = NewRequest();
  MakeEncodable(doc.get());
  ASSERT_EQ(E_OK, doc->MarkUnsigned());
  // The accepted encoding from which both groups of damaged input are made, by exchanging the
  // attributes and by cutting the end off.
  Bytes good = DocumentBytes(doc.get());
  Parts p;
  ASSERT_TRUE(Split(good, &p));
  // The lengths around the attributes are computed anew, so the attributes element is the only
  // thing that differs from the accepted request.
  auto request = [&](const Bytes& attributes) {
    Bytes info = qvx_support::Tlv(0x30, qvx_support::Cat({p.version, p.subject, p.keyInfo, attributes}));
    return qvx_support::Tlv(0x30, qvx_support::Cat({info, p.signatureAlgorithm, p.signature}));
  };
  for (const char* attributes : {"A1 00", "31 00", "A0 02 30 00", "A0 04 31 02 05 00", "A0 03 31 00", "80 00",
                                 "A0 05 30 03 06 01 2A", "A0 07 31 05 30 03 06 01 2A"}) {
    // The cases are a wrong tag number, a bare SET, an empty attribute, a NULL in place of an
    // attribute, a length running past the end, a primitive tag, and an attribute with a type but
    // no values in the implicit and in the explicit form.
    SCOPED_TRACE(attributes);
    Ref<ICertificationRequestDocument> back = NewRequest();
    EXPECT_NE(E_OK, LoadDocument(back.get(), request(Hex(attributes))));
    // Whatever was left, the request still has an attribute collection to work with.
    EXPECT_EQ(0, Count(back.get()));
    AddRaw(back.get(), "1.2.3.4", {1});
    EXPECT_EQ(1, Count(back.get()));
  }
  // Every truncation is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    Ref<ICertificationRequestDocument> back = NewRequest();
    EXPECT_NE(E_OK, LoadDocument(back.get(), Bytes(good.begin(), good.begin() + n))) << n;
  }
  // Claims four octets but has no pointer to them, so it must be refused before anything is read.
  Blob empty = {4, nullptr};
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(&empty));
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(nullptr));
  EXPECT_EQ(E_INVALID_ARG, doc->GetEncoded(nullptr));
}

#ifndef _WIN32
// A request made by openssl with key and signature as plain bits, and an extensionRequest.
Bytes OpensslRequest(const std::string& keySpec) {
  int status = 0;
  // A directory of its own for each call keeps the fixed names k.pem and r.der from colliding when
  // tests run side by side.
  std::string dir = qvx_internal::RunCommand("mktemp -d \"${TMPDIR:-/tmp}/qvx-req-XXXXXX\"", &status);
  if (status != 0) return {};
  while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
  // Changing into the directory first makes the key and the request land there, where the cleanup
  // finds them. The -addext option is what makes openssl put an extension request into the file.
  qvx_internal::RunCommand("cd '" + dir + "' && openssl req -new " + keySpec +
                               " -nodes -keyout k.pem -subj /CN=foreign -addext subjectAltName=DNS:foreign.test"
                               " -outform DER -out r.der",
                           &status);
  Bytes der;
  // Read before the directory is removed. If openssl failed, der stays empty, and the caller takes
  // that as the failure.
  if (status == 0) der = qvx_internal::ReadFileOctets(dir + "/r.der");
  // Runs after a failed openssl call too, so no generated key stays behind. It overwrites status,
  // which is no longer needed.
  qvx_internal::RunCommand("rm -rf '" + dir + "'", &status);
  return der;
}

TEST_F(RequestTest, InternationalAlgorithmsReadAndAreRefused) {
  TestHost host;
  TestKey key;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  for (const char* keyOptions : {"-newkey ec -pkeyopt ec_paramgen_curve:prime256v1", "-newkey rsa:2048"}) {
    SCOPED_TRACE(keyOptions);
    Bytes der = OpensslRequest(keyOptions);
    ASSERT_FALSE(der.empty()) << "openssl could not make the request";
    Ref<ICertificationRequestDocument> doc = Load(der);
    // The library did not write this file, so equal octets show that it keeps another encoder's
    // choices instead of imposing its own.
    EXPECT_EQ(ToHex(der), ToHex(DocumentBytes(doc.get())));
    EXPECT_EQ(u"CN=foreign", Subject(doc.get()));
    Ref<IExtensions> extensions;
    ASSERT_EQ(E_OK, doc->GetExtensionRequest(extensions.out()));
    int32_t count = 0;
    EXPECT_EQ(E_OK, extensions->GetCount(&count));
    // The one extension is the subjectAltName requested on the openssl command line.
    EXPECT_EQ(1, count);

    // The plain bits are there for a host that checks the signature itself.
    Ref<ICertificationRequest> view = Embedded(doc.get());
    uint32_t bits = 0;
    // A null buffer asks for the length only; the bit count is all this check needs.
    EXPECT_EQ(E_OK, view->GetPublicKey(nullptr, &bits));
    EXPECT_GT(bits, 0u);
    EXPECT_EQ(E_OK, view->GetSignature(nullptr, &bits));
    EXPECT_GT(bits, 0u);

    uint8_t out[76];
    Ref<IDstu4145Params> params;
    EXPECT_EQ(E_BAD_VALUE, doc->GetPublicKey(out, &bits, params.out()));
    // The refused call leaves no parameters object behind, so a caller can test the pointer as
    // well as the answer.
    EXPECT_FALSE(params);
    uint8_t publicRecord[76] = {};
    EXPECT_EQ(E_BAD_VALUE, doc->Verify(publicRecord, 0, key.key()));
    EXPECT_EQ(E_BAD_VALUE, doc->Sign(nullptr, 0, key.key()));
    // The refusals come from the algorithm identifiers alone: neither the host nor the key has
    // been asked for anything, in either round of the loop.
    EXPECT_EQ(0, host.digestCalls + host.verifyCalls + host.signCalls);
    EXPECT_EQ(0, key.recordCalls + key.kindCalls);
    // The refused Sign in particular must not have replaced the signature or its algorithm.
    EXPECT_EQ(ToHex(der), ToHex(DocumentBytes(doc.get()))) << "nothing changed";
  }
}
#endif

}  // namespace

// Hostile inputs as a host hands them over: lengths near 2^32, texts longer than every fixed
// buffer, and values with more bits or octets than the fixed records that carry them. All
// output buffers here are heap blocks of exactly the documented size, so that a write past
// them is caught by AddressSanitizer; every case ends in a result code.
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_test;

namespace {

// A TLV with the minimal length form.
Bytes Tlv(uint8_t id, const Bytes& content) {
  Bytes out = {id};
  size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    int octets = n > 0xFFFFFF ? 4 : n > 0xFFFF ? 3 : n > 0xFF ? 2 : 1;
    out.push_back(static_cast<uint8_t>(0x80 | octets));
    for (int i = octets - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

template <class T>
std::unique_ptr<T[]> Exact(size_t n) {
  return std::unique_ptr<T[]>(new T[n]);
}

class Adversarial : public ModuleTest {
 protected:
  // A new object by factory key, decoded from der through its element view.
  template <class I>
  I* Decoded(uint32_t key, uint32_t iid, const Bytes& der, uint32_t expect = E_OK) {
    I* value = Create<I>(key, iid);
    IElement* e = nullptr;
    EXPECT_EQ(E_OK, value->QueryInterface(IID_ELEMENT, reinterpret_cast<void**>(&e)));
    std::unique_ptr<uint8_t[]> copy = Exact<uint8_t>(der.size());
    std::memcpy(copy.get(), der.data(), der.size());
    uint32_t consumed = 0;
    EXPECT_EQ(expect, e->Decode(copy.get(), static_cast<uint32_t>(der.size()), &consumed)) << ToHex(der).substr(0, 60);
    e->Release();
    return value;
  }
  ICertificateDocument* Certificate() {
    Bytes der = ReadShared("fixtures/real/certs/diia-test-sign.der");
    ICertificateDocument* doc = Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    Blob blob = {static_cast<uint32_t>(der.size()), der.data()};
    EXPECT_EQ(E_OK, doc->SetEncoded(&blob));
    return doc;
  }
  // The document's encoding read back into a new document.
  ICertificateDocument* Reread(ICertificateDocument* doc) {
    Blob blob = {0, nullptr};
    EXPECT_EQ(E_OK, doc->GetEncoded(&blob));
    ICertificateDocument* again = Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
    EXPECT_EQ(E_OK, again->SetEncoded(&blob));
    module_->FreeBlob(&blob);
    return again;
  }
  static ICertificate* Embedded(ICertificateDocument* doc) {
    ICertificate* c = nullptr;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_CERTIFICATE, reinterpret_cast<void**>(&c)));
    return c;
  }
};

TEST_F(Adversarial, TlvLengthsNearTheTopOf32Bits) {
  struct Case {
    const char* hex;
    uint32_t code;
    uint32_t length;
  };
  const Case cases[] = {
      {"30 84 FF FF FF F9", E_OK, 0xFFFFFFFFu},  // six header octets and the largest content that fits
      {"30 84 FF FF FF FA", E_TRUNCATED, 0},     // one more no longer fits 32 bits
      {"30 84 FF FF FF FF", E_TRUNCATED, 0},
      {"30 85 00 FF FF FF FF", E_TRUNCATED, 0},
      {"30 80", E_TRUNCATED, 0},
  };
  for (const Case& c : cases) {
    uint32_t length = 0;
    Bytes data = Hex(c.hex);
    EXPECT_EQ(c.code, module_->GetTlvLength(data.data(), &length)) << c.hex;
    if (c.code == E_OK) {
      EXPECT_EQ(c.length, length) << c.hex;
    }
  }
}

TEST_F(Adversarial, DocumentsRefuseLengthsPastTheirBlob) {
  ICertificateDocument* doc = Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
  const char* const cases[] = {"30 84 FF FF FF FF 30 00", "30 84 FF FF FF F9 30 00", "30 06 30 84 FF FF FF FF",
                               "30 08 30 06 A0 84 FF FF FF FF"};
  for (const char* hex : cases) {
    Bytes der = Hex(hex);
    std::unique_ptr<uint8_t[]> copy = Exact<uint8_t>(der.size());
    std::memcpy(copy.get(), der.data(), der.size());
    Blob blob = {static_cast<uint32_t>(der.size()), copy.get()};
    EXPECT_EQ(E_TRUNCATED, doc->SetEncoded(&blob)) << hex;
  }
  Blob none = {4, nullptr};
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(&none));
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(nullptr));
  doc->Release();
}

TEST_F(Adversarial, NameRecordFieldsLongerThanTheirCapacity) {
  // Every field given far more than it holds, then the same text with the key alone.
  const char* const keys[] = {"Serial", "C", "ST", "L", "O", "OU", "CN", "SN", "GivenName", "Title"};
  std::u16string text;
  for (const char* key : keys) {
    for (const char* k = key; *k; ++k) text += static_cast<char16_t>(*k);
    text += u'=' + std::u16string(5000, u'\x0416') + u';';
  }
  std::unique_ptr<NameRecord> record(new NameRecord);
  uint32_t rc = module_->ParseNameText(text.c_str(), record.get());
  EXPECT_TRUE(rc == E_OK || rc == E_INVALID_ARG) << "cut or refused: " << rc;
  const char16_t* fields[] = {record->serial, record->country, record->state, record->locality,
                              record->organization, record->organizationalUnit, record->commonName,
                              record->surname, record->givenName, record->title};
  const size_t capacities[] = {65, 3, 129, 129, 65, 65, 65, 41, 33, 65};
  for (int i = 0; i < 10; ++i) {
    size_t n = 0;
    while (n < capacities[i] && fields[i][n] != 0) ++n;
    EXPECT_LT(n, capacities[i]) << keys[i] << " is terminated inside its field";
  }
  // The longest text the record can give: names, separators and full fields.
  const uint32_t kLongest = 31 + 10 + 9 + (64 + 2 + 128 + 128 + 64 + 64 + 64 + 40 + 32 + 64) + 1;
  std::unique_ptr<char16_t[]> out = Exact<char16_t>(kLongest);
  uint32_t length = 0;
  EXPECT_EQ(E_OK, module_->FormatNameText(record.get(), out.get(), &length));
  EXPECT_LE(length, kLongest);
  std::u16string unterminatedKey = u"CN" + std::u16string(100000, u'N');
  rc = module_->ParseNameText(unterminatedKey.c_str(), record.get());
  EXPECT_TRUE(rc == E_OK || rc == E_INVALID_ARG) << rc;
  EXPECT_EQ(0, record->commonName[0]);
}

TEST_F(Adversarial, TextConversionsStopAtTheirLimit) {
  std::string ansi(10000, 'a');
  std::unique_ptr<char16_t[]> wide = Exact<char16_t>(kTextConversionLimit);
  EXPECT_EQ(E_OK, module_->AnsiToWide(ansi.c_str(), wide.get()));
  std::u16string longWide(10000, u'b');
  std::unique_ptr<char[]> narrow = Exact<char>(kTextConversionLimit);
  EXPECT_EQ(E_OK, module_->WideToAnsi(longWide.c_str(), narrow.get()));
}

TEST_F(Adversarial, NamesLongerThanTheirWorkingBuffers) {
  ICertificateDocument* doc = Certificate();
  // A subject of many long pairs: more than every 255-unit work record.
  std::u16string subject;
  for (const char16_t* key : {u"CN", u"O", u"OU", u"L", u"ST", u"SN", u"GivenName", u"Title", u"Serial"}) {
    subject += std::u16string(key) + u"=" + std::u16string(3000, u'\x0456') + u";";
  }
  uint32_t rc = doc->SetSubject(subject.c_str());
  EXPECT_TRUE(rc == E_OK || rc == E_INVALID_ARG) << rc;
  int32_t length = 0;
  ASSERT_EQ(E_OK, doc->GetSubject(nullptr, &length));
  std::unique_ptr<char16_t[]> text = Exact<char16_t>(static_cast<size_t>(length));
  EXPECT_EQ(E_OK, doc->GetSubject(text.get(), &length));
  // The same names decoded from another certificate's encoding.
  ICertificateDocument* again = Reread(doc);
  ASSERT_EQ(E_OK, again->GetSubject(nullptr, &length));
  text = Exact<char16_t>(static_cast<size_t>(length));
  EXPECT_EQ(E_OK, again->GetSubject(text.get(), &length));
  again->Release();
  doc->Release();

  // General names and URLs past the 2048 units of the module's conversions.
  std::string longName(5000, 'n');
  IGeneralNames* names = Create<IGeneralNames>(KEY_GENERAL_NAMES, IID_GENERAL_NAMES);
  rc = names->AddName(GENERAL_NAME_DNS, longName.c_str());
  EXPECT_TRUE(rc == E_OK || rc == E_INVALID_ARG) << rc;
  int32_t count = 0;
  names->GetCount(&count);
  if (count > 0) {
    int32_t kind = 0;
    int32_t units = 0;
    ASSERT_EQ(E_OK, names->GetName(0, &kind, nullptr, &units));
    std::unique_ptr<char[]> name = Exact<char>(static_cast<size_t>(units) + 1);
    EXPECT_EQ(E_OK, names->GetName(0, &kind, name.get(), &units));
  }
  names->Release();
  ICRLDistributionPoints* points = Create<ICRLDistributionPoints>(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS);
  EXPECT_EQ(E_INVALID_ARG, points->AddUrl(("http://" + std::string(3000, 'u')).c_str()));
  points->Release();
  IInfoAccess* access = Create<IInfoAccess>(KEY_INFO_ACCESS_SYNTAX, IID_INFO_ACCESS);
  std::u16string location = u"http://" + std::u16string(3000, u'u');
  EXPECT_EQ(E_INVALID_ARG, access->AddAccess(location.c_str(), "1.3.6.1.5.5.7.48.1"));
  access->Release();
}

TEST_F(Adversarial, DecodedNamesLongerThanTheirBuffers) {
  // A distribution point and an access description whose URI (decoded, not set) is longer
  // than the 2048-unit buffers: the getters refuse instead of writing on.
  Bytes uri = Tlv(0x86, Bytes(3000, 'u'));
  Bytes point = Tlv(0x30, Tlv(0xA0, Tlv(0xA0, uri)));
  ICRLDistributionPoints* points =
      Decoded<ICRLDistributionPoints>(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS, Tlv(0x30, point));
  uint32_t length = 0;
  EXPECT_NE(E_OK, points->GetUrl(0, nullptr, &length));
  points->Release();
  Bytes description = Tlv(0x30, Cat(Hex("06 08 2B 06 01 05 05 07 30 01"), uri));
  IInfoAccess* access = Decoded<IInfoAccess>(KEY_INFO_ACCESS_SYNTAX, IID_INFO_ACCESS, Tlv(0x30, description));
  std::unique_ptr<char16_t[]> location = Exact<char16_t>(2048);
  std::unique_ptr<char[]> method = Exact<char>(16 * 11 + 1);
  EXPECT_NE(E_OK, access->GetAccess(0, location.get(), method.get()));
  access->Release();
  // A national code attribute longer than its getter's 13 units.
  Bytes code = Tlv(0x30, Cat(Hex("06 0C 2A 86 24 02 01 01 01 0B 01 04 01 01"), Tlv(0x31, Tlv(0x13, Bytes(40, '7')))));
  ISubjectDirectoryAttributes* directory = Decoded<ISubjectDirectoryAttributes>(
      KEY_SUBJECT_DIRECTORY_ATTRIBUTES, IID_SUBJECT_DIRECTORY_ATTRIBUTES, Tlv(0x30, code));
  std::unique_ptr<char16_t[]> out = Exact<char16_t>(13);
  EXPECT_EQ(E_BAD_VALUE, directory->GetCode1(out.get()));
  std::u16string thirteen(13, u'1');
  EXPECT_EQ(E_INVALID_ARG, directory->SetCode1(thirteen.c_str()));
  directory->Release();
}

TEST_F(Adversarial, ValuesLongerThanTheirFixedRecords) {
  // Bits and octets past every fixed record: the getters answer a code and write only the
  // record (exact heap blocks catch a longer write).
  {
    IKeyUsage* usage = Decoded<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE, Hex("03 06 00 FF FF FF FF 80"));
    std::unique_ptr<int32_t[]> out = Exact<int32_t>(1);
    EXPECT_EQ(E_BAD_VALUE, usage->GetUsage(out.get())) << "33 bits";
    usage->Release();
  }
  {
    IKeyIdentifier* aki = Decoded<IKeyIdentifier>(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER,
                                                  Tlv(0x30, Tlv(0x80, Bytes(33, 0xAB))));
    std::unique_ptr<uint8_t[]> out = Exact<uint8_t>(KEY_IDENTIFIER_SIZE);
    EXPECT_EQ(E_BAD_VALUE, aki->GetKeyIdentifier(out.get()));
    aki->Release();
    // The subject key identifier's SIZE bound refuses it already when decoding.
    IKeyIdentifier* ski = Decoded<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER,
                                                  Tlv(0x04, Bytes(33, 0xCD)), E_SIZE_CONSTRAINT);
    EXPECT_NE(E_OK, ski->GetKeyIdentifier(out.get()));
    ski->Release();
  }
  {
    ICRLNumber* number = Decoded<ICRLNumber>(KEY_CRL_NUMBER, IID_CRL_NUMBER, Tlv(0x02, Cat({0x01}, Bytes(20, 0))));
    std::unique_ptr<uint8_t[]> out = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
    EXPECT_EQ(E_INVALID_ARG, number->GetNumber(out.get()));
    number->Release();
  }
  {
    // 609 bits: 77 octets with 7 unused bits.
    IBitMap608* map = Decoded<IBitMap608>(KEY_BIT_MAP_608, IID_BIT_MAP_608, Tlv(0x03, Cat({0x07}, Bytes(77, 0xFF))));
    std::unique_ptr<uint8_t[]> out = Exact<uint8_t>(BIT_MAP_SIZE);
    int32_t bits = 0;
    EXPECT_EQ(E_BAD_VALUE, map->GetMap(out.get(), &bits));
    map->Release();
    IOctetMap152* octets = Decoded<IOctetMap152>(KEY_OCTET_MAP_152, IID_OCTET_MAP_152, Tlv(0x04, Bytes(153, 0x11)));
    std::unique_ptr<uint8_t[]> out152 = Exact<uint8_t>(OCTET_MAP_SIZE);
    EXPECT_EQ(E_BAD_VALUE, octets->GetMap(out152.get(), &bits));
    octets->Release();
    IBitMap608* map76 = Decoded<IBitMap608>(KEY_OCTET_MAP_76, IID_BIT_MAP_608, Tlv(0x04, Bytes(77, 0x22)), E_SIZE_CONSTRAINT);
    map76->Release();
  }
  {
    // Setters read no more than their record, whatever bit count they are given.
    std::unique_ptr<uint8_t[]> in = Exact<uint8_t>(BIT_MAP_SIZE);
    std::memset(in.get(), 0x5A, BIT_MAP_SIZE);
    std::unique_ptr<uint8_t[]> in152 = Exact<uint8_t>(OCTET_MAP_SIZE);
    std::memset(in152.get(), 0x5A, OCTET_MAP_SIZE);
    IBitMap608* map = Create<IBitMap608>(KEY_BIT_MAP_608, IID_BIT_MAP_608);
    IBitMap608* map76 = Create<IBitMap608>(KEY_OCTET_MAP_76, IID_BIT_MAP_608);
    IOctetMap152* map152 = Create<IOctetMap152>(KEY_OCTET_MAP_152, IID_OCTET_MAP_152);
    for (int32_t bits : {609, 1217, 100000, INT_MAX, -1, INT_MIN}) {
      EXPECT_NE(E_OK, map->SetMap(in.get(), bits)) << bits;
      EXPECT_NE(E_OK, map76->SetMap(in.get(), bits)) << bits;
      if (bits > 1216 || bits < 0) EXPECT_NE(E_OK, map152->SetMap(in152.get(), bits)) << bits;
    }
    EXPECT_EQ(E_OK, map->SetMap(in.get(), 608));
    EXPECT_EQ(E_OK, map152->SetMap(in152.get(), 1216));
    map->Release();
    map76->Release();
    map152->Release();
  }
}

TEST_F(Adversarial, CertificateFieldsLongerThanTheDocumentRecords) {
  ICertificateDocument* doc = Certificate();
  ICertificate* cert = Embedded(doc);
  // A 21-octet serial number, a 700-octet public key, a 1300-bit signature and a bit map
  // extension of 609 bits, all written through the structure, then read back through the
  // document's fixed records from a fresh decode.
  Bytes serial(21, 0x42);
  ASSERT_EQ(E_OK, cert->SetSerialNumber(serial.data(), 21));
  Bytes key(700, 0x33);
  ASSERT_EQ(E_OK, cert->SetPublicKey(key.data(), 700 * 8));
  Bytes signature(163, 0x44);
  ASSERT_EQ(E_OK, cert->SetSignature(signature.data(), 1300));
  IExtensionDocument* map = nullptr;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT, reinterpret_cast<void**>(&map)));
  IExtension* mapExtension = nullptr;
  ASSERT_EQ(E_OK, map->QueryInterface(IID_EXTENSION, reinterpret_cast<void**>(&mapExtension)));
  ASSERT_EQ(E_OK, mapExtension->SetExtnId("1.3.6.1.4.1.99999.1.1.3.2"));
  Bytes bits = Tlv(0x03, Cat({0x07}, Bytes(77, 0xFF)));
  ASSERT_EQ(E_OK, mapExtension->SetValue(bits.data(), static_cast<uint32_t>(bits.size())));
  ASSERT_EQ(E_OK, doc->AddExtension(map));
  mapExtension->Release();
  map->Release();
  cert->Release();

  ICertificateDocument* again = Reread(doc);
  std::unique_ptr<uint8_t[]> serialOut = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  EXPECT_EQ(E_INVALID_ARG, again->GetSerialNumber(serialOut.get()));
  std::unique_ptr<uint8_t[]> keyOut = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  uint32_t keyBits = 0;
  IDstu4145Params* params = nullptr;
  EXPECT_EQ(E_BAD_VALUE, again->GetPublicKey(keyOut.get(), &keyBits, &params));
  EXPECT_EQ(nullptr, params);
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  std::memset(record.get(), 0, PUBLIC_RECORD_SIZE);
  TestHost host;
  TestKey signer;
  module_->SetHostServices(host.services());
  EXPECT_EQ(E_BAD_VALUE, again->Verify(record.get(), 0, signer.key())) << "a signature past 152 octets";
  EXPECT_EQ(0, host.verifyCalls);
  module_->SetHostServices(nullptr);
  std::unique_ptr<uint8_t[]> mapOut = Exact<uint8_t>(BIT_MAP_SIZE);
  int32_t mapBits = 0;
  EXPECT_EQ(E_BAD_VALUE, again->GetBitMapExtension(mapOut.get(), &mapBits));
  // The document's own setters read exactly their records, whatever the count says.
  std::unique_ptr<uint8_t[]> in = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  std::memset(in.get(), 0x12, PUBLIC_RECORD_SIZE);
  IDstu4145Params* named = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  ASSERT_EQ(E_OK, named->SetNamedCurve(1, 6, nullptr));
  for (uint32_t count : {609u, 100000u, 0xFFFFFFFFu}) {
    uint32_t rc = again->SetPublicKey(in.get(), count, named);
    EXPECT_NE(E_OK, rc) << count;
  }
  for (int32_t count : {609, 100000, INT_MAX, -1}) EXPECT_NE(E_OK, again->SetBitMapExtension(in.get(), count)) << count;
  named->Release();
  again->Release();
  doc->Release();
}

TEST_F(Adversarial, CurveRecordsWithDegreesPastTheirBuffers) {
  // SetCurve sizes b, the point and the order from m: degrees whose octets would not fit the
  // 76-octet fields are refused without reading past the records.
  IDstu4145Params* params = Create<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
  std::unique_ptr<CurveParams> curve(new CurveParams);
  std::unique_ptr<CurvePointAndOrder> point(new CurvePointAndOrder);
  std::memset(curve.get(), 0x01, sizeof(CurveParams));
  std::memset(point.get(), 0x02, sizeof(CurvePointAndOrder));
  curve->a = 1;
  curve->k1 = 9;
  curve->k2 = curve->k3 = 0;
  for (int32_t m : {609, 1000, 100000, INT_MAX, INT_MAX - 6, -1, -8, INT_MIN}) {
    curve->m = m;
    EXPECT_NE(E_OK, params->SetCurve(curve.get(), point.get(), nullptr)) << "m = " << m;
  }
  curve->m = 608;
  EXPECT_EQ(E_OK, params->SetCurve(curve.get(), point.get(), nullptr));
  // An order of 77 octets, decoded: GetCurve refuses it and writes only its records.
  Bytes field = Tlv(0x30, Hex("02 02 01 01 02 01 09"));
  Bytes binary = Tlv(0x30, Cat(Cat(Cat(field, Hex("02 01 01")), Tlv(0x04, Bytes(33, 0x05))),
                               Cat(Tlv(0x02, Cat({0x01}, Bytes(76, 0))), Tlv(0x04, Bytes(33, 0x06)))));
  IDstu4145Params* decoded = Decoded<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, Tlv(0x30, binary));
  std::unique_ptr<uint8_t[]> dke = Exact<uint8_t>(SBOX_SIZE);
  EXPECT_EQ(E_INVALID_ARG, decoded->GetCurve(curve.get(), point.get(), dke.get()));
  decoded->Release();
  params->Release();
}

TEST_F(Adversarial, RevocationEntriesLongerThanTheirRecords) {
  // An entry whose serial number needs 21 octets, written through the entry structure: the
  // list reads back, the 20-octet getter refuses it, and searches by serial number pass it by.
  Bytes der = ReadShared("fixtures/real/crls/diia-delta.der");
  ICertificateListDocument* list = Create<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  Blob in = {static_cast<uint32_t>(der.size()), der.data()};
  ASSERT_EQ(E_OK, list->SetEncoded(&in));
  IRevokedCertificateDocument* entry =
      Create<IRevokedCertificateDocument>(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT);
  IRevokedCertificate* structure = nullptr;
  ASSERT_EQ(E_OK, entry->QueryInterface(IID_REVOKED_CERTIFICATE, reinterpret_cast<void**>(&structure)));
  Bytes serial(21, 0x5B);
  ASSERT_EQ(E_OK, structure->SetSerialNumber(serial.data(), 21));
  ASSERT_EQ(E_OK, list->AddRevoked(entry));
  structure->Release();
  entry->Release();
  Blob out = {0, nullptr};
  ASSERT_EQ(E_OK, list->GetEncoded(&out));
  ICertificateListDocument* again = Create<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  ASSERT_EQ(E_OK, again->SetEncoded(&out));
  module_->FreeBlob(&out);
  IRevokedCertificateDocument* read = nullptr;
  ASSERT_EQ(E_OK, again->GetRevoked(0, &read));
  std::unique_ptr<uint8_t[]> serialOut = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  EXPECT_EQ(E_INVALID_ARG, read->GetSerialNumber(serialOut.get()));
  read->Release();
  std::unique_ptr<uint8_t[]> wanted = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  std::memset(wanted.get(), 0x5B, SERIAL_NUMBER_SIZE);
  int32_t index = 7;
  uint32_t rc = again->FindRevokedIndex(wanted.get(), &index);
  EXPECT_NE(E_OK, rc) << "a 21-octet serial number matches no 20-octet one";
  again->Release();
  list->Release();
}

}  // namespace

// The signed certificate record as a host uses it (factory key 0x1305): built field by field,
// signed and verified with real DSTU 4145 keys of the reference host, read by independent
// decoders, decoded forms written back as read, and the refusals of signing and verification.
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
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

const char kPolynomialOid[] = "1.2.804.2.1.1.1.1.3.1.1";
const char kNormalOid[] = "1.2.804.2.1.1.1.1.3.1.2";

// These are complete AlgorithmIdentifier encodings, so a test can compare them with a whole TLV of
// a record. The plain form ends with its OID. The WithNull forms append 05 00, an explicit NULL
// parameter, which raises the outer length from 0D to 0F.
const Bytes kPolynomial = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
const Bytes kPolynomialWithNull = Hex("30 0F 06 0B 2A 86 24 02 01 01 01 01 03 01 01 05 00");
const Bytes kNormalWithNull = Hex("30 0F 06 0B 2A 86 24 02 01 01 01 01 03 01 02 05 00");
// The algorithm MarkUnsigned writes into a record that had none. It has no parameters, and Verify
// is expected to refuse it.
const Bytes kUnsigned = Hex("30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 04");
// A BIT STRING always carries an octet counting its unused bits, so an empty one still has length
// 1 and the content 00.
const Bytes kNoBits = Hex("03 01 00");
const Bytes kNameC = Hex("30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41");  // C=UA
// Zero takes one content octet; an INTEGER of length 0 is malformed and appears among the refused
// encodings further down.
const Bytes kZero = Hex("02 01 00");

// A record around the components of its tbsRecord.
Bytes RecordOf(const Bytes& tbsContent, const Bytes& algorithm = kPolynomial, const Bytes& signature = kNoBits) {
  // tbsContent is only the content and gets its SEQUENCE header here, while algorithm and
  // signature must arrive as complete TLVs. Nothing is checked, so a caller can pass a wrong type
  // to build a malformed record.
  return Tlv(0x30, Cat({Tlv(0x30, tbsContent), algorithm, signature}));
}
// certificateId, firstValue, secondValue, then what follows.
Bytes Tbs(const Bytes& serial = kZero, const Bytes& first = kZero, const Bytes& rest = Bytes()) {
  // secondValue is fixed at zero. rest is appended as it stands, so callers can add the optional
  // pairs in the right order, in the wrong order or with broken tagging.
  return Cat({Tlv(0x30, Cat({kNameC, serial})), first, kZero, rest});
}

// Builds the 20-octet big-endian form the record's serial setters and getters use, with tail at
// the right end. Serial({0x51, 0x01, 0x02}) is seventeen 00 octets and then 51 01 02. A negative
// number needs fill 0xFF to carry its sign through the leading octets. tail must not be longer
// than 20.
Bytes Serial(std::initializer_list<uint8_t> tail, uint8_t fill = 0x00) {
  Bytes s(20, fill);
  std::copy(tail.begin(), tail.end(), s.end() - tail.size());
  return s;
}

// Counts upwards from first, so an octet that is shifted, swapped or lost changes the comparison.
// Pattern(32, 0xA0) runs from A0 to BF; past FF the values wrap to 00.
Bytes Pattern(size_t n, uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}

// Bit i moves to bit 7 - i: 0x01 becomes 0x80 and 0x03 becomes 0xC0. Applying it twice gives the
// octet back.
uint8_t Reversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((b >> i) & 1) << (7 - i)));
  return r;
}

// A name getter measured first, then read into a buffer of the size it asked for (names are
// given back with their attributes in the text form's order: O, CN, C, L).
template <class Get>
std::u16string TextOf(Get get, uint32_t expect = E_OK) {
  // With no buffer the getter only reports the length. A failure ends the helper here with an
  // empty string, so callers that expect an error pass its code in expect.
  int32_t length = 0;
  uint32_t rc = get(nullptr, &length);
  EXPECT_EQ(expect, rc);
  if (rc != E_OK) return std::u16string();
  // The reported length includes the terminating zero, so even an empty name asks for 1.
  EXPECT_GE(length, 1);
  // The filler is not zero, so a getter that forgot its terminator would leave 7F characters in
  // the text and fail the caller's comparison.
  std::u16string text(static_cast<size_t>(length), u'\x7F');
  EXPECT_EQ(E_OK, get(&text[0], &length));
  // Cuts the string at the first zero, which removes the terminator and whatever follows it.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

class RecordTest : public ModuleTest {
 protected:
  Ref<ISignedCertificateRecord> NewRecord() {
    return Ref<ISignedCertificateRecord>(
        Create<ISignedCertificateRecord>(KEY_SIGNED_CERTIFICATE_RECORD, IID_SIGNED_CERTIFICATE_RECORD));
  }
  // EXPECT does not stop the test, so the record is returned whether or not the decode gave the
  // expected code.
  Ref<ISignedCertificateRecord> Decoded(const Bytes& der, uint32_t expect = E_OK) {
    Ref<ISignedCertificateRecord> record = NewRecord();
    EXPECT_EQ(expect, LoadDocument(record.get(), der));
    return record;
  }
  // Reads the name without a serial buffer first, and makes a second call for the serial only when
  // the caller wants it. The two uses together cover the getter with and without its last
  // argument.
  static std::u16string Issuer(ISignedCertificateRecord* r, Bytes* serial = nullptr) {
    std::u16string text = TextOf([r](char16_t* o, int32_t* n) { return r->GetCertificateId(o, n, nullptr); });
    if (serial != nullptr) {
      // The EE filler makes any octet the getter fails to write visible in the comparison with the
      // expected serial.
      serial->assign(20, 0xEE);
      // The length goes in as 0 although a buffer is given, and the call must still succeed. The
      // room is therefore sized from the text just read, plus one unit for the terminator.
      int32_t n = 0;
      std::u16string room(text.size() + 1, u'\0');
      EXPECT_EQ(E_OK, r->GetCertificateId(&room[0], &n, serial->data()));
    }
    return text;
  }
  // The pair's name, and its key identifier or serial number (32 or 20 octets).
  static uint32_t KeyIdPair(ISignedCertificateRecord* r, std::u16string* name, Bytes* keyId) {
    // The first call only asks whether the pair can be read. An absent pair returns its code from
    // there and leaves name and keyId untouched, so callers must not read them after a failure.
    int32_t n = 0;
    uint32_t rc = r->GetNameAndKeyId(nullptr, &n, nullptr);
    if (rc != E_OK) return rc;
    *name = TextOf([r](char16_t* o, int32_t* m) { return r->GetNameAndKeyId(o, m, nullptr); });
    // The buffer is 32 octets whatever the identifier's real length. Filling it with EE lets the
    // tests see that the getter itself writes the zeros after a shorter identifier.
    keyId->assign(32, 0xEE);
    std::u16string room(name->size() + 1, u'\0');
    // The result is that of the read with the identifier buffer, so a pair whose name is readable
    // can still fail here because of its identifier.
    return r->GetNameAndKeyId(&room[0], &n, keyId->data());
  }
  static uint32_t SerialPair(ISignedCertificateRecord* r, std::u16string* name, Bytes* serial) {
    // Works like KeyIdPair: absence is reported by the first call, before either output is
    // changed.
    int32_t n = 0;
    uint32_t rc = r->GetNameAndSerial(nullptr, &n, nullptr);
    if (rc != E_OK) return rc;
    *name = TextOf([r](char16_t* o, int32_t* m) { return r->GetNameAndSerial(o, m, nullptr); });
    // A serial is handed out in 20 octets, sign-extended on the left, so the whole buffer is
    // compared and none of the EE filler may remain.
    serial->assign(20, 0xEE);
    std::u16string room(name->size() + 1, u'\0');
    return r->GetNameAndSerial(&room[0], &n, serial->data());
  }
  // The record's signature and algorithm TLVs.
  static der::Tlv Part(const Bytes& file, size_t index) {
    // The index is 0 for tbsRecord, 1 for the algorithm and 2 for the signature. With any other
    // number of components the expectation fails and an empty Tlv comes back, so the index cannot
    // run past the vector.
    std::vector<der::Tlv> top = der::Children(file, der::Root(file));
    EXPECT_EQ(3u, top.size());
    return top.size() == 3 ? top[index] : der::Tlv();
  }

  // GoogleTest builds a new fixture object for each test, so counters, forced results and key
  // settings changed in one test do not reach the next. The library uses host_ only after a test
  // has passed its services to SetHostServices.
  TestHost host_;
  TestKey key_;
};

// Checks which interfaces a record answers to and what its getters give before anything is set,
// then encodes the emptiest record and reads it back.
TEST_F(RecordTest, InterfacesAndANewRecord) {
  Ref<ISignedCertificateRecord> record = NewRecord();
  ASSERT_TRUE(record);
  // Both identifiers must lead to the same address, since callers compare pointers to tell whether
  // two references mean one object.
  for (uint32_t iid : {uint32_t{IID_UNKNOWN}, uint32_t{IID_SIGNED_CERTIFICATE_RECORD}}) {
    Ref<IUnknown> same = record.Query<IUnknown>(iid);
    EXPECT_EQ(static_cast<void*>(record.get()), static_cast<void*>(same.get())) << iid;
  }
  Ref<IElement> element = record.Query<IElement>(IID_ELEMENT);
  ASSERT_TRUE(element);
  for (uint32_t iid : {uint32_t{IID_CERTIFICATE}, uint32_t{IID_ALGORITHM_IDENTIFIER}, uint32_t{IID_BIT_STRING},
                       uint32_t{IID_CERTIFICATE_DOCUMENT}}) {
    // The pointer starts as a non-null dummy, so the check after the call proves that a failed
    // query clears it and does not merely leave it alone.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NO_INTERFACE, record->QueryInterface(iid, &p)) << iid;
    EXPECT_EQ(nullptr, p);
  }
  void* copy = nullptr;
  EXPECT_EQ(E_NOT_SUPPORTED, element->Clone(IID_ELEMENT, &copy));

  // Empty names, integers at 0, no pair; no encoding until the algorithm is named.
  EXPECT_EQ(u"", Issuer(record.get()));
  // Starts at -1 so that the 0 expected next must have been written by the getter.
  int32_t value = -1;
  EXPECT_EQ(E_OK, record->GetFirstValue(&value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(E_OK, record->GetSecondValue(&value));
  EXPECT_EQ(0, value);
  std::u16string name;
  Bytes octets;
  EXPECT_EQ(E_NOT_FOUND, KeyIdPair(record.get(), &name, &octets));
  EXPECT_EQ(E_NOT_FOUND, SerialPair(record.get(), &name, &octets));
  // The blob starts with a length and a pointer that are both non-zero, so the checks below show
  // that a failed GetEncoded clears the two fields.
  Blob blob = {7, reinterpret_cast<uint8_t*>(&value)};
  EXPECT_NE(E_OK, record->GetEncoded(&blob));
  EXPECT_EQ(nullptr, blob.data);
  EXPECT_EQ(0u, blob.length);

  // Unsigned, it is the smallest record there is, and the library reads it back: its
  // integers are 02 01 00, not INTEGERs without octets.
  ASSERT_EQ(E_OK, record->MarkUnsigned());
  Bytes file = DocumentBytes(record.get());
  // The leading 30 05 is the certificateId: an empty name, 30 00, and a zero serial, 02 01 00,
  // which make 2 + 3 octets. The two zero values follow it, and no optional pair is written.
  EXPECT_EQ(Tlv(0x30, Cat({Tlv(0x30, Cat({Hex("30 05 30 00 02 01 00"), kZero, kZero})), kUnsigned, kNoBits})), file);
  Ref<ISignedCertificateRecord> back = Decoded(file);
  EXPECT_EQ(file, DocumentBytes(back.get()));
  EXPECT_EQ(E_BAD_VALUE, back->Verify(Bytes(76).data(), 0, key_.key())) << "unsigned records do not verify";
}

// Takes every field through set, get, encode, decode and encode again, then looks at the DER
// itself. The second half covers removing pairs, setting one again and the refusals of the
// setters.
TEST_F(RecordTest, FieldsSetReadBackAndEncoded) {
  Ref<ISignedCertificateRecord> record = NewRecord();
  const std::u16string issuer = u"O=Quorvex;CN=Центр сертифікації;C=UA";
  const std::u16string keyName = u"CN=Key Holder;C=UA";
  const std::u16string serialName = u"CN=Second Party;L=Київ";
  // The three serial and identifier values cover a short positive number, a negative one that
  // needs sign extension, and a full 32-octet identifier.
  const Bytes serial = Serial({0x51, 0x01, 0x02});
  const Bytes negative = Serial({0x80, 0x01}, 0xFF);  // -32767
  const Bytes keyId = Pattern(32, 0xA0);
  ASSERT_EQ(E_OK, record->SetCertificateId(issuer.c_str(), serial.data()));
  ASSERT_EQ(E_OK, record->SetFirstValue(-2));
  ASSERT_EQ(E_OK, record->SetSecondValue(0x12345678));
  ASSERT_EQ(E_OK, record->SetNameAndKeyId(keyName.c_str(), keyId.data()));
  ASSERT_EQ(E_OK, record->SetNameAndSerial(serialName.c_str(), negative.data()));
  ASSERT_EQ(E_OK, record->MarkUnsigned());

  // The same expectations run on the record that was filled in and on the one decoded from its
  // encoding, so a field lost or altered on the way shows up in the second run.
  auto check = [&](ISignedCertificateRecord* r) {
    Bytes octets;
    EXPECT_EQ(issuer, Issuer(r, &octets));
    EXPECT_EQ(serial, octets);
    int32_t value = 0;
    EXPECT_EQ(E_OK, r->GetFirstValue(&value));
    EXPECT_EQ(-2, value);
    EXPECT_EQ(E_OK, r->GetSecondValue(&value));
    EXPECT_EQ(0x12345678, value);
    std::u16string name;
    EXPECT_EQ(E_OK, KeyIdPair(r, &name, &octets));
    EXPECT_EQ(keyName, name);
    EXPECT_EQ(keyId, octets);
    EXPECT_EQ(E_OK, SerialPair(r, &name, &octets));
    EXPECT_EQ(serialName, name);
    EXPECT_EQ(negative, octets);
  };
  check(record.get());
  Bytes file = DocumentBytes(record.get());
  Ref<ISignedCertificateRecord> back = Decoded(file);
  check(back.get());
  EXPECT_EQ(file, DocumentBytes(back.get()));

  // The DER: serials without redundant octets, the key identifier pair under [0], the serial
  // pair under [1].
  der::Tlv tbs = Part(file, 0);
  std::vector<der::Tlv> parts = der::Children(file, tbs);
  // Three fixed components and both optional pairs, in that order; the indexes below rely on it.
  ASSERT_EQ(5u, parts.size());
  std::vector<der::Tlv> id = der::Children(file, parts[0]);
  ASSERT_EQ(2u, id.size());
  // The seventeen leading zeros are gone. The top bit of 51 is clear, so the number stays positive
  // without a 00 in front.
  EXPECT_EQ(Hex("02 03 51 01 02"), der::Whole(file, id[1]));
  // -2 fits one octet in two's complement, FE.
  EXPECT_EQ(Hex("02 01 FE"), der::Whole(file, parts[1]));
  EXPECT_EQ(Hex("02 04 12 34 56 78"), der::Whole(file, parts[2]));
  // The tagging is explicit: A0 wraps a complete SEQUENCE, which is why it has exactly one child
  // and the name and identifier sit one level further down.
  EXPECT_EQ(0xA0, parts[3].tag);
  std::vector<der::Tlv> inner = der::Children(file, parts[3]);
  ASSERT_EQ(1u, inner.size());
  std::vector<der::Tlv> pair = der::Children(file, inner[0]);
  ASSERT_EQ(2u, pair.size());
  EXPECT_EQ(0x30, pair[0].tag);
  // An OCTET STRING header for 32 octets, then the identifier exactly as it was set.
  EXPECT_EQ(Cat({Hex("04 20"), keyId}), der::Whole(file, pair[1]));
  EXPECT_EQ(0xA1, parts[4].tag);
  pair = der::Children(file, der::Children(file, parts[4])[0]);
  ASSERT_EQ(2u, pair.size());
  // Eighteen FF octets are dropped and 80 01 remains. The top bit of 80 already marks the number
  // as negative, so no FF has to stay in front.
  EXPECT_EQ(Hex("02 02 80 01"), der::Whole(file, pair[1]));

  // Removing a pair leaves it out of the encoding; a later set writes it afresh.
  ASSERT_EQ(E_OK, back->RemoveNameAndKeyId());
  ASSERT_EQ(E_OK, back->RemoveNameAndSerial());
  std::u16string name;
  Bytes octets;
  EXPECT_EQ(E_NOT_FOUND, KeyIdPair(back.get(), &name, &octets));
  EXPECT_EQ(E_NOT_FOUND, SerialPair(back.get(), &name, &octets));
  Bytes without = DocumentBytes(back.get());
  // Only certificateId and the two values remain; a removed pair leaves no empty tag behind.
  EXPECT_EQ(3u, der::Children(without, Part(without, 0)).size());
  const Bytes otherId = Pattern(32, 0x01);
  ASSERT_EQ(E_OK, back->SetNameAndKeyId(u"C=UA", otherId.data()));
  EXPECT_EQ(E_OK, KeyIdPair(back.get(), &name, &octets));
  EXPECT_EQ(u"C=UA", name);
  EXPECT_EQ(otherId, octets);

  // Null arguments change nothing; a refused name leaves its pair present, as it was marked
  // before the name was written.
  EXPECT_EQ(E_INVALID_ARG, back->SetNameAndSerial(nullptr, serial.data()));
  EXPECT_EQ(E_INVALID_ARG, back->SetNameAndSerial(u"C=UA", nullptr));
  // The serial pair was removed above, so its continued absence shows that the null checks come
  // before the pair is marked present.
  EXPECT_EQ(E_NOT_FOUND, SerialPair(back.get(), &name, &octets));
  EXPECT_EQ(E_INVALID_ARG, back->SetCertificateId(nullptr, serial.data()));
  EXPECT_EQ(E_INVALID_ARG, back->SetCertificateId(issuer.c_str(), nullptr));
  EXPECT_EQ(issuer, Issuer(back.get()));
  // A common name of 300 characters is refused only after the arguments have passed their null
  // checks, which is what separates this case from the ones above.
  const std::u16string tooLong = u"CN=" + std::u16string(300, u'x') + u";C=UA";
  EXPECT_NE(E_OK, back->SetNameAndSerial(tooLong.c_str(), serial.data()));
  EXPECT_EQ(E_OK, SerialPair(back.get(), &name, &octets));
  EXPECT_EQ(E_INVALID_ARG, back->GetFirstValue(nullptr));
  EXPECT_EQ(E_INVALID_ARG, back->GetCertificateId(nullptr, nullptr, nullptr));
  EXPECT_EQ(E_INVALID_ARG, back->GetNameAndKeyId(nullptr, nullptr, nullptr));
}

// Signed with a fresh key on the demo curve (polynomial basis, m = 257) and verified through
// the reference host; a changed octet in either part is refused.
TEST_F(RecordTest, SignedAndVerifiedWithRealKeys) {
  // This test installs the reference host in place of the fixture's host_, so digests and
  // signatures are really computed.
  qvx_host::Host host;
  ASSERT_EQ(E_OK, module_->SetHostServices(host.services()));
  uint32_t rc = E_OK;
  std::unique_ptr<qvx_host::SigningKey> key =
      qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
  std::unique_ptr<qvx_host::SigningKey> other =
      qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6), qvx_host::KeyOptions(), &rc);
  ASSERT_TRUE(key && other) << rc;
  uint8_t publicRecord[76], otherRecord[76];
  ASSERT_EQ(E_OK, key->GetPublicRecord(publicRecord));
  ASSERT_EQ(E_OK, other->GetPublicRecord(otherRecord));

  Ref<ISignedCertificateRecord> record = NewRecord();
  const Bytes serial = Serial({0x51, 0x02});
  const Bytes keyId = Pattern(32, 0x30);
  ASSERT_EQ(E_OK, record->SetCertificateId(u"O=Quorvex Demo;CN=Quorvex Demo CA;C=UA", serial.data()));
  ASSERT_EQ(E_OK, record->SetFirstValue(3));
  ASSERT_EQ(E_OK, record->SetSecondValue(-1));
  ASSERT_EQ(E_OK, record->SetNameAndKeyId(u"CN=Holder;C=UA", keyId.data()));
  // The second argument says whether the public record is to be used. With 1 it must be given;
  // with 0 it may be null, as in the later call that signs again.
  ASSERT_EQ(E_OK, record->Sign(publicRecord, 1, key.get()));
  Bytes file = DocumentBytes(record.get());
  EXPECT_EQ(kPolynomial, der::Whole(file, Part(file, 1)));
  // The length 41 is 65: one octet for the unused-bit count, which is 00, and 64 octets of
  // signature. The bits start right after it, with no OCTET STRING around them.
  EXPECT_EQ(Hex("03 41 00"), Bytes(file.begin() + Part(file, 2).start, file.begin() + Part(file, 2).start + 3))
      << "64 octets for the 256-bit order, as plain bits";

  Ref<ISignedCertificateRecord> back = Decoded(file);
  EXPECT_EQ(file, DocumentBytes(back.get()));
  Bytes octets;
  EXPECT_EQ(u"O=Quorvex Demo;CN=Quorvex Demo CA;C=UA", Issuer(back.get(), &octets));
  EXPECT_EQ(serial, octets);
  int32_t value = 0;
  EXPECT_EQ(E_OK, back->GetFirstValue(&value));
  EXPECT_EQ(3, value);
  EXPECT_EQ(E_OK, back->GetSecondValue(&value));
  EXPECT_EQ(-1, value);
  std::u16string name;
  EXPECT_EQ(E_OK, KeyIdPair(back.get(), &name, &octets));
  EXPECT_EQ(u"CN=Holder;C=UA", name);
  EXPECT_EQ(keyId, octets);
  EXPECT_EQ(E_NOT_FOUND, SerialPair(back.get(), &name, &octets));

  EXPECT_EQ(E_OK, back->Verify(publicRecord, 0, key.get()));
  // The record is intact and so is the other key; only the pairing is wrong, and that verdict
  // comes from the host.
  EXPECT_EQ(E_HOST_FAILED, back->Verify(otherRecord, 0, other.get())) << "another key";
  // One octet changed in the signature, then in the to-be-signed part (firstValue's 03).
  der::Tlv signature = Part(file, 2);
  Bytes tampered = file;
  // The first content octet is the unused-bit count, so an offset of 10 lands inside the signature
  // itself. The record still decodes and the failure must come from verification.
  tampered[signature.content() + 10] ^= 0x01;
  EXPECT_EQ(E_HOST_FAILED, Decoded(tampered)->Verify(publicRecord, 0, key.get()));
  tampered = file;
  der::Tlv first = der::Children(file, Part(file, 0))[1];
  // Stops the test if the component found is not firstValue, since the change below would then
  // prove nothing.
  ASSERT_EQ(Hex("02 01 03"), der::Whole(file, first));
  // Turning 3 into 4 keeps the length and the structure, so the file still decodes and only the
  // digest of the signed part differs.
  tampered[first.content()] = 0x04;
  EXPECT_EQ(E_HOST_FAILED, Decoded(tampered)->Verify(publicRecord, 0, key.get()));

  // Signing again after a change signs the new octets; the old signature no longer holds.
  ASSERT_EQ(E_OK, back->SetSecondValue(7));
  // A setter leaves the stored signature in place. Verification covers the record's current
  // fields, so the old signature no longer matches once secondValue is 7.
  EXPECT_EQ(E_HOST_FAILED, back->Verify(publicRecord, 0, key.get()));
  ASSERT_EQ(E_OK, back->Sign(nullptr, 0, key.get()));
  EXPECT_EQ(E_OK, back->Verify(publicRecord, 0, key.get()));
}

// The host's octets are stored as bits in memory order, so each octet's bit order is reversed
// on the wire, and verification hands the host its own octets back in a zeroed buffer.
TEST_F(RecordTest, SignatureOctetsTravelBitReversed) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  // A signature of known, rising octets makes the bit order on the wire checkable; a real
  // signature differs from run to run.
  host_.signatureFill = 0x01;  // the host writes 01 02 03 ...
  host_.verifySignatureLength = 152;
  Ref<ISignedCertificateRecord> record = NewRecord();
  const Bytes serial = Serial({0x2A});
  const Bytes keyId = Pattern(32, 0xC0);
  const Bytes second = Serial({0x01, 0x00});
  ASSERT_EQ(E_OK, record->SetCertificateId(u"CN=Test CA;O=Quorvex;C=UA", serial.data()));
  ASSERT_EQ(E_OK, record->SetFirstValue(5));
  ASSERT_EQ(E_OK, record->SetSecondValue(300));
  ASSERT_EQ(E_OK, record->SetNameAndKeyId(u"CN=Key Name;C=UA", keyId.data()));
  ASSERT_EQ(E_OK, record->SetNameAndSerial(u"CN=Serial Name;C=UA", second.data()));
  uint8_t publicRecord[76];
  // The 76 octets run from 40 to 8B without repeating, so the comparisons with what the host
  // received would notice a shift or a short copy.
  for (int i = 0; i < 76; ++i) publicRecord[i] = static_cast<uint8_t>(0x40 + i);
  ASSERT_EQ(E_OK, record->Sign(publicRecord, 1, key_.key()));
  EXPECT_EQ(Bytes(publicRecord, publicRecord + 76), host_.signPublic);
  Bytes file = DocumentBytes(record.get());
  EXPECT_EQ(der::Whole(file, Part(file, 0)), host_.digestInput) << "the host digested tbsRecord";

  // Each half of the signature takes the key's bit length rounded up to whole octets: 257 bits
  // need 33.
  const Bytes hostOctets = Pattern(66, 0x01);  // L = 257: 2 x 33 octets
  der::Tlv signature = Part(file, 2);
  // The 66 signature octets and the unused-bit count in front of them.
  ASSERT_EQ(67u, signature.length);
  Bytes content = der::Content(file, signature);
  // After the count 00, the host's 01 02 03 appear as 80 40 C0.
  EXPECT_EQ(Hex("00 80 40 C0"), Bytes(content.begin(), content.begin() + 4));
  for (size_t i = 0; i < hostOctets.size(); ++i) EXPECT_EQ(Reversed(hostOctets[i]), content[1 + i]) << i;

  // Cleared so that the comparison after Verify shows what verification digested and cannot pass
  // on the input left over from signing.
  host_.digestInput.clear();
  ASSERT_EQ(E_OK, Decoded(file)->Verify(publicRecord, 0, key_.key()));
  EXPECT_EQ(der::Whole(file, Part(file, 0)), host_.digestInput);
  Bytes handed = hostOctets;
  // The host receives the whole 152-octet buffer: its own 66 octets in their original bit order,
  // then 86 zeros.
  handed.resize(152, 0x00);
  EXPECT_EQ(handed, host_.verifySignature);
  EXPECT_EQ(Bytes(publicRecord, publicRecord + 76), host_.verifyPublic);

#ifndef _WIN32
  using qvx_internal::RunCommand;
  // From here the same file is read by decoders that share no code with the library, so an error
  // made alike in its encoder and decoder would still be noticed.
  qvx_internal::BuildDirFile der(file);
  ASSERT_TRUE(der.ok());
  int status = 0;
  RunCommand("openssl version >/dev/null", &status);
  // Without the tool this part is skipped and the test does not fail.
  if (status == 0) {
    std::string text = RunCommand("openssl asn1parse -inform DER -in " + der.path(), &status);
    EXPECT_EQ(0, status) << text;
    // asn1parse prints integers in hexadecimal: 2A is the serial 42, 012C is secondValue 300 and
    // 0100 is the second serial 256. The two cont lines show the context tags of the pairs.
    for (const char* line : {"cont [ 0 ]", "cont [ 1 ]", "BIT STRING",
                             "[HEX DUMP]:C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF",
                             ":Test CA", ":Serial Name", "INTEGER           :2A", "INTEGER           :012C",
                             "INTEGER           :0100"}) {
      EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
    }
  }
  // The script describes the record with its own schema, with explicit tags 0 and 1 on the
  // optional pairs. It insists that no octets are left over and that encoding the decoded record
  // again gives the same file, which holds only for canonical DER. It also reverses each signature
  // octet, so the last line it prints should show the host's octets in their original order.
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1.type import univ, namedtype, tag\n"
      "from pyasn1_modules import rfc5280\n"
      "def pair(second):\n"
      "    class Pair(univ.Sequence):\n"
      "        componentType = namedtype.NamedTypes(namedtype.NamedType('name', rfc5280.Name()),\n"
      "                                             namedtype.NamedType('second', second))\n"
      "    return Pair\n"
      "def explicit(n, t):\n"
      "    return t.subtype(explicitTag=tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n))\n"
      "class Tbs(univ.Sequence):\n"
      "    componentType = namedtype.NamedTypes(\n"
      "        namedtype.NamedType('certificateId', pair(univ.Integer())()),\n"
      "        namedtype.NamedType('firstValue', univ.Integer()),\n"
      "        namedtype.NamedType('secondValue', univ.Integer()),\n"
      "        namedtype.OptionalNamedType('nameAndKeyId', explicit(0, pair(univ.OctetString())())),\n"
      "        namedtype.OptionalNamedType('nameAndSerial', explicit(1, pair(univ.Integer())())))\n"
      "class Record(univ.Sequence):\n"
      "    componentType = namedtype.NamedTypes(namedtype.NamedType('tbsRecord', Tbs()),\n"
      "        namedtype.NamedType('signatureAlgorithm', rfc5280.AlgorithmIdentifier()),\n"
      "        namedtype.NamedType('signature', univ.BitString()))\n"
      "def text(name):\n"
      "    parts = []\n"
      "    for rdn in name[0]:\n"
      "        for atv in rdn:\n"
      "            value, _ = decoder.decode(atv['value'])\n"
      "            parts.append('%s=%s' % (atv['type'], value))\n"
      "    return ','.join(parts)\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "record, rest = decoder.decode(data, asn1Spec=Record())\n"
      "assert not rest and encoder.encode(record) == data\n"
      "tbs = record['tbsRecord']\n"
      "print('issuer', text(tbs['certificateId']['name']))\n"
      "print('serial', int(tbs['certificateId']['second']))\n"
      "print('values', int(tbs['firstValue']), int(tbs['secondValue']))\n"
      "print('keyName', text(tbs['nameAndKeyId']['name']))\n"
      "print('keyId', bytes(tbs['nameAndKeyId']['second']).hex())\n"
      "print('serialName', text(tbs['nameAndSerial']['name']))\n"
      "print('secondSerial', int(tbs['nameAndSerial']['second']))\n"
      "print('algorithm', record['signatureAlgorithm']['algorithm'])\n"
      "print('parameters', record['signatureAlgorithm']['parameters'].hasValue())\n"
      "wire = record['signature'].asOctets()\n"
      "print('signature', bytes(int('{:08b}'.format(b)[::-1], 2) for b in wire).hex())\n";
  qvx_internal::BuildDirFile checker(Bytes(script.begin(), script.end()));
  ASSERT_TRUE(checker.ok());
  // The script needs both pyasn1 and its modules package; if the import fails, this comparison is
  // skipped.
  RunCommand("/usr/bin/python3 -c 'import pyasn1_modules' >/dev/null", &status);
  if (status == 0) {
    std::string out = RunCommand("/usr/bin/python3 " + checker.path() + " " + der.path(), &status);
    EXPECT_EQ(0, status) << out;
    // Lower-case hex without separators, the form Python's hex() gives, so the signature lines can
    // be compared as text.
    std::string hostHex;
    for (uint8_t b : hostOctets) {
      static const char digits[] = "0123456789abcdef";
      hostHex += digits[b >> 4];
      hostHex += digits[b & 15];
    }
    // The issuer appears here in the order it was set and encoded, CN, O, C, while the library's
    // name getter would give O first. The numbers are decimal, unlike those of asn1parse.
    for (const std::string& line :
         {std::string("issuer 2.5.4.3=Test CA,2.5.4.10=Quorvex,2.5.4.6=UA"), std::string("serial 42"),
          std::string("values 5 300"), std::string("keyName 2.5.4.3=Key Name,2.5.4.6=UA"),
          std::string("keyId c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"),
          std::string("serialName 2.5.4.3=Serial Name,2.5.4.6=UA"), std::string("secondSerial 256"),
          std::string("algorithm 1.2.804.2.1.1.1.1.3.1.1"), std::string("parameters False"),
          "signature " + hostHex}) {
      // The added newline makes the value match to its end, so 42 would not be found in a longer
      // number such as 421.
      EXPECT_NE(std::string::npos, out.find(line + "\n")) << line << "\n" << out;
    }
  }
#endif
}

// Signing names the algorithm by the key's kind and leaves parameters it finds; the unsigned
// marker does the same with its private OID.
TEST_F(RecordTest, SigningRewritesTheAlgorithmOidAlone) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  // The record starts with an explicit NULL parameter, which lets the checks below tell a replaced
  // OID from a replaced algorithm.
  Ref<ISignedCertificateRecord> record = Decoded(RecordOf(Tbs(), kPolynomialWithNull));
  // Kind 0 selects the normal basis OID and kind 1 the polynomial one.
  key_.kind = 0;
  ASSERT_EQ(E_OK, record->Sign(nullptr, 0, key_.key()));
  EXPECT_TRUE(host_.signPublic.empty()) << "no public record when it is not to be used";
  Bytes file = DocumentBytes(record.get());
  // Only the last arc of the OID changed, from 01 to 02; the 05 00 behind it came from the decoded
  // input.
  EXPECT_EQ(kNormalWithNull, der::Whole(file, Part(file, 1)));
  EXPECT_EQ(E_OK, record->Verify(Bytes(76).data(), 0, key_.key()));
  key_.kind = 1;
  ASSERT_EQ(E_OK, record->Sign(nullptr, 0, key_.key()));
  file = DocumentBytes(record.get());
  EXPECT_EQ(kPolynomialWithNull, der::Whole(file, Part(file, 1)));
  ASSERT_EQ(E_OK, record->MarkUnsigned());
  file = DocumentBytes(record.get());
  // The length grows to 10, sixteen octets, because the private OID takes 14 and the kept NULL 2.
  EXPECT_EQ(Hex("30 10 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 04 05 00"), der::Whole(file, Part(file, 1)));
  // Marking the record unsigned also discards the signature made just before.
  EXPECT_EQ(kNoBits, der::Whole(file, Part(file, 2)));
}

// Keys whose bit length the 152-octet buffer cannot serve are refused before the host is
// asked; the host's and the key's failures are passed on.
TEST_F(RecordTest, SignFailuresAndSignatureLengths) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  Ref<ISignedCertificateRecord> record = Decoded(RecordOf(Tbs()));
  struct Case {
    uint32_t bits;
    uint32_t code;
    size_t octets;
  };
  // An accepted length L gives 2 * ceil(L / 8) octets: 163 gives 2 * 21 = 42, and 608 gives
  // exactly 152. 609 would need 2 * 77 = 154. The two huge values guard the arithmetic: in 32 bits
  // 0xFFFFFFFF + 7 wraps to 6, and 0x80000008 doubled wraps to 16, so a sum done before the range
  // check could look small enough.
  const Case cases[] = {{0, E_INVALID_ARG, 0},      {609, E_INVALID_ARG, 0}, {0xFFFFFFFFu, E_INVALID_ARG, 0},
                        {0x80000008u, E_INVALID_ARG, 0}, {1, E_OK, 2},         {163, E_OK, 42},
                        {257, E_OK, 66},            {608, E_OK, 152}};
  for (const Case& c : cases) {
    key_.bitLength = c.bits;
    // Digest and signing calls are counted together, so a refusal that came after the digest would
    // be noticed too.
    int calls = host_.signCalls + host_.digestCalls;
    EXPECT_EQ(c.code, record->Sign(nullptr, 0, key_.key())) << c.bits;
    if (c.code != E_OK) {
      EXPECT_EQ(calls, host_.signCalls + host_.digestCalls) << "the host is not called for L = " << c.bits;
      continue;
    }
    Bytes file = DocumentBytes(record.get());
    // The BIT STRING content has one octet more than the signature, for the unused-bit count.
    EXPECT_EQ(c.octets + 1, Part(file, 2).length) << c.bits;
    EXPECT_EQ(E_OK, Decoded(file)->Verify(Bytes(76).data(), 0, key_.key())) << c.bits;
  }

  key_.bitLength = 257;
  // Whatever non-zero code the host gives is reported as E_HOST_FAILED, while the key's codes
  // below come back unchanged. Each setting is put back to 0 before the next, so every call meets
  // a single failure.
  host_.signResult = 1;
  EXPECT_EQ(E_HOST_FAILED, record->Sign(nullptr, 0, key_.key()));
  host_.signResult = 0;
  host_.digestResult = 1;
  EXPECT_EQ(E_HOST_FAILED, record->Sign(nullptr, 0, key_.key()));
  host_.digestResult = 0;
  key_.kindResult = E_NOT_SUPPORTED;
  EXPECT_EQ(E_NOT_SUPPORTED, record->Sign(nullptr, 0, key_.key()));
  key_.kindResult = 0;
  key_.recordsResult = E_ABSENT;
  EXPECT_EQ(E_ABSENT, record->Sign(nullptr, 0, key_.key()));
  key_.recordsResult = 0;
  EXPECT_EQ(E_INVALID_ARG, record->Sign(nullptr, 0, nullptr));
  EXPECT_EQ(E_INVALID_ARG, record->Sign(nullptr, 1, key_.key())) << "a public record to use, but none given";
  // Comes last because the module has no host to call from here on. The key itself is still in
  // order, so the code reflects the missing services.
  module_->SetHostServices(nullptr);
  EXPECT_EQ(E_HOST_FAILED, record->Sign(nullptr, 0, key_.key()));
}

// Only the two texts signing writes are accepted, and oversized signatures are refused, both
// before the key or the host is asked.
TEST_F(RecordTest, VerifyRefusesBeforeTheHost) {
  ASSERT_EQ(E_OK, module_->SetHostServices(host_.services()));
  const Bytes publicRecord(76, 0x11);
  // Builds an AlgorithmIdentifier from the OID's content octets alone, without parameters.
  auto algorithm = [](const char* oidHex) { return Tlv(0x30, Tlv(0x06, Hex(oidHex))); };
  struct Case {
    const char* what;
    Bytes algorithm;
    Bytes signature;
  };
  // The OID must match in full: the long forms only begin with an accepted OID, and the prefix
  // stops one arc short of it. In the last case the length 9A is 154, the count octet and 153
  // more; with 7 bits unused that leaves 153 * 8 - 7 = 1217 bits, one more than 152 octets hold.
  const Case cases[] = {
      {"polynomial long form", algorithm("2A 86 24 02 01 01 01 01 03 01 01 01 01"), kNoBits},
      {"normal long form", algorithm("2A 86 24 02 01 01 01 01 03 01 02 01 01"), kNoBits},
      {"unsigned", kUnsigned, kNoBits},
      {"sha1WithRSA", algorithm("2A 86 48 86 F7 0D 01 01 05"), kNoBits},
      {"a prefix", algorithm("2A 86 24 02 01 01 01 01 03 01"), kNoBits},
      {"1217 bits", kPolynomial, Cat({Hex("03 81 9A 07"), Bytes(153, 0x55)})},
  };
  for (const Case& c : cases) {
    Ref<ISignedCertificateRecord> record = Decoded(RecordOf(Tbs(), c.algorithm, c.signature));
    // The counters run on across the loop, so each case compares them with their values just
    // before its own call.
    int host = host_.digestCalls + host_.verifyCalls, records = key_.recordCalls;
    EXPECT_EQ(E_BAD_VALUE, record->Verify(publicRecord.data(), 0, key_.key())) << c.what;
    EXPECT_EQ(host, host_.digestCalls + host_.verifyCalls) << c.what;
    // The key's counter is compared only where the algorithm is at fault. The oversized signature
    // is held just to not reaching the host.
    if (c.signature == kNoBits) {
      EXPECT_EQ(records, key_.recordCalls) << c.what;
    }
  }
  // 1216 bits is the whole buffer; the host answers the rest.
  Ref<ISignedCertificateRecord> full = Decoded(RecordOf(Tbs(), kNormalWithNull, Cat({Hex("03 81 99 00"), Bytes(152, 0x55)})));
  // The length 99 is 153, the count octet and 152 octets of signature. The algorithm here carries
  // a NULL, which shows that only its OID is compared.
  EXPECT_EQ(E_OK, full->Verify(publicRecord.data(), 0, key_.key()));
  host_.verifyResult = 1;
  EXPECT_EQ(E_HOST_FAILED, full->Verify(publicRecord.data(), 0, key_.key()));
  host_.verifyResult = 0;
  key_.recordsResult = E_NOT_SUPPORTED;
  EXPECT_EQ(E_NOT_SUPPORTED, full->Verify(publicRecord.data(), 0, key_.key()));
  key_.recordsResult = 0;
  EXPECT_EQ(E_INVALID_ARG, full->Verify(nullptr, 0, key_.key()));
  EXPECT_EQ(E_INVALID_ARG, full->Verify(publicRecord.data(), 0, nullptr));
  // A new record has no algorithm OID to match, so it is refused although both arguments are
  // valid.
  EXPECT_NE(E_OK, NewRecord()->Verify(publicRecord.data(), 0, key_.key())) << "no algorithm at all";
}

// Decoded records: what the getters make of unusual values, and every form written back as it
// was read.
TEST_F(RecordTest, DecodedFormsAndTheirLimits) {
  const Bytes name = kNameC;
  // Both helpers add the explicit tag around an inner SEQUENCE. The second element is passed as a
  // complete TLV, so a case can choose its length or leave it empty.
  auto keyPair = [&](const Bytes& keyId) { return Tlv(0xA0, Tlv(0x30, Cat({name, keyId}))); };
  auto serialPair = [&](const Bytes& serial) { return Tlv(0xA1, Tlv(0x30, Cat({name, serial}))); };
  // The first octet is 01, so none of the 21 can be dropped as redundant and the number cannot fit
  // the 20-octet form.
  const Bytes serial21 = Cat({Hex("02 15 01"), Bytes(20, 0x00)});
  // The four codes are what the matching getters should return for a record that decodes without
  // error: a value can be too large to hand out and still be kept and written back.
  struct Case {
    const char* what;
    Bytes der;
    uint32_t certificateId, firstValue, keyId, serial;
    size_t keyIdLength;  // octets of the identifier in the record
  };
  // Each limit stops one getter and leaves the others working. The 5-octet firstValue is 2^32,
  // beyond a 32-bit integer. A 33-octet identifier does not fit its 32-octet buffer, while shorter
  // ones, even an empty one, are padded. The serial 02 02 00 05 is not minimal, yet it must decode
  // and keep its 00 when written back.
  const Case cases[] = {
      {"plain", RecordOf(Tbs()), E_OK, E_OK, E_NOT_FOUND, E_NOT_FOUND, 0},
      {"key identifier of 33 octets", RecordOf(Tbs(kZero, kZero, keyPair(Cat({Hex("04 21"), Pattern(33, 1)})))), E_OK,
       E_OK, E_BAD_VALUE, E_NOT_FOUND, 33},
      {"key identifier of 5 octets", RecordOf(Tbs(kZero, kZero, keyPair(Cat({Hex("04 05"), Pattern(5, 1)})))), E_OK,
       E_OK, E_OK, E_NOT_FOUND, 5},
      {"empty key identifier", RecordOf(Tbs(kZero, kZero, keyPair(Hex("04 00")))), E_OK, E_OK, E_OK, E_NOT_FOUND, 0},
      {"serial of 21 significant octets", RecordOf(Tbs(serial21)), E_INVALID_ARG, E_OK, E_NOT_FOUND, E_NOT_FOUND, 0},
      {"second serial of 21 octets", RecordOf(Tbs(kZero, kZero, serialPair(serial21))), E_OK, E_OK, E_NOT_FOUND,
       E_INVALID_ARG, 0},
      {"serial with a redundant 00", RecordOf(Tbs(Hex("02 02 00 05"))), E_OK, E_OK, E_NOT_FOUND, E_NOT_FOUND, 0},
      {"value of 5 octets", RecordOf(Tbs(kZero, Hex("02 05 01 00 00 00 00"))), E_OK, E_INVALID_ARG, E_NOT_FOUND,
       E_NOT_FOUND, 0},
      {"both pairs", RecordOf(Tbs(kZero, kZero, Cat({keyPair(Cat({Hex("04 20"), Pattern(32, 9)})), serialPair(kZero)}))),
       E_OK, E_OK, E_OK, E_OK, 32},
      {"signature as an empty OCTET STRING inside", RecordOf(Tbs(), kPolynomial, Hex("03 03 00 04 00")), E_OK, E_OK,
       E_NOT_FOUND, E_NOT_FOUND, 0},
      {"signature with unused bits", RecordOf(Tbs(), kPolynomial, Hex("03 03 07 12 80")), E_OK, E_OK, E_NOT_FOUND,
       E_NOT_FOUND, 0},
      {"algorithm with NULL parameters", RecordOf(Tbs(), kPolynomialWithNull, kNoBits), E_OK, E_OK, E_NOT_FOUND,
       E_NOT_FOUND, 0},
      {"unsigned", RecordOf(Tbs(), kUnsigned, kNoBits), E_OK, E_OK, E_NOT_FOUND, E_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<ISignedCertificateRecord> record = Decoded(c.der);
    EXPECT_EQ(c.der, DocumentBytes(record.get())) << "written back as read";
    Bytes out(20);
    int32_t length = 0;
    // Measuring succeeds even for the 21-octet serial; the limit applies only when the serial
    // itself is asked for, two lines below.
    EXPECT_EQ(E_OK, record->GetCertificateId(nullptr, &length, nullptr)) << "measuring needs no serial buffer";
    std::u16string text(static_cast<size_t>(length), u'\0');
    EXPECT_EQ(c.certificateId, record->GetCertificateId(&text[0], &length, out.data()));
    int32_t value = 0;
    EXPECT_EQ(c.firstValue, record->GetFirstValue(&value));
    std::u16string pairName;
    Bytes octets;
    EXPECT_EQ(c.keyId, KeyIdPair(record.get(), &pairName, &octets));
    if (c.keyId == E_OK) {
      EXPECT_EQ(u"C=UA", pairName);
      Bytes expected(32, 0);
      // The start value has to match the case table, where the 32-octet identifier begins at 9 and
      // the others at 1. A length of 0 yields no octets, so 32 zeros are expected.
      Bytes id = Pattern(c.keyIdLength, c.keyIdLength == 32 ? 9 : 1);
      std::copy(id.begin(), id.end(), expected.begin());
      EXPECT_EQ(expected, octets) << "the identifier at the start, zeros after it";
    }
    EXPECT_EQ(c.serial, SerialPair(record.get(), &pairName, &octets));
  }

  // A redundant 00 is dropped by the 20-octet reading, not by the record.
  Bytes serial;
  Issuer(Decoded(RecordOf(Tbs(Hex("02 02 00 05")))).get(), &serial);
  // The record keeps 00 05 as read, but the getter gives the same 20 octets as for a plain 05.
  EXPECT_EQ(Serial({0x05}), serial);

  // Refused encodings: their codes, and no object left behind (the fixture counts them).
  const Bytes tbs = Tbs();
  const Bytes whole = RecordOf(tbs);
  // The table reuses Case, but only what and der matter here; the zeros are placeholders that the
  // loop does not read.
  const Case refused[] = {
      {"truncated", Bytes(whole.begin(), whole.end() - 1), 0, 0, 0, 0, 0},
      {"no secondValue", RecordOf(Cat({Tlv(0x30, Cat({kNameC, kZero})), kZero})), 0, 0, 0, 0, 0},
      {"pairs swapped", RecordOf(Tbs(kZero, kZero, Cat({serialPair(kZero), keyPair(Hex("04 00"))}))), 0, 0, 0, 0, 0},
      {"implicit pair", RecordOf(Tbs(kZero, kZero, Tlv(0xA0, Cat({name, Hex("04 00")})))), 0, 0, 0, 0, 0},
      {"empty INTEGER", RecordOf(Tbs(Hex("02 00"))), 0, 0, 0, 0, 0},
      {"no signature", Tlv(0x30, Cat({Tlv(0x30, tbs), kPolynomial})), 0, 0, 0, 0, 0},
      {"signature as OCTET STRING", RecordOf(tbs, kPolynomial, Hex("04 01 00")), 0, 0, 0, 0, 0},
      {"bad unused-bit count", RecordOf(tbs, kPolynomial, Hex("03 02 08 00")), 0, 0, 0, 0, 0},
  };
  // Each input gets a new record, so a failed decode cannot influence the next one.
  for (const Case& c : refused) {
    Ref<ISignedCertificateRecord> record = NewRecord();
    EXPECT_NE(E_OK, LoadDocument(record.get(), c.der)) << c.what;
  }
  // A decode replaces every field of the object it reads into, presence and parameters too.
  Ref<ISignedCertificateRecord> reused = NewRecord();
  // The table's order makes leftovers visible: the case with both pairs is followed by one with
  // none, and the NULL parameters by an algorithm without any.
  for (const Case& c : cases) {
    ASSERT_EQ(E_OK, LoadDocument(reused.get(), c.der)) << c.what;
    EXPECT_EQ(c.der, DocumentBytes(reused.get())) << c.what << " read into a used record";
  }
  Ref<ISignedCertificateRecord> record = NewRecord();
  EXPECT_EQ(E_INVALID_ARG, record->SetEncoded(nullptr));
  EXPECT_EQ(E_INVALID_ARG, record->GetEncoded(nullptr));
  // Octets after the record are left alone.
  Bytes trailing = Cat({RecordOf(tbs), Hex("FF FF")});
  ASSERT_EQ(E_OK, LoadDocument(record.get(), trailing));
  // The length in the outer header decides where the record ends, so FF FF neither causes an error
  // nor appears in the new encoding.
  EXPECT_EQ(RecordOf(tbs), DocumentBytes(record.get()));
}

}  // namespace

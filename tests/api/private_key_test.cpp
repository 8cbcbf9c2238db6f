// Private keys as a host uses them (factory key 0x131d): the exact encoding of a key set
// through the 76-octet exchange, what reads back and what is refused, the attribute presence
// rule, the attribute shortcuts and operations by id, the user value, and a written key read
// by independent decoders.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/der_build.h"
#include "support/der_walk.h"
#include "support/fixture.h"
#include "support/shared_files.h"

using namespace qvx;
using namespace qvx_test;

namespace {

using qvx_support::Cat;
using qvx_support::Tlv;

// Complete DER of the identifier, tag and length included: 06, length 0B, then 11 octets. The pair
// 86 24 is one base-128 arc, 6*128 + 36 = 804, which gives 1.2.804.2.1.1.1.1.3.1.1, the dotted
// form used in GetPrivateKeyFailures. The normal-basis constant differs in the last arc only.
const Bytes kPolynomialOid = Hex("06 0B 2A 86 24 02 01 01 01 01 03 01 01");
const Bytes kNormalOid = Hex("06 0B 2A 86 24 02 01 01 01 01 03 01 02");
const Bytes kVersion0 = Hex("02 01 00");
// The tests also spell this identifier in hex, as 06 0C 2B 06 01 04 01 86 8D 1F 01 01 02 01, so
// both forms must change together. The arc 99999 takes three octets: 6*16384 + 13*128 + 31.
const char kPrivateKeyIdOid[] = "1.3.6.1.4.1.99999.1.1.2.1";
const char kSecondKeyIdOid[] = "1.3.6.1.4.1.99999.1.1.2.5";
const char kDomainParametersOid[] = "1.3.6.1.4.1.99999.1.1.2.2";

// Consecutive octets make a shifted, reversed or truncated copy visible in a comparison. The cast
// wraps after 0xFF.
Bytes Pattern(uint8_t first, size_t n) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(first + i);
  return out;
}

// A 76-octet key buffer whose first n octets are a pattern.
Bytes KeyBuffer(size_t n) {
  // n must not exceed PRIVATE_KEY_SIZE, since the resize would cut a longer pattern. For n up to
  // 76 the pattern runs from 0x11 to at most 0x5C, so no key octet is zero and the zero tail stays
  // distinguishable from the key.
  Bytes key = Pattern(0x11, n);
  key.resize(PRIVATE_KEY_SIZE, 0);
  return key;
}

// Builds the objects the tests share. The helpers return a value, so they can only use EXPECT: the
// ASSERT macros need a void function. A failed creation is therefore recorded but the helper
// carries on, and the caller may receive an empty reference.
class PrivateKeyTest : public ModuleTest {
 protected:
  // The document comes back with no algorithm set. Tests that need something to encode start from
  // KeyOf instead.
  Ref<IPrivateKeyDocument> NewKey() {
    Ref<IPrivateKeyDocument> doc;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, doc.out_void()));
    return doc;
  }
  // Named curve `index` of the basis (1 polynomial, 0 optimal normal).
  Ref<IDstu4145Params> Params(int32_t basis, int32_t index) {
    Ref<IDstu4145Params> params;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, params.out_void()));
    EXPECT_EQ(E_OK, params->SetNamedCurve(basis, index, nullptr));
    return params;
  }
  // Encodes the parameter set on its own through its element interface. Expected key encodings are
  // built from this, so they check where the parameters are placed in the key and not how the
  // parameters themselves are encoded.
  Bytes ParamsDer(IDstu4145Params* params) {
    Ref<IElement> element;
    EXPECT_EQ(E_OK, params->QueryInterface(IID_ELEMENT, element.out_void()));
    return EncodeOf(element.get());
  }
  // A document holding a key of n octets on polynomial curve 6.
  Ref<IPrivateKeyDocument> KeyOf(size_t n) {
    Ref<IPrivateKeyDocument> doc = NewKey();
    Bytes key = KeyBuffer(n);
    // The count passed is in bits, so n = 32 gives 256, and n may be at most 76 (608 bits) before
    // the call refuses it. The temporary parameter set lives until the end of this statement,
    // which covers the call.
    EXPECT_EQ(E_OK, doc->SetPrivateKey(key.data(), static_cast<int32_t>(n * 8), Params(1, 6).get()));
    return doc;
  }
  // Ids made from different first octets differ in every position, so a test can tell from the
  // octets read back which of several ids was kept.
  Ref<IKeyIdentifier> KeyId(uint8_t first) {
    Ref<IKeyIdentifier> id;
    EXPECT_EQ(E_OK, module_->CreateObject(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, id.out_void()));
    Bytes octets = Pattern(first, KEY_IDENTIFIER_SIZE);
    EXPECT_EQ(E_OK, id->SetKeyIdentifier(octets.data()));
    return id;
  }
  // Gives the structural view of the same document. Changes made through it show in the document,
  // which lets tests build states that SetPrivateKey itself refuses.
  static Ref<IPrivateKeyInfo> Info(IPrivateKeyDocument* doc) {
    Ref<IPrivateKeyInfo> info;
    EXPECT_EQ(E_OK, doc->QueryInterface(IID_PRIVATE_KEY_INFO, info.out_void()));
    return info;
  }
  // The top-level TLVs of an encoded key.
  static std::vector<der::Tlv> Parts(const Bytes& der) { return der::Children(der, der::Root(der)); }
};

TEST_F(PrivateKeyTest, InterfacesOfTheDocument) {
  Ref<IPrivateKeyDocument> doc = NewKey();
  ASSERT_TRUE(doc);
  // The three ids must yield the very same pointer, not merely a working one.
  for (uint32_t iid : {IID_UNKNOWN, IID_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT_2}) {
    void* same = nullptr;
    ASSERT_EQ(E_OK, doc->QueryInterface(iid, &same)) << std::hex << iid;
    EXPECT_EQ(static_cast<void*>(doc.get()), same) << std::hex << iid;
    // QueryInterface added a reference and this raw pointer has no Ref to drop it, so it is
    // released by hand.
    static_cast<IUnknown*>(same)->Release();
  }
  Ref<IPrivateKeyInfo> info = Info(doc.get());
  // The structural view sits at a different address, so it has to be reached by QueryInterface and
  // not by a pointer cast.
  EXPECT_NE(static_cast<void*>(doc.get()), static_cast<void*>(info.get()));
  for (uint32_t iid : {IID_ENCRYPTED_PRIVATE_KEY_INFO, IID_ATTRIBUTES, IID_CERTIFICATE_DOCUMENT, IID_OCTET_STRING}) {
    // Starts non-null so that the null check proves the failed call cleared the output.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NO_INTERFACE, doc->QueryInterface(iid, &none)) << std::hex << iid;
    EXPECT_EQ(nullptr, none);
  }
  Ref<IElement> element;
  ASSERT_EQ(E_OK, doc->QueryInterface(IID_ELEMENT, element.out_void()));
  void* copy = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOT_SUPPORTED, element->Clone(IID_PRIVATE_KEY_DOCUMENT, &copy));
  EXPECT_EQ(nullptr, copy);

  // A new key: user value 0, nothing to encode until an algorithm is set.
  int32_t user = -1;
  ASSERT_EQ(E_OK, doc->GetUserValue(&user));
  EXPECT_EQ(0, user);
  // Both fields start with junk, so the checks below prove that a failed encode resets the length
  // as well as the pointer.
  Blob blob = {7, reinterpret_cast<uint8_t*>(1)};
  EXPECT_EQ(E_ABSENT, doc->GetEncoded(&blob));
  EXPECT_EQ(nullptr, blob.data);
  EXPECT_EQ(0u, blob.length);
}

TEST_F(PrivateKeyTest, ThirtyTwoOctetKeyEncodesExactly) {
  Ref<IDstu4145Params> params = Params(1, 6);
  Ref<IPrivateKeyDocument> doc = NewKey();
  Bytes key = KeyBuffer(32);
  ASSERT_EQ(E_OK, doc->SetPrivateKey(key.data(), 256, params.get()));
  // The key buffer is 76 octets, but 256 bits select only the first 32. The 44 zeros after them
  // must not reach the OCTET STRING.
  Bytes expected = Tlv(0x30, Cat({kVersion0, Tlv(0x30, Cat({kPolynomialOid, ParamsDer(params.get())})),
                                  Tlv(0x04, Bytes(key.begin(), key.begin() + 32))}));
  EXPECT_EQ(ToHex(expected), ToHex(DocumentBytes(doc.get())));
}

// The bit count is rounded up to whole octets and the rounded size is what is stored: 250 bits
// take (250 + 7) / 8 = 32 octets and read back as 256 bits, while 233 take 30 and read back as
// 240.
TEST_F(PrivateKeyTest, KeyExchangeReadsBackWholeOctets) {
  struct Case {
    int32_t basis;
    int32_t bitCount;
    uint32_t octets;
  };
  const Case cases[] = {
      {1, 250, 32}, {1, 256, 32}, {1, 1, 1}, {1, 0, 0}, {1, 608, 76}, {0, 233, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    Ref<IPrivateKeyDocument> doc = NewKey();
    // Filled to the end with non-zero octets, so anything copied beyond the rounded count would
    // show up in the comparison. No bits are masked either: a count of 1 returns the whole first
    // octet, 0x11.
    Bytes key = KeyBuffer(PRIVATE_KEY_SIZE);
    ASSERT_EQ(E_OK, doc->SetPrivateKey(key.data(), c.bitCount, Params(c.basis, 1).get()));
    // The 0xEE fill proves that the call writes the zeros after the key itself, rather than
    // leaving the tail of the caller's buffer alone.
    Bytes out(PRIVATE_KEY_SIZE, 0xEE);
    int32_t bits = -1;
    Ref<IDstu4145Params> back;
    ASSERT_EQ(E_OK, doc->GetPrivateKey(out.data(), &bits, back.out()));
    EXPECT_EQ(static_cast<int32_t>(c.octets * 8), bits);
    Bytes expected(key.begin(), key.begin() + c.octets);
    expected.resize(PRIVATE_KEY_SIZE, 0);
    EXPECT_EQ(expected, out) << "stored order, zeros after the key";
    int32_t basis = -1, index = -1;
    ASSERT_EQ(E_OK, back->GetNamedCurve(&basis, &index, nullptr));
    EXPECT_EQ(c.basis, basis);
    EXPECT_EQ(1, index);
    // The algorithm names the basis.
    Bytes der = DocumentBytes(doc.get());
    std::vector<der::Tlv> parts = Parts(der);
    // Version, algorithm and key. With no attributes there must be no fourth element.
    ASSERT_EQ(3u, parts.size());
    const Bytes& oid = c.basis == 1 ? kPolynomialOid : kNormalOid;
    // The algorithm's content begins with its identifier, so comparing as many octets as the
    // expected OID occupies (13, header included) leaves the parameters after it out of the check.
    EXPECT_EQ(oid, Bytes(der.begin() + parts[1].content(), der.begin() + parts[1].content() + oid.size()));
  }
}

TEST_F(PrivateKeyTest, SetPrivateKeyRefusalsChangeNothing) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  const Bytes before = DocumentBytes(doc.get());
  // A normal-basis set, while the stored key uses the polynomial basis. A refused call that had
  // already replaced the algorithm would therefore change the encoding compared at the end.
  Ref<IDstu4145Params> params = Params(0, 2);
  Bytes key = KeyBuffer(PRIVATE_KEY_SIZE);
  // The accepted range is 0 to 608 bits. 609 is the first count that would need a 77th octet, and
  // INT32_MAX is a value where rounding up by adding 7 would overflow.
  for (int32_t bits : {-1, -8, 609, 616, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(E_INVALID_ARG, doc->SetPrivateKey(key.data(), bits, params.get())) << bits;
  }
  EXPECT_EQ(E_INVALID_ARG, doc->SetPrivateKey(nullptr, 8, params.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->SetPrivateKey(key.data(), 8, nullptr));
  // Parameters that name no curve fail before anything changes.
  Ref<IDstu4145Params> unset;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, unset.out_void()));
  // Only failure is required here, not a particular code. The 8-bit count is valid, so the
  // parameters are the sole reason for the refusal.
  EXPECT_NE(E_OK, doc->SetPrivateKey(key.data(), 8, unset.get()));
  EXPECT_EQ(before, DocumentBytes(doc.get()));
}

// Each case breaks one thing about the stored key, and the code must say which: no algorithm, an
// algorithm that is not one of the expected identifiers, no parameters, or a key too long for the
// caller's buffer.
TEST_F(PrivateKeyTest, GetPrivateKeyFailures) {
  Ref<IDstu4145Params> params = Params(1, 6);
  struct Case {
    const char* what;
    const char* algorithm;  // null: none set
    bool parameters;
    uint32_t keyOctets;
    uint32_t code;
    // Tells the two failure behaviours apart: an oversized key leaves the caller's buffer as it
    // was, while the other failures fill it with zeros.
    bool outUntouched;
  };
  // The long form adds two arcs to the accepted identifier and the prefix drops one, so a match on
  // leading arcs alone would wrongly let one of them through.
  const Case cases[] = {
      {"no algorithm", nullptr, false, 32, E_ABSENT, false},
      {"foreign algorithm", "1.2.840.10045.2.1", true, 32, E_BAD_VALUE, false},
      {"a long form", "1.2.804.2.1.1.1.1.3.1.1.1.1", true, 32, E_BAD_VALUE, false},
      {"a prefix of the algorithm", "1.2.804.2.1.1.1.1.3.1", true, 32, E_BAD_VALUE, false},
      {"no parameters", "1.2.804.2.1.1.1.1.3.1.1", false, 32, E_NOT_FOUND, false},
      {"a key longer than the buffer", "1.2.804.2.1.1.1.1.3.1.1", true, 77, E_BAD_VALUE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IPrivateKeyDocument> doc = NewKey();
    Ref<IPrivateKeyInfo> info = Info(doc.get());
    Bytes key = Pattern(0x40, c.keyOctets);
    // Set through the structural view because SetPrivateKey stops at 608 bits. This is how the
    // 77-octet case comes about.
    ASSERT_EQ(E_OK, info->SetPrivateKeyOctets(key.data(), c.keyOctets));
    if (c.algorithm != nullptr) {
      Ref<IAlgorithmIdentifier> algorithm;
      // The object returned is the document's own algorithm and not a copy: the edits below reach
      // the document, as the codes other than E_ABSENT show.
      ASSERT_EQ(E_OK, info->GetPrivateKeyAlgorithm(algorithm.out()));
      ASSERT_EQ(E_OK, algorithm->SetAlgorithm(c.algorithm));
      if (c.parameters) {
        Ref<IElement> element;
        ASSERT_EQ(E_OK, params->QueryInterface(IID_ELEMENT, element.out_void()));
        ASSERT_EQ(E_OK, algorithm->SetParametersFrom(element.get()));
      }
    }
    Bytes out(PRIVATE_KEY_SIZE, 0xEE);
    int32_t bits = -1;
    IDstu4145Params* back = nullptr;
    EXPECT_EQ(c.code, doc->GetPrivateKey(out.data(), &bits, &back));
    EXPECT_EQ(nullptr, back);
    // The bit count keeps its starting value on each of these failures, even where the key buffer
    // is zeroed.
    EXPECT_EQ(-1, bits);
    EXPECT_EQ(c.outUntouched ? Bytes(PRIVATE_KEY_SIZE, 0xEE) : Bytes(PRIVATE_KEY_SIZE, 0), out)
        << "no key octets on failure";
  }
  // A complete, readable key, so that the null output pointers are the only possible cause of the
  // refusals.
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  uint8_t out[PRIVATE_KEY_SIZE];
  int32_t bits = 0;
  IDstu4145Params* back = nullptr;
  EXPECT_EQ(E_INVALID_ARG, doc->GetPrivateKey(nullptr, &bits, &back));
  EXPECT_EQ(E_INVALID_ARG, doc->GetPrivateKey(out, nullptr, &back));
  EXPECT_EQ(E_INVALID_ARG, doc->GetPrivateKey(out, &bits, nullptr));
}

// The user value belongs to the object in memory. Setting it leaves the encoding unchanged, and
// loading new bytes into the same document does not reset it.
TEST_F(PrivateKeyTest, UserValueIsKeptAndNeverEncoded) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  const Bytes plain = DocumentBytes(doc.get());
  ASSERT_EQ(E_OK, doc->SetUserValue(-12345));
  EXPECT_EQ(plain, DocumentBytes(doc.get()));
  ASSERT_EQ(E_OK, LoadDocument(doc.get(), plain));
  int32_t user = 0;
  ASSERT_EQ(E_OK, doc->GetUserValue(&user));
  EXPECT_EQ(-12345, user) << "a decode keeps the user value";
  EXPECT_EQ(E_INVALID_ARG, doc->GetUserValue(nullptr));
  // A second document given the same bytes reports 0, which shows that the value did not travel in
  // the encoding.
  Ref<IPrivateKeyDocument> fresh = NewKey();
  ASSERT_EQ(E_OK, LoadDocument(fresh.get(), plain));
  ASSERT_EQ(E_OK, fresh->GetUserValue(&user));
  EXPECT_EQ(0, user);
}

// Decoding and encoding again keeps the version number and the attributes, but the result is not
// always the input: an empty attribute element and octets after the outer SEQUENCE are not written
// back.
TEST_F(PrivateKeyTest, DecodedFormsReencode) {
  // The parameters are a SEQUENCE of 13 octets (0D) that holds a single identifier: 2 header
  // octets and 11 of content.
  const Bytes algorithm = Tlv(0x30, Cat({kPolynomialOid, Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01")}));
  const Bytes key = Tlv(0x04, Pattern(0x20, 32));
  // Spelled out by hand so the test does not depend on the attribute encoder: an identifier, then
  // a SET with one 32-octet OCTET STRING.
  const Bytes attribute = Tlv(0x30, Cat({Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 02 01"),
                                         Tlv(0x31, Tlv(0x04, Pattern(0x90, 32)))}));
  struct Case {
    const char* what;
    Bytes input;
    Bytes output;
  };
  const Case cases[] = {
      {"version 1", Tlv(0x30, Cat({Hex("02 01 01"), algorithm, key})), Tlv(0x30, Cat({Hex("02 01 01"), algorithm, key}))},
      {"version 1 with an attribute", Tlv(0x30, Cat({Hex("02 01 01"), algorithm, key, Tlv(0xA0, attribute)})),
       Tlv(0x30, Cat({Hex("02 01 01"), algorithm, key, Tlv(0xA0, attribute)}))},
      {"an empty attribute set is dropped", Tlv(0x30, Cat({kVersion0, algorithm, key, Hex("A0 00")})),
       Tlv(0x30, Cat({kVersion0, algorithm, key}))},
      {"trailing octets are left alone", Cat({Tlv(0x30, Cat({kVersion0, algorithm, key})), Hex("00 00")}),
       Tlv(0x30, Cat({kVersion0, algorithm, key}))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IPrivateKeyDocument> doc = NewKey();
    ASSERT_EQ(E_OK, LoadDocument(doc.get(), c.input));
    EXPECT_EQ(ToHex(c.output), ToHex(DocumentBytes(doc.get())));
  }
  // The decoded attributes are attribute documents with typed values.
  Ref<IPrivateKeyDocument> doc = NewKey();
  // Refers to the case with an attribute by position, so reordering the table would break the
  // checks below.
  ASSERT_EQ(E_OK, LoadDocument(doc.get(), cases[1].input));
  Ref<IAttributeDocument> item;
  ASSERT_EQ(E_OK, doc->GetAttribute(0, item.out()));
  uint32_t id = 0;
  ASSERT_EQ(E_OK, item->GetTypeId(&id));
  // The bytes carry only the dotted type. The numeric id is derived from it after decoding.
  EXPECT_EQ(ATTR_PRIVATE_KEY_ID, id);
  Ref<IKeyIdentifier> keyId;
  ASSERT_EQ(E_OK, doc->GetPrivateKeyIdAttribute(keyId.out()));
  uint8_t octets[KEY_IDENTIFIER_SIZE];
  ASSERT_EQ(E_OK, keyId->GetKeyIdentifier(octets));
  EXPECT_EQ(Pattern(0x90, 32), Bytes(octets, octets + 32));

  // Refused encodings: the decoder's codes, never a crash.
  const Bytes refused[] = {
      Tlv(0x30, Cat({kVersion0, algorithm})),
      Tlv(0x30, Cat({kVersion0, algorithm, Tlv(0x03, Hex("00 01"))})),
      Tlv(0x30, Cat({kVersion0, algorithm, key, Tlv(0xA0, Tlv(0x30, Hex("06 01 2A 31 00")))})),
      Hex("30 05 02 01 00 30"),
  };
  // In order: the key is missing, the key is a BIT STRING instead of an OCTET STRING, an attribute
  // has an empty value SET, and the outer length claims 5 octets where only 4 follow.
  for (const Bytes& der : refused) {
    Ref<IPrivateKeyDocument> bad = NewKey();
    EXPECT_NE(E_OK, LoadDocument(bad.get(), der)) << ToHex(der);
  }
  // A non-zero length with no data must be refused as an argument, before decoding would read
  // through the pointer.
  Blob nullData = {4, nullptr};
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(&nullData));
  EXPECT_EQ(E_INVALID_ARG, doc->SetEncoded(nullptr));
  EXPECT_EQ(E_INVALID_ARG, doc->GetEncoded(nullptr));
}

TEST_F(PrivateKeyTest, ShortcutSetReplacesAndRemoveDropsTheSet) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  const Bytes bare = DocumentBytes(doc.get());
  Ref<IKeyIdentifier> id;
  // With no such attribute both the get and the remove report E_NOT_FOUND. A remove is not
  // silently successful.
  EXPECT_EQ(E_NOT_FOUND, doc->GetPrivateKeyIdAttribute(id.out()));
  EXPECT_EQ(E_NOT_FOUND, doc->RemovePrivateKeyIdAttribute());

  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x01).get()));
  // The second set must replace the first value. If it appended, the [0] element would hold two
  // attributes or two values and differ from the expected bytes below.
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x51).get()));
  Bytes der = DocumentBytes(doc.get());
  std::vector<der::Tlv> parts = Parts(der);
  // The fourth element is the attribute set, present now that there is something to hold.
  ASSERT_EQ(4u, parts.size());
  EXPECT_EQ(0xA0, parts[3].tag);
  const Bytes attribute = Tlv(0x30, Cat({Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 02 01"),
                                         Tlv(0x31, Tlv(0x04, Pattern(0x51, 32)))}));
  EXPECT_EQ(ToHex(Tlv(0xA0, attribute)), ToHex(der::Whole(der, parts[3]))) << "one attribute with the new value";
  ASSERT_EQ(E_OK, doc->GetPrivateKeyIdAttribute(id.out()));
  uint8_t octets[KEY_IDENTIFIER_SIZE];
  ASSERT_EQ(E_OK, id->GetKeyIdentifier(octets));
  EXPECT_EQ(Pattern(0x51, 32), Bytes(octets, octets + 32));

  // The second key id is a separate row; removing one leaves the other.
  ASSERT_EQ(E_OK, doc->SetSecondKeyIdAttribute(KeyId(0x70).get()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, doc->GetAttributeCount(&count));
  EXPECT_EQ(2, count);
  ASSERT_EQ(E_OK, doc->RemovePrivateKeyIdAttribute());
  ASSERT_EQ(E_OK, doc->GetAttributeCount(&count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(E_OK, doc->RemoveSecondKeyIdAttribute());
  // Byte equality with the original shows that removing the last attribute also removes its
  // wrapper, and does not leave an empty A0 00.
  EXPECT_EQ(bare, DocumentBytes(doc.get())) << "no attribute, no [0] element";
}

// A shortcut works only when its type occurs at most once and, for reading, with a single value.
// Anything else is E_BAD_VALUE, which keeps an ambiguous key apart from one without the attribute
// (E_NOT_FOUND).
TEST_F(PrivateKeyTest, ShortcutsRefuseRepeatedTypesAndBadValues) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x01).get()));
  // A second attribute of the same type, added by hand.
  Ref<IAttributeDocument> extra;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, extra.out_void()));
  ASSERT_EQ(E_OK, extra->SetType(kPrivateKeyIdOid));
  ASSERT_EQ(E_OK, extra->AddTypedValue(KeyId(0x02).get()));
  // AddAttribute accepts a type that is already present. Only the shortcuts insist on a single
  // one.
  ASSERT_EQ(E_OK, doc->AddAttribute(extra.get()));
  const Bytes twice = DocumentBytes(doc.get());
  Ref<IKeyIdentifier> id;
  EXPECT_EQ(E_BAD_VALUE, doc->GetPrivateKeyIdAttribute(id.out()));
  EXPECT_EQ(E_BAD_VALUE, doc->SetPrivateKeyIdAttribute(KeyId(0x03).get()));
  EXPECT_EQ(E_BAD_VALUE, doc->RemovePrivateKeyIdAttribute());
  EXPECT_EQ(twice, DocumentBytes(doc.get())) << "refused shortcuts change nothing";

  // An attribute with two values is no shortcut value either.
  ASSERT_EQ(E_OK, doc->RemoveAttribute(1));
  Ref<IAttributeDocument> first;
  ASSERT_EQ(E_OK, doc->GetAttribute(0, first.out()));
  // The item is live: adding a value to it changes the key, with no call to put it back.
  ASSERT_EQ(E_OK, first->AddTypedValue(KeyId(0x04).get()));
  EXPECT_EQ(E_BAD_VALUE, doc->GetPrivateKeyIdAttribute(id.out()));
  // A set replaces both values by the new one.
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x05).get()));
  int32_t values = 0;
  // The reference taken before the set now reports one value instead of two, so the shortcut edits
  // the attribute already in the key and does not swap in a new object.
  ASSERT_EQ(E_OK, first->GetValueCount(&values));
  EXPECT_EQ(1, values);

  // A value that cannot be encoded is refused before anything changes.
  const Bytes before = DocumentBytes(doc.get());
  Ref<IAttributeDocument> unset;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, unset.out_void()));
  // An attribute document without a type has nothing valid to encode, which makes it a handy bad
  // value. The first call would replace an existing attribute and the second would add one, so
  // both paths must leave the key as it was.
  EXPECT_NE(E_OK, doc->SetPrivateKeyIdAttribute(unset.get()));
  EXPECT_NE(E_OK, doc->SetSecondKeyIdAttribute(unset.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->SetSecondKeyIdAttribute(nullptr));
  EXPECT_EQ(before, DocumentBytes(doc.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->GetPrivateKeyIdAttribute(nullptr));
}

TEST_F(PrivateKeyTest, BitMapShortcutMovesTheMap) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  uint8_t map[BIT_MAP_SIZE];
  int32_t bits = 0;
  EXPECT_EQ(E_NOT_FOUND, doc->GetBitMapBAttribute(map, &bits));
  Bytes in = Pattern(0xA0, BIT_MAP_SIZE);
  // 20 bits reach into a third octet, and the count comes back as 20. Unlike the private key, the
  // map's length is not rounded up to whole octets.
  ASSERT_EQ(E_OK, doc->SetBitMapBAttribute(in.data(), 20));
  ASSERT_EQ(E_OK, doc->GetBitMapBAttribute(map, &bits));
  EXPECT_EQ(20, bits);
  EXPECT_EQ(0xA0, map[0]);
  EXPECT_EQ(0xA1, map[1]);
  const Bytes before = DocumentBytes(doc.get());
  // The map shares the key's limit of 608 bits, so 609 is the first count refused.
  EXPECT_EQ(E_INVALID_ARG, doc->SetBitMapBAttribute(in.data(), 609));
  EXPECT_EQ(E_INVALID_ARG, doc->SetBitMapBAttribute(in.data(), -1));
  EXPECT_EQ(before, DocumentBytes(doc.get())) << "a refused map changes nothing";
  Ref<IAttributeDocument> attribute;
  // The shortcut stores an ordinary attribute, so the lookup by id finds it as occurrence 0.
  ASSERT_EQ(E_OK, doc->GetAttributeById(ATTR_BIT_MAP_B, 0, attribute.out()));
  ASSERT_EQ(E_OK, doc->RemoveBitMapBAttribute());
  EXPECT_EQ(E_NOT_FOUND, doc->GetBitMapBAttribute(map, &bits));
}

TEST_F(PrivateKeyTest, AttributeValueThatIsNoParameterSet) {
  // A decoded key with a domain-parameters attribute whose value is no parameter set: the typed
  // get refuses it, the remove still works.
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, attribute.out_void()));
  ASSERT_EQ(E_OK, attribute->SetType(kDomainParametersOid));
  // An INTEGER is a well-formed attribute value, so adding it succeeds. Only the typed get can
  // notice that it is the wrong kind.
  ASSERT_EQ(E_OK, attribute->SetIntValue(5));
  ASSERT_EQ(E_OK, doc->AddAttribute(attribute.get()));
  IDomainParameterSet* set = nullptr;
  EXPECT_EQ(E_BAD_VALUE, doc->GetDomainParametersAttribute(&set));
  EXPECT_EQ(nullptr, set);
  ISBoxParameterSet* box = nullptr;
  // The absent type gives E_NOT_FOUND where the present but unusable one gives E_BAD_VALUE.
  EXPECT_EQ(E_NOT_FOUND, doc->GetSBoxParametersAttribute(&box));
  EXPECT_EQ(E_NOT_FOUND, doc->RemoveSBoxParametersAttribute());
  // The remove goes by type and does not need to understand the value, so a key with an unusable
  // attribute can still be cleaned up.
  EXPECT_EQ(E_OK, doc->RemoveDomainParametersAttribute());
  int32_t count = -1;
  ASSERT_EQ(E_OK, doc->GetAttributeCount(&count));
  EXPECT_EQ(0, count);
}

// The second argument of the lookups by id or type counts occurrences of that type from 0, while
// the index returned is a position among all attributes. The items are interleaved so that the two
// numbers differ.
TEST_F(PrivateKeyTest, AttributeOperationsByIdAndType) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  ASSERT_EQ(E_OK, doc->SetSecondKeyIdAttribute(KeyId(0x10).get()));
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x20).get()));
  Ref<IAttributeDocument> extra;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, extra.out_void()));
  ASSERT_EQ(E_OK, extra->SetType(kSecondKeyIdOid));
  ASSERT_EQ(E_OK, extra->AddTypedValue(KeyId(0x30).get()));
  ASSERT_EQ(E_OK, doc->AddAttribute(extra.get()));
  // Items: 0 second id, 1 private key id, 2 second id.
  Ref<IPrivateKeyInfo> info = Info(doc.get());
  int32_t count = -1, index = -1;
  ASSERT_EQ(E_OK, doc->CountAttributesById(ATTR_SECOND_KEY_ID, &count));
  EXPECT_EQ(2, count);
  ASSERT_EQ(E_OK, info->CountAttributesByType(kSecondKeyIdOid, &count));
  EXPECT_EQ(2, count);
  // Occurrence 1 of the second key id is item 2, because the private key id lies between the two.
  ASSERT_EQ(E_OK, doc->FindAttributeIndexById(ATTR_SECOND_KEY_ID, 1, &index));
  EXPECT_EQ(2, index);
  ASSERT_EQ(E_OK, info->FindAttributeIndexByType(kPrivateKeyIdOid, 0, &index));
  EXPECT_EQ(1, index);
  // Two occurrences exist, numbered 0 and 1, so 2 must fail rather than start again at the first.
  EXPECT_EQ(E_NOT_FOUND, doc->FindAttributeIndexById(ATTR_SECOND_KEY_ID, 2, &index)) << "no wrap-around";
  Ref<IAttributeDocument> found;
  ASSERT_EQ(E_OK, doc->GetAttributeById(ATTR_SECOND_KEY_ID, 1, found.out()));
  // Pointer equality shows that the key holds the object that was added, not a copy of it.
  EXPECT_EQ(static_cast<IUnknown*>(extra.get()), static_cast<IUnknown*>(found.get()));
  ASSERT_EQ(E_OK, doc->GetAttributeByType(kSecondKeyIdOid, 0, found.out()));
  Ref<IAttribute> plain;
  ASSERT_EQ(E_OK, info->GetAttributeByType(kSecondKeyIdOid, 1, plain.out()));
  ASSERT_EQ(E_OK, info->GetAttribute(2, plain.out()));
  // Three items are held, so 3 is the first index past the end.
  EXPECT_EQ(E_INVALID_ARG, info->GetAttribute(3, plain.out()));
  EXPECT_EQ(E_INVALID_ARG, doc->GetAttribute(-1, found.out()));
  // Ids outside the attribute registry.
  for (uint32_t id : {0u, 0x1118u, static_cast<uint32_t>(EXT_KEY_USAGE)}) {
    // An unknown id is a bad argument. It is not answered with a count of 0 or with E_NOT_FOUND,
    // which are the answers for a known type that is absent.
    EXPECT_EQ(E_INVALID_ARG, doc->CountAttributesById(id, &count)) << std::hex << id;
    EXPECT_EQ(E_INVALID_ARG, doc->FindAttributeIndexById(id, 0, &index)) << std::hex << id;
    EXPECT_EQ(E_INVALID_ARG, doc->GetAttributeById(id, 0, found.out())) << std::hex << id;
  }
  // Removed through the structural view and counted through the document. Item 0 is one of the two
  // second key ids, so one remains.
  ASSERT_EQ(E_OK, info->RemoveAttribute(0));
  ASSERT_EQ(E_OK, doc->CountAttributesById(ATTR_SECOND_KEY_ID, &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(E_OK, doc->ClearAttributes());
  ASSERT_EQ(E_OK, info->GetAttributeCount(&count));
  EXPECT_EQ(0, count);
}

TEST_F(PrivateKeyTest, AddAttributeThroughBothViews) {
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  Ref<IPrivateKeyInfo> info = Info(doc.get());
  // Not an attribute at all: the document answers its interface query, the structure the
  // item type test.
  Ref<IKeyIdentifier> notAttribute = KeyId(0x01);
  EXPECT_EQ(E_NO_INTERFACE, doc->AddAttribute(notAttribute.get()));
  EXPECT_EQ(E_INVALID_ARG, info->AddAttribute(notAttribute.get()));
  EXPECT_EQ(E_INVALID_ARG, doc->AddAttribute(nullptr));
  EXPECT_EQ(E_INVALID_ARG, info->AddAttribute(nullptr));
  // An attribute document is taken through either view, by any of its interfaces.
  Ref<IAttributeDocument> attribute;
  ASSERT_EQ(E_OK, module_->CreateObject(KEY_ATTRIBUTE_DOCUMENT, IID_ATTRIBUTE_DOCUMENT, attribute.out_void()));
  ASSERT_EQ(E_OK, attribute->SetType(kSecondKeyIdOid));
  ASSERT_EQ(E_OK, attribute->AddTypedValue(KeyId(0x02).get()));
  Ref<IAttribute> asPlain;
  ASSERT_EQ(E_OK, attribute->QueryInterface(IID_ATTRIBUTE, asPlain.out_void()));
  EXPECT_EQ(E_OK, doc->AddAttribute(asPlain.get()));
  // This is the same object as the one added just before, through another of its interfaces. It is
  // taken again and counted twice: adding does not look for duplicates.
  EXPECT_EQ(E_OK, info->AddAttribute(attribute.get()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, doc->GetAttributeCount(&count));
  EXPECT_EQ(2, count);
}

#ifndef _WIN32
// Key material appears in asn1parse's dump of the OCTET STRING; failure messages show the
// structure only.
std::string WithoutDumps(const std::string& text) {
  // Copies the text line by line and cuts each line at the dump marker, so "a[HEX DUMP]:0102"
  // becomes "a". Each line is written with a newline, including a last one that had none.
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a newline. Taking the end of the text instead lets start move past it
    // and end the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t dump = line.find("[HEX DUMP]");
    out += (dump == std::string::npos ? line : line.substr(0, dump)) + "\n";
    start = end + 1;
  }
  return out;
}

TEST_F(PrivateKeyTest, WrittenKeyReadByIndependentDecoders) {
  using qvx_internal::RunCommand;
  Ref<IPrivateKeyDocument> doc = KeyOf(32);
  // Written before any attribute is set, because the script reads this file with the schema for
  // keys without attributes.
  qvx_internal::BuildDirFile bare(DocumentBytes(doc.get()));
  ASSERT_TRUE(bare.ok());
  // Sets are written in the order held; the decoder's DER re-encoding sorts them, so the
  // shorter attribute goes first for the two to agree.
  Bytes map = Pattern(0x33, BIT_MAP_SIZE);
  // The map's attribute takes 34 octets and the key id's 52. Their encodings start 30 20 and 30
  // 32, so sorting by octets keeps the map first.
  ASSERT_EQ(E_OK, doc->SetBitMapBAttribute(map.data(), 100));
  ASSERT_EQ(E_OK, doc->SetPrivateKeyIdAttribute(KeyId(0x01).get()));
  qvx_internal::BuildDirFile file(DocumentBytes(doc.get()));
  ASSERT_TRUE(file.ok());

  int status = 0;
  // Probes for the tool first. Where openssl cannot be run this part is skipped and the test can
  // still pass.
  RunCommand("openssl version >/dev/null", &status);
  if (status == 0) {
    std::string text = RunCommand("openssl asn1parse -inform DER -in " + file.path(), &status);
    EXPECT_EQ(0, status) << WithoutDumps(text);
    // The algorithm is named by OpenSSL's own table, so only its length is compared.
    for (const char* part : {"d=1  hl=2 l=   1 prim: INTEGER           :00", "d=2  hl=2 l=  11 prim: OBJECT",
                             "d=1  hl=2 l=  32 prim: OCTET STRING", "d=1  hl=2 l=  86 cons: cont [ 0 ]",
                             "d=3  hl=2 l=  12 prim: OBJECT            :1.3.6.1.4.1.99999.1.1.2.1",
                             "d=3  hl=2 l=  12 prim: OBJECT            :1.3.6.1.4.1.99999.1.1.2.3"}) {
      // In asn1parse output d is the depth, hl the header length and l the content length. The 86
      // octets of [0] are 52 for the key id attribute and 34 for the map: 2 of header, 14 of
      // identifier, 2 of SET header and 16 of value, where 100 bits need 13 octets.
      EXPECT_NE(std::string::npos, text.find(part)) << part << "\n" << WithoutDumps(text);
    }
  }

  // The PKCS #8 form without attributes (its module types attributes the LDAP way) and the
  // asymmetric-key form with them; the script prints the key's length only.
  const std::string script =
      "import sys\n"
      "from pyasn1.codec.der import decoder, encoder\n"
      "from pyasn1_modules import rfc5208, rfc5958\n"
      "for path, schema in ((sys.argv[1], rfc5208.PrivateKeyInfo()), (sys.argv[2], rfc5958.OneAsymmetricKey())):\n"
      "    data = open(path, 'rb').read()\n"
      "    key, rest = decoder.decode(data, asn1Spec=schema)\n"
      "    assert not rest and encoder.encode(key) == data\n"
      "    print(type(schema).__name__, 'version', int(key['version']))\n"
      "    print('algorithm', key['privateKeyAlgorithm']['algorithm'])\n"
      "    print('key octets', len(key['privateKey']))\n"
      "    if key['attributes'].isValue:\n"
      "        for attribute in key['attributes']:\n"
      "            print('attribute', attribute['attrType'], 'values', len(attribute['attrValues']))\n";
  // The script goes to a file of its own, which avoids quoting a multi-line program on the command
  // line.
  qvx_internal::BuildDirFile checker(Bytes(script.begin(), script.end()));
  ASSERT_TRUE(checker.ok());
  // Importing the module tests for both the interpreter and the package, so a machine without
  // either skips the check instead of failing it.
  RunCommand("/usr/bin/python3 -c 'import pyasn1_modules.rfc5958' >/dev/null", &status);
  if (status == 0) {
    // The order of the paths matters: the script pairs the first with PrivateKeyInfo and the
    // second with OneAsymmetricKey.
    std::string out = RunCommand("/usr/bin/python3 " + checker.path() + " " + bare.path() + " " + file.path(), &status);
    // The script asserts that no octets are left over and that encoding again gives the same
    // bytes. A failed assert ends Python with a non-zero status, so this line also checks that the
    // written key is DER.
    EXPECT_EQ(0, status) << out;
    for (const char* line : {"PrivateKeyInfo version 0", "OneAsymmetricKey version 0",
                             "algorithm 1.2.804.2.1.1.1.1.3.1.1", "key octets 32",
                             "attribute 1.3.6.1.4.1.99999.1.1.2.1 values 1",
                             "attribute 1.3.6.1.4.1.99999.1.1.2.3 values 1"}) {
      EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
    }
  }
}
#endif

}  // namespace

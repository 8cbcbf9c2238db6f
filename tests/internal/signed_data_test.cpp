// The signed-data structures: what a new SignedData and SignerInfo write, the two attribute
// forms a signer reads and writes back, what a decode leaves behind, the searches by type, and
// the content wrapper.
#include <gtest/gtest.h>

#include <string>

#include "cms/content_info.h"
#include "cms/signed_data.h"
#include "cms/signed_message.h"
#include "cms/signer_info.h"
#include "frame/host_services.h"
#include "support/der_build.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Cat;
using qvx_support::Tlv;

namespace {

// Builds signers and signed data through their interfaces or from hand-written DER, encodes them
// and compares the octets as hex. SignerHex and the constants spell out the expected encoding,
// while FilledSigner sets the same fields through the interfaces, so the two must be changed
// together. Attribute sets have two forms: explicit, with a SET header inside the [0] or [1] tag,
// and implicit, with that tag in place of the SET header. SignerInfo takes Attribute objects and
// MessageSigner takes AttributeDocument objects, so each test must pair the classes correctly.
class SignedDataTest : public LiveCountTest {};

// This and the next constant are the DER of the two OIDs that FilledSigner passes as text;
// changing one side alone breaks every comparison with SignerHex.
const char* const kSignatureAlgorithm = "30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01";
const char* const kDigestAlgorithm = "30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01";
// issuerAndSerialNumber { CN=A, 5 }
const char* const kSid = "30 11 30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41 02 01 05";
// Attribute { contentType, { data } } and Attribute { 1.2.3, { INTEGER 7 } }
const char* const kContentTypeAttribute = "30 18 06 09 2A 86 48 86 F7 0D 01 09 03 31 0B 06 09 2A 86 48 86 F7 0D 01 07 01";
// The INTEGER 7 carries a spare zero octet (02 02 00 07 instead of 02 01 07), so comparisons using
// this attribute hold only if its value is written back exactly as read.
const char* const kOtherAttribute = "30 0A 06 02 2A 03 31 04 02 02 00 07";

// Creates an object and returns the requested interface. A failure is recorded with EXPECT because
// ASSERT cannot be used in a function that returns a value, so the test runs on after it.
template <class I>
Ref<I> Make(CreatorFn creator, uint32_t iid) {
  Ref<I> out;
  EXPECT_EQ(E_OK, CreateAndQuery(creator, iid, out.out_void()));
  return out;
}

Ref<IAlgorithmIdentifier> Algorithm(const char* oid) {
  Ref<IAlgorithmIdentifier> a = Make<IAlgorithmIdentifier>(&Create<AlgorithmIdentifier>, IID_ALGORITHM_IDENTIFIER);
  EXPECT_EQ(E_OK, a->SetAlgorithm(oid));
  return a;
}

// Creates an element and decodes der into it, checking for the code in expect, which lets the same
// helper test refused input. The element is returned even when the decode fails, and the consumed
// length is not checked.
Ref<IElement> Decoded(CreatorFn creator, const Bytes& der, uint32_t expect = E_OK) {
  Ref<IElement> e;
  EXPECT_EQ(E_OK, CreateElement(creator, e.out()));
  uint32_t consumed = 0;
  EXPECT_EQ(expect, e->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed));
  return e;
}

// A signer filled field by field.
Ref<ISignerInfo> FilledSigner(CreatorFn creator = &Create<SignerInfo>) {
  Ref<ISignerInfo> s = Make<ISignerInfo>(creator, IID_SIGNER_INFO);
  // There is no call that sets the identity: GetSignerId hands out the signer's own object, and
  // filling that object fills the signer.
  Ref<IIssuerAndSerialNumber> sid;
  EXPECT_EQ(E_OK, s->GetSignerId(sid.out()));
  EXPECT_EQ(E_OK, sid->SetIssuer(u"CN=A"));
  const uint8_t five = 5;
  EXPECT_EQ(E_OK, sid->SetSerialNumber(&five, 1));
  EXPECT_EQ(E_OK, s->SetDigestAlgorithm(Algorithm("1.2.804.2.1.1.1.1.2.1").get()));
  EXPECT_EQ(E_OK, s->SetSignatureAlgorithm(Algorithm("1.2.804.2.1.1.1.1.3.1.1").get()));
  const uint8_t signature[2] = {0xAA, 0xBB};
  EXPECT_EQ(E_OK, s->SetSignature(signature, 2));
  return s;
}

// Gives the expected hex of a FilledSigner signer with the two attribute sets placed where the
// encoding has them; an empty string leaves the set out. The parts must be complete, tag and
// length included.
std::string SignerHex(const std::string& signedAttributes, const std::string& unsignedAttributes) {
  std::string inner = std::string("02 01 01 ") + kSid + " " + kDigestAlgorithm + " " + signedAttributes + " " +
                      kSignatureAlgorithm + " 04 02 AA BB " + unsignedAttributes;
  Bytes content = Hex(inner);
  // The length is a single octet, which is valid DER only below 128. The fixed fields take 55
  // octets, and the largest use here adds 30 and 16 for two explicit sets, giving 101.
  Bytes der = {0x30, static_cast<uint8_t>(content.size())};
  der.insert(der.end(), content.begin(), content.end());
  // Going through ToHex evens out the spacing that empty parts leave in the joined text, so the
  // result can be compared with other ToHex output as a string.
  return ToHex(der);
}

TEST_F(SignedDataTest, NewSignedDataWritesItsDefaults) {
  Ref<ISignedData> data = Make<ISignedData>(&Create<SignedData>, IID_SIGNED_DATA);
  ASSERT_EQ(E_OK, data->SetContentType("1.2.840.113549.1.7.1"));
  ASSERT_EQ(E_OK, data->AddSigner(FilledSigner().get()));
  Bytes signer = Hex(SignerHex("", ""));
  // A template with two lengths left at zero: the outer SEQUENCE's and the signer set's. The
  // digest algorithm set stays empty (31 00), since adding a signer does not enter its digest
  // algorithm there.
  Bytes expected = Hex("30 00 02 01 03 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 00");
  // The signer set's length is the last octet only until the signer is appended, so it is filled
  // in first. The outer length comes last because it counts the signer too: 22 + 57 - 2 = 77.
  expected.back() = static_cast<uint8_t>(signer.size());
  expected.insert(expected.end(), signer.begin(), signer.end());
  expected[1] = static_cast<uint8_t>(expected.size() - 2);
  Ref<IElement> e = data.Query<IElement>(IID_ELEMENT);
  EXPECT_EQ(ToHex(expected), ToHex(Encoded(e.get())));

  // Only signers of the item class join; the message's signer class is another.
  Ref<IElement> foreign;
  ASSERT_EQ(E_OK, CreateElement(&Create<MessageSigner>, foreign.out()));
  EXPECT_EQ(E_INVALID_ARG, data->AddSigner(foreign.get()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, data->GetSignerCount(&count));
  EXPECT_EQ(1, count);
}

// Content can be attached and detached without being lost, and certificates change the encoding as
// soon as they are added. One object goes through all the steps, so each check depends on the
// state left by the one before.
TEST_F(SignedDataTest, ContentAndCertificates) {
  Ref<ISignedData> data = Make<ISignedData>(&Create<SignedData>, IID_SIGNED_DATA);
  ASSERT_EQ(E_OK, data->SetContentType("1.2.840.113549.1.7.1"));
  Ref<IElement> e = data.Query<IElement>(IID_ELEMENT);
  const uint8_t text[3] = {'a', 'b', 'c'};
  ASSERT_EQ(E_OK, data->SetContent(text, 3));
  // The content adds seven octets, A0 05 04 03 and the three letters, so the inner length grows
  // from 0B to 12 and the outer one from 14 to 1B.
  EXPECT_EQ("30 1B 02 01 03 31 00 30 12 06 09 2A 86 48 86 F7 0D 01 07 01 A0 05 04 03 61 62 63 31 00",
            ToHex(Encoded(e.get())));
  ASSERT_EQ(E_OK, data->RemoveContent());
  int32_t present = -1;
  ASSERT_EQ(E_OK, data->IsContentPresent(&present));
  EXPECT_EQ(0, present);
  EXPECT_EQ("30 14 02 01 03 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 00", ToHex(Encoded(e.get())));
  uint8_t back[3] = {};
  uint32_t n = 3;
  ASSERT_EQ(E_OK, data->GetContent(back, &n));
  EXPECT_EQ(Bytes(text, text + 3), Bytes(back, back + n)) << "the octets stay behind a detached signature";
  // A refused content does not mark it present.
  EXPECT_EQ(E_INVALID_ARG, data->SetContent(nullptr, 2));
  ASSERT_EQ(E_OK, data->IsContentPresent(&present));
  EXPECT_EQ(0, present);

  // Certificates count as soon as they are added.
  Bytes certificate = ReadSharedFile("fixtures/real/certs/diia-tsp.der");
  // Stops here if the fixture cannot be read, instead of failing later in the decode with a less
  // clear message.
  ASSERT_FALSE(certificate.empty());
  Ref<IElement> c = Decoded(&Create<Certificate>, certificate);
  ASSERT_EQ(E_OK, data->AddCertificate(c.get()));
  int32_t count = -1;
  ASSERT_EQ(E_OK, data->GetCertificateCount(&count));
  EXPECT_EQ(1, count);
  Ref<ICertificate> first;
  EXPECT_EQ(E_OK, data->GetCertificate(0, first.out()));
  Bytes der = Encoded(e.get());
  // Octet 22 is where the certificates' [0] tag must stand: 4 for the outer header, 3 for the
  // version, 2 for the empty digest set and 13 for the content info. The sum relies on a total
  // length that takes two length octets (82 xx xx).
  EXPECT_EQ(0xA0, der[22]);
  EXPECT_EQ(E_INVALID_ARG, data->GetCertificate(1, first.out()));
}

// Revocation lists are written back as a decode found them, and dropped by a decode without.
TEST_F(SignedDataTest, ListsAsRead) {
  Bytes crl = ReadSharedFile("fixtures/real/crls/diia-delta.der");
  ASSERT_FALSE(crl.empty());
  // The version here is 1, while a new SignedData writes 3, so the comparison also shows that the
  // version read is kept.
  Bytes der = Tlv(0x30, Cat({Hex("02 01 01 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01"), Tlv(0xA1, crl), Hex("31 00")}));
  Ref<IElement> e = Decoded(&Create<SignedData>, der);
  EXPECT_EQ(ToHex(der), ToHex(Encoded(e.get())));
  Bytes plain = Hex("30 14 02 01 01 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 00");
  uint32_t consumed = 0;
  // The same object is decoded again, so a [1] list left over from the first input would show up
  // in the encoding.
  ASSERT_EQ(E_OK, e->Decode(plain.data(), static_cast<uint32_t>(plain.size()), &consumed));
  EXPECT_EQ(ToHex(plain), ToHex(Encoded(e.get())));
}

// A signer writes its sets when they hold an attribute, in the form it was given or read; the
// encoding of the signed set has its [0] header in either form, also when the set is empty.
TEST_F(SignedDataTest, SignerAttributeForms) {
  Ref<ISignerInfo> s = FilledSigner();
  Ref<IElement> e = s.Query<IElement>(IID_ELEMENT);
  EXPECT_EQ(SignerHex("", ""), ToHex(Encoded(e.get())));
  uint32_t n = 0;
  // The first call, with a null buffer, gives the length for the second. The empty set still
  // yields four octets here, although the signer's own encoding leaves the set out.
  ASSERT_EQ(E_OK, s->EncodeSignedAttributes(nullptr, &n));
  Bytes empty(n);
  ASSERT_EQ(E_OK, s->EncodeSignedAttributes(empty.data(), &n));
  EXPECT_EQ("A0 02 31 00", ToHex(empty));

  Ref<IElement> attribute = Decoded(&Create<Attribute>, Hex(kContentTypeAttribute));
  ASSERT_EQ(E_OK, s->AddSignedAttribute(attribute.get()));
  Ref<IElement> other = Decoded(&Create<Attribute>, Hex(kOtherAttribute));
  ASSERT_EQ(E_OK, s->AddUnsignedAttribute(other.get()));
  // The attributes take 26 and 12 octets (1A and 0C); the SET header inside each tag adds two,
  // giving 1C and 0E.
  EXPECT_EQ(SignerHex(std::string("A0 1C 31 1A ") + kContentTypeAttribute, std::string("A1 0E 31 0C ") + kOtherAttribute),
            ToHex(Encoded(e.get())));
  Ref<ISignerAttributeForm> form = s.Query<ISignerAttributeForm>(IID_SIGNER_ATTRIBUTE_FORM);
  // One call changes the form of both sets, including attributes added before it. Each set loses
  // its SET header, so the lengths drop to 1A and 0C.
  ASSERT_EQ(E_OK, form->SetAttributeForm(ATTRIBUTE_FORM_IMPLICIT));
  EXPECT_EQ(SignerHex(std::string("A0 1A ") + kContentTypeAttribute, std::string("A1 0C ") + kOtherAttribute),
            ToHex(Encoded(e.get())));
  // The refused value must leave the implicit form in place, which the A0 00 below confirms.
  EXPECT_EQ(E_INVALID_ARG, form->SetAttributeForm(7));
  ASSERT_EQ(E_OK, s->RemoveAllSignedAttributes());
  ASSERT_EQ(E_OK, s->EncodeSignedAttributes(empty.data(), &n));
  // The buffer still has the four octets of the explicit form, so only the two reported now are
  // compared.
  EXPECT_EQ(2u, n);
  EXPECT_EQ("A0 00", ToHex(Bytes(empty.begin(), empty.begin() + 2)));

  // An attribute of the other class is refused and adds nothing.
  Ref<IElement> document;
  ASSERT_EQ(E_OK, CreateElement(&Create<AttributeDocument>, document.out()));
  EXPECT_EQ(E_INVALID_ARG, s->AddSignedAttribute(document.get()));
  int32_t count = -1;
  ASSERT_EQ(E_OK, s->GetSignedAttributeCount(&count));
  EXPECT_EQ(0, count);
}

// Each set is read in either form and written back in the form read; a set the input does not
// hold takes the other set's form, or the signer's own when neither is there.
TEST_F(SignedDataTest, SignerReadsBothForms) {
  const std::string ct = kContentTypeAttribute, other = kOtherAttribute;
  struct Case {
    const char* name;
    std::string signedPart, unsignedPart;
    int32_t form;
    int32_t signedCount, unsignedCount;
  };
  // In the mixed rows each set is written back in its own form, but GetAttributeForm can report
  // only one, and that is the signed set's. With no signed set, the unsigned set decides. In the
  // last row, A0 26 covers both attributes: 26 + 12 = 38.
  const Case cases[] = {
      {"explicit", "A0 1C 31 1A " + ct, "A1 0E 31 0C " + other, ATTRIBUTE_FORM_EXPLICIT, 1, 1},
      {"implicit", "A0 1A " + ct, "A1 0C " + other, ATTRIBUTE_FORM_IMPLICIT, 1, 1},
      {"signed explicit, unsigned implicit", "A0 1C 31 1A " + ct, "A1 0C " + other, ATTRIBUTE_FORM_EXPLICIT, 1, 1},
      {"signed implicit, unsigned explicit", "A0 1A " + ct, "A1 0E 31 0C " + other, ATTRIBUTE_FORM_IMPLICIT, 1, 1},
      {"unsigned implicit only", "", "A1 0C " + other, ATTRIBUTE_FORM_IMPLICIT, 0, 1},
      {"two signed, implicit", "A0 26 " + ct + " " + other, "", ATTRIBUTE_FORM_IMPLICIT, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hex = SignerHex(c.signedPart, c.unsignedPart);
    // Both signer classes must read and write the same octets, although they hold their attributes
    // as different classes.
    for (CreatorFn creator : {&Create<SignerInfo>, &Create<MessageSigner>}) {
      Ref<IElement> e = Decoded(creator, Hex(hex));
      // Encoding comes before the counts are asked for, so the check covers a signer whose
      // attributes have not been touched since the decode.
      EXPECT_EQ(hex, ToHex(Encoded(e.get()))) << "written back as read";
      Ref<ISignerInfo> s = Query<ISignerInfo>(e.get(), IID_SIGNER_INFO);
      int32_t count = -1;
      ASSERT_EQ(E_OK, s->GetSignedAttributeCount(&count));
      EXPECT_EQ(c.signedCount, count);
      ASSERT_EQ(E_OK, s->GetUnsignedAttributeCount(&count));
      EXPECT_EQ(c.unsignedCount, count);
      int32_t form = -1;
      ASSERT_EQ(E_OK, Query<ISignerAttributeForm>(e.get(), IID_SIGNER_ATTRIBUTE_FORM)->GetAttributeForm(&form));
      EXPECT_EQ(c.form, form);
    }
  }
  // An empty implicit set (A0 00) reads as no attributes; a [0] that is neither form fails.
  Ref<IElement> e = Decoded(&Create<SignerInfo>, Hex(SignerHex("A0 00", "")));
  // The empty set is not written back, so here the output is two octets shorter than the input.
  EXPECT_EQ(SignerHex("", ""), ToHex(Encoded(e.get())));
  // The [0] content begins with an INTEGER, which is neither a SET nor the SEQUENCE of an
  // attribute.
  Decoded(&Create<SignerInfo>, Hex(SignerHex("A0 04 02 02 00 07", "")), E_BAD_VALUE);
  // The SET is complete after 28 octets, but the [0] tag claims 30 (1E) and a NULL follows, so
  // trailing data inside the tag is refused too.
  Decoded(&Create<SignerInfo>, Hex(SignerHex("A0 1E 31 1A " + ct + " 05 00", "")), E_BAD_VALUE);
}

// A signer decoded again holds only what the new input holds: no attributes of the earlier
// one, and attributes added afterwards in its own form.
TEST_F(SignedDataTest, SignerDecodedAgainForgetsItsAttributes) {
  for (int32_t own : {ATTRIBUTE_FORM_EXPLICIT, ATTRIBUTE_FORM_IMPLICIT}) {
    SCOPED_TRACE(own);
    Ref<IElement> e;
    ASSERT_EQ(E_OK, CreateElement(&Create<SignerInfo>, e.out()));
    // The signer's own form is set before any decode. The first input is implicit, so in the
    // explicit pass the form that was read differs from the signer's own and must not outlast the
    // second decode.
    ASSERT_EQ(E_OK, Query<ISignerAttributeForm>(e.get(), IID_SIGNER_ATTRIBUTE_FORM)->SetAttributeForm(own));
    Bytes attributed = Hex(SignerHex(std::string("A0 1A ") + kContentTypeAttribute, std::string("A1 0C ") + kOtherAttribute));
    Bytes plain = Hex(SignerHex("", ""));
    uint32_t consumed = 0;
    ASSERT_EQ(E_OK, e->Decode(attributed.data(), static_cast<uint32_t>(attributed.size()), &consumed));
    ASSERT_EQ(E_OK, e->Decode(plain.data(), static_cast<uint32_t>(plain.size()), &consumed));
    EXPECT_EQ(ToHex(plain), ToHex(Encoded(e.get())));
    Ref<IElement> other = Decoded(&Create<Attribute>, Hex(kOtherAttribute));
    ASSERT_EQ(E_OK, Query<ISignerInfo>(e.get(), IID_SIGNER_INFO)->AddUnsignedAttribute(other.get()));
    // The plain input has no sets to take a form from, so the attribute added after it must be
    // written in the form chosen at the start.
    std::string unsignedPart = own == ATTRIBUTE_FORM_EXPLICIT ? std::string("A1 0E 31 0C ") + kOtherAttribute
                                                              : std::string("A1 0C ") + kOtherAttribute;
    EXPECT_EQ(SignerHex("", unsignedPart), ToHex(Encoded(e.get())));
  }
}

// Searches run over two signed attributes, contentType at index 0 and 1.2.3 at index 1, first by
// OID text on a SignerInfo and then by registry id on a MessageSigner.
TEST_F(SignedDataTest, AttributeSearchesByType) {
  Ref<IElement> e = Decoded(&Create<SignerInfo>,
                            Hex(SignerHex(std::string("A0 26 ") + kContentTypeAttribute + " " + kOtherAttribute, "")));
  Ref<ISignerInfo> s = Query<ISignerInfo>(e.get(), IID_SIGNER_INFO);
  int32_t index = -1, count = -1;
  ASSERT_EQ(E_OK, s->FindSignedAttribute("1.2.3", 0, &index));
  EXPECT_EQ(1, index);
  // The number counts matches and is not a starting position: 1.2.3 sits at index 1, yet asking
  // with 1 finds nothing, because there is no second attribute of that type.
  EXPECT_EQ(E_NOT_FOUND, s->FindSignedAttribute("1.2.3", 1, &index)) << "no wrapping around";
  EXPECT_EQ(E_INVALID_ARG, s->FindSignedAttribute("1.2.3", -1, &index));
  // Counting a type that does not occur succeeds with 0, whereas a search for a missing match
  // returns E_NOT_FOUND.
  ASSERT_EQ(E_OK, s->CountSignedAttributesOfType("1.2.4", &count));
  EXPECT_EQ(0, count);
  ASSERT_EQ(E_OK, s->CountSignedAttributesOfType("1.2.840.113549.1.9.3", &count));
  EXPECT_EQ(1, count);
  Ref<IAttribute> found;
  ASSERT_EQ(E_OK, s->GetSignedAttributeByType("1.2.3", 0, found.out()));
  EXPECT_EQ(E_NOT_FOUND, s->GetSignedAttributeByType("1.2.3", 1, found.out()));
  // By position the code differs: index 2 is one past the last attribute and counts as a bad
  // argument, not as a failed search.
  EXPECT_EQ(E_INVALID_ARG, s->GetSignedAttribute(2, found.out()));

  Ref<IElement> m = Decoded(&Create<MessageSigner>,
                            Hex(SignerHex(std::string("A0 26 ") + kContentTypeAttribute + " " + kOtherAttribute, "")));
  Ref<IMessageSigner> signer = Query<IMessageSigner>(m.get(), IID_MESSAGE_SIGNER);
  ASSERT_EQ(E_OK, signer->CountSignedAttributesById(ATTR_CONTENT_TYPE, &count));
  EXPECT_EQ(1, count);
  ASSERT_EQ(E_OK, signer->FindSignedAttributeById(ATTR_CONTENT_TYPE, 0, &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(E_INVALID_ARG, signer->CountSignedAttributesById(0x1100, &count)) << "an id outside the registry";
  Ref<IAttributeDocument> document;
  ASSERT_EQ(E_OK, signer->GetSignedAttributeById(ATTR_CONTENT_TYPE, 0, document.out()));
  // The id is registered and present in the signed set, but the unsigned set is searched
  // separately and is empty.
  EXPECT_EQ(E_NOT_FOUND, signer->GetUnsignedAttributeById(ATTR_CONTENT_TYPE, 0, document.out()));
}

// The contentType and messageDigest shortcuts: the new value replaces the old only once it is
// made; ambiguous attributes are refused.
TEST_F(SignedDataTest, ContentTypeAndMessageDigestShortcuts) {
  Ref<IElement> m;
  ASSERT_EQ(E_OK, CreateElement(&Create<MessageSigner>, m.out()));
  Ref<IMessageSigner> s = Query<IMessageSigner>(m.get(), IID_MESSAGE_SIGNER);
  uint32_t n = 0;
  EXPECT_EQ(E_NOT_FOUND, s->GetContentTypeAttribute(nullptr, &n));
  EXPECT_EQ(E_NOT_FOUND, s->RemoveMessageDigestAttribute());
  ASSERT_EQ(E_OK, s->SetContentTypeAttribute("1.2.840.113549.1.7.1"));
  // The refused text must leave the earlier value untouched, which reading it back below confirms.
  // Only the refusal is checked, not its code.
  EXPECT_NE(E_OK, s->SetContentTypeAttribute("1.2.x"));
  char text[64] = {};
  n = sizeof text;
  ASSERT_EQ(E_OK, s->GetContentTypeAttribute(text, &n));
  EXPECT_STREQ("1.2.840.113549.1.7.1", text);
  const uint8_t digest[32] = {1, 2, 3};
  ASSERT_EQ(E_OK, s->SetMessageDigestAttribute(digest, 32));
  // The second digest has another length, so the 31 read back shows that it took the first one's
  // place; the count of 2 shows that nothing was added beside it.
  ASSERT_EQ(E_OK, s->SetMessageDigestAttribute(digest, 31));
  uint8_t back[32] = {};
  ASSERT_EQ(E_OK, s->GetMessageDigestAttribute(back, &n));
  EXPECT_EQ(31u, n);
  int32_t count = 0;
  ASSERT_EQ(E_OK, s->GetSignedAttributeCount(&count));
  EXPECT_EQ(2, count);

  // A second contentType can still be added through the general call, which does not check for
  // duplicates; it lands at index 2. From then on the shortcuts for reading, setting and removing
  // it all refuse to pick one.
  Ref<IElement> second = Decoded(&Create<AttributeDocument>, Hex(kContentTypeAttribute));
  ASSERT_EQ(E_OK, s->AddSignedAttribute(second.get()));
  EXPECT_EQ(E_BAD_VALUE, s->GetContentTypeAttribute(text, &n));
  EXPECT_EQ(E_BAD_VALUE, s->SetContentTypeAttribute("1.2.840.113549.1.7.2"));
  EXPECT_EQ(E_BAD_VALUE, s->RemoveContentTypeAttribute());
  // Removing the added attribute by position makes the type unique again, so the shortcut on the
  // next line works.
  ASSERT_EQ(E_OK, s->RemoveSignedAttribute(2));
  ASSERT_EQ(E_OK, s->RemoveContentTypeAttribute());
  EXPECT_EQ(E_NOT_FOUND, s->GetContentTypeAttribute(text, &n));
  // A plain Attribute is not a message signer's attribute.
  Ref<IElement> plain = Decoded(&Create<Attribute>, Hex(kOtherAttribute));
  EXPECT_EQ(E_INVALID_ARG, s->AddSignedAttribute(plain.get()));
}

// The octets a signature over signed attributes covers, as the host is handed them.
TEST_F(SignedDataTest, DigestOfSignedAttributes) {
  qvx_test::TestHost testHost;
  host::SetServices(testHost.services());
  for (int32_t form : {ATTRIBUTE_FORM_EXPLICIT, ATTRIBUTE_FORM_IMPLICIT}) {
    SCOPED_TRACE(form);
    Ref<IElement> m;
    ASSERT_EQ(E_OK, CreateElement(&Create<MessageSigner>, m.out()));
    Ref<IMessageSigner> s = Query<IMessageSigner>(m.get(), IID_MESSAGE_SIGNER);
    ASSERT_EQ(E_OK, Query<ISignerAttributeForm>(m.get(), IID_SIGNER_ATTRIBUTE_FORM)->SetAttributeForm(form));
    ASSERT_EQ(E_OK, s->SetContentTypeAttribute("1.2.840.113549.1.7.1"));
    const uint8_t parameters[64] = {9};
    uint8_t digest[32] = {};
    ASSERT_EQ(E_OK, s->DigestSignedAttributes(parameters, digest));
    // In explicit form the digest covers the [0] header as well. In implicit form the tag is
    // replaced by that of a SET, 31 instead of A0, so the digested octets are not those the signer
    // writes, nor those EncodeSignedAttributes returns.
    std::string header = form == ATTRIBUTE_FORM_EXPLICIT ? "A0 1C 31 1A " : "31 1A ";
    EXPECT_EQ(header + kContentTypeAttribute, ToHex(testHost.digestInput));
    EXPECT_EQ(Bytes(parameters, parameters + 64), testHost.digestParameters);
    EXPECT_EQ(Bytes(testHost.digestValue, testHost.digestValue + 32), Bytes(digest, digest + 32));
    // A nonzero result from the host must come back as E_HOST_FAILED. It is set back to 0
    // afterwards because the next pass of the loop uses the same host.
    testHost.digestResult = 1;
    EXPECT_EQ(E_HOST_FAILED, s->DigestSignedAttributes(parameters, digest));
    testHost.digestResult = 0;
  }
  // Takes the host's services out of use before testHost is destroyed at the end of the test.
  host::SetServices(nullptr);
}

// The identity and the algorithm identifiers a signer hands out and takes are shared, not
// copied; a decode reads new identifiers rather than into the caller's.
TEST_F(SignedDataTest, SignerSharesWhatItHandsOutAndTakes) {
  Ref<ISignerInfo> s = FilledSigner();
  Ref<IIssuerAndSerialNumber> sid;
  ASSERT_EQ(E_OK, s->GetSignerId(sid.out()));
  Ref<IAlgorithmIdentifier> digest = Algorithm("1.2.3.4");
  // The identifier is handed over with a placeholder OID and gets the expected one only
  // afterwards, so the encoding can match only if the signer holds this very object.
  ASSERT_EQ(E_OK, s->SetDigestAlgorithm(digest.get()));
  ASSERT_EQ(E_OK, digest->SetAlgorithm("1.2.804.2.1.1.1.1.2.1"));
  Ref<IElement> e = s.Query<IElement>(IID_ELEMENT);
  EXPECT_EQ(SignerHex("", ""), ToHex(Encoded(e.get()))) << "a later change through the caller's identifier shows";
  EXPECT_EQ(E_INVALID_ARG, s->SetDigestAlgorithm(sid.get())) << "only an AlgorithmIdentifier";
  EXPECT_EQ(E_INVALID_ARG, s->SetSignatureAlgorithm(nullptr));

  std::string otherHex = SignerHex("", "");
  const std::string own = kDigestAlgorithm;
  // The replacement has the same number of octets as the original, so the signer's outer length
  // stays right. The search works because SignerHex returns text spaced like the constant.
  otherHex.replace(otherHex.find(own), own.size(), "30 0C 06 0A 2A 86 24 02 01 01 01 01 02 02");
  Bytes other = Hex(otherHex);
  uint32_t consumed = 0;
  // If the decode read into the identifier the signer already held, the caller's object would now
  // carry the OID ending in 2.2.
  ASSERT_EQ(E_OK, e->Decode(other.data(), static_cast<uint32_t>(other.size()), &consumed));
  char text[64] = {};
  uint32_t n = sizeof text;
  ASSERT_EQ(E_OK, digest->GetAlgorithm(text, &n));
  EXPECT_STREQ("1.2.804.2.1.1.1.1.2.1", text) << "the caller's identifier is left alone";

  // The identity keeps the signer alive.
  ASSERT_EQ(E_OK, sid->SetIssuer(u"CN=B"));
  // Both references to the signer are dropped, and only the identity is still held when the issuer
  // is read.
  e.reset();
  s.reset();
  int32_t length = 0;
  ASSERT_EQ(E_OK, sid->GetIssuer(nullptr, &length));
  std::u16string issuer(static_cast<size_t>(length), u'\0');
  ASSERT_EQ(E_OK, sid->GetIssuer(&issuer[0], &length));
  // Going through c_str() cuts the text at its first null character, so the comparison holds even
  // if the reported length counts a terminator.
  EXPECT_EQ(u"CN=B", std::u16string(issuer.c_str()));
}

// Content goes in as an element and comes out through a class the caller names. The first part
// uses ContentInfo directly; the second gives ContentInfoDocument raw octets and names the class
// by key.
TEST_F(SignedDataTest, ContentInfo) {
  // The content is mandatory both ways.
  Decoded(&Create<ContentInfo>, Hex("30 0B 06 09 2A 86 48 86 F7 0D 01 07 01"), E_BAD_VALUE);
  Ref<IContentInfo> info = Make<IContentInfo>(&Create<ContentInfo>, IID_CONTENT_INFO);
  ASSERT_EQ(E_OK, info->SetContentType("1.2.840.113549.1.7.1"));
  Ref<IElement> e = info.Query<IElement>(IID_ELEMENT);
  // The type is set but the content is not, so encoding must fail with E_ABSENT instead of writing
  // a SEQUENCE with the type alone.
  Encoded(e.get(), E_ABSENT);
  Ref<IElement> octets = Decoded(&Create<AsnOctetString>, Hex("04 02 61 62"));
  ASSERT_EQ(E_OK, info->SetContentFrom(octets.get()));
  EXPECT_EQ("30 11 06 09 2A 86 48 86 F7 0D 01 07 01 A0 04 04 02 61 62", ToHex(Encoded(e.get())));
  Ref<IOctetString> content;
  ASSERT_EQ(E_OK, info->GetContentAs(&Create<AsnOctetString>, 0, IID_OCTET_STRING, content.out_void()));
  EXPECT_EQ(E_INVALID_ARG, info->SetContentFrom(nullptr));

  // The document reads a complete encoding and leaves what follows it.
  Ref<IContentInfoDocument> document = Make<IContentInfoDocument>(&Create<ContentInfoDocument>, IID_CONTENT_INFO_DOCUMENT);
  // The header announces 17 octets, so the encoding ends after 19, and the two FF octets behind it
  // must not make SetEncoded fail.
  Bytes der = Hex("30 11 06 09 2A 86 48 86 F7 0D 01 07 01 A0 04 04 02 61 62 FF FF");
  // The blob only points into der, so der has to stay alive and unchanged while the call reads it.
  Blob blob = {static_cast<uint32_t>(der.size()), der.data()};
  ASSERT_EQ(E_OK, document->SetEncoded(&blob));
  Ref<IOctetsDocument> unused;
  EXPECT_EQ(E_INVALID_ARG, document->GetContentAs(0x1200, IID_OCTET_STRING, unused.out_void())) << "no such key";
  Ref<ISignedMessage> notSigned;
  // This key exists, unlike the one above, but the content is an OCTET STRING and cannot be read
  // as a signed message. The output must stay empty on failure.
  EXPECT_NE(E_OK, document->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, notSigned.out_void()));
  EXPECT_FALSE(notSigned);
}

}  // namespace

// Hostile encodings against the decoders and encoders: lengths near 2^32, deep EXPLICIT
// nesting, collections of a million items, lengths that no longer fit 32 bits when encoding,
// fixed-size outputs asked for more than they hold. Every case must end in a result code
// with the live-object counter back where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "asn1/types/asn_time.h"
#include "support/internal.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#define QVX_COUNTS_HEAP 1
#endif

using namespace qvx;
using namespace qvx_internal;

namespace {

class Adversarial : public LiveCountTest {};

// Guarded ::= SEQUENCE { version [0] EXPLICIT INTEGER, body [1] EXPLICIT <ANY, made on
// first use> OPTIONAL, items SEQUENCE OF INTEGER }
struct IGuarded : IUnknown {};
class Guarded : public Structure<Guarded, Interfaces<E_NO_INTERFACE, Answer<IGuarded, 0x0EF3>>> {
 public:
  Guarded() {
    Component(version_, ExplicitTag(0));
    Component(body_, 0, kAbsent);
    Component(items_);
    body_.SetCreator(&Create<AsnAny>, ExplicitTag(1));
    items_.SetItemKind(&Create<AsnInteger>, 0);
  }

 private:
  Member<AsnInteger> version_;
  Member<DeferredElement> body_;
  Member<AsnSequenceOf> items_;
};

struct Kind {
  const char* name;
  CreatorFn creator;
  uint8_t id;  // the identifier octet of its own encoding
};

const Kind kKinds[] = {
    {"ANY", &Create<AsnAny>, 0x04},
    {"BOOLEAN", &Create<AsnBoolean>, 0x01},
    {"NULL", &Create<AsnNull>, 0x05},
    {"INTEGER", &Create<AsnInteger>, 0x02},
    {"ENUMERATED", &Create<AsnEnumerated>, 0x0A},
    {"BIT STRING", &Create<AsnBitString>, 0x03},
    {"BIT STRING of octets", &Create<AsnOctetsBitString>, 0x03},
    {"OCTET STRING", &Create<AsnOctetString>, 0x04},
    {"OBJECT IDENTIFIER", &Create<AsnObjectIdentifier>, 0x06},
    {"BMPString", &Create<AsnBmpString>, 0x1E},
    {"IA5String", &Create<AsnIa5String>, 0x16},
    {"PrintableString", &Create<AsnPrintableString>, 0x13},
    {"UTF8String", &Create<AsnUtf8String>, 0x0C},
    {"UTCTime", &Create<AsnUtcTime>, 0x17},
    {"GeneralizedTime", &Create<AsnGeneralizedTime>, 0x18},
    {"SEQUENCE", &Create<AsnSequence>, 0x30},
    {"SET", &Create<AsnSet>, 0x31},
    {"SEQUENCE OF", &Create<AsnSequenceOf>, 0x30},
    {"SET OF", &Create<AsnSetOf>, 0x31},
    {"structure", &Create<Guarded>, 0x30},
};

// Decodes octets from an exact-size heap copy, so a read past them is caught by ASan.
uint32_t DecodeExactCopy(IElement* e, const Bytes& data, uint32_t* consumed = nullptr) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size()]);
  if (!data.empty()) std::memcpy(copy.get(), data.data(), data.size());
  uint32_t n = 0;
  uint32_t rc = e->Decode(copy.get(), static_cast<uint32_t>(data.size()), &n);
  if (consumed != nullptr) *consumed = n;
  return rc;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Adversarial, LengthsNearTheTopOf32BitsAreTruncated) {
  // Headers whose length, added to the header or to the position, would wrap 32 bits.
  const char* const headers[] = {
      "84 FF FF FF FF", "84 FF FF FF FA", "84 FF FF FF F9", "84 80 00 00 00", "83 FF FF FF", "81 FF",
  };
  for (const Kind& k : kKinds) {
    for (const char* h : headers) {
      Ref<IElement> e(k.creator());
      Bytes input = Cat(Cat({k.id}, Hex(h)), Hex("02 01 05 00 00"));
      EXPECT_EQ(E_TRUNCATED, DecodeExactCopy(e.get(), input)) << k.name << " " << h;
    }
    // The same inside an EXPLICIT wrapper, as the wrapper and as the inner TLV.
    Ref<IElement> wrapped(k.creator());
    ASSERT_EQ(E_OK, wrapped->SetTag(ExplicitTag(0))) << k.name;
    EXPECT_EQ(E_TRUNCATED, DecodeExactCopy(wrapped.get(), Cat(Hex("A0 84 FF FF FF FF"), {k.id, 0x01, 0x00})))
        << k.name;
    EXPECT_NE(E_OK, DecodeExactCopy(wrapped.get(), Cat(Hex("A0 06"), Cat({k.id}, Hex("84 FF FF FF FF")))))
        << k.name;
  }
}

TEST_F(Adversarial, HugeLengthsInsideContainersAndStructures) {
  Ref<IElement> list(New<AsnSequenceOf>());
  Query<ICollection>(list.get(), IID_SEQUENCE_OF)->SetItemType(&Create<AsnInteger>, 0);
  const char* const cases[] = {
      "30 0A 02 01 05 02 84 FF FF FF FF 00",      // the second item claims 4 GiB
      "30 0A 02 01 05 02 84 FF FF FF F9 00",      // position + header + length wraps to below the end
      "30 84 FF FF FF FF 02 01 05",               // the list itself
      "30 07 02 01 05 02 82 FF FF",               // length octets present, content missing
  };
  for (const char* hex : cases) {
    EXPECT_EQ(E_TRUNCATED, DecodeExactCopy(list.get(), Hex(hex))) << hex;
    int32_t count = -1;
    Query<ICollection>(list.get(), IID_SEQUENCE_OF)->GetCount(&count);
    EXPECT_LE(count, 1) << "only the items before the bad one stay";
  }
  Ref<IElement> s(New<Guarded>());
  EXPECT_NE(E_OK, DecodeExactCopy(s.get(), Hex("30 0D A0 03 02 01 02 A1 84 FF FF FF FF 30 00")));
  EXPECT_NE(E_OK, DecodeExactCopy(s.get(), Hex("30 0F A0 03 02 01 02 A1 06 04 84 FF FF FF F0 30 00")));
}

// level levels of [0] EXPLICIT around 02 01 05, each header in the long form.
Bytes Nested(int levels) {
  Bytes inner = Hex("02 01 05");
  // Built from the inside out with a fixed 6-octet header per level.
  Bytes out(static_cast<size_t>(levels) * 6 + inner.size());
  size_t pos = out.size() - inner.size();
  std::memcpy(&out[pos], inner.data(), inner.size());
  for (int i = 0; i < levels; ++i) {
    uint32_t length = static_cast<uint32_t>(out.size() - pos);
    pos -= 6;
    out[pos] = 0xA0;
    out[pos + 1] = 0x84;
    for (int b = 0; b < 4; ++b) out[pos + 2 + b] = static_cast<uint8_t>(length >> (24 - 8 * b));
  }
  return out;
}

TEST_F(Adversarial, DeeplyNestedExplicitWrappers) {
  const int kLevels = 200000;
  Bytes deep = Nested(kLevels);
  // Every class reads one wrapper at most: no recursion follows the nesting of the data.
  for (const Kind& k : kKinds) {
    for (TagWord tag : {TagWord(0), ExplicitTag(0)}) {
      Ref<IElement> e(k.creator());
      if (e->SetTag(tag) != E_OK) continue;
      uint32_t consumed = 0;
      uint32_t rc = DecodeExactCopy(e.get(), deep, &consumed);
      if (std::strcmp(k.name, "ANY") == 0) {
        EXPECT_EQ(E_OK, rc) << "an ANY keeps the whole TLV";
        EXPECT_EQ(deep.size(), consumed);
      } else {
        EXPECT_EQ(E_BAD_VALUE, rc) << k.name << " tag " << tag;
      }
    }
  }
  // Unwrapping through encapsulation, one level per call, keeps working down the chain.
  Ref<IElement> any(New<AsnAny>());
  ASSERT_EQ(E_OK, DecodeExactCopy(any.get(), Nested(64)));
  for (int i = 0; i < 64; ++i) {
    Ref<IElement> next;
    ASSERT_EQ(E_OK, Query<IAny>(any.get(), IID_ANY)->GetAs(&Create<AsnAny>, ExplicitTag(0), IID_ELEMENT, next.out_void()))
        << "level " << i;
    any = std::move(next);
  }
  Ref<IInteger> last;
  ASSERT_EQ(E_OK, Query<IAny>(any.get(), IID_ANY)->GetAs(&Create<AsnInteger>, 0, IID_INTEGER, last.out_void()));
  int32_t v = 0;
  EXPECT_EQ(E_OK, last->GetValue(&v));
  EXPECT_EQ(5, v);
}

// Octets in use on the heap, where the C library reports it (not under the sanitizers, whose
// allocators it does not see); 0 elsewhere.
size_t HeapInUse() {
#ifdef QVX_COUNTS_HEAP
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}

// A SEQUENCE OF (or SET OF) header and count repetitions of item.
Bytes Repeated(uint8_t id, const Bytes& item, size_t count) {
  size_t content = item.size() * count;
  Bytes out = {id, 0x84, uint8_t(content >> 24), uint8_t(content >> 16), uint8_t(content >> 8), uint8_t(content)};
  out.reserve(out.size() + content);
  for (size_t i = 0; i < count; ++i) out.insert(out.end(), item.begin(), item.end());
  return out;
}

TEST_F(Adversarial, AMillionTinyItems) {
  const size_t kItems = 1000000;
  struct Case {
    const char* what;
    CreatorFn collection;
    uint32_t iid;
    uint8_t id;
    CreatorFn item;
    const char* itemHex;
  };
  const Case cases[] = {
      {"SEQUENCE OF NULL", &Create<AsnSequenceOf>, IID_SEQUENCE_OF, 0x30, &Create<AsnNull>, "05 00"},
      {"SET OF BOOLEAN", &Create<AsnSetOf>, IID_SET_OF, 0x31, &Create<AsnBoolean>, "01 01 FF"},
      {"SEQUENCE OF ANY", &Create<AsnSequenceOf>, IID_SEQUENCE_OF, 0x30, &Create<AsnAny>, "04 00"},
  };
  for (const Case& c : cases) {
    Bytes input = Repeated(c.id, Hex(c.itemHex), kItems);
    int32_t before = live::Get();
    {
      Ref<IElement> e(c.collection());
      Ref<ICollection> list = Query<ICollection>(e.get(), c.iid);
      list->SetItemType(c.item, 0);
      uint32_t consumed = 0;
      size_t heapBefore = HeapInUse();
      ASSERT_EQ(E_OK, DecodeExactCopy(e.get(), input, &consumed)) << c.what;
      EXPECT_EQ(input.size(), consumed);
      // Memory stays proportional to the input: the items stay as their octets (one copy of
      // the content and a span each, the span array growing by doubling) until reached.
      size_t perItem = (HeapInUse() - heapBefore) / kItems;
      EXPECT_LT(perItem, 64u) << c.what << ": " << perItem << " octets of heap per item";
      int32_t count = 0;
      list->GetCount(&count);
      EXPECT_EQ(static_cast<int32_t>(kItems), count) << c.what;
      EXPECT_EQ(before + 1, live::Get()) << "no object per item before one is reached";
      {
        Ref<IElement> last;
        ASSERT_EQ(E_OK, list->GetItem(static_cast<int32_t>(kItems) - 1, IID_ELEMENT, last.out_void()));
        EXPECT_EQ(Hex(c.itemHex), Encoded(last.get())) << c.what;
        EXPECT_EQ(before + 2, live::Get()) << "the item reached is the one object made";
      }
      // The minimal header (three length octets) is one octet shorter than the input's.
      Bytes again = Encoded(e.get());
      ASSERT_EQ(input.size() - 1, again.size());
      EXPECT_TRUE(std::equal(input.begin() + 6, input.end(), again.begin() + 5)) << c.what;
      // The last item broken: the decode fails and what it made goes with the object.
      input[input.size() - Hex(c.itemHex).size() + 1] = 0x7F;
      EXPECT_NE(E_OK, DecodeExactCopy(e.get(), input)) << c.what;
    }
    EXPECT_EQ(before, live::Get()) << c.what;
  }
}

TEST_F(Adversarial, ASetReadingTheSameComponentAMillionTimes) {
  // SET { a INTEGER, b BOOLEAN OPTIONAL }: every INTEGER replaces the one before.
  Ref<IElement> set(New<AsnSet>());
  Ref<IComponents> c = Query<IComponents>(set.get(), IID_SET);
  Ref<IElement> a(New<AsnInteger>());
  Ref<IElement> b(New<AsnBoolean>());
  c->AddComponent(a.get(), 0);
  c->AddComponent(b.get(), 1);
  Bytes input = Repeated(0x31, Hex("02 01 07"), 1000000);
  EXPECT_EQ(E_OK, DecodeExactCopy(set.get(), input));
  EXPECT_EQ(Hex("31 03 02 01 07"), Encoded(set.get()));
}

// An OCTET STRING of n octets whose value is fill.
Ref<IElement> Octets(uint32_t n) {
  Bytes octets(n, 0xA5);
  Ref<IElement> e(New<AsnOctetString>());
  EXPECT_EQ(E_OK, Query<IOctetString>(e.get(), IID_OCTET_STRING)->SetBytes(octets.data(), n));
  return e;
}

// The content length of an OCTET STRING whose whole TLV has tlv octets.
uint32_t ContentForTlv(uint32_t tlv) {
  for (uint32_t header = 2; header <= 6; ++header) {
    uint32_t content = tlv - header;
    uint32_t lengthOctets = content < 0x80 ? 1 : content <= 0xFF ? 2 : content <= 0xFFFF ? 3 : content <= 0xFFFFFF ? 4 : 5;
    if (1 + lengthOctets == header) return content;
  }
  return 0;
}

TEST_F(Adversarial, EncodingLengthsThatNoLongerFit32Bits) {
  // One OCTET STRING of almost 16 MiB added 256 times (shared, so memory stays small) and
  // one filler: the items add up to just below 4 GiB, so the list's own header no longer fits.
  const uint32_t kBig = 0xFFFFF0;
  const uint32_t kBigTlv = kBig + 5;  // 04 83 FF FF F0 ...
  const uint32_t kBigItems = 256 * kBigTlv;
  Ref<IElement> big = Octets(kBig);
  Ref<IElement> list(New<AsnSequenceOf>());
  Ref<ICollection> items = Query<ICollection>(list.get(), IID_SEQUENCE_OF);
  items->SetItemType(&Create<AsnOctetString>, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(E_OK, items->AddItem(big.get()));
  // A filler brings the content to exactly `content` octets.
  auto fill = [&](uint32_t content) {
    Ref<IElement> filler = Octets(ContentForTlv(content - kBigItems));
    EXPECT_EQ(E_OK, items->AddItem(filler.get()));
  };
  uint32_t length = 0;

  fill(0xFFFFFFFDu);  // the content fits 32 bits; content and a 6-octet header do not
  EXPECT_EQ(E_NO_MEMORY, list->Encode(nullptr, &length));
  ASSERT_EQ(E_OK, items->AddItem(big.get()));
  EXPECT_EQ(E_NO_MEMORY, list->Encode(nullptr, &length)) << "the content alone is past 4 GiB: " << length;
  ASSERT_EQ(E_OK, items->RemoveItem(257));
  ASSERT_EQ(E_OK, items->RemoveItem(256));

  fill(0xFFFFFFF5u);  // fits with its own header, not with an EXPLICIT one around it as well
  ASSERT_EQ(E_OK, list->Encode(nullptr, &length));
  EXPECT_EQ(0xFFFFFFFBu, length);
  ASSERT_EQ(E_OK, list->SetTag(ExplicitTag(3)));
  EXPECT_EQ(E_NO_MEMORY, list->Encode(nullptr, &length));

  ASSERT_EQ(E_OK, items->Clear());
  EXPECT_EQ(Hex("A3 02 30 00"), Encoded(list.get()));
}

TEST_F(Adversarial, TextOutputsAtTheirLongest) {
  // Sixteen arcs of the largest 32-bit value: the longest text an OID can give.
  Ref<IElement> e(New<AsnObjectIdentifier>());
  Bytes der = Hex("06 4F 51");
  for (int i = 0; i < 14; ++i) {
    Bytes arc = Hex("8F FF FF FF 7F");
    der.insert(der.end(), arc.begin(), arc.end());
  }
  der[1] = static_cast<uint8_t>(der.size() - 2);
  ASSERT_EQ(E_OK, DecodeExactCopy(e.get(), der));
  Ref<IObjectIdentifier> oid = Query<IObjectIdentifier>(e.get(), IID_OBJECT_IDENTIFIER);
  uint32_t n = 0;
  ASSERT_EQ(E_OK, oid->GetText(nullptr, &n));
  std::string expected = "2.1";
  for (int i = 0; i < 14; ++i) expected += ".4294967295";
  EXPECT_EQ(expected.size() + 2, n);
  std::unique_ptr<char[]> exact(new char[n - 1]);  // the text and its terminator
  ASSERT_EQ(E_OK, oid->GetText(exact.get(), &n));
  EXPECT_EQ(expected, exact.get());
  // A seventeenth arc and very long texts are refused without harm.
  Bytes more = der;
  more.push_back(0x01);
  more[1] = static_cast<uint8_t>(more.size() - 2);
  EXPECT_EQ(E_BAD_VALUE, DecodeExactCopy(e.get(), more));
  std::string longText = "1.2";
  for (int i = 0; i < 100000; ++i) longText += ".99999999999";
  EXPECT_EQ(E_INVALID_ARG, oid->SetText(longText.c_str()));
  std::string wideArc = "1.2." + std::string(100000, '9');
  uint32_t rc = oid->SetText(wideArc.c_str());
  EXPECT_TRUE(rc == E_OK || rc == E_INVALID_ARG) << rc;
  if (rc != E_OK) {
    EXPECT_EQ(E_ABSENT, oid->GetText(nullptr, &n)) << "a refused text leaves no value";
  }
}

TEST_F(Adversarial, StringsOfMalformedUtf8NeverReadPastTheContent) {
  // Lead octets whose continuation runs off the end, stray continuations, four-octet forms.
  const char* const cases[] = {"0C 01 E2", "0C 02 E2 82", "0C 01 C3", "0C 01 80", "0C 04 F0 9F 98 80",
                               "0C 03 ED A0 80", "0C 02 C0 80", "0C 01 FF", "0C 03 E2 28 A1"};
  for (const char* hex : cases) {
    Ref<IElement> e(New<AsnUtf8String>());
    uint32_t rc = DecodeExactCopy(e.get(), Hex(hex));
    Ref<IString> s = Query<IString>(e.get(), IID_STRING);
    uint32_t n = 0;
    ASSERT_EQ(E_OK, s->GetText(nullptr, &n)) << hex;
    std::unique_ptr<char16_t[]> text(new char16_t[n]);
    ASSERT_EQ(E_OK, s->GetText(text.get(), &n)) << hex;
    EXPECT_EQ(0, text[n - 1]) << hex;
    if (rc != E_OK) {
      EXPECT_EQ(1u, n) << "a refused content leaves no text: " << hex;
    }
  }
}

}  // namespace

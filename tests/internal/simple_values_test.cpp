// The simple private values: OID value, bit and octet maps through fixed buffers, raw octets,
// a time, and the holder that has no encoding.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "values/simple_values.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class SimpleValues : public LiveCountTest {};

// Passes spaced hex through the same formatter as the encoded result, so the two strings differ
// only when the octets do.
std::string Der(const std::string& hex) { return ToHex(Hex(hex)); }
std::string EncodedHex(IElement* e) { return ToHex(Encoded(e)); }

TEST_F(SimpleValues, OidValue) {
  Ref<IElement> e(New<OidValue>());
  Ref<IOidValue> v = Query<IOidValue>(e.get(), IID_OID_VALUE);
  // The second argument is the code the encoding is expected to fail with: a new value holds no
  // OID yet.
  Encoded(e.get(), E_ABSENT);
  char text[32];
  uint32_t length = 0;
  EXPECT_EQ(E_ABSENT, v->GetText(text, &length));
  ASSERT_EQ(E_OK, v->SetText("1.2.3"));
  // The first two arcs share one octet: 1 * 40 + 2 = 42 = 0x2A, followed by 03.
  EXPECT_EQ(Der("06 02 2A 03"), EncodedHex(e.get()));
  // The first arc of an OID can only be 0, 1 or 2.
  EXPECT_EQ(E_INVALID_ARG, v->SetText("7.1"));
  EXPECT_EQ(Der("06 02 2A 03"), EncodedHex(e.get())) << "a refused text keeps the old value";
  // 0x55 is 85 = 2 * 40 + 5, which gives the arcs 2.5, and the octets 04 and 03 add the rest.
  ASSERT_EQ(E_OK, DecodeHex(e.get(), "06 03 55 04 03"));
  EXPECT_EQ(E_OK, v->GetText(text, &length));
  EXPECT_STREQ("2.5.4.3", text);
}

// The map classes through their common slots (three interfaces with the same two slots).
struct MapCase {
  const char* name;
  CreatorFn creator;
  // Two rows may share an interface: BitMap608 and OctetMap76 both answer IID_BIT_MAP_608,
  // although one encodes as a BIT STRING and the other as an OCTET STRING.
  uint32_t iid;
  uint32_t size;     // octets of the caller's buffers
  bool wholeOctets;  // OCTET STRING: counts come back as 8 per octet
  // The RoundTrip instance for the row's interface; it must name the type that iid answers, since
  // the query result is used as that type.
  void (*check)(const MapCase&);
};

template <class Map>
void RoundTrip(const MapCase& m) {
  Ref<IElement> e(m.creator());
  Ref<Map> map = Query<Map>(e.get(), m.iid);
  // Exactly the caller's buffer size, so any read past it is caught.
  uint8_t* in = static_cast<uint8_t*>(std::malloc(m.size));
  for (uint32_t i = 0; i < m.size; ++i) in[i] = static_cast<uint8_t>(i + 1);
  // Nine bits reach into a second octet. A bit map remembers the 9; an octet map stores two whole
  // octets and reports 16.
  ASSERT_EQ(E_OK, map->SetMap(in, 9));
  uint8_t* out = static_cast<uint8_t*>(std::malloc(m.size));
  // Fills the buffer with a nonzero value, so the zeros expected from the third octet on prove
  // that GetMap clears the unused part.
  std::memset(out, 0xEE, m.size);
  int32_t bits = 0;
  ASSERT_EQ(E_OK, map->GetMap(out, &bits));
  EXPECT_EQ(m.wholeOctets ? 16 : 9, bits);
  EXPECT_EQ(1, out[0]);
  EXPECT_EQ(2, out[1]);
  for (uint32_t i = 2; i < m.size; ++i) ASSERT_EQ(0, out[i]) << i;
  // The largest count reads the whole buffer and no more.
  ASSERT_EQ(E_OK, map->SetMap(in, static_cast<int32_t>(m.size * 8)));
  ASSERT_EQ(E_OK, map->GetMap(out, &bits));
  EXPECT_EQ(static_cast<int32_t>(m.size * 8), bits);
  EXPECT_EQ(0, std::memcmp(in, out, m.size));
  // Counts that would read past the buffer, and negative ones, change nothing.
  for (int32_t bad : {static_cast<int32_t>(m.size * 8 + 1), -1, INT32_MIN}) {
    EXPECT_EQ(E_INVALID_ARG, map->SetMap(in, bad)) << bad;
  }
  ASSERT_EQ(E_OK, map->GetMap(out, &bits));
  EXPECT_EQ(static_cast<int32_t>(m.size * 8), bits);
  // A null buffer is refused when the count asks for data, but accepted further down with a count
  // of 0.
  EXPECT_EQ(E_INVALID_ARG, map->SetMap(nullptr, 8));
  EXPECT_EQ(E_INVALID_ARG, map->GetMap(nullptr, &bits));
  EXPECT_EQ(E_INVALID_ARG, map->GetMap(out, nullptr));
  // A count of 0 empties the value without reading in.
  ASSERT_EQ(E_OK, map->SetMap(nullptr, 0));
  ASSERT_EQ(E_OK, map->GetMap(out, &bits));
  EXPECT_EQ(0, bits);
  std::free(in);
  std::free(out);
}

const MapCase kMaps[] = {
    {"BitMap608", &Create<BitMap608>, IID_BIT_MAP_608, 76, false, &RoundTrip<IBitMap608>},
    {"BitMap608B", &Create<BitMap608B>, IID_BIT_MAP_608_B, 76, false, &RoundTrip<IBitMap608B>},
    {"OctetMap76", &Create<OctetMap76>, IID_BIT_MAP_608, 76, true, &RoundTrip<IBitMap608>},
    {"OctetMap152", &Create<OctetMap152>, IID_OCTET_MAP_152, 152, true, &RoundTrip<IOctetMap152>},
};

TEST_F(SimpleValues, MapsRoundTrip) {
  for (const MapCase& m : kMaps) {
    SCOPED_TRACE(m.name);
    m.check(m);
  }
}

TEST_F(SimpleValues, MapEncodings) {
  // The rest of the array is zero. Its 152 octets cover the 76-octet buffer that SetMap may expect
  // behind the pointer.
  const uint8_t in[152] = {0xAB, 0xC0};
  Ref<IElement> bits(New<BitMap608>());
  ASSERT_EQ(E_OK, Query<IBitMap608>(bits.get(), IID_BIT_MAP_608)->SetMap(in, 12));
  // The bit map reverses the bit order inside each octet, as the low bit of the caller's octet is
  // bit 0 of the string: AB (10101011) becomes D5 (11010101) and C0 becomes 03. Twelve bits need
  // two octets, leaving 16 - 12 = 4 unused, which is the 04.
  EXPECT_EQ(Der("03 03 04 D5 03"), EncodedHex(bits.get()));
  Ref<IElement> octets(New<OctetMap76>());
  Ref<IBitMap608> map = Query<IBitMap608>(octets.get(), IID_BIT_MAP_608);
  ASSERT_EQ(E_OK, map->SetMap(in, 16));
  // Octet maps keep the octets as given: 16 bits are two octets, with no reversal and no
  // unused-bits octet.
  EXPECT_EQ(Der("04 02 AB C0"), EncodedHex(octets.get()));
}

TEST_F(SimpleValues, MapsRefuseWhatDoesNotFit) {
  uint8_t out[160];
  int32_t bits = 0;
  // A bit string longer than 608 bits decodes (the bound is not applied) but does not fit.
  Bytes data(2 + 1 + 77, 0);
  data[0] = 0x03;
  data[1] = 78;
  data[2] = 7;
  Ref<IElement> a(New<BitMap608>());
  Ref<IElement> b(New<BitMap608B>());
  uint32_t consumed = 0;
  ASSERT_EQ(E_OK, a->Decode(data.data(), static_cast<uint32_t>(data.size()), &consumed));
  ASSERT_EQ(E_OK, b->Decode(data.data(), static_cast<uint32_t>(data.size()), &consumed));
  EXPECT_EQ(E_BAD_VALUE, Query<IBitMap608>(a.get(), IID_BIT_MAP_608)->GetMap(out, &bits));
  EXPECT_EQ(E_BAD_VALUE, Query<IBitMap608B>(b.get(), IID_BIT_MAP_608_B)->GetMap(out, &bits));
  // The octet map applies its bound while decoding.
  Bytes octets77(2 + 77, 0);
  // One octet more than the 76 allowed, and still short enough for a one-octet length.
  octets77[0] = 0x04;
  octets77[1] = 77;
  Ref<IElement> e(New<OctetMap76>());
  EXPECT_EQ(E_SIZE_CONSTRAINT, e->Decode(octets77.data(), static_cast<uint32_t>(octets77.size()), &consumed));
  // The 152-octet map has no bound: more than its buffer decodes, and GetMap refuses it.
  Bytes octets153(3 + 153, 0);
  octets153[0] = 0x04;
  // A length above 127 needs the long form: 0x81 says one length octet follows, and that is 153.
  // Hence the three header octets.
  octets153[1] = 0x81;
  octets153[2] = 153;
  Ref<IElement> big(New<OctetMap152>());
  ASSERT_EQ(E_OK, big->Decode(octets153.data(), static_cast<uint32_t>(octets153.size()), &consumed));
  EXPECT_EQ(E_BAD_VALUE, Query<IOctetMap152>(big.get(), IID_OCTET_MAP_152)->GetMap(out, &bits));
}

TEST_F(SimpleValues, OctetsDocumentBlobs) {
  Ref<IElement> e(New<OctetsDocument>());
  Ref<IOctetsDocument> d = Query<IOctetsDocument>(e.get(), IID_OCTETS_DOCUMENT);
  // Starts with a wrong length and a bad pointer, so the checks show that an empty value
  // overwrites both fields.
  Blob blob = {7, reinterpret_cast<uint8_t*>(1)};
  ASSERT_EQ(E_OK, d->GetOctets(&blob));
  EXPECT_EQ(0u, blob.length);
  EXPECT_EQ(nullptr, blob.data);
  uint8_t octets[] = {1, 2, 3};
  Blob in = {3, octets};
  ASSERT_EQ(E_OK, d->SetOctets(&in));
  ASSERT_EQ(E_OK, d->GetOctets(&blob));
  EXPECT_EQ(Der("01 02 03"), ToHex(Bytes(blob.data, blob.data + blob.length)));
  // Blobs handed out by GetOctets and GetEncoded belong to the caller, who releases them with
  // free.
  std::free(blob.data);
  ASSERT_EQ(E_OK, d->GetEncoded(&blob));
  EXPECT_EQ(Der("04 03 01 02 03"), ToHex(Bytes(blob.data, blob.data + blob.length)));
  std::free(blob.data);
  Bytes der = Hex("04 02 AA BB 05 00");  // octets after the first encoding are left alone
  Blob encoded = {static_cast<uint32_t>(der.size()), der.data()};
  ASSERT_EQ(E_OK, d->SetEncoded(&encoded));
  EXPECT_EQ(Der("04 02 AA BB"), EncodedHex(e.get()));
  // A well-formed INTEGER: it is refused for its tag, not for its length.
  Bytes bad = Hex("02 01 05");
  Blob refused = {3, bad.data()};
  EXPECT_EQ(E_BAD_VALUE, d->SetEncoded(&refused));
  Blob nothing = {4, nullptr};
  EXPECT_EQ(E_INVALID_ARG, d->SetOctets(&nothing));
  EXPECT_EQ(E_INVALID_ARG, d->SetEncoded(&nothing));
  EXPECT_EQ(E_INVALID_ARG, d->SetOctets(nullptr));
  EXPECT_EQ(E_INVALID_ARG, d->GetOctets(nullptr));
  EXPECT_EQ(E_INVALID_ARG, d->GetEncoded(nullptr));
}

TEST_F(SimpleValues, TimeExtensionValue) {
  Ref<IElement> e(New<TimeExtensionValue>());
  Ref<ITimeExtensionValue> v = Query<ITimeExtensionValue>(e.get(), IID_TIME_EXTENSION_VALUE);
  // The third field leaves no trace in the encoding: the text is 20300102030405Z, so the 2 after
  // it is the day, followed by 3:04:05.
  Time t = {2030, 1, 0, 2, 3, 4, 5, 0};
  ASSERT_EQ(E_OK, v->SetTime(&t));
  EXPECT_EQ(Der("18 0F 32 30 33 30 30 31 30 32 30 33 30 34 30 35 5A"), EncodedHex(e.get()));
  Time got = {};
  EXPECT_EQ(E_OK, v->GetTime(&got));
  EXPECT_EQ(2030, got.year);
  EXPECT_EQ(E_INVALID_ARG, v->SetTime(nullptr));
  Ref<IElement> fresh(New<TimeExtensionValue>());
  // Two header octets and the 15 characters of the time; the text itself depends on the clock, so
  // just the size is checked.
  EXPECT_EQ(17u, Encoded(fresh.get()).size()) << "a new value holds the time it was made";
}

TEST_F(SimpleValues, ObjectHolder) {
  Ref<IElement> h(New<ObjectHolder>());
  Ref<IObjectHolder> holder = Query<IObjectHolder>(h.get(), IID_OBJECT_HOLDER);
  int32_t kind = -1;
  // Starts as a bad pointer to show that a failing GetHeldObject still sets the result to null.
  IUnknown* held = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_ABSENT, holder->GetHeldKind(&kind));
  EXPECT_EQ(E_ABSENT, holder->GetHeldObject(&held));
  EXPECT_EQ(nullptr, held);

  Ref<IElement> x(New<OidValue>());
  Ref<IElement> y(New<OidValue>());
  ASSERT_EQ(E_OK, holder->SetObject1(x.get()));
  // AddRef returns the raised count, so subtracting 1 gives the count before the call: the test's
  // own reference and the holder's. The Release that follows undoes the probe.
  EXPECT_EQ(2u, x->AddRef() - 1) << "the holder keeps a reference";
  x->Release();
  EXPECT_EQ(E_OK, holder->GetHeldKind(&kind));
  // The kind is the number of the setter that stored the object: SetObject1 gives 1, SetObject0
  // gives 0.
  EXPECT_EQ(1, kind);
  ASSERT_EQ(E_OK, holder->GetHeldObject(&held));
  EXPECT_EQ(static_cast<IUnknown*>(x.get()), held);
  // GetHeldObject hands out a reference of its own; without this Release the count checked below
  // would be one too high.
  held->Release();
  ASSERT_EQ(E_OK, holder->SetObject0(y.get()));
  EXPECT_EQ(1u, x->AddRef() - 1) << "x was released once";
  x->Release();
  EXPECT_EQ(E_OK, holder->GetHeldKind(&kind));
  EXPECT_EQ(0, kind);
  EXPECT_EQ(E_INVALID_ARG, holder->SetObject2(nullptr));
  EXPECT_EQ(E_OK, holder->GetHeldKind(&kind));
  EXPECT_EQ(0, kind) << "a refused set changes nothing";
  // Only the kind changes, from 0 to 2. The reference taken and the one dropped must balance,
  // which the count at the end of the test confirms.
  ASSERT_EQ(E_OK, holder->SetObject2(y.get())) << "setting the held object again";
  EXPECT_EQ(E_OK, holder->GetHeldKind(&kind));
  EXPECT_EQ(2, kind);

  uint32_t length = 0;
  uint32_t consumed = 0;
  TagWord tag = 0;
  void* copy = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOT_SUPPORTED, h->Encode(nullptr, &length));
  EXPECT_EQ(E_NOT_SUPPORTED, h->Decode(nullptr, 0, &consumed));
  EXPECT_EQ(E_NOT_SUPPORTED, h->GetTag(&tag));
  EXPECT_EQ(E_NOT_SUPPORTED, h->SetTag(0));
  EXPECT_EQ(E_NOT_SUPPORTED, h->ClearTag());
  EXPECT_EQ(E_NOT_SUPPORTED, h->Clone(IID_ELEMENT, &copy));
  EXPECT_EQ(nullptr, copy);
  CreatorFn creator = nullptr;
  // The creator is still reported, even though encoding, tagging and cloning are not supported.
  EXPECT_EQ(E_OK, h->GetCreator(&creator));
  EXPECT_EQ(&Create<ObjectHolder>, creator);
  // The holder releases what it holds when it goes.
  h.reset();
  holder.reset();
  EXPECT_EQ(1u, y->AddRef() - 1);
  y->Release();
}

}  // namespace

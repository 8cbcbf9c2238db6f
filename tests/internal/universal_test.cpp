// What every universal class shares: interface ids and copies.
#include <gtest/gtest.h>

#include "asn1/types/asn_any.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "asn1/types/asn_time.h"
#include "support/internal.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

// Runs the same checks over a table of universal classes, so a new class is covered by adding a
// row. Each row supplies a creator, the main interface id, a tag and two encodings. One test
// follows the interface pointers between ids; the other clones a decoded element, overwrites the
// original and encodes the copy.
class Universal : public LiveCountTest {};

// One row per class: its main id, a tag word, an encoding under that tag, and a second
// encoding to overwrite the original with after copying.
struct ClassCase {
  const char* name;
  CreatorFn creator;
  uint32_t iid;
  // Zero keeps the type's own tag. Otherwise the low octet holds class and number, and 0x100 asks
  // for an explicit wrapper: 0x81 replaces the tag with 81, while 0x1C3 wraps the string 16 01 61
  // in E3 03.
  TagWord tag;
  const char* der;
  // It must differ from the first encoding to prove anything about independence; NULL has a single
  // value, so its row repeats the same octets.
  const char* other;
};

const ClassCase kClasses[] = {
    {"ANY", &Create<AsnAny>, IID_ANY, 0x180, "A0 05 30 03 02 01 05", "A0 02 05 00"},
    {"BOOLEAN", &Create<AsnBoolean>, IID_BOOLEAN, 0x81, "81 01 FF", "81 01 00"},
    {"NULL", &Create<AsnNull>, IID_NULL, 0x85, "85 00", "85 00"},
    {"BIT STRING", &Create<AsnBitString>, IID_BIT_STRING, 0x82, "82 02 02 84", "82 01 00"},
    {"octets BIT STRING", &Create<AsnOctetsBitString>, IID_BIT_STRING, 0, "03 05 00 04 02 11 22", "03 01 00"},
    {"OCTET STRING", &Create<AsnOctetString>, IID_OCTET_STRING, 0x80, "80 02 AA BB", "80 00"},
    {"OBJECT IDENTIFIER", &Create<AsnObjectIdentifier>, IID_OBJECT_IDENTIFIER, 0, "06 03 2A 03 04", "06 01 2B"},
    {"PrintableString", &Create<AsnPrintableString>, IID_STRING, 0, "13 02 41 42", "13 00"},
    {"IA5String", &Create<AsnIa5String>, IID_STRING, 0x1C3, "E3 03 16 01 61", "E3 02 16 00"},
    {"UTF8String", &Create<AsnUtf8String>, IID_STRING, 0, "0C 02 D0 90", "0C 00"},
    {"BMPString", &Create<AsnBmpString>, IID_STRING, 0, "1E 02 04 10", "1E 00"},
    {"UTCTime", &Create<AsnUtcTime>, IID_TIME, 0, "17 0D 31 30 31 32 32 30 31 30 30 35 30 39 5A",
     "17 0D 39 39 31 32 33 31 32 33 35 39 35 39 5A"},
    {"GeneralizedTime", &Create<AsnGeneralizedTime>, IID_TIME, 0x81, "81 0F 32 30 31 30 31 32 32 30 31 30 30 35 30 39 5A",
     "81 0F 31 39 39 39 31 32 33 31 32 33 35 39 35 39 5A"},
};

TEST_F(Universal, InterfaceIds) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    Ref<IElement> e(c.creator());
    ASSERT_TRUE(e);
    Ref<IUnknown> byId = Query<IUnknown>(e.get(), c.iid);
    Ref<IUnknown> byUnknown = Query<IUnknown>(e.get(), IID_UNKNOWN);
    Ref<IElement> view = Query<IElement>(byId.get(), IID_ELEMENT);
    // The main interface and IID_UNKNOWN lead to one pointer, and asking that pointer for
    // IID_ELEMENT leads back to the element it started from.
    EXPECT_EQ(byId.get(), byUnknown.get());
    EXPECT_EQ(e.get(), view.get());
    CreatorFn creator = nullptr;
    EXPECT_EQ(E_OK, e->GetCreator(&creator));
    EXPECT_EQ(c.creator, creator);
    for (uint32_t iid : {uint32_t{IID_INTEGER}, uint32_t{IID_CHOICE}, uint32_t{IID_COMPONENTS}, uint32_t{IID_MODULE}, 0x0000u, 0xFFFFu}) {
      if (iid == c.iid) continue;
      // The pointer starts as a non-null dummy, so finding null afterwards proves that the failed
      // query cleared it.
      void* out = reinterpret_cast<void*>(0x1);
      EXPECT_EQ(E_NO_INTERFACE, e->QueryInterface(iid, &out)) << iid;
      EXPECT_EQ(nullptr, out);
    }
  }
  // OCTET STRING also answers IID_SIZE_BOUNDED, with the same interface.
  Ref<IElement> e(New<AsnOctetString>());
  EXPECT_EQ(Query<IOctetString>(e.get(), IID_OCTET_STRING).get(), Query<IOctetString>(e.get(), IID_SIZE_BOUNDED).get());
}

TEST_F(Universal, CloneCopiesValueAndTagIndependently) {
  for (const ClassCase& c : kClasses) {
    SCOPED_TRACE(c.name);
    Ref<IElement> original(c.creator());
    // The tag has to be set before decoding, because the row's octets are written under that tag.
    ASSERT_EQ(E_OK, original->SetTag(c.tag));
    ASSERT_EQ(E_OK, DecodeHex(original.get(), c.der));
    Ref<IElement> copy;
    ASSERT_EQ(E_OK, original->Clone(IID_ELEMENT, copy.out_void()));
    // Just the original and its copy may add to the live count here.
    EXPECT_EQ(LiveAtStart() + 2, live::Get());
    // Overwriting the original would change the copy's encoding if they shared storage. The next
    // check also covers the tag, since the expected octets include it.
    ASSERT_EQ(E_OK, DecodeHex(original.get(), c.other));
    EXPECT_EQ(Hex(c.der), Encoded(copy.get()));
    CreatorFn creator = nullptr;
    copy->GetCreator(&creator);
    EXPECT_EQ(c.creator, creator);
    Ref<IUnknown> main;
    EXPECT_EQ(E_OK, original->Clone(c.iid, main.out_void()));
    void* none = reinterpret_cast<void*>(0x1);
    // None of these classes is an INTEGER; the refused clone must also clear the output pointer.
    EXPECT_EQ(E_NO_INTERFACE, original->Clone(IID_INTEGER, &none));
    EXPECT_EQ(nullptr, none);
  }
}

}  // namespace

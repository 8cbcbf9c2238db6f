// SEQUENCE, SET, SEQUENCE OF, SET OF and CHOICE: configured through their public interfaces
// as a host would, and inside two small structures that mix every mechanism of the
// structure base (tagged and optional members, inner SEQUENCEs, CHOICE, deferred elements).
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
#include "harness.h"

using namespace qvx;

namespace qvx_fuzz {
namespace {

struct IMixed : IUnknown {};
constexpr uint32_t IID_MIXED = 0x0EF1;
struct IUnordered : IUnknown {};
constexpr uint32_t IID_UNORDERED = 0x0EF2;

// Mixed ::= SEQUENCE {
//   version    [0] EXPLICIT INTEGER DEFAULT 0,
//   serial     INTEGER,
//   algorithm  SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL },
//   time       CHOICE { UTCTime, GeneralizedTime, [4] IMPLICIT INTEGER },
//   name       [1] IMPLICIT UTF8String OPTIONAL,
//   flags      BIT STRING OPTIONAL,
//   key        BIT STRING (an encapsulated OCTET STRING) OPTIONAL,
//   values     SET OF ANY,
//   oids       [2] IMPLICIT SEQUENCE OF OBJECT IDENTIFIER (SIZE (1..4)) OPTIONAL,
//   extra      [3] EXPLICIT <BOOLEAN, made on first use> OPTIONAL,
//   digest     OCTET STRING (SIZE (0..32)) OPTIONAL }
class Mixed : public Structure<Mixed, Interfaces<E_NO_INTERFACE, Answer<IMixed, IID_MIXED>>> {
 public:
  Mixed() {
    Component(version_, ExplicitTag(0), kAbsent);
    Component(serial_);
    Component(algorithm_);
    ComponentOf(algorithm_, oid_);
    ComponentOf(algorithm_, parameters_, 0, kAbsent);
    Component(time_);
    Component(name_, ImplicitTag(1), kAbsent);
    Component(flags_, 0, kAbsent);
    Component(key_, 0, kAbsent);
    Component(values_);
    Component(oids_, ImplicitTag(2), kAbsent);
    Component(extra_, 0, kAbsent);
    Component(digest_, 0, kAbsent);
    if (time_.AddAlternativeKind(&Create<AsnUtcTime>, 0) != E_OK ||
        time_.AddAlternativeKind(&Create<AsnGeneralizedTime>, 0) != E_OK ||
        time_.AddAlternativeKind(&Create<AsnInteger>, ImplicitTag(4)) != E_OK) {
      throw QvxException{E_NO_MEMORY};
    }
    values_.SetItemKind(&Create<AsnAny>, 0);
    oids_.SetItemKind(&Create<AsnObjectIdentifier>, 0);
    oids_.minSize = 1;
    oids_.maxSize = 4;
    extra_.SetCreator(&Create<AsnBoolean>, ExplicitTag(3));
    digest_.SetMaxSize(32);
  }

 private:
  Member<AsnInteger> version_;
  Member<AsnInteger> serial_;
  Member<AsnSequence> algorithm_;
  Member<AsnObjectIdentifier> oid_;
  Member<AsnAny> parameters_;
  Member<AsnChoice> time_;
  Member<AsnUtf8String> name_;
  Member<AsnBitString> flags_;
  Member<AsnOctetsBitString> key_;
  Member<AsnSetOf> values_;
  Member<AsnSequenceOf> oids_;
  Member<DeferredElement> extra_;
  Member<AsnOctetString> digest_;
};

// Unordered ::= SET { number INTEGER, flag BOOLEAN OPTIONAL, text [0] IMPLICIT IA5String,
//                     list SEQUENCE OF Mixed OPTIONAL }
class Unordered : public Structure<Unordered, Interfaces<E_NO_INTERFACE, Answer<IUnordered, IID_UNORDERED>>, SetCodec> {
 public:
  Unordered() {
    Component(number_);
    Component(flag_, 0, kAbsent);
    Component(text_, ImplicitTag(0));
    Component(list_, 0, kAbsent);
    list_.SetItemKind(&Create<Mixed>, 0);
  }

 private:
  Member<AsnInteger> number_;
  Member<AsnBoolean> flag_;
  Member<AsnIa5String> text_;
  Member<AsnSequenceOf> list_;
};

template <class I>
Ref<I> QueryOrDie(const Ref<IElement>& e, uint32_t iid) {
  Ref<I> out;
  QVX_FUZZ_CHECK_RC(e.Query(iid, &out), "querying a container interface");
  return out;
}

// Decodes into a collection of creator's items, configured as a host does.
void Collection(CreatorFn collection, uint32_t iid, CreatorFn item, TagWord itemTag, int32_t maxSize,
                const uint8_t* data, size_t size) {
  Ref<IElement> e;
  QVX_FUZZ_CHECK_RC(CreateElement(collection, e.out()), "creating a collection");
  Ref<ICollection> c = QueryOrDie<ICollection>(e, iid);
  QVX_FUZZ_CHECK_RC(c->SetItemType(item, itemTag), "SetItemType");
  Ref<IBoundedCollection> bounded = QueryOrDie<IBoundedCollection>(e, IID_SIZE_BOUNDED);
  if (maxSize >= 0) bounded->SetMaxSize(maxSize);
  uint32_t consumed = 0;
  uint32_t rc = e->Decode(data, static_cast<uint32_t>(size), &consumed);
  int32_t count = 0;
  c->GetCount(&count);
  QVX_FUZZ_CHECK(maxSize < 0 || count <= maxSize, "more items than the maximum");
  if (rc == E_OK) {
    // The round trip needs a fresh collection configured the same way, which CheckRoundTrip
    // cannot make from the creator alone; a clone has the configuration.
    Bytes first;
    QVX_FUZZ_CHECK_RC(EncodeExact(e.get(), &first), "encoding a decoded collection");
    Ref<IElement> again;
    QVX_FUZZ_CHECK_RC(e->Clone(IID_ELEMENT, again.out_void()), "cloning a collection");
    Ref<ICollection> ac = QueryOrDie<ICollection>(again, iid);
    ac->Clear();
    ExactCopy copy(first.data(), first.size());
    QVX_FUZZ_CHECK_RC(again->Decode(copy.data(), copy.size(), &consumed), "decoding the own encoding");
    QVX_FUZZ_CHECK(consumed == copy.size(), "own encoding not consumed whole");
    Bytes second;
    QVX_FUZZ_CHECK_RC(EncodeExact(again.get(), &second), "re-encoding");
    QVX_FUZZ_CHECK(first == second, "re-encoding a collection gives other octets");
    // Removing every item (the first, then from the back) leaves an empty collection that
    // still encodes.
    if (count > 0) QVX_FUZZ_CHECK_RC(ac->RemoveItem(0), "RemoveItem of the first");
    while (--count > 0) QVX_FUZZ_CHECK_RC(ac->RemoveItem(count - 1), "RemoveItem of the last");
    QVX_FUZZ_CHECK(ac->RemoveItem(0) == E_INVALID_ARG, "RemoveItem on an empty collection");
    QVX_FUZZ_CHECK_RC(EncodeExact(again.get(), &second), "encoding an emptied collection");
  }
  ReadGeneric(e.get(), 12);
}

void Choice(const uint8_t* data, size_t size) {
  Ref<IElement> e;
  QVX_FUZZ_CHECK_RC(CreateElement(&Create<AsnChoice>, e.out()), "creating a CHOICE");
  Ref<IChoice> c = QueryOrDie<IChoice>(e, IID_CHOICE);
  c->AddAlternative(&Create<AsnInteger>, ImplicitTag(0));
  c->AddAlternative(&Create<AsnOctetString>, ImplicitTag(0));
  c->AddAlternative(&Create<Mixed>, ExplicitTag(1));
  c->AddAlternative(&Create<Unordered>, 0);
  c->AddAlternative(&Create<AsnPrintableString>, 0);
  c->AddAlternative(&Create<AsnBmpString>, 0);
  c->AddAlternative(&Create<AsnAny>, ExplicitTag(2));
  uint32_t consumed = 0;
  if (e->Decode(data, static_cast<uint32_t>(size), &consumed) == E_OK) {
    Bytes first;
    QVX_FUZZ_CHECK_RC(EncodeExact(e.get(), &first), "encoding a decoded CHOICE");
    Ref<IElement> again;
    QVX_FUZZ_CHECK_RC(e->Clone(IID_ELEMENT, again.out_void()), "cloning a CHOICE");
    ExactCopy copy(first.data(), first.size());
    QVX_FUZZ_CHECK_RC(again->Decode(copy.data(), copy.size(), &consumed), "decoding the own encoding");
    Bytes second;
    QVX_FUZZ_CHECK_RC(EncodeExact(again.get(), &second), "re-encoding a CHOICE");
    QVX_FUZZ_CHECK(first == second, "re-encoding a CHOICE gives other octets");
    // Selecting the decoded value again keeps it; a value of no alternative is refused.
    Ref<IElement> value;
    QVX_FUZZ_CHECK_RC(c->GetValue(IID_ELEMENT, value.out_void()), "GetValue");
    QVX_FUZZ_CHECK_RC(c->SetValue(value.get()), "selecting the decoded value again");
  }
  ReadGeneric(e.get(), 12);
}

}  // namespace

void FuzzInput(const uint8_t* data, size_t size) {
  static const Kind structures[] = {
      {"Mixed", &Create<Mixed>, nullptr, 0},
      {"Unordered", &Create<Unordered>, nullptr, 0},
      {"SEQUENCE", &Create<AsnSequence>, nullptr, 0},
      {"SET", &Create<AsnSet>, nullptr, 0},
  };
  for (const Kind& kind : structures) ExerciseAllTags(kind, data, size);

  Collection(&Create<AsnSequenceOf>, IID_SEQUENCE_OF, &Create<AsnAny>, 0, -1, data, size);
  Collection(&Create<AsnSequenceOf>, IID_SEQUENCE_OF, &Create<Mixed>, 0, 16, data, size);
  Collection(&Create<AsnSequenceOf>, IID_SEQUENCE_OF, &Create<AsnInteger>, ImplicitTag(0), -1, data, size);
  Collection(&Create<AsnSetOf>, IID_SET_OF, &Create<AsnObjectIdentifier>, 0, 3, data, size);
  Collection(&Create<AsnSetOf>, IID_SET_OF, &Create<Unordered>, 0, -1, data, size);
  Collection(&Create<AsnSetOf>, IID_SET_OF, &Create<AsnSequenceOf>, 0, -1, data, size);
  Choice(data, size);
}

}  // namespace qvx_fuzz

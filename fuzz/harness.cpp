/*
 * Drives the library's decoders with fuzz input and aborts as soon as a result contradicts an
 * earlier one. An input is decoded, encoded, decoded again and compared, then walked through the
 * getters and encoded once more to show that reading changed nothing. Exercise does this for
 * single elements, ExerciseDocument for whole documents and ExerciseEncapsulated for values nested
 * in others. The entry point sets up the library once through Module and wraps each input in a
 * LiveScope, so objects created for an input must be gone when FuzzInput returns.
 */
#include "harness.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "asn1/runtime/choice.h"
#include "asn1/runtime/collection.h"
#include "asn1/runtime/constructed.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "asn1/types/asn_time.h"
#include "fake_host.h"
#include "frame/object.h"

using namespace qvx;

namespace qvx_fuzz {

// Defined by each target: what to do with one input.
void FuzzInput(const uint8_t* data, size_t size);

namespace {

// Components, items and selections are walked this deep; collections this far.
constexpr int kReadDepth = 12;
// ReadComponents uses this limit too. A larger count is still checked for its sign, but entries
// from index 64 on are not visited.
constexpr int32_t kItemsRead = 64;


// Asks for the octet count with a null buffer, then reads the value at its own width, one octet
// too narrow and three octets too wide. Each call passes the capacity as its last argument.
void ReadInteger(IInteger* i) {
  uint32_t n = 0xFFFFFFFF;
  QVX_FUZZ_CHECK_RC(i->GetBytes(nullptr, &n, 0), "INTEGER GetBytes measuring");
  // Sized to the octet, so that a write past the reported count leaves the allocation, where
  // AddressSanitizer can see it. The other readers size their buffers the same way.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[n]);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(i->GetBytes(exact.get(), &again, n), "INTEGER GetBytes at the stored width");
  QVX_FUZZ_CHECK(again == n, "INTEGER GetBytes count changed");
  if (n > 0) QVX_FUZZ_CHECK(i->GetBytes(exact.get(), &again, n - 1) == E_INVALID_ARG, "INTEGER GetBytes narrower than the value");
  std::unique_ptr<uint8_t[]> wide(new uint8_t[n + 3]);
  QVX_FUZZ_CHECK_RC(i->GetBytes(wide.get(), &again, n + 3), "INTEGER GetBytes wider than the value");
  // The value is expected at the end of the wider buffer, with the sign fill in front. For n = 2
  // the buffer has 5 octets and the last two must equal the exact copy; the three fill octets are
  // not compared.
  QVX_FUZZ_CHECK(n == 0 || memcmp(wide.get() + 3, exact.get(), n) == 0, "INTEGER sign extension moved the octets");
  int32_t v = 0;
  uint32_t rc = i->GetValue(&v);
  // Four octets are what an int32_t holds, so GetValue must succeed up to that count and fail from
  // five on.
  QVX_FUZZ_CHECK((rc == E_OK) == (n <= 4), "INTEGER GetValue and the octet count disagree");
}

void ReadBits(IBitString* b) {
  uint32_t bits = 0;
  QVX_FUZZ_CHECK_RC(b->GetBits(nullptr, &bits), "BIT STRING GetBits measuring");
  // Rounds up to whole octets without adding to bits first, which could wrap near the top of the
  // range: 9 bits give 1 + 1 = 2 octets, 16 bits give 2.
  uint32_t octets = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  std::unique_ptr<uint8_t[]> exact(new uint8_t[octets]);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(b->GetBits(exact.get(), &again), "BIT STRING GetBits");
  QVX_FUZZ_CHECK(again == bits, "BIT STRING bit count changed");
  int32_t bound = 0;
  // Unlike for OCTET STRING, a failing GetMinSize is accepted here, and the upper bound is then
  // not asked for.
  if (b->GetMinSize(&bound) == E_OK) b->GetMaxSize(&bound);
}

void ReadOctets(IOctetString* o) {
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(o->GetBytes(nullptr, &n), "OCTET STRING GetBytes measuring");
  std::unique_ptr<uint8_t[]> exact(new uint8_t[n]);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(o->GetBytes(exact.get(), &again), "OCTET STRING GetBytes");
  QVX_FUZZ_CHECK(again == n, "OCTET STRING count changed");
  int32_t bound = 0;
  QVX_FUZZ_CHECK_RC(o->GetMinSize(&bound), "OCTET STRING GetMinSize");
  QVX_FUZZ_CHECK_RC(o->GetMaxSize(&bound), "OCTET STRING GetMaxSize");
}

// Reads the text in two calls, then sets it on a fresh identifier and compares the encodings. An
// identifier without a value ends the check early, which happens when a failed decode is read.
void ReadOid(IObjectIdentifier* oid, IElement* element) {
  uint32_t n = 0;
  uint32_t rc = oid->GetText(nullptr, &n);
  if (rc == E_ABSENT) return;
  QVX_FUZZ_CHECK_RC(rc, "OID GetText measuring");
  // The reported length is two more than the number of characters, and the shortest text, such as
  // "1.2", has three.
  QVX_FUZZ_CHECK(n >= 5, "OID text shorter than two arcs");
  // The text and its terminator: the reported length less one.
  std::unique_ptr<char[]> text(new char[n - 1]);
  QVX_FUZZ_CHECK_RC(oid->GetText(text.get(), &n), "OID GetText");
  // For "1.2.840" the reported length is 9: seven characters, so the terminator sits at index 7 of
  // an 8-character buffer.
  QVX_FUZZ_CHECK(text[n - 2] == 0 && strlen(text.get()) == n - 2, "OID text length");
  // The text reads back into the same value.
  Ref<IElement> fresh;
  QVX_FUZZ_CHECK_RC(CreateAndQuery(&Create<AsnObjectIdentifier>, IID_ELEMENT, fresh.out_void()), "creating an OID");
  Ref<IObjectIdentifier> freshOid;
  Query(fresh.get(), IID_OBJECT_IDENTIFIER, &freshOid);
  QVX_FUZZ_CHECK_RC(freshOid->SetText(text.get()), "OID text refused by SetText");
  TagWord tag = 0;
  element->GetTag(&tag);
  // The tag word is part of what gets encoded, so the fresh element needs the same one before the
  // two encodings can be compared.
  fresh->SetTag(tag);
  Bytes a, b;
  // The element may hold only part of a value after a failed decode and then refuse to encode. The
  // comparison is made only when it does encode.
  if (EncodeExact(element, &a) == E_OK) {
    QVX_FUZZ_CHECK_RC(EncodeExact(fresh.get(), &b), "encoding an OID set from text");
    QVX_FUZZ_CHECK(a == b, "OID text does not give the same encoding");
  }
}

// Checks the measured length and the terminator, then sets the text on a new string of the same
// class and expects the same encoding. Here the length counts the terminator, unlike the OID
// length, which is one larger still.
void ReadString(IString* s, IElement* element) {
  int32_t type = 0;
  QVX_FUZZ_CHECK_RC(s->GetStringType(&type), "GetStringType");
  QVX_FUZZ_CHECK(type >= 1 && type <= 4, "string type");
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(s->GetText(nullptr, &n), "string GetText measuring");
  QVX_FUZZ_CHECK(n >= 1, "string length lacks the terminator");
  std::unique_ptr<char16_t[]> text(new char16_t[n]);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(s->GetText(text.get(), &again), "string GetText");
  QVX_FUZZ_CHECK(again == n && text[n - 1] == 0, "string text not terminated where measured");
  bool embeddedNul = false;
  // Stops before the terminator. SetText receives no length, so a zero inside the text would end
  // it early and the comparison would fail for a correct value: with 'A', 0, 'B', 0 the length is
  // 4 and the zero at index 1 is found.
  for (uint32_t i = 0; i + 1 < n; ++i) embeddedNul |= text[i] == 0;
  if (embeddedNul) return;
  QVX_FUZZ_CHECK(s->IsValidText(text.get()) <= 1, "IsValidText is a boolean");
  // The text set on a fresh string of the class encodes as the decoded one does.
  CreatorFn creator = nullptr;
  // The creator carries the concrete string class, so this function needs no switch over the
  // string types.
  element->GetCreator(&creator);
  Ref<IElement> fresh;
  QVX_FUZZ_CHECK_RC(CreateAndQuery(creator, IID_ELEMENT, fresh.out_void()), "creating a string");
  Ref<IString> freshText;
  Query(fresh.get(), IID_STRING, &freshText);
  // A decoded text may be one that SetText refuses. That is accepted only if IsValidText also
  // rejects it.
  if (freshText->SetText(text.get()) != E_OK) {
    QVX_FUZZ_CHECK(s->IsValidText(text.get()) == 0, "SetText refused a valid text");
    return;
  }
  TagWord tag = 0;
  element->GetTag(&tag);
  fresh->SetTag(tag);
  Bytes a, b;
  if (EncodeExact(element, &a) == E_OK) {
    QVX_FUZZ_CHECK_RC(EncodeExact(fresh.get(), &b), "encoding a string set from text");
    QVX_FUZZ_CHECK(a == b, "string text does not give the same encoding");
  }
}

void ReadTime(ITime* t) {
  int32_t type = 0;
  QVX_FUZZ_CHECK_RC(t->GetTimeType(&type), "GetTimeType");
  QVX_FUZZ_CHECK(type == 1 || type == 2, "time type");
  Time value;
  QVX_FUZZ_CHECK_RC(t->GetTime(&value), "GetTime");
}

// Goes through the components by index and passes each one that can be fetched back to ReadGeneric
// with one level less.
void ReadComponents(IComponents* c, int depth) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(c->GetCount(&count), "components GetCount");
  QVX_FUZZ_CHECK(count >= 0, "negative component count");
  Ref<IElement> none;
  // The index equal to count is the first invalid one, and for an empty structure that is index 0.
  QVX_FUZZ_CHECK(c->GetComponent(count, IID_ELEMENT, none.out_void()) == E_INVALID_ARG, "component index past the end");
  for (int32_t i = 0; i < count && i < kItemsRead; ++i) {
    int32_t flag = 0;
    QVX_FUZZ_CHECK_RC(c->GetOptional(i, &flag), "GetOptional");
    QVX_FUZZ_CHECK_RC(c->GetPresent(i, &flag), "GetPresent");
    Ref<IElement> component;
    // A component that cannot be fetched is no error here. At depth 0 it is still fetched but not
    // entered, which bounds the recursion.
    if (c->GetComponent(i, IID_ELEMENT, component.out_void()) == E_OK && depth > 0) ReadGeneric(component.get(), depth - 1);
  }
}

// Reads the item type first, because each item is then compared with it.
void ReadCollection(ICollection* c, int depth) {
  CreatorFn creator = nullptr;
  TagWord tag = 0;
  QVX_FUZZ_CHECK_RC(c->GetItemType(&creator, &tag), "GetItemType");
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(c->GetCount(&count), "items GetCount");
  QVX_FUZZ_CHECK(count >= 0, "negative item count");
  Ref<IElement> none;
  QVX_FUZZ_CHECK(c->GetItem(-1, IID_ELEMENT, none.out_void()) == E_INVALID_ARG, "negative item index");
  for (int32_t i = 0; i < count && i < kItemsRead; ++i) {
    Ref<IElement> item;
    QVX_FUZZ_CHECK_RC(c->GetItem(i, IID_ELEMENT, item.out_void()), "GetItem");
    CreatorFn itemCreator = nullptr;
    TagWord itemTag = 0;
    item->GetCreator(&itemCreator);
    item->GetTag(&itemTag);
    // Items share one creator and one tag word, those of the collection; an item with others would
    // show that decoding or adding skipped the item type.
    QVX_FUZZ_CHECK(itemCreator == creator && itemTag == tag, "an item not of the item type");
    if (depth > 0) ReadGeneric(item.get(), depth - 1);
  }
}

// The selection and the value must both be there or both be missing, so a choice left empty by a
// failed decode passes.
void ReadChoice(IChoice* c, int depth) {
  CreatorFn creator = nullptr;
  TagWord tag = 0;
  uint32_t rc = c->GetSelection(&creator, &tag);
  Ref<IElement> value;
  uint32_t valueRc = c->GetValue(IID_ELEMENT, value.out_void());
  QVX_FUZZ_CHECK((rc == E_OK) == (valueRc == E_OK), "GetSelection and GetValue disagree");
  if (valueRc == E_OK && depth > 0) ReadGeneric(value.get(), depth - 1);
}

}  // namespace

// Aborts and does not return an error, so that the fuzzer records the input that led here. The
// flush comes first because abort need not write out buffered output.
[[noreturn]] void Fail(const char* what, const char* file, int line, uint32_t code) {
  const char* name = ResultName(code);
  fprintf(stderr, "\n*** fuzz check failed: %s (%s:%d)", what, file, line);
  if (code != E_OK) fprintf(stderr, ", code 0x%x %s", code, name ? name : "");
  fprintf(stderr, "\n");
  fflush(stderr);
  abort();
}

// Sets up the library on the first call and returns the same interface afterwards. Every other use
// of the library's factory or object counter in the harness goes through here, so none can run
// before the setup.
IModule* Module() {
  static IModule* module = [] {
    QVX_FUZZ_CHECK_RC(QvxInitialize(), "QvxInitialize");
    IModule* m = nullptr;
    QVX_FUZZ_CHECK_RC(QvxGetInterface(&m), "QvxGetInterface");
    // Installed before the module pointer is handed out, so no input is decoded without host
    // services.
    QVX_FUZZ_CHECK_RC(m->SetHostServices(FakeHost()), "SetHostServices");
    atexit([] { QvxFinalize(); });
    return m;
  }();
  return module;
}

int32_t LiveObjects() {
  int32_t n = 0;
  QVX_FUZZ_CHECK_RC(Module()->GetObjectCount(&n), "GetObjectCount");
  return n;
}

// Takes the object count on entry and compares it on exit. A higher count means that a reference
// was kept, a lower one that an object from before the scope was destroyed. The scope must
// therefore be opened before the objects it watches and outlive them.
LiveScope::LiveScope() : start_(LiveObjects()) {}
LiveScope::~LiveScope() {
  int32_t now = LiveObjects();
  if (now != start_) {
    fprintf(stderr, "\n*** live-object counter %d after the input, %d before\n", now, start_);
    Fail("objects left alive or destroyed twice", __FILE__, __LINE__);
  }
}

ExactCopy::ExactCopy(const uint8_t* data, size_t size)
    : data_(new uint8_t[size]), size_(static_cast<uint32_t>(size)) {
  // An empty input may come with a null pointer, which memcpy does not accept even for zero
  // octets. The array of length zero is still allocated and later deleted.
  if (size != 0) memcpy(data_, data, size);
}
ExactCopy::~ExactCopy() { delete[] data_; }

// Derives from the first octet the tag words worth trying and returns how many were stored, one to
// three. Word 0 always comes first; an empty input or a universal class yields nothing more. An
// input starting with 0xA0 gives 0, TAG_EXPLICIT | 0x80 and 0x80, while one starting with 0x80
// gives 0 and 0x80.
int TagWordsFor(const uint8_t* data, size_t size, TagWord out[3]) {
  int n = 0;
  out[n++] = 0;
  if (size == 0 || (data[0] & 0xC0) == 0) return n;
  // Clears bit 0x20, the constructed flag, which is not part of the class or number. An explicit
  // tag wraps another encoding and is always constructed, so that form is tried only when the flag
  // is set.
  TagWord classAndNumber = data[0] & 0xDF;
  if (data[0] & 0x20) out[n++] = TAG_EXPLICIT | classAndNumber;
  out[n++] = classAndNumber;
  return n;
}

// Measures, then writes into a buffer of just that size. A failed measure is returned to the
// caller with out empty, since a partly decoded element may refuse; once the measure succeeded, a
// failed write or another length aborts.
uint32_t EncodeExact(IElement* element, Bytes* out) {
  out->clear();
  uint32_t measured = 0xFFFFFFFF;
  uint32_t rc = element->Encode(nullptr, &measured);
  if (rc != E_OK) return rc;
  QVX_FUZZ_CHECK(measured >= 2, "an encoding shorter than a header");
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[measured]);
  uint32_t written = 0;
  QVX_FUZZ_CHECK_RC(element->Encode(buffer.get(), &written), "writing after a successful measure");
  QVX_FUZZ_CHECK(written == measured, "measured and written lengths differ");
  out->assign(buffer.get(), buffer.get() + measured);
  return E_OK;
}

// Expects an element that decoded successfully and returns its encoding, which callers compare
// with later ones. The input itself is not compared, because it may encode the same value in
// another form; only the library's own output must be stable.
Bytes CheckRoundTrip(IElement* element) {
  Bytes first;
  QVX_FUZZ_CHECK_RC(EncodeExact(element, &first), "encoding a decoded value");
  CreatorFn creator = nullptr;
  TagWord tag = 0;
  QVX_FUZZ_CHECK_RC(element->GetCreator(&creator), "GetCreator");
  QVX_FUZZ_CHECK_RC(element->GetTag(&tag), "GetTag");

  Ref<IElement> fresh;
  QVX_FUZZ_CHECK_RC(CreateAndQuery(creator, IID_ELEMENT, fresh.out_void()), "creating the element again");
  QVX_FUZZ_CHECK_RC(fresh->SetTag(tag), "tagging the fresh element");
  {
    // The copy is freed at the end of this block, before the fresh element is encoded again. An
    // element that still pointed into its input would then read freed memory.
    ExactCopy copy(first.data(), first.size());
    uint32_t consumed = 0;
    QVX_FUZZ_CHECK_RC(fresh->Decode(copy.data(), copy.size(), &consumed), "decoding the library's own encoding");
    QVX_FUZZ_CHECK(consumed == copy.size(), "the own encoding was not consumed whole");
  }
  Bytes second;
  QVX_FUZZ_CHECK_RC(EncodeExact(fresh.get(), &second), "encoding the value decoded from the own encoding");
  QVX_FUZZ_CHECK(first == second, "re-encoding gives other octets");

  {
    Ref<IElement> cut;
    QVX_FUZZ_CHECK_RC(CreateAndQuery(creator, IID_ELEMENT, cut.out_void()), "creating the element again");
    cut->SetTag(tag);
    // The first encoding has at least two octets, checked in EncodeExact, so the shortened length
    // never drops below one.
    ExactCopy shorter(first.data(), first.size() - 1);
    uint32_t consumed = 0;
    QVX_FUZZ_CHECK(cut->Decode(shorter.data(), shorter.size(), &consumed) != E_OK, "a cut-off encoding decoded");
  }

  Ref<IElement> clone;
  uint32_t rc = element->Clone(IID_ELEMENT, clone.out_void());
  if (rc == E_OK) {
    Bytes copied;
    QVX_FUZZ_CHECK_RC(EncodeExact(clone.get(), &copied), "encoding a clone");
    QVX_FUZZ_CHECK(copied == first, "a clone encodes differently");
  } else {
    // Structures do not clone; the encrypted private-key structure answers E_UNKNOWN_TYPE.
    QVX_FUZZ_CHECK(rc == E_NOT_SUPPORTED || rc == E_UNKNOWN_TYPE, "Clone failed");
    QVX_FUZZ_CHECK(!clone, "a failed Clone stored an element");
  }
  return first;
}

// Queries the object for each known view and runs the matching reader for every view it offers,
// then passes it to ReadTyped. The readers of structures, collections and choices call back here
// with a smaller depth. It also runs on elements whose decode failed, so the readers must accept
// missing values.
void ReadGeneric(IUnknown* object, int depth) {
  Ref<IElement> element;
  QVX_FUZZ_CHECK(Query(object, IID_ELEMENT, &element), "an object without the element view");
  TagWord tag = 0;
  CreatorFn creator = nullptr;
  QVX_FUZZ_CHECK_RC(element->GetTag(&tag), "GetTag");
  QVX_FUZZ_CHECK_RC(element->GetCreator(&creator), "GetCreator");
  QVX_FUZZ_CHECK(creator != nullptr, "no creator");
  {
    Ref<IInteger> i;
    if (Query(object, IID_INTEGER, &i)) ReadInteger(i.get());
  }
  {
    Ref<IBoolean> b;
    int32_t v = 0;
    if (Query(object, IID_BOOLEAN, &b)) QVX_FUZZ_CHECK_RC(b->GetValue(&v), "BOOLEAN GetValue");
  }
  {
    Ref<IEnumerated> e;
    int32_t v = 0;
    if (Query(object, IID_ENUMERATED, &e)) QVX_FUZZ_CHECK_RC(e->GetValue(&v), "ENUMERATED GetValue");
  }
  {
    Ref<IBitString> b;
    if (Query(object, IID_BIT_STRING, &b)) ReadBits(b.get());
  }
  {
    Ref<IOctetString> o;
    if (Query(object, IID_OCTET_STRING, &o)) ReadOctets(o.get());
  }
  {
    Ref<IObjectIdentifier> oid;
    if (Query(object, IID_OBJECT_IDENTIFIER, &oid)) ReadOid(oid.get(), element.get());
  }
  {
    Ref<IString> s;
    if (Query(object, IID_STRING, &s)) ReadString(s.get(), element.get());
  }
  {
    Ref<ITime> t;
    if (Query(object, IID_TIME, &t)) ReadTime(t.get());
  }
  {
    Ref<IComponents> c;
    // The second query runs only if the first finds nothing, so c receives at most one reference.
    if (Query(object, IID_SEQUENCE, &c) || Query(object, IID_SET, &c)) ReadComponents(c.get(), depth);
  }
  {
    Ref<ICollection> c;
    if (Query(object, IID_SEQUENCE_OF, &c) || Query(object, IID_SET_OF, &c)) ReadCollection(c.get(), depth);
  }
  {
    Ref<IChoice> c;
    if (Query(object, IID_CHOICE, &c)) ReadChoice(c.get(), depth);
  }
  ReadTyped(object, depth);
}

// Runs one input against one kind under one tag word and returns the library's result code. When
// decoded is given, it is null on any failure; on success the caller takes over one reference and
// must release it, or the LiveScope check fails.
uint32_t Exercise(const Kind& kind, TagWord tag, const uint8_t* data, size_t size, IElement** decoded) {
  if (decoded != nullptr) *decoded = nullptr;
  // The library takes 32-bit lengths, so a larger input is capped and not wrapped to a small
  // number.
  uint32_t available = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
  Ref<IElement> e;
  if (kind.factoryKey != 0) {
    QVX_FUZZ_CHECK_RC(Module()->CreateObject(kind.factoryKey, IID_ELEMENT, e.out_void()), kind.name);
  } else {
    QVX_FUZZ_CHECK_RC(CreateAndQuery(kind.creator, IID_ELEMENT, e.out_void()), kind.name);
  }
  TagWord before = 0;
  e->GetTag(&before);
  if (tag != before) {
    uint32_t rc = e->SetTag(tag);
    if (rc != E_OK) {
      // Starts from 1 so that a GetTag that stored nothing does not pass for an unchanged tag word
      // of 0.
      TagWord after = 1;
      e->GetTag(&after);
      QVX_FUZZ_CHECK(after == before, "a refused tag word changed the element");
      return rc;
    }
  }
  uint32_t consumed = 0xFFFFFFFF;
  uint32_t rc = e->Decode(data, available, &consumed);
  Reader read = kind.read != nullptr ? kind.read : &ReadGeneric;
  if (rc != E_OK) {
    // A partly replaced value must still be safe to read and to encode.
    read(e.get(), kReadDepth);
    Bytes ignored;
    // The result is ignored because refusing to encode is a valid answer here; the checks inside
    // EncodeExact still apply once a measure succeeds.
    EncodeExact(e.get(), &ignored);
    return rc;
  }
  // Trailing octets after the element are allowed, so consumed may be less than the input, but a
  // tag and a length take at least two octets.
  QVX_FUZZ_CHECK(consumed >= 2 && consumed <= available, "consumed count outside the input");
  TagWord after = 0;
  e->GetTag(&after);
  QVX_FUZZ_CHECK(after == tag, "decoding changed the tag word");
  // Encoded before the getters run, so that the comparison below shows whether any of them altered
  // the element.
  Bytes first = CheckRoundTrip(e.get());
  read(e.get(), kReadDepth);
  Bytes again;
  QVX_FUZZ_CHECK_RC(EncodeExact(e.get(), &again), "encoding after the getters");
  QVX_FUZZ_CHECK(again == first, "reading the getters changed the encoding");
  if (decoded != nullptr) *decoded = e.release();
  return E_OK;
}

namespace {

// Owns one document object and reaches its encoding through the function pointers in the kind,
// which lets the same checks serve different document interfaces.
class Document {
 public:
  explicit Document(const DocumentKind& kind) : kind_(kind) {
    QVX_FUZZ_CHECK_RC(Module()->CreateObject(kind.factoryKey, kind.iid, p_.out_void()), kind.name);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  // Held as the IUnknown view of interface kind.iid: every interface begins with the three
  // base operations.
  IUnknown* get() const { return p_.get(); }
  uint32_t GetEncoded(Blob* blob) { return kind_.getEncoded(p_.get(), blob); }
  uint32_t SetEncoded(const Blob* blob) { return kind_.setEncoded(p_.get(), blob); }

 private:
  // Only a reference, so the kind must outlive the document.
  const DocumentKind& kind_;
  Ref<IUnknown> p_;
};

// GetEncoded into a vector; the blob is freed. A failure leaves the blob empty.
uint32_t Encoded(Document& d, Bytes* out) {
  Blob blob = {0, nullptr};
  uint32_t rc = d.GetEncoded(&blob);
  if (rc != E_OK) {
    QVX_FUZZ_CHECK(blob.data == nullptr && blob.length == 0, "a failed GetEncoded left a block");
    return rc;
  }
  QVX_FUZZ_CHECK(blob.data != nullptr && blob.length >= 2, "GetEncoded gave no encoding");
  // Copied before FreeBlob, which gives the block back to the module that allocated it.
  out->assign(blob.data, blob.data + blob.length);
  QVX_FUZZ_CHECK_RC(Module()->FreeBlob(&blob), "FreeBlob");
  return E_OK;
}

}  // namespace

// Applies the round trip, cut-off and getter checks to a whole document, through SetEncoded and
// GetEncoded, and also requires its element view to give the same octets.
void ExerciseDocument(const DocumentKind& kind, const uint8_t* data, size_t size) {
  Document d(kind);
  // Blob has a non-const pointer, hence the cast; the document is expected only to read from it.
  Blob in = {static_cast<uint32_t>(size), const_cast<uint8_t*>(data)};
  uint32_t rc = d.SetEncoded(&in);
  Bytes first;
  if (rc != E_OK) {
    // What a refused encoding left behind must still be safe to read and to write.
    ReadGeneric(d.get(), kReadDepth);
    Encoded(d, &first);
    return;
  }
  QVX_FUZZ_CHECK_RC(Encoded(d, &first), "GetEncoded of a decoded document");
  Ref<IElement> element;
  QVX_FUZZ_CHECK(Query(d.get(), IID_ELEMENT, &element), "a document without the element view");
  Bytes viaElement;
  QVX_FUZZ_CHECK_RC(EncodeExact(element.get(), &viaElement), "encoding a document's element view");
  QVX_FUZZ_CHECK(viaElement == first, "GetEncoded and the element encoding differ");
  {
    Document fresh(kind);
    ExactCopy copy(first.data(), first.size());
    Blob again = {copy.size(), const_cast<uint8_t*>(copy.data())};
    QVX_FUZZ_CHECK_RC(fresh.SetEncoded(&again), "SetEncoded of the document's own encoding");
    Bytes second;
    QVX_FUZZ_CHECK_RC(Encoded(fresh, &second), "GetEncoded after reading the own encoding");
    QVX_FUZZ_CHECK(first == second, "a document re-encodes to other octets");
  }
  {
    // One octet short of its own encoding, the document must refuse it.
    Document cut(kind);
    ExactCopy shorter(first.data(), first.size() - 1);
    Blob again = {shorter.size(), const_cast<uint8_t*>(shorter.data())};
    QVX_FUZZ_CHECK(cut.SetEncoded(&again) != E_OK, "a cut-off document encoding was accepted");
  }
  ReadGeneric(d.get(), kReadDepth);
  Bytes after;
  QVX_FUZZ_CHECK_RC(Encoded(d, &after), "GetEncoded after the getters");
  QVX_FUZZ_CHECK(after == first, "reading the getters changed the document");
}

// Results are ignored, since an input that fits one tag word normally fails under the others;
// broken rules abort inside Exercise.
void ExerciseAllTags(const Kind& kind, const uint8_t* data, size_t size) {
  TagWord tags[3];
  int n = TagWordsFor(data, size, tags);
  for (int i = 0; i < n; ++i) Exercise(kind, tags[i], data, size);
}

// Each row has a creator and factory key 0, so Exercise builds the element from the creator, and a
// null reader selects ReadGeneric. The table is static, so the pointer stays valid.
const Kind* UniversalKinds(size_t* count) {
  static const Kind kinds[] = {
      {"ANY", &Create<AsnAny>, nullptr, 0},
      {"BOOLEAN", &Create<AsnBoolean>, nullptr, 0},
      {"NULL", &Create<AsnNull>, nullptr, 0},
      {"INTEGER", &Create<AsnInteger>, nullptr, 0},
      {"ENUMERATED", &Create<AsnEnumerated>, nullptr, 0},
      {"BIT STRING", &Create<AsnBitString>, nullptr, 0},
      {"BIT STRING of octets", &Create<AsnOctetsBitString>, nullptr, 0},
      {"OCTET STRING", &Create<AsnOctetString>, nullptr, 0},
      {"OBJECT IDENTIFIER", &Create<AsnObjectIdentifier>, nullptr, 0},
      {"BMPString", &Create<AsnBmpString>, nullptr, 0},
      {"IA5String", &Create<AsnIa5String>, nullptr, 0},
      {"PrintableString", &Create<AsnPrintableString>, nullptr, 0},
      {"UTF8String", &Create<AsnUtf8String>, nullptr, 0},
      {"UTCTime", &Create<AsnUtcTime>, nullptr, 0},
      {"GeneralizedTime", &Create<AsnGeneralizedTime>, nullptr, 0},
      {"SEQUENCE", &Create<AsnSequence>, nullptr, 0},
      {"SET", &Create<AsnSet>, nullptr, 0},
      {"SEQUENCE OF", &Create<AsnSequenceOf>, nullptr, 0},
      {"SET OF", &Create<AsnSetOf>, nullptr, 0},
      {"CHOICE", &Create<AsnChoice>, nullptr, 0},
  };
  *count = sizeof(kinds) / sizeof(kinds[0]);
  return kinds;
}

// Tries to decode the content of an ANY, OCTET STRING or BIT STRING as each universal kind. The
// iid must be one of these three, because the calls below fall back to the bit string when the
// other two views are empty.
void ExerciseEncapsulated(IUnknown* object, uint32_t iid) {
  size_t count = 0;
  const Kind* kinds = UniversalKinds(&count);
  Ref<IAny> any;
  Ref<IOctetString> octets;
  Ref<IBitString> bits;
  if (iid == IID_ANY) QVX_FUZZ_CHECK(Query(object, iid, &any), "no IAny");
  if (iid == IID_OCTET_STRING) QVX_FUZZ_CHECK(Query(object, iid, &octets), "no IOctetString");
  if (iid == IID_BIT_STRING) QVX_FUZZ_CHECK(Query(object, iid, &bits), "no IBitString");
  for (size_t k = 0; k < count; ++k) {
    Ref<IElement> inner;
    uint32_t rc = any ? any->GetAs(kinds[k].creator, 0, IID_ELEMENT, inner.out_void())
                      : octets ? octets->GetAs(kinds[k].creator, 0, IID_ELEMENT, inner.out_void())
                               : bits->GetAs(kinds[k].creator, 0, IID_ELEMENT, inner.out_void());
    if (rc != E_OK) {
      QVX_FUZZ_CHECK(!inner, "a failed GetAs stored an element");
      // Most contents fit only a few kinds, so a refusal is normal and the next kind is tried.
      continue;
    }
    QVX_FUZZ_CHECK(static_cast<bool>(inner), "GetAs succeeded with null");
    CheckRoundTrip(inner.get());
    ReadGeneric(inner.get(), kReadDepth);
    // DecodeInto a fresh element of the same class agrees with GetAs.
    Ref<IElement> into;
    QVX_FUZZ_CHECK_RC(CreateAndQuery(kinds[k].creator, IID_ELEMENT, into.out_void()), kinds[k].name);
    uint32_t intoRc = any ? any->DecodeInto(into.get()) : octets ? octets->DecodeInto(into.get()) : bits->DecodeInto(into.get());
    QVX_FUZZ_CHECK_RC(intoRc, "DecodeInto refused what GetAs accepted");
    Bytes a, b;
    // CheckRoundTrip has already shown that inner encodes, so this result needs no check of its
    // own.
    EncodeExact(inner.get(), &a);
    QVX_FUZZ_CHECK_RC(EncodeExact(into.get(), &b), "encoding after DecodeInto");
    QVX_FUZZ_CHECK(a == b, "DecodeInto and GetAs give different values");
  }
}

}  // namespace qvx_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Run before the first input, so the cost of the setup and any objects it creates fall outside
  // the count for an input.
  qvx_fuzz::Module();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx_fuzz::Module();
  // Declared before FuzzInput is called, so its destructor runs after the locals of the target
  // have released their references.
  qvx_fuzz::LiveScope scope;
  qvx_fuzz::FuzzInput(data, size);
  return 0;
}

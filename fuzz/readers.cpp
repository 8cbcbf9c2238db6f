// Getters of the X.509, value, national and document interfaces, read as a host reads them:
// lengths measured first, then buffers of exactly the measured (or the documented fixed)
// size, on the heap so that a write past them is caught. Objects handed out are read in turn.
#include <string.h>

#include <memory>

#include "asn1/runtime/tlv.h"
#include "asn1/types/asn_any.h"
#include "fake_host.h"
#include "frame/object.h"
#include "harness.h"
#include "national/dstu4145_params.h"

using namespace qvx;

namespace qvx_fuzz {
namespace {

// Fixed buffers of the interfaces.
template <class T>
std::unique_ptr<T[]> Exact(size_t n) {
  // new T[n] without an initialiser leaves scalars with no set value, so a buffer that a getter
  // reads as input must be filled by the caller first. For n = 0 the pointer is still non-null, so
  // a second call on an empty value is not mistaken for the measuring call, which passes null.
  return std::unique_ptr<T[]>(new T[n]);
}


// An interface handed out by a getter: read it, then release it. A failed getter hands out
// nothing (its out-parameter may be left as it was, so it starts null here).
template <class I>
void ReadOut(uint32_t rc, Ref<I>& out, int depth) {
  // The getter has already run by now: callers write it as the first argument and bind the same
  // Ref as the second. Any failure code is accepted here; a caller that expects a particular code
  // tests it before calling.
  if (rc != E_OK) {
    QVX_FUZZ_CHECK(!out, "a failed getter handed out an interface");
    return;
  }
  QVX_FUZZ_CHECK(static_cast<bool>(out), "a getter succeeded with null");
  // The depth is lowered here, at the hand-over, and this bounds the walk even where objects lead
  // to one another. A reader running at depth 1 has its objects read at depth 0, and those still
  // call their own getters but go no deeper.
  if (depth > 0) ReadGeneric(out.get(), depth - 1);
}

// A value object handed out: its own encoding must round-trip as well.
template <class I>
void ReadValue(uint32_t rc, Ref<I>& out, int depth) {
  // The hand-out rules are checked first; after a failure there is nothing to encode. Unlike the
  // walk in ReadOut, the encoding check below does not depend on depth, so a value met at depth 0
  // still has its round trip checked.
  ReadOut(rc, out, depth);
  if (rc != E_OK) return;
  Ref<IElement> e;
  if (Query(out.get(), IID_ELEMENT, &e)) {
    Bytes encoded;
    // A value that cannot be encoded is passed over rather than reported. The bytes themselves are
    // not used here, as CheckRoundTrip encodes the element again and compares on its own; this
    // pass only finds out whether an encoding exists.
    if (EncodeExact(e.get(), &encoded) == E_OK) CheckRoundTrip(e.get());
  }
}

// A getter of D that hands out a value object of interface I.
template <class D, class I>
void ReadGot(D* d, uint32_t (QVX_CALL D::*get)(I**), int depth) {
  Ref<I> v;
  ReadValue((d->*get)(v.out()), v, depth);
}

// OID-style text getters: outLength is the text length plus 2; the text and its NUL follow.
template <class Get>
void OidText(Get get) {
  // For the text "1.2.3" the getter reports 5 + 2 = 7. The buffer then gets n - 1 = 6 chars, five
  // for the text and one for the NUL, which must sit at index n - 2 = 5. One char written beyond
  // that falls outside the heap block.
  uint32_t n = 0;
  // A failed measuring call ends the check without a report, so this helper also serves getters of
  // optional values. Once measuring has succeeded, the writing call has no such freedom and must
  // succeed with the same length.
  if (get(nullptr, &n) != E_OK) return;
  QVX_FUZZ_CHECK(n >= 2, "an OID text length below 2");
  std::unique_ptr<char[]> text = Exact<char>(n - 1);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(get(text.get(), &again), "writing an OID text after measuring it");
  QVX_FUZZ_CHECK(again == n && text[n - 2] == 0, "OID text length");
}

// Name-style text getters: outLength counts the units to provide, terminator included; the
// text itself ends one unit earlier (its last ";" became the terminator).
template <class Get>
void NameText(Get get) {
  // With a four-unit text "CN=A" the reported length is 6: the buffer holds 6 units and the NUL
  // must be at index 6 - 2 = 4. An empty text reports 1, where n - 2 would be negative, so index 0
  // is tested instead.
  int32_t n = -1;
  if (get(nullptr, &n) != E_OK) return;
  QVX_FUZZ_CHECK(n >= 1, "a name text length below 1");
  std::unique_ptr<char16_t[]> text = Exact<char16_t>(static_cast<size_t>(n));
  int32_t again = 0;
  QVX_FUZZ_CHECK_RC(get(text.get(), &again), "writing a name text after measuring it");
  QVX_FUZZ_CHECK(again == n, "name text lengths of the two calls differ");
  QVX_FUZZ_CHECK(text[n == 1 ? 0 : n - 2] == 0, "name text not terminated where its length says");
}

// Getters that fill a module blob.
template <class Get>
void BlobOut(Get get) {
  // The blob starts empty so that a getter that fails after storing a block or a length is
  // noticed. After success the caller owns the block, and it goes back through the module's
  // FreeBlob.
  Blob blob = {0, nullptr};
  uint32_t rc = get(&blob);
  if (rc != E_OK) {
    QVX_FUZZ_CHECK(blob.data == nullptr && blob.length == 0, "a failed blob getter left a block");
    return;
  }
  QVX_FUZZ_CHECK(blob.data != nullptr || blob.length == 0, "a blob without data");
  // The sum is volatile so that the compiler has to keep the loop: every octet the length promises
  // is really read, and a length larger than the block is caught by the memory checker. The value
  // itself is of no interest.
  volatile uint8_t sum = 0;
  for (uint32_t i = 0; i < blob.length; ++i) sum = static_cast<uint8_t>(sum + blob.data[i]);
  Module()->FreeBlob(&blob);
}

// The parameters are read twice: as ANY, which shows whether they are there at all, and as
// Dstu4145Params, which is expected to fail for other algorithms. Both results may be failures;
// what is tied down is that absent parameters give E_NOT_FOUND.
void ReadAlgorithm(IAlgorithmIdentifier* a, int depth) {
  OidText([&](char* out, uint32_t* n) { return a->GetAlgorithm(out, n); });
  int32_t has = -1;
  QVX_FUZZ_CHECK_RC(a->HasParameters(&has), "HasParameters");
  QVX_FUZZ_CHECK(has == 0 || has == 1, "HasParameters is a flag");
  Ref<IElement> any;
  uint32_t rc = a->GetParametersAs(&Create<AsnAny>, 0, IID_ELEMENT, any.out_void());
  // The condition reads as an implication: has == 1 demands nothing of rc, while has == 0 demands
  // E_NOT_FOUND exactly. It must come before ReadOut, which would accept any failure code.
  QVX_FUZZ_CHECK(has == 1 || rc == E_NOT_FOUND, "parameters read although absent");
  ReadOut(rc, any, depth);
  Ref<IDstu4145Params> params;
  ReadValue(a->GetParametersAs(&Create<Dstu4145Params>, 0, IID_DSTU4145_PARAMS, params.out_void()), params, depth);
}

// The unused int stays in the signature because ReaderOf matches only functions of the form
// void(I*, int). Readers whose interface hands out no objects leave the parameter unnamed in the
// same way.
void ReadName(IName* n, int) { NameText([&](char16_t* out, int32_t* len) { return n->GetText(out, len); }); }

void ReadExtension(IExtension* x, int) {
  OidText([&](char* out, uint32_t* n) { return x->GetExtnId(out, n); });
  int32_t critical = 0;
  QVX_FUZZ_CHECK_RC(x->GetCritical(&critical), "GetCritical");
  uint32_t n = 0;
  // The value is a required part of an extension, so measuring must succeed, even when the value
  // is empty. In that case n is 0 and the second call gets a non-null pointer to a block of no
  // octets.
  QVX_FUZZ_CHECK_RC(x->GetValue(nullptr, &n), "extension GetValue measuring");
  std::unique_ptr<uint8_t[]> value = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(x->GetValue(value.get(), &n), "extension GetValue");
}

// The three views of the type are held against each other: the known flag, the type id and the
// typed value. The known flag starts at -1 and the comparisons name 0 or 1, so a failed
// IsKnownType leaves the later test on known == 0 idle.
void ReadExtensionDocument(IExtensionDocument* x, int depth) {
  int32_t known = -1;
  uint32_t rc = x->IsKnownType(&known);
  uint32_t id = 0;
  uint32_t idRc = x->GetTypeId(&id);
  // Both sides are turned into booleans: a known type must have an id, and a type with an id must
  // be known. For an unknown one (known = 0), GetTypeId therefore has to fail, though its code is
  // not prescribed.
  if (rc == E_OK) QVX_FUZZ_CHECK((known == 1) == (idRc == E_OK), "IsKnownType and GetTypeId disagree");
  OidText([&](char* out, uint32_t* n) { return x->GetExtnId(out, n); });
  int32_t critical = 0;
  QVX_FUZZ_CHECK_RC(x->GetCritical(&critical), "GetCritical");
  BlobOut([&](Blob* b) { return x->GetValueBlob(b); });
  Ref<IUnknown> value;
  uint32_t valueRc = x->GetTypedValue(value.out_void());
  // Only one direction is checked. A registered extension may still fail to give a typed value,
  // for instance when its octets do not decode, and ReadValue accepts that as long as nothing was
  // handed out.
  if (known == 0) QVX_FUZZ_CHECK(valueRc == E_UNKNOWN_TYPE, "a typed value of an unregistered extension");
  ReadValue(valueRc, value, depth);
}

void ReadExtensions(IExtensions* x, int depth) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(x->GetCount(&count), "extensions GetCount");
  // The cap keeps one input with very many items from using up the run; the index test below still
  // uses the real count. With 100 extensions, items 0 to 63 are read and index 100 is the one that
  // must be refused.
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IExtensionDocument> item;
    ReadOut(x->GetExtension(i, item.out()), item, depth);
  }
  Ref<IExtensionDocument> none;
  QVX_FUZZ_CHECK(x->GetExtension(count, none.out()) == E_INVALID_ARG, "extension index past the end");
}

void ReadAttribute(IAttribute* a, int depth) {
  OidText([&](char* out, uint32_t* n) { return a->GetType(out, n); });
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(a->GetValueCount(&count), "attribute GetValueCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IElement> value;
    // Each value is decoded as ANY, so the class does not depend on the attribute's type. A value
    // that does not decode is accepted as a plain failure; the count itself has to be readable.
    ReadOut(a->GetValueAs(i, &Create<AsnAny>, 0, IID_ELEMENT, value.out_void()), value, depth);
  }
}

// Many results are dropped on purpose: an attribute may have no registered type and may hold
// neither an OID nor an integer. Those calls are made for their memory behaviour, while the count
// and the single-valued flag must be readable for each decoded attribute.
void ReadAttributeDocument(IAttributeDocument* a, int depth) {
  int32_t flag = -1;
  uint32_t id = 0;
  a->IsKnownType(&flag);
  a->GetTypeId(&id);
  OidText([&](char* out, uint32_t* n) { return a->GetType(out, n); });
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(a->GetValueCount(&count), "attribute GetValueCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IUnknown> value;
    // Every value is read in two ways, as a typed object whose encoding is checked again and as a
    // raw blob. The two are independent: an unregistered type may fail the first and still give
    // its octets through the second.
    ReadValue(a->GetTypedValue(i, value.out_void()), value, depth);
    BlobOut([&](Blob* b) { return a->GetValueBlob(i, b); });
  }
  QVX_FUZZ_CHECK_RC(a->IsSingleValued(&flag), "IsSingleValued");
  OidText([&](char* out, uint32_t* n) { return a->GetOidValue(out, n); });
  int32_t v = 0;
  a->GetIntValue(&v);
  BlobOut([&](Blob* b) { return a->GetOctetValue(b); });
}

void ReadAttributes(IAttributes* a, int depth) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(a->GetCount(&count), "attributes GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    Ref<IAttribute> item;
    ReadOut(a->GetAttribute(i, item.out()), item, depth);
  }
  Ref<IAttribute> found;
  // The lookup uses a fixed type that the set may or may not hold. Both outcomes are fine, but
  // success must come with an object and failure without one, which is what ReadOut tests.
  ReadOut(a->FindAttribute("1.2.840.113549.1.9.3", 1, found.out()), found, depth);
}

void ReadAnotherName(IAnotherName* n, int depth) {
  OidText([&](char* out, uint32_t* len) { return n->GetTypeId(out, len); });
  Ref<IElement> value;
  ReadOut(n->GetValueAs(&Create<AsnAny>, 0, IID_ELEMENT, value.out_void()), value, depth);
}

// The reported length counts the characters without the terminator, unlike NameText, whose length
// includes it. A name of 11 characters therefore needs a 12-char buffer. Mixing up the two
// conventions makes the buffer one too short or hides a write past the end.
void ReadGeneralNames(IGeneralNames* g, int) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(g->GetCount(&count), "names GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    int32_t kind = 0;
    int32_t length = -1;
    // A name that cannot be given as text is skipped and the loop goes on, so one such entry does
    // not keep the later ones from being read.
    if (g->GetName(i, &kind, nullptr, &length) != E_OK) continue;
    QVX_FUZZ_CHECK(length >= 0, "a negative name length");
    // The text in the single-octet code page: length plus the terminator.
    std::unique_ptr<char[]> text = Exact<char>(static_cast<size_t>(length) + 1);
    QVX_FUZZ_CHECK_RC(g->GetName(i, &kind, text.get(), &length), "GetName after measuring it");
  }
}

void ReadGeneralName(IGeneralName* g, int) {
  int32_t kind = 0;
  g->GetName(&kind, nullptr);
}

void ReadCertificate(ICertificate* c, int depth) {
  uint32_t n = 0;
  // Width 0 with a null buffer only asks for the length. The second call passes the measured
  // length as the width as well, so the number exactly fills its block and has no padding to hide
  // an extra octet.
  if (c->GetSerialNumber(nullptr, &n, 0) == E_OK) {
    std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(c->GetSerialNumber(serial.get(), &n, n), "GetSerialNumber");
  }
  NameText([&](char16_t* out, int32_t* len) { return c->GetIssuer(out, len); });
  NameText([&](char16_t* out, int32_t* len) { return c->GetSubject(out, len); });
  Time a, b;
  c->GetValidity(&a, &b);
  // The four bit-string getters have the same shape, so one lambda picks the getter by index and
  // the same measure-then-read steps serve all of them. The unique identifiers are optional in a
  // certificate, so a failed measuring call moves on to the next.
  for (int which = 0; which < 4; ++which) {
    auto get = [&](uint8_t* out, uint32_t* bits) {
      switch (which) {
        case 0: return c->GetPublicKey(out, bits);
        case 1: return c->GetIssuerUniqueId(out, bits);
        case 2: return c->GetSubjectUniqueId(out, bits);
        default: return c->GetSignature(out, bits);
      }
    };
    uint32_t bits = 0;
    if (get(nullptr, &bits) != E_OK) continue;
    // The count is in bits and is rounded up to whole octets: 12 bits give 12 / 8 + 1 = 2, and 16
    // bits give 2 + 0. Written this way the sum cannot wrap for a count close to the 32-bit limit.
    std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(bits / 8 + (bits % 8 != 0));
    QVX_FUZZ_CHECK_RC(get(octets.get(), &bits), "bits getter after measuring");
  }
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(c->GetPublicKeyAlgorithm(algorithm.out()), algorithm, depth);
  Ref<IAlgorithmIdentifier> signature;
  ReadOut(c->GetSignatureAlgorithm(signature.out()), signature, depth);
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(c->GetExtensionCount(&count), "GetExtensionCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IExtension> x;
    ReadOut(c->GetExtension(i, x.out()), x, depth);
  }
  int32_t index = -1;
  c->FindExtensionIndex("2.5.29.15", &index);
  // n still holds the serial number's length from above, so it is cleared before it is used again.
  // The written length goes to a separate variable; otherwise the comparison of the two passes
  // would compare n with itself.
  n = 0;
  if (c->EncodeTbs(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> tbs = Exact<uint8_t>(n);
    uint32_t written = 0;
    QVX_FUZZ_CHECK_RC(c->EncodeTbs(tbs.get(), &written), "EncodeTbs after measuring");
    QVX_FUZZ_CHECK(written == n, "EncodeTbs measured and written lengths differ");
  }
}

// The fixed-size getters report no length, so the buffer size is part of the contract and comes
// from the interface's constants. A getter that writes more than its record runs off the heap
// block.
void ReadCertificateDocument(ICertificateDocument* d, int depth) {
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  d->GetSerialNumber(serial.get());
  NameText([&](char16_t* out, int32_t* len) { return d->GetIssuer(out, len); });
  NameText([&](char16_t* out, int32_t* len) { return d->GetSubject(out, len); });
  {
    std::unique_ptr<uint8_t[]> key = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
    uint32_t bits = 0;
    Ref<IDstu4145Params> params;
    uint32_t rc = d->GetPublicKey(key.get(), &bits, params.out());
    if (rc == E_OK) QVX_FUZZ_CHECK(bits <= 608, "a public key longer than its record");
    ReadValue(rc, params, depth);
  }
  {
    std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
    // The public key record is an input here, so it needs definite contents; an unfilled block
    // would make the verification depend on stray memory. The fill is not meant to be a usable
    // key.
    memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
    uint32_t rc = d->Verify(record.get(), 0, FakeKey());
    // No particular code is asked for, since Verify may stop at different points depending on the
    // decoded certificate. The one outcome ruled out is success.
    QVX_FUZZ_CHECK(rc != E_OK, "a verification that the host refused succeeded");
  }
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetExtensionCount(&count), "GetExtensionCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IExtensionDocument> x;
    ReadOut(d->GetExtension(i, x.out()), x, depth);
  }
  {
    Ref<IExtensionDocument> x;
    // An id outside the registry is a bad argument, not a missing extension, so the code must be
    // E_INVALID_ARG even for a certificate that has no extensions at all.
    QVX_FUZZ_CHECK(d->FindExtensionById(0x1200, x.out()) == E_INVALID_ARG, "an extension id outside the registry");
  }
  // Each row asks for one extension through its typed shortcut. Most inputs lack most of them, and
  // ReadGot passes a failure without further steps; when a shortcut succeeds, the value's own
  // encoding is checked too.
  ReadGot(d, &ICertificateDocument::GetAuthorityKeyIdentifier, depth);
  ReadGot(d, &ICertificateDocument::GetPrivateKeyIdentifier, depth);
  ReadGot(d, &ICertificateDocument::GetBasicConstraints, depth);
  ReadGot(d, &ICertificateDocument::GetCertificatePolicies, depth);
  ReadGot(d, &ICertificateDocument::GetCrlDistributionPoints, depth);
  {
    std::unique_ptr<uint8_t[]> map = Exact<uint8_t>(BIT_MAP_SIZE);
    // The getter gives the map in a fixed record and the number of valid bits beside it. The bound
    // matters to callers that loop over the bits: a larger count would lead them past the record.
    int32_t bits = -1;
    if (d->GetBitMapExtension(map.get(), &bits) == E_OK) {
      QVX_FUZZ_CHECK(bits >= 0 && bits <= static_cast<int32_t>(BIT_MAP_BITS), "a bit map past its record");
    }
  }
  ReadGot(d, &ICertificateDocument::GetExtKeyUsage, depth);
  ReadGot(d, &ICertificateDocument::GetIssuerAltName, depth);
  ReadGot(d, &ICertificateDocument::GetSubjectAltName, depth);
  ReadGot(d, &ICertificateDocument::GetSubjectDirectoryAttributes, depth);
  ReadGot(d, &ICertificateDocument::GetKeyUsage, depth);
  ReadGot(d, &ICertificateDocument::GetPrivateKeyUsagePeriod, depth);
  ReadGot(d, &ICertificateDocument::GetQcStatements, depth);
  ReadGot(d, &ICertificateDocument::GetSubjectKeyIdentifier, depth);
}

void ReadRevoked(IRevokedCertificate* r, int depth) {
  uint32_t n = 0;
  // This follows the measure-then-read order of ReadCertificate: null and width 0 first, then a
  // block of exactly the measured length with that length as the width.
  if (r->GetSerialNumber(nullptr, &n, 0) == E_OK) {
    std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(r->GetSerialNumber(serial.get(), &n, n), "entry GetSerialNumber");
  }
  Time t;
  r->GetRevocationDate(&t);
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(r->GetExtensionCount(&count), "entry GetExtensionCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IExtension> x;
    ReadOut(r->GetExtension(i, x.out()), x, depth);
  }
}

void ReadRevokedDocument(IRevokedCertificateDocument* r, int depth) {
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  r->GetSerialNumber(serial.get());
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(r->GetExtensionCount(&count), "entry GetExtensionCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IExtensionDocument> x;
    ReadOut(r->GetExtension(i, x.out()), x, depth);
  }
  // The reason code and the date are optional parts of an entry, so their absence is an ordinary
  // failure. Only a value that is handed out has its encoding checked.
  ReadGot(r, &IRevokedCertificateDocument::GetReasonCode, depth);
  ReadGot(r, &IRevokedCertificateDocument::GetInvalidityDate, depth);
}

void ReadCertificateList(ICertificateList* l, int depth) {
  NameText([&](char16_t* out, int32_t* len) { return l->GetIssuer(out, len); });
  Time t;
  l->GetThisUpdate(&t);
  // The next update is optional in a revocation list, so its code is dropped, and the same Time
  // serves both calls because neither result is looked at.
  l->GetNextUpdate(&t);
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(l->GetRevokedCount(&count), "GetRevokedCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IRevokedCertificate> r;
    ReadOut(l->GetRevoked(i, r.out()), r, depth);
  }
  // The count variable is used again. That is sound because the getter must succeed here: a
  // failure aborts before the loop could run with the number of revoked entries.
  QVX_FUZZ_CHECK_RC(l->GetExtensionCount(&count), "list GetExtensionCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IExtension> x;
    ReadOut(l->GetExtension(i, x.out()), x, depth);
  }
  uint32_t n = 0;
  if (l->EncodeTbs(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> tbs = Exact<uint8_t>(n);
    uint32_t written = 0;
    QVX_FUZZ_CHECK_RC(l->EncodeTbs(tbs.get(), &written), "EncodeTbs after measuring");
    QVX_FUZZ_CHECK(written == n, "EncodeTbs measured and written lengths differ");
  }
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(l->GetSignatureAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t bits = 0;
  // The length comes back in bits, and the block is rounded up to whole octets. A list whose
  // signature cannot be measured is left at that.
  if (l->GetSignature(nullptr, &bits) == E_OK) {
    std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(bits / 8 + (bits % 8 != 0));
    QVX_FUZZ_CHECK_RC(l->GetSignature(octets.get(), &bits), "list GetSignature after measuring");
  }
}

// Besides the walk over entries and extensions, this reader looks an entry up by its serial
// number, so the search code runs both on a number that should be present and on an arbitrary one.
void ReadCertificateListDocument(ICertificateListDocument* d, int depth) {
  NameText([&](char16_t* out, int32_t* len) { return d->GetIssuer(out, len); });
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetRevokedCount(&count), "GetRevokedCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IRevokedCertificateDocument> r;
    ReadOut(d->GetRevoked(i, r.out()), r, depth);
  }
  // Search for the first entry's serial number (and for one no entry has).
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  // The fill is the search key whenever the list is empty or its first entry cannot be read. If
  // the first entry can be read, its serial number overwrites the fill and the search works on a
  // number taken from the list.
  memset(serial.get(), 0x7E, SERIAL_NUMBER_SIZE);
  if (count > 0) {
    Ref<IRevokedCertificateDocument> first;
    if (d->GetRevoked(0, first.out()) == E_OK) first->GetSerialNumber(serial.get());
  }
  int32_t index = -1;
  d->FindRevokedIndex(serial.get(), &index);
  Ref<IRevokedCertificateDocument> found;
  // Depth 0 is enough for the entry found, since the loop above has already walked the entries it
  // may return to the full depth. What is new here is the search, not the entry.
  ReadOut(d->FindRevoked(serial.get(), found.out()), found, 0);
  QVX_FUZZ_CHECK_RC(d->GetExtensionCount(&count), "list GetExtensionCount");
  for (int32_t i = 0; i < count && i < 64; ++i) {
    Ref<IExtensionDocument> x;
    ReadOut(d->GetExtension(i, x.out()), x, depth);
  }
  ReadGot(d, &ICertificateListDocument::GetAuthorityKeyIdentifier, depth);
  ReadGot(d, &ICertificateListDocument::GetCrlNumber, depth);
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(d->Verify(record.get(), 0, FakeKey()) != E_OK, "a verification that the host refused succeeded");
}

// A name with a fixed-size value after it (a record's pairs): the name measured and read alone
// (a null value buffer), then both into exact buffers, which may only fail where the value is
// too long for its buffer.
template <class Get>
void NameAndValue(Get get, size_t valueSize, uint32_t tooLong) {
  // The first call leaves out the value, so the name alone is held to the rules of NameText. A
  // later failure can then only be due to the value, and this is why the last check allows a
  // single code besides success.
  NameText([&](char16_t* out, int32_t* len) { return get(out, len, nullptr); });
  int32_t n = -1;
  if (get(nullptr, &n, nullptr) != E_OK) return;
  std::unique_ptr<char16_t[]> text = Exact<char16_t>(static_cast<size_t>(n));
  std::unique_ptr<uint8_t[]> value = Exact<uint8_t>(valueSize);
  uint32_t rc = get(text.get(), &n, value.get());
  // Which code means that the value is too long depends on the getter, so the caller passes it:
  // the serial number getters use E_INVALID_ARG and the key identifier getter E_BAD_VALUE. Any
  // other failure is reported.
  QVX_FUZZ_CHECK(rc == E_OK || rc == tooLong, "a name and value read failed after the name was measured");
}

void ReadSignedCertificateRecord(ISignedCertificateRecord* r, int) {
  NameAndValue([&](char16_t* o, int32_t* n, uint8_t* v) { return r->GetCertificateId(o, n, v); }, SERIAL_NUMBER_SIZE,
               E_INVALID_ARG);
  // A single integer is put on the heap too, so that a getter writing more than four octets is
  // caught as readily as one that overruns an array.
  std::unique_ptr<int32_t[]> value = Exact<int32_t>(1);
  r->GetFirstValue(value.get());
  r->GetSecondValue(value.get());
  NameAndValue([&](char16_t* o, int32_t* n, uint8_t* v) { return r->GetNameAndKeyId(o, n, v); }, KEY_IDENTIFIER_SIZE,
               E_BAD_VALUE);
  NameAndValue([&](char16_t* o, int32_t* n, uint8_t* v) { return r->GetNameAndSerial(o, n, v); }, SERIAL_NUMBER_SIZE,
               E_INVALID_ARG);
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(r->Verify(record.get(), 0, FakeKey()) != E_OK, "a verification that the host refused succeeded");
}

// Key octets read by the private-key readers are wiped before their buffers go.
void WipeKey(uint8_t* data, size_t n) {
  // Writing through a volatile pointer keeps the compiler from dropping the stores, which it could
  // otherwise do because the buffer is freed right afterwards and not read again.
  volatile uint8_t* p = data;
  while (n-- != 0) *p++ = 0;
}

void ReadEncryptedPrivateKeyInfo(IEncryptedPrivateKeyInfo* e, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(e->GetEncryptionAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t n = 0;
  // The encrypted data is a required component, so both calls must succeed. A length of 0 is fine:
  // the second call then gets a non-null block with no room in it.
  QVX_FUZZ_CHECK_RC(e->GetEncryptedData(nullptr, &n), "GetEncryptedData measuring");
  std::unique_ptr<uint8_t[]> data = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(e->GetEncryptedData(data.get(), &n), "GetEncryptedData");
}

// The attributes of a request or key read by type: the first attribute's type occurs at least once,
// first at an index no later than its own, and no match follows the last.
template <class R, class A>
void ReadAttributesByType(R* r, int32_t count) {
  // Take the types A, B, A. The first attribute gives type A, the count by type is 2, the search
  // for match 0 returns index 0, match 2 does not exist, and match 1 is the last attribute. With
  // no attributes there is no type to search for and the function returns.
  Ref<A> first;
  if (count <= 0 || r->GetAttribute(0, first.out()) != E_OK) return;
  uint32_t length = 0;
  if (first->GetType(nullptr, &length) != E_OK) return;
  // GetType follows the length rule of OidText, text length plus 2, so length - 1 chars hold the
  // text and its NUL. The same string is then the search key for each call below.
  std::unique_ptr<char[]> type = Exact<char>(length - 1);
  QVX_FUZZ_CHECK_RC(first->GetType(type.get(), &length), "GetType after measuring");
  int32_t matches = -1, index = -1;
  QVX_FUZZ_CHECK_RC(r->CountAttributesByType(type.get(), &matches), "CountAttributesByType");
  QVX_FUZZ_CHECK(matches >= 1 && matches <= count, "a type counted outside the set");
  QVX_FUZZ_CHECK_RC(r->FindAttributeIndexByType(type.get(), 0, &index), "FindAttributeIndexByType");
  QVX_FUZZ_CHECK(index == 0, "the first attribute's type found elsewhere");
  // Matches are numbered from 0, so asking for number matches is asking for one more than there
  // are. The code must be E_NOT_FOUND, which callers can use as the end of a loop over the
  // matches.
  QVX_FUZZ_CHECK(r->FindAttributeIndexByType(type.get(), matches, &index) == E_NOT_FOUND, "a match past the last");
  Ref<A> found;
  ReadOut(r->GetAttributeByType(type.get(), matches - 1, found.out()), found, 0);
}

void ReadPrivateKeyInfo(IPrivateKeyInfo* k, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(k->GetPrivateKeyAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t n = 0;
  // The key octets go through the usual two calls, with the second length kept apart so it can be
  // compared. The block is wiped as soon as the comparison is done, before the attributes are
  // walked.
  QVX_FUZZ_CHECK_RC(k->GetPrivateKeyOctets(nullptr, &n), "GetPrivateKeyOctets measuring");
  std::unique_ptr<uint8_t[]> key = Exact<uint8_t>(n);
  uint32_t again = 0;
  QVX_FUZZ_CHECK_RC(k->GetPrivateKeyOctets(key.get(), &again), "GetPrivateKeyOctets");
  QVX_FUZZ_CHECK(again == n, "key octet counts of the two calls differ");
  WipeKey(key.get(), n);
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(k->GetAttributeCount(&count), "key GetAttributeCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    Ref<IAttribute> item;
    ReadOut(k->GetAttribute(i, item.out()), item, depth);
  }
  Ref<IAttribute> none;
  // The index equals the count, the first one past the end, and this also covers an empty set,
  // where index 0 must be refused. The Ref must be fresh because a refused call may leave it as it
  // was.
  QVX_FUZZ_CHECK(k->GetAttribute(count, none.out()) == E_INVALID_ARG, "attribute index past the end");
  ReadAttributesByType<IPrivateKeyInfo, IAttribute>(k, count);
}

void ReadPrivateKeyDocument(IPrivateKeyDocument* d, int depth) {
  {
    std::unique_ptr<uint8_t[]> key = Exact<uint8_t>(PRIVATE_KEY_SIZE);
    int32_t bits = -1;
    Ref<IDstu4145Params> params;
    uint32_t rc = d->GetPrivateKey(key.get(), &bits, params.out());
    // The record has a fixed size and the bit count says how much of it is key. It must be a
    // multiple of 8: 256 passes and 257 does not, so callers may divide by 8 without losing part
    // of the key.
    if (rc == E_OK) {
      QVX_FUZZ_CHECK(bits >= 0 && bits <= static_cast<int32_t>(PRIVATE_KEY_BITS) && bits % 8 == 0,
                     "a private key past its record or not in whole octets");
    }
    // The whole record is wiped, not just the reported bits, and this happens whether or not the
    // getter succeeded, so a partly written key does not stay in freed memory. The parameters are
    // separate objects and are read afterwards.
    WipeKey(key.get(), PRIVATE_KEY_SIZE);
    ReadValue(rc, params, depth);
  }
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetAttributeCount(&count), "key GetAttributeCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    Ref<IAttributeDocument> item;
    ReadOut(d->GetAttribute(i, item.out()), item, depth);
  }
  for (uint32_t id : {ATTR_PRIVATE_KEY_ID, ATTR_BIT_MAP_B, ATTR_DOMAIN_PARAMETERS, ATTR_SECOND_KEY_ID,
                      ATTR_SBOX_PARAMETERS}) {
    // Each id is taken through three views of the same set: the count, the index search and the
    // getter. The index search for match 0 must succeed exactly when the count is above zero; the
    // object is then fetched at depth 0, as the loop above has read it already.
    int32_t matches = -1, index = -1;
    QVX_FUZZ_CHECK_RC(d->CountAttributesById(id, &matches), "CountAttributesById");
    QVX_FUZZ_CHECK(matches >= 0 && matches <= count, "an id counted outside the set");
    uint32_t rc = d->FindAttributeIndexById(id, 0, &index);
    QVX_FUZZ_CHECK((rc == E_OK) == (matches > 0), "index search and count disagree");
    Ref<IAttributeDocument> found;
    ReadOut(d->GetAttributeById(id, 0, found.out()), found, 0);
  }
  int32_t matches = -1;
  // An id that the registry lacks must be refused as an argument. Returning a count of 0 would be
  // wrong, because the caller could not tell a mistyped id from an attribute that is absent.
  QVX_FUZZ_CHECK(d->CountAttributesById(0x1100, &matches) == E_INVALID_ARG, "an attribute id outside the registry");
  ReadGot(d, &IPrivateKeyDocument::GetPrivateKeyIdAttribute, depth);
  ReadGot(d, &IPrivateKeyDocument::GetSecondKeyIdAttribute, depth);
  {
    std::unique_ptr<uint8_t[]> map = Exact<uint8_t>(BIT_MAP_SIZE);
    int32_t bits = -1;
    if (d->GetBitMapBAttribute(map.get(), &bits) == E_OK) {
      QVX_FUZZ_CHECK(bits >= 0 && bits <= static_cast<int32_t>(BIT_MAP_BITS), "a bit map past its record");
    }
  }
  // The value classes of these two rows have no declared interface here: any interface view.
  Ref<IUnknown> set;
  ReadValue(d->GetDomainParametersAttribute(reinterpret_cast<IDomainParameterSet**>(set.out())), set, depth);
  Ref<IUnknown> box;
  ReadValue(d->GetSBoxParametersAttribute(reinterpret_cast<ISBoxParameterSet**>(box.out())), box, depth);
  int32_t user = -1;
  QVX_FUZZ_CHECK_RC(d->GetUserValue(&user), "GetUserValue");
  QVX_FUZZ_CHECK(user == 0, "a decoded key with a user value");
}

void ReadCertificationRequest(ICertificationRequest* r, int depth) {
  NameText([&](char16_t* out, int32_t* len) { return r->GetSubject(out, len); });
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(r->GetPublicKeyAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t bits = 0;
  // The public key and, further down, the signature use the same bits variable. Each is measured
  // anew before its block is allocated, so the value left by the earlier getter does not matter.
  if (r->GetPublicKey(nullptr, &bits) == E_OK) {
    std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(bits / 8 + (bits % 8 != 0));
    QVX_FUZZ_CHECK_RC(r->GetPublicKey(octets.get(), &bits), "request GetPublicKey after measuring");
  }
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(r->GetAttributeCount(&count), "request GetAttributeCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    Ref<IAttribute> item;
    ReadOut(r->GetAttribute(i, item.out()), item, depth);
  }
  Ref<IAttribute> none;
  // As in ReadPrivateKeyInfo, the index just past the end must be refused, and only after that
  // does the search by type run with the same count.
  QVX_FUZZ_CHECK(r->GetAttribute(count, none.out()) == E_INVALID_ARG, "attribute index past the end");
  ReadAttributesByType<ICertificationRequest, IAttribute>(r, count);
  uint32_t n = 0;
  if (r->EncodeTbs(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> tbs = Exact<uint8_t>(n);
    uint32_t written = 0;
    // The part that gets signed is encoded in two passes. The second length is stored separately,
    // because a difference between the passes would mean that a host digests too few or too many
    // octets.
    QVX_FUZZ_CHECK_RC(r->EncodeTbs(tbs.get(), &written), "EncodeTbs after measuring");
    QVX_FUZZ_CHECK(written == n, "EncodeTbs measured and written lengths differ");
  }
  Ref<IAlgorithmIdentifier> signature;
  ReadOut(r->GetSignatureAlgorithm(signature.out()), signature, depth);
  if (r->GetSignature(nullptr, &bits) == E_OK) {
    std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(bits / 8 + (bits % 8 != 0));
    QVX_FUZZ_CHECK_RC(r->GetSignature(octets.get(), &bits), "request GetSignature after measuring");
  }
}

void ReadCertificationRequestDocument(ICertificationRequestDocument* d, int depth) {
  NameText([&](char16_t* out, int32_t* len) { return d->GetSubject(out, len); });
  {
    std::unique_ptr<uint8_t[]> key = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
    uint32_t bits = 0;
    Ref<IDstu4145Params> params;
    uint32_t rc = d->GetPublicKey(key.get(), &bits, params.out());
    // The bound follows from the record: the key lies in PUBLIC_RECORD_SIZE octets, so it can have
    // at most eight times as many bits. A larger count would send a caller past the record.
    if (rc == E_OK) QVX_FUZZ_CHECK(bits <= 8 * PUBLIC_RECORD_SIZE, "a public key past its record");
    ReadValue(rc, params, depth);
  }
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetAttributeCount(&count), "request GetAttributeCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    Ref<IAttributeDocument> item;
    ReadOut(d->GetAttribute(i, item.out()), item, depth);
  }
  // The same template as for ICertificationRequest runs here with IAttributeDocument as the item
  // type. It needs only the count, the search by type and the getters, which both interfaces offer
  // under the same names.
  ReadAttributesByType<ICertificationRequestDocument, IAttributeDocument>(d, count);
  // For each id the count, the index search and the getter must tell the same story, as in
  // ReadPrivateKeyDocument. An id that does not occur is a valid question with the answer 0,
  // unlike the id tested after the loop.
  for (uint32_t id : {ATTR_PRIVATE_KEY_ID, ATTR_BIT_MAP, ATTR_SECOND_KEY_ID, ATTR_CERTIFICATE_REFERENCE,
                      ATTR_DISTRIBUTION_POINTS, ATTR_ALT_NAMES, ATTR_DIRECTORY_ATTRIBUTES, ATTR_KEY_USAGE_PERIOD,
                      ATTR_SECOND_KEY_USAGE_PERIOD, ATTR_OID, ATTR_EXT_KEY_USAGE, ATTR_EXTENSION_REQUEST}) {
    int32_t matches = -1, index = -1;
    QVX_FUZZ_CHECK_RC(d->CountAttributesById(id, &matches), "CountAttributesById");
    QVX_FUZZ_CHECK(matches >= 0 && matches <= count, "an id counted outside the set");
    uint32_t rc = d->FindAttributeIndexById(id, 0, &index);
    QVX_FUZZ_CHECK((rc == E_OK) == (matches > 0), "index search and count disagree");
    Ref<IAttributeDocument> found;
    ReadOut(d->GetAttributeById(id, 0, found.out()), found, 0);
  }
  int32_t matches = -1;
  QVX_FUZZ_CHECK(d->CountAttributesById(0x1100, &matches) == E_INVALID_ARG, "an attribute id outside the registry");
  ReadGot(d, &ICertificationRequestDocument::GetPrivateKeyIdAttribute, depth);
  {
    std::unique_ptr<uint8_t[]> map = Exact<uint8_t>(BIT_MAP_SIZE);
    int32_t bits = -1;
    if (d->GetBitMapAttribute(map.get(), &bits) == E_OK) {
      QVX_FUZZ_CHECK(bits >= 0 && bits <= static_cast<int32_t>(BIT_MAP_BITS), "a bit map past its record");
    }
  }
  ReadGot(d, &ICertificationRequestDocument::GetSecondKeyIdAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetCertificateReferenceAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetDistributionPointsAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetAltNamesAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetDirectoryAttributesAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetKeyUsagePeriodAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetSecondKeyUsagePeriodAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetOidAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetExtKeyUsageAttribute, depth);
  ReadGot(d, &ICertificationRequestDocument::GetExtensionRequest, depth);
  // The refused verification comes last, after the typed shortcuts have been read from the request
  // as it was decoded. The record is filled first because Verify takes it as input.
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(d->Verify(record.get(), 0, FakeKey()) != E_OK, "a verification that the host refused succeeded");
}

void ReadBasicConstraints(IBasicConstraints* v, int) {
  int32_t x = 0;
  QVX_FUZZ_CHECK_RC(v->GetCA(&x), "GetCA");
  // The path length is optional, so its code is dropped. The CA flag has a default in the
  // standard, so reading it must succeed even when the encoding leaves it out.
  v->GetPathLength(&x);
}

void ReadKeyUsage(IKeyUsage* v, int) {
  // The value is an int32 however many bits were decoded.
  std::unique_ptr<int32_t[]> usage = Exact<int32_t>(1);
  v->GetUsage(usage.get());
}

void ReadExtKeyUsage(IExtKeyUsage* v, int) {
  int32_t count = 0;
  QVX_FUZZ_CHECK_RC(v->GetCount(&count), "purposes GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) OidText([&](char* out, uint32_t* n) { return v->GetPurpose(i, out, n); });
  // The extra call asks for the purpose at index count, one past the last. OidText takes a failure
  // in silence, so this only makes sure that such an index does not lead to a read outside the
  // list.
  OidText([&](char* out, uint32_t* n) { return v->GetPurpose(count, out, n); });
}

void ReadKeyIdentifier(IKeyIdentifier* v, int) {
  std::unique_ptr<uint8_t[]> id = Exact<uint8_t>(KEY_IDENTIFIER_SIZE);
  v->GetKeyIdentifier(id.get());
}

void ReadPrivateKeyUsagePeriod(IPrivateKeyUsagePeriod* v, int) {
  Time a, b;
  v->GetPeriod(&a, &b);
}

void ReadCertificatePolicies(ICertificatePolicies* v, int) {
  int32_t count = 0;
  QVX_FUZZ_CHECK_RC(v->GetCount(&count), "policies GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) OidText([&](char* out, uint32_t* n) { return v->GetPolicy(i, out, n); });
}

void ReadPolicyInformation(IPolicyInformation* v, int) {
  OidText([&](char* out, uint32_t* n) { return v->GetPolicyId(out, n); });
}

void ReadQcStatements(IQCStatements* v, int) {
  int32_t x = 0;
  QVX_FUZZ_CHECK_RC(v->IsQualified(&x), "IsQualified");
}

void ReadQcStatement(IQCStatement* v, int) {
  OidText([&](char* out, uint32_t* n) { return v->GetStatementId(out, n); });
}

void ReadCrlNumber(ICRLNumber* v, int) {
  std::unique_ptr<uint8_t[]> number = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  v->GetNumber(number.get());
}

void ReadCrlReason(ICRLReason* v, int) {
  int32_t x = 0;
  v->GetReason(&x);
}

void ReadInvalidityDate(IInvalidityDate* v, int) {
  Time t;
  v->GetDate(&t);
}

void ReadDistributionPoints(ICRLDistributionPoints* v, int) {
  int32_t count = 0;
  QVX_FUZZ_CHECK_RC(v->GetCount(&count), "points GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    uint32_t n = 0;
    // A point without a URL is skipped. For the others the length excludes the terminator, so a
    // URL of 20 characters gets a block of 21.
    if (v->GetUrl(i, nullptr, &n) != E_OK) continue;
    std::unique_ptr<char[]> url = Exact<char>(n + 1);  // one more octet for the terminator
    QVX_FUZZ_CHECK_RC(v->GetUrl(i, url.get(), &n), "GetUrl after measuring it");
  }
}

void ReadDistributionPoint(IDistributionPoint* v, int) {
  uint32_t n = 0;
  if (v->GetUrl(nullptr, &n) == E_OK) {
    std::unique_ptr<char[]> url = Exact<char>(n + 1);
    QVX_FUZZ_CHECK_RC(v->GetUrl(url.get(), &n), "GetUrl after measuring it");
  }
}

void ReadInfoAccess(IInfoAccess* v, int) {
  int32_t count = 0;
  QVX_FUZZ_CHECK_RC(v->GetCount(&count), "access GetCount");
  for (int32_t i = 0; i < count && i < 32; ++i) {
    // Lengths are not reported: the documented bounds are 2048 units and an OID text.
    std::unique_ptr<char16_t[]> location = Exact<char16_t>(2048);
    // The sum gives 177 chars. Since the getter reports no lengths, these sizes are the only
    // limits it has; a longer location or method would have to be cut or refused by the getter,
    // and a write past either block is caught.
    std::unique_ptr<char[]> method = Exact<char>(16 * 11 + 1);
    v->GetAccess(i, location.get(), method.get());
  }
}

void ReadDirectoryAttributes(ISubjectDirectoryAttributes* v, int depth) {
  BlobOut([&](Blob* b) { return v->GetEncoded(b); });
  int32_t count = 0;
  QVX_FUZZ_CHECK_RC(v->GetCount(&count), "directory GetCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IAttributeDocument> a;
    ReadOut(v->GetAttribute(i, a.out()), a, depth);
  }
  int32_t flag = 0;
  // Codes 1 and 2 hold at most 12 characters, 3 and 4 at most 6, plus the terminator.
  std::unique_ptr<char16_t[]> code12 = Exact<char16_t>(13);
  std::unique_ptr<char16_t[]> code34 = Exact<char16_t>(7);
  v->HasCode1(&flag);
  v->GetCode1(code12.get());
  v->HasCode2(&flag);
  v->GetCode2(code12.get());
  v->HasCode3(&flag);
  v->GetCode3(code34.get());
  v->HasCode4(&flag);
  v->GetCode4(code34.get());
}

void ReadOidValue(IOidValue* v, int) {
  OidText([&](char* out, uint32_t* n) { return v->GetText(out, n); });
}

void ReadCertificateReference(ICertificateReference* v, int) {
  NameText([&](char16_t* out, int32_t* len) { return v->GetIssuer(out, len); });
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  v->GetSerialNumber(serial.get());
}

// The fixed-record maps: a record of Size octets holding at most MaxBits bits.
template <class I, size_t Size, int32_t MaxBits>
void ReadMap(I* v, int) {
  // Size and MaxBits are separate because the record is given in octets and the limit in bits. The
  // table below uses 608 for the two bit maps and 1216 for the octet map, which is 152 octets of 8
  // bits.
  std::unique_ptr<uint8_t[]> map = Exact<uint8_t>(Size);
  int32_t bits = -1;
  if (v->GetMap(map.get(), &bits) == E_OK) QVX_FUZZ_CHECK(bits >= 0 && bits <= MaxBits, "a map past its bit count");
}

void ReadOctetsDocument(IOctetsDocument* v, int) {
  BlobOut([&](Blob* b) { return v->GetOctets(b); });
  BlobOut([&](Blob* b) { return v->GetEncoded(b); });
}

void ReadTimeValue(ITimeExtensionValue* v, int) {
  Time t;
  v->GetTime(&t);
}

void ReadStatusInfo(IStatusInfo* v, int) {
  int32_t status = 0;
  v->GetStatus(&status);
  // The flags are written as one 32-bit word however many bits were decoded. A heap block of
  // exactly that size catches a getter that copies a longer bit string as it stands.
  std::unique_ptr<uint32_t[]> flags = Exact<uint32_t>(1);
  v->GetFailInfo(flags.get());
}

// The getters are called whether or not the curve is named, so each also runs on the kind it does
// not suit. The structures sit in heap blocks of their own, so that an overrun does not land in a
// neighbouring local.
void ReadDstu4145Params(IDstu4145Params* p, int) {
  int32_t named = -1, basis = -1, index = -1;
  uint32_t rc = p->IsNamedCurve(&named);
  p->IsPolynomialBasis(&basis);
  std::unique_ptr<CurveParams> params(new CurveParams);
  std::unique_ptr<CurvePointAndOrder> point(new CurvePointAndOrder);
  std::unique_ptr<uint8_t[]> dke = Exact<uint8_t>(SBOX_SIZE);
  p->GetCurve(params.get(), point.get(), dke.get());
  // The second call leaves out the last buffer, which is optional. A getter that writes to it
  // without testing for null fails here.
  p->GetCurve(params.get(), point.get(), nullptr);
  uint32_t namedRc = p->GetNamedCurve(&basis, &index, dke.get());
  // This holds in one direction only: explicit parameters must not be read as a named curve, while
  // for a named one nothing is asked of namedRc. named counts only when IsNamedCurve succeeded,
  // which is why rc is tested first.
  if (rc == E_OK && named == 0) QVX_FUZZ_CHECK(namedRc != E_OK, "an explicit curve read as a named one");
}

void ReadEcBinary(IECBinary* c, int) {
  int32_t basis = -1;
  c->IsPolynomialBasis(&basis);
  std::unique_ptr<CurveParams> params(new CurveParams);
  std::unique_ptr<CurvePointAndOrder> point(new CurvePointAndOrder);
  c->GetCurve(params.get(), point.get());
}

void ReadPentanomial(IPentanomial* p, int) {
  int32_t k = 0, j = 0, l = 0;
  p->GetExponents(&k, &j, &l);
}

// The CMS signed-data interfaces.

void ReadSerial(IIssuerAndSerialNumber* s) {
  // The serial number is read twice, at its own length and at the fixed width that other
  // interfaces use. This helper stands apart from ReadIssuerAndSerialNumber and takes no depth
  // because it hands out no objects.
  uint32_t n = 0;
  if (s->GetSerialNumber(nullptr, &n, 0) != E_OK) return;
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(s->GetSerialNumber(serial.get(), &n, n), "GetSerialNumber after measuring");
  std::unique_ptr<uint8_t[]> fixed = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  uint32_t rc = s->GetSerialNumber(fixed.get(), &n, SERIAL_NUMBER_SIZE);
  // The fixed-width read must succeed exactly when the number fits: a shorter one is extended to
  // the full width, a longer one must be refused and not cut. A cut number could match another
  // certificate's serial number.
  QVX_FUZZ_CHECK((rc == E_OK) == (n <= SERIAL_NUMBER_SIZE), "a serial sign-extended past its width");
}

void ReadIssuerAndSerialNumber(IIssuerAndSerialNumber* s, int) {
  NameText([&](char16_t* out, int32_t* len) { return s->GetIssuer(out, len); });
  ReadSerial(s);
}

void ReadContentInfo(IContentInfo* c, int depth) {
  OidText([&](char* out, uint32_t* n) { return c->GetContentType(out, n); });
  Ref<IElement> content;
  // The content is decoded as ANY, whatever its type says, so inner structures of unknown kinds
  // are walked as well.
  ReadOut(c->GetContentAs(&Create<AsnAny>, 0, IID_ELEMENT, content.out_void()), content, depth);
}

void ReadContentInfoDocument(IContentInfoDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  OidText([&](char* out, uint32_t* n) { return d->GetContentType(out, n); });
  Ref<ISignedMessage> message;
  // The content is asked for both as a signed and as an enveloped message. It can suit one of them
  // at most in a well-formed value, and the other request must then fail and leave its Ref null;
  // ReadOut covers both outcomes.
  ReadOut(d->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()), message, depth);
  Ref<IEnvelopedMessage> enveloped;
  ReadOut(d->GetContentAs(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, enveloped.out_void()), enveloped, depth);
}

// Both attribute sets of ISignerInfo, through its getters of one kind.
template <class Count, class Get, class ByType>
void ReadSignerAttributes(Count count, Get get, ByType byType, int depth) {
  // The getters arrive as callables, so one body serves the signed and the unsigned set, whose
  // methods differ in name only. The count must be readable for a set that is absent too, and
  // index n must be refused in each case.
  int32_t n = -1;
  QVX_FUZZ_CHECK_RC(count(&n), "signer attribute count");
  for (int32_t i = 0; i < n && i < 16; ++i) {
    Ref<IAttribute> a;
    ReadOut(get(i, a.out()), a, depth);
  }
  Ref<IAttribute> none;
  QVX_FUZZ_CHECK(get(n, none.out()) == E_INVALID_ARG, "a signer attribute past the end");
  Ref<IAttribute> found;
  ReadOut(byType("1.2.840.113549.1.9.3", 0, found.out()), found, depth);
}

void ReadSignerInfo(ISignerInfo* s, int depth) {
  Ref<IIssuerAndSerialNumber> sid;
  ReadOut(s->GetSignerId(sid.out()), sid, depth);
  Ref<IAlgorithmIdentifier> digest, signature;
  ReadOut(s->GetDigestAlgorithm(digest.out()), digest, depth);
  ReadOut(s->GetSignatureAlgorithm(signature.out()), signature, depth);
  ReadSignerAttributes([&](int32_t* n) { return s->GetSignedAttributeCount(n); },
                       [&](int32_t i, IAttribute** out) { return s->GetSignedAttribute(i, out); },
                       [&](const char* t, int32_t k, IAttribute** out) { return s->GetSignedAttributeByType(t, k, out); },
                       depth);
  ReadSignerAttributes([&](int32_t* n) { return s->GetUnsignedAttributeCount(n); },
                       [&](int32_t i, IAttribute** out) { return s->GetUnsignedAttribute(i, out); },
                       [&](const char* t, int32_t k, IAttribute** out) { return s->GetUnsignedAttributeByType(t, k, out); },
                       depth);
  // These two searches run for their memory behaviour alone; whether the fixed types occur depends
  // on the input, so neither the codes nor the results are tested.
  int32_t index = -1, count = -1;
  s->FindSignedAttribute("1.2.840.113549.1.9.4", 0, &index);
  s->CountUnsignedAttributesOfType("1.2.840.113549.1.9.16.2.14", &count);
  uint32_t n = 0;
  if (s->EncodeSignedAttributes(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(n);
    uint32_t written = 0;
    QVX_FUZZ_CHECK_RC(s->EncodeSignedAttributes(octets.get(), &written), "EncodeSignedAttributes after measuring");
    // The first octet must be 0xA0, the context tag 0 in its constructed form (0x80 + 0x20 + 0),
    // which is how the set is tagged inside a signer. An encoding has at least a tag and a length,
    // and n >= 2 is tested before the octet is read.
    QVX_FUZZ_CHECK(written == n && n >= 2 && octets[0] == 0xA0, "the signed attributes' encoding");
  }
  QVX_FUZZ_CHECK_RC(s->GetSignature(nullptr, &n), "GetSignature measuring");
  std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(s->GetSignature(octets.get(), &n), "GetSignature");
}

void ReadAttributeForm(ISignerAttributeForm* f, int) {
  int32_t form = -1;
  QVX_FUZZ_CHECK_RC(f->GetAttributeForm(&form), "GetAttributeForm");
  QVX_FUZZ_CHECK(form == ATTRIBUTE_FORM_EXPLICIT || form == ATTRIBUTE_FORM_IMPLICIT, "an attribute form of neither kind");
}

void ReadMessageSigner(IMessageSigner* s, int depth) {
  int32_t units = -1;
  // The first call passes no serial buffer, so its success says nothing about the serial number.
  // The second call may still fail because of it, and its code is left alone.
  if (s->GetSignerId(nullptr, &units, nullptr) == E_OK) {
    QVX_FUZZ_CHECK(units >= 1, "an issuer text length below 1");
    std::unique_ptr<char16_t[]> issuer = Exact<char16_t>(static_cast<size_t>(units));
    std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
    s->GetSignerId(issuer.get(), &units, serial.get());
  }
  // Each id is looked up in both the signed and the unsigned set, including the set where it is
  // not expected. Absent attributes are ordinary failures.
  for (uint32_t id : {ATTR_CONTENT_TYPE, ATTR_MESSAGE_DIGEST, ATTR_TIME_STAMP_TOKEN}) {
    int32_t count = -1, index = -1;
    s->CountSignedAttributesById(id, &count);
    s->FindUnsignedAttributeById(id, 0, &index);
    Ref<IAttributeDocument> a, b;
    ReadOut(s->GetSignedAttributeById(id, 0, a.out()), a, depth);
    ReadOut(s->GetUnsignedAttributeById(id, 0, b.out()), b, depth);
  }
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(s->GetUnsignedAttributeCount(&count), "unsigned attribute count");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IAttributeDocument> a;
    ReadOut(s->GetUnsignedAttribute(i, a.out()), a, depth);
  }
  OidText([&](char* out, uint32_t* n) { return s->GetContentTypeAttribute(out, n); });
  uint32_t n = 0;
  if (s->GetMessageDigestAttribute(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(s->GetMessageDigestAttribute(digest.get(), &n), "GetMessageDigestAttribute after measuring");
  }
  std::unique_ptr<uint8_t[]> parameters = Exact<uint8_t>(PARAMETERS_SIZE);
  // The parameters are an input to the digest and get a definite fill; the digest buffer is an
  // output of a fixed size and is left as allocated.
  memset(parameters.get(), 0x55, PARAMETERS_SIZE);
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(DIGEST_SIZE);
  s->DigestSignedAttributes(parameters.get(), digest.get());
}

void ReadSignedData(ISignedData* d, int depth) {
  OidText([&](char* out, uint32_t* n) { return d->GetContentType(out, n); });
  int32_t flag = -1;
  QVX_FUZZ_CHECK_RC(d->IsContentPresent(&flag), "IsContentPresent");
  uint32_t n = 0;
  // Measuring must succeed whether or not content is present, so the flag read above is not
  // consulted. Absent content and empty content thus look alike in this getter, and the flag is
  // the way to tell them apart.
  QVX_FUZZ_CHECK_RC(d->GetContent(nullptr, &n), "GetContent measuring");
  std::unique_ptr<uint8_t[]> content = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(d->GetContent(content.get(), &n), "GetContent");
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetCertificateCount(&count), "GetCertificateCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<ICertificate> c;
    ReadOut(d->GetCertificate(i, c.out()), c, depth);
  }
  QVX_FUZZ_CHECK_RC(d->GetSignerCount(&count), "GetSignerCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<ISignerInfo> s;
    ReadOut(d->GetSigner(i, s.out()), s, depth);
  }
  Ref<ISignerInfo> none;
  QVX_FUZZ_CHECK(d->GetSigner(count, none.out()) == E_INVALID_ARG, "a signer past the end");
}

// One signer of a message by its identity: the per-signer getters, and verifications that the
// harness's host refuses, in one call, by digest and as a stream.
void ReadMessageSignerById(ISignedMessage* m, const char16_t* issuer, const uint8_t* serial, int depth) {
  // The signer is named by issuer and serial number in each call, so this repeats the lookup many
  // times over one message. The caller passes an identity it has just read from the same message.
  uint32_t n = 0;
  if (m->GetSignerSignature(issuer, serial, nullptr, &n) == E_OK) {
    QVX_FUZZ_CHECK(n <= SIGNATURE_BUFFER_SIZE, "a signature past the host's buffer");
    std::unique_ptr<uint8_t[]> signature = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(m->GetSignerSignature(issuer, serial, signature.get(), &n), "GetSignerSignature");
  }
  int32_t flag = -1;
  if (m->HasSignerTimeStamp(issuer, serial, &flag) == E_OK) {
    BlobOut([&](Blob* b) { return m->GetSignerTimeStamp(issuer, serial, b); });
  }
  Ref<IUnknown> reference;
  ReadValue(m->GetSignerTimeReference(issuer, serial, reference.out_void()), reference, depth);
  // The count starts at -1 and its getter's code is dropped. If the getter fails without writing,
  // the loop does not run. Afterwards the variable only receives a count that is not used.
  int32_t count = -1, index = -1;
  m->GetSignerSignedAttributeCount(issuer, serial, &count);
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IAttributeDocument> a;
    ReadOut(m->GetSignerSignedAttribute(issuer, serial, i, a.out()), a, depth);
  }
  m->CountSignerUnsignedAttributesById(issuer, serial, ATTR_TIME_STAMP_TOKEN, &count);
  m->FindSignerSignedAttribute(issuer, serial, "1.2.840.113549.1.9.4", 0, &index);
  Ref<IAttributeDocument> byId;
  ReadOut(m->GetSignerSignedAttributeById(issuer, serial, ATTR_MESSAGE_DIGEST, 0, byId.out()), byId, depth);

  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(m->Verify(issuer, serial, record.get(), 0, FakeKey(), nullptr) != E_OK,
                 "a verification that the host refused succeeded");
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(DIGEST_SIZE);
  memset(digest.get(), 0, DIGEST_SIZE);
  // VerifyHash takes a digest from the caller instead of computing it. The digest is zeroed so
  // that the input is definite, and the host refuses either way.
  QVX_FUZZ_CHECK(m->VerifyHash(issuer, serial, record.get(), 0, FakeKey(), digest.get()) != E_OK,
                 "a verification by digest that the host refused succeeded");
  // Opening a stream is allowed to fail, for example when the signer's data does not suit a
  // verification. When it opens, the stream must be closed again by FinishVerify, or it would stay
  // open on the message for the calls that follow.
  if (m->BeginVerify(issuer, serial, record.get(), 0, FakeKey()) == E_OK) {
    Blob some = {DIGEST_SIZE, digest.get()};
    QVX_FUZZ_CHECK_RC(m->UpdateVerifyDigest(&some), "UpdateDigest of an open stream");
    // The wrong finishing call comes while the stream is still open: after FinishVerify there
    // would be no stream, and the refusal would no longer show that the two kinds are told apart.
    QVX_FUZZ_CHECK(m->FinishSign() == E_UNKNOWN_TYPE, "a verifying stream finished as a signing one");
    QVX_FUZZ_CHECK(m->FinishVerify() != E_OK, "a streamed verification that the host refused succeeded");
  }
}

void ReadSignedMessage(ISignedMessage* m, int depth) {
  BlobOut([&](Blob* b) { return m->GetContent(b); });
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(m->GetCertificateCount(&count), "GetCertificateCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<ICertificateDocument> c;
    ReadOut(m->GetCertificate(i, c.out()), c, depth);
  }
  QVX_FUZZ_CHECK_RC(m->GetSignerCount(&count), "GetSignerCount");
  int32_t units = 0;
  QVX_FUZZ_CHECK(m->GetSignerId(count, nullptr, &units, nullptr) == E_INVALID_ARG, "a signer identity past the end");
  for (int32_t i = 0; i < count && i < 8; ++i) {
    // The identity is fetched in two steps, the text length first and then text and serial number
    // together. A signer that fails at either step is skipped, because the per-signer getters need
    // both parts.
    if (m->GetSignerId(i, nullptr, &units, nullptr) != E_OK) continue;
    QVX_FUZZ_CHECK(units >= 1, "an issuer text length below 1");
    std::unique_ptr<char16_t[]> issuer = Exact<char16_t>(static_cast<size_t>(units));
    std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
    if (m->GetSignerId(i, issuer.get(), &units, serial.get()) != E_OK) continue;
    ReadMessageSignerById(m, issuer.get(), serial.get(), depth);
  }

  // Signing that the harness's host refuses leaves the message as it was.
  Blob before = {0, nullptr};
  // The encoding is kept as the state to compare with. A message that cannot be encoded gives
  // nothing to compare, so the signing attempts are left out for it.
  if (m->GetEncoded(&before) != E_OK) return;
  uint32_t n = 0;
  std::unique_ptr<char[]> type;
  if (m->GetContentType(nullptr, &n) == E_OK && n >= 2) {
    type = Exact<char>(n - 1);
    // The message's own content type is used for the signing attempts, so they get past the type
    // and on to the later steps. If it cannot be read, the pointer is reset and the whole block
    // below is skipped.
    if (m->GetContentType(type.get(), &n) != E_OK) type.reset();
  }
  if (type) {
    std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
    memset(serial.get(), 0x42, SERIAL_NUMBER_SIZE);
    const char16_t issuer[] = u"CN=Fuzz";
    // The type text serves as the octets to be signed, its NUL included: for "1.2.3", n is 7 and
    // the blob has 6 octets. The blob only borrows the buffer, so it must not go to FreeBlob.
    Blob content = {n - 1, reinterpret_cast<uint8_t*>(type.get())};
    QVX_FUZZ_CHECK(m->Sign(&content, 0, type.get(), issuer, serial.get(), nullptr, 0, FakeKey()) != E_OK,
                   "a signing that the host refused succeeded");
    if (m->BeginSign(type.get(), issuer, serial.get(), nullptr, 0, FakeKey()) == E_OK) {
      QVX_FUZZ_CHECK_RC(m->UpdateDigest(&content), "UpdateDigest of an open stream");
      QVX_FUZZ_CHECK(m->FinishVerify() == E_UNKNOWN_TYPE, "a signing stream finished as a verifying one");
      QVX_FUZZ_CHECK(m->FinishSign() != E_OK, "a streamed signing that the host refused succeeded");
    }
    Blob after = {0, nullptr};
    QVX_FUZZ_CHECK_RC(m->GetEncoded(&after), "GetEncoded after a refused signing");
    // The lengths are compared first, so memcmp does not run past the shorter block. Together the
    // two tests show that neither the one-call nor the streamed attempt left a trace, such as a
    // half-built signer.
    QVX_FUZZ_CHECK(after.length == before.length && memcmp(after.data, before.data, before.length) == 0,
                   "a refused signing changed the message");
    Module()->FreeBlob(&after);
  }
  Module()->FreeBlob(&before);
}

// The validation-service and online status interfaces.

// The eight extension getters of the status structures (items as IExtension).
template <class S>
void ReadStatusExtensions(S* s, int depth) {
  // The count must be readable here even for a structure without extensions, where it is 0 and the
  // index test then asks for item 0. ReadDocumentExtensions is more lenient and returns when there
  // is no count.
  int32_t count = -1, index = -1;
  QVX_FUZZ_CHECK_RC(s->GetExtensionCount(&count), "GetExtensionCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IExtension> x;
    ReadOut(s->GetExtension(i, x.out()), x, depth);
  }
  Ref<IExtension> none, found;
  QVX_FUZZ_CHECK(s->GetExtension(count, none.out()) == E_INVALID_ARG, "an extension past the end");
  uint32_t rc = s->FindExtension("2.5.29.14", &index);
  // A search has just two valid outcomes: E_NOT_FOUND, or success with an index the getter would
  // accept. Other codes are reported, as is an index of -1 or one equal to the count.
  QVX_FUZZ_CHECK(rc == E_NOT_FOUND || (rc == E_OK && index >= 0 && index < count), "FindExtension's index");
  ReadOut(s->GetExtensionByType("1.3.6.1.5.5.7.48.1.2", found.out()), found, depth);
}

// The twelve extension getters of the status documents (items as IExtensionDocument).
template <class D>
void ReadDocumentExtensions(D* d, int depth) {
  int32_t count = -1, index = -1;
  // A document may hold a content that has no extensions to count, and then the rest is skipped.
  // With a count, the searches below go by registered id and by type text, and only the id outside
  // the registry has a fixed result.
  if (d->GetExtensionCount(&count) != E_OK) return;
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IExtensionDocument> x;
    ReadOut(d->GetExtension(i, x.out()), x, depth);
  }
  Ref<IExtensionDocument> none, byId, byType;
  QVX_FUZZ_CHECK(d->GetExtension(count, none.out()) == E_INVALID_ARG, "an extension past the end");
  QVX_FUZZ_CHECK(d->FindExtensionById(0x12FF, &index) == E_INVALID_ARG, "an id outside the registry was searched");
  ReadOut(d->GetExtensionById(EXT_SUBJECT_KEY_IDENTIFIER, byId.out()), byId, depth);
  ReadOut(d->GetExtensionByType("2.5.29.15", byType.out()), byType, depth);
  d->FindExtension("2.5.29.14", &index);
}

// A status and its flags as the CHOICE and document getters give them; flags optional.
template <class Get>
void ReadStatusPair(Get get) {
  // The getter is run twice, with a place for the flags and with null, because callers may leave
  // the flags out. Neither code is tested, since some alternatives carry no status.
  int32_t status = 0;
  std::unique_ptr<uint32_t[]> flags = Exact<uint32_t>(1);
  get(&status, flags.get());
  get(&status, nullptr);
}

void ReadDvcsRequest(IDVCSRequest* r, int depth) {
  Ref<IDVCSRequestInformation> information;
  ReadOut(r->GetRequestInformation(information.out()), information, depth);
  Ref<IDVCSData> data;
  // The data is a required component, so a failure is reported at once and ReadOut is then given a
  // plain E_OK. The request information and the transaction identifier go straight to ReadOut,
  // where a failure is accepted.
  QVX_FUZZ_CHECK_RC(r->GetData(data.out()), "GetData");
  ReadOut(E_OK, data, depth);
  Ref<IGeneralName> name;
  ReadOut(r->GetTransactionIdentifier(name.out()), name, depth);
}

void ReadDvcsRequestInformation(IDVCSRequestInformation* i, int depth) {
  int32_t service = 0;
  QVX_FUZZ_CHECK_RC(i->GetService(&service), "GetService");
  Time t;
  i->GetRequestTime(&t);
  ReadStatusExtensions(i, depth);
}

void ReadDvcsData(IDVCSData* d, int depth) {
  int32_t kind = 0;
  // The interface offers a kind, yet only the message form is expected, so any other number is
  // reported. The comparison is reached only after the getter has succeeded and written the value.
  QVX_FUZZ_CHECK(d->GetKind(&kind) == E_OK && kind == 1, "the data's kind is always message");
  Ref<IOctetString> message;
  ReadValue(d->GetMessage(message.out()), message, depth);
}

void ReadDigestInfo(IDigestInfo* d, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(d->GetDigestAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(d->GetDigest(nullptr, &n), "GetDigest measuring");
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(d->GetDigest(digest.get(), &n), "GetDigest");
}

void ReadDvcsResponse(IDVCSResponse* r, int depth) {
  int32_t isError = -1;
  // The response is a choice of two, and three results must agree on which it is. Both getters are
  // called before any check, so that the codes can be compared with the flag and with each other.
  uint32_t rc = r->IsErrorNotice(&isError);
  Ref<IDVCSCertInfo> info;
  Ref<IDVCSErrorNotice> notice;
  uint32_t infoRc = r->GetCertInfo(info.out()), noticeRc = r->GetErrorNotice(notice.out());
  if (rc == E_ABSENT) QVX_FUZZ_CHECK(infoRc == E_ABSENT && noticeRc == E_ABSENT, "a selection read without one");
  // With isError = 1 the notice must be given and the certificate information refused; with 0 it
  // is the other way round. This rules out that both succeed or both fail. With no selection at
  // all, the line above requires E_ABSENT from both.
  if (rc == E_OK) QVX_FUZZ_CHECK((infoRc == E_OK) == (isError == 0) && (noticeRc == E_OK) == (isError == 1),
                                 "IsErrorNotice and the alternative read disagree");
  ReadOut(infoRc, info, depth);
  ReadOut(noticeRc, notice, depth);
}

void ReadDvcsCertInfo(IDVCSCertInfo* c, int depth) {
  Ref<IDVCSRequestInformation> information;
  ReadOut(c->GetRequestInformation(information.out()), information, depth);
  Ref<IDigestInfo> imprint;
  ReadOut(c->GetMessageImprint(imprint.out()), imprint, depth);
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(c->GetSerialNumber(nullptr, &n, 0), "GetSerialNumber measuring");
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(c->GetSerialNumber(serial.get(), &n, n), "GetSerialNumber after measuring");
  Time t;
  QVX_FUZZ_CHECK_RC(c->GetResponseTime(&t), "GetResponseTime");
  int32_t status = 0;
  c->GetStatus(&status);
  std::unique_ptr<uint32_t[]> flags = Exact<uint32_t>(1);
  c->GetFailInfo(flags.get());
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(c->GetCertCount(&count), "GetCertCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<ITargetEtcChain> entry;
    ReadOut(c->GetCert(i, entry.out()), entry, depth);
  }
  Ref<ITargetEtcChain> none;
  uint32_t past = c->GetCert(count, none.out());
  // The code past the end depends on the list: with no entries the optional list counts as absent
  // and gives E_NOT_FOUND, while with, say, 3 entries index 3 is a bad argument. A loop that stops
  // on one code alone would miss the other case.
  QVX_FUZZ_CHECK(past == (count == 0 ? E_NOT_FOUND : E_INVALID_ARG), "a cert past the end");
  ReadStatusExtensions(c, depth);
}

void ReadDvcsErrorNotice(IDVCSErrorNotice* e, int depth) {
  int32_t status = 0;
  e->GetStatus(&status);
  std::unique_ptr<uint32_t[]> flags = Exact<uint32_t>(1);
  e->GetFailInfo(flags.get());
  Ref<IGeneralName> name;
  ReadOut(e->GetTransactionIdentifier(name.out()), name, depth);
}

void ReadTargetEtcChain(ITargetEtcChain* t, int depth) {
  Ref<ICertEtcToken> token;
  ReadOut(t->GetTarget(token.out()), token, depth);
}

void ReadCertEtcToken(ICertEtcToken* t, int) {
  ReadStatusPair([&](int32_t* s, uint32_t* f) { return t->GetStatus(s, f); });
}

void ReadDvcsRequestDocument(IDVCSRequestDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  BlobOut([&](Blob* b) { return d->GetMessage(b); });
  Time t;
  d->GetRequestTime(&t);
  ReadDocumentExtensions(d, depth);
}

void ReadDvcsResponseDocument(IDVCSResponseDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  int32_t isError = -1;
  // isError keeps its -1 if the call fails, and the digest test further down is then idle. For an
  // error notice the digest getter must answer E_NO_INTERFACE, because the alternative that holds
  // a digest is not there.
  d->IsErrorNotice(&isError);
  ReadStatusPair([&](int32_t* s, uint32_t* f) { return d->GetErrorStatus(s, f); });
  Ref<IDVCSRequestDocument> request;
  ReadOut(d->GetRequest(request.out()), request, depth);
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(DIGEST_SIZE);
  uint32_t rc = d->GetDigest(digest.get());
  if (isError == 1) QVX_FUZZ_CHECK(rc == E_NO_INTERFACE, "a digest read from an error notice");
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  d->GetSerialNumber(serial.get());
  Time t;
  d->GetResponseTime(&t);
  ReadStatusPair([&](int32_t* s, uint32_t* f) { return d->GetStatus(s, f); });
  int32_t count = -1;
  // Only a response with certificate information has entries to count, so a failure here just
  // skips the loop. Each entry's status is read with and without its flags.
  if (d->GetCertCount(&count) == E_OK) {
    for (int32_t i = 0; i < count && i < 16; ++i) {
      ReadStatusPair([&](int32_t* s, uint32_t* f) { return d->GetCertStatus(i, s, f); });
    }
  }
  ReadDocumentExtensions(d, depth);
}

void ReadSingleRequest(ISingleRequest* s, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(s->GetHashAlgorithm(algorithm.out()), algorithm, depth);
  // The two hash getters have the same signature, so the loop runs over pointers to members. Both
  // hashes are required parts of the certificate id and must therefore be readable at any length,
  // 0 included.
  for (auto get : {&ISingleRequest::GetIssuerNameHash, &ISingleRequest::GetIssuerKeyHash}) {
    uint32_t n = 0;
    QVX_FUZZ_CHECK_RC((s->*get)(nullptr, &n), "a hash measuring");
    std::unique_ptr<uint8_t[]> hash = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC((s->*get)(hash.get(), &n), "a hash");
  }
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(s->GetSerialNumber(nullptr, &n, 0), "GetSerialNumber measuring");
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(s->GetSerialNumber(serial.get(), &n, n), "GetSerialNumber after measuring");
  ReadStatusExtensions(s, depth);
}

void ReadOcspRequest(IOCSPRequest* r, int depth) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(r->GetRequestCount(&count), "GetRequestCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<ISingleRequest> single;
    ReadOut(r->GetRequest(i, single.out()), single, depth);
  }
  ReadStatusExtensions(r, depth);
  QVX_FUZZ_CHECK_RC(r->GetCertificateCount(&count), "GetCertificateCount");
  for (int32_t i = 0; i < count && i < 8; ++i) {
    Ref<ICertificate> c;
    ReadOut(r->GetCertificate(i, c.out()), c, depth);
  }
  uint32_t n = 0;
  if (r->EncodeTbsRequest(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> tbs = Exact<uint8_t>(n);
    uint32_t written = 0;
    QVX_FUZZ_CHECK_RC(r->EncodeTbsRequest(tbs.get(), &written), "EncodeTbsRequest after measuring");
    QVX_FUZZ_CHECK(written == n, "EncodeTbsRequest lengths");
  }
  int32_t has = -1;
  QVX_FUZZ_CHECK_RC(r->HasSignature(&has), "HasSignature");
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = r->GetSignatureAlgorithm(algorithm.out());
  uint32_t bits = 0;
  uint32_t bitsRc = r->GetSignature(nullptr, &bits);
  // The signature of a request is optional, and three getters report on it. When the flag is 0,
  // the algorithm and the bits must both be E_NOT_FOUND; when it is 1, the flag alone settles
  // nothing about the codes.
  if (has == 0) QVX_FUZZ_CHECK(rc == E_NOT_FOUND && bitsRc == E_NOT_FOUND, "a signature read although absent");
  ReadOut(rc, algorithm, depth);
  if (bitsRc == E_OK) {
    // The bit count is rounded up to octets: 9 bits give (9 + 7) / 8 = 2.
    std::unique_ptr<uint8_t[]> signature = Exact<uint8_t>((bits + 7) / 8);
    QVX_FUZZ_CHECK_RC(r->GetSignature(signature.get(), &bits), "GetSignature after measuring");
  }
}

void ReadOcspResponse(IOCSPResponse* r, int depth) {
  int32_t status = 0, has = -1;
  QVX_FUZZ_CHECK_RC(r->GetResponseStatus(&status), "GetResponseStatus");
  QVX_FUZZ_CHECK_RC(r->HasResponseBytes(&has), "HasResponseBytes");
  uint32_t n = 0;
  uint32_t rc = r->GetResponseType(nullptr, &n);
  Ref<IElement> inner;
  uint32_t innerRc = r->GetResponseAs(&Create<AsnAny>, IID_ELEMENT, inner.out_void());
  // The response bytes hold a type and an inner value and are present or absent as a whole, so
  // without them both getters must give E_NOT_FOUND. rc comes from a measuring call of its own
  // because OidText returns no code.
  if (has == 0) QVX_FUZZ_CHECK(rc == E_NOT_FOUND && innerRc == E_NOT_FOUND, "responseBytes read although absent");
  OidText([&](char* out, uint32_t* length) { return r->GetResponseType(out, length); });
  ReadValue(innerRc, inner, depth);
}

// The time-stamp interfaces.

// A value's encoding as a blob, to compare with the encoding after a refused operation.
template <class Get>
Bytes BlobBytes(Get get) {
  // A failed getter and an empty blob both come back as empty Bytes. Callers that need a real
  // encoding test for empty before they go on. The octets are copied so that the blob can be freed
  // here and no caller has to do it.
  Blob blob = {0, nullptr};
  if (get(&blob) != E_OK) return Bytes();
  Bytes out(blob.data, blob.data + blob.length);
  Module()->FreeBlob(&blob);
  return out;
}

// An INTEGER getter with a width: measured, then read at exactly its length.
template <class Get>
uint32_t IntegerOctets(Get get) {
  uint32_t n = 0;
  // The returned code is that of the measuring call, which lets a caller tell an absent number
  // from one that is there. Once a length is known, reading at exactly that width must succeed.
  uint32_t rc = get(nullptr, &n, 0);
  if (rc != E_OK) return rc;
  std::unique_ptr<uint8_t[]> octets = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(get(octets.get(), &n, n), "an INTEGER read at its measured length");
  return E_OK;
}

// An optional component: its presence flag and its getter agree.
template <class Present, class Get>
void ReadOptional(Present present, Get get, const char* what) {
  // The flag getter must succeed and give 0 or 1. With 0 the component's getter must say
  // E_NOT_FOUND; with 1 its code is not judged. get does its own deeper reading and returns just
  // the code of its first call.
  int32_t flag = -1;
  QVX_FUZZ_CHECK_RC(present(&flag), what);
  QVX_FUZZ_CHECK(flag == 0 || flag == 1, what);
  uint32_t rc = get();
  QVX_FUZZ_CHECK(flag == 1 || rc == E_NOT_FOUND, what);
}

// A template serves the request and the token information alike, as both offer the hash algorithm
// and the hashed message under the same names. The caller passes on its own depth.
template <class I>
void ReadImprint(I* i, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(i->GetHashAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(i->GetHashedMessage(nullptr, &n), "GetHashedMessage measuring");
  std::unique_ptr<uint8_t[]> hash = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(i->GetHashedMessage(hash.get(), &n), "GetHashedMessage");
}

void ReadTimeStampReq(ITimeStampReq* r, int depth) {
  ReadImprint(r, depth);
  ReadOptional([&](int32_t* f) { return r->IsPolicyPresent(f); },
               [&] {
                 uint32_t n = 0;
                 // The code is taken from a separate measuring call, because OidText checks the
                 // text but returns nothing. The order of the two does not matter.
                 uint32_t rc = r->GetPolicy(nullptr, &n);
                 OidText([&](char* out, uint32_t* length) { return r->GetPolicy(out, length); });
                 return rc;
               },
               "the request's policy and its flag");
  ReadOptional([&](int32_t* f) { return r->IsNoncePresent(f); },
               [&] { return IntegerOctets([&](uint8_t* o, uint32_t* n, uint32_t w) { return r->GetNonce(o, n, w); }); },
               "the request's nonce and its flag");
  int32_t certReq = -1;
  QVX_FUZZ_CHECK_RC(r->GetCertReq(&certReq), "GetCertReq");
  ReadStatusExtensions(r, depth);
}

// Only a granted status carries a token. A refused decode may leave one read beside another
// status; the encoding then holds the status alone.
void CheckTokenLeftOut(ITimeStampResp* r) {
  Ref<IElement> e;
  Bytes encoded;
  // An element that cannot be encoded has no encoding to hold a token, so it is passed over. The
  // check looks at the octets rather than at the getters, since those may still show the token.
  if (!Query(r, IID_ELEMENT, &e) || EncodeExact(e.get(), &encoded) != E_OK) return;
  const uint32_t size = static_cast<uint32_t>(encoded.size());
  TlvHeader outer, status;
  // The outer header is read first because its length tells where the status starts; && keeps the
  // second read from using it if the first one failed.
  QVX_FUZZ_CHECK(ReadHeader(encoded.data(), size, &outer) &&
                     ReadHeader(encoded.data() + outer.headerLength, size - outer.headerLength, &status),
                 "a response encoding without its status");
  // If the status is all there is, it fills the outer content exactly. For 30 05 30 03 02 01 02
  // the outer content is 5 octets and the status is 2 + 3 = 5. A token after it would make the
  // outer content longer.
  QVX_FUZZ_CHECK(outer.contentLength == status.headerLength + status.contentLength,
                 "a token written under a status that carries none");
}

void ReadTimeStampResp(ITimeStampResp* r, int depth) {
  int32_t status = 0;
  r->GetStatus(&status);
  int32_t flag = -1;
  QVX_FUZZ_CHECK_RC(r->IsFailInfoPresent(&flag), "IsFailInfoPresent");
  std::unique_ptr<uint32_t[]> bits = Exact<uint32_t>(1);
  // The failure bits are readable even when there are none, and the word must then be 0. A caller
  // may thus read them without asking for the flag, which only tells an absent field from one with
  // no bits set.
  QVX_FUZZ_CHECK_RC(r->GetFailInfo(bits.get()), "GetFailInfo");
  QVX_FUZZ_CHECK(flag == 1 || bits[0] == 0, "failure bits without failure information");
  QVX_FUZZ_CHECK_RC(r->IsTokenPresent(&flag), "IsTokenPresent");
  // flag now stands for the token and no longer for the failure information. The encoding is
  // examined only when a token is visible beside a status that does not grant one.
  if (flag == 1 && status != TIME_STAMP_GRANTED && status != TIME_STAMP_GRANTED_WITH_MODS) CheckTokenLeftOut(r);
  Ref<IContentInfo> token;
  ReadOut(r->GetToken(token.out()), token, depth);
}

void ReadTstInfo(ITSTInfo* t, int depth) {
  OidText([&](char* out, uint32_t* n) { return t->GetPolicy(out, n); });
  ReadImprint(t, depth);
  // The serial number is required, so the code that IntegerOctets returns must be E_OK. For the
  // nonce below the same helper is wrapped in ReadOptional, because there E_NOT_FOUND is a proper
  // answer.
  QVX_FUZZ_CHECK_RC(IntegerOctets([&](uint8_t* o, uint32_t* n, uint32_t w) { return t->GetSerialNumber(o, n, w); }),
                    "the token's serial number");
  Time time;
  QVX_FUZZ_CHECK_RC(t->GetGenTime(&time), "GetGenTime");
  int32_t ordering = -1;
  QVX_FUZZ_CHECK_RC(t->GetOrdering(&ordering), "GetOrdering");
  ReadOptional([&](int32_t* f) { return t->IsNoncePresent(f); },
               [&] { return IntegerOctets([&](uint8_t* o, uint32_t* n, uint32_t w) { return t->GetNonce(o, n, w); }); },
               "the token's nonce and its flag");
  ReadStatusExtensions(t, depth);
}

// The shortcuts of the national status documents and their basic response.
template <class D>
void ReadNationalStatusShortcuts(D* d, int depth) {
  Ref<ICertificateReference> reference;
  ReadOut(d->GetCertificateReference(reference.out()), reference, depth);
  int32_t has = -1;
  uint32_t rc = d->HasTimeExtension(&has);
  Time t;
  uint32_t got = d->GetTimeExtension(&t);
  // The flag is trusted only when its getter succeeded. Without the extension the time getter must
  // say E_NOT_FOUND; with it, the time may still fail to decode.
  if (rc == E_OK && has == 0) QVX_FUZZ_CHECK(got == E_NOT_FOUND, "a time read without a time extension");
}

// A status document's verification and signing through the fake host fail, and a refused
// signing leaves the document as it was.
template <class D>
void CheckStatusSigning(D* d) {
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x11, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(d->Verify(record.get(), 0, FakeKey()) != E_OK, "a verification that the host refused succeeded");
  // The snapshot is taken after the verification and before the signing, so only the signing can
  // account for a difference. Should the later encoding fail, BlobBytes gives empty Bytes, which
  // differ from the non-empty snapshot and are reported too.
  Bytes before = BlobBytes([&](Blob* b) { return d->GetEncoded(b); });
  if (before.empty()) return;
  QVX_FUZZ_CHECK(d->Sign(record.get(), 1, FakeKey()) != E_OK, "a signing that the host refused succeeded");
  QVX_FUZZ_CHECK(BlobBytes([&](Blob* b) { return d->GetEncoded(b); }) == before, "a refused signing changed the document");
}

void ReadStatusRequestDocument(IStatusRequestDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  std::unique_ptr<uint8_t[]> hash = Exact<uint8_t>(DIGEST_SIZE);
  d->GetIssuerNameHash(hash.get());
  d->GetIssuerKeyHash(hash.get());
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  d->GetSerialNumber(serial.get());
  ReadDocumentExtensions(d, depth);
  ReadNationalStatusShortcuts(d, depth);
  // The signing attempt stands last, so the getters above have read the document as it was
  // decoded.
  CheckStatusSigning(d);
}

// The certificate and revocation of a basic response or the document that holds one.
template <class D>
void ReadStatusComponents(D* d, int depth) {
  int32_t status = 0, has = -1;
  d->GetCertStatus(&status);
  Ref<ICertificateDocument> certificate;
  // The flag's own code is kept, because has is used for two questions in turn. If HasRevocation
  // fails, has may still hold the answer about the certificate, and the test on hasRc keeps that
  // from being used.
  uint32_t hasRc = d->HasCertificate(&has);
  uint32_t rc = d->GetCertificate(certificate.out());
  if (hasRc == E_OK && has == 0) QVX_FUZZ_CHECK(rc == E_NOT_FOUND, "a certificate read where there is none");
  ReadOut(rc, certificate, depth);
  Time t;
  int32_t reason = 0;
  hasRc = d->HasRevocation(&has);
  rc = d->GetRevocation(&t, &reason);
  if (hasRc == E_OK && has == 0) QVX_FUZZ_CHECK(rc == E_NOT_FOUND, "a revocation read where there is none");
}

void ReadBasicStatusResponse(IBasicStatusResponse* r, int depth) {
  // The same helpers serve the basic response and, apart from the extensions, the document that
  // holds it; they are templates because the two interfaces share method names and no base that
  // declares them.
  ReadStatusComponents(r, depth);
  ReadDocumentExtensions(r, depth);
  ReadNationalStatusShortcuts(r, depth);
  uint32_t n = 0;
  if (r->EncodeTbs(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> tbs = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(r->EncodeTbs(tbs.get(), &n), "EncodeTbs after measuring");
  }
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(r->GetSignatureAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t bits = 0;
  if (r->GetSignature(nullptr, &bits) == E_OK) {
    std::unique_ptr<uint8_t[]> signature = Exact<uint8_t>((bits + 7) / 8);
    QVX_FUZZ_CHECK_RC(r->GetSignature(signature.get(), &bits), "GetSignature after measuring");
  }
}

void ReadStatusResponseDocument(IStatusResponseDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  int32_t status = 0;
  QVX_FUZZ_CHECK_RC(d->GetResponseStatus(&status), "GetResponseStatus");
  ReadStatusComponents(d, depth);
  ReadNationalStatusShortcuts(d, depth);
  CheckStatusSigning(d);
}

void ReadTimeStampRequestDocument(ITimeStampRequestDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  std::unique_ptr<uint8_t[]> hash = Exact<uint8_t>(DIGEST_SIZE);
  d->GetHash(hash.get());
  // The nonce is optional, so the code is dropped. IntegerOctets still demands that a number that
  // could be measured can be read at that length.
  IntegerOctets([&](uint8_t* o, uint32_t* n, uint32_t w) { return d->GetNonce(o, n, w); });
  int32_t certReq = -1;
  QVX_FUZZ_CHECK_RC(d->GetCertReq(&certReq), "GetCertReq");
  ReadDocumentExtensions(d, depth);
  int32_t has = -1;
  QVX_FUZZ_CHECK_RC(d->HasRequestSignature(&has), "HasRequestSignature");
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  // The serial buffer is passed in the measuring call as well as in the writing one, so the getter
  // may fill it both times. A request without a signer fails at once and leaves NameText with
  // nothing to do.
  NameText([&](char16_t* out, int32_t* n) { return d->GetRequestSigner(out, n, serial.get()); });
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x11, PUBLIC_RECORD_SIZE);
  uint32_t rc = d->VerifyRequestSignature(record.get(), 0, FakeKey());
  QVX_FUZZ_CHECK(rc != E_OK, "a verification that the host refused succeeded");
  // For an unsigned request the code must be E_NOT_FOUND, which lets a caller tell a missing
  // signature from a bad one. This goes beyond the check above, which accepts any failure.
  if (has == 0) QVX_FUZZ_CHECK(rc == E_NOT_FOUND, "a request signature verified without one");
  // A signing that the host refuses leaves the request as it was.
  Bytes before = BlobBytes([&](Blob* b) { return d->GetEncoded(b); });
  if (before.empty()) return;
  // The buffer may hold the serial number of the request's own signer by now, so it is filled
  // again to give the signing attempt a known input.
  memset(serial.get(), 0x42, SERIAL_NUMBER_SIZE);
  QVX_FUZZ_CHECK(d->SignRequest(record.get(), 1, FakeKey(), u"CN=Fuzz", serial.get()) != E_OK,
                 "a request signing that the host refused succeeded");
  QVX_FUZZ_CHECK(BlobBytes([&](Blob* b) { return d->GetEncoded(b); }) == before, "a refused signing changed the request");
}

void ReadTimeStampResponseDocument(ITimeStampResponseDocument* d, int depth) {
  BlobOut([&](Blob* b) { return d->GetEncoded(b); });
  int32_t status = 0;
  d->GetStatus(&status);
  Ref<ITimeStampResp> resp;
  int32_t present = -1;
  // The document is also asked for its element interface, whose flag is compared with the
  // document's own getter. Both are views of one object, so they must agree on whether there is a
  // token.
  if (Query(d, IID_TIME_STAMP_RESP, &resp)) QVX_FUZZ_CHECK_RC(resp->IsTokenPresent(&present), "IsTokenPresent");
  Blob token = {0, nullptr};
  uint32_t rc = d->GetTokenEncoded(&token);
  // E_NOT_FOUND is reserved for the missing token: it must come back when the flag is 0 and must
  // not when a token is there. The blob is freed only after a success, as a failed call hands out
  // none.
  QVX_FUZZ_CHECK((rc == E_NOT_FOUND) == (present == 0), "the token's encoding and its flag disagree");
  if (rc == E_OK) Module()->FreeBlob(&token);
  // A token that the host refuses to sign leaves the response as it was.
  Bytes before = BlobBytes([&](Blob* b) { return d->GetEncoded(b); });
  if (before.empty()) return;
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(DIGEST_SIZE);
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  memset(digest.get(), 0x33, DIGEST_SIZE);
  memset(serial.get(), 0x44, SERIAL_NUMBER_SIZE);
  Time time = {2026, 1, 0, 1, 0, 0, 0, 0};
  // One serial buffer is passed in three places, which is enough because the host refuses and only
  // the failure counts. The document must encode as before, so a token built up to that point must
  // not be stored.
  QVX_FUZZ_CHECK(d->IssueToken(0, 0, "1.2.3", digest.get(), serial.get(), &time, serial.get(), 4, u"CN=Fuzz",
                               serial.get(), nullptr, 0, FakeKey()) != E_OK,
                 "a token that the host refused was issued");
  QVX_FUZZ_CHECK(BlobBytes([&](Blob* b) { return d->GetEncoded(b); }) == before, "a refused token changed the response");
  (void)depth;
}

void ReadSignedCertificateReference(ISignedCertificateReference* v, int) {
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  NameText([&](char16_t* out, int32_t* n) { return v->GetReference(out, n, serial.get()); });
  // Unlike the status documents, there is no early return for an empty snapshot. If the value
  // cannot be encoded, both snapshots are empty and compare equal, and the refused calls are still
  // made.
  Bytes before = BlobBytes([&](Blob* b) { return v->GetEncoded(b); });
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x11, PUBLIC_RECORD_SIZE);
  const uint8_t data[] = {1, 2, 3};
  QVX_FUZZ_CHECK(v->Verify(data, sizeof data, record.get(), 0, FakeKey()) != E_OK,
                 "a verification that the host refused succeeded");
  QVX_FUZZ_CHECK(v->Sign(data, sizeof data, record.get(), 1, FakeKey()) != E_OK, "a signing that the host refused succeeded");
  QVX_FUZZ_CHECK(BlobBytes([&](Blob* b) { return v->GetEncoded(b); }) == before, "a refused signing changed the value");
}

void ReadSignedTimeReference(ISignedTimeReference* v, int) {
  Time time;
  QVX_FUZZ_CHECK_RC(v->GetTime(&time), "GetTime");
  int32_t has = -1;
  QVX_FUZZ_CHECK_RC(v->HasReference(&has), "HasReference");
  std::unique_ptr<uint8_t[]> first = Exact<uint8_t>(SERIAL_NUMBER_SIZE), second = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  int32_t n = 0;
  // This call leaves out all buffers and serves only to compare the code with the flag. NameText
  // then measures again and reads, with both serial buffers supplied in each of its calls.
  uint32_t rc = v->GetReference(nullptr, &n, nullptr, nullptr);
  QVX_FUZZ_CHECK(has == 1 || rc == E_NOT_FOUND, "a reference read although absent");
  NameText([&](char16_t* out, int32_t* length) { return v->GetReference(out, length, first.get(), second.get()); });
  Bytes before = BlobBytes([&](Blob* b) { return v->GetEncoded(b); });
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x11, PUBLIC_RECORD_SIZE);
  QVX_FUZZ_CHECK(v->Verify(record.get(), 0, FakeKey()) != E_OK, "a verification that the host refused succeeded");
  QVX_FUZZ_CHECK(v->Sign(record.get(), 1, FakeKey()) != E_OK, "a signing that the host refused succeeded");
  QVX_FUZZ_CHECK(BlobBytes([&](Blob* b) { return v->GetEncoded(b); }) == before, "a refused signing changed the value");
}

void ReadTokenInfoDocument(ITokenInfoDocument* d, int depth) {
  Blob none = {0, nullptr};
  // The blob is tested along with the code: a refused call must not leave a block, and since none
  // is handed out there is nothing to free. The content is read through the getters below instead.
  QVX_FUZZ_CHECK(d->GetEncoded(&none) == E_NOT_SUPPORTED && none.data == nullptr, "the token information is read-only");
  OidText([&](char* out, uint32_t* n) { return d->GetPolicy(out, n); });
  OidText([&](char* out, uint32_t* n) { return d->GetHashAlgorithm(out, n); });
  std::unique_ptr<uint8_t[]> digest = Exact<uint8_t>(DIGEST_SIZE);
  d->GetDigest(digest.get());
  uint32_t n = 0;
  if (d->GetHashedMessage(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> hash = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(d->GetHashedMessage(hash.get(), &n), "GetHashedMessage");
  }
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  d->GetSerialNumber(serial.get());
  Time time;
  d->GetGenTime(&time);
  IntegerOctets([&](uint8_t* o, uint32_t* length, uint32_t w) { return d->GetNonce(o, length, w); });
  int32_t ordering = 0, seconds = 0, millis = 0, micros = 0;
  d->GetOrdering(&ordering);
  // Accuracy and ordering may be left out of a token, so their codes are dropped, and the outputs
  // are set beforehand.
  d->GetAccuracy(&seconds, &millis, &micros);
  BlobOut([&](Blob* b) { return d->GetTsaName(b); });
  NameText([&](char16_t* out, int32_t* length) { return d->GetTsaDirectoryName(out, length); });
  int32_t count = -1;
  if (d->GetExtensionCount(&count) == E_OK) {
    for (int32_t i = 0; i < count && i < 16; ++i) {
      // The items here are plain IExtension objects, not the IExtensionDocument that
      // ReadDocumentExtensions expects, so the loop is written out and does not use that template.
      Ref<IExtension> x;
      ReadOut(d->GetExtension(i, x.out()), x, depth);
    }
  }
}

// A reader's interface, from its signature.
template <class Fn>
struct ReaderOf;
// This specialisation is the only one with a body. A reader whose signature is not void(I*, int)
// selects the primary template, which is merely declared, so the mistake shows up when compiling
// and not in a run.
template <class I>
struct ReaderOf<void (*)(I*, int)> {
  using Interface = I;
};

// Queries the interface of Read and, when the object answers it, reads it.
template <auto Read>
void Through(IUnknown* object, uint32_t iid, int depth) {
  // The reader is a template argument, so every instance is a plain function of one common
  // signature and fits in a table. The Ref releases the interface after the read. The depth is
  // passed on unchanged, as the object is the same; ReadOut lowers it for new ones.
  Ref<typename ReaderOf<decltype(Read)>::Interface> p;
  if (Query(object, iid, &p)) Read(p.get(), depth);
}

// The CMS enveloped-data interfaces.

void ReadOriginatorPublicKey(IOriginatorPublicKey* k, int depth) {
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(k->GetAlgorithm(algorithm.out()), algorithm, depth);
  uint32_t bits = 0;
  if (k->GetPublicKey(nullptr, &bits) != E_OK) return;
  // The block is sized from the bit count rounded up to octets, so a key of 521 bits gets 66.
  std::unique_ptr<uint8_t[]> key = Exact<uint8_t>((bits + 7) / 8);
  QVX_FUZZ_CHECK_RC(k->GetPublicKey(key.get(), &bits), "GetPublicKey after measuring");
}

void ReadRecipientEncryptedKey(IRecipientEncryptedKey* k, int depth) {
  Ref<IIssuerAndSerialNumber> rid;
  // The identity is required, so its failure is reported here and ReadOut only checks that an
  // object came back and walks into it.
  QVX_FUZZ_CHECK_RC(k->GetRecipientId(rid.out()), "GetRecipientId");
  ReadOut(E_OK, rid, depth);
  uint32_t n = 0;
  QVX_FUZZ_CHECK_RC(k->GetEncryptedKey(nullptr, &n), "GetEncryptedKey measuring");
  std::unique_ptr<uint8_t[]> key = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(k->GetEncryptedKey(key.get(), &n), "GetEncryptedKey");
}

void ReadKeyAgreeRecipientInfo(IKeyAgreeRecipientInfo* e, int depth) {
  int32_t form = -1;
  uint32_t formRc = e->GetOriginatorForm(&form);
  Ref<IIssuerAndSerialNumber> originator;
  Ref<IOriginatorPublicKey> key;
  uint32_t n = 0;
  // All three originator getters are called, whatever the form says, and their codes are kept.
  // With a valid form exactly one may succeed; a getter that ignored the form would show a part
  // that is not there.
  uint32_t originatorRc = e->GetOriginator(originator.out());
  uint32_t keyRc = e->GetOriginatorKey(key.out());
  uint32_t idRc = e->GetOriginatorKeyIdentifier(nullptr, &n);
  if (formRc == E_OK) {
    QVX_FUZZ_CHECK((originatorRc == E_OK) == (form == ORIGINATOR_ISSUER_AND_SERIAL_NUMBER) &&
                       (keyRc == E_OK) == (form == ORIGINATOR_PUBLIC_KEY) &&
                       (idRc == E_OK) == (form == ORIGINATOR_KEY_IDENTIFIER),
                   "the originator's form and its getters disagree");
  }
  ReadOut(originatorRc, originator, depth);
  ReadOut(keyRc, key, depth);
  // n still holds the length from the measuring call above, so this block has to come before
  // GetUkm, which uses the same variable.
  if (idRc == E_OK) {
    std::unique_ptr<uint8_t[]> id = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(e->GetOriginatorKeyIdentifier(id.get(), &n), "GetOriginatorKeyIdentifier after measuring");
  }
  if (e->GetUkm(nullptr, &n) == E_OK) {
    std::unique_ptr<uint8_t[]> ukm = Exact<uint8_t>(n);
    QVX_FUZZ_CHECK_RC(e->GetUkm(ukm.get(), &n), "GetUkm after measuring");
  }
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(e->GetKeyEncryptionAlgorithm(algorithm.out()), algorithm, depth);
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(e->GetRecipientEncryptedKeyCount(&count), "GetRecipientEncryptedKeyCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IRecipientEncryptedKey> k;
    ReadOut(e->GetRecipientEncryptedKeyAt(i, k.out()), k, depth);
  }
  Ref<IRecipientEncryptedKey> none, first;
  QVX_FUZZ_CHECK(e->GetRecipientEncryptedKeyAt(count, none.out()) == E_INVALID_ARG, "a key past the end");
  // This getter gives the first key without an index, so it must succeed exactly when the list is
  // not empty. The result is not walked, as the loop has already read that entry.
  QVX_FUZZ_CHECK((e->GetRecipientEncryptedKey(first.out()) == E_OK) == (count > 0), "the first key and the count");
}

void ReadEnvelopedData(IEnvelopedData* d, int depth) {
  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(d->GetRecipientCount(&count), "GetRecipientCount");
  for (int32_t i = 0; i < count && i < 16; ++i) {
    Ref<IKeyAgreeRecipientInfo> entry;
    ReadOut(d->GetRecipient(i, entry.out()), entry, depth);
  }
  Ref<IKeyAgreeRecipientInfo> none;
  QVX_FUZZ_CHECK(d->GetRecipient(count, none.out()) == E_INVALID_ARG, "a recipient past the end");
  OidText([&](char* out, uint32_t* n) { return d->GetContentType(out, n); });
  Ref<IAlgorithmIdentifier> algorithm;
  ReadOut(d->GetContentEncryptionAlgorithm(algorithm.out()), algorithm, depth);
  int32_t flag = -1;
  QVX_FUZZ_CHECK_RC(d->IsEncryptedContentPresent(&flag), "IsEncryptedContentPresent");
  uint32_t n = 0;
  // As with the content of signed data, the encrypted content can be measured and read even when
  // it is absent, and the presence flag is read only to see that it can be.
  QVX_FUZZ_CHECK_RC(d->GetEncryptedContent(nullptr, &n), "GetEncryptedContent measuring");
  std::unique_ptr<uint8_t[]> content = Exact<uint8_t>(n);
  QVX_FUZZ_CHECK_RC(d->GetEncryptedContent(content.get(), &n), "GetEncryptedContent");
}

// The recipients of a message by their identities, and decryptions and an encryption that the
// harness's host refuses: nothing succeeds, no blob is handed out, the message stays as it was.
void ReadEnvelopedMessage(IEnvelopedMessage* m, int depth) {
  std::unique_ptr<uint8_t[]> piece = Exact<uint8_t>(16);
  memset(piece.get(), 0x5A, 16);
  Blob some = {16, piece.get()};
  // These calls must come before any attempt to begin a stream, since they show what a message
  // without one answers: E_UNKNOWN_TYPE from each of the four. They also show that decoding does
  // not leave a stream open.
  QVX_FUZZ_CHECK(m->EncryptUpdate(&some) == E_UNKNOWN_TYPE && m->DecryptUpdate(&some) == E_UNKNOWN_TYPE &&
                     m->EncryptEnd() == E_UNKNOWN_TYPE && m->DecryptEnd() == E_UNKNOWN_TYPE,
                 "a stream operation without a stream");
  std::unique_ptr<uint8_t[]> record = Exact<uint8_t>(PUBLIC_RECORD_SIZE);
  memset(record.get(), 0x77, PUBLIC_RECORD_SIZE);
  std::unique_ptr<uint8_t[]> serial = Exact<uint8_t>(SERIAL_NUMBER_SIZE);
  memset(serial.get(), 0x42, SERIAL_NUMBER_SIZE);
  QVX_FUZZ_CHECK(m->AddRecipient(record.get(), 1, u"CN=Fuzz", serial.get()) == E_UNKNOWN_TYPE,
                 "a recipient added without an encryption");
  Blob before = {0, nullptr};
  // The code is kept and not acted on yet, because the decryptions below are worth trying even on
  // a message that cannot be encoded. Only the comparison at the end needs the snapshot.
  uint32_t encoded = m->GetEncoded(&before);

  int32_t count = -1;
  QVX_FUZZ_CHECK_RC(m->GetRecipientCount(&count), "GetRecipientCount");
  int32_t units = 0;
  QVX_FUZZ_CHECK(m->GetRecipientIdentity(count, nullptr, &units, nullptr, nullptr, nullptr, nullptr) == E_INVALID_ARG,
                 "a recipient identity past the end");
  for (int32_t i = 0; i < count && i < 8; ++i) {
    int32_t senderUnits = 0;
    // The sender's text is measured in a call of its own, as it may be missing while the recipient
    // can still be named. The call after it leaves the sender out and decides whether the entry is
    // used.
    if (m->GetRecipientIdentity(i, nullptr, &units, nullptr, nullptr, &senderUnits, nullptr) == E_OK) {
      QVX_FUZZ_CHECK(senderUnits >= 1, "a sender text length below 1");
    }
    if (m->GetRecipientIdentity(i, nullptr, &units, nullptr, nullptr, nullptr, nullptr) != E_OK) continue;
    QVX_FUZZ_CHECK(units >= 1, "an issuer text length below 1");
    std::unique_ptr<char16_t[]> issuer = Exact<char16_t>(static_cast<size_t>(units));
    // This overwrites the serial buffer with the recipient's number, so the decryption below names
    // a recipient the message really has and gets past the lookup. Whatever is left in the buffer
    // is used again by the encryption attempt.
    if (m->GetRecipientIdentity(i, issuer.get(), &units, serial.get(), nullptr, nullptr, nullptr) != E_OK) continue;
    Blob out = {0, nullptr};
    uint32_t n = 0;
    QVX_FUZZ_CHECK(m->Decrypt(nullptr, 0, FakeKey(), issuer.get(), serial.get(), record.get(), 0, &out, nullptr, &n) !=
                       E_OK,
                   "a decryption that the host refused succeeded");
    // A failed decryption must leave the caller's blob empty: a block handed out here would either
    // leak or show data that was not properly decrypted.
    QVX_FUZZ_CHECK(out.data == nullptr && out.length == 0, "a failed decryption handed out a blob");
    QVX_FUZZ_CHECK(m->BeginDecrypt(nullptr, 0, FakeKey(), issuer.get(), serial.get(), record.get(), 0, nullptr, &n) !=
                       E_OK,
                   "a decrypting stream that the host refused began");
  }
  // The refused BeginDecrypt calls must not leave a half-open stream, so an update is answered as
  // if none had been started. With no recipients this repeats the first test.
  QVX_FUZZ_CHECK(m->DecryptUpdate(&some) == E_UNKNOWN_TYPE, "a refused stream left open");
  if (encoded != E_OK) return;
  QVX_FUZZ_CHECK(m->Encrypt(&some, 0, "1.2.840.113549.1.7.1", nullptr, 0, 1, FakeKey(), u"CN=Fuzz", serial.get()) != E_OK,
                 "an encryption that the host refused succeeded");
  // AddRecipient needs an encryption in progress. The refused Encrypt must have cleared its state,
  // or a recipient could be added to something that was given up.
  QVX_FUZZ_CHECK(m->AddRecipient(record.get(), 1, u"CN=Fuzz", serial.get()) == E_UNKNOWN_TYPE,
                 "a recipient added after a refused encryption");
  Blob after = {0, nullptr};
  QVX_FUZZ_CHECK_RC(m->GetEncoded(&after), "GetEncoded after a refused encryption");
  // The length test comes first so that memcmp stays inside both blocks. A change here would mean
  // that the failed encryption had replaced the content or the recipients before the host was
  // asked.
  QVX_FUZZ_CHECK(after.length == before.length && memcmp(after.data, before.data, before.length) == 0,
                 "a refused encryption changed the message");
  Module()->FreeBlob(&after);
  Module()->FreeBlob(&before);
}

// The national parameter structures and the key container. Their getters write nothing when
// they fail.

bool Untouched(const uint8_t* data, size_t n) {
  // The readers below fill their outputs with 0xEE, call the getter and, if it failed, look for
  // any octet that changed. The fill value here and in those memset calls must stay the same.
  for (size_t i = 0; i < n; ++i) {
    if (data[i] != 0xEE) return false;
  }
  return true;
}

void ReadDomainParameterSet(IDomainParameterSet* s, int) {
  std::unique_ptr<CurveParams[]> params = Exact<CurveParams>(1);
  std::unique_ptr<CurvePointAndOrder[]> point = Exact<CurvePointAndOrder>(1);
  std::unique_ptr<uint8_t[]> box1 = Exact<uint8_t>(SBOX_SIZE), box2 = Exact<uint8_t>(SBOX_SIZE);
  // The structures are filled octet by octet, padding included, and examined in the same way after
  // a failure. All four outputs must be intact, so the getter has to check everything before it
  // writes the first of them.
  memset(params.get(), 0xEE, sizeof(CurveParams));
  memset(point.get(), 0xEE, sizeof(CurvePointAndOrder));
  memset(box1.get(), 0xEE, SBOX_SIZE);
  memset(box2.get(), 0xEE, SBOX_SIZE);
  if (s->GetParameterSet(params.get(), point.get(), box1.get(), box2.get()) != E_OK) {
    QVX_FUZZ_CHECK(Untouched(reinterpret_cast<uint8_t*>(params.get()), sizeof(CurveParams)) &&
                       Untouched(reinterpret_cast<uint8_t*>(point.get()), sizeof(CurvePointAndOrder)) &&
                       Untouched(box1.get(), SBOX_SIZE) && Untouched(box2.get(), SBOX_SIZE),
                   "a failed GetParameterSet wrote");
    return;
  }
  QVX_FUZZ_CHECK(params[0].m >= 1 && params[0].m <= 608 && params[0].form == 2, "a parameter set's degree and form");
  // The degree is rounded up to octets: for m = 257 the length is 264 / 8 = 33, so octets 33 to 75
  // must be zero in both arrays. For the largest degree, 608, the length is 76 and the loop has
  // nothing left to test.
  uint32_t length = static_cast<uint32_t>(params[0].m + 7) / 8;
  for (uint32_t i = length; i < 76; ++i) {
    QVX_FUZZ_CHECK(params[0].b[i] == 0 && point[0].point[i] == 0, "a field element past its length");
  }
}

void ReadSBoxParameterSet(ISBoxParameterSet* s, int) {
  std::unique_ptr<uint8_t[]> box = Exact<uint8_t>(SBOX_SIZE), v8 = Exact<uint8_t>(8), v32 = Exact<uint8_t>(32);
  memset(box.get(), 0xEE, SBOX_SIZE);
  memset(v8.get(), 0xEE, 8);
  memset(v32.get(), 0xEE, 32);
  // Only a failure is examined: the three outputs must all be as they were filled. After success
  // any contents are accepted, but a write past one of the exact blocks is still caught.
  if (s->GetValues(box.get(), v8.get(), v32.get()) != E_OK) {
    QVX_FUZZ_CHECK(Untouched(box.get(), SBOX_SIZE) && Untouched(v8.get(), 8) && Untouched(v32.get(), 32),
                   "a failed GetValues wrote");
  }
}

void ReadOctets8Parameters(IOctets8Parameters* p, int) {
  std::unique_ptr<uint8_t[]> out = Exact<uint8_t>(8);
  memset(out.get(), 0xEE, 8);
  if (p->GetOctets8(out.get()) != E_OK) QVX_FUZZ_CHECK(Untouched(out.get(), 8), "a failed GetOctets8 wrote");
}

void ReadPasswordProtectionParameters(IPasswordProtectionParameters* p, int) {
  std::unique_ptr<uint8_t[]> out4 = Exact<uint8_t>(4);
  memset(out4.get(), 0xEE, 4);
  // The length gets a recognisable start value as well, because a failed call must leave it alone
  // like the buffer. The null pointer makes this a measuring call for the second value, while the
  // first one is already written.
  uint32_t n = 0xEEEE;
  if (p->GetParameterValues(out4.get(), nullptr, &n) != E_OK) {
    QVX_FUZZ_CHECK(Untouched(out4.get(), 4) && n == 0xEEEE, "a failed GetParameterValues wrote");
    return;
  }
  QVX_FUZZ_CHECK(n <= 7, "a second value longer than 7 octets");
  std::unique_ptr<uint8_t[]> value = Exact<uint8_t>(n);
  // The value's block has exactly the measured size, at most 7 octets, and the fixed first value
  // is simply written again.
  QVX_FUZZ_CHECK_RC(p->GetParameterValues(out4.get(), value.get(), &n), "GetParameterValues after measuring");
}

// Unprotecting and protecting that the harness's host refuses: no key handed out, the container
// unchanged.
void ReadProtectedKeyContainer(IProtectedKeyContainer* c, int) {
  Blob before = {0, nullptr};
  uint32_t encoded = c->GetEncoded(&before);
  // The pointer starts out non-null on purpose, set to an address that is not used through it.
  // Only then does the test for null below prove that Unprotect itself clears the pointer on
  // failure.
  IPrivateKeyDocument* key = reinterpret_cast<IPrivateKeyDocument*>(&before);
  QVX_FUZZ_CHECK(c->Unprotect("fuzz", &key) != E_OK && key == nullptr, "an unprotection that the host refused");
  if (encoded != E_OK) return;
  // The container passes itself as the object to protect, which needs no further object for the
  // attempt. Whatever the reason for the failure, the encoding taken afterwards must equal the one
  // before.
  QVX_FUZZ_CHECK(c->Protect(c, "fuzz") != E_OK, "a protection that the host refused succeeded");
  Blob after = {0, nullptr};
  QVX_FUZZ_CHECK_RC(c->GetEncoded(&after), "GetEncoded after a refused protection");
  QVX_FUZZ_CHECK(after.length == before.length && memcmp(after.data, before.data, before.length) == 0,
                 "a refused protection changed the container");
  Module()->FreeBlob(&after);
  Module()->FreeBlob(&before);
}

// One row per interface above the universal types and containers, in the order they are tried.
struct TypedReader {
  // The id is kept in the row and handed back to the function, so Through needs only the reader as
  // its template argument.
  uint32_t iid;
  void (*read)(IUnknown* object, uint32_t iid, int depth);
};

// The id and the reader in a row must belong to the same interface. Query stores what it gets
// through an untyped pointer, so a mismatched pair compiles and then calls methods through the
// wrong interface. A new interface needs a reader of the form void(I*, int) and one row here.
const TypedReader kTypedReaders[] = {
    {IID_ALGORITHM_IDENTIFIER, Through<ReadAlgorithm>},
    {IID_NAME, Through<ReadName>},
    {IID_EXTENSION, Through<ReadExtension>},
    {IID_EXTENSION_DOCUMENT, Through<ReadExtensionDocument>},
    {IID_EXTENSIONS, Through<ReadExtensions>},
    {IID_ATTRIBUTE, Through<ReadAttribute>},
    {IID_ATTRIBUTE_DOCUMENT, Through<ReadAttributeDocument>},
    {IID_ATTRIBUTES, Through<ReadAttributes>},
    {IID_ANOTHER_NAME, Through<ReadAnotherName>},
    {IID_GENERAL_NAME, Through<ReadGeneralName>},
    {IID_GENERAL_NAMES, Through<ReadGeneralNames>},
    {IID_CERTIFICATE, Through<ReadCertificate>},
    {IID_CERTIFICATE_DOCUMENT, Through<ReadCertificateDocument>},
    {IID_REVOKED_CERTIFICATE, Through<ReadRevoked>},
    {IID_REVOKED_CERTIFICATE_DOCUMENT, Through<ReadRevokedDocument>},
    {IID_CERTIFICATE_LIST, Through<ReadCertificateList>},
    {IID_CERTIFICATE_LIST_DOCUMENT, Through<ReadCertificateListDocument>},
    {IID_SIGNED_CERTIFICATE_RECORD, Through<ReadSignedCertificateRecord>},
    {IID_ENCRYPTED_PRIVATE_KEY_INFO, Through<ReadEncryptedPrivateKeyInfo>},
    {IID_PRIVATE_KEY_INFO, Through<ReadPrivateKeyInfo>},
    {IID_PRIVATE_KEY_DOCUMENT, Through<ReadPrivateKeyDocument>},
    {IID_CERTIFICATION_REQUEST, Through<ReadCertificationRequest>},
    {IID_CERTIFICATION_REQUEST_DOCUMENT, Through<ReadCertificationRequestDocument>},
    // Values.
    {IID_BASIC_CONSTRAINTS, Through<ReadBasicConstraints>},
    {IID_KEY_USAGE, Through<ReadKeyUsage>},
    {IID_EXT_KEY_USAGE, Through<ReadExtKeyUsage>},
    {IID_KEY_IDENTIFIER, Through<ReadKeyIdentifier>},
    {IID_PRIVATE_KEY_USAGE_PERIOD, Through<ReadPrivateKeyUsagePeriod>},
    {IID_CERTIFICATE_POLICIES, Through<ReadCertificatePolicies>},
    {IID_POLICY_INFORMATION, Through<ReadPolicyInformation>},
    {IID_QC_STATEMENTS, Through<ReadQcStatements>},
    {IID_QC_STATEMENT, Through<ReadQcStatement>},
    {IID_CRL_NUMBER, Through<ReadCrlNumber>},
    {IID_CRL_REASON, Through<ReadCrlReason>},
    {IID_INVALIDITY_DATE, Through<ReadInvalidityDate>},
    {IID_CRL_DISTRIBUTION_POINTS, Through<ReadDistributionPoints>},
    {IID_DISTRIBUTION_POINT, Through<ReadDistributionPoint>},
    {IID_INFO_ACCESS, Through<ReadInfoAccess>},
    {IID_SUBJECT_DIRECTORY_ATTRIBUTES, Through<ReadDirectoryAttributes>},
    {IID_OID_VALUE, Through<ReadOidValue>},
    {IID_CERTIFICATE_REFERENCE, Through<ReadCertificateReference>},
    {IID_BIT_MAP_608, Through<ReadMap<IBitMap608, BIT_MAP_SIZE, 608>>},
    {IID_BIT_MAP_608_B, Through<ReadMap<IBitMap608B, BIT_MAP_SIZE, 608>>},
    {IID_OCTET_MAP_152, Through<ReadMap<IOctetMap152, OCTET_MAP_SIZE, 1216>>},
    {IID_OCTETS_DOCUMENT, Through<ReadOctetsDocument>},
    {IID_TIME_EXTENSION_VALUE, Through<ReadTimeValue>},
    {IID_STATUS_INFO, Through<ReadStatusInfo>},
    // CMS signed data.
    {IID_CONTENT_INFO, Through<ReadContentInfo>},
    {IID_CONTENT_INFO_DOCUMENT, Through<ReadContentInfoDocument>},
    {IID_ISSUER_AND_SERIAL_NUMBER, Through<ReadIssuerAndSerialNumber>},
    {IID_SIGNER_INFO, Through<ReadSignerInfo>},
    {IID_SIGNER_ATTRIBUTE_FORM, Through<ReadAttributeForm>},
    {IID_MESSAGE_SIGNER, Through<ReadMessageSigner>},
    {IID_SIGNED_DATA, Through<ReadSignedData>},
    {IID_SIGNED_MESSAGE, Through<ReadSignedMessage>},
    // CMS enveloped data.
    {IID_ORIGINATOR_PUBLIC_KEY, Through<ReadOriginatorPublicKey>},
    {IID_RECIPIENT_ENCRYPTED_KEY, Through<ReadRecipientEncryptedKey>},
    {IID_KEY_AGREE_RECIPIENT_INFO, Through<ReadKeyAgreeRecipientInfo>},
    {IID_ENVELOPED_DATA, Through<ReadEnvelopedData>},
    {IID_ENVELOPED_MESSAGE, Through<ReadEnvelopedMessage>},
    // Validation service and online status.
    {IID_DVCS_REQUEST, Through<ReadDvcsRequest>},
    {IID_DVCS_REQUEST_INFORMATION, Through<ReadDvcsRequestInformation>},
    {IID_DVCS_DATA, Through<ReadDvcsData>},
    {IID_DIGEST_INFO, Through<ReadDigestInfo>},
    {IID_DVCS_RESPONSE, Through<ReadDvcsResponse>},
    {IID_DVCS_CERT_INFO, Through<ReadDvcsCertInfo>},
    {IID_DVCS_ERROR_NOTICE, Through<ReadDvcsErrorNotice>},
    {IID_TARGET_ETC_CHAIN, Through<ReadTargetEtcChain>},
    {IID_CERT_ETC_TOKEN, Through<ReadCertEtcToken>},
    {IID_DVCS_REQUEST_DOCUMENT, Through<ReadDvcsRequestDocument>},
    {IID_DVCS_RESPONSE_DOCUMENT, Through<ReadDvcsResponseDocument>},
    {IID_SINGLE_REQUEST, Through<ReadSingleRequest>},
    {IID_OCSP_REQUEST, Through<ReadOcspRequest>},
    {IID_OCSP_RESPONSE, Through<ReadOcspResponse>},
    {IID_STATUS_REQUEST_DOCUMENT, Through<ReadStatusRequestDocument>},
    {IID_BASIC_STATUS_RESPONSE, Through<ReadBasicStatusResponse>},
    {IID_STATUS_RESPONSE_DOCUMENT, Through<ReadStatusResponseDocument>},
    // Time-stamping.
    {IID_TIME_STAMP_REQ, Through<ReadTimeStampReq>},
    {IID_TIME_STAMP_RESP, Through<ReadTimeStampResp>},
    {IID_TST_INFO, Through<ReadTstInfo>},
    {IID_TIME_STAMP_REQUEST_DOCUMENT, Through<ReadTimeStampRequestDocument>},
    {IID_TIME_STAMP_RESPONSE_DOCUMENT, Through<ReadTimeStampResponseDocument>},
    {IID_SIGNED_CERTIFICATE_REFERENCE, Through<ReadSignedCertificateReference>},
    {IID_SIGNED_TIME_REFERENCE, Through<ReadSignedTimeReference>},
    {IID_TOKEN_INFO_DOCUMENT, Through<ReadTokenInfoDocument>},
    // National.
    {IID_DSTU4145_PARAMS, Through<ReadDstu4145Params>},
    {IID_EC_BINARY, Through<ReadEcBinary>},
    {IID_PENTANOMIAL, Through<ReadPentanomial>},
    {IID_DOMAIN_PARAMETER_SET, Through<ReadDomainParameterSet>},
    {IID_SBOX_PARAMETER_SET, Through<ReadSBoxParameterSet>},
    {IID_OCTETS8_PARAMETERS, Through<ReadOctets8Parameters>},
    {IID_PASSWORD_PROTECTION_PARAMETERS, Through<ReadPasswordProtectionParameters>},
    {IID_PROTECTED_KEY_CONTAINER, Through<ReadProtectedKeyContainer>},
};

}  // namespace

// The loop does not stop at the first match: an object that answers several interfaces, such as an
// element that is also a document, is read through each of them. Interfaces the object lacks cost
// one failed query, which must leave no pointer behind.
void ReadTyped(IUnknown* object, int depth) {
  for (const TypedReader& reader : kTypedReaders) reader.read(object, reader.iid, depth);
}

}  // namespace qvx_fuzz

// The checks every fuzz target applies to an input, written once.
//
// A target names the element kinds it drives; for each kind the harness decodes the input
// the way a host would (a new element through its creator, optionally tagged, then
// IElement::Decode) and, when decoding succeeds, checks the round trip: measured and written
// lengths agree, the encoding decodes again into a fresh element and re-encodes to the same
// octets, a cut-off copy is refused, a clone encodes the same. Typed getters are read through
// the public interfaces. Every failed check aborts, so libFuzzer reports the input.
#ifndef QVX_FUZZ_HARNESS_H
#define QVX_FUZZ_HARNESS_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "quorvex/quorvex.h"

namespace qvx_fuzz {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what, const char* file, int line, uint32_t code = 0);

#define QVX_FUZZ_CHECK(cond, what) \
  do {                             \
    if (!(cond)) ::qvx_fuzz::Fail(what, __FILE__, __LINE__); \
  } while (0)
#define QVX_FUZZ_CHECK_RC(rc, what)                                  \
  do {                                                               \
    uint32_t qvx_fuzz_rc_ = (rc);                                    \
    if (qvx_fuzz_rc_ != ::qvx::E_OK) ::qvx_fuzz::Fail(what, __FILE__, __LINE__, qvx_fuzz_rc_); \
  } while (0)

// A query that must either succeed with an interface or fail with none.
template <class I>
bool Query(qvx::IUnknown* object, uint32_t iid, qvx::Ref<I>* out) {
  uint32_t rc = object->QueryInterface(iid, out->out_void());
  if (rc != qvx::E_OK) {
    QVX_FUZZ_CHECK(!*out, "QueryInterface failed but stored an interface");
    return false;
  }
  QVX_FUZZ_CHECK(static_cast<bool>(*out), "QueryInterface succeeded with null");
  return true;
}

// The module, initialised once per process (as a host does at start-up).
qvx::IModule* Module();

// The live-object counter as the module reports it.
int32_t LiveObjects();

// Checks on leaving a scope that the live-object counter is back where it was on entering.
class LiveScope {
 public:
  LiveScope();
  ~LiveScope();
  LiveScope(const LiveScope&) = delete;
  LiveScope& operator=(const LiveScope&) = delete;

 private:
  int32_t start_;
};

// Reads the typed getters of an element; depth bounds the walk into components.
typedef void (*Reader)(qvx::IUnknown* object, int depth);

// One class to drive: its creator (or, as a host makes it, its factory key) and a reader for
// its main interface (null: ReadGeneric).
struct Kind {
  const char* name;
  qvx::CreatorFn creator;
  Reader read;
  uint32_t factoryKey;
};

// A document read and written whole through a blob: GetEncoded and SetEncoded of its
// interface iid, reached through Document<I>().
struct DocumentKind {
  const char* name;
  uint32_t factoryKey;
  uint32_t iid;
  uint32_t (*getEncoded)(void* document, qvx::Blob* blob);
  uint32_t (*setEncoded)(void* document, const qvx::Blob* blob);
};

template <class I>
DocumentKind DocumentOf(const char* name, uint32_t factoryKey, uint32_t iid) {
  return DocumentKind{name, factoryKey, iid,
                      [](void* d, qvx::Blob* b) { return static_cast<I*>(d)->GetEncoded(b); },
                      [](void* d, const qvx::Blob* b) { return static_cast<I*>(d)->SetEncoded(b); }};
}

// SetEncoded of the input into a new document; when it succeeds GetEncoded must agree with
// the element encoding, a fresh document must read it back to the same octets and refuse it
// one octet short. Then every getter is read.
void ExerciseDocument(const DocumentKind& kind, const uint8_t* data, size_t size);

// The tag words worth trying for an input: 0, and the EXPLICIT or IMPLICIT word that matches
// its first identifier octet when that octet is not universal.
int TagWordsFor(const uint8_t* data, size_t size, qvx::TagWord out[3]);

// Decodes data into a new element of kind tagged tag and checks everything above. Returns the
// decode code (E_INVALID_ARG when the class refuses the tag word). With `decoded` given, the
// element is handed out (with its reference) when decoding succeeded.
uint32_t Exercise(const Kind& kind, qvx::TagWord tag, const uint8_t* data, size_t size,
                  qvx::IElement** decoded = nullptr);

// Exercise with every tag word of TagWordsFor.
void ExerciseAllTags(const Kind& kind, const uint8_t* data, size_t size);

// The round trip of an element already holding a value (an element made by GetAs, an item of
// a collection): encodes it, decodes the encoding into a fresh element of its class and tag,
// compares. Returns the encoding.
Bytes CheckRoundTrip(qvx::IElement* element);

// Measures, then writes into a buffer of exactly the measured size; both passes must agree.
// Returns the code of the first pass; out is left empty on failure.
uint32_t EncodeExact(qvx::IElement* element, Bytes* out);

// Reads every getter of every interface the object answers, and walks into components,
// items, selections and the objects getters hand out (up to depth levels).
void ReadGeneric(qvx::IUnknown* object, int depth);
// The getters of the interfaces above the universal types and containers (readers.cpp).
void ReadTyped(qvx::IUnknown* object, int depth);

// The universal classes, for GetAs over encapsulated octets and for item types.
const Kind* UniversalKinds(size_t* count);

// Tries GetAs of every universal class on an encapsulating object (ANY, OCTET STRING, BIT
// STRING), checking each element obtained.
void ExerciseEncapsulated(qvx::IUnknown* object, uint32_t iid);

// A copy of data in a heap block of exactly size octets, so reads past the end are caught.
class ExactCopy {
 public:
  ExactCopy(const uint8_t* data, size_t size);
  ~ExactCopy();
  ExactCopy(const ExactCopy&) = delete;
  ExactCopy& operator=(const ExactCopy&) = delete;
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint8_t* data_;
  uint32_t size_;
};

}  // namespace qvx_fuzz

#endif

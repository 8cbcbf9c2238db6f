// A bounded DER reader for the messages and key files this host opens, and the few DER
// writes its key derivation needs.
//
// Only single-octet tags and definite lengths (at most four length octets) are read;
// nothing is ever read outside the buffer given.
#ifndef QVX_HOST_DER_H
#define QVX_HOST_DER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace qvx_host {
namespace detail {

enum : uint8_t {
  kTagInteger = 0x02,
  kTagBitString = 0x03,
  kTagOctetString = 0x04,
  kTagNull = 0x05,
  kTagOid = 0x06,
  kTagSequence = 0x30,
  kTagSet = 0x31,
};

// Context-specific tags: [n] primitive and [n] constructed.
constexpr uint8_t ContextTag(int n) { return static_cast<uint8_t>(0x80 | n); }
constexpr uint8_t ContextConstructed(int n) { return static_cast<uint8_t>(0xA0 | n); }

// One element: its tag, its contents, and the whole encoding (header included).
struct Tlv {
  uint8_t tag = 0;
  const uint8_t* content = nullptr;
  size_t length = 0;
  const uint8_t* whole = nullptr;
  size_t wholeLength = 0;
};

// Reads the elements of one level in order. Any malformed or truncated header makes the
// reader fail for good: every later read answers false and ok() stays false.
class DerReader {
 public:
  DerReader(const uint8_t* data, size_t length) : p_(data), end_(data + length) {}
  explicit DerReader(const Tlv& constructed) : DerReader(constructed.content, constructed.length) {}

  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && p_ == end_; }
  // The next element's tag without reading it; false at the end or after a failure.
  bool PeekTag(uint8_t* tag) const;

  bool Next(Tlv* out);
  // The next element, which must carry tag (otherwise the reader fails).
  bool Expect(uint8_t tag, Tlv* out);
  // The next element when it carries tag; false (and nothing read) otherwise.
  bool Optional(uint8_t tag, Tlv* out);

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

// The contents of an OBJECT IDENTIFIER as dotted text ("" when malformed).
std::string OidText(const Tlv& oid);
bool OidIs(const Tlv& oid, const char* dotted);

// A non-negative INTEGER that fits in 32 bits.
bool SmallUnsigned(const Tlv& integer, uint32_t* out);
// An INTEGER's magnitude without its leading zero octets; false for a negative one.
bool UnsignedMagnitude(const Tlv& integer, const uint8_t** digits, size_t* length);

// An AlgorithmIdentifier: its OID and its parameters (tag 0 when there are none).
bool ReadAlgorithm(const Tlv& sequence, Tlv* oid, Tlv* parameters);

// Appends a header and contents.
void DerAppend(std::vector<uint8_t>* out, uint8_t tag, const uint8_t* content, size_t length);
// The contents octets of a dotted OID.
std::vector<uint8_t> OidContents(const char* dotted);

}  // namespace detail
}  // namespace qvx_host

#endif

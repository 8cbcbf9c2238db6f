/*
 * Reads DER elements from a caller's buffer and writes the few encodings needed elsewhere.
 * DerReader steps through one level at a time, and a nested level is read by making another reader
 * from a constructed element. The elements it returns point into the input, so that buffer must
 * outlive them. The helpers check an element's tag themselves before they interpret its contents.
 */
#include "der.h"

#include <string.h>

namespace qvx_host {
namespace detail {

bool DerReader::PeekTag(uint8_t* tag) const {
  if (!ok_ || p_ == end_) return false;
  *tag = *p_;
  return true;
}

// Writes out and moves p_ only once header and contents are known to fit, so a failed read leaves
// out as it was.
bool DerReader::Next(Tlv* out) {
  if (!ok_ || end_ - p_ < 2) return Fail();
  const uint8_t* start = p_;
  const uint8_t tag = p_[0];
  if ((tag & 0x1F) == 0x1F) return Fail();  // multi-octet tags never occur here
  size_t length = p_[1];
  const uint8_t* q = p_ + 2;
  // The low seven bits count the length octets that follow: 82 01 00 means two octets and a length
  // of 256.
  if (length & 0x80) {
    const size_t n = length & 0x7F;
    if (n == 0 || n > 4 || static_cast<size_t>(end_ - q) < n) return Fail();  // indefinite or too long
    length = 0;
    for (size_t i = 0; i < n; ++i) length = length << 8 | q[i];
    q += n;
  }
  // Compares with the octets left instead of forming q + length, which could point past the
  // buffer.
  if (static_cast<size_t>(end_ - q) < length) return Fail();
  out->tag = tag;
  out->content = q;
  out->length = length;
  out->whole = start;
  out->wholeLength = static_cast<size_t>(q - start) + length;
  p_ = q + length;
  return true;
}

// On a wrong tag out has already been filled, but the reader is failed for good.
bool DerReader::Expect(uint8_t tag, Tlv* out) {
  if (!Next(out)) return false;
  return out->tag == tag ? true : Fail();
}

// False may also mean a malformed element, so a caller that must tell absence from damage checks
// ok() afterwards.
bool DerReader::Optional(uint8_t tag, Tlv* out) {
  uint8_t next;
  if (!PeekTag(&next) || next != tag) return false;
  return Next(out);
}

// The last octet must have its high bit clear, or the final arc would be unfinished.
std::string OidText(const Tlv& oid) {
  if (oid.tag != kTagOid || oid.length == 0 || (oid.content[oid.length - 1] & 0x80)) return std::string();
  std::string text;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < oid.length; ++i) {
    // Seven more bits would push the top of arc out of 64 bits.
    if (arc > (UINT64_MAX >> 7)) return std::string();
    arc = arc << 7 | (oid.content[i] & 0x7F);
    if (oid.content[i] & 0x80) continue;
    if (first) {
      // The first value packs two arcs as 40 * top + second: 2A is 42, giving 1.2. Only top 2 may
      // have a second arc above 39, so everything from 80 up belongs to it.
      const uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      text = std::to_string(top) + "." + std::to_string(arc - 40 * top);
      first = false;
    } else {
      text += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return text;
}

// A malformed dotted string gives empty contents and matches nothing.
bool OidIs(const Tlv& oid, const char* dotted) {
  const std::vector<uint8_t> want = OidContents(dotted);
  return oid.tag == kTagOid && !want.empty() && oid.length == want.size() &&
         memcmp(oid.content, want.data(), want.size()) == 0;
}

// Leading zeros do not count towards the four octets, so 00 FF FF FF FF is accepted. Zero has no
// digits left and yields 0.
bool SmallUnsigned(const Tlv& integer, uint32_t* out) {
  const uint8_t* digits;
  size_t length;
  if (!UnsignedMagnitude(integer, &digits, &length) || length > 4) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < length; ++i) v = v << 8 | digits[i];
  *out = v;
  return true;
}

bool UnsignedMagnitude(const Tlv& integer, const uint8_t** digits, size_t* length) {
  if (integer.tag != kTagInteger || integer.length == 0 || (integer.content[0] & 0x80)) return false;
  const uint8_t* p = integer.content;
  size_t n = integer.length;
  while (n > 0 && *p == 0) ++p, --n;
  *digits = p;
  *length = n;
  return true;
}

// Allows at most one element after the OID; anything further makes the result false.
bool ReadAlgorithm(const Tlv& sequence, Tlv* oid, Tlv* parameters) {
  if (sequence.tag != kTagSequence) return false;
  DerReader r(sequence);
  *parameters = Tlv();
  if (!r.Expect(kTagOid, oid)) return false;
  if (!r.AtEnd() && !r.Next(parameters)) return false;
  return r.AtEnd();
}

// Lengths from 128 up take the long form, least significant digit collected first and written
// last: 300 becomes 82 01 2C. content must not point into out, which may reallocate.
void DerAppend(std::vector<uint8_t>* out, uint8_t tag, const uint8_t* content, size_t length) {
  out->push_back(tag);
  if (length < 0x80) {
    out->push_back(static_cast<uint8_t>(length));
  } else {
    uint8_t digits[sizeof(size_t)];
    int n = 0;
    for (size_t v = length; v != 0; v >>= 8) digits[n++] = static_cast<uint8_t>(v);
    out->push_back(static_cast<uint8_t>(0x80 | n));
    while (n > 0) out->push_back(digits[--n]);
  }
  out->insert(out->end(), content, content + length);
}

std::vector<uint8_t> OidContents(const char* dotted) {
  std::vector<uint64_t> arcs;
  uint64_t v = 0;
  bool digit = false;
  for (const char* p = dotted;; ++p) {
    if (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<uint64_t>(*p - '0');
      digit = true;
    } else if (*p == '.' || *p == 0) {
      // Refuses an empty arc, as in "1..2", a trailing dot or an empty string.
      if (!digit) return std::vector<uint8_t>();
      arcs.push_back(v);
      v = 0;
      digit = false;
      if (*p == 0) break;
    } else {
      return std::vector<uint8_t>();
    }
  }
  if (arcs.size() < 2 || arcs[0] > 2) return std::vector<uint8_t>();
  std::vector<uint8_t> out;
  for (size_t i = 1; i < arcs.size(); ++i) {
    uint64_t arc = i == 1 ? arcs[0] * 40 + arcs[1] : arcs[i];
    uint8_t groups[10];
    int n = 0;
    // Collects seven-bit groups from the low end, ten at most for 64 bits: 804 gives 24 and 06,
    // written as 86 24. The loop runs at least once so that arc 0 still produces an octet.
    do {
      groups[n++] = static_cast<uint8_t>(arc & 0x7F);
      arc >>= 7;
    } while (arc != 0);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
  }
  return out;
}

}  // namespace detail
}  // namespace qvx_host

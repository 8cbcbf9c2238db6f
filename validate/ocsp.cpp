// OCSP responses and times read from their DER for validation.
#include <string>

#include "der_reader.h"
#include "validate.h"

using namespace qvx;

namespace qvxvalidate {
namespace {

// Decodes OCSP responses and times by checking their DER structure; signatures are extracted here
// but not verified. ReadOcsp opens the outer envelope and hands the inner octets to ReadBasic,
// which calls ReadSingle for each certificate's answer. The dates in both pass through
// GeneralizedTime to ParseDerTime and ParseDigits, so one set of rules governs them. Output fields
// are filled as reading goes on, so after a false result the Ocsp may hold part of a response.
const char kBasicResponse[] = "1.3.6.1.5.5.7.48.1.1";

Bytes Whole(const der::Tlv& t) { return Bytes(t.start, t.start + t.size()); }
Bytes Content(const der::Tlv& t) { return Bytes(t.content(), t.content() + t.length); }

// The dotted text of an OBJECT IDENTIFIER TLV; false when it is none or malformed.
bool OidText(const der::Tlv& t, std::string* out) {
  // A set high bit means another octet of the arc follows. If the last octet had it, the loop
  // would end mid-arc and drop that arc unnoticed.
  if (t.tag != 0x06 || t.length == 0 || (t.content()[t.length - 1] & 0x80) != 0) return false;
  std::string text;
  uint64_t arc = 0;
  bool first = true;
  for (size_t i = 0; i < t.length; ++i) {
    const uint8_t b = t.content()[i];
    if (arc == 0 && b == 0x80) return false;  // not the shortest form
    // Tested before the shift, since a larger arc would lose its top bits and read as a different
    // number.
    if (arc > (UINT64_MAX >> 7)) return false;
    arc = arc << 7 | (b & 0x7F);
    if (b & 0x80) continue;
    if (first) {
      // The first encoded number packs two arcs as 40 * top + second: 0x2A is 42, so top is 1 and
      // the second arc 2. From 80 up top stays 2, so the second arc may then exceed 39.
      const uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      text = std::to_string(top) + "." + std::to_string(arc - 40 * top);
      first = false;
    } else {
      text += "." + std::to_string(arc);
    }
    // Zero also tells the 0x80 check above that the next octet starts a new arc.
    arc = 0;
  }
  *out = text;
  return true;
}

// Takes ASCII digits alone, no sign or space, and leaves *out untouched on failure. Callers ask
// for at most four digits, so 9999 is the largest value and uint16_t cannot overflow.
bool Digits(const uint8_t* p, size_t n, uint16_t* out) {
  uint16_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = static_cast<uint16_t>(v * 10 + (p[i] - '0'));
  }
  *out = v;
  return true;
}

// YYYY (or YY) MMDDHHMMSS, then optional fractions and Z, nothing after.
bool ParseDigits(const uint8_t* p, size_t n, bool twoDigitYear, Time* out) {
  const size_t yearDigits = twoDigitYear ? 2 : 4;
  // The minimum is 13 octets with a two-digit year and 15 with four. It also guards p[n - 1] and
  // the fixed offsets read below.
  if (n < yearDigits + 11 || p[n - 1] != 'Z') return false;
  Time t = {};
  if (!Digits(p, yearDigits, &t.year) || !Digits(p + yearDigits, 2, &t.month) ||
      !Digits(p + yearDigits + 2, 2, &t.day) || !Digits(p + yearDigits + 4, 2, &t.hour) ||
      !Digits(p + yearDigits + 6, 2, &t.minute) || !Digits(p + yearDigits + 8, 2, &t.second)) {
    return false;
  }
  // Index just past the seconds. For "20290101000001.25Z" it is 14, where the dot stands, and the
  // fraction loop checks octets 15 and 16. The fraction is checked but not stored.
  size_t at = yearDigits + 10;
  if (at + 1 != n) {
    // Fractions of a second, GeneralizedTime only: a dot and at least one digit before the Z.
    if (twoDigitYear || p[at] != '.' || n - 1 <= at + 1) return false;
    uint16_t digit = 0;
    for (size_t i = at + 1; i < n - 1; ++i) {
      if (!Digits(p + i, 1, &digit)) return false;
    }
  }
  // 49 becomes 2049 and 50 becomes 1950.
  if (twoDigitYear) t.year = static_cast<uint16_t>(t.year + (t.year < 50 ? 2000 : 1900));
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60) {
    return false;
  }
  *out = t;
  return true;
}

// The tag is tested here because ParseDerTime also accepts UTCTime. It gets the whole element,
// header included, since it reads the header itself.
bool GeneralizedTime(const der::Tlv& t, Time* out) {
  return t.tag == 0x18 && ParseDerTime(t.start, t.size(), out);
}

bool ReadSingle(const der::Tlv& single, OcspSingle* out, std::string* why) {
  std::vector<der::Tlv> fields, certId, algorithm;
  if (single.tag != 0x30 || !der::Children(single, &fields) || fields.size() < 3 || fields[0].tag != 0x30 ||
      !der::Children(fields[0], &certId) || certId.size() != 4 || certId[0].tag != 0x30 ||
      !der::Children(certId[0], &algorithm) || algorithm.empty() || !OidText(algorithm[0], &out->hashAlgorithm) ||
      certId[1].tag != 0x04 || certId[2].tag != 0x04 || certId[3].tag != 0x02 || certId[3].length == 0) {
    *why = "a single response does not read";
    return false;
  }
  out->nameHash = Content(certId[1]);
  out->keyHash = Content(certId[2]);
  // Kept as encoded, including a leading zero octet, so it must be compared with a serial in the
  // same form.
  out->serial = Content(certId[3]);
  const der::Tlv& status = fields[1];
  if (status.tag == 0x80 && status.length == 0) {
    out->status = 0;
  } else if (status.tag == 0xA1) {
    std::vector<der::Tlv> revoked;
    // The first child is the revocation time; later children, such as a reason, are accepted
    // unread.
    if (!der::Children(status, &revoked) || revoked.empty() || !GeneralizedTime(revoked[0], &out->revocationTime)) {
      *why = "a revocation does not read";
      return false;
    }
    out->status = 1;
  } else if (status.tag == 0x82 && status.length == 0) {
    out->status = 2;
  } else {
    *why = "a certificate status does not read";
    return false;
  }
  if (!GeneralizedTime(fields[2], &out->thisUpdate)) {
    *why = "a thisUpdate does not read";
    return false;
  }
  // Optional fields with a tag other than 0xA0 are skipped and do not refuse the response.
  for (size_t i = 3; i < fields.size(); ++i) {
    std::vector<der::Tlv> next;
    if (fields[i].tag == 0xA0) {
      if (!der::Children(fields[i], &next) || next.size() != 1 || !GeneralizedTime(next[0], &out->nextUpdate)) {
        *why = "a nextUpdate does not read";
        return false;
      }
      out->hasNextUpdate = true;
    }
  }
  return true;
}

bool ReadBasic(const uint8_t* data, size_t size, Ocsp* out, std::string* why) {
  der::Tlv basic;
  std::vector<der::Tlv> parts, tbs, algorithm, responder, singles;
  if (!der::Read(data, size, &basic) || basic.size() != size || basic.tag != 0x30 || !der::Children(basic, &parts) ||
      parts.size() < 3 || parts[0].tag != 0x30 || !der::Children(parts[0], &tbs) || parts[1].tag != 0x30 ||
      !der::Children(parts[1], &algorithm) || algorithm.empty() || !OidText(algorithm[0], &out->signatureAlgorithm) ||
      parts[2].tag != 0x03 || parts[2].length < 1 || parts[2].content()[0] != 0) {
    *why = "the basic response does not read";
    return false;
  }
  // Tag and length are kept because the signature covers the complete encoding.
  out->tbs = Whole(parts[0]);
  // The first content octet counts the unused bits and was required to be 0 above; the signature
  // starts after it.
  out->signature.assign(parts[2].content() + 1, parts[2].content() + parts[2].length);
  size_t at = !tbs.empty() && tbs[0].tag == 0xA0 ? 1 : 0;  // the version
  if (tbs.size() < at + 3 || !der::Children(tbs[at], &responder) || responder.size() != 1) {
    *why = "the response data do not read";
    return false;
  }
  // The responder is named either by its encoded Name or by a hash of its key, so just one of the
  // two fields is filled.
  if (tbs[at].tag == 0xA1 && responder[0].tag == 0x30) {
    out->responderName = Whole(responder[0]);
  } else if (tbs[at].tag == 0xA2 && responder[0].tag == 0x04) {
    out->responderKeyHash = Content(responder[0]);
  } else {
    *why = "the responder identifier does not read";
    return false;
  }
  if (!GeneralizedTime(tbs[at + 1], &out->producedAt) || tbs[at + 2].tag != 0x30 ||
      !der::Children(tbs[at + 2], &singles)) {
    *why = "the response data do not read";
    return false;
  }
  // One unreadable answer refuses the whole response, while an empty list is accepted and leaves
  // singles empty.
  for (const der::Tlv& s : singles) {
    OcspSingle single;
    if (!ReadSingle(s, &single, why)) return false;
    out->singles.push_back(single);
  }
  if (parts.size() > 3) {
    std::vector<der::Tlv> wrapped, certs;
    if (parts[3].tag != 0xA0 || !der::Children(parts[3], &wrapped) || wrapped.size() != 1 || wrapped[0].tag != 0x30 ||
        !der::Children(wrapped[0], &certs)) {
      *why = "the certificates carried do not read";
      return false;
    }
    for (const der::Tlv& c : certs) out->certs.push_back(Whole(c));
  }
  // Set last, so a true value means that every part above was read.
  out->basic = true;
  return true;
}

}  // namespace

bool ParseDerTime(const uint8_t* der, size_t size, Time* out) {
  der::Tlv t;
  if (!der::Read(der, size, &t) || t.size() != size || (t.tag != 0x17 && t.tag != 0x18)) return false;
  return ParseDigits(t.content(), t.length, t.tag == 0x17, out);
}

// The length of 15 leaves room for a four-digit year and no fraction.
bool ParseTimeText(const std::string& text, Time* out) {
  return text.size() == 15 && ParseDigits(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, out);
}

bool ReadOcsp(const uint8_t* data, size_t size, Ocsp* out, std::string* why) {
  der::Tlv outer;
  std::vector<der::Tlv> top;
  if (!der::Read(data, size, &outer) || outer.size() != size || outer.tag != 0x30 || !der::Children(outer, &top) ||
      top.empty() || top.size() > 2 || top[0].tag != 0x0A || top[0].length != 1) {
    *why = "not an OCSP response";
    return false;
  }
  out->responseStatus = top[0].content()[0];
  if (top.size() == 1) return true;  // a refusal: the status alone
  std::vector<der::Tlv> wrapped, bytes;
  std::string type;
  if (top[1].tag != 0xA0 || !der::Children(top[1], &wrapped) || wrapped.size() != 1 || wrapped[0].tag != 0x30 ||
      !der::Children(wrapped[0], &bytes) || bytes.size() != 2 || !OidText(bytes[0], &type) || bytes[1].tag != 0x04) {
    *why = "the response bytes do not read";
    return false;
  }
  if (type != kBasicResponse) return true;  // another type: read, but not usable
  return ReadBasic(bytes[1].content(), bytes[1].length, out, why);
}

}  // namespace qvxvalidate

// Differential reading of certificates and revocation lists: the library (through its public
// interfaces, as a host reads them) and OpenSSL's d2i_X509 / d2i_X509_CRL are asked the same
// questions about each input, and every answer on which they differ is reported.
//
//   qvx_differential [PATH...]                       survey: disagreements and a table; exit 0
//   qvx_differential --expect [--verdicts FILE] PATH...
//   qvx_differential --show PATH...                  each input's verdict, as --expect reads it
//
// For every input: is it a certificate, a list or neither (both readings are tried on both
// sides); does each side decode it; does each side re-encode it to the input octets; and, when
// both decode, the serial number (INTEGER content), issuer and subject (DER of the Name as each
// side would write it), validity (UTC seconds; the time form apart), extensions (OID and
// criticality, in order) and for lists thisUpdate, nextUpdate, the entries (serial number,
// revocation date, extensions) and the list extensions.
//
// OpenSSL keeps the octets of a decoded to-be-signed part and hands them back from i2d, so its
// re-encoding is forced: i2d_re_X509_tbs / i2d_re_X509_CRL_tbs mark that part modified first.
// The names it still writes from the octets it received (it caches them apart). Fields are read
// before the re-encoding.
//
// Each disagreement carries a hint: the rules of DER the input breaks (or else the first rule
// of the certificate and list definitions or of the library's fixed profile), as found by a
// small independent check here, or "DER-clean".
//
// --expect: each input's verdict (its kind, both sides' answers, the hint and its
// disagreements) must equal the one committed for it: NAME.verdict beside input NAME.der, or
// the lines "NAME: ..." of the --verdicts file; an input with neither must be read alike by
// both sides in full (decoded, same octets, no disagreement). Exit status 1 on any difference.
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quorvex/quorvex.h"

using Bytes = std::vector<uint8_t>;

namespace {

// ---------------------------------------------------------------------------------------------
// Text helpers.

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}
std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }

// Long values (names) are shown shortened in lines; the comparison uses the whole value.
std::string Short(const std::string& s) { return s.size() <= 96 ? s : s.substr(0, 80) + "...(" + std::to_string(s.size() / 2) + " octets)"; }

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : ",") + item;
  return s.empty() ? "none" : s;
}

std::string Basename(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------------------------
// A bounded DER reader and the independent rule check behind the hints.

struct Tlv {
  uint32_t tag = 0;     // identifier octet for low tags; (class|constructed) << 24 | number above 30
  uint8_t first = 0;    // the first identifier octet
  const uint8_t* start = nullptr;
  size_t header = 0;
  size_t length = 0;
  const uint8_t* content() const { return start + header; }
  size_t size() const { return header + length; }
  bool constructed() const { return (first & 0x20) != 0; }
  bool universal() const { return (first & 0xC0) == 0; }
  uint32_t number() const { return (first & 0x1F) != 0x1F ? first & 0x1Fu : tag & 0xFFFFFFu; }
};

// One TLV; fault names what makes it not DER (empty when it is read as DER), and false when it
// cannot be read at all.
bool ReadTlv(const uint8_t* data, size_t size, Tlv* t, std::string* fault) {
  size_t i = 0;
  if (size < 2) return *fault = "truncated", false;
  t->start = data;
  t->first = data[i++];
  t->tag = t->first;
  if ((t->first & 0x1F) == 0x1F) {
    uint32_t number = 0;
    if (data[i] == 0x80) *fault = "non-minimal tag number";
    for (;;) {
      if (i >= size || number > 0xFFFF) return *fault = "bad tag number", false;
      uint8_t b = data[i++];
      number = (number << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) break;
    }
    if (number < 31 && fault->empty()) *fault = "high tag form for a low number";
    t->tag = (static_cast<uint32_t>(t->first & 0xE0) << 24) | number;
  }
  if (i >= size) return *fault = "truncated", false;
  uint8_t l = data[i++];
  size_t length = l;
  if (l == 0x80) return *fault = "indefinite length", false;
  if (l == 0xFF) return *fault = "reserved length octet", false;
  if (l & 0x80) {
    size_t n = l & 0x7F;
    if (n > 4 || i + n > size) return *fault = "bad length", false;
    if (data[i] == 0 && fault->empty()) *fault = "non-minimal length";
    length = 0;
    for (size_t k = 0; k < n; ++k) length = (length << 8) | data[i + k];
    i += n;
    if (length < 0x80 && fault->empty()) *fault = "non-minimal length";
  }
  if (length > size - i) return *fault = "truncated", false;
  t->header = i;
  t->length = length;
  return true;
}

// The TLVs filling a constructed content; false (with the fault) when they do not fill it.
bool Children(const Tlv& parent, std::vector<Tlv>* out, std::string* fault) {
  out->clear();
  const uint8_t* p = parent.content();
  size_t left = parent.length;
  while (left > 0) {
    Tlv t;
    if (!ReadTlv(p, left, &t, fault)) return false;
    out->push_back(t);
    p += t.size();
    left -= t.size();
  }
  return true;
}

bool Digits(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

bool Printable(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         (ch != 0 && strchr(" '()+,-./:=?", ch) != nullptr);
}

// Well-formed UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool Utf8Valid(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    size_t more = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
    if (more == 4) return false;
    uint32_t c = more == 0 ? b : b & (0x3F >> more);
    for (size_t k = 1; k <= more; ++k) {
      if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// Whether the field of this tag holds an Extensions SEQUENCE with no item (SIZE (1..MAX) in
// both definitions).
bool EmptyExtensionList(const std::vector<Tlv>& tbs, uint8_t tag) {
  std::string fault;
  for (const Tlv& t : tbs) {
    std::vector<Tlv> list;
    if (t.first == tag && Children(t, &list, &fault) && list.size() == 1 && list[0].first == 0x30 && list[0].length == 0)
      return true;
  }
  return false;
}

bool IsExtensionShape(const std::vector<Tlv>& c) {
  return c.size() == 3 && c[0].first == 0x06 && c[1].first == 0x01 && c[2].first == 0x04;
}

// The DER faults within t, depth-first; a part whose TLVs cannot be read is left there.
void CheckDer(const Tlv& t, int depth, std::vector<std::string>* faults) {
  std::string fault;
  if (depth > 64) return faults->push_back("nesting too deep");
  const uint8_t* c = t.content();
  size_t n = t.length;
  if (t.constructed()) {
    if (t.universal() && t.number() != 16 && t.number() != 17 && t.number() != 8 && t.number() != 11)
      return faults->push_back("constructed form of a primitive type");
    std::vector<Tlv> kids;
    bool read = Children(t, &kids, &fault);
    if (!fault.empty()) faults->push_back(fault);
    if (!read) return;
    for (const Tlv& k : kids) CheckDer(k, depth + 1, faults);
    if (t.first == 0x31) {
      for (size_t i = 1; i < kids.size(); ++i) {
        const Tlv& a = kids[i - 1];
        const Tlv& b = kids[i];
        if (std::lexicographical_compare(b.start, b.start + b.size(), a.start, a.start + a.size()))
          return faults->push_back("unsorted SET");
      }
    }
    if (t.first == 0x30 && IsExtensionShape(kids) && kids[1].length == 1 && kids[1].content()[0] == 0)
      return faults->push_back("critical FALSE encoded (DEFAULT)");
    return;
  }
  if (!t.universal()) return;
  switch (t.number()) {
    case 16:
    case 17:
      return faults->push_back("primitive form of SEQUENCE or SET");
    case 1:
      if (n != 1) return faults->push_back("BOOLEAN length");
      if (c[0] != 0 && c[0] != 0xFF) return faults->push_back("BOOLEAN not 00 or FF");
      break;
    case 2:
    case 10:
      if (n == 0) return faults->push_back("empty INTEGER");
      if (n >= 2 && ((c[0] == 0 && !(c[1] & 0x80)) || (c[0] == 0xFF && (c[1] & 0x80)))) return faults->push_back("non-minimal INTEGER");
      break;
    case 3:
      if (n == 0 || c[0] > 7 || (n == 1 && c[0] != 0)) return faults->push_back("bad BIT STRING");
      if (c[0] != 0 && (c[n - 1] & ((1u << c[0]) - 1)) != 0) return faults->push_back("BIT STRING unused bits set");
      break;
    case 5:
      if (n != 0) return faults->push_back("NULL with content");
      break;
    case 6:
      if (n == 0 || (c[n - 1] & 0x80)) return faults->push_back("bad OBJECT IDENTIFIER");
      for (size_t i = 0; i < n; ++i)
        if (c[i] == 0x80 && (i == 0 || !(c[i - 1] & 0x80))) return faults->push_back("non-minimal OID arc");
      break;
    case 12:
      if (!Utf8Valid(c, n)) return faults->push_back("UTF8String not UTF-8");
      break;
    case 18:
      for (size_t i = 0; i < n; ++i)
        if (!(c[i] == ' ' || (c[i] >= '0' && c[i] <= '9'))) return faults->push_back("NumericString character");
      break;
    case 19:
      for (size_t i = 0; i < n; ++i)
        if (!Printable(c[i])) return faults->push_back("PrintableString character");
      break;
    case 22:
      for (size_t i = 0; i < n; ++i)
        if (c[i] >= 0x80) return faults->push_back("IA5String character");
      break;
    case 26:
      for (size_t i = 0; i < n; ++i)
        if (c[i] < 0x20 || c[i] > 0x7E) return faults->push_back("VisibleString character");
      break;
    case 28:
      if (n % 4 != 0) return faults->push_back("UniversalString length");
      break;
    case 30:
      if (n % 2 != 0) return faults->push_back("BMPString length");
      break;
    case 23:
      if (n != 13 || c[12] != 'Z' || !Digits(c, 12)) return faults->push_back("UTCTime not YYMMDDHHMMSSZ");
      break;
    case 24:
      if (n != 15 || c[14] != 'Z' || !Digits(c, 14)) return faults->push_back("GeneralizedTime not YYYYMMDDHHMMSSZ");
      break;
    default:
      break;
  }
}

// The first form within t that DER allows but the library's fixed model does not hold: an
// OBJECT IDENTIFIER whose first two arcs take more than one octet (2.40 and above) or with more
// than 16 arcs, a name attribute value other than UTF8String, PrintableString or BMPString
// (recognised as an item {OID, value} of a SET).
std::string CheckModel(const Tlv& t, int depth) {
  std::string fault;
  if (depth > 64) return std::string();
  if (t.first == 0x06) {
    size_t arcs = 1;
    for (size_t i = 0; i < t.length; ++i) arcs += (t.content()[i] & 0x80) == 0;
    if (t.length > 0 && (t.content()[0] & 0x80)) return "profile: OID arcs 2.40 and above";
    if (arcs > 16) return "profile: OID of more than 16 arcs";
    return std::string();
  }
  if (!t.constructed()) return std::string();
  std::vector<Tlv> kids;
  if (!Children(t, &kids, &fault)) return std::string();
  for (const Tlv& k : kids) {
    std::string f = CheckModel(k, depth + 1);
    if (!f.empty()) return f;
    std::vector<Tlv> pair;
    if (t.first == 0x31 && k.first == 0x30 && Children(k, &pair, &fault) && pair.size() == 2 && pair[0].first == 0x06 &&
        pair[1].first != 0x0C && pair[1].first != 0x13 && pair[1].first != 0x1E)
      return "profile: name value not UTF8String, PrintableString or BMPString";
  }
  return std::string();
}

// The version of a to-be-signed part: the [0] EXPLICIT INTEGER of a certificate, the plain
// INTEGER of a list; -1 when absent, -2 when unreadable.
long TbsVersion(const std::vector<Tlv>& fields, bool list) {
  if (fields.empty()) return -1;
  const Tlv* v = nullptr;
  std::vector<Tlv> inner;
  std::string fault;
  if (!list && fields[0].first == 0xA0) {
    if (!Children(fields[0], &inner, &fault) || inner.size() != 1) return -2;
    v = &inner[0];
  } else if (list && fields[0].first == 0x02) {
    v = &fields[0];
  }
  if (v == nullptr) return -1;
  if (v->first != 0x02 || v->length == 0 || v->length > 4) return -2;
  long value = 0;
  for (size_t i = 0; i < v->length; ++i) value = (value << 8) | v->content()[i];
  return value;
}

// The rule of the certificate or list definition, or else of the library's fixed profile
// (version 3 certificates, version 2 lists with revokedCertificates, UTCTime dates, the model
// of OIDs and names), that a DER-readable input breaks; empty when none.
std::string Definition(const Bytes& input, const Tlv& top) {
  std::string fault;
  std::string f = CheckModel(top, 0);
  if (!f.empty()) return f;
  std::vector<Tlv> outer, tbs;
  if (top.first != 0x30 || !Children(top, &outer, &fault) || outer.empty() || outer[0].first != 0x30 ||
      !Children(outer[0], &tbs, &fault))
    return std::string();
  // A certificate's tbs has the serial INTEGER then the signature SEQUENCE after any version;
  // a list's the signature SEQUENCE then the issuer.
  size_t at = !tbs.empty() && tbs[0].first == 0xA0 ? 1 : 0;
  bool certificate = tbs.size() > at + 3 && tbs[at].first == 0x02 && tbs[at + 1].first == 0x30 &&
                     tbs[at + 2].first == 0x30 && tbs[at + 3].first == 0x30;
  bool hasExtensions = false;
  for (const Tlv& t : tbs) hasExtensions |= t.first == 0xA3;
  if (certificate) {
    long version = TbsVersion(tbs, false);
    if (version == 0) return "version 1 encoded (DEFAULT)";
    bool uniqueIds = false;
    for (const Tlv& t : tbs) uniqueIds |= t.first == 0x81 || t.first == 0xA1 || t.first == 0x82 || t.first == 0xA2;
    if (version == -1 && (hasExtensions || uniqueIds)) return "version 1 with extensions or unique ids";
    if (version == 1 && hasExtensions) return "version 2 with extensions";
    if (version == -1) return "profile: version 1 certificate";
    if (version == 1) return "profile: version 2 certificate";
    if (version != 2) return "version outside 1 to 3";
    if (tbs.size() > at + 4) {
      std::vector<Tlv> validity;
      if (Children(tbs[at + 3], &validity, &fault))
        for (const Tlv& t : validity)
          if (t.first == 0x18)
            return t.length >= 4 && memcmp(t.content(), "2050", 4) < 0 ? "GeneralizedTime before 2050"
                                                                      : "profile: GeneralizedTime validity";
    }
    return EmptyExtensionList(tbs, 0xA3) ? "empty extension list" : std::string();
  }
  long version = TbsVersion(tbs, true);
  bool listExtensions = false;
  bool entryExtensions = false;
  for (const Tlv& t : tbs) {
    listExtensions |= t.first == 0xA0;
    if (t.first == 0x30 && &t != &tbs[0]) {
      std::vector<Tlv> entries, fields;
      if (Children(t, &entries, &fault))
        for (const Tlv& e : entries)
          if (e.first == 0x30 && Children(e, &fields, &fault) && fields.size() == 3 && fields[0].first == 0x02) entryExtensions = true;
    }
  }
  if (version == -1 && (listExtensions || entryExtensions)) return "version 1 list with extensions";
  if (version == -1) return "profile: version 1 list";
  if (version != 1) return "version outside 1 and 2";
  for (const Tlv& t : tbs)
    if (t.first == 0x18)
      return t.length >= 4 && memcmp(t.content(), "2050", 4) < 0 ? "GeneralizedTime before 2050" : "profile: GeneralizedTime date";
  // version, signature, issuer, thisUpdate, then nextUpdate when it is a time.
  size_t entriesAt = 4 + (tbs.size() > 4 && (tbs[4].first == 0x17 || tbs[4].first == 0x18) ? 1 : 0);
  if (tbs.size() <= entriesAt || tbs[entriesAt].first != 0x30) return "profile: list without revokedCertificates";
  if (EmptyExtensionList(tbs, 0xA0)) return "empty extension list";
  if (tbs[entriesAt].length == 0) return "empty revokedCertificates";
  return std::string();
}

// The hint for an input: its distinct DER faults in the order found, trailing octets, and the
// rule of Definition it breaks (the one that makes a side refuse is not always the first), or
// "DER-clean". A fault of the outermost header alone stops the reading.
std::string Hint(const Bytes& input) {
  Tlv top;
  std::string fault;
  if (!ReadTlv(input.data(), input.size(), &top, &fault)) return fault;
  if (!fault.empty()) return fault;
  std::vector<std::string> faults;
  CheckDer(top, 0, &faults);
  if (top.size() != input.size()) faults.push_back("trailing octets");
  std::string rule = Definition(input, top);
  if (!rule.empty()) faults.push_back(rule);
  std::string all;
  for (size_t i = 0; i < faults.size(); ++i)
    if (std::find(faults.begin(), faults.begin() + i, faults[i]) == faults.begin() + i) all += (all.empty() ? "" : " + ") + faults[i];
  return all.empty() ? "DER-clean" : all;
}

// The TLVs of the to-be-signed part of an encoding; empty when it cannot be read.
std::vector<Tlv> TbsFields(const Bytes& tbs) {
  Tlv top;
  std::string fault;
  std::vector<Tlv> fields;
  if (!ReadTlv(tbs.data(), tbs.size(), &top, &fault) || !Children(top, &fields, &fault)) fields.clear();
  return fields;
}

// ---------------------------------------------------------------------------------------------
// What each side answers.

struct Entry {
  std::string serial;
  long long date = 0;
  std::vector<std::string> extensions;
};

struct Answer {
  bool decodes = false;
  std::string refusal;      // why it does not decode
  std::string reencoding;   // "same octets", "same octets, N trailing octets left", "other octets ..."
  Bytes encoded;            // the re-encoding itself
  std::string version;
  std::string serial;
  std::string issuer;
  std::string subject;
  long long notBefore = 0, notAfter = 0;
  std::string notBeforeForm, notAfterForm;
  std::vector<std::string> extensions;  // "oid" or "oid!" when critical
  long long thisUpdate = 0;
  bool hasNextUpdate = false;
  long long nextUpdate = 0;
  std::string thisUpdateForm, nextUpdateForm;
  std::vector<Entry> entries;
};

std::string ReencodingAnswer(const Bytes& input, const uint8_t* out, size_t n) {
  if (n == input.size() && memcmp(out, input.data(), n) == 0) return "same octets";
  if (n < input.size() && memcmp(out, input.data(), n) == 0)
    return "same octets, " + std::to_string(input.size() - n) + " trailing octets left";
  size_t at = 0;
  while (at < n && at < input.size() && out[at] == input[at]) ++at;
  return "other octets (" + std::to_string(n) + " octets, first difference at " + std::to_string(at) + ")";
}

// -1 stands for fields that are no date (OpenSSL's answer when it cannot convert a time).
std::string TimeText(long long seconds) {
  if (seconds == -1) return "not a date";
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (gmtime_r(&t, &tm) == nullptr) return std::to_string(seconds);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

long long Seconds(int year, int month, int day, int hour, int minute, int second) {
  // The library holds the fields as read, without a range test; timegm would carry them over.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return -1;
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<long long>(timegm(&tm));
}

// ----- the library

class Library {
 public:
  Library() {
    if (QvxInitialize() != qvx::E_OK) return;
    if (QvxGetInterface(&module_) != qvx::E_OK) {
      module_ = nullptr;
      QvxFinalize();
    }
  }
  ~Library() {
    if (module_ == nullptr) return;
    module_->Release();
    QvxFinalize();
  }
  bool ready() const { return module_ != nullptr; }

  Answer Certificate(const Bytes& input) {
    Answer a;
    qvx::Ref<qvx::ICertificateDocument> doc;
    uint32_t rc = module_->CreateObject(qvx::KEY_CERTIFICATE_DOCUMENT, qvx::IID_CERTIFICATE_DOCUMENT, doc.out_void());
    qvx::Blob blob = {static_cast<uint32_t>(input.size()), const_cast<uint8_t*>(input.data())};
    if (rc == qvx::E_OK) rc = doc->SetEncoded(&blob);
    if (rc != qvx::E_OK) return Refused(rc);
    a.decodes = true;
    a.reencoding = Reencoding(doc.get(), input, &a.encoded);
    qvx::Ref<qvx::ICertificate> cert = doc.Query<qvx::ICertificate>(qvx::IID_CERTIFICATE);
    if (!cert) return a.reencoding = "no certificate interface", a;
    a.version = "3";
    uint32_t n = 0;
    if (cert->GetSerialNumber(nullptr, &n, 0) == qvx::E_OK) {
      Bytes serial(n);
      if (n == 0 || cert->GetSerialNumber(serial.data(), &n, n) == qvx::E_OK) a.serial = Hex(serial);
    }
    Bytes tbs;
    if (cert->EncodeTbs(nullptr, &n) == qvx::E_OK) {
      tbs.resize(n);
      if (cert->EncodeTbs(tbs.data(), &n) != qvx::E_OK) tbs.clear();
    }
    std::vector<Tlv> fields = TbsFields(tbs);
    size_t at = !fields.empty() && fields[0].first == 0xA0 ? 1 : 0;
    if (fields.size() > at + 4) {
      a.issuer = Hex(fields[at + 2].start, fields[at + 2].size());
      a.subject = Hex(fields[at + 4].start, fields[at + 4].size());
      std::vector<Tlv> validity;
      std::string fault;
      if (Children(fields[at + 3], &validity, &fault) && validity.size() == 2) {
        a.notBeforeForm = FormOf(validity[0].first);
        a.notAfterForm = FormOf(validity[1].first);
      }
    }
    qvx::Time from = {}, to = {};
    if (cert->GetValidity(&from, &to) == qvx::E_OK) {
      a.notBefore = Seconds(from);
      a.notAfter = Seconds(to);
    }
    a.extensions = Extensions(cert.get());
    return a;
  }

  Answer List(const Bytes& input) {
    Answer a;
    qvx::Ref<qvx::ICertificateListDocument> doc;
    uint32_t rc = module_->CreateObject(qvx::KEY_CERTIFICATE_LIST_DOCUMENT, qvx::IID_CERTIFICATE_LIST_DOCUMENT, doc.out_void());
    qvx::Blob blob = {static_cast<uint32_t>(input.size()), const_cast<uint8_t*>(input.data())};
    if (rc == qvx::E_OK) rc = doc->SetEncoded(&blob);
    if (rc != qvx::E_OK) return Refused(rc);
    a.decodes = true;
    a.reencoding = Reencoding(doc.get(), input, &a.encoded);
    qvx::Ref<qvx::ICertificateList> list = doc.Query<qvx::ICertificateList>(qvx::IID_CERTIFICATE_LIST);
    if (!list) return a.reencoding = "no list interface", a;
    int32_t version = 0;
    if (list->GetVersion(&version) == qvx::E_OK) a.version = std::to_string(version + 1);
    uint32_t n = 0;
    Bytes tbs;
    if (list->EncodeTbs(nullptr, &n) == qvx::E_OK) {
      tbs.resize(n);
      if (list->EncodeTbs(tbs.data(), &n) != qvx::E_OK) tbs.clear();
    }
    std::vector<Tlv> fields = TbsFields(tbs);
    size_t at = !fields.empty() && fields[0].first == 0x02 ? 1 : 0;
    if (fields.size() > at + 2) {
      a.issuer = Hex(fields[at + 1].start, fields[at + 1].size());
      a.thisUpdateForm = FormOf(fields[at + 2].first);
      if (fields.size() > at + 3 && (fields[at + 3].first == 0x17 || fields[at + 3].first == 0x18))
        a.nextUpdateForm = FormOf(fields[at + 3].first);
    }
    qvx::Time t = {};
    if (list->GetThisUpdate(&t) == qvx::E_OK) a.thisUpdate = Seconds(t);
    if (list->GetNextUpdate(&t) == qvx::E_OK) {
      a.hasNextUpdate = true;
      a.nextUpdate = Seconds(t);
    }
    int32_t count = 0;
    list->GetRevokedCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      Entry e;
      qvx::Ref<qvx::IRevokedCertificate> entry;
      if (list->GetRevoked(i, entry.out()) == qvx::E_OK) {
        uint32_t length = 0;
        if (entry->GetSerialNumber(nullptr, &length, 0) == qvx::E_OK) {
          Bytes serial(length);
          if (length == 0 || entry->GetSerialNumber(serial.data(), &length, length) == qvx::E_OK) e.serial = Hex(serial);
        }
        if (entry->GetRevocationDate(&t) == qvx::E_OK) e.date = Seconds(t);
        e.extensions = Extensions(entry.get());
      }
      a.entries.push_back(e);
    }
    a.extensions = Extensions(list.get());
    return a;
  }

 private:
  static Answer Refused(uint32_t rc) {
    Answer a;
    const char* name = qvx::ResultName(rc);
    a.refusal = name != nullptr ? name : "result " + std::to_string(rc);
    return a;
  }
  static const char* FormOf(uint8_t tag) { return tag == 0x17 ? "UTCTime" : tag == 0x18 ? "GeneralizedTime" : "?"; }
  static long long Seconds(const qvx::Time& t) { return ::Seconds(t.year, t.month, t.day, t.hour, t.minute, t.second); }

  template <class Document>
  std::string Reencoding(Document* doc, const Bytes& input, Bytes* encoded) {
    qvx::Blob out = {0, nullptr};
    uint32_t rc = doc->GetEncoded(&out);
    if (rc != qvx::E_OK) {
      const char* name = qvx::ResultName(rc);
      return std::string("does not re-encode: ") + (name != nullptr ? name : "?");
    }
    std::string answer = ReencodingAnswer(input, out.data, out.length);
    encoded->assign(out.data, out.data + out.length);
    module_->FreeBlob(&out);
    return answer;
  }

  template <class Holder>
  static std::vector<std::string> Extensions(Holder* holder) {
    std::vector<std::string> out;
    int32_t count = 0;
    holder->GetExtensionCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      qvx::Ref<qvx::IExtension> e;
      if (holder->GetExtension(i, e.out()) != qvx::E_OK) {
        out.push_back("?");
        continue;
      }
      uint32_t n = 0;
      std::string oid = "?";
      if (e->GetExtnId(nullptr, &n) == qvx::E_OK && n > 0) {
        std::vector<char> text(n + 1, 0);
        if (e->GetExtnId(text.data(), &n) == qvx::E_OK) oid = text.data();
      }
      int32_t critical = 0;
      e->GetCritical(&critical);
      out.push_back(oid + (critical ? "!" : ""));
    }
    return out;
  }

  qvx::IModule* module_ = nullptr;
};

// ----- OpenSSL

std::string OpenSslRefusal() {
  unsigned long e = ERR_peek_error();
  const char* reason = e != 0 ? ERR_reason_error_string(e) : nullptr;
  ERR_clear_error();
  return reason != nullptr ? reason : "refused";
}

std::string Der(const ASN1_INTEGER* i) {
  unsigned char* out = nullptr;
  int n = i2d_ASN1_INTEGER(i, &out);
  std::string s;
  if (n > 0) {
    Tlv t;
    std::string fault;
    s = ReadTlv(out, static_cast<size_t>(n), &t, &fault) ? Hex(t.content(), t.length) : Hex(out, static_cast<size_t>(n));
  }
  OPENSSL_free(out);
  return s;
}

std::string Der(const X509_NAME* name) {
  unsigned char* out = nullptr;
  int n = i2d_X509_NAME(name, &out);
  std::string s = n > 0 ? Hex(out, static_cast<size_t>(n)) : std::string();
  OPENSSL_free(out);
  return s;
}

long long Seconds(const ASN1_TIME* t, std::string* form) {
  if (t == nullptr) return 0;
  if (form != nullptr) *form = t->type == V_ASN1_UTCTIME ? "UTCTime" : t->type == V_ASN1_GENERALIZEDTIME ? "GeneralizedTime" : "?";
  struct tm tm = {};
  if (ASN1_TIME_to_tm(t, &tm) != 1) return -1;
  return static_cast<long long>(timegm(&tm));
}

std::vector<std::string> Extensions(const STACK_OF(X509_EXTENSION) * list) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_X509_EXTENSION_num(list); ++i) {
    X509_EXTENSION* e = sk_X509_EXTENSION_value(list, i);
    char oid[256] = {};
    OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(e), 1);
    out.push_back(std::string(oid) + (X509_EXTENSION_get_critical(e) ? "!" : ""));
  }
  return out;
}

Answer OpenSslCertificate(const Bytes& input) {
  Answer a;
  const unsigned char* p = input.data();
  X509* x = d2i_X509(nullptr, &p, static_cast<long>(input.size()));
  if (x == nullptr) return a.refusal = OpenSslRefusal(), a;
  a.decodes = true;
  a.version = std::to_string(X509_get_version(x) + 1);
  a.serial = Der(X509_get0_serialNumber(x));
  a.issuer = Der(X509_get_issuer_name(x));
  a.subject = Der(X509_get_subject_name(x));
  a.notBefore = Seconds(X509_get0_notBefore(x), &a.notBeforeForm);
  a.notAfter = Seconds(X509_get0_notAfter(x), &a.notAfterForm);
  a.extensions = Extensions(X509_get0_extensions(x));
  // The cached to-be-signed octets are dropped, so that i2d writes what OpenSSL decoded.
  i2d_re_X509_tbs(x, nullptr);
  unsigned char* out = nullptr;
  int n = i2d_X509(x, &out);
  a.reencoding = n > 0 ? ReencodingAnswer(input, out, static_cast<size_t>(n)) : "does not re-encode";
  if (n > 0) a.encoded.assign(out, out + n);
  OPENSSL_free(out);
  X509_free(x);
  ERR_clear_error();
  return a;
}

Answer OpenSslList(const Bytes& input) {
  Answer a;
  const unsigned char* p = input.data();
  X509_CRL* crl = d2i_X509_CRL(nullptr, &p, static_cast<long>(input.size()));
  if (crl == nullptr) return a.refusal = OpenSslRefusal(), a;
  a.decodes = true;
  a.version = std::to_string(X509_CRL_get_version(crl) + 1);
  a.issuer = Der(X509_CRL_get_issuer(crl));
  a.thisUpdate = Seconds(X509_CRL_get0_lastUpdate(crl), &a.thisUpdateForm);
  if (const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl)) {
    a.hasNextUpdate = true;
    a.nextUpdate = Seconds(next, &a.nextUpdateForm);
  }
  // In the order received (a lookup by serial number would sort them).
  STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(crl);
  for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
    const X509_REVOKED* r = sk_X509_REVOKED_value(revoked, i);
    Entry e;
    e.serial = Der(X509_REVOKED_get0_serialNumber(r));
    e.date = Seconds(X509_REVOKED_get0_revocationDate(r), nullptr);
    e.extensions = Extensions(X509_REVOKED_get0_extensions(r));
    a.entries.push_back(e);
  }
  a.extensions = Extensions(X509_CRL_get0_extensions(crl));
  i2d_re_X509_CRL_tbs(crl, nullptr);
  unsigned char* out = nullptr;
  int n = i2d_X509_CRL(crl, &out);
  a.reencoding = n > 0 ? ReencodingAnswer(input, out, static_cast<size_t>(n)) : "does not re-encode";
  if (n > 0) a.encoded.assign(out, out + n);
  OPENSSL_free(out);
  X509_CRL_free(crl);
  ERR_clear_error();
  return a;
}

// ---------------------------------------------------------------------------------------------
// Comparison.

struct Disagreement {
  std::string kind;
  std::string library;
  std::string openssl;
};

struct Verdict {
  std::string kind;  // certificate, list, neither
  std::string library;
  std::string openssl;
  std::string hint;
  std::vector<Disagreement> disagreements;

  // The committed form: one line of answers, then one line per disagreement.
  std::string Text() const {
    std::string s = kind + "; library: " + library + "; openssl: " + openssl + "; " + hint + "\n";
    for (const Disagreement& d : disagreements) s += d.kind + ": library " + d.library + " | openssl " + d.openssl + "\n";
    return s;
  }
};

std::string Summary(const Answer& a) { return a.decodes ? "decodes, " + a.reencoding : "refuses (" + a.refusal + ")"; }

std::string TimeAnswer(long long seconds, const std::string& form) { return TimeText(seconds) + (form.empty() ? "" : " " + form); }

void CompareTime(const char* name, long long l, const std::string& lForm, long long o, const std::string& oForm,
                 std::vector<Disagreement>* out) {
  if (l != o) out->push_back({name, TimeAnswer(l, lForm), TimeAnswer(o, oForm)});
  else if (lForm != oForm) out->push_back({std::string(name) + " form", lForm, oForm});
}

void Compare(const Answer& l, const Answer& o, bool list, std::vector<Disagreement>* out) {
  if (l.decodes != o.decodes) {
    out->push_back({l.decodes ? "decode: library only" : "decode: openssl only", Summary(l), Summary(o)});
    return;
  }
  if (!l.decodes) return;
  if (l.reencoding != o.reencoding) {
    out->push_back({"octets", l.reencoding, o.reencoding});
  } else if (l.encoded != o.encoded) {
    out->push_back({"octets", l.reencoding + ", not those of openssl", o.reencoding});
  } else if (l.reencoding.compare(0, 5, "other") == 0) {
    // Both write other octets than they read, and the same ones: the input is no DER and
    // both sides mended it, which a decoder that keeps signed octets should not do.
    out->push_back({"octets not as input", l.reencoding, o.reencoding});
  }
  if (l.version != o.version) out->push_back({"version", l.version, o.version});
  if (l.issuer != o.issuer) out->push_back({"issuer", Short(l.issuer), Short(o.issuer)});
  if (l.extensions != o.extensions) out->push_back({"extensions", Join(l.extensions), Join(o.extensions)});
  if (!list) {
    if (l.serial != o.serial) out->push_back({"serial", l.serial, o.serial});
    if (l.subject != o.subject) out->push_back({"subject", Short(l.subject), Short(o.subject)});
    CompareTime("notBefore", l.notBefore, l.notBeforeForm, o.notBefore, o.notBeforeForm, out);
    CompareTime("notAfter", l.notAfter, l.notAfterForm, o.notAfter, o.notAfterForm, out);
    return;
  }
  CompareTime("thisUpdate", l.thisUpdate, l.thisUpdateForm, o.thisUpdate, o.thisUpdateForm, out);
  if (l.hasNextUpdate != o.hasNextUpdate) {
    out->push_back({"nextUpdate", l.hasNextUpdate ? TimeText(l.nextUpdate) : "absent", o.hasNextUpdate ? TimeText(o.nextUpdate) : "absent"});
  } else if (l.hasNextUpdate) {
    CompareTime("nextUpdate", l.nextUpdate, l.nextUpdateForm, o.nextUpdate, o.nextUpdateForm, out);
  }
  if (l.entries.size() != o.entries.size()) {
    out->push_back({"entry count", std::to_string(l.entries.size()), std::to_string(o.entries.size())});
    return;
  }
  // One line per kind of entry field, naming the first entry that differs.
  bool serial = false, date = false, extensions = false;
  for (size_t i = 0; i < l.entries.size(); ++i) {
    const Entry& a = l.entries[i];
    const Entry& b = o.entries[i];
    std::string at = " (entry " + std::to_string(i) + ")";
    if (!serial && a.serial != b.serial) serial = true, out->push_back({"entry serial", a.serial + at, b.serial});
    if (!date && a.date != b.date) date = true, out->push_back({"entry date", TimeText(a.date) + at, TimeText(b.date)});
    if (!extensions && a.extensions != b.extensions)
      extensions = true, out->push_back({"entry extensions", Join(a.extensions) + at, Join(b.extensions)});
  }
}

Verdict Judge(Library& library, const Bytes& input) {
  Verdict v;
  Answer lc = library.Certificate(input);
  Answer oc = OpenSslCertificate(input);
  Answer ll, ol;
  bool list = false;
  if (lc.decodes || oc.decodes) {
    v.kind = "certificate";
  } else {
    ll = library.List(input);
    ol = OpenSslList(input);
    list = ll.decodes || ol.decodes;
    v.kind = list ? "list" : "neither";
  }
  const Answer& l = list ? ll : lc;
  const Answer& o = list ? ol : oc;
  v.hint = Hint(input);
  if (v.kind == "neither") {
    v.library = "refuses (" + lc.refusal + " / " + ll.refusal + ")";
    v.openssl = "refuses (" + oc.refusal + " / " + ol.refusal + ")";
    return v;
  }
  v.library = Summary(l);
  v.openssl = Summary(o);
  Compare(l, o, list, &v.disagreements);
  return v;
}

// ---------------------------------------------------------------------------------------------
// Inputs and the two modes.

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Inputs: the files given and those of the folders given (depth-first, by name), without the
// committed verdicts and notes that live beside them.
void Collect(const std::string& path, std::vector<std::string>* files) {
  if (!IsDirectory(path)) {
    files->push_back(path);
    return;
  }
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.' || EndsWith(name, ".verdict") || EndsWith(name, ".md")) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) Collect(path + "/" + name, files);
}

bool ReadFile(const std::string& path, Bytes* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  fclose(f);
  return true;
}

std::string ReadText(const std::string& path, bool* found) {
  Bytes b;
  *found = ReadFile(path, &b);
  return std::string(b.begin(), b.end());
}

int Survey(Library& library, const std::vector<std::string>& files) {
  std::map<std::string, int> kinds;   // "kind [hint]" -> count
  std::map<std::string, int> inputs;  // certificate / list / neither
  int agreeing = 0;
  for (const std::string& file : files) {
    Bytes input;
    if (!ReadFile(file, &input)) {
      printf("%s: unreadable\n", file.c_str());
      continue;
    }
    Verdict v = Judge(library, input);
    ++inputs[v.kind];
    if (v.kind != "neither" && v.disagreements.empty()) ++agreeing;
    for (const Disagreement& d : v.disagreements) {
      printf("%s: %s: library %s | openssl %s [%s]\n", file.c_str(), d.kind.c_str(), d.library.c_str(), d.openssl.c_str(),
             v.hint.c_str());
      ++kinds[d.kind + " [" + v.hint + "]"];
    }
  }
  std::vector<std::pair<std::string, int>> rows(kinds.begin(), kinds.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  printf("\n%-72s %7s\n", "disagreement [rules the input breaks]", "inputs");
  for (const auto& row : rows) printf("%-72s %7d\n", row.first.c_str(), row.second);
  if (rows.empty()) printf("%-72s %7d\n", "(none)", 0);
  printf("\ninputs %zu: certificates %d, lists %d, neither %d; read alike in full by both sides %d\n", files.size(),
         inputs["certificate"], inputs["list"], inputs["neither"], agreeing);
  return 0;
}

// Each input's verdict as --expect compares it: what a new .verdict file is written from.
int Show(Library& library, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    Bytes input;
    if (!ReadFile(file, &input)) {
      printf("== %s\nunreadable\n", file.c_str());
      continue;
    }
    printf("== %s\n%s", file.c_str(), Judge(library, input).Text().c_str());
  }
  return 0;
}

// The committed verdicts of a --verdicts file: "NAME: line" per line, "#" comments.
std::map<std::string, std::string> ReadVerdicts(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    out[line.substr(0, colon)] += line.substr(colon + 2) + "\n";
  }
  return out;
}

int Expect(Library& library, const std::vector<std::string>& files, const std::map<std::string, std::string>& verdicts) {
  int failures = 0;
  for (const std::string& file : files) {
    Bytes input;
    if (!ReadFile(file, &input)) {
      printf("FAIL %s: unreadable\n", file.c_str());
      ++failures;
      continue;
    }
    Verdict verdict = Judge(library, input);
    std::string actual = verdict.Text();
    size_t dot = file.find_last_of('.');
    size_t slash = file.find_last_of('/');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    bool found = false;
    std::string expected = ReadText(file.substr(0, hasExtension ? dot : file.size()) + ".verdict", &found);
    if (!found) {
      auto it = verdicts.find(Basename(file));
      if (it != verdicts.end()) {
        expected = it->second;
        found = true;
      }
    }
    bool ok;
    if (found) {
      ok = actual == expected;
    } else {
      // No committed verdict: both sides must read the input alike and in full.
      ok = verdict.kind != "neither" && verdict.disagreements.empty() && verdict.library == "decodes, same octets" &&
           verdict.openssl == verdict.library;
      expected = "(read alike in full)\n";
    }
    if (ok) {
      printf("ok   %s\n", file.c_str());
    } else {
      ++failures;
      printf("FAIL %s\n  expected:\n    %s  actual:\n    %s", file.c_str(), expected.c_str(), actual.c_str());
    }
  }
  printf("%zu inputs, %d not as committed\n", files.size(), failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool expect = false;
  bool show = false;
  std::string verdictsPath;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--expect") {
      expect = true;
    } else if (arg == "--show") {
      show = true;
    } else if (arg == "--verdicts" && i + 1 < argc) {
      verdictsPath = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      printf("usage: qvx_differential [--show | --expect [--verdicts FILE]] PATH...\n");
      return 0;
    } else {
      Collect(arg, &files);
    }
  }
  Library library;
  if (!library.ready()) {
    fprintf(stderr, "the library did not initialise\n");
    return 2;
  }
  if (show) return Show(library, files);
  if (!expect) return Survey(library, files);
  std::map<std::string, std::string> verdicts;
  if (!verdictsPath.empty()) {
    bool found = false;
    verdicts = ReadVerdicts(ReadText(verdictsPath, &found));
    if (!found) {
      fprintf(stderr, "cannot read %s\n", verdictsPath.c_str());
      return 2;
    }
  }
  if (files.empty()) {
    fprintf(stderr, "no inputs\n");
    return 2;
  }
  return Expect(library, files, verdicts);
}

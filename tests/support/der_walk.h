// A minimal DER walker for tests: finds the parts of a certificate in its octets, so that
// what the library reports can be compared with the file itself.
#ifndef QVX_TESTS_SUPPORT_DER_WALK_H
#define QVX_TESTS_SUPPORT_DER_WALK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvx_test {
namespace der {

using Bytes = std::vector<uint8_t>;

struct Tlv {
  size_t start = 0, header = 0, length = 0;
  uint8_t tag = 0;
  size_t content() const { return start + header; }
  size_t end() const { return start + header + length; }
};

// One TLV at `at` that ends by `limit`.
inline bool Read(const Bytes& d, size_t at, size_t limit, Tlv* t) {
  if (at + 2 > limit) return false;
  size_t length = d[at + 1], header = 2;
  if (length & 0x80) {
    size_t n = length & 0x7F;
    if (n == 0 || n > 4 || at + 2 + n > limit) return false;
    length = 0;
    for (size_t i = 0; i < n; ++i) length = (length << 8) | d[at + 2 + i];
    header += n;
  }
  if (at + header + length > limit) return false;
  t->start = at;
  t->header = header;
  t->length = length;
  t->tag = d[at];
  return true;
}

inline Tlv Root(const Bytes& d) {
  Tlv t;
  Read(d, 0, d.size(), &t);
  return t;
}

inline std::vector<Tlv> Children(const Bytes& d, const Tlv& parent) {
  std::vector<Tlv> out;
  for (size_t at = parent.content(); at < parent.end();) {
    Tlv t;
    if (!Read(d, at, parent.end(), &t)) break;
    out.push_back(t);
    at = t.end();
  }
  return out;
}

inline Bytes Whole(const Bytes& d, const Tlv& t) { return Bytes(d.begin() + t.start, d.begin() + t.end()); }
inline Bytes Content(const Bytes& d, const Tlv& t) { return Bytes(d.begin() + t.content(), d.begin() + t.end()); }

// Dotted text of an OBJECT IDENTIFIER's content.
inline std::string OidText(const Bytes& content) {
  std::string s;
  uint64_t arc = 0;
  bool first = true;
  for (uint8_t b : content) {
    arc = (arc << 7) | (b & 0x7F);
    if (b & 0x80) continue;
    if (first) {
      uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
      s = std::to_string(top) + "." + std::to_string(arc - top * 40);
      first = false;
    } else {
      s += "." + std::to_string(arc);
    }
    arc = 0;
  }
  return s;
}

// The parts of a certificate.
struct Certificate {
  Bytes tbs;                 // the whole TBSCertificate TLV
  Bytes serial;              // INTEGER content
  Bytes signatureAlgorithm;  // the whole outer AlgorithmIdentifier TLV
  Bytes innerAlgorithm;      // the AlgorithmIdentifier inside tbsCertificate
  std::string notBefore, notAfter;  // UTCTime texts
  std::string keyAlgorithm;  // dotted OID of the subject key
  Bytes keyParameters;       // the whole parameters TLV (empty when absent)
  Bytes keyBits;             // BIT STRING content, unused-bits octet first
  Bytes signatureBits;       // BIT STRING content of the signature value
  std::vector<std::string> extensionOids;
};

inline bool Parse(const Bytes& d, Certificate* c) {
  Tlv root;
  if (!Read(d, 0, d.size(), &root)) return false;
  std::vector<Tlv> top = Children(d, root);
  if (top.size() != 3) return false;
  std::vector<Tlv> tbs = Children(d, top[0]);
  if (tbs.size() < 7 || tbs[0].tag != 0xA0) return false;
  c->tbs = Whole(d, top[0]);
  c->serial = Content(d, tbs[1]);
  c->innerAlgorithm = Whole(d, tbs[2]);
  std::vector<Tlv> validity = Children(d, tbs[4]);
  if (validity.size() != 2) return false;
  Bytes nb = Content(d, validity[0]), na = Content(d, validity[1]);
  c->notBefore.assign(nb.begin(), nb.end());
  c->notAfter.assign(na.begin(), na.end());
  std::vector<Tlv> spki = Children(d, tbs[6]);
  if (spki.size() != 2) return false;
  std::vector<Tlv> alg = Children(d, spki[0]);
  if (alg.empty()) return false;
  c->keyAlgorithm = OidText(Content(d, alg[0]));
  c->keyParameters = alg.size() > 1 ? Whole(d, alg[1]) : Bytes();
  c->keyBits = Content(d, spki[1]);
  for (size_t i = 7; i < tbs.size(); ++i) {
    if (tbs[i].tag != 0xA3) continue;
    std::vector<Tlv> list = Children(d, tbs[i]);
    if (list.size() != 1) return false;
    for (const Tlv& extension : Children(d, list[0])) {
      std::vector<Tlv> parts = Children(d, extension);
      if (parts.empty()) return false;
      c->extensionOids.push_back(OidText(Content(d, parts[0])));
    }
  }
  c->signatureAlgorithm = Whole(d, top[1]);
  c->signatureBits = Content(d, top[2]);
  return true;
}

}  // namespace der
}  // namespace qvx_test

#endif

/*
 * Copies the facts of certificates and revocation lists out of library documents into plain
 * structs, then judges a leaf certificate against a caller-filled Context. Validate has Paths
 * collect the chains that end in an anchor, Evaluate grades each chain link by link, and the best
 * grade is returned. For each certificate below the anchor, Evaluate asks Status, which merges the
 * answer of the revocation lists with that of the OCSP responses. Signature checks and digests are
 * callbacks in Context, so no cryptography is done here. Context and the results hold bare
 * pointers to Cert, so the caller's certificates must outlive both.
 */
#include "validate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "der_reader.h"

using namespace qvx;

namespace qvxvalidate {
namespace {

// Counts certificates, leaf and anchor included: an anchor may be the eighth, but a path of eight
// that has not reached one is dropped.
const int kMaxDepth = 8;
// Bit 5 in the layout of Cert::keyUsage, where bit 0 is digitalSignature.
const int32_t kKeyCertSign = 1 << 5;
const int32_t kRemoveFromCrl = 8;

// A null or unreadable identifier gives an empty result, which MayIssue and ListStatus take as
// "absent" and so do not count as a mismatch.
Bytes KeyId(IKeyIdentifier* id) {
  uint8_t octets[KEY_IDENTIFIER_SIZE] = {};
  if (id == nullptr || id->GetKeyIdentifier(octets) != E_OK) return Bytes();
  return Bytes(octets, octets + sizeof octets);
}

template <class Doc>
std::u16string Text(Doc* doc, uint32_t (QVX_CALL Doc::*get)(char16_t*, int32_t*)) {
  // Two calls: the first, without a buffer, asks for the length, the second fills the text. Either
  // one failing gives an empty string.
  int32_t n = 0;
  if ((doc->*get)(nullptr, &n) != E_OK || n < 0) return std::u16string();
  // One element more than the length, zero-filled, so that the text is terminated when the string
  // is built from the bare pointer below.
  std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
  if ((doc->*get)(text.data(), &n) != E_OK) return std::u16string();
  return text.data();
}

// An unsigned big-endian number without its leading zeros, for comparing list numbers.
Bytes Trimmed(const uint8_t* data, size_t size) {
  size_t i = 0;
  while (i < size && data[i] == 0) ++i;
  // {00, 00, 05} becomes {05}; a number that is all zeros becomes empty.
  return Bytes(data + i, data + size);
}

// Both numbers must come from Trimmed: without leading zeros the longer one is the larger, so {01,
// 00} (256) ranks above {FF} (255) before any octet is compared.
int CompareNumbers(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Two empty numbers are equal; testing for that first keeps memcmp away from the possibly null
  // data() of an empty vector.
  int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string Utf8Of(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    uint32_t u = c;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      // For example 0xE9 gives C3 A9: the upper bits (3) go into the lead byte, the low six (0x29)
      // into the continuation byte.
      out += static_cast<char>(0xC0 | u >> 6);
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | u >> 12);
      out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

bool SameCert(const Cert& a, const Cert& b) { return a.encoding == b.encoding; }

// Whether candidate may have issued cert: its subject is cert's issuer and, when both carry
// them, its subject key identifier is cert's authority key identifier.
bool MayIssue(const Cert& candidate, const Cert& cert) {
  if (candidate.subject != cert.issuer) return false;
  // A missing identifier on either side does not rule a candidate out; the signature check in
  // Evaluate decides later.
  return cert.aki.empty() || candidate.ski.empty() || cert.aki == candidate.ski;
}

// Compares encodings, not pointers, so a copy of an anchor that came in through the pool also ends
// a path.
bool IsAnchor(const Cert& cert, const Context& context) {
  for (const Cert* a : context.anchors) {
    if (SameCert(*a, cert)) return true;
  }
  return false;
}

// Depth-first search with backtracking. The path must hold at least the leaf on entry and is the
// same again on return. Finished paths are copied to out, and the issuer name of each dead end
// goes to missing.
void Paths(std::vector<const Cert*>& path, const Context& context, std::vector<std::vector<const Cert*>>* out,
           std::vector<std::u16string>* missing) {
  const Cert& last = *path.back();
  // Tested before the depth limit, so an anchor in the last allowed place still counts. The search
  // does not go on above an anchor, and a leaf that is itself an anchor gives a path of one.
  if (IsAnchor(last, context)) {
    out->push_back(path);
    return;
  }
  // Giving up here adds nothing to missing, so Validate can find both lists empty.
  if (static_cast<int>(path.size()) >= kMaxDepth) return;
  bool any = false;
  // Anchors are tried before the pool, so from any certificate the paths that reach an anchor
  // directly are stored first; Validate keeps the earlier of two equal results.
  for (const std::vector<const Cert*>* group : {&context.anchors, &context.pool}) {
    for (const Cert* candidate : *group) {
      if (!MayIssue(*candidate, last)) continue;
      // A self-issued certificate may be its own issuer, and two CAs may have certified each
      // other; without this test such loops would fill the path up to the depth limit.
      bool seen = false;
      for (const Cert* p : path) seen = seen || SameCert(*p, *candidate);
      if (seen) continue;
      // Set even if the search above this candidate fails, since then the missing name belongs to
      // a certificate further up.
      any = true;
      path.push_back(candidate);
      Paths(path, context, out, missing);
      path.pop_back();
    }
  }
  if (!any) missing->push_back(last.issuer);
}

// Relies on the order of the enumerators, kValid < kIndeterminate < kInvalid; Validate and the
// fail lambda in Evaluate compare them the same way.
Verdict Worse(Verdict a, Verdict b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

// Grades a path from leaf to anchor without stopping at the first failure, so the result has a
// Step for every certificate. The path must end in an anchor, as those from Paths do.
PathResult Evaluate(const std::vector<const Cert*>& path, const Context& context) {
  PathResult r;
  r.verdict = Verdict::kValid;
  auto fail = [&r](Verdict v, const std::string& why) {
    if (v == Verdict::kValid) return;
    // The first reason of the worst kind is the one reported.
    if (static_cast<int>(v) > static_cast<int>(r.verdict)) r.reason = why;
    // Must follow the comparison above, which needs the old verdict. With an unknown status at the
    // leaf, an expired intermediate and then a bad key usage, the reason goes from the unknown
    // status to the expiry and stays there.
    r.verdict = Worse(r.verdict, v);
  };
  const size_t n = path.size();
  for (size_t i = 0; i < n; ++i) {
    const Cert& c = *path[i];
    Step step;
    step.cert = &c;
    // Known by position alone: Paths ends a path at the first anchor it meets.
    const bool anchor = i + 1 == n;
    if (!anchor) {
      std::string why;
      if (context.checkCert(c, *path[i + 1], &why)) {
        step.signature = "signature checked with the key of " + path[i + 1]->label;
      } else {
        step.signature = "signature does not verify: " + why;
        step.verdict = Verdict::kInvalid;
        fail(Verdict::kInvalid, "the signature of " + c.label + " does not verify with the key of " +
                                    path[i + 1]->label + ": " + why);
      }
    } else {
      step.signature = "trust anchor (its signature is not relied on)";
    }
    // Both ends are inclusive, so a certificate still passes in the second named by notAfter.
    // Anchors are held to their validity as well.
    if (Compare(context.at, c.notBefore) < 0 || Compare(context.at, c.notAfter) > 0) {
      step.verdict = Verdict::kInvalid;
      fail(Verdict::kInvalid, c.label + " is not valid at " + TimeText(context.at) + " (valid " +
                                  TimeText(c.notBefore) + " to " + TimeText(c.notAfter) + ")");
    }
    // Index 0 is the leaf, which issues nothing on this path and so needs no CA rights.
    if (i > 0) {
      if (!c.hasBasic || !c.ca) {
        step.verdict = Verdict::kInvalid;
        fail(Verdict::kInvalid, c.label + " issues a certificate but is not a CA (basic constraints cA not set)");
      } else if (c.pathLength >= 0 && static_cast<int32_t>(i) - 1 > c.pathLength) {
        // Between the certificate at index i and the leaf lie i - 1 intermediates. In leaf, A, B,
        // root, the root has index 3 and two below it, so a limit of 1 fails and 2 passes; -1
        // skips the test.
        step.verdict = Verdict::kInvalid;
        fail(Verdict::kInvalid, c.label + " allows " + std::to_string(c.pathLength) + " intermediate(s) below it, the path has " +
                                    std::to_string(i - 1));
      }
      // A certificate without the extension is not restricted by it.
      if (c.hasKeyUsage && (c.keyUsage & kKeyCertSign) == 0) {
        step.verdict = Verdict::kInvalid;
        fail(Verdict::kInvalid, c.label + " issues a certificate but its key usage lacks keyCertSign");
      }
    }
    // The anchor has no issuer on the path to ask about, so path[i + 1] must not be touched for
    // it.
    if (anchor) {
      step.status = "trust anchor";
    } else {
      Verdict v = Status(c, *path[i + 1], context, &step.status);
      // Keeps an earlier failure of this step: a good status does not turn a bad signature back to
      // valid.
      step.verdict = Worse(step.verdict, v);
      fail(v, v == Verdict::kInvalid ? c.label + " " + step.status : c.label + ": " + step.status);
    }
    r.steps.push_back(step);
  }
  return r;
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint INTEGER OPTIONAL },
// short-form lengths.
void ReadBasicConstraints(IExtensionDocument* ext, Cert* out) {
  IModule* module = nullptr;
  if (QvxGetInterface(&module) != E_OK) return;
  Blob blob = {0, nullptr};
  // Traced for 30 06 01 01 FF 02 01 00: 6 + 2 equals the length 8, the BOOLEAN at offset 2 sets
  // ca, and the INTEGER at offset 5 ends exactly at 8 and gives path length 0.
  if (ext->GetValueBlob(&blob) == E_OK && blob.length >= 2 && blob.data[0] == 0x30 && blob.data[1] + 2u == blob.length) {
    size_t at = 2;
    if (at + 3 <= blob.length && blob.data[at] == 0x01 && blob.data[at + 1] == 1) {
      out->ca = blob.data[at + 2] != 0;
      at += 3;
    }
    // A path length is read only for a CA. At most three octets are taken, so the shifted value
    // stays within int32_t.
    if (out->ca && at + 2 <= blob.length && blob.data[at] == 0x02 && blob.data[at + 1] >= 1 &&
        blob.data[at + 1] <= 3 && at + 2 + blob.data[at + 1] == blob.length) {
      int32_t n = 0;
      for (size_t i = 0; i < blob.data[at + 1]; ++i) n = n << 8 | blob.data[at + 2 + i];
      out->pathLength = n;
    }
  }
  module->FreeBlob(&blob);
  module->Release();
}

// The subject Name, the key's bits and the serial number from a certificate's encoding.
void ReadEncodedParts(const Bytes& encoding, Cert* out) {
  // On a structure that does not fit, the function returns with the three output fields as they
  // were, which is empty for a fresh Cert.
  der::Tlv certificate;
  std::vector<der::Tlv> top, fields, key;
  if (!der::Read(encoding.data(), encoding.size(), &certificate) || !der::Children(certificate, &top) || top.empty() ||
      !der::Children(top[0], &fields)) {
    return;
  }
  // The version is an optional first field, so all later ones shift by one with it. From this
  // index on come serial number, signature algorithm, issuer, validity, subject and public key,
  // hence +4 and +5 below.
  const size_t at = !fields.empty() && fields[0].tag == 0xA0 ? 1 : 0;  // the version
  if (fields.size() < at + 6 || fields[at].tag != 0x02 || fields[at + 4].tag != 0x30 ||
      !der::Children(fields[at + 5], &key) || key.size() != 2 || key[1].tag != 0x03 || key[1].length < 1) {
    return;
  }
  out->serialContent.assign(fields[at].content(), fields[at].content() + fields[at].length);
  // Tag and length are included, because the name hash of an OCSP identifier covers the whole
  // encoded Name.
  out->subjectName.assign(fields[at + 4].start, fields[at + 4].start + fields[at + 4].size());
  // Skips the octet that counts unused bits, as the key hash of an OCSP identifier covers only the
  // key bits. The length test above guarantees that the octet is there.
  out->publicKey.assign(key[1].content() + 1, key[1].content() + key[1].length);
}

// Responses kept apart from the lists' notes: what each said about the certificate.
struct OcspOutcome {
  Verdict verdict = Verdict::kIndeterminate;
  std::string text;   // when it decides
  std::string notes;  // why responses were not relied on
};

std::string OcspSource(const Ocsp& r, const Cert* responder) {
  return "OCSP response " + r.source + (responder != nullptr ? ", responder " + responder->label : std::string());
}

// Whether responder may answer for certificates of issuer: the CA itself, or a certificate
// the CA issued (its signature checked) for OCSP signing, valid at the time.
bool Authorized(const Cert& responder, const Cert& issuer, const Context& context, std::string* why) {
  // The CA answering for itself needs no OCSP purpose in its certificate; the checks below are for
  // delegated responders.
  if (SameCert(responder, issuer)) return true;
  if (!MayIssue(issuer, responder)) {
    *why = "the responder " + responder.label + " is neither the CA nor issued by it";
    return false;
  }
  std::string check;
  if (!context.checkCert(responder, issuer, &check)) {
    *why = "the responder's certificate " + responder.label + " does not verify with the key of " + issuer.label + ": " +
           check;
    return false;
  }
  // The purpose must be named outright here. Otherwise any certificate the CA ever issued with a
  // signing key usage could answer for that CA.
  if (!AllowsPurpose(responder, kOcspSigning, true, &check)) {
    *why = "the responder " + responder.label + " is not authorized by the CA: " + check;
    return false;
  }
  if (Compare(context.at, responder.notBefore) < 0 || Compare(context.at, responder.notAfter) > 0) {
    *why = "the responder's certificate " + responder.label + " is not valid at " + TimeText(context.at);
    return false;
  }
  return true;
}

// DER puts a zero octet before a number whose top bit is set, so 00 9A and 9A have to count as the
// same serial.
bool SameSerial(const Bytes& a, const Bytes& b) { return Trimmed(a.data(), a.size()) == Trimmed(b.data(), b.size()); }

// Looks through the responses until one proves a revocation, which returns at once. A clearing
// answer is kept while the rest are read, since a later response may still show a revocation.
// Responses that cannot be used leave the verdict alone and only add to notes.
OcspOutcome OcspStatus(const Cert& cert, const Cert& issuer, const Context& context) {
  OcspOutcome out;
  // Becomes true once a response has a matching entry, or one with this serial whose hash
  // algorithm is not offered.
  bool named = false;
  auto note = [&out](const Ocsp& r, const std::string& why) { out.notes += "; OCSP response " + r.source + " not relied on: " + why; };
  for (const Ocsp* r : context.responses) {
    if (r->responseStatus != 0) {
      note(*r, "its response status is " + std::to_string(r->responseStatus) + ", not successful");
      continue;
    }
    if (!r->basic) {
      note(*r, "it carries no basic response");
      continue;
    }
    // The single responses about this certificate, their identifiers matched to it.
    std::vector<const OcspSingle*> about;
    std::string unusable;
    for (const OcspSingle& s : r->singles) {
      // The serial is compared first because it needs no digest; the hashes depend on the
      // algorithm each entry names, so they are worked out per entry.
      if (!SameSerial(s.serial, cert.serialContent)) continue;
      Bytes nameHash, keyHash;
      if (!context.digest || !context.digest(s.hashAlgorithm, issuer.subjectName, issuer, &nameHash) ||
          !context.digest(s.hashAlgorithm, issuer.publicKey, issuer, &keyHash)) {
        unusable = "not usable: hash algorithm " + s.hashAlgorithm;
        continue;
      }
      // Serial numbers are unique only within one CA, so the issuer's name and key must match too.
      if (nameHash == s.nameHash && keyHash == s.keyHash) about.push_back(&s);
    }
    // A response about other certificates is passed over without a note of its own; the closing
    // line of the function covers the case where none fits.
    if (about.empty()) {
      if (!unusable.empty()) {
        named = true;
        note(*r, unusable);
      }
      continue;
    }
    named = true;
    // The responder: by name or key among the certificates carried, the issuer and the pools.
    std::vector<const Cert*> candidates = r->carried;
    // The CA may sign its own responses without enclosing its certificate, so it is a candidate
    // too, after the carried ones.
    candidates.push_back(&issuer);
    for (const std::vector<const Cert*>* group : {&context.pool, &context.anchors}) {
      candidates.insert(candidates.end(), group->begin(), group->end());
    }
    const Cert* responder = nullptr;
    std::string why;
    for (const Cert* c : candidates) {
      const bool byName = !r->responderName.empty() && c->subjectName == r->responderName;
      bool byKey = false;
      // A key match is either the start of the subject key identifier, cut to the hash's length,
      // or the digest of the public key. It only nominates a candidate; Authorized and checkOcsp
      // still have to accept it.
      if (!r->responderKeyHash.empty()) {
        Bytes hash;
        byKey = (!c->ski.empty() && Bytes(c->ski.begin(), c->ski.begin() + std::min(c->ski.size(), r->responderKeyHash.size())) ==
                                        r->responderKeyHash) ||
                (context.digest && context.digest("1.3.14.3.2.26", c->publicKey, *c, &hash) && hash == r->responderKeyHash);
      }
      if (!byName && !byKey) continue;
      std::string problem;
      if (!Authorized(*c, issuer, context, &problem)) {
        // Kept only while no other problem is recorded, whereas a failed signature below replaces
        // what is there. The note thus prefers the failure of an authorized responder.
        if (why.empty()) why = problem;
        continue;
      }
      // An unset checkOcsp counts as a failed signature, so responses cannot decide anything
      // without it.
      if (!context.checkOcsp || !context.checkOcsp(*r, *c, &problem)) {
        why = "its signature does not verify with the key of " + c->label + ": " + problem;
        continue;
      }
      responder = c;
      break;
    }
    if (responder == nullptr) {
      note(*r, why.empty() ? "its responder's certificate is neither carried nor given" : why);
      continue;
    }
    const std::string source = OcspSource(*r, responder);
    for (const OcspSingle* s : about) {
      if (s->status == 1) {
        // A revocation in the very second of the check already counts.
        if (Compare(s->revocationTime, context.at) <= 0) {
          out.verdict = Verdict::kInvalid;
          out.text = "revoked on " + TimeText(s->revocationTime) + " (" + source + ")";
          return out;
        }
        // Revoked at 12:00 and checked for 11:59, the certificate was still good, so this clears
        // it. The first clearing answer keeps its text.
        if (out.verdict != Verdict::kValid) {
          out.verdict = Verdict::kValid;
          out.text = "not revoked at the time; revoked later, on " + TimeText(s->revocationTime) + " (" + source + ")";
        }
      } else if (s->status == 0) {
        // A good answer given at or after the checked time covers it; an older one needs a
        // nextUpdate that reaches it. With thisUpdate on the 10th and nextUpdate on the 17th, the
        // 5th and the 12th pass but the 20th does not; without nextUpdate the 12th fails too.
        const bool current = Compare(s->thisUpdate, context.at) >= 0 ||
                             (s->hasNextUpdate && Compare(context.at, s->thisUpdate) >= 0 &&
                              Compare(context.at, s->nextUpdate) <= 0);
        if (!current) {
          note(*r, "good as of " + TimeText(s->thisUpdate) + ", before the time, and no nextUpdate covers the time");
        } else if (out.verdict != Verdict::kValid) {
          out.verdict = Verdict::kValid;
          out.text = "not revoked (" + source + ", good as of " + TimeText(s->thisUpdate) + ")";
        }
      } else {
        note(*r, "the responder " + responder->label + " answers unknown");
      }
    }
  }
  if (!named && !context.responses.empty()) out.notes += "; no OCSP response given names it";
  return out;
}

}  // namespace

// Namespace-scope constants would be local to this source file by default; the extern declarations
// in the header give them external linkage.
const char kOcspSigning[] = "1.3.6.1.5.5.7.3.9";
const char kTimeStamping[] = "1.3.6.1.5.5.7.3.8";

bool AllowsPurpose(const Cert& cert, const char* purpose, bool mustName, std::string* why) {
  // An exact text match: no other purpose is accepted in its place.
  const bool named = std::find(cert.extKeyUsage.begin(), cert.extKeyUsage.end(), purpose) != cert.extKeyUsage.end();
  // With the extension present the purpose has to be in it, whatever mustName says; mustName
  // decides only when the extension is absent.
  if (cert.hasExtKeyUsage ? !named : mustName) {
    *why = "its extended key usage " + std::string(cert.hasExtKeyUsage ? "lacks " : "is absent, it needs ") + purpose;
    return false;
  }
  const int32_t kSigning = 1 << 0 | 1 << 1;  // digitalSignature, nonRepudiation
  if (cert.hasKeyUsage && (cert.keyUsage & kSigning) == 0) {
    *why = "its key usage has neither digitalSignature nor nonRepudiation";
    return false;
  }
  return true;
}

int Compare(const Time& a, const Time& b) {
  // Ordered from the most to the least significant field, so the first difference decides.
  const uint16_t Time::*fields[] = {&Time::year, &Time::month, &Time::day, &Time::hour, &Time::minute, &Time::second};
  for (auto f : fields) {
    if (a.*f != b.*f) return a.*f < b.*f ? -1 : 1;
  }
  return 0;
}

std::string TimeText(const Time& t) {
  // Sized for the worst case: six 16-bit fields of up to five digits, five separators, " UTC" and
  // the terminator make exactly 40.
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

const char* VerdictName(Verdict v) {
  return v == Verdict::kValid ? "VALID" : v == Verdict::kInvalid ? "INVALID" : "INDETERMINATE";
}

// Fails only if the library interface, encoding, serial number or validity cannot be had, and may
// then leave out partly filled. Extensions are optional and keep their defaults when absent. The
// label and source are left for the caller to set.
bool ReadCert(ICertificateDocument* doc, Cert* out) {
  out->doc = Ref<ICertificateDocument>(doc);
  doc->AddRef();
  IModule* module = nullptr;
  if (QvxGetInterface(&module) != E_OK) return false;
  Blob blob = {0, nullptr};
  const bool encoded = doc->GetEncoded(&blob) == E_OK;
  if (encoded) out->encoding.assign(blob.data, blob.data + blob.length);
  module->FreeBlob(&blob);
  module->Release();
  if (!encoded) return false;
  out->subject = Text(doc, &ICertificateDocument::GetSubject);
  out->issuer = Text(doc, &ICertificateDocument::GetIssuer);
  if (doc->GetSerialNumber(out->serial) != E_OK || doc->GetValidity(&out->notBefore, &out->notAfter) != E_OK) return false;
  Ref<IExtensionDocument> ext;
  Ref<IKeyIdentifier> id;
  // Looks the extension up before asking for its value, so the identifier stays empty when the
  // certificate does not carry one.
  if (doc->FindExtension("2.5.29.14", ext.out()) == E_OK && doc->GetSubjectKeyIdentifier(id.out()) == E_OK) {
    out->ski = KeyId(id.get());
  }
  ext = Ref<IExtensionDocument>();
  id = Ref<IKeyIdentifier>();
  if (doc->FindExtension("2.5.29.35", ext.out()) == E_OK && doc->GetAuthorityKeyIdentifier(id.out()) == E_OK) {
    out->aki = KeyId(id.get());
  }
  Ref<IBasicConstraints> basic;
  ext = Ref<IExtensionDocument>();
  if (doc->GetBasicConstraints(basic.out()) == E_OK) {
    int32_t ca = 0, length = -1;
    basic->GetCA(&ca);
    out->hasBasic = true;
    out->ca = ca != 0;
    // The limit is asked for only on a CA; otherwise, or if the call fails, pathLength keeps -1.
    if (out->ca && basic->GetPathLength(&length) == E_OK) out->pathLength = length;
  } else if (doc->FindExtension("2.5.29.19", ext.out()) == E_OK) {
    // The library's value refuses some forms (cA without a path length): read the DER.
    out->hasBasic = true;
    ReadBasicConstraints(ext.get(), out);
  }
  ext = Ref<IExtensionDocument>();
  Ref<IKeyUsage> usage;
  // Without the extension the library hands out a default value: only a present one counts.
  if (doc->FindExtension("2.5.29.15", ext.out()) == E_OK && doc->GetKeyUsage(usage.out()) == E_OK) {
    out->hasKeyUsage = usage->GetUsage(&out->keyUsage) == E_OK;
  }
  ext = Ref<IExtensionDocument>();
  Ref<IExtKeyUsage> purposes;
  if (doc->FindExtension("2.5.29.37", ext.out()) == E_OK) {
    // Present but unreadable: present with no purpose, so no purpose is allowed by it.
    out->hasExtKeyUsage = true;
    int32_t count = 0;
    if (doc->GetExtKeyUsage(purposes.out()) == E_OK && purposes->GetCount(&count) == E_OK) {
      for (int32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        // A purpose that cannot be read, or is empty or overlong, is left out. As hasExtKeyUsage
        // is already set, that can only narrow what the certificate allows.
        if (purposes->GetPurpose(i, nullptr, &n) != E_OK || n == 0 || n > 1024) continue;
        std::vector<char> text(n + 1, 0);
        if (purposes->GetPurpose(i, text.data(), &n) == E_OK) out->extKeyUsage.push_back(text.data());
      }
    }
  }
  // A failure here does not fail the read; it leaves the fields for OCSP matching empty.
  ReadEncodedParts(out->encoding, out);
  return true;
}

// Only a missing thisUpdate makes this fail. The signature is not looked at here; ListStatus
// checks it before using the list.
bool ReadCrl(ICertificateListDocument* doc, Crl* out) {
  out->doc = Ref<ICertificateListDocument>(doc);
  // The reference is for out->doc, because ListStatus looks up entries in the document long after
  // this call.
  doc->AddRef();
  out->issuer = Text(doc, &ICertificateListDocument::GetIssuer);
  if (doc->GetThisUpdate(&out->thisUpdate) != E_OK) return false;
  out->hasNextUpdate = doc->GetNextUpdate(&out->nextUpdate) == E_OK;
  Ref<IKeyIdentifier> id;
  if (doc->GetAuthorityKeyIdentifier(id.out()) == E_OK) out->aki = KeyId(id.get());
  Ref<ICRLNumber> number;
  uint8_t octets[32] = {};
  if (doc->GetCrlNumber(number.out()) == E_OK && number->GetNumber(octets) == E_OK) {
    // Brought to the same form as baseNumber, so that CompareNumbers can set one against the
    // other.
    out->number = Trimmed(octets, SERIAL_NUMBER_SIZE);
  }
  Ref<IExtensionDocument> delta;
  if (doc->FindExtension("2.5.29.27", delta.out()) == E_OK) {
    // Set before the base number is read. If that fails, baseNumber stays empty, and ListStatus
    // does not combine the list with a full one but still heeds the revocations in it.
    out->delta = true;
    IModule* module = nullptr;
    Blob blob = {0, nullptr};
    if (QvxGetInterface(&module) == E_OK) {
      // BaseCRLNumber ::= INTEGER, short form lengths only.
      if (delta->GetValueBlob(&blob) == E_OK && blob.length >= 2 && blob.data[0] == 0x02 &&
          blob.data[1] + 2u == blob.length) {
        out->baseNumber = Trimmed(blob.data + 2, blob.length - 2);
      }
      module->FreeBlob(&blob);
      module->Release();
    }
  }
  return true;
}

namespace {

// Picks the newest full list and the newest delta that fits it, then asks in turn the chosen
// delta, all deltas, and the full list. Only a full list can clear a certificate by not naming it.
Verdict ListStatus(const Cert& cert, const Cert& issuer, const Context& context, std::string* text) {
  const Crl* full = nullptr;
  std::vector<const Crl*> deltas;
  std::string notes;
  for (const Crl* l : context.lists) {
    // Lists match by issuer name, and by key identifier when both sides carry one, which tells
    // apart the lists of a CA that has changed its key.
    if (l->issuer != cert.issuer || (!l->aki.empty() && !issuer.ski.empty() && l->aki != issuer.ski)) continue;
    std::string why;
    if (!context.checkCrl(*l, issuer, &why)) {
      notes += "; " + l->source + " ignored, its signature does not verify: " + why;
      continue;
    }
    if (l->delta) {
      deltas.push_back(l);
    } else if (full == nullptr || Compare(l->thisUpdate, full->thisUpdate) > 0) {
      full = l;
    }
  }
  // Whether a list names the certificate: its revocation date, and whether the entry only
  // takes it off a base list (removeFromCRL in a delta).
  auto entry = [&cert](const Crl* l, Time* date, bool* removed) {
    // Returns false with date and removed untouched if the list has no entry; otherwise both are
    // set from the entry.
    Ref<IRevokedCertificateDocument> e;
    if (l->doc->FindRevoked(cert.serial, e.out()) != E_OK || !e) return false;
    e->GetRevocationDate(date);
    Ref<ICRLReason> reason;
    int32_t code = -1;
    Ref<IExtensionDocument> ext;
    *removed = e->FindExtension("2.5.29.21", ext.out()) == E_OK && e->GetReasonCode(reason.out()) == E_OK &&
               reason->GetReason(&code) == E_OK && code == kRemoveFromCrl;
    return true;
  };
  auto revoked = [&](const Time& date, const std::string& source) {
    if (Compare(date, context.at) <= 0) {
      *text = "revoked on " + TimeText(date) + " (" + source + ")" + notes;
      return Verdict::kInvalid;
    }
    *text = "not revoked at the time; revoked later, on " + TimeText(date) + " (" + source + ")" + notes;
    return Verdict::kValid;
  };
  const Crl* delta = nullptr;
  for (const Crl* d : deltas) {
    // The full list must be at least as new as the delta's base, or changes between them would go
    // unseen: full list 12 works with base 10, full list 9 does not. Of the deltas that fit, the
    // latest thisUpdate wins.
    if (full != nullptr && !d->baseNumber.empty() && !full->number.empty() &&
        CompareNumbers(full->number, d->baseNumber) >= 0 && (delta == nullptr || Compare(d->thisUpdate, delta->thisUpdate) > 0)) {
      delta = d;
    }
  }
  Time date = {};
  bool removed = false;
  // Asked before the full list, whose older entry may since have been lifted. A chosen delta
  // implies a full list, so full can be dereferenced here.
  if (delta != nullptr && entry(delta, &date, &removed)) {
    if (!removed) return revoked(date, "delta list " + delta->source + " over base " + full->source);
    *text = "not revoked: taken off the base list by delta list " + delta->source + notes;
    return Verdict::kValid;
  }
  // A revocation any signed list names holds, whatever base it was made on.
  for (const Crl* d : deltas) {
    if (entry(d, &date, &removed) && !removed) return revoked(date, "delta list " + d->source);
  }
  if (full != nullptr) {
    if (entry(full, &date, &removed) && !removed) return revoked(date, "list " + full->source);
    *text = "not revoked (list " + full->source + " of " + TimeText(full->thisUpdate) +
            (delta != nullptr ? ", with delta list " + delta->source : std::string()) + ")" + notes;
    return Verdict::kValid;
  }
  // Not being named by a delta proves nothing alone, as the base list may hold the revocation.
  if (!deltas.empty()) {
    *text = "status unknown: delta list " + deltas[0]->source + " does not name it, but its base list is not given" + notes;
  } else {
    *text = "status unknown: no revocation list of " + issuer.label + " given" + notes;
  }
  return Verdict::kIndeterminate;
}

}  // namespace

Verdict Status(const Cert& cert, const Cert& issuer, const Context& context, std::string* text) {
  std::string listed;
  const Verdict fromLists = ListStatus(cert, issuer, context, &listed);
  const OcspOutcome answered = OcspStatus(cert, issuer, context);
  // A revocation any source proves holds; then whichever clears it; else all that is missing.
  if (fromLists == Verdict::kInvalid) {
    *text = listed;
  } else if (answered.verdict == Verdict::kInvalid) {
    *text = answered.text;
  } else if (fromLists == Verdict::kValid) {
    *text = listed + answered.notes;
  } else if (answered.verdict == Verdict::kValid) {
    *text = answered.text;
  } else {
    *text = listed + answered.notes;
  }
  // Follows the same order of precedence as the choice of text above; the two must change
  // together, or the text would contradict the verdict.
  if (fromLists == Verdict::kInvalid || answered.verdict == Verdict::kInvalid) return Verdict::kInvalid;
  return fromLists == Verdict::kValid || answered.verdict == Verdict::kValid ? Verdict::kValid : Verdict::kIndeterminate;
}

PathResult Validate(const Cert& leaf, const Context& context) {
  std::vector<std::vector<const Cert*>> paths;
  std::vector<std::u16string> missing;
  std::vector<const Cert*> path = {&leaf};
  Paths(path, context, &paths, &missing);
  if (paths.empty()) {
    PathResult r;
    r.verdict = Verdict::kIndeterminate;
    // Names the first dead end of the search. The name can be lacking when the depth limit cut off
    // the search, hence the general wording as a fallback.
    r.reason = "no path to a trust anchor: no certificate of " +
               (missing.empty() ? std::string("the issuer") : Utf8Of(missing.front())) + " found";
    Step s;
    s.cert = &leaf;
    s.status = "not checked";
    r.steps.push_back(s);
    return r;
  }
  PathResult best;
  bool have = false;
  for (const auto& p : paths) {
    PathResult r = Evaluate(p, context);
    // The flag is needed because a fresh PathResult is already kIndeterminate: without it, a leaf
    // with only invalid paths would return an empty result with no reason or steps. On equal
    // verdicts the earlier path stays.
    if (!have || static_cast<int>(r.verdict) < static_cast<int>(best.verdict)) {
      best = r;
      have = true;
    }
    if (best.verdict == Verdict::kValid) break;
  }
  return best;
}

}  // namespace qvxvalidate

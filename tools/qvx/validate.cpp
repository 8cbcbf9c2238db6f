// qvx validate: whether a signed file is valid. Each signer's signature, a path from its
// certificate to a trust anchor (the validate component), the signing time from a signature
// time-stamp token (its authority's own path checked too), the signingTime attribute or now,
// and status from local lists and OCSP responses only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "command_session.h"
#include "commands.h"
#include "der.h"
#include "files.h"
#include "oids.h"
#include "report.h"
#include "signed_message.h"
#include "text.h"
#include "validate.h"
#include "verify.h"

using namespace qvx;
using qvxvalidate::Cert;
using qvxvalidate::Crl;
using qvxvalidate::Ocsp;
using qvxvalidate::Verdict;

namespace qvxtool {
namespace {

// X.509 numbers nonRepudiation as bit 1 of keyUsage; the mask takes named bit n as 1 << n.
const int32_t kNonRepudiation = 1 << 1;
// Usage errors and inputs that cannot be read: apart from the three verdicts.
const int kCannotRun = 3;

// Relies on the numeric order of Verdict being its order of severity, so renumbering the enum
// would change results here and in the comparisons in Validate. On a tie the result is the same
// either way.
Verdict Worse(Verdict a, Verdict b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

// The key of issuer laid out for the signature value's length, as qvx verify reads it.
bool KeyFor(ICertificateDocument* issuer, const Bytes& signature, IssuerKey* key, std::string* why) {
  std::string step;
  uint32_t rc = ReadIssuerKey(issuer, key, &step);
  size_t half = 0;
  // The first read of the key serves only to measure the value: half is the octet length of r,
  // which equals that of s. A 64-octet value gives half = 32, so the second read lays the key out
  // for 8 * 32 = 256 bits. Checking with the first key would use a layout not matched to this
  // value.
  if (rc == E_OK && key->key->CheckSignatureValue(signature.data(), signature.size(), &half) != E_OK) {
    *why = "the signature value is not r and s of the key's order";
    return false;
  }
  if (rc == E_OK) rc = ReadIssuerKey(issuer, key, &step, static_cast<uint32_t>(8 * half));
  if (rc != E_OK) *why = step + ": " + ResultText(rc);
  return rc == E_OK;
}

// Reads a signature in two passes, first the bit count and then the octets. A document without the
// interface, or a failing getter, yields an empty value, which is left to KeyFor to judge.
template <class I>
Bytes SignatureBits(IUnknown* document, uint32_t iid) {
  Ref<I> signed_;
  uint32_t bits = 0;
  if (document->QueryInterface(iid, signed_.out_void()) != E_OK || signed_->GetSignature(nullptr, &bits) != E_OK) {
    return Bytes();
  }
  // The spare octet keeps the buffer non-empty even for 0 bits; the resize below drops it. 512
  // bits take 65 octets here and end as 64.
  Bytes out((bits + 7) / 8 + 1);
  if (signed_->GetSignature(out.data(), &bits) != E_OK) return Bytes();
  out.resize((bits + 7) / 8);
  return out;
}

template <class Doc>
bool CheckSigned(const qvx_host::Host& host, Doc* document, const Bytes& signature, ICertificateDocument* issuer,
                 std::string* why) {
  IssuerKey key;
  if (!KeyFor(issuer, signature, &key, why)) return false;
  // Verify's result alone does not tell a bad signature from a check that never ran, so the host's
  // record is compared across the call. Without the test on calls, a lastAnswer left by an earlier
  // document could be taken for this one's.
  const qvx_host::Host::VerifyRecord before = host.verifications();
  uint32_t rc = document->Verify(key.publicRecord, 0, key.key.get());
  if (rc == E_OK) return true;
  const qvx_host::Host::VerifyRecord after = host.verifications();
  *why = after.calls != before.calls && after.lastAnswer == E_BAD_VALUE ? "the signature does not verify"
                                                                          : "not checked: " + ResultText(rc);
  return false;
}

// Owns what the context, the paths and TokenTime refer to by pointer, so it must outlive them and
// its elements must not be erased. Appending to a deque keeps references to its elements valid but
// not its iterators: a loop over certs must not call AddCert.
struct Store {
  std::deque<Cert> certs;  // stable addresses
  std::deque<Crl> lists;
  std::deque<Ocsp> responses;
};

// A basic response's signature checked with the responder's key: a DSTU 4145 value (an OCTET
// STRING inside the BIT STRING, as national signatures travel, or the bits themselves) over
// the digest of tbsResponseData taken with the key's box.
bool CheckOcspSignature(const Ocsp& r, const Cert& responder, std::string* why) {
  // Other algorithms are reported as not checked rather than as a bad signature, since nothing was
  // computed.
  if (r.signatureAlgorithm != oid::kDstu4145Polynomial && r.signatureAlgorithm != oid::kDstu4145Normal) {
    *why = "not checked: signature algorithm " + r.signatureAlgorithm;
    return false;
  }
  Bytes value = r.signature;
  der::Tlv inner;
  // The wrapper is removed only when a single OCTET STRING fills the whole value: 04 40 followed
  // by 64 octets is 66 octets and leaves 64. Plain r and s that merely begin with 04 stay as they
  // are unless the length octets fit too.
  if (der::Read(value.data(), value.size(), &inner) && inner.tag == 0x04 && inner.size() == value.size()) {
    value.assign(inner.content(), inner.content() + inner.length);
  }
  IssuerKey key;
  if (!KeyFor(responder.doc.get(), value, &key, why)) return false;
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE], digest[DIGEST_SIZE];
  const uint8_t zero[32] = {};
  // This callback is handed no host, so it makes its own. Unlike CheckSigned, where the document's
  // Verify does the work, it hashes r.tbs itself and gives the digest to the key; of the three key
  // records only the box is used.
  qvx_host::Host host;
  if (key.key->GetKeyRecords(domain, record, box) != E_OK ||
      host.services()->Digest(r.tbs.data(), static_cast<uint32_t>(r.tbs.size()), box, zero, digest) != 0) {
    *why = "not checked: the host's digest failed";
    return false;
  }
  if (key.key->VerifyDigest(digest, value.data(), value.size()) != E_OK) {
    *why = "the signature does not verify";
    return false;
  }
  return true;
}

// The digests of OCSP certificate identifiers: GOST 34.311-95 with the box of the issuer's key,
// as qvx ocsp-request takes them; the reference host offers no other.
bool CertIdDigest(const std::string& algorithm, const Bytes& data, const Cert& issuer, Bytes* out) {
  if (algorithm != oid::kGost34311) return false;
  IssuerKey key;
  std::string step;
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE];
  if (ReadIssuerKey(issuer.doc.get(), &key, &step) != E_OK || key.key->GetKeyRecords(domain, record, box) != E_OK) {
    return false;
  }
  const uint8_t zero[32] = {};
  // Digest writes into this buffer, so it is sized first. The content of out means something only
  // when the function returns true.
  out->assign(DIGEST_SIZE, 0);
  qvx_host::Host host;
  return host.services()->Digest(data.data(), static_cast<uint32_t>(data.size()), box, zero, out->data()) == 0;
}

// A certificate file read into the store; null when it is none.
const Cert* AddCert(Session& s, Store& store, ICertificateDocument* doc, const std::string& source) {
  Cert c;
  if (!qvxvalidate::ReadCert(doc, &c)) return nullptr;
  for (const Cert& known : store.certs) {
    // One encoding is kept once, under the label and source it was first seen with. Callers can
    // therefore compare certificates by pointer, as ReadToken does, and a trust anchor that the
    // message also carries stays the same object.
    if (known.encoding == c.encoding) return &known;
  }
  CertificateNames names;
  // When the readable names cannot be had or the subject among them is empty, the label falls back
  // to the subject string that ReadCert stored.
  c.label = ReadCertificateNames(doc, &names) && !names.subject.empty() ? names.subject : Utf8(c.subject.c_str());
  c.source = source;
  store.certs.push_back(std::move(c));
  return &store.certs.back();
}

// Returns null for a file that cannot be read or is no certificate, leaving it to the caller
// whether that matters.
const Cert* LoadCertFile(Session& s, Store& store, const std::string& path) {
  Input input;
  std::string error;
  if (!ReadInput(path, &input, &error)) return nullptr;
  Ref<ICertificateDocument> doc;
  if (s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &doc) != E_OK) return nullptr;
  Blob blob = {static_cast<uint32_t>(input.der.size()), input.der.data()};
  if (doc->SetEncoded(&blob) != E_OK) return nullptr;
  return AddCert(s, store, doc.get(), path);
}

std::vector<const Cert*> LoadFolder(Session& s, Store& store, const std::string& dir, bool* ok) {
  std::vector<std::string> files;
  std::vector<const Cert*> out;
  *ok = qvxvalidate::ListFiles(dir, &files);
  for (const std::string& f : files) {
    // Files that are not certificates are passed over, so *ok tells only whether the folder could
    // be listed. A caller that needs at least one certificate must also test for an empty result,
    // as Validate does for the anchors.
    if (const Cert* c = LoadCertFile(s, store, f)) out.push_back(c);
  }
  return out;
}

// The facts a qualified signature rests on, from the signer's certificate.
void QualifiedFacts(const Cert& c, Node& n) {
  // These facts are only reported: nothing here changes the verdict. An extension that is absent
  // and one that does not read both show as "none".
  Ref<IQCStatements> qc;
  Ref<IExtensionDocument> ext;
  int32_t qualified = 0;
  bool has = c.doc->FindExtension("1.3.6.1.5.5.7.1.3", ext.out()) == E_OK && c.doc->GetQcStatements(qc.out()) == E_OK;
  if (has) qc->IsQualified(&qualified);
  n.Add("qcStatements", "QC statements", !has ? "none" : qualified ? "qualified (QcCompliance)" : "present, not QcCompliance");
  Ref<ICertificatePolicies> policies;
  Node& list = n.AddList("policies", "Policies");
  int32_t count = 0;
  if (c.doc->GetCertificatePolicies(policies.out()) == E_OK) policies->GetCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    std::string oid = OidTextOf([&](char* o, uint32_t* len) { return policies->GetPolicy(i, o, len); });
    list.AddItem(oid);
  }
  // count also stays 0 when the policies cannot be read, so the list always has at least one item.
  if (count == 0) list.AddItem("(none)");
  n.Add("nonRepudiation", "Non-repudiation",
        !c.hasKeyUsage ? "no key usage extension" : (c.keyUsage & kNonRepudiation) ? "yes" : "no");
}

// Three states matter to Validate: no token (present false), a token that proves nothing (present
// without ok, the reason in note), and a checked one (ok, with authority set). time is filled
// before the signature is checked, so it may be used only when ok is true.
struct TokenTime {
  bool present = false;
  bool ok = false;
  Time time = {};
  std::string note;
  const Cert* authority = nullptr;  // once the token's signature verified with it
};

// The signer's signature time-stamp: its signature with the authority's certificate (carried
// or from the store), its imprint over the signature value.
TokenTime ReadToken(Session& s, const qvx_host::Host& host, Store& store, std::vector<const Cert*>* pool,
                    ISignedMessage* message, const SignerIdentity& id, const Bytes& signatureValue) {
  TokenTime t;
  int32_t has = 0;
  if (message->HasSignerTimeStamp(id.issuer.c_str(), id.serial, &has) != E_OK || !has) return t;
  t.present = true;
  OwnedBlob token(s.module());
  Ref<IContentInfoDocument> info;
  Ref<ISignedMessage> stamp;
  // Each step needs the one before it, and the first failure skips the rest: the token's
  // ContentInfo, the signed message in it, that message's first signer, its content as a TSTInfo,
  // and the time in it. The time is still unproven at this point.
  uint32_t rc = message->GetSignerTimeStamp(id.issuer.c_str(), id.serial, &token.blob);
  if (rc == E_OK) rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
  if (rc == E_OK) rc = info->SetEncoded(&token.blob);
  if (rc == E_OK) rc = info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, stamp.out_void());
  SignerIdentity tsa;
  if (rc == E_OK) rc = ReadSignerIdentity(stamp.get(), 0, &tsa);
  OwnedBlob content(s.module());
  Ref<ITokenInfoDocument> tst;
  if (rc == E_OK) rc = stamp->GetContent(&content.blob);
  if (rc == E_OK) rc = s.Create(KEY_TOKEN_INFO_DOCUMENT, IID_TOKEN_INFO_DOCUMENT, &tst);
  if (rc == E_OK) rc = tst->SetEncoded(&content.blob);
  if (rc == E_OK) rc = tst->GetGenTime(&t.time);
  if (rc != E_OK) {
    t.note = "the token does not read: " + ResultText(rc);
    return t;
  }
  // The authority's certificate: carried by the token, else from --certs or --trust.
  int32_t count = 0;
  stamp->GetCertificateCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    Ref<ICertificateDocument> c;
    if (stamp->GetCertificate(i, c.out()) != E_OK) continue;
    // The token's certificates may complete its authority's path.
    const Cert* carried = AddCert(s, store, c.get(), "carried in the token");
    // The pool belongs to the whole run, so a certificate added here is also there for the signers
    // that follow. The search keeps a certificate already in the pool from being added again.
    if (carried != nullptr && std::find(pool->begin(), pool->end(), carried) == pool->end()) pool->push_back(carried);
  }
  // Every certificate of the authority's issuer and serial is tried: two CAs of one name may
  // each have issued that serial, and only the authority's key verifies the token.
  SignerParts parts;
  if (ReadSignerParts(stamp.get(), 0, &parts) != E_OK) {
    t.note = "the token's signer does not read";
    return t;
  }
  const Cert* authorityCert = nullptr;
  std::string failure;
  // The search covers the whole store, not just the pool, so certificates carried in OCSP response
  // files are tried too.
  for (const Cert& c : store.certs) {
    if (!CertificateMatches(c.doc.get(), tsa)) continue;
    const std::string where = c.label + " (" + c.source + ")";
    std::string why;
    IssuerKey key;
    if (!KeyFor(c.doc.get(), parts.signature, &key, &why)) {
      // A key that cannot be used is noted only if there is no earlier failure, while a failed
      // verification below replaces what was noted. The final note thus prefers "does not verify"
      // to "not checked".
      if (failure.empty()) failure = "the token's signature is not checked: " + why;
      continue;
    }
    rc = stamp->Verify(tsa.issuer.c_str(), tsa.serial, key.publicRecord, 0, key.key.get(), nullptr);
    if (rc == E_OK) {
      authorityCert = &c;
      break;
    }
    failure = "the token's signature does not verify with " + where + " (" + ResultText(rc) + ")";
  }
  // An empty failure means that no certificate matched the issuer and serial at all; otherwise a
  // candidate was found but did not verify the token.
  if (authorityCert == nullptr) {
    t.note = !failure.empty() ? failure
                              : "the authority's certificate (issued by " + tsa.issuerText() + ") is neither in the token nor given";
    return t;
  }
  const std::string where = authorityCert->label + " (" + authorityCert->source + ")";
  std::string algorithm = OidTextOf([&](char* o, uint32_t* n) { return tst->GetHashAlgorithm(o, n); });
  uint32_t n = 0;
  Bytes imprint;
  // An imprint whose length cannot be read stays empty, and so fails the comparison with the
  // digest below.
  if (tst->GetHashedMessage(nullptr, &n) == E_OK) {
    imprint.resize(n);
    tst->GetHashedMessage(imprint.data(), &n);
  }
  Bytes digest(DIGEST_SIZE);
  const uint8_t start[DIGEST_SIZE] = {};
  // The imprint is taken with the DKE 1 box, not with the box of a key as in CertIdDigest. An
  // algorithm that does not read comes back as empty text and ends here as well.
  if (algorithm != oid::kGost34311 || host.services()->Digest(signatureValue.data(), static_cast<uint32_t>(signatureValue.size()),
                                                         qvx_host::Dke1WorkingForm(), start, digest.data()) != 0) {
    t.note = "the token's imprint is not checked (algorithm " + algorithm + ")";
    return t;
  }
  // This ties the token to this very signature. Without it, a genuine token issued over other data
  // would pass as proof of the signing time.
  if (digest != imprint) {
    t.note = "the token's imprint is not the digest of the signature value";
    return t;
  }
  // Set only after both the token's signature and its imprint have held. Whether the authority
  // itself is trusted is still open: Validate judges its path.
  t.ok = true;
  t.authority = authorityCert;
  t.note = "signature time-stamp, checked with " + where + ", imprint over the signature value";
  return t;
}

// A built path into the report, leaf first.
void AddPath(const qvxvalidate::PathResult& path, Node& list) {
  for (const qvxvalidate::Step& step : path.steps) {
    Node& item = list.AddItem();
    item.Add("subject", "Subject", step.cert->label);
    item.Add("source", "From", step.cert->source);
    item.Add("validity", "Validity",
             qvxvalidate::TimeText(step.cert->notBefore) + " to " + qvxvalidate::TimeText(step.cert->notAfter));
    // A step without a signature result gets no signature line in the report.
    if (!step.signature.empty()) item.Add("signature", "Signature", step.signature);
    item.Add("status", "Status", step.status);
  }
}

// An OCSP response file into the store, its carried certificates read; false with *error.
bool LoadResponse(Session& s, Store& store, const std::string& path, std::string* error) {
  Input in;
  if (!ReadInput(path, &in, error)) return false;
  Ocsp r;
  if (!qvxvalidate::ReadOcsp(in.der.data(), in.der.size(), &r, error)) return false;
  r.source = path;
  for (const Bytes& der : r.certs) {
    Ref<ICertificateDocument> doc;
    Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
    // A carried certificate that does not decode is passed over; the response itself is still
    // used.
    if (s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &doc) != E_OK || doc->SetEncoded(&blob) != E_OK) continue;
    // These certificates go into the store and the response's own list, but not into the context's
    // pool. They can still be found as a signer's or an authority's certificate, since those
    // searches walk the store.
    if (const Cert* c = AddCert(s, store, doc.get(), "carried in " + path)) r.carried.push_back(c);
  }
  store.responses.push_back(std::move(r));
  return true;
}

}  // namespace

// Loads everything first, then judges each signer in turn: signature, time-stamp, choice of time,
// the signer's path, the authority's path. Input that cannot be read ends the run with kCannotRun
// before a report is printed. Within the loop, findings go through note, which can only make a
// verdict worse.
int Validate(const ValidateOptions& options, bool json) {
  const std::string& path = options.message;
  const std::string& contentPath = options.content;
  const std::string& trust = options.trust;
  const std::string& certsDir = options.certs;
  CommandSession s("validate");
  if (!s.ok()) return kCannotRun;
  const qvx_host::Host& host = s.host();
  Input input;
  std::string error;
  Ref<IContentInfoDocument> file;
  Ref<ISignedMessage> message;
  if (!ReadInputOrSay(path, &input)) return kCannotRun;
  Blob blob = {static_cast<uint32_t>(input.der.size()), input.der.data()};
  if (s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &file) != E_OK || file->SetEncoded(&blob) != E_OK ||
      MessageOf(file.get(), &message) != E_OK) {
    std::fprintf(stderr, "%s: not a signed message\n", path.c_str());
    return kCannotRun;
  }
  Store store;
  qvxvalidate::Context context;
  bool ok = true;
  // The anchors are loaded before any other certificate, so AddCert keeps the trust folder as
  // their source even when the message carries them too.
  context.anchors = LoadFolder(s, store, trust, &ok);
  if (!ok || context.anchors.empty()) {
    std::fprintf(stderr, "qvx validate: no trust anchor certificate in %s\n", trust.c_str());
    return kCannotRun;
  }
  for (const Cert* c : context.anchors) context.pool.push_back(c);
  int32_t count = 0;
  message->GetCertificateCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    Ref<ICertificateDocument> c;
    if (message->GetCertificate(i, c.out()) != E_OK) continue;
    if (const Cert* known = AddCert(s, store, c.get(), "carried in the message")) context.pool.push_back(known);
  }
  if (!certsDir.empty()) {
    for (const Cert* c : LoadFolder(s, store, certsDir, &ok)) context.pool.push_back(c);
    // An empty folder is accepted here, unlike the trust folder; only one that cannot be listed
    // ends the run.
    if (!ok) {
      std::fprintf(stderr, "qvx validate: cannot read the folder %s\n", certsDir.c_str());
      return kCannotRun;
    }
  }
  for (const std::string& p : options.crls) {
    Input in;
    Ref<ICertificateListDocument> doc;
    Crl crl;
    Blob b = {0, nullptr};
    bool read = ReadInput(p, &in, &error) && s.Create(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, &doc) == E_OK;
    if (read) {
      b = {static_cast<uint32_t>(in.der.size()), in.der.data()};
      read = doc->SetEncoded(&b) == E_OK && qvxvalidate::ReadCrl(doc.get(), &crl);
    }
    // A list that does not read stops the run instead of being passed over, so that a revocation
    // recorded in it cannot drop out unnoticed.
    if (!read) {
      std::fprintf(stderr, "%s: not a revocation list\n", p.c_str());
      return kCannotRun;
    }
    crl.source = p;
    store.lists.push_back(std::move(crl));
  }
  for (const Crl& l : store.lists) context.lists.push_back(&l);
  for (const std::string& p : options.responses) {
    if (!LoadResponse(s, store, p, &error)) {
      std::fprintf(stderr, "%s: not an OCSP response: %s\n", p.c_str(), error.c_str());
      return kCannotRun;
    }
  }
  for (const Ocsp& r : store.responses) context.responses.push_back(&r);
  context.checkOcsp = CheckOcspSignature;
  context.digest = CertIdDigest;
  // Both lambdas hold the session's host by reference, so the context must not be used after s is
  // gone. It has to be this host, because CheckSigned watches its verification record while the
  // session's documents verify.
  context.checkCert = [&host](const Cert& subject, const Cert& issuer, std::string* why) {
    return CheckSigned(host, subject.doc.get(), SignatureBits<ICertificate>(subject.doc.get(), IID_CERTIFICATE),
                       issuer.doc.get(), why);
  };
  context.checkCrl = [&host](const Crl& list, const Cert& issuer, std::string* why) {
    return CheckSigned(host, list.doc.get(), SignatureBits<ICertificateList>(list.doc.get(), IID_CERTIFICATE_LIST),
                       issuer.doc.get(), why);
  };

  // An empty file leaves content empty, so later code tests contentPath, not content, to learn
  // whether the user gave one.
  Bytes content;
  if (!contentPath.empty()) {
    Input c;
    FILE* f = std::fopen(contentPath.c_str(), "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "%s: cannot read\n", contentPath.c_str());
      return kCannotRun;
    }
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) content.insert(content.end(), chunk, chunk + n);
    std::fclose(f);
  }

  Node root;
  root.Add("file", "File", path);
  Node& signers = root.AddList("signers", "Signers");
  int32_t signerCount = 0;
  message->GetSignerCount(&signerCount);
  // The overall verdict starts at its best and each signer can only lower it. A message without
  // signers never enters the loop and must not count as valid.
  Verdict overall = signerCount == 0 ? Verdict::kIndeterminate : Verdict::kValid;
  std::string firstReason = signerCount == 0 ? "the message has no signers" : "";
  for (int32_t i = 0; i < signerCount; ++i) {
    Node& sn = signers.AddItem();
    Verdict verdict = Verdict::kValid;
    std::string reason;
    auto note = [&](Verdict v, const std::string& why) {
      // The reason is compared before verdict changes and replaced only by a strictly worse
      // finding, so the first reason at the worst level stays. Two indeterminate findings keep the
      // first one's text.
      if (static_cast<int>(v) > static_cast<int>(verdict)) reason = why;
      verdict = Worse(verdict, v);
    };
    SignerIdentity id;
    SignerParts parts;
    if (ReadSignerIdentity(message.get(), i, &id) != E_OK || ReadSignerParts(message.get(), i, &parts) != E_OK) {
      note(Verdict::kIndeterminate, "signer " + std::to_string(i + 1) + " does not read");
    }
    const Cert* leaf = nullptr;
    for (const Cert& c : store.certs) {
      // A reason at this point means that the signer did not read, so its identity must not be
      // matched. Otherwise the first match in store order is taken: trust folder, message, --certs
      // folder, response files, then tokens of earlier signers.
      if (reason.empty() && CertificateMatches(c.doc.get(), id)) {
        leaf = &c;
        break;
      }
    }
    if (leaf == nullptr && reason.empty()) note(Verdict::kIndeterminate, "the signer's certificate is neither carried nor given");
    // The signature over the content.
    if (leaf != nullptr) {
      sn.Add("signer", "Signer", leaf->label);
      IssuerKey key;
      std::string why;
      int32_t present = 0;
      message->IsContentPresent(&present);
      uint32_t rc = E_OK;
      if (!KeyFor(leaf->doc.get(), parts.signature, &key, &why)) {
        // Indeterminate rather than invalid: the signature has not been tested, so nothing is
        // known against it. The same holds for detached content that was not given.
        note(Verdict::kIndeterminate, "the signature is not checked: " + why);
      } else if (!present && contentPath.empty()) {
        note(Verdict::kIndeterminate, "the content is detached: give it with --content FILE");
      } else {
        // A content file takes precedence even when the message carries its own content.
        if (contentPath.empty()) {
          rc = message->Verify(id.issuer.c_str(), id.serial, key.publicRecord, 0, key.key.get(), nullptr);
        } else {
          rc = message->BeginVerify(id.issuer.c_str(), id.serial, key.publicRecord, 0, key.key.get());
          Blob piece = {static_cast<uint32_t>(content.size()), content.data()};
          // Begin, update and finish must run in this order, each only if the last succeeded.
          // Empty content skips the update, so the check finishes over no octets.
          if (rc == E_OK && !content.empty()) rc = message->UpdateVerifyDigest(&piece);
          if (rc == E_OK) rc = message->FinishVerify();
        }
        sn.Add("signature", "Signature", rc == E_OK ? "valid" : "does not verify (" + ResultText(rc) + ")");
        if (rc != E_OK) note(Verdict::kInvalid, "the signature does not verify (" + ResultText(rc) + ")");
      }
    }
    // The time the path is judged at.
    Time at = UtcNow();
    std::string timeSource = "now (no time-stamp, no signingTime)";
    TokenTime token;
    // A signature already found invalid cannot be rescued by a time-stamp, so its token is not
    // read. A missing certificate does not prevent the reading.
    if (reason.empty() || verdict != Verdict::kInvalid) {
      uint32_t length = 0;
      Bytes value;
      if (message->GetSignerSignature(id.issuer.c_str(), id.serial, nullptr, &length) == E_OK) {
        // ReadToken needs the value exactly as stored in the message, because the token's imprint
        // is a digest over those octets.
        value.resize(length);
        message->GetSignerSignature(id.issuer.c_str(), id.serial, value.data(), &length);
      }
      token = ReadToken(s, host, store, &context.pool, message.get(), id, value);
    }
    Ref<IAttributeDocument> signingTime;
    Time claimed = {};
    OwnedBlob raw(s.module());
    // Each step depends on the one before it, and any failure means no claimed time. parts.info is
    // tested first because it may be unset when the signer did not read.
    bool hasClaimed = parts.info && [&] {
      Ref<IMessageSigner> signer;
      return parts.info->QueryInterface(IID_MESSAGE_SIGNER, signer.out_void()) == E_OK &&
             signer->GetSignedAttributeByType(oid::kSigningTime, 0, signingTime.out()) == E_OK &&
             signingTime->GetValueBlob(0, &raw.blob) == E_OK &&
             qvxvalidate::ParseDerTime(raw.blob.data, raw.blob.length, &claimed);
    }();
    if (token.ok) {
      at = token.time;
      timeSource = token.note;
    } else if (token.present) {
      // A token that fails its checks makes the verdict indeterminate even when a signingTime
      // exists, whereas having no token at all does not lower it. The claimed time then serves
      // only to judge the path.
      note(Verdict::kIndeterminate, "the signature time-stamp is not proven: " + token.note);
      if (hasClaimed) at = claimed;
      timeSource = (hasClaimed ? "signingTime attribute (claimed, not proven); " : "now; ") + token.note;
    } else if (hasClaimed) {
      at = claimed;
      timeSource = "signingTime attribute (claimed by the signer, not proven)";
    }
    qvxvalidate::PathResult path;
    if (leaf != nullptr) {
      // The context is shared by all signers and both kinds of path, so the time must be set
      // before each call. The path is built even after a failed signature, so that the report can
      // show it.
      context.at = at;
      path = qvxvalidate::Validate(*leaf, context);
      if (path.verdict != Verdict::kValid) note(path.verdict, path.reason);
    }
    // The token's time holds only as far as its authority's own path does, judged at that time.
    qvxvalidate::PathResult tsaPath;
    std::string proven = token.present ? "no: " + token.note : "no: no signature time-stamp";
    if (token.ok && token.authority != nullptr) {
      const Cert& tsa = *token.authority;
      // Set again because the block above leaves the time alone when the signer has no
      // certificate; it would then still be that of an earlier signer.
      context.at = token.time;
      tsaPath = qvxvalidate::Validate(tsa, context);
      std::string why;
      // A path that holds says only that the certificate is genuine and in force. The authority
      // must also be allowed to sign time stamps, or another certificate under the same anchor
      // could vouch for a time.
      if (tsaPath.verdict == Verdict::kValid && !qvxvalidate::AllowsPurpose(tsa, qvxvalidate::kTimeStamping, false, &why)) {
        tsaPath.verdict = Verdict::kInvalid;
        tsaPath.reason = tsa.label + " may not sign time stamps: " + why;
      }
      if (tsaPath.verdict == Verdict::kValid) {
        proven = "yes: the authority's path to a trust anchor holds at the token's time";
      } else {
        proven = "no: " + tsaPath.reason;
        // A failing authority path leaves the signature itself untouched and takes away only the
        // proof of its time, hence indeterminate. The signer's path remains judged at the token's
        // time.
        note(Verdict::kIndeterminate, "the signing time is not proven: the time-stamp authority's path: " + tsaPath.reason);
        timeSource += "; not proven: the authority's path does not hold";
      }
    }
    Node& time = sn.AddGroup("time", "Time");
    time.Add("at", "At", qvxvalidate::TimeText(at));
    time.Add("source", "Source", timeSource);
    time.Add("proven", "Proven", proven);
    if (token.ok && token.authority != nullptr) {
      time.Add("authority", "Authority", token.authority->label);
      AddPath(tsaPath, time.AddList("authorityPath", "Authority's path"));
    }
    if (leaf != nullptr) {
      AddPath(path, sn.AddList("path", "Path"));
      QualifiedFacts(*leaf, sn.AddGroup("qualified", "Qualified signature"));
    }
    // Written only after every check of this signer has had its chance to lower the verdict.
    sn.Add("verdict", "Verdict", std::string(qvxvalidate::VerdictName(verdict)) + (reason.empty() ? "" : ": " + reason));
    // Compared before overall is updated, so the reason shown is that of the first signer with the
    // worst verdict.
    if (static_cast<int>(verdict) > static_cast<int>(overall)) firstReason = reason;
    overall = Worse(overall, verdict);
  }
  // The verdict and its reason lead the report.
  Node head;
  // The overall verdict is known only after the loop, so its nodes are built apart and inserted
  // ahead of the file and the signers.
  head.Add("verdict", "Verdict", qvxvalidate::VerdictName(overall));
  if (!firstReason.empty()) head.Add("reason", "Reason", firstReason);
  root.children.insert(root.children.begin(), head.children.begin(), head.children.end());
  if (json) {
    std::fputs(RenderJson(root).c_str(), stdout);
  } else {
    std::printf("%s%s%s\n", qvxvalidate::VerdictName(overall), firstReason.empty() ? "" : ": ", firstReason.c_str());
    std::fputs(RenderText(root).c_str(), stdout);
  }
  // Exit status: 0 valid, 1 invalid, 2 indeterminate. A script can tell these from 3, which means
  // that no verdict was reached.
  return overall == Verdict::kValid ? 0 : overall == Verdict::kInvalid ? 1 : 2;
}

}  // namespace qvxtool

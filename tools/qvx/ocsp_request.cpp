// qvx ocsp-request: a status request for a certificate, its digests taken by the reference host.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "command_session.h"
#include "commands.h"
#include "der.h"
#include "names.h"
#include "ocsp.h"
#include "oids.h"
#include "text.h"
#include "verify.h"
#include "wipe.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Shared by the writer and the readers: MakeStatusRequest puts it into a request,
// MakeStatusResponse searches for it to echo the nonce, and DescribeStatusRequest uses it to
// unwrap the value.
constexpr char kNonceOid[] = "1.3.6.1.5.5.7.48.1.2";

// The fields of a certificate's encoding the identifier is made of: the issuer and subject
// Names (whole TLVs), the serial number (INTEGER content) and the subject public key's BIT
// STRING content without its unused-bits octet.
struct CertificateParts {
  // Owned copies, so they stay usable after the parsed TLVs, which only point into the encoding,
  // are gone.
  Bytes issuer, subject, serial, key;
};

// Reads the fields by position, so the presence of the version decides every index. *out is
// written only after the checks have passed. The parameter der does not get in the way of
// der::Read, because a name before :: is looked up only among namespaces, types and templates.
bool PartsOf(const Bytes& der, CertificateParts* out) {
  der::Tlv certificate, tbs;
  std::vector<der::Tlv> top, fields, keyInfo;
  if (!der::Read(der.data(), der.size(), &certificate) || !der::Children(certificate, &top) || top.size() != 3 ||
      !der::Children(top[0], &fields)) {
    return false;
  }
  // With a version present, at is 1 and the serial number is field 1, the issuer 3, the subject 5
  // and the key 6, hence at least seven fields. Without it each index is one lower.
  size_t at = !fields.empty() && fields[0].tag == 0xA0 ? 1 : 0;  // the version
  if (fields.size() < at + 6 || fields[at].tag != 0x02 || !der::Children(fields[at + 5], &keyInfo) ||
      keyInfo.size() != 2 || keyInfo[1].tag != 0x03 || keyInfo[1].length < 1) {
    return false;
  }
  auto whole = [](const der::Tlv& t) { return Bytes(t.start, t.start + t.size()); };
  // The INTEGER content is kept as encoded, including a leading zero octet, so that encoding it
  // again in a CertID gives the same serial number.
  out->serial.assign(fields[at].content(), fields[at].content() + fields[at].length);
  out->issuer = whole(fields[at + 2]);
  out->subject = whole(fields[at + 4]);
  // The first content octet of a BIT STRING counts its unused bits and is not part of the key hash
  // input. The check for a length of at least 1 above is what makes skipping it possible.
  out->key.assign(keyInfo[1].content() + 1, keyInfo[1].content() + keyInfo[1].length);
  return true;
}


Bytes Whole(const der::Tlv& t) { return Bytes(t.start, t.start + t.size()); }
Bytes Content(const der::Tlv& t) { return Bytes(t.content(), t.content() + t.length); }

// The children of a TLV, when it is constructed and they fill it.
bool ChildrenOf(const der::Tlv& t, std::vector<der::Tlv>* out) { return t.constructed() && der::Children(t, out); }


// Accepts only the 15-octet form, which excludes fractions of a second: "20240131120000Z" becomes
// "2024-01-31 12:00:00 UTC". Other input gives a fixed remark, so a caller can print the result
// without a check.
std::string TimeText(const der::Tlv& t) {
  if (t.tag != 0x18 || t.length != 15) return "(not a GeneralizedTime)";
  std::string s(reinterpret_cast<const char*>(t.content()), 15);
  return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(8, 2) + ":" + s.substr(10, 2) +
         ":" + s.substr(12, 2) + " UTC";
}

// The table is indexed by the status value, so the "(unused)" entry at 4 must stay to keep
// sigRequired at 5 and unauthorized at 6.
const char* ResponseStatusName(int status) {
  static const char* const kNames[] = {"successful", "malformedRequest", "internalError", "tryLater",
                                       "(unused)",   "sigRequired",      "unauthorized"};
  return status >= 0 && status < 7 ? kNames[status] : "unknown";
}

// Indexed by the CRLReason value; the filler at 7 keeps removeFromCRL at 8. The range check covers
// numbers that SmallInteger may deliver from an encoding with an undefined reason.
const char* ReasonName(int reason) {
  static const char* const kNames[] = {"unspecified",  "keyCompromise",       "cACompromise",
                                       "affiliationChanged", "superseded",    "cessationOfOperation",
                                       "certificateHold", "(unused)",          "removeFromCRL",
                                       "privilegeWithdrawn", "aACompromise"};
  return reason >= 0 && reason < 11 ? kNames[reason] : "unknown";
}

// Joins at most the first four content octets, high octet first: 01 02 gives 258. A single octet
// is read as unsigned, so FF gives 255 and not -1, and empty content gives 0.
int SmallInteger(const der::Tlv& t) {
  int value = 0;
  for (size_t i = 0; i < t.length && i < 4; ++i) value = value << 8 | t.content()[i];
  return value;
}
}  // namespace

bool SignOctets(const qvx_host::Host& host, qvx_host::SigningKey& key, const Bytes& data, Bytes* value) {
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE];
  uint8_t digest[DIGEST_SIZE], signature[SIGNATURE_BUFFER_SIZE] = {};
  const uint8_t zero[32] = {};
  HostServices* services = host.services();
  // The order of the chain matters: GetKeyRecords fills the box that Digest needs, and Digest
  // fills the value that Sign takes. The first failure stops the rest. The key call reports
  // success as E_OK, the two host services as 0.
  const bool signed_ = key.GetKeyRecords(domain, record, box) == E_OK &&
                       services->Digest(data.data(), static_cast<uint32_t>(data.size()), box, zero, digest) == 0 &&
                       services->Sign(digest, domain, record, nullptr, signature) == 0;
  uint32_t bits = 0;
  // The bit length has to be taken out of the record before the wipe below clears it.
  std::memcpy(&bits, record + KEY_RECORD_BIT_LENGTH_OFFSET, sizeof bits);
  // The key records are wiped before the result is examined, so the failing path clears them as
  // well.
  Wipe(domain, sizeof domain);
  Wipe(record, sizeof record);
  if (!signed_ || bits == 0 || bits > 608) return false;
  // Each half of the value takes the order's bit length rounded up to octets: 257 bits give 33
  // octets, so 66 are copied. The rest of the buffer is left out.
  value->assign(signature, signature + 2 * ((bits + 7) / 8));
  return true;
}

// Reads DIGEST_SIZE octets from each hash pointer, so both must refer to full digests. The serial
// is passed as INTEGER content, and the header is added here. The algorithm identifier holds the
// OID alone, without parameters.
Bytes GostCertId(const uint8_t* nameHash, const uint8_t* keyHash, const Bytes& serial) {
  return der::Encode(0x30, der::Join({der::Encode(0x30, der::Oid(oid::kGost34311)), der::Encode(0x04, Bytes(nameHash, nameHash + DIGEST_SIZE)),
                                      der::Encode(0x04, Bytes(keyHash, keyHash + DIGEST_SIZE)), der::Encode(0x02, serial)}));
}

Bytes SuccessfulBasicResponse(const Bytes& data, const Bytes& value, const Bytes& signer) {
  // data is placed as it comes, because the signature covers exactly these octets. The value goes
  // as an OCTET STRING inside the BIT STRING, after a zero octet for no unused bits;
  // CheckStatusSignature expects the same nesting.
  Bytes basic = der::Encode(0x30, der::Join({data, der::Encode(0x30, der::Oid(oid::kDstu4145Polynomial)),
                                             der::Encode(0x03, der::Join({Bytes{0x00}, der::Encode(0x04, value)})),
                                             der::Encode(0xA0, der::Encode(0x30, signer))}));
  // The three literal octets are an ENUMERATED of value 0, the status "successful". The basic
  // response follows as an OCTET STRING next to its type OID.
  return der::Encode(0x30, der::Join({Bytes{0x0A, 0x01, 0x00},
                                      der::Encode(0xA0, der::Encode(0x30, der::Join({der::Oid(oid::kBasicResponse), der::Encode(0x04, basic)})))}));
}

// Works in three stages: take both certificates apart, get the digest box from the issuer's key,
// then hash and encode. *out and report are filled only after the last step that can fail, so a
// false result leaves both untouched.
bool MakeStatusRequest(Session& s, const qvx_host::Host& host, const Bytes& issuer, const Bytes& certificate,
                       Bytes* out, Node* report, std::string* error) {
  CertificateParts ca, subject;
  if (!PartsOf(issuer, &ca) || !PartsOf(certificate, &subject)) {
    *error = "not a certificate";
    return false;
  }
  // The names are compared octet for octet, header included. The same text encoded in another
  // string type counts as a different name.
  if (subject.issuer != ca.subject) {
    *error = "the certificate is not issued by the issuer (its issuer name is another)";
    return false;
  }
  // The issuer's digest box, as its key hands it to the host.
  Ref<ICertificateDocument> issuerDoc;
  // Each step runs only while rc is still E_OK, so the single check below reports the first
  // failure of the chain.
  uint32_t rc = s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &issuerDoc);
  Blob blob = {static_cast<uint32_t>(issuer.size()), const_cast<uint8_t*>(issuer.data())};
  if (rc == E_OK) rc = issuerDoc->SetEncoded(&blob);
  IssuerKey key;
  std::string step;
  if (rc == E_OK) rc = ReadIssuerKey(issuerDoc.get(), &key, &step);
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE];
  if (rc == E_OK) rc = key.key->GetKeyRecords(domain, record, box);
  if (rc != E_OK) {
    *error = "the issuer's key: " + (step.empty() ? std::string() : step + ": ") + ResultText(rc);
    return false;
  }
  const uint8_t zero[32] = {};
  uint8_t nameHash[DIGEST_SIZE], keyHash[DIGEST_SIZE];
  HostServices* services = host.services();
  // The name is hashed as a whole TLV, but the key without its BIT STRING header and unused-bits
  // octet. Both digests use the issuer's box; a responder that hashes with another box would not
  // recognise the identifier.
  if (services->Digest(ca.subject.data(), static_cast<uint32_t>(ca.subject.size()), box, zero, nameHash) != 0 ||
      services->Digest(ca.key.data(), static_cast<uint32_t>(ca.key.size()), box, zero, keyHash) != 0) {
    *error = "the host's digest failed";
    return false;
  }
  Bytes nonce(16);
  std::random_device random;
  for (uint8_t& b : nonce) b = static_cast<uint8_t>(random());

  Bytes certId = GostCertId(nameHash, keyHash, subject.serial);
  // The nonce is wrapped twice: the inner OCTET STRING is the nonce itself, the outer one the
  // extension value. For 16 octets that gives 04 12 04 10 and then the nonce.
  Bytes extension = der::Encode(0x30, der::Join({der::Oid(kNonceOid), der::Encode(0x04, der::Encode(0x04, nonce))}));
  // From the inside out, the identifier is wrapped as one Request and then as the list of
  // requests; the extensions follow under the explicit tag [2]. The version is left out because
  // DER omits a field that has its default value.
  Bytes tbs = der::Encode(0x30, der::Join({der::Encode(0x30, der::Encode(0x30, certId)), der::Encode(0xA2, der::Encode(0x30, extension))}));
  *out = der::Encode(0x30, tbs);

  report->Add("hashAlgorithm", "Hash algorithm", std::string("GOST 34.311-95 (") + oid::kGost34311 + ")");
  report->Add("issuerNameHash", "Issuer name hash", Hex(nameHash, DIGEST_SIZE));
  report->Add("issuerKeyHash", "Issuer key hash", Hex(keyHash, DIGEST_SIZE));
  report->Add("serialNumber", "Serial number", Hex(subject.serial));
  report->Add("nonce", "Nonce", Hex(nonce));
  report->Add("digestBox", "Digest box", key.curve);
  return true;
}

// Reports every certificate in the request as good without looking at its state; nothing here
// consults a revocation source. The issuer's certificate gives the responder name and is also the
// one carried in the response.
bool MakeStatusResponse(const qvx_host::Host& host, const Bytes& issuer, qvx_host::SigningKey& issuerKey,
                        const Bytes& request, Bytes* out, std::string* error) {
  CertificateParts ca;
  der::Tlv outer, tbs;
  std::vector<der::Tlv> top, fields, list;
  if (!PartsOf(issuer, &ca)) {
    *error = "the issuer is not a certificate";
    return false;
  }
  // The first field of the inner SEQUENCE is taken as the request list, which is the layout
  // MakeStatusRequest writes, with neither version nor requestor in front.
  if (!der::Read(request.data(), request.size(), &outer) || !ChildrenOf(outer, &top) || top.empty() ||
      !ChildrenOf(top[0], &fields) || fields.empty() || !ChildrenOf(fields[0], &list) || list.empty()) {
    *error = "the request does not read as an OCSP request";
    return false;
  }
  // One encoded time serves both as producedAt and as thisUpdate of every entry, so the two cannot
  // differ within a response.
  Bytes produced = der::GeneralizedTime(UtcNow()), singles;
  for (const der::Tlv& single : list) {
    std::vector<der::Tlv> parts;
    if (!ChildrenOf(single, &parts) || parts.empty()) {
      *error = "a request entry without a certificate identifier";
      return false;
    }
    // The CertID is copied octet for octet from the request, so the asker finds its own identifier
    // again. The octets 80 00 are the status good, an implicit [0] NULL, and the list grows by one
    // entry per turn.
    singles = der::Join({singles, der::Encode(0x30, der::Join({Whole(parts[0]), Bytes{0x80, 0x00}, produced}))});
  }
  Bytes extensions;
  // Starts at 1 because field 0 is the request list. Fields that do not have the form of
  // extensions are passed over and do not fail the request.
  for (size_t i = 1; i < fields.size(); ++i) {
    std::vector<der::Tlv> wrapped, items;
    if (fields[i].tag != 0xA2 || !ChildrenOf(fields[i], &wrapped) || wrapped.size() != 1 || !ChildrenOf(wrapped[0], &items)) continue;
    for (const der::Tlv& item : items) {
      std::vector<der::Tlv> parts;
      // The whole extension is taken over, so the nonce returns exactly as it was sent. If several
      // carry this OID, the last one is echoed.
      if (ChildrenOf(item, &parts) && !parts.empty() && Whole(parts[0]) == der::Oid(kNonceOid)) extensions = Whole(item);
    }
  }
  // The tag A1 appears twice with different meanings, told apart by position: first the responder
  // identified by name, at the end the response extensions. Without a nonce the latter are left
  // out entirely, not written as an empty list.
  Bytes data = der::Encode(0x30, der::Join({der::Encode(0xA1, ca.subject), produced, der::Encode(0x30, singles),
                              extensions.empty() ? Bytes() : der::Encode(0xA1, der::Encode(0x30, extensions))}));

  Bytes value;
  if (!SignOctets(host, issuerKey, data, &value)) {
    *error = "the host could not sign the response";
    return false;
  }
  *out = SuccessfulBasicResponse(data, value, issuer);
  return true;
}

// Fields go into report as they are read, so after E_BAD_VALUE it can already hold the status and
// the response type. A caller that prints the report shows that partial content.
uint32_t DescribeStatusResponse(const Bytes& response, Node* report) {
  der::Tlv outer;
  std::vector<der::Tlv> top;
  // The outer element must cover the whole input, so trailing octets are refused. The length check
  // on the status keeps SmallInteger's result within 0 to 255.
  if (!der::Read(response.data(), response.size(), &outer) || outer.size() != response.size() || !ChildrenOf(outer, &top) ||
      top.empty() || top[0].tag != 0x0A || top[0].length != 1) {
    return E_BAD_VALUE;
  }
  int status = SmallInteger(top[0]);
  report->Add("responseStatus", "Response status", std::to_string(status) + " (" + ResponseStatusName(status) + ")");
  if (top.size() == 1) return E_OK;  // a refusal: the status alone
  std::vector<der::Tlv> bytes, typed;
  std::string type;
  if (top.size() != 2 || top[1].tag != 0xA0 || !ChildrenOf(top[1], &bytes) || bytes.size() != 1 ||
      !ChildrenOf(bytes[0], &typed) || typed.size() != 2 || typed[0].tag != 0x06 || typed[1].tag != 0x04 ||
      !der::OidText(typed[0].content(), typed[0].length, &type)) {
    return E_BAD_VALUE;
  }
  // Added before the type is judged, so an unsupported response type is still visible in the
  // report although the function then fails.
  report->Add("responseType", "Response type", type == oid::kBasicResponse ? type + " (basic)" : type);
  der::Tlv basic;
  std::vector<der::Tlv> parts, data;
  if (type != oid::kBasicResponse || !der::Read(typed[1].content(), typed[1].length, &basic) ||
      basic.size() != typed[1].length || !ChildrenOf(basic, &parts) || parts.size() < 3 || !ChildrenOf(parts[0], &data)) {
    return E_BAD_VALUE;
  }
  size_t at = !data.empty() && data[0].tag == 0xA0 ? 1 : 0;  // the version
  if (data.size() < at + 3) return E_BAD_VALUE;
  std::string responder;
  std::vector<der::Tlv> id;
  // The responder is given either by name under [1] or by key hash under [2]. If neither reads,
  // the field is simply missing and the description goes on.
  if (data[at].tag == 0xA1 && ChildrenOf(data[at], &id) && id.size() == 1 &&
      DistinguishedNameText(id[0].start, id[0].size(), &responder)) {
    report->Add("responder", "Responder", responder);
  } else if (data[at].tag == 0xA2 && ChildrenOf(data[at], &id) && id.size() == 1) {
    report->Add("responder", "Responder", "key " + Hex(Content(id[0])));
  }
  report->Add("producedAt", "Produced at", TimeText(data[at + 1]));
  std::vector<der::Tlv> singles;
  Node& list = report->AddList("responses", "Responses");
  if (ChildrenOf(data[at + 2], &singles)) {
    for (const der::Tlv& single : singles) {
      std::vector<der::Tlv> fields, certId;
      if (!ChildrenOf(single, &fields) || fields.size() < 3 || !ChildrenOf(fields[0], &certId) || certId.size() != 4) {
        // An unreadable entry is marked and skipped, so the remaining ones are still shown.
        // DescribeStatusRequest is stricter and gives up at such an entry.
        list.AddItem("(unreadable)");
        continue;
      }
      Node& item = list.AddItem(Hex(Content(certId[3])));
      item.Add("serialNumber", "Serial number", Hex(Content(certId[3])));
      item.Add("issuerNameHash", "Issuer name hash", Hex(Content(certId[1])));
      item.Add("issuerKeyHash", "Issuer key hash", Hex(Content(certId[2])));
      // The low five bits are the tag number, whatever the class and constructed bits: 80 gives 0,
      // A1 gives 1 and 82 gives 2. Numbers above 1 are shown as unknown.
      uint8_t which = fields[1].tag & 0x1F;
      item.Add("certStatus", "Certificate status", which == 0 ? "good" : which == 1 ? "revoked" : "unknown");
      std::vector<der::Tlv> revoked;
      // The revoked status is implicitly tagged, so its children are directly the revocation time
      // and, optionally, the reason in an explicit wrapper.
      if (which == 1 && ChildrenOf(fields[1], &revoked) && !revoked.empty()) {
        item.Add("revocationTime", "Revoked", TimeText(revoked[0]));
        std::vector<der::Tlv> reason;
        if (revoked.size() > 1 && ChildrenOf(revoked[1], &reason) && reason.size() == 1) {
          int code = SmallInteger(reason[0]);
          item.Add("revocationReason", "Reason", std::to_string(code) + " (" + ReasonName(code) + ")");
        }
      }
      item.Add("thisUpdate", "This update", TimeText(fields[2]));
      std::vector<der::Tlv> next;
      // The tag has to be checked because nextUpdate is optional, and the fourth field may instead
      // be the entry's extensions.
      if (fields.size() > 3 && fields[3].tag == 0xA0 && ChildrenOf(fields[3], &next) && next.size() == 1) {
        item.Add("nextUpdate", "Next update", TimeText(next[0]));
      }
    }
  }
  std::vector<der::Tlv> algorithm, certs;
  std::string signatureOid;
  if (ChildrenOf(parts[1], &algorithm) && !algorithm.empty() && algorithm[0].tag == 0x06 &&
      der::OidText(algorithm[0].content(), algorithm[0].length, &signatureOid)) {
    report->Add("signatureAlgorithm", "Signature algorithm", Described(signatureOid, AlgorithmName(signatureOid)));
  }
  // The explicit [0] holds a single SEQUENCE, and the certificates are that SEQUENCE's children,
  // hence the two levels of unpacking.
  if (parts.size() > 3 && parts[3].tag == 0xA0 && ChildrenOf(parts[3], &certs) && certs.size() == 1) {
    std::vector<der::Tlv> carried;
    Node& certList = report->AddList("certificates", "Certificates");
    if (ChildrenOf(certs[0], &carried)) {
      for (const der::Tlv& c : carried) {
        CertificateParts cert;
        std::string subject;
        Bytes whole = Whole(c);
        bool read = PartsOf(whole, &cert) && DistinguishedNameText(cert.subject.data(), cert.subject.size(), &subject);
        certList.AddItem(read ? subject : "(unreadable certificate)");
      }
    }
  }
  return E_OK;
}

uint32_t CheckStatusSignature(const qvx_host::Host& host, const Bytes& response, qvx_host::SigningKey& key) {
  der::Tlv outer, basic, inner;
  std::vector<der::Tlv> top, bytes, typed, parts;
  if (!der::Read(response.data(), response.size(), &outer) || !ChildrenOf(outer, &top) || top.empty()) return E_BAD_VALUE;
  // E_ABSENT is kept apart from E_BAD_VALUE so that a refusal, which has nothing to verify, is not
  // reported as a bad signature.
  if (top.size() == 1) return E_ABSENT;
  if (!ChildrenOf(top[1], &bytes) || bytes.size() != 1 || !ChildrenOf(bytes[0], &typed) || typed.size() != 2 ||
      !der::Read(typed[1].content(), typed[1].length, &basic) || !ChildrenOf(basic, &parts) || parts.size() < 3) {
    return E_BAD_VALUE;
  }
  // The signature: an OCTET STRING inside the BIT STRING, as national signatures travel.
  if (parts[2].tag != 0x03 || parts[2].length < 3 || parts[2].content()[0] != 0 ||
      !der::Read(parts[2].content() + 1, parts[2].length - 1, &inner) || inner.tag != 0x04 ||
      inner.size() != parts[2].length - 1) {
    return E_BAD_VALUE;
  }
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE], digest[DIGEST_SIZE];
  const uint8_t zero[32] = {};
  uint32_t rc = key.GetKeyRecords(domain, record, box);
  if (rc != E_OK) return rc;
  // The digest starts at the header of tbsResponseData and covers its full TLV, with the box of
  // the verifying key. This mirrors SignOctets; hashing the content alone would make each
  // signature fail.
  if (host.services()->Digest(parts[0].start, static_cast<uint32_t>(parts[0].size()), box, zero, digest) != 0) {
    return E_HOST_FAILED;
  }
  return key.VerifyDigest(digest, inner.content(), inner.length);
}

uint32_t DescribeStatusRequest(const Bytes& request, Node* report) {
  der::Tlv outer;
  std::vector<der::Tlv> top, fields, list;
  // One child is an unsigned request, two are a request with its signature; more are refused, as
  // are octets after the outer element.
  if (!der::Read(request.data(), request.size(), &outer) || outer.size() != request.size() || !ChildrenOf(outer, &top) ||
      top.empty() || top.size() > 2 || !ChildrenOf(top[0], &fields) || fields.empty()) {
    return E_BAD_VALUE;
  }
  size_t at = fields[0].tag == 0xA0 ? 1 : 0;  // the version
  std::vector<der::Tlv> name;
  std::string requestor;
  // at walks over the optional fields, the version and then the requestor, so that it points to
  // the request list wherever that stands.
  if (at < fields.size() && fields[at].tag == 0xA1 && ChildrenOf(fields[at], &name) && name.size() == 1) {
    report->Add("requestor", "Requestor", GeneralNameText(name[0]));
    ++at;
  }
  if (at >= fields.size() || !ChildrenOf(fields[at], &list)) return E_BAD_VALUE;
  Node& asked = report->AddList("requests", "Certificates asked about");
  for (const der::Tlv& single : list) {
    std::vector<der::Tlv> parts, certId, algorithm;
    std::string oid;
    if (!ChildrenOf(single, &parts) || parts.empty() || !ChildrenOf(parts[0], &certId) || certId.size() != 4) {
      return E_BAD_VALUE;
    }
    Node& item = asked.AddItem(Hex(Content(certId[3])));
    if (ChildrenOf(certId[0], &algorithm) && !algorithm.empty() && der::OidText(algorithm[0].content(), algorithm[0].length, &oid)) {
      item.Add("hashAlgorithm", "Hash algorithm", Described(oid, AlgorithmName(oid)));
    }
    item.Add("issuerNameHash", "Issuer name hash", Hex(Content(certId[1])));
    item.Add("issuerKeyHash", "Issuer key hash", Hex(Content(certId[2])));
    item.Add("serialNumber", "Serial number", Hex(Content(certId[3])));
  }
  std::vector<der::Tlv> wrapped, extensions;
  if (at + 1 < fields.size() && fields[at + 1].tag == 0xA2 && ChildrenOf(fields[at + 1], &wrapped) && wrapped.size() == 1 &&
      ChildrenOf(wrapped[0], &extensions)) {
    Node& shown = report->AddList("extensions", "Extensions");
    for (const der::Tlv& extension : extensions) {
      std::vector<der::Tlv> parts;
      std::string oid;
      if (!ChildrenOf(extension, &parts) || parts.size() < 2 || !der::OidText(parts[0].content(), parts[0].length, &oid)) {
        continue;
      }
      // An extension has two parts, or three when the critical flag is written between OID and
      // value. The value is the last in both cases, so back() finds it without looking at the
      // flag.
      const der::Tlv& value = parts.back();
      if (oid == kNonceOid) {
        der::Tlv nonce;
        // The inner OCTET STRING must fill the extension value exactly to count as a wrapper.
        // Otherwise the value itself is shown as the nonce, which covers senders that put the raw
        // octets there.
        bool wrappedNonce = der::Read(value.content(), value.length, &nonce) && nonce.tag == 0x04 && nonce.size() == value.length;
        shown.AddItem("nonce").Add("nonce", "Nonce", wrappedNonce ? Hex(Content(nonce)) : Hex(Content(value)));
      } else {
        shown.AddItem(oid).Add("value", "Value", Hex(Content(value)));
      }
    }
  }
  if (top.size() == 2) {
    std::vector<der::Tlv> wrapper, signature, algorithm;
    std::string oid;
    Node& signer = report->AddGroup("signature", "Signature");
    if (ChildrenOf(top[1], &wrapper) && wrapper.size() == 1 && ChildrenOf(wrapper[0], &signature) && signature.size() >= 2 &&
        ChildrenOf(signature[0], &algorithm) && !algorithm.empty() && der::OidText(algorithm[0].content(), algorithm[0].length, &oid)) {
      signer.Add("algorithm", "Algorithm", Described(oid, AlgorithmName(oid)));
      signer.AddNumber("octets", "Value octets", static_cast<long long>(signature[1].length));
      // [0] EXPLICIT as RFC 6960 writes it, or a bare SEQUENCE OF.
      std::vector<der::Tlv> inner, carried;
      der::Tlv list = signature.size() > 2 ? signature[2] : der::Tlv();
      // Both accepted forms are brought to one here: the explicit wrapper is removed, and from
      // then on list is the SEQUENCE of certificates.
      if (list.tag == 0xA0 && ChildrenOf(list, &inner) && inner.size() == 1) list = inner[0];
      if (list.tag == 0x30 && ChildrenOf(list, &carried)) {
        Node& shown = signer.AddList("certificates", "Certificates");
        for (const der::Tlv& c : carried) {
          CertificateParts cert;
          std::string subject;
          Bytes whole = Whole(c);
          shown.AddItem(PartsOf(whole, &cert) && DistinguishedNameText(cert.subject.data(), cert.subject.size(), &subject)
                            ? subject
                            : "(unreadable certificate)");
        }
      }
    } else {
      // A signature that cannot be read is noted in the report only; the function still returns
      // E_OK, because the request fields above were read.
      signer.Add("error", "Error", "unreadable");
    }
  } else {
    report->Add("signature", "Signature", "none (unsigned)");
  }
  return E_OK;
}

// Judges by shape, without reading the fields in full: a leading ENUMERATED marks a response, a
// leading SEQUENCE a possible request. A result of 0 or 1 therefore does not promise that the
// matching Describe function succeeds.
int StatusMessageKind(const Bytes& der) {
  der::Tlv outer;
  std::vector<der::Tlv> top;
  if (!der::Read(der.data(), der.size(), &outer) || outer.tag != 0x30 || !ChildrenOf(outer, &top) || top.empty()) return -1;
  if (top[0].tag == 0x0A) {
    // A response of the national profile (its own basic response type) is a document kind of its own.
    static const uint8_t kNationalResponseType[] = {0x06, 0x0C, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x86,
                                                    0x8D, 0x1F, 0x01, 0x01, 0x07, 0x01};
    std::vector<der::Tlv> bytes, typed;
    // The sizes are compared before memcmp, so the comparison stays within the element. The table
    // includes tag and length, which is why it is held against start and not against content().
    if (top.size() > 1 && ChildrenOf(top[1], &bytes) && !bytes.empty() && ChildrenOf(bytes[0], &typed) &&
        !typed.empty() && typed[0].size() == sizeof kNationalResponseType &&
        std::memcmp(typed[0].start, kNationalResponseType, sizeof kNationalResponseType) == 0) {
      return -1;
    }
    return 1;
  }
  std::vector<der::Tlv> fields;
  if (top[0].tag != 0x30 || !ChildrenOf(top[0], &fields) || fields.empty()) return -1;
  // tbsRequest: an optional version [0] and requestor [1], then the SEQUENCE OF Request.
  for (const der::Tlv& f : fields) {
    // The first field that is neither version nor requestor decides. An X.509 certificate also
    // begins with a SEQUENCE inside a SEQUENCE, but after its version comes the INTEGER serial
    // number, so it yields -1.
    if (f.tag == 0xA0 || f.tag == 0xA1) continue;
    std::vector<der::Tlv> list, request, certId;
    return f.tag == 0x30 && ChildrenOf(f, &list) && !list.empty() && ChildrenOf(list[0], &request) && !request.empty() &&
                   ChildrenOf(request[0], &certId) && certId.size() == 4
               ? 0
               : -1;
  }
  return -1;
}

// True only if every file reads and is a request or a response; the first exception ends the
// search. An empty list gives false. The error text is dropped, since this is a question about the
// files and not yet a command on them.
bool AreStatusMessages(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    Input input;
    std::string error;
    if (!ReadInput(path, &input, &error) || StatusMessageKind(input.der) < 0) return false;
  }
  return !files.empty();
}

bool IsStatusResponseFile(const std::string& path) {
  Input input;
  std::string error;
  return ReadInput(path, &input, &error) && StatusMessageKind(input.der) == 1;
}

// A file that fails does not stop the others: the exit status becomes 1 and the loop goes on. Any
// kind but 0 takes the response path, -1 included, so the function relies on files that
// AreStatusMessages accepts.
int InspectStatusMessages(const std::vector<std::string>& files, bool json) {
  int status = 0;
  Node root;
  for (const std::string& path : files) {
    Input input;
    if (!ReadInputOrSay(path, &input)) {
      status = 1;
      continue;
    }
    int kind = StatusMessageKind(input.der);
    Node& item = root.AddGroup(path, path);
    item.Add("file", "File", path);
    item.Add("kind", "Kind", kind == 0 ? "OCSP request" : "OCSP response");
    item.Add("format", "Format", input.pemLabel.empty() ? "DER" : "PEM (" + input.pemLabel + ")");
    item.AddNumber("octets", "Octets", static_cast<long long>(input.der.size()));
    // The group was added before this call, so a message that fails halfway still appears in the
    // output with the fields read so far, next to the message on stderr.
    uint32_t rc = kind == 0 ? DescribeStatusRequest(input.der, &item) : DescribeStatusResponse(input.der, &item);
    if (rc != E_OK) {
      std::fprintf(stderr, "%s: does not read as an OCSP %s: %s\n", path.c_str(), kind == 0 ? "request" : "response",
                   ResultText(rc).c_str());
      status = 1;
    }
  }
  // With JSON and a single file the file's own object is printed without the enclosing root. If
  // that file could not be read, root has no children and is printed itself. The temporary strings
  // live until fputs returns, so c_str() stays valid.
  std::fputs(json ? RenderJson(files.size() == 1 && !root.children.empty() ? root.children[0] : root).c_str()
                  : RenderText(root).c_str(),
             stdout);
  return status;
}

// Returns 0 only for a valid signature. A response with a status alone prints "none" and also
// returns 1, so a script cannot take it for a verified one.
int VerifyStatusMessage(const std::string& path, const std::string& responderPath) {
  Input input, responder;
  std::string error;
  // An empty responderPath is not read here, so that the missing option gets its own message
  // further down and not a read error. All these checks come before the session is opened.
  if (!ReadInput(path, &input, &error) || (!responderPath.empty() && !ReadInput(responderPath, &responder, &error))) {
    std::fprintf(stderr, "qvx verify: cannot read: %s\n", error.c_str());
    return 1;
  }
  if (StatusMessageKind(input.der) != 1) {
    std::fprintf(stderr, "%s: only a response's signature is checked here\n", path.c_str());
    return 1;
  }
  if (responderPath.empty()) {
    std::fprintf(stderr, "%s: an OCSP response needs its responder's certificate: --issuer FILE\n", path.c_str());
    return 1;
  }
  CommandSession s("verify");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  Ref<ICertificateDocument> certificate;
  uint32_t rc = s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &certificate);
  Blob blob = {static_cast<uint32_t>(responder.der.size()), responder.der.data()};
  if (rc == E_OK) rc = certificate->SetEncoded(&blob);
  IssuerKey key;
  // Preset so that a failure in Create or SetEncoded, before ReadIssuerKey can name its own step,
  // still gives a meaningful message.
  std::string step = "reading the certificate";
  if (rc == E_OK) rc = ReadIssuerKey(certificate.get(), &key, &step);
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: %s: %s\n", responderPath.c_str(), step.c_str(), ResultText(rc).c_str());
    return 1;
  }
  rc = CheckStatusSignature(host, input.der, *key.key);
  const char* result = rc == E_OK ? "valid" : rc == E_ABSENT ? "none (a status alone carries no signature)" : "INVALID";
  std::printf("%s: OCSP response signature %s\n  signed by   %s\n  key         %s\n", path.c_str(), result,
              responderPath.c_str(), key.curve.c_str());
  if (rc != E_OK && rc != E_ABSENT) std::printf("  result      %s\n", ResultText(rc).c_str());
  return rc == E_OK ? 0 : 1;
}

int OcspRequest(const std::string& issuerPath, const std::string& certificatePath, const std::string& outPath,
                bool json) {
  CommandSession s("ocsp-request");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  Input issuer, certificate;
  std::string error;
  // The pairs hold a reference and a pointer, so the loop fills issuer and certificate themselves.
  // The first element spells out the pair type, from which the type of the second, a bare braced
  // list, follows.
  for (auto [path, input] : {std::pair<const std::string&, Input*>{issuerPath, &issuer}, {certificatePath, &certificate}}) {
    if (!ReadInputOrSay(path, input)) return 1;
  }
  Bytes request;
  Node root;
  Node& item = root.AddGroup(outPath, outPath);
  item.Add("file", "File", outPath);
  item.Add("kind", "Kind", "OCSP request (unsigned)");
  if (!MakeStatusRequest(s, host, issuer.der, certificate.der, &request, &item, &error)) {
    std::fprintf(stderr, "qvx ocsp-request: %s\n", error.c_str());
    return 1;
  }
  // Nothing goes to stdout until the file is written, so a printed report means that the request
  // exists at outPath.
  if (!WriteFile(outPath, request, &error)) {
    std::fprintf(stderr, "%s: cannot write: %s\n", outPath.c_str(), error.c_str());
    return 1;
  }
  item.AddNumber("octets", "Octets", static_cast<long long>(request.size()));
  // JSON gets the bare item, while the text form gets root, where the item is a group titled with
  // the output path.
  std::fputs(json ? RenderJson(item).c_str() : RenderText(root).c_str(), stdout);
  return 0;
}

}  // namespace qvxtool

// qvx demo: a small PKI made from nothing, signed for real by the reference host.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "command_session.h"
#include "commands.h"
#include "enveloped_tool.h"
#include "inspect.h"
#include "ocsp.h"
#include "quorvex/documents.h"
#include "qvx_host/reference_host.h"
#include "signed_message.h"
#include "text.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The named curve of the demo: polynomial basis, index 6 (m = 257).
constexpr int32_t kBasis = 1;
// Used both to generate the keys and to write the parameters of the documents, so the two agree.
// The 257-bit field is also why a public key takes 33 octets below.
constexpr int32_t kCurve = 6;

// Keeps the first code other than E_OK together with the action that gave it. The call passed as
// an argument runs before the recorder does, so the recorder cannot hold back a later call. The
// builders therefore test rc before each step that uses an object an earlier step should have
// made.
struct Step {
  uint32_t rc = E_OK;
  std::string what;
  // Records the first failure.
  bool operator()(uint32_t code, const char* action) {
    if (rc == E_OK && code != E_OK) {
      rc = code;
      what = action;
    }
    return rc == E_OK;
  }
};

// MakeParty fills the whole record before a builder reads it. The key is owned here, so the raw
// pointers taken from it need the Party to outlive their use. The key identifier goes into the
// party's own certificate and, for the CA, also into the authority identifier of the certificates
// and the list it signs.
struct Party {
  std::string file;
  std::u16string subject;
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[PUBLIC_RECORD_SIZE] = {};
  uint8_t keyId[KEY_IDENTIFIER_SIZE] = {};
};

// Builds one certificate for `subject`, issued by `issuer` (itself for the CA), and signs it.
uint32_t BuildCertificate(Session& s, Party& subject, Party& issuer, bool ca, uint8_t serialLast,
                          Ref<ICertificateDocument>* out, std::string* failed) {
  // On failure out is left untouched and failed names the step that stopped the work; out is
  // assigned only once the signature is in place.
  Step step;
  Ref<ICertificateDocument> doc;
  step(s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &doc), "creating the certificate");
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  // The significant octets stand last: serialLast 2 gives zeros followed by 51 02. BuildRecord and
  // the time stamp in Demo write the same numbers out again, so a change here has to be made there
  // too.
  serial[SERIAL_NUMBER_SIZE - 2] = 0x51;
  serial[SERIAL_NUMBER_SIZE - 1] = serialLast;
  if (step.rc == E_OK) step(doc->SetSerialNumber(serial), "setting the serial number");
  if (step.rc == E_OK) step(doc->SetIssuer(issuer.subject.c_str()), "setting the issuer");
  if (step.rc == E_OK) step(doc->SetSubject(subject.subject.c_str()), "setting the subject");
  // Both periods start now. The CA's end is asked for with 10 and the user's with 2, so the
  // issuer's certificate outlasts the one it signs.
  Time from = UtcNow(0), to = UtcNow(ca ? 10 : 2);
  if (step.rc == E_OK) step(doc->SetValidity(&from, &to), "setting the validity");

  Ref<IDstu4145Params> params;
  if (step.rc == E_OK) step(s.Create(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, &params), "creating the parameters");
  if (step.rc == E_OK) step(params->SetNamedCurve(kBasis, kCurve, qvx_host::Dke1WorkingForm()), "choosing the curve");
  // The length is in bits of whole octets: 257 bits need (257 + 7) / 8 = 33 octets, and 8 * 33 =
  // 264. A curve over a field of another size needs this changed here, in BuildRequest and in the
  // digest of MakeParty.
  if (step.rc == E_OK) step(doc->SetPublicKey(subject.publicRecord, 8 * 33, params.get()), "setting the public key");

  Ref<IKeyUsage> usage;
  if (step.rc == E_OK) step(s.Create(KEY_KEY_USAGE, IID_KEY_USAGE, &usage), "creating the key usage");
  if (step.rc == E_OK) {
    // Under X.509 an issuer needs the certificate-sign bit for certificates and the CRL-sign bit
    // for lists. The user's certificate gets neither, so a path checker will not accept it as an
    // issuer.
    step(usage->SetUsage(ca ? KEY_USAGE_KEY_CERT_SIGN | KEY_USAGE_CRL_SIGN
                            : KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION),
         "setting the key usage");
  }
  if (step.rc == E_OK) step(doc->SetKeyUsage(usage.get()), "adding the key usage");
  Ref<IBasicConstraints> constraints;
  if (step.rc == E_OK) step(s.Create(KEY_BASIC_CONSTRAINTS, IID_BASIC_CONSTRAINTS, &constraints), "creating the basic constraints");
  if (step.rc == E_OK) step(constraints->SetCA(ca ? 1 : 0), "marking the CA or not");
  // Length 0 lets the CA issue end certificates but allows no further CA below it. The field has a
  // meaning only beside a set CA flag, so the user's certificate leaves it out.
  if (step.rc == E_OK && ca) step(constraints->SetPathLength(0), "setting the path length");
  if (step.rc == E_OK) step(doc->SetBasicConstraints(constraints.get()), "adding the basic constraints");
  // Both identifiers use one interface but come from different parties. For the CA, subject and
  // issuer are the same Party, so the two hold equal octets; the user's authority identifier
  // equals the CA's subject identifier, which is what links the certificates when a chain is
  // built.
  Ref<IKeyIdentifier> subjectId, authorityId;
  if (step.rc == E_OK) step(s.Create(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, &subjectId), "creating the key identifier");
  if (step.rc == E_OK) step(subjectId->SetKeyIdentifier(subject.keyId), "setting the key identifier");
  if (step.rc == E_OK) step(doc->SetSubjectKeyIdentifier(subjectId.get()), "adding the subject key identifier");
  if (step.rc == E_OK) step(s.Create(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, &authorityId), "creating the key identifier");
  if (step.rc == E_OK) step(authorityId->SetKeyIdentifier(issuer.keyId), "setting the key identifier");
  if (step.rc == E_OK) step(doc->SetAuthorityKeyIdentifier(authorityId.get()), "adding the authority key identifier");
  if (!ca) {
    Ref<ICertificatePolicies> policies;
    if (step.rc == E_OK) step(s.Create(KEY_CERTIFICATE_POLICIES, IID_CERTIFICATE_POLICIES, &policies), "creating the policies");
    if (step.rc == E_OK) step(policies->AddPolicy("1.2.804.2.1.1.1.2.2"), "adding a policy");
    if (step.rc == E_OK) step(doc->SetCertificatePolicies(policies.get()), "adding the policies");
    Ref<ICRLDistributionPoints> points;
    if (step.rc == E_OK) step(s.Create(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS, &points), "creating the distribution points");
    // The .invalid ending is reserved and does not resolve, so this address only fills the
    // extension. The list itself is written by Demo as crl.der.
    if (step.rc == E_OK) step(points->AddUrl("http://ca.example.invalid/demo.crl"), "adding a distribution point");
    if (step.rc == E_OK) step(doc->SetCrlDistributionPoints(points.get()), "adding the distribution points");
  }
  // Signing comes last because the signature covers the fields set above; one changed afterwards
  // would no longer match it. For the CA the issuer's key is its own, which makes that certificate
  // self-signed.
  if (step.rc == E_OK) step(doc->Sign(nullptr, 0, issuer.key.get()), "signing");
  if (step.rc != E_OK) {
    *failed = step.what;
    return step.rc;
  }
  *out = std::move(doc);
  return E_OK;
}

// A revocation list of the CA revoking one certificate (serial 51:03, key compromise).
uint32_t BuildRevocationList(Session& s, Party& ca, Ref<ICertificateListDocument>* out, std::string* failed) {
  Step step;
  Ref<ICertificateListDocument> list;
  step(s.Create(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, &list), "creating the list");
  // One reading of the clock serves both as the list's own time and as the revocation date of its
  // entry, so the entry is not dated later than the list carrying it.
  Time now = UtcNow(0), next = UtcNow(1);
  if (step.rc == E_OK) step(list->SetIssuer(ca.subject.c_str()), "setting the issuer");
  if (step.rc == E_OK) step(list->SetThisUpdate(&now), "setting this update");
  if (step.rc == E_OK) step(list->SetNextUpdate(&next), "setting the next update");
  Ref<IRevokedCertificateDocument> entry;
  if (step.rc == E_OK) step(s.Create(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT, &entry), "creating an entry");
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  // Serial 51:03 belongs to neither certificate of the demo: the CA has 51:01 and the user 51:02,
  // so the list revokes neither of them.
  serial[SERIAL_NUMBER_SIZE - 2] = 0x51;
  serial[SERIAL_NUMBER_SIZE - 1] = 3;
  if (step.rc == E_OK) step(entry->SetSerialNumber(serial), "setting the revoked serial");
  if (step.rc == E_OK) step(entry->SetRevocationDate(&now), "setting the revocation date");
  Ref<ICRLReason> reason;
  if (step.rc == E_OK) step(s.Create(KEY_CRL_REASON, IID_CRL_REASON, &reason), "creating the reason");
  if (step.rc == E_OK) step(reason->SetReason(1), "setting the reason");
  if (step.rc == E_OK) step(entry->SetReasonCode(reason.get()), "adding the reason");
  // The entry has its serial, date and reason before it joins the list, so the result does not
  // depend on whether the list would notice later changes to it.
  if (step.rc == E_OK) step(list->AddRevoked(entry.get()), "adding the entry");
  Ref<ICRLNumber> number;
  if (step.rc == E_OK) step(s.Create(KEY_CRL_NUMBER, IID_CRL_NUMBER, &number), "creating the list number");
  // The list number has the width of a serial number with the most significant octet first, so a 1
  // in the last octet is list number 1.
  uint8_t one[SERIAL_NUMBER_SIZE] = {};
  one[SERIAL_NUMBER_SIZE - 1] = 1;
  if (step.rc == E_OK) step(number->SetNumber(one), "setting the list number");
  if (step.rc == E_OK) step(list->SetCrlNumber(number.get()), "adding the list number");
  Ref<IKeyIdentifier> authorityId;
  if (step.rc == E_OK) step(s.Create(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, &authorityId), "creating the key identifier");
  if (step.rc == E_OK) step(authorityId->SetKeyIdentifier(ca.keyId), "setting the key identifier");
  if (step.rc == E_OK) step(list->SetAuthorityKeyIdentifier(authorityId.get()), "adding the authority key identifier");
  if (step.rc == E_OK) step(list->Sign(nullptr, 0, ca.key.get()), "signing the list");
  if (step.rc != E_OK) {
    *failed = step.what;
    return step.rc;
  }
  *out = std::move(list);
  return E_OK;
}

// A record of the CA naming the user certificate by issuer and serial number (51:02), with the
// user's name and key identifier beside it.
uint32_t BuildRecord(Session& s, Party& ca, Party& user, Ref<ISignedCertificateRecord>* out, std::string* failed) {
  Step step;
  Ref<ISignedCertificateRecord> record;
  step(s.Create(KEY_SIGNED_CERTIFICATE_RECORD, IID_SIGNED_CERTIFICATE_RECORD, &record), "creating the record");
  // The record points to the certificate by issuer name and serial alone, so these octets must
  // equal what Demo gives the user certificate: serialLast 2, that is 51:02. The certificate
  // itself is not consulted here.
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  serial[SERIAL_NUMBER_SIZE - 2] = 0x51;
  serial[SERIAL_NUMBER_SIZE - 1] = 2;
  if (step.rc == E_OK) step(record->SetCertificateId(ca.subject.c_str(), serial), "naming the certificate");
  if (step.rc == E_OK) step(record->SetFirstValue(1), "setting the first value");
  if (step.rc == E_OK) step(record->SetSecondValue(0), "setting the second value");
  if (step.rc == E_OK) step(record->SetNameAndKeyId(user.subject.c_str(), user.keyId), "adding the name and key identifier");
  if (step.rc == E_OK) step(record->Sign(nullptr, 0, ca.key.get()), "signing the record");
  if (step.rc != E_OK) {
    *failed = step.what;
    return step.rc;
  }
  *out = std::move(record);
  return E_OK;
}

// The user's certification request for the user key, signed with that key: the subject, the
// key with its parameters, the key identifier as an attribute and the extensions asked for.
// It is written in the [0] IMPLICIT form of RFC 2986, which other tools read.
uint32_t BuildRequest(Session& s, Party& user, Ref<ICertificationRequestDocument>* out, std::string* failed) {
  Step step;
  Ref<ICertificationRequestDocument> request;
  step(s.Create(KEY_CERTIFICATION_REQUEST_DOCUMENT, IID_CERTIFICATION_REQUEST_DOCUMENT, &request), "creating the request");
  if (step.rc == E_OK) step(request->SetSubject(user.subject.c_str()), "setting the request's subject");
  Ref<IDstu4145Params> params;
  if (step.rc == E_OK) step(s.Create(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS, &params), "creating the parameters");
  if (step.rc == E_OK) step(params->SetNamedCurve(kBasis, kCurve, qvx_host::Dke1WorkingForm()), "choosing the curve");
  if (step.rc == E_OK) step(request->SetPublicKey(user.publicRecord, 8 * 33, params.get()), "setting the request's key");
  Ref<IKeyIdentifier> keyId;
  if (step.rc == E_OK) step(s.Create(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, &keyId), "creating the key identifier");
  if (step.rc == E_OK) step(keyId->SetKeyIdentifier(user.keyId), "setting the key identifier");
  // One identifier object serves twice, here as an attribute and below as a requested extension,
  // so the two cannot disagree.
  if (step.rc == E_OK) step(request->SetPrivateKeyIdAttribute(keyId.get()), "adding the key identifier attribute");
  Ref<IExtensions> extensions;
  Ref<IKeyUsage> usage;
  if (step.rc == E_OK) step(s.Create(KEY_EXTENSIONS, IID_EXTENSIONS, &extensions), "creating the requested extensions");
  if (step.rc == E_OK) step(s.Create(KEY_KEY_USAGE, IID_KEY_USAGE, &usage), "creating the key usage");
  if (step.rc == E_OK) step(usage->SetUsage(KEY_USAGE_DIGITAL_SIGNATURE | KEY_USAGE_NON_REPUDIATION), "setting the key usage");
  if (step.rc == E_OK) step(extensions->AddExtension(EXT_KEY_USAGE, 1, usage.get()), "asking for the key usage");
  if (step.rc == E_OK) step(extensions->AddExtension(EXT_SUBJECT_KEY_IDENTIFIER, 0, keyId.get()), "asking for the key identifier");
  if (step.rc == E_OK) step(request->SetExtensionRequest(extensions.get()), "adding the extension request");
  // 0 selects the [0] IMPLICIT form. It is chosen before signing because the attributes are part
  // of the octets a request's signature covers.
  if (step.rc == E_OK) step(request->SetAttributesForm(0), "choosing the attribute form");
  // The subject signs its own request, which shows that it holds the private key. That is why Demo
  // checks this document with the key it carries and not with the CA's.
  if (step.rc == E_OK) step(request->Sign(nullptr, 0, user.key.get()), "signing the request");
  if (step.rc != E_OK) {
    *failed = step.what;
    return step.rc;
  }
  *out = std::move(request);
  return E_OK;
}

// The row of the document kind answering iid.
const DocumentKind& KindOf(uint32_t iid) {
  size_t count = 0;
  const DocumentKind* kinds = DocumentKinds(&count);
  for (size_t i = 0; i < count; ++i) {
    if (kinds[i].iid == iid) return kinds[i];
  }
  // An iid without a row gets row 0, which Demo uses for certificates, so callers must pass an iid
  // known to be in the table.
  return kinds[0];
}

// Works in the order the values depend on each other: a fresh key, the public record read from it,
// then the identifier digested from that record. On failure it prints the reason itself and leaves
// the party partly filled, so the caller must stop.
bool MakeParty(Session& s, Party* p, const char* file, const char16_t* subject) {
  p->file = file;
  p->subject = subject;
  uint32_t rc = E_OK;
  // This must be the curve the builders pass to SetNamedCurve; a key on another curve would
  // produce signatures that do not fit the parameters written in the documents.
  p->key = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(kBasis, kCurve), qvx_host::KeyOptions(), &rc);
  if (!p->key) {
    std::fprintf(stderr, "qvx demo: no key: %s\n", ResultText(rc).c_str());
    return false;
  }
  p->key->GetPublicRecord(p->publicRecord);
  // The key identifier: the digest of the public key as an OCTET STRING, by the module.
  rc = s.module()->DigestOctetString(p->publicRecord, 33, qvx_host::Dke1WorkingForm(), p->keyId);
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx demo: key identifier: %s\n", ResultText(rc).c_str());
    return false;
  }
  return true;
}

}  // namespace

// Later parts use earlier ones, so the order is fixed: keys, documents, files, signed message,
// status answer, time stamp, envelope. A document that cannot be made or written ends the run with
// 1 at once. A signature that does not verify, or a failed message, time stamp or envelope, only
// sets status to 1, so the report is still printed.
int Demo(const std::string& dirArgument, bool json) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir = dirArgument;
  if (dir.empty()) {
    // The suffix lies between 0 and 999999, as in qvx-demo-48213, and keeps runs without a given
    // directory apart.
    std::random_device random;
    dir = fs::temp_directory_path(ec) / ("qvx-demo-" + std::to_string(random() % 1000000));
  }
  // A directory that already exists is no error, so the demo can be repeated in one place. The
  // call also sets ec afresh, so the test below concerns this step alone.
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "qvx demo: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
    return 1;
  }
  // Declared before the documents made through it: locals are destroyed in reverse order, so the
  // documents are gone before the session ends.
  CommandSession s("demo");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  uint32_t version = 0;
  // The minor number is the low octet and the major number lies above it: 0x0103 would print as
  // 1.3.
  s.module()->GetVersion(&version);
  // The banner is kept out of JSON mode, where stdout is to hold a single JSON document.
  if (!json) {
    std::printf("Quorvex %u.%u demo: a CA, a user certificate, a revocation list, a signed record, the user's\n"
                "request, key and signed text, a status answer, a time stamp and an encrypted message,\n"
                "made from nothing.\n",
                version >> 8, version & 0xFF);
    std::printf("Digests (GOST 34.311-95) and signatures (DSTU 4145-2002, curve %d.%d, m = 257) come from\n",
                kBasis, kCurve);
    std::printf("the reference host; the library itself does no cryptography. Keys are fresh each run.\n\n");
  }

  Party ca, user;
  // The second party is not made when the first fails, and MakeParty has already printed why.
  if (!MakeParty(s, &ca, "ca.der", u"CN=Quorvex Demo CA;O=Quorvex Demo;L=Kyiv;C=UA") ||
      !MakeParty(s, &user, "user.der", u"CN=Тарас Шевченко;O=Quorvex Demo;L=Київ;C=UA")) {
    return 1;
  }
  Ref<ICertificateDocument> caCert, userCert;
  Ref<ICertificateListDocument> crl;
  std::string failed;
  // Passing the CA as subject and issuer makes its certificate self-signed. Each later build runs
  // only while rc is E_OK, so failed still names the step that broke the sequence.
  uint32_t rc = BuildCertificate(s, ca, ca, true, 1, &caCert, &failed);
  if (rc == E_OK) rc = BuildCertificate(s, user, ca, false, 2, &userCert, &failed);
  if (rc == E_OK) rc = BuildRevocationList(s, ca, &crl, &failed);
  Ref<ISignedCertificateRecord> record;
  if (rc == E_OK) rc = BuildRecord(s, ca, user, &record, &failed);
  Ref<ICertificationRequestDocument> request;
  if (rc == E_OK) rc = BuildRequest(s, user, &request, &failed);
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx demo: %s: %s\n", failed.c_str(), ResultText(rc).c_str());
    return 1;
  }

  size_t kindCount = 0;
  const DocumentKind* kinds = DocumentKinds(&kindCount);
  // Each row borrows its document from the Refs above, which stay in scope through the loop, and
  // refers to a row of the kinds table. Certificates and lists are taken by position, 0 and 1, so
  // the order of that table matters here; the other kinds are looked up by iid.
  struct Written {
    const char* key;
    const char* file;
    IUnknown* doc;
    const DocumentKind& kind;
    bool ownKey = false;  // verified with the key it carries (a request), not the CA's
  } written[] = {{"ca", "ca.der", caCert.get(), kinds[0]},
                 {"user", "user.der", userCert.get(), kinds[0]},
                 {"crl", "crl.der", crl.get(), kinds[1]},
                 {"record", "record.der", record.get(), KindOf(IID_SIGNED_CERTIFICATE_RECORD)},
                 {"request", "request.der", request.get(), KindOf(IID_CERTIFICATION_REQUEST_DOCUMENT), true}};
  // The verifying keys are read back from the finished documents instead of being taken from the
  // parties. A certificate that carried the wrong public key would therefore show up below as an
  // invalid signature.
  IssuerKey caKey;
  std::string step;
  rc = ReadIssuerKey(caCert.get(), &caKey, &step);
  IssuerKey requestKey;
  if (rc == E_OK) rc = ReadIssuerKey(request.get(), &requestKey, &step);
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx demo: %s: %s\n", step.c_str(), ResultText(rc).c_str());
    return 1;
  }
  int status = 0;
  Node root;
  for (const Written& w : written) {
    Bytes der;
    rc = w.kind.Encode(s, w.doc, &der);
    std::string path = (dir / w.file).string();
    std::string error;
    // WriteFile runs only after a successful encoding, so the message takes its text from rc if
    // the encoding failed and from error otherwise.
    if (rc != E_OK || !WriteFile(path, der, &error)) {
      std::fprintf(stderr, "qvx demo: %s: %s\n", path.c_str(), rc != E_OK ? ResultText(rc).c_str() : error.c_str());
      return 1;
    }
    const IssuerKey& by = w.ownKey ? requestKey : caKey;
    // The file is already on disk at this point, so a document whose signature does not verify can
    // still be inspected. The failure is noted in the report and in status, and the loop goes on
    // to the next document.
    uint32_t verified = w.kind.verify(w.doc, by.publicRecord, by.key.get());
    if (verified != E_OK) status = 1;
    Node& item = root.AddGroup(w.key, path);
    item.Add("file", "File", path);
    item.Add("kind", "Kind", w.kind.name);
    item.AddNumber("octets", "Octets", static_cast<long long>(der.size()));
    item.Add("signature", "Signature",
             verified != E_OK ? "INVALID: " + ResultText(verified)
                              : w.ownKey ? "valid (verified by the key it carries)" : "valid (verified by the CA key)");
    w.kind.describe(s, w.doc, &item);
  }
  // The user signs a short text with the user key, written as a PKCS #8 file and read back.
  if (!DemoSignedMessage(s, host, dir.string(), *user.key, userCert.get(), root)) status = 1;
  // A status request for the user certificate and the CA's signed answer, checked with the CA key.
  Bytes caDer, userDer, statusRequest, statusResponse;
  std::string statusError;
  // Both referred to once both are in place: a group added to root may move the others.
  root.AddGroup("statusRequest", (dir / "status-request.der").string());
  root.AddGroup("statusResponse", (dir / "status-response.der").string());
  // Counting from the end avoids relying on how many groups the signed message added. With 8
  // children the request would be at index 6 and the response at index 7.
  Node& asked = root.children[root.children.size() - 2];
  Node& answered = root.children.back();
  asked.Add("file", "File", (dir / "status-request.der").string());
  asked.Add("kind", "Kind", "OCSP request (unsigned)");
  answered.Add("file", "File", (dir / "status-response.der").string());
  answered.Add("kind", "Kind", "OCSP response");
  // The chain is the order of work and stops at the first failure: the certificates are encoded,
  // the request is made from them, the response from the request, and then both are written. The
  // certificates are encoded again because the status functions take octets, not documents.
  bool made = kinds[0].Encode(s, caCert.get(), &caDer) == E_OK && kinds[0].Encode(s, userCert.get(), &userDer) == E_OK &&
              MakeStatusRequest(s, host, caDer, userDer, &statusRequest, &asked, &statusError) &&
              MakeStatusResponse(host, caDer, *ca.key, statusRequest, &statusResponse, &statusError) &&
              WriteFile((dir / "status-request.der").string(), statusRequest, &statusError) &&
              WriteFile((dir / "status-response.der").string(), statusResponse, &statusError);
  if (!made) {
    std::fprintf(stderr, "qvx demo: the status request and response: %s\n", statusError.c_str());
    return 1;
  }
  // The signature is checked only if the response could be read, and a failure of either step is
  // reported as INVALID. The CA signed the answer itself, so its own key is the right one to check
  // with.
  uint32_t answer = DescribeStatusResponse(statusResponse, &answered);
  if (answer == E_OK) answer = CheckStatusSignature(host, statusResponse, *caKey.key);
  answered.Add("signature", "Signature", answer == E_OK ? "valid (verified by the CA key)" : "INVALID: " + ResultText(answer));
  if (answer != E_OK) status = 1;
  // A time-stamp over the signature value of the signed message's signer, as CAdES-T stamps it
  // (over the user certificate's signature value when there is no message): the user asks, the
  // CA answers as the authority, the user checks the token.
  {
    IssuerKey userKey;
    // The stamp borrows what it is given: the keys, records and serials set below are pointers
    // into the parties, userKey and local arrays, all of which must live until DemoTimeStamp
    // returns.
    DemoStamp stamp = {};
    rc = ReadIssuerKey(userCert.get(), &userKey, &step);
    if (rc == E_OK && SignatureOfSignedFile(s, (dir / "message.der").string(), &stamp.stamped)) {
      stamp.stampedFile = "message-signature.bin";
      stamp.stampedWhat = "the signature value of message.der's signer";
    } else if (rc == E_OK) {
      Ref<ICertificate> userView;
      uint32_t bits = 0;
      rc = userCert->QueryInterface(IID_CERTIFICATE, userView.out_void());
      // The first call has no buffer and only asks for the length in bits; the second fills a
      // buffer of whole octets. A value of 514 bits would get (514 + 7) / 8 = 65 octets. If the
      // certificate view cannot be had, bits stays 0 and the second call is skipped.
      if (rc == E_OK) rc = userView->GetSignature(nullptr, &bits);
      stamp.stamped.assign((bits + 7) / 8, 0);
      if (rc == E_OK) rc = userView->GetSignature(stamp.stamped.data(), &bits);
      stamp.stampedFile = "user-signature.bin";
      stamp.stampedWhat = "the user certificate's signature value";
    }
    uint8_t caSerial[SERIAL_NUMBER_SIZE] = {}, userSerial[SERIAL_NUMBER_SIZE] = {}, tokenSerial[SERIAL_NUMBER_SIZE] = {};
    // The certificates keep the numbers they were issued with, 51:01 for the CA and 51:02 for the
    // user. The token gets 54:01, which differs from both.
    caSerial[SERIAL_NUMBER_SIZE - 2] = userSerial[SERIAL_NUMBER_SIZE - 2] = 0x51;
    caSerial[SERIAL_NUMBER_SIZE - 1] = 1;
    userSerial[SERIAL_NUMBER_SIZE - 1] = 2;
    tokenSerial[SERIAL_NUMBER_SIZE - 2] = 0x54;
    tokenSerial[SERIAL_NUMBER_SIZE - 1] = 1;
    stamp.dir = dir.string();
    stamp.requesterPublicRecord = user.publicRecord;
    stamp.requesterKey = user.key.get();
    stamp.requesterVerifier = userKey.key.get();
    // A certificate is named by its issuer and serial, so the name beside the user's serial is the
    // CA's and not the user's own. The CA issued its own certificate, so its subject serves for
    // the authority as well.
    stamp.requesterName = ca.subject;
    stamp.requesterSerial = userSerial;
    stamp.authorityPublicRecord = ca.publicRecord;
    stamp.authorityKey = ca.key.get();
    stamp.authorityVerifier = caKey.key.get();
    stamp.authorityName = ca.subject;
    stamp.authoritySerial = caSerial;
    stamp.tokenSerial = tokenSerial;
    stamp.now = UtcNow(0);
    // Set in advance for a failure of the steps above, since DemoTimeStamp runs only while rc is
    // E_OK.
    std::string stampFailed = "reading the user certificate's signature";
    if (rc == E_OK) rc = DemoTimeStamp(s, host, stamp, root, &stampFailed);
    if (rc != E_OK) {
      std::fprintf(stderr, "qvx demo: the time-stamp: %s: %s\n", stampFailed.c_str(), ResultText(rc).c_str());
      status = 1;
    }
  }
  // The CA encrypts a text for the user, who decrypts it; the user key protected and opened.
  std::string envelopeFailed;
  // The CA's key and certificate stand for the sender, the user's for the recipient. A failure
  // here still lets the report of the earlier parts be printed.
  if (!DemoEnvelope(s, dir.string(), *ca.key, caCert.get(), *user.key, userCert.get(), root, &envelopeFailed)) {
    std::fprintf(stderr, "qvx demo: the enveloped message: %s\n", envelopeFailed.c_str());
    status = 1;
  }
  // Both forms are rendered from the one tree filled above, after the last part has run, so failed
  // checks appear beside the valid ones.
  if (json) {
    std::fputs(RenderJson(root).c_str(), stdout);
  } else {
    std::fputs(RenderText(root).c_str(), stdout);
    std::printf("\nWritten to %s. Inspect your own file with: qvx inspect FILE\n", dir.string().c_str());
  }
  return status;
}

}  // namespace qvxtool

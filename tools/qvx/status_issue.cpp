// qvx crl-issue, ocsp-respond and stamp: the status documents and time-stamp tokens of a test
// PKI, made through the library's documents and signed by the reference host.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "command_session.h"
#include "commands.h"
#include "der.h"
#include "enveloped_tool.h"
#include "input.h"
#include "ocsp.h"
#include "signed_message.h"
#include "text.h"
#include "validate.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The policy OID put into every token that Stamp issues.
const char kPolicy[] = "1.2.804.2.1.1.1.2.3.1";

// A time option: empty is now; else YYYYMMDDHHMMSSZ, false after a message naming the option.
bool TimeOption(const char* command, const char* option, const std::string& text, Time* out) {
  // Because empty means now, callers with a truly optional time, such as the next update, must
  // test for emptiness themselves before calling.
  if (text.empty()) {
    *out = UtcNow();
    return true;
  }
  if (qvxvalidate::ParseTimeText(text, out)) return true;
  std::fprintf(stderr, "qvx %s: %s %s: not a time of the form YYYYMMDDHHMMSSZ\n", command, option, text.c_str());
  return false;
}


// A certificate file read both as its octets and as a certificate read for validation.
struct CertFile {
  // The octets as read are kept beside the decoded document because LoadKey takes them as the key
  // owner's certificate and an OCSP response carries them unchanged.
  Bytes der;
  Ref<ICertificateDocument> doc;
  qvxvalidate::Cert facts;
};

// A certificate with an empty subject is refused too, since the commands name issuers and
// responders by it. Failures are already printed here, so callers just return 1.
bool LoadCert(Session& s, const char* command, const std::string& path, CertFile* out) {
  Input input;
  if (!ReadInputOrSay(path, &input)) return false;
  out->der = input.der;
  // The blob points into out->der rather than the local input, so its octets live as long as the
  // CertFile does.
  Blob blob = {static_cast<uint32_t>(out->der.size()), out->der.data()};
  if (s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, &out->doc) != E_OK ||
      out->doc->SetEncoded(&blob) != E_OK || !qvxvalidate::ReadCert(out->doc.get(), &out->facts) ||
      out->facts.subjectName.empty()) {
    std::fprintf(stderr, "qvx %s: %s: not a certificate\n", command, path.c_str());
    return false;
  }
  CertificateNames names;
  // The label is for messages only: the subject's text, or the path when the subject can't be
  // shown.
  out->facts.label = ReadCertificateNames(out->doc.get(), &names) && !names.subject.empty() ? names.subject : path;
  return true;
}

bool LoadSigningKey(Session& s, const char* command, const KeySource& source, const CertFile& owner, LoadedKey* out) {
  std::string error;
  if (!LoadKey(s, source, &owner.der, out, &error)) {
    std::fprintf(stderr, "qvx %s: %s\n", command, error.c_str());
    return false;
  }
  return true;
}

// Runs a text getter, given as a member pointer, once for the length and once for the text. Any
// failure gives an empty string, so the caller can't tell an error from an empty name.
template <class Doc>
std::u16string TextOf(Doc* doc, uint32_t (QVX_CALL Doc::*get)(char16_t*, int32_t*)) {
  int32_t n = 0;
  if ((doc->*get)(nullptr, &n) != E_OK || n < 0) return std::u16string();
  std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
  if ((doc->*get)(text.data(), &n) != E_OK) return std::u16string();
  return text.data();
}

// N as a 20-octet big-endian number; false for anything but decimal digits that fit.
bool Number(const std::string& text, uint8_t out[SERIAL_NUMBER_SIZE]) {
  std::memset(out, 0, SERIAL_NUMBER_SIZE);
  // Eighteen digits give at most 10^18 - 1, well below 2^64, so the sum below can't overflow.
  // Leading zeros count towards the eighteen.
  if (text.empty() || text.size() > 18) return false;
  unsigned long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  // Fills the last eight octets from the end, low octet first: 258 puts 02 in octet 19 and 01 in
  // octet 18, and the rest stay zero.
  for (size_t i = 0; i < 8; ++i) out[SERIAL_NUMBER_SIZE - 1 - i] = static_cast<uint8_t>(n >> (8 * i));
  return true;
}

// An INTEGER TLV of a 20-octet big-endian number, minimal.
Bytes IntegerTlv(const uint8_t number[SERIAL_NUMBER_SIZE]) {
  // Leading zeros are skipped, but the loop stops at the last octet, so the number 0 still has one
  // content octet and encodes as 02 01 00.
  size_t first = 0;
  while (first + 1 < SERIAL_NUMBER_SIZE && number[first] == 0) ++first;
  Bytes content;
  // A DER INTEGER is signed, so a set top bit needs a zero octet in front to stay positive: 128
  // becomes 02 02 00 80.
  if (number[first] & 0x80) content.push_back(0);
  content.insert(content.end(), number + first, number + SERIAL_NUMBER_SIZE);
  return der::Encode(0x02, content);
}

// deltaCRLIndicator, critical as a delta list must mark it: the number of the complete list
// the delta builds on.
uint32_t AddDeltaIndicator(Session& s, ICertificateListDocument* list, const uint8_t base[SERIAL_NUMBER_SIZE]) {
  Ref<IExtension> extension;
  uint32_t rc = s.Create(KEY_EXTENSION_DOCUMENT, IID_EXTENSION, &extension);
  // The extension's value is itself a DER INTEGER, so base 1 is passed as 02 01 01.
  const Bytes value = IntegerTlv(base);
  if (rc == E_OK) rc = extension->SetExtnId("2.5.29.27");
  if (rc == E_OK) rc = extension->SetCritical(1);
  if (rc == E_OK) rc = extension->SetValue(value.data(), static_cast<uint32_t>(value.size()));
  if (rc == E_OK) rc = list->AddExtension(extension.get());
  return rc;
}

}  // namespace

// Checks the issuer, times, key and numbers first, then fills the list, signs it and writes it.
// The output is written only after every step has succeeded; each failure prints one message and
// returns 1.
int CrlIssue(const IssueOptions& o, const KeySource& source) {
  CommandSession s("crl-issue");
  if (!s.ok()) return 1;
  CertFile ca;
  LoadedKey key;
  Time thisUpdate = {}, nextUpdate = {};
  // An empty next update is skipped here instead of being read as now, and SetNextUpdate below is
  // guarded by the same test, so the list then has no such field.
  if (!LoadCert(s, "crl-issue", o.issuer, &ca) || !TimeOption("crl-issue", "--this-update", o.thisUpdate, &thisUpdate) ||
      (!o.nextUpdate.empty() && !TimeOption("crl-issue", "--next-update", o.nextUpdate, &nextUpdate)) ||
      !LoadSigningKey(s, "crl-issue", source, ca, &key)) {
    return 1;
  }
  uint8_t number[SERIAL_NUMBER_SIZE], base[SERIAL_NUMBER_SIZE];
  if (!Number(o.number.empty() ? "1" : o.number, number)) {
    std::fprintf(stderr, "qvx crl-issue: --number %s: not a decimal number\n", o.number.c_str());
    return 1;
  }
  // base is filled only when a delta base is given. AddDeltaIndicator is called under the same
  // condition and so never sees it unset.
  if (!o.deltaBase.empty() && !Number(o.deltaBase, base)) {
    std::fprintf(stderr, "qvx crl-issue: --delta %s: not a decimal number\n", o.deltaBase.c_str());
    return 1;
  }
  Ref<ICertificateListDocument> list;
  uint32_t rc = s.Create(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT, &list);
  // The CA's subject becomes the list's issuer, in the library's own text form, which SetIssuer
  // takes back.
  const std::u16string issuer = TextOf(ca.doc.get(), &ICertificateDocument::GetSubject);
  if (rc == E_OK) rc = list->SetIssuer(issuer.c_str());
  if (rc == E_OK) rc = list->SetThisUpdate(&thisUpdate);
  if (rc == E_OK && !o.nextUpdate.empty()) rc = list->SetNextUpdate(&nextUpdate);
  for (const std::string& item : o.revoke) {
    // An error from the previous round ends the loop here and is reported once, after the list has
    // been dealt with.
    if (rc != E_OK) break;
    // CERT=TIME when what follows the last '=' is a time; a file name may hold '=' itself.
    std::string path = item;
    // An item without a time of its own is revoked as of the list's thisUpdate.
    Time date = thisUpdate;
    const size_t eq = item.rfind('=');
    if (eq != std::string::npos && qvxvalidate::ParseTimeText(item.substr(eq + 1), &date)) {
      path = item.substr(0, eq);
    } else if (eq != std::string::npos && item.size() - eq - 1 == 15) {
      // YYYYMMDDHHMMSSZ has 15 characters, so a tail of that length that doesn't parse is taken
      // for a mistyped time. In "a=b.cer" the tail has 7, and the whole item stays a path.
      std::fprintf(stderr, "qvx crl-issue: --revoke %s: not a time of the form YYYYMMDDHHMMSSZ\n", item.c_str());
      return 1;
    }
    CertFile revoked;
    if (!LoadCert(s, "crl-issue", path, &revoked)) return 1;
    Ref<IRevokedCertificateDocument> entry;
    rc = s.Create(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT, &entry);
    if (rc == E_OK) rc = entry->SetSerialNumber(revoked.facts.serial);
    if (rc == E_OK) rc = entry->SetRevocationDate(&date);
    if (rc == E_OK) rc = list->AddRevoked(entry.get());
  }
  Ref<ICRLNumber> crlNumber;
  if (rc == E_OK) rc = s.Create(KEY_CRL_NUMBER, IID_CRL_NUMBER, &crlNumber);
  if (rc == E_OK) rc = crlNumber->SetNumber(number);
  if (rc == E_OK) rc = list->SetCrlNumber(crlNumber.get());
  if (rc == E_OK && !o.deltaBase.empty()) rc = AddDeltaIndicator(s, list.get(), base);
  // SetKeyIdentifier gets a bare pointer with no length, so the identifier must have exactly the
  // expected size. With any other size, or none, the list goes out without an authority key
  // identifier.
  if (rc == E_OK && ca.facts.ski.size() == KEY_IDENTIFIER_SIZE) {
    Ref<IKeyIdentifier> id;
    rc = s.Create(KEY_AUTHORITY_KEY_IDENTIFIER, IID_KEY_IDENTIFIER, &id);
    if (rc == E_OK) rc = id->SetKeyIdentifier(ca.facts.ski.data());
    if (rc == E_OK) rc = list->SetAuthorityKeyIdentifier(id.get());
  }
  // Signing comes after all entries and extensions because the signature covers them; anything
  // added later would not be covered by it.
  if (rc == E_OK) rc = list->Sign(nullptr, 0, key.key.get());
  OwnedBlob blob(s.module());
  if (rc == E_OK) rc = list->GetEncoded(&blob.blob);
  std::string error;
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx crl-issue: %s\n", ResultText(rc).c_str());
    return 1;
  }
  if (!WriteFile(o.output, Bytes(blob.blob.data, blob.blob.data + blob.blob.length), &error)) {
    std::fprintf(stderr, "%s: cannot write: %s\n", o.output.c_str(), error.c_str());
    return 1;
  }
  const std::string of = ca.facts.label.empty() ? Utf8(issuer.c_str()) : ca.facts.label;
  const std::string kind = o.deltaBase.empty() ? "revocation list" : "delta revocation list (on list " + o.deltaBase + ")";
  std::printf("%s: %s of %s, %zu certificate(s) revoked\n", o.output.c_str(), kind.c_str(), of.c_str(), o.revoke.size());
  return 0;
}

// Builds the response as DER by hand. Three certificates take part: the CA whose name and key
// identify the certificate asked about, that certificate itself, and the responder that signs.
int OcspRespond(const IssueOptions& o, const KeySource& source) {
  CommandSession s("ocsp-respond");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  CertFile ca, cert, responder;
  LoadedKey key;
  Time thisUpdate = {}, nextUpdate = {}, revoked = {};
  // Without a responder the CA's own certificate takes that part, and the CA answers for itself.
  if (!LoadCert(s, "ocsp-respond", o.issuer, &ca) || !LoadCert(s, "ocsp-respond", o.certificate, &cert) ||
      !LoadCert(s, "ocsp-respond", o.responder.empty() ? o.issuer : o.responder, &responder) ||
      !TimeOption("ocsp-respond", "--this-update", o.thisUpdate, &thisUpdate) ||
      (!o.nextUpdate.empty() && !TimeOption("ocsp-respond", "--next-update", o.nextUpdate, &nextUpdate)) ||
      (!o.revoked.empty() && !TimeOption("ocsp-respond", "--revoked", o.revoked, &revoked))) {
    return 1;
  }
  if (!o.revoked.empty() && o.unknown) {
    std::fprintf(stderr, "qvx ocsp-respond: --revoked and --unknown exclude each other\n");
    return 1;
  }
  // The key belongs to the responder and not to the CA, unless they are the same certificate.
  if (!LoadSigningKey(s, "ocsp-respond", source, responder, &key)) return 1;
  // The certificate identifier: GOST 34.311-95 digests of the CA's name and key with its box.
  IssuerKey caKey;
  std::string step;
  uint8_t domain[DOMAIN_RECORD_SIZE], record[KEY_RECORD_SIZE], box[PARAMETERS_SIZE];
  uint8_t nameHash[DIGEST_SIZE], keyHash[DIGEST_SIZE];
  const uint8_t zero[32] = {};
  const qvxvalidate::Cert& c = ca.facts;
  // Both digests use the box from the CA key's own records, so the identifier depends on the CA
  // alone and not on who responds.
  if (ReadIssuerKey(ca.doc.get(), &caKey, &step) != E_OK || caKey.key->GetKeyRecords(domain, record, box) != E_OK ||
      host.services()->Digest(c.subjectName.data(), static_cast<uint32_t>(c.subjectName.size()), box, zero, nameHash) != 0 ||
      host.services()->Digest(c.publicKey.data(), static_cast<uint32_t>(c.publicKey.size()), box, zero, keyHash) != 0) {
    std::fprintf(stderr, "qvx ocsp-respond: the CA's key does not give the identifier's digests\n");
    return 1;
  }
  Bytes certId = GostCertId(nameHash, keyHash, cert.facts.serialContent);
  // CertStatus is a choice by tag: 80 00 is good and 82 00 unknown, both empty, while A1 is
  // revoked and wraps the revocation time. The check above has ruled out unknown together with a
  // revocation time.
  Bytes status = o.unknown ? Bytes{0x82, 0x00} : o.revoked.empty() ? Bytes{0x80, 0x00} : der::Encode(0xA1, der::GeneralizedTime(revoked));
  // The order is fixed by SingleResponse: identifier, status, thisUpdate, then the optional
  // nextUpdate under [0]. When that is not given, the empty Bytes adds nothing to the sequence.
  Bytes single = der::Encode(0x30, der::Join({certId, status, der::GeneralizedTime(thisUpdate),
                                o.nextUpdate.empty() ? Bytes() : der::Encode(0xA0, der::GeneralizedTime(nextUpdate))}));
  // The tag A1 names the responder by its subject, followed by the time of production, which is
  // now whatever thisUpdate says, and a list holding the single answer.
  Bytes data = der::Encode(0x30, der::Join({der::Encode(0xA1, responder.facts.subjectName), der::GeneralizedTime(UtcNow()), der::Encode(0x30, single)}));
  Bytes value;
  // The signature is made over exactly these octets, so data must go into the response below
  // unchanged.
  if (!SignOctets(host, *key.key, data, &value)) {
    std::fprintf(stderr, "qvx ocsp-respond: the host could not sign the response\n");
    return 1;
  }
  // The responder's certificate travels in the response, so a client can check the signature
  // without fetching it elsewhere.
  Bytes response = SuccessfulBasicResponse(data, value, responder.der);
  std::string error;
  if (!WriteFile(o.output, response, &error)) {
    std::fprintf(stderr, "%s: cannot write: %s\n", o.output.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: OCSP response about %s: %s, responder %s\n", o.output.c_str(), cert.facts.label.c_str(),
              o.unknown ? "unknown" : o.revoked.empty() ? "good" : "revoked", responder.facts.label.c_str());
  return 0;
}

// Gives each signer of the message its own time-stamp token over that signer's signature value,
// then writes the message to the output. The first failure stops the loop before anything is
// written, so a partly stamped message never reaches the disk.
int Stamp(const std::string& path, const IssueOptions& o, const KeySource& source) {
  CommandSession s("stamp");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  CertFile tsa;
  LoadedKey key;
  Time genTime = {};
  if (!LoadCert(s, "stamp", o.certificate, &tsa) || !TimeOption("stamp", "--time", o.time, &genTime) ||
      !LoadSigningKey(s, "stamp", source, tsa, &key)) {
    return 1;
  }
  Input input;
  std::string error;
  Ref<IContentInfoDocument> file;
  Ref<ISignedMessage> message;
  if (!ReadInputOrSay(path, &input)) return 1;
  Blob blob = {static_cast<uint32_t>(input.der.size()), input.der.data()};
  if (s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &file) != E_OK || file->SetEncoded(&blob) != E_OK ||
      MessageOf(file.get(), &message) != E_OK) {
    std::fprintf(stderr, "%s: not a signed message\n", path.c_str());
    return 1;
  }
  const std::u16string tsaIssuer = TextOf(tsa.doc.get(), &ICertificateDocument::GetIssuer);
  int32_t count = 0;
  message->GetSignerCount(&count);
  std::random_device random;
  // count stays 0 when GetSignerCount fails, so that case and a message without signers both end
  // as E_NOT_FOUND.
  uint32_t rc = count > 0 ? E_OK : E_NOT_FOUND;
  for (int32_t i = 0; i < count && rc == E_OK; ++i) {
    SignerIdentity id;
    rc = ReadSignerIdentity(message.get(), i, &id);
    // The imprint: the GOST 34.311-95 digest (DKE 1) of the signature value, as CAdES-T stamps it.
    uint32_t length = 0;
    Bytes value;
    // This call and SetSignerTimeStamp address the signer by issuer text and serial, not by index,
    // which is why the identity is read first.
    if (rc == E_OK) rc = message->GetSignerSignature(id.issuer.c_str(), id.serial, nullptr, &length);
    if (rc == E_OK) {
      value.resize(length);
      rc = message->GetSignerSignature(id.issuer.c_str(), id.serial, value.data(), &length);
    }
    uint8_t digest[DIGEST_SIZE];
    const uint8_t zero[32] = {};
    if (rc == E_OK && host.services()->Digest(value.data(), length, qvx_host::Dke1WorkingForm(), zero, digest) != 0) {
      rc = E_HOST_FAILED;
    }
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    // Octet 0 stays zero and the other 19 are random, so each token gets its own serial, which is
    // positive and below 2^152.
    for (size_t k = 1; k < SERIAL_NUMBER_SIZE; ++k) serial[k] = static_cast<uint8_t>(random());
    Ref<ITimeStampResponseDocument> response;
    if (rc == E_OK) rc = s.Create(KEY_TIME_STAMP_RESPONSE_DOCUMENT, IID_TIME_STAMP_RESPONSE_DOCUMENT, &response);
    if (rc == E_OK) {
      // Every token carries the same genTime, so all signers are stamped at one moment. The
      // authority is named by its certificate's issuer and serial, which must belong to the key
      // that signs.
      rc = response->IssueToken(TIME_STAMP_GRANTED, 0, kPolicy, digest, serial, &genTime, nullptr, 0, tsaIssuer.c_str(),
                                tsa.facts.serial, key.publicRecord.data(), 1, key.key.get());
    }
    // The authority's certificate carried in the token, as authorities send it.
    OwnedBlob token(s.module());
    Ref<IContentInfoDocument> info;
    Ref<ISignedMessage> stamp;
    Bytes carried;
    if (rc == E_OK) rc = response->GetTokenEncoded(&token.blob);
    if (rc == E_OK) rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
    if (rc == E_OK) rc = info->SetEncoded(&token.blob);
    if (rc == E_OK) rc = MessageOf(info.get(), &stamp);
    // Certificates lie outside what a CMS signature covers, so adding one after the token was
    // issued leaves its signature valid.
    if (rc == E_OK) rc = stamp->AddCertificate(tsa.doc.get());
    if (rc == E_OK) rc = FileOf(s, stamp.get(), &carried);
    // The blob borrows carried's memory, so it must be made after FileOf has filled it; made
    // earlier, it would keep the old pointer and a zero length.
    Blob carriedBlob = {static_cast<uint32_t>(carried.size()), carried.data()};
    if (rc == E_OK) rc = message->SetSignerTimeStamp(id.issuer.c_str(), id.serial, &carriedBlob);
  }
  Bytes out;
  // The tokens were set on message, so the file is encoded again from it in a fresh ContentInfo.
  if (rc == E_OK) rc = FileOf(s, message.get(), &out);
  if (rc != E_OK) {
    std::fprintf(stderr, "qvx stamp: %s: %s\n", path.c_str(), ResultText(rc).c_str());
    return 1;
  }
  if (!WriteFile(o.output, out, &error)) {
    std::fprintf(stderr, "%s: cannot write: %s\n", o.output.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s: %d signer(s) stamped at %s by %s\n", o.output.c_str(), count,
              qvxvalidate::TimeText(genTime).c_str(), tsa.facts.label.c_str());
  return 0;
}

}  // namespace qvxtool

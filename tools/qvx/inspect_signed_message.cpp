// A signed message through ISignedMessage, ISignedData and IMessageSigner: the content type and
// whether the content is attached, each signer with its identifier in file order, algorithms and
// every attribute by name with its typed value (a time-stamp token as qvx inspect shows a token
// file), and the certificates it carries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "der.h"
#include "inspect.h"
#include "names.h"
#include "quorvex/tsp.h"
#include "oids.h"
#include "signed_message.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Writes a signed message as a tree of named lines: content, signers with their attributes, then
// certificates. The certificates are read before the signers, because each signer is matched
// against them, though they are listed last. An attribute value is tried as a typed value first,
// by registered id or by OID, and is shown as DER when no typed form fits. A time-stamp token is
// loaded into a document of its own and described by the function for tokens. Errors below the
// message become lines in the tree; only failing to reach the message returns a code.
const char kTimeStampTokenOid[] = "1.2.840.113549.1.9.16.2.14";
const char kContentTimestampOid[] = "1.2.840.113549.1.9.16.2.20";
const char kSigningCertificateOid[] = "1.2.840.113549.1.9.16.2.12";
const char kSigningCertificateV2Oid[] = "1.2.840.113549.1.9.16.2.47";

// Serial numbers and nonces as the certificate shows its serial: the INTEGER's own octets.
std::string IntegerHex(const uint8_t* data, size_t length) {
  size_t first = 0;
  // An octet is dropped only while the next one still carries the same sign, and one octet is
  // kept. 00 00 12 becomes 12, while 00 9A stays as it is. This also shortens numbers held in
  // fixed-size buffers.
  while (first + 1 < length && ((data[first] == 0x00 && data[first + 1] < 0x80) ||
                                (data[first] == 0xFF && data[first + 1] >= 0x80))) {
    ++first;
  }
  return Hex(data + first, length - first);
}

// UTCTime or GeneralizedTime content as "2024-01-31 12:00:00 UTC" (fractions kept); false for
// other forms.
bool TimeText(const der::Tlv& t, std::string* out) {
  std::string text(reinterpret_cast<const char*>(t.content()), t.length);
  std::string year;
  size_t at = 0;
  // The shortest form accepted is YYMMDDHHMMSSZ, 13 characters. Seconds are required, and the
  // minimum keeps the digit loop below inside the text.
  if (t.tag == 0x17 && text.size() >= 13) {
    int yy = std::atoi(text.substr(0, 2).c_str());
    // The two-digit year turns at 50, as X.509 has it: 49 is 2049 and 50 is 1950.
    year = std::to_string(yy < 50 ? 2000 + yy : 1900 + yy);
    // From here on this is the index of the month, so the code below serves both time forms.
    at = 2;
  } else if (t.tag == 0x18 && text.size() >= 15) {
    year = text.substr(0, 4);
    at = 4;
  } else {
    return false;
  }
  // Covers the year and the ten digits from month to seconds. The year was converted before this
  // check, but a text with other characters is refused here before any result is written.
  for (size_t i = 0; i < at + 10; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::string rest = text.substr(at + 10);
  std::string fraction;
  // Splits a fraction from the zone: ".5Z" gives the fraction ".5" and the rest "Z". Without a Z
  // the rest is empty and the test below refuses the text.
  if (!rest.empty() && rest[0] == '.') {
    size_t end = rest.find('Z');
    fraction = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  // Only UTC is accepted; a time with an offset such as +0200 gives false and its value is shown
  // as DER.
  if (rest != "Z") return false;
  *out = year + "-" + text.substr(at, 2) + "-" + text.substr(at + 2, 2) + " " + text.substr(at + 4, 2) + ":" +
         text.substr(at + 6, 2) + ":" + text.substr(at + 8, 2) + fraction + " UTC";
  return true;
}

// Returns a copy of the value's whole encoding, or no octets when the call fails or yields no
// data.
Bytes ValueBlob(Session& s, IAttributeDocument* a, int32_t index) {
  OwnedBlob blob(s.module());
  if (a->GetValueBlob(index, &blob.blob) != E_OK || blob.blob.data == nullptr) return Bytes();
  return Bytes(blob.blob.data, blob.blob.data + blob.blob.length);
}

// Needs a SEQUENCE whose first member is an OID; for anything else the result is an empty string.
// Parameters after the OID are not looked at.
std::string AlgorithmOf(const der::Tlv& identifier) {
  std::vector<der::Tlv> parts;
  std::string oid;
  if (identifier.tag != 0x30 || !der::Children(identifier, &parts) || parts.empty() || parts[0].tag != 0x06 ||
      !der::OidText(parts[0].content(), parts[0].length, &oid)) {
    return std::string();
  }
  return Described(oid, AlgorithmName(oid));
}

// SigningCertificate(V2) ::= SEQUENCE { certs SEQUENCE OF ESSCertID(v2), policies OPTIONAL },
// ESSCertIDv2 ::= SEQUENCE { hashAlgorithm DEFAULT SHA-256, certHash OCTET STRING, issuerSerial
// SEQUENCE { issuer GeneralNames, serialNumber INTEGER } OPTIONAL }; ESSCertID has no algorithm
// (SHA-1).
bool DescribeSigningCertificate(const Bytes& raw, bool v2, Node& out) {
  der::Tlv top, certs;
  std::vector<der::Tlv> parts, ids;
  // The value must be one SEQUENCE with no octets after it, and its first member must be the
  // sequence of certificate identifiers.
  if (!der::Read(raw.data(), raw.size(), &top) || top.size() != raw.size() || top.tag != 0x30 ||
      !der::Children(top, &parts) || parts.empty() || parts[0].tag != 0x30 || !der::Children(parts[0], &ids)) {
    return false;
  }
  Node& list = out.AddList("certificates", "Certificates");
  for (const der::Tlv& id : ids) {
    std::vector<der::Tlv> fields;
    // A false from inside this loop leaves the entries written so far in the tree, and the caller
    // adds the value's DER beside them.
    if (id.tag != 0x30 || !der::Children(id, &fields) || fields.empty()) return false;
    Node& item = list.AddItem();
    size_t at = 0;
    std::string algorithm = v2 ? "SHA-256 (2.16.840.1.101.3.4.2.1), by default" : "SHA-1 (1.3.14.3.2.26)";
    // DER leaves out a field that equals its default, so an entry whose first field is not a
    // SEQUENCE keeps the SHA-256 text. When the algorithm is there, the index moves past it and
    // the hash is looked for in the second field instead of the first.
    if (v2 && fields[0].tag == 0x30) algorithm = AlgorithmOf(fields[at++]);
    item.Add("hashAlgorithm", "Hash algorithm", algorithm);
    if (at >= fields.size() || fields[at].tag != 0x04) return false;
    item.Add("hash", "Hash", Hex(fields[at].content(), fields[at].length));
    ++at;
    if (at < fields.size() && fields[at].tag == 0x30) {
      std::vector<der::Tlv> issuerSerial, names;
      // The issuer and serial are optional, and a pair of another shape is passed over without
      // rejecting the entry, whose hash is already shown.
      if (der::Children(fields[at], &issuerSerial) && issuerSerial.size() == 2 && issuerSerial[0].tag == 0x30 &&
          der::Children(issuerSerial[0], &names) && issuerSerial[1].tag == 0x02) {
        Node& issuers = item.AddList("issuer", "Issuer");
        for (const der::Tlv& name : names) issuers.AddItem(GeneralNameText(name));
        item.Add("serialNumber", "Serial number", Hex(issuerSerial[1].content(), issuerSerial[1].length));
      }
    }
  }
  // Policies are not taken apart; their whole TLV is shown in hex.
  if (parts.size() > 1) out.Add("policies", "Policies", Hex(parts[1].start, parts[1].size()));
  return true;
}

// A time-stamp token (an attribute's value) as qvx inspect shows a token file, or why not.
void DescribeToken(Session& s, const Bytes& der, Node& out) {
  Node& token = out.AddGroup("token", "Token");
  token.AddNumber("octets", "Octets", static_cast<long long>(der.size()));
  Ref<IContentInfoDocument> info;
  uint32_t rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
  // The blob points into the caller's buffer and copies nothing. The cast is there because the
  // blob's pointer is not const.
  Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
  // Each step runs only if the one before it succeeded, and the first failing code ends up in the
  // error line. The caller counts the value as described either way, so no DER is added for a bad
  // token.
  if (rc == E_OK) rc = SetTokenEncoded(info.get(), &blob);
  if (rc == E_OK) rc = DescribeTimeStampToken(s, info.get(), &token);
  if (rc != E_OK) token.Add("error", "Error", "not a time-stamp token: " + ResultText(rc));
}

// The typed value of one attribute value, or false when qvx shows only its DER.
bool DescribeValue(Session& s, IAttributeDocument* a, const std::string& oid, int32_t index, const Bytes& raw,
                   Node& out) {
  // Types with a registered class are picked by this id; the time-stamp, signing-time and
  // signing-certificate attributes further down are picked by OID and read from the raw encoding.
  uint32_t id = 0;
  if (a->GetTypeId(&id) != E_OK) id = 0;
  if (id == ATTR_CONTENT_TYPE) {
    Ref<IObjectIdentifier> value;
    if (a->GetTypedValue(index, value.out_void()) != E_OK) return false;
    std::string type = OidTextOf([&](char* o, uint32_t* n) { return value->GetText(o, n); });
    out.Add("contentType", "Content type", Described(type, ContentTypeName(type)));
    return true;
  }
  if (id == ATTR_MESSAGE_DIGEST) {
    Ref<IOctetString> value;
    uint32_t length = 0;
    if (a->GetTypedValue(index, value.out_void()) != E_OK || value->GetBytes(nullptr, &length) != E_OK) return false;
    Bytes digest(length);
    // An empty digest skips the second call and is shown as an empty value.
    if (length != 0 && value->GetBytes(digest.data(), &length) != E_OK) return false;
    out.Add("digest", "Digest", Hex(digest));
    return true;
  }
  if (id == ATTR_SIGNED_TIME_REFERENCE) {
    Ref<ISignedTimeReference> value;
    if (a->GetTypedValue(index, value.out_void()) != E_OK) return false;
    Time time = {};
    if (value->GetTime(&time) == E_OK) out.Add("time", "Time", FormatTime(time));
    int32_t has = 0, length = 0;
    // The reference is optional, and this first call asks only for the issuer's length. A message
    // without one still shows its time and counts as described.
    if (value->HasReference(&has) == E_OK && has && value->GetReference(nullptr, &length, nullptr, nullptr) == E_OK) {
      // A length that is not positive is taken as 0. The extra zeroed unit ends the text for Utf8,
      // which gets no length.
      std::vector<char16_t> issuer(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
      uint8_t first[SERIAL_NUMBER_SIZE] = {}, second[SERIAL_NUMBER_SIZE] = {};
      if (value->GetReference(issuer.data(), &length, first, second) == E_OK) {
        Node& reference = out.AddGroup("reference", "Reference");
        reference.Add("issuer", "Issuer", Utf8(issuer.data()));
        reference.Add("number1", "Number 1", IntegerHex(first, sizeof first));
        reference.Add("number2", "Number 2", IntegerHex(second, sizeof second));
      }
    }
    return true;
  }
  if (oid == kTimeStampTokenOid || oid == kContentTimestampOid) {
    DescribeToken(s, raw, out);
    return true;
  }
  der::Tlv t;
  if (oid == oid::kSigningTime) {
    std::string text;
    // The time must fill the whole value; octets after it, or a form TimeText refuses, leave the
    // value to be shown as DER.
    if (!der::Read(raw.data(), raw.size(), &t) || t.size() != raw.size() || !TimeText(t, &text)) return false;
    out.Add("time", "Time", text);
    return true;
  }
  if (oid == kSigningCertificateV2Oid || oid == kSigningCertificateOid) {
    return DescribeSigningCertificate(raw, oid == kSigningCertificateV2Oid, out);
  }
  return false;
}

// Signed or unsigned attributes of a signer: each by name with its OID and typed values.
template <class Get>
void DescribeAttributes(Session& s, int32_t count, Get get, Node& list) {
  for (int32_t i = 0; i < count; ++i) {
    Ref<IAttributeDocument> a;
    // An attribute that cannot be fetched keeps a place in the list, so the items stay in step
    // with the signer's own numbering. The getter passed in is what separates signed from unsigned
    // attributes.
    if (get(i, a.out()) != E_OK) {
      list.AddItem("(unreadable)");
      continue;
    }
    std::string oid = OidTextOf([&](char* o, uint32_t* n) { return a->GetType(o, n); });
    Node& item = list.AddItem(Described(oid, SignedAttributeName(oid)));
    item.Add("oid", "OID", oid);
    int32_t values = 0;
    a->GetValueCount(&values);
    if (values != 1) item.AddNumber("values", "Values", values);
    for (int32_t v = 0; v < values; ++v) {
      // One value goes straight into the attribute's item; several get groups numbered from 1, so
      // three values give "value1" to "value3".
      Node& target = values == 1 ? item : item.AddGroup("value" + std::to_string(v + 1), "Value " + std::to_string(v + 1));
      Bytes raw = ValueBlob(s, a.get(), v);
      if (!DescribeValue(s, a.get(), oid, v, raw, target)) target.Add("value", "Value (DER)", Hex(raw));
    }
  }
}

// Describes one signer; the two certificate vectors run in parallel, so carried[c] must hold the
// names of certificates[c]. If the identifier or the signer's parts cannot be read, an error line
// ends this item and the caller goes on with the next signer.
void DescribeSigner(Session& s, ISignedMessage* message, int32_t index, const std::vector<CertificateNames>& carried,
                    const std::vector<Ref<ICertificateDocument>>& certificates, Node& item) {
  SignerIdentity id;
  uint32_t rc = ReadSignerIdentity(message, index, &id);
  if (rc != E_OK) {
    item.Add("error", "Error", "the signer's identifier: " + ResultText(rc));
    return;
  }
  item.Add("issuer", "Issuer", id.issuerText());
  // The serial's own octets from the encoding are preferred. Without them the fixed-size form is
  // used, trimmed of its leading sign octets.
  item.Add("serialNumber", "Serial number",
           id.serialContent.empty() ? IntegerHex(id.serial, sizeof id.serial) : Hex(id.serialContent));
  SignerParts parts;
  rc = ReadSignerParts(message, index, &parts);
  if (rc != E_OK) {
    item.Add("error", "Error", "the signer: " + ResultText(rc));
    return;
  }
  item.Add("digestAlgorithm", "Digest algorithm", Described(parts.digestAlgorithm, AlgorithmName(parts.digestAlgorithm)));
  item.Add("signatureAlgorithm", "Signature algorithm",
           Described(parts.signatureAlgorithm, AlgorithmName(parts.signatureAlgorithm)));
  item.AddNumber("signatureOctets", "Signature octets", static_cast<long long>(parts.signature.size()));
  std::string certificate = "not carried";
  for (size_t c = 0; c < certificates.size(); ++c) {
    // The first match wins. Its number starts at 1 and follows the certificate list shown later in
    // the message: index 0 is "#1".
    if (CertificateMatches(certificates[c].get(), id)) {
      certificate = "carried (#" + std::to_string(c + 1) + ", " + carried[c].subject + ")";
      break;
    }
  }
  item.Add("certificate", "Certificate", certificate);

  Ref<IMessageSigner> signer;
  // Without this interface the item ends here, and what was written above stands with no attribute
  // lines.
  if (parts.info->QueryInterface(IID_MESSAGE_SIGNER, signer.out_void()) != E_OK) return;
  int32_t count = 0;
  signer->GetSignedAttributeCount(&count);
  if (count == 0) {
    item.Add("signedAttributes", "Signed attributes", "none (the signature covers the content's digest)");
  } else {
    // The form says how the signed attributes are wrapped in the file, so it is given only when
    // there are some.
    item.Add("attributeForm", "Attribute form",
             parts.form == ATTRIBUTE_FORM_IMPLICIT   ? "[0] IMPLICIT SET OF (RFC 5652)"
             : parts.form == ATTRIBUTE_FORM_EXPLICIT ? "[0] EXPLICIT SET"
                                                     : "unknown");
    Node& list = item.AddList("signedAttributes", "Signed attributes");
    DescribeAttributes(s, count, [&](int32_t i, IAttributeDocument** a) { return signer->GetSignedAttribute(i, a); },
                       list);
  }
  // The variable still holds the number of signed attributes; without the reset, a failed call
  // that left it alone would make that number pass for the unsigned ones.
  count = 0;
  signer->GetUnsignedAttributeCount(&count);
  if (count == 0) {
    item.Add("unsignedAttributes", "Unsigned attributes", "none");
  } else {
    Node& list = item.AddList("unsignedAttributes", "Unsigned attributes");
    DescribeAttributes(s, count, [&](int32_t i, IAttributeDocument** a) { return signer->GetUnsignedAttribute(i, a); },
                       list);
  }
}

void DescribeMessage(Session& s, ISignedMessage* message, Node& out) {
  std::string type = OidTextOf([&](char* o, uint32_t* n) { return message->GetContentType(o, n); });
  out.Add("contentType", "Content type", Described(type, ContentTypeName(type)));
  int32_t present = 0;
  message->IsContentPresent(&present);
  Bytes content;
  if (present) {
    OwnedBlob blob(s.module());
    if (message->GetContent(&blob.blob) == E_OK && blob.blob.data != nullptr) {
      // The content is fetched only to be measured; its octets are not shown.
      content.assign(blob.blob.data, blob.blob.data + blob.blob.length);
    }
    out.Add("content", "Content", "attached");
    out.AddNumber("contentOctets", "Content octets", static_cast<long long>(content.size()));
  } else {
    out.Add("content", "Content", "detached");
  }
  int32_t certificateCount = 0;
  message->GetCertificateCount(&certificateCount);
  std::vector<Ref<ICertificateDocument>> certificates;
  std::vector<CertificateNames> names;
  for (int32_t i = 0; i < certificateCount; ++i) {
    Ref<ICertificateDocument> c;
    // An unreadable certificate enters neither vector, which keeps the two in step. Numbers given
    // to signers therefore count readable certificates only.
    if (message->GetCertificate(i, c.out()) != E_OK) continue;
    CertificateNames n;
    ReadCertificateNames(c.get(), &n);
    // The names must be read before this move, which gives the reference away.
    certificates.push_back(std::move(c));
    names.push_back(std::move(n));
  }

  int32_t signers = 0;
  message->GetSignerCount(&signers);
  if (signers == 0) {
    out.Add("signers", "Signers", "none");
  } else {
    Node& list = out.AddList("signers", "Signers");
    for (int32_t i = 0; i < signers; ++i) DescribeSigner(s, message, i, names, certificates, list.AddItem());
  }

  // Tests what was read and not the count, so a message whose certificates all failed to load also
  // shows "none".
  if (certificates.empty()) {
    out.Add("certificates", "Certificates", "none");
    return;
  }
  Node& list = out.AddList("certificates", "Certificates");
  for (size_t i = 0; i < certificates.size(); ++i) {
    Node& item = list.AddItem();
    item.Add("subject", "Subject", names[i].subject);
    item.Add("serialNumber", "Serial number", Hex(names[i].serialContent));
    item.Add("issuer", "Issuer", names[i].issuer);
  }
}

}  // namespace

// The wrapper document is resolved to its signed message first. Once that succeeds the result is
// E_OK, whatever the lines below report.
uint32_t DescribeSignedMessage(Session& s, IUnknown* document, Node* out) {
  Ref<ISignedMessage> message;
  uint32_t rc = MessageOf(document, &message);
  if (rc != E_OK) return rc;
  DescribeMessage(s, message.get(), *out);
  return E_OK;
}

}  // namespace qvxtool

/*
 * Turns dotted object identifiers into readable names and renders DER-encoded certificate names as
 * text. The lookup functions each hand their own constant table to one linear search, which yields
 * null for an OID that is not listed. DistinguishedNameText walks Name, RDN and attribute, and
 * sends each value through the escaping helpers; GeneralNameText picks a renderer by tag and calls
 * DistinguishedNameText for a directory name. Input that does not parse ends as false from the
 * first and as hex from the second. The tables are constant and nothing is shared between calls,
 * so call order does not matter.
 */
#include "names.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "text.h"

namespace qvxtool {
namespace {

// Both pointers refer to string literals, so a name handed out by a lookup stays valid for the
// whole run and must not be freed.
struct Entry {
  const char* oid;
  const char* name;
};

// The order of rows carries no meaning, because Find compares them one after another; a new row
// can go anywhere as long as its OID is not already listed, since the first match wins.
const Entry kExtensions[] = {
    {"2.5.29.9", "subjectDirectoryAttributes"},
    {"2.5.29.14", "subjectKeyIdentifier"},
    {"2.5.29.15", "keyUsage"},
    {"2.5.29.16", "privateKeyUsagePeriod"},
    {"2.5.29.17", "subjectAltName"},
    {"2.5.29.18", "issuerAltName"},
    {"2.5.29.19", "basicConstraints"},
    {"2.5.29.20", "cRLNumber"},
    {"2.5.29.21", "reasonCode"},
    {"2.5.29.24", "invalidityDate"},
    {"2.5.29.27", "deltaCRLIndicator"},
    {"2.5.29.31", "cRLDistributionPoints"},
    {"2.5.29.32", "certificatePolicies"},
    {"2.5.29.35", "authorityKeyIdentifier"},
    {"2.5.29.37", "extKeyUsage"},
    {"2.5.29.46", "freshestCRL"},
    {"1.3.6.1.5.5.7.1.1", "authorityInfoAccess"},
    {"1.3.6.1.5.5.7.1.3", "qcStatements"},
    {"1.3.6.1.5.5.7.1.11", "subjectInfoAccess"},
    {"1.3.6.1.4.1.99999.1.1.3.1", "domainParameters"},
    {"1.3.6.1.4.1.99999.1.1.3.2", "bitMap"},
    {"1.3.6.1.4.1.99999.1.1.3.3", "privateKeyIdentifier"},
    {"1.3.6.1.4.1.99999.1.1.3.4", "certificateReference"},
    {"1.3.6.1.4.1.99999.1.1.3.5", "signedCertificateReference"},
    {"1.3.6.1.4.1.99999.1.1.3.6", "time"},
};

// An OID and a longer one that begins with it are separate rows: 1.2.804.2.1.1.1.1.3.1.1 and the
// same with .1.1 appended have different names, which works because Find compares whole strings
// and not prefixes.
const Entry kAlgorithms[] = {
    {"1.2.804.2.1.1.1.1.3.1.1", "DSTU 4145 (polynomial basis)"},
    {"1.2.804.2.1.1.1.1.3.1.2", "DSTU 4145 (optimal normal basis)"},
    {"1.2.804.2.1.1.1.1.3.1.1.1.1", "DSTU 4145 (polynomial basis, big-endian key)"},
    {"1.2.804.2.1.1.1.1.3.1.2.1.1", "DSTU 4145 (optimal normal basis, big-endian key)"},
    {"1.2.804.2.1.1.1.1.2.1", "GOST 34.311-95"},
    {"1.2.840.10045.2.1", "ECDSA public key"},
    {"1.2.840.10045.4.3.2", "ECDSA with SHA-256"},
    {"1.2.840.113549.1.1.1", "RSA"},
    {"1.2.840.113549.1.1.11", "RSA with SHA-256"},
};

// A name alone does not identify its row here: "timeStamping" stands under both ...7.3.8 and
// ...7.48.3. Described keeps the OID beside the name, which tells them apart.
const Entry kPurposes[] = {
    {"1.3.6.1.5.5.7.3.1", "serverAuth"},
    {"1.3.6.1.5.5.7.3.2", "clientAuth"},
    {"1.3.6.1.5.5.7.3.3", "codeSigning"},
    {"1.3.6.1.5.5.7.3.4", "emailProtection"},
    {"1.3.6.1.5.5.7.3.8", "timeStamping"},
    {"1.3.6.1.5.5.7.3.9", "OCSPSigning"},
    {"1.3.6.1.5.5.7.48.1", "ocsp"},
    {"1.3.6.1.5.5.7.48.2", "caIssuers"},
    {"1.3.6.1.5.5.7.48.3", "timeStamping"},
    {"1.3.6.1.5.5.7.48.5", "caRepository"},
    {"2.5.29.32.0", "anyPolicy"},
};

// The name attributes OpenSSL knows, under its short names. Attributes outside this table are
// shown as OpenSSL shows attributes it does not know: dotted OID and the hex of the value.
const Entry kAttributes[] = {
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "serialNumber"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "ST"},
    {"2.5.4.9", "street"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "title"},
    {"2.5.4.13", "description"},
    {"2.5.4.14", "searchGuide"},
    {"2.5.4.15", "businessCategory"},
    {"2.5.4.16", "postalAddress"},
    {"2.5.4.17", "postalCode"},
    {"2.5.4.18", "postOfficeBox"},
    {"2.5.4.19", "physicalDeliveryOfficeName"},
    {"2.5.4.20", "telephoneNumber"},
    {"2.5.4.21", "telexNumber"},
    {"2.5.4.22", "teletexTerminalIdentifier"},
    {"2.5.4.23", "facsimileTelephoneNumber"},
    {"2.5.4.24", "x121Address"},
    {"2.5.4.25", "internationaliSDNNumber"},
    {"2.5.4.26", "registeredAddress"},
    {"2.5.4.27", "destinationIndicator"},
    {"2.5.4.28", "preferredDeliveryMethod"},
    {"2.5.4.29", "presentationAddress"},
    {"2.5.4.30", "supportedApplicationContext"},
    {"2.5.4.31", "member"},
    {"2.5.4.32", "owner"},
    {"2.5.4.33", "roleOccupant"},
    {"2.5.4.34", "seeAlso"},
    {"2.5.4.35", "userPassword"},
    {"2.5.4.36", "userCertificate"},
    {"2.5.4.37", "cACertificate"},
    {"2.5.4.38", "authorityRevocationList"},
    {"2.5.4.39", "certificateRevocationList"},
    {"2.5.4.40", "crossCertificatePair"},
    {"2.5.4.41", "name"},
    {"2.5.4.42", "GN"},
    {"2.5.4.43", "initials"},
    {"2.5.4.44", "generationQualifier"},
    {"2.5.4.45", "x500UniqueIdentifier"},
    {"2.5.4.46", "dnQualifier"},
    {"2.5.4.47", "enhancedSearchGuide"},
    {"2.5.4.48", "protocolInformation"},
    {"2.5.4.49", "distinguishedName"},
    {"2.5.4.50", "uniqueMember"},
    {"2.5.4.51", "houseIdentifier"},
    {"2.5.4.52", "supportedAlgorithms"},
    {"2.5.4.53", "deltaRevocationList"},
    {"2.5.4.54", "dmdName"},
    {"2.5.4.65", "pseudonym"},
    {"2.5.4.72", "role"},
    {"2.5.4.97", "organizationIdentifier"},
    {"2.5.4.98", "c3"},
    {"2.5.4.99", "n3"},
    {"2.5.4.100", "dnsName"},
    {"1.2.840.113549.1.9.1", "emailAddress"},
    {"1.2.840.113549.1.9.2", "unstructuredName"},
    {"1.2.840.113549.1.9.8", "unstructuredAddress"},
    {"0.9.2342.19200300.100.1.1", "UID"},
    {"0.9.2342.19200300.100.1.3", "mail"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"1.3.6.1.4.1.311.60.2.1.1", "jurisdictionL"},
    {"1.3.6.1.4.1.311.60.2.1.2", "jurisdictionST"},
    {"1.3.6.1.4.1.311.60.2.1.3", "jurisdictionC"},
};

// Type-ids of otherName values; GeneralNameText looks them up and shows an unlisted one by its OID
// alone.
const Entry kOtherNames[] = {
    {"1.3.6.1.4.1.311.20.2.3", "UPN"},
    {"1.3.6.1.5.5.7.8.3", "permanentIdentifier"},
    {"1.3.6.1.5.5.7.8.9", "SmtpUTF8Mailbox"},
};

const char* Find(const Entry* table, size_t n, const std::string& oid) {
  for (size_t i = 0; i < n; ++i) {
    if (oid == table[i].oid) return table[i].name;
  }
  return nullptr;
}

}  // namespace

const char* ExtensionName(const std::string& oid) {
  return Find(kExtensions, sizeof kExtensions / sizeof kExtensions[0], oid);
}

const char* AlgorithmName(const std::string& oid) {
  return Find(kAlgorithms, sizeof kAlgorithms / sizeof kAlgorithms[0], oid);
}

const char* PurposeName(const std::string& oid) {
  return Find(kPurposes, sizeof kPurposes / sizeof kPurposes[0], oid);
}

std::string Described(const std::string& oid, const char* name) {
  return name != nullptr ? std::string(name) + " (" + oid + ")" : oid;
}

const char* AttributeShortName(const std::string& oid) {
  return Find(kAttributes, sizeof kAttributes / sizeof kAttributes[0], oid);
}

namespace {

// The RFC 2253 escapes as OpenSSL writes them: a backslash before , + " \ < > ; anywhere, and
// before # at the start and a space at the start or end; control characters as \XX. The
// last character counts as last even when it is also the first.
enum : uint8_t { kAnywhere = 1, kControl = 2, kFirst = 4, kLast = 8 };

// Returns a set of flags, not one class: a space carries kFirst and kLast together, so it is a
// candidate at both ends. AppendEscaped then keeps only the flags that apply to the actual
// position.
uint8_t EscapeClass(uint8_t c) {
  if (c < 0x20 || c == 0x7F) return kControl;
  switch (c) {
    case ' ': return kFirst | kLast;
    case '#': return kFirst;
    case '"':
    case '+':
    case ',':
    case ';':
    case '<':
    case '>':
    case '\\': return kAnywhere;
    default: return 0;
  }
}

// The position mask drops the end-of-string flags that do not apply. A space has class 12: with
// position kLast, 12 & (1|2|8) leaves 8 and it is escaped; in the middle, 12 & (1|2) leaves 0 and
// it is copied. A "#" has class 4, so with kLast nothing remains and a value of "#" alone stays
// bare. Octets from 0x80 up are pieces of a UTF-8 sequence and are copied untouched.
void AppendEscaped(uint8_t octet, uint8_t position, std::string* out) {
  uint8_t c = octet < 0x80 ? static_cast<uint8_t>(EscapeClass(octet) & (kAnywhere | kControl | position)) : 0;
  if (c & (kAnywhere | kFirst | kLast)) {
    *out += '\\';
    *out += static_cast<char>(octet);
  } else if (c & kControl) {
    // Two hex digits and the terminating zero need three of the four places; a line feed comes out
    // as \0A.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", octet);
    *out += '\\';
    *out += hex;
  } else {
    *out += static_cast<char>(octet);
  }
}

// An attribute value: text with its escapes when the attribute is known and the value a
// character string, else "#" and the hex of its DER.
std::string AttributeValue(const der::Tlv& value, bool known) {
  // Decoding to code points comes first so that first and last are judged by character, whatever
  // the width of the source string type. Only then is each character turned into UTF-8 and escaped
  // octet by octet.
  std::vector<uint32_t> chars;
  if (!known || !der::CodePoints(value.tag, value.content(), value.length, &chars)) {
    // The hex starts at value.start and so includes tag and length, which keeps the string type
    // recoverable from the output.
    return "#" + Hex(value.start, value.size(), 0);
  }
  std::string out;
  for (size_t i = 0; i < chars.size(); ++i) {
    // The test for the last character comes first, so a one-character value gets kLast and not
    // kFirst. A multi-octet character passes the same position for each of its octets, which is
    // harmless because AppendEscaped ignores position from 0x80 up.
    uint8_t position = i + 1 == chars.size() ? kLast : i == 0 ? kFirst : 0;
    std::string utf8;
    der::AppendUtf8(chars[i], &utf8);
    for (char octet : utf8) AppendEscaped(static_cast<uint8_t>(octet), position, &out);
  }
  return out;
}

// Text read from an encoding, for a terminal: control characters as \XX.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t octet = static_cast<uint8_t>(c);
    if (octet < 0x20 || octet == 0x7F) {
      // Position 0 is enough here: a control octet is escaped wherever it stands, and printable
      // characters never reach this call.
      AppendEscaped(octet, 0, &out);
    } else {
      out += c;
    }
  }
  return out;
}

// An IMPLICIT IA5String general name, or the hex of its content when it is not one.
std::string Ia5Text(const der::Tlv& t) {
  std::vector<uint32_t> chars;
  // Implicit tagging has replaced the string's own tag with the context one, so the IA5String tag
  // 0x16 is supplied by hand to tell CodePoints how to decode the content.
  if (!der::CodePoints(0x16, t.content(), t.length, &chars)) return Hex(t.content(), t.length);
  std::string out;
  for (uint32_t c : chars) {
    // One character outside ASCII turns the whole value to hex, so the output is never a mixture
    // of text and hex.
    if (c > 0x7F) return Hex(t.content(), t.length);
    out += static_cast<char>(c);
  }
  return Shown(out);
}

// The length alone selects the form: 4 octets are IPv4, 16 are IPv6, and other lengths, such as
// the 8 octets of an IPv4 address with its mask, are shown as hex.
std::string IpText(const der::Tlv& t) {
  const uint8_t* p = t.content();
  if (t.length == 4) {
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." + std::to_string(p[3]);
  }
  if (t.length == 16) {
    std::string out;
    for (size_t i = 0; i < 16; i += 2) {
      char group[8];
      // Each pair of octets makes one group without leading zeros: 0x20 0x01 gives "2001" and 0x00
      // 0x01 gives ":1". Runs of zero groups are not shortened to "::", so eight groups always
      // appear. The longest piece, a colon and four digits, fits the buffer with its terminator.
      std::snprintf(group, sizeof group, "%s%X", i == 0 ? "" : ":", (p[i] << 8) | p[i + 1]);
      out += group;
    }
    return out;
  }
  return Hex(p, t.length);
}

}  // namespace

bool DistinguishedNameText(const uint8_t* data, size_t size, std::string* out) {
  der::Tlv name;
  std::vector<der::Tlv> rdns;
  if (!der::Read(data, size, &name) || name.tag != 0x30 || !der::Children(name, &rdns)) return false;
  // The text is gathered in a local and stored only at the end, so *out is unchanged when a later
  // RDN turns out to be malformed.
  std::string text;
  for (size_t r = 0; r < rdns.size(); ++r) {
    std::vector<der::Tlv> attributes;
    if (rdns[r].tag != 0x31 || !der::Children(rdns[r], &attributes)) return false;
    for (size_t a = 0; a < attributes.size(); ++a) {
      std::vector<der::Tlv> parts;
      // An attribute must be exactly an OID and one value; a single one of another shape makes the
      // whole Name fail instead of being left out of the text.
      if (attributes[a].tag != 0x30 || !der::Children(attributes[a], &parts) || parts.size() != 2 ||
          parts[0].tag != 0x06) {
        return false;
      }
      std::string oid;
      if (!der::OidText(parts[0].content(), parts[0].length, &oid)) return false;
      // The separator goes before each attribute except the very first. Two RDNs, the second with
      // two attributes, give "C=XX,O=Y+OU=Z": the comma at a == 0 opens an RDN, the plus continues
      // it.
      if (r != 0 || a != 0) text += a == 0 ? "," : "+";
      const char* shortName = AttributeShortName(oid);
      text += (shortName != nullptr ? shortName : oid) + "=" + AttributeValue(parts[1], shortName != nullptr);
    }
  }
  *out = text;
  return true;
}

// A case that cannot read its content breaks out of the switch and ends at the last line, which
// shows the whole TLV as hex; the caller gets a printable string in each case.
std::string GeneralNameText(const der::Tlv& name) {
  std::vector<der::Tlv> parts;
  std::string text;
  switch (name.tag) {
    case 0xA0: {  // otherName: type-id and [0] EXPLICIT value
      std::string oid;
      std::vector<der::Tlv> inner;
      if (!der::Children(name, &parts) || parts.size() != 2 || parts[0].tag != 0x06 || parts[1].tag != 0xA0 ||
          !der::OidText(parts[0].content(), parts[0].length, &oid) || !der::Children(parts[1], &inner) ||
          inner.size() != 1) {
        break;
      }
      std::string value;
      // StringText decides whether the value is a string. If it is, control characters are escaped
      // for the terminal; if not, the complete inner TLV is shown as hex, tag included.
      if (der::StringText(inner[0], &value)) {
        value = Shown(value);
      } else {
        value = Hex(inner[0].start, inner[0].size());
      }
      return "otherName " + Described(oid, Find(kOtherNames, sizeof kOtherNames / sizeof kOtherNames[0], oid)) +
             ": " + value;
    }
    case 0x81: return "email: " + Ia5Text(name);
    case 0x82: return "DNS: " + Ia5Text(name);
    case 0x86: return "URI: " + Ia5Text(name);
    case 0xA4:  // directoryName: [4] EXPLICIT Name
      // The explicit [4] wrapper must hold exactly one element, and that element's whole TLV is
      // passed on, because DistinguishedNameText expects to read the SEQUENCE header itself.
      if (der::Children(name, &parts) && parts.size() == 1 && DistinguishedNameText(parts[0].start, parts[0].size(), &text)) {
        return "DirName: " + text;
      }
      break;
    case 0x87: return "IP: " + IpText(name);
    case 0x88:
      if (der::OidText(name.content(), name.length, &text)) return "RID: " + text;
      break;
    case 0xA3: return "x400Address: " + Hex(name.content(), name.length);
    case 0xA5: return "ediPartyName: " + Hex(name.content(), name.length);
    default: break;
  }
  return "(unreadable name) " + Hex(name.start, name.size());
}

const char* PkiStatusName(int32_t status) {
  switch (status) {
    case 0: return "granted";
    case 1: return "grantedWithMods";
    case 2: return "rejection";
    case 3: return "waiting";
    case 4: return "revocationWarning";
    case 5: return "revocationNotification";
    default: return "unknown status";
  }
}

// Bit N of flags is tested as flags >> N, so the caller must supply the set with bit 0 as the
// least significant one. For example 5 gives "badAlg, badRequest", and 1 << 10 gives "bit 10". No
// flags at all give an empty string.
std::string PkiFailureText(uint32_t flags) {
  struct Bit {
    uint32_t bit;
    const char* name;
  } const kBits[] = {{0, "badAlg"},          {1, "badMessageCheck"},   {2, "badRequest"},
                     {3, "badTime"},         {4, "badCertId"},         {5, "badDataFormat"},
                     {6, "wrongAuthority"},  {7, "incorrectData"},     {8, "missingTimeStamp"},
                     {9, "badPOP"},          {14, "timeNotAvailable"}, {15, "unacceptedPolicy"},
                     {16, "unacceptedExtension"}, {17, "addInfoNotAvailable"}, {25, "systemFailure"}};
  std::string out;
  for (uint32_t bit = 0; bit < 32; ++bit) {
    if (((flags >> bit) & 1) == 0) continue;
    const char* name = nullptr;
    for (const Bit& b : kBits) {
      if (b.bit == bit) name = b.name;
    }
    if (!out.empty()) out += ", ";
    out += name != nullptr ? name : "bit " + std::to_string(bit);
  }
  return out;
}

}  // namespace qvxtool

// A certificate, field by field, through ICertificateDocument and ICertificate.
#include <cstring>
#include <vector>

#include "der.h"
#include "inspect.h"
#include "names.h"
#include "text.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Asks for the length with a null buffer, then fetches the text. The extra zeroed element keeps
// the text terminated for Utf8. Failure and an absent name both give an empty string.
std::string NameText(uint32_t (QVX_CALL ICertificate::*get)(char16_t*, int32_t*), ICertificate* c) {
  int32_t n = 0;
  if ((c->*get)(nullptr, &n) != E_OK || n <= 0) return std::string();
  std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
  if ((c->*get)(text.data(), &n) != E_OK) return std::string();
  return Utf8(text.data());
}

// The issuer or the subject in its own RDN order with every attribute. The library's name
// text is sorted by OID and knows ten attributes, so the names are read from the encoding of
// the to-be-signed part (version, serial, signature, issuer, validity, subject...); that text
// stands in only if the encoding cannot be read.
std::string NameInOrder(ICertificate* c, bool subject) {
  uint32_t n = 0;
  Bytes tbs;
  if (c->EncodeTbs(nullptr, &n) == E_OK) {
    tbs.resize(n);
    if (c->EncodeTbs(tbs.data(), &n) != E_OK || n > tbs.size()) tbs.clear();
    tbs.resize(n);
  }
  der::Tlv top;
  std::vector<der::Tlv> fields;
  if (der::Read(tbs.data(), tbs.size(), &top) && der::Children(top, &fields)) {
    size_t first = !fields.empty() && fields[0].tag == 0xA0 ? 1 : 0;  // the version
    // With a version field the issuer is field 3 and the subject field 5; without one they are
    // fields 2 and 4.
    size_t at = first + (subject ? 4 : 2);
    std::string text;
    // A missing field or a name that cannot be turned into text falls through to the library's own
    // text below.
    if (at < fields.size() && DistinguishedNameText(fields[at].start, fields[at].size(), &text)) return text;
  }
  return NameText(subject ? &ICertificate::GetSubject : &ICertificate::GetIssuer, c);
}

// Shows the OID together with the name AlgorithmName finds for it, so the exact identifier stays
// visible next to the name.
void DescribeAlgorithm(Node& parent, const char* key, const char* label, IAlgorithmIdentifier* a) {
  std::string oid = AlgorithmOidText(a);
  parent.Add(key, label, Described(oid, AlgorithmName(oid)));
}

// The length of the value inside a short TLV (key identifiers): the content length of the
// innermost [0] or OCTET STRING, so 32-octet buffers print only the identifier.
size_t InnerLength(const Bytes& der, uint8_t wantedTag) {
  // One flat pass without recursion: stepping over just the header of a constructed TLV puts i on
  // its first child, and the siblings that follow are reached in turn. For 30 16 80 14 ... and
  // wanted tag 80, i moves from 0 to 2 and the result is 20. Zero means not found or unreadable.
  size_t i = 0;
  while (i + 2 <= der.size()) {
    uint8_t tag = der[i];
    size_t length = der[i + 1];
    size_t header = 2;
    if (length & 0x80) {
      size_t n = length & 0x7F;
      // Refuses the indefinite form, lengths of more than two octets and a header cut off by the
      // end of the data. An accepted 82 01 00 gives 256.
      if (n == 0 || n > 2 || i + 2 + n > der.size()) return 0;
      length = 0;
      for (size_t k = 0; k < n; ++k) length = (length << 8) | der[i + 2 + k];
      header += n;
    }
    if (tag == wantedTag) return length;
    if ((tag & 0x20) == 0) i += header + length;  // skip a primitive TLV
    else i += header;                            // enter a constructed one
  }
  return 0;
}

// Copies the extension value out of the library's blob, so the result outlives the OwnedBlob. A
// failed read and a null blob both come back as an empty vector.
Bytes RawValue(Session& s, IExtensionDocument* e) {
  OwnedBlob blob(s.module());
  if (e->GetValueBlob(&blob.blob) != E_OK || blob.blob.data == nullptr) return Bytes();
  return Bytes(blob.blob.data, blob.blob.data + blob.blob.length);
}

// Bit i of the usage, counted from the least significant, selects kBits[i], so the order of the
// table is fixed. A usage of 0x60 has bits 5 and 6 set and lists keyCertSign and cRLSign.
void DescribeKeyUsage(IKeyUsage* v, Node& n) {
  static const char* kBits[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                "dataEncipherment", "keyAgreement",   "keyCertSign",
                                "cRLSign",          "encipherOnly",   "decipherOnly"};
  int32_t usage = 0;
  v->GetUsage(&usage);
  Node& list = n.AddList("usage", "Usage");
  for (int i = 0; i < 9; ++i) {
    if (usage & (1 << i)) list.AddItem(kBits[i]);
  }
}

void DescribeBasicConstraints(IBasicConstraints* v, Node& n) {
  int32_t ca = 0, path = 0;
  v->GetCA(&ca);
  n.Add("ca", "CA", ca ? "yes" : "no");
  // On failure the field is left out, since a printed 0 would read as a real limit on the path.
  if (v->GetPathLength(&path) == E_OK) n.AddNumber("pathLength", "Path length", path);
}

// GetKeyIdentifier fills a fixed-size buffer without saying how much of it is used, so the true
// length is taken from the raw encoding. tag is the one that holds the identifier there: 0x04 for
// an OCTET STRING, 0x80 for the [0] field of an authority key identifier.
void DescribeKeyIdentifier(IKeyIdentifier* v, const Bytes& raw, uint8_t tag, Node& n) {
  uint8_t id[KEY_IDENTIFIER_SIZE] = {};
  if (v->GetKeyIdentifier(id) != E_OK) return;
  size_t length = InnerLength(raw, tag);
  // An unusable length falls back to the whole buffer, which also keeps Hex within id.
  if (length == 0 || length > sizeof id) length = sizeof id;
  n.Add("keyIdentifier", "Key identifier", Hex(id, length));
}

// Lists OIDs from any interface that has GetCount; get adapts that interface's own accessor to the
// buffer-and-length form OidTextOf calls.
template <class List, class Get>
void DescribeOidList(List* v, Node& n, const char* key, const char* label, Get get) {
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList(key, label);
  for (int32_t i = 0; i < count; ++i) {
    std::string oid = OidTextOf([&](char* out, uint32_t* len) { return get(v, i, out, len); });
    list.AddItem(Described(oid, PurposeName(oid)));
  }
}

void DescribePolicies(ICertificatePolicies* v, Node& n) {
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList("policies", "Policies");
  for (int32_t i = 0; i < count; ++i) {
    std::string oid = OidTextOf([&](char* out, uint32_t* len) { return v->GetPolicy(i, out, len); });
    Node& policy = list.AddItem(Described(oid, PurposeName(oid)));
    // The CPS list is created with its first entry, so a policy without any URI shows no empty
    // list.
    Node* uris = nullptr;
    // No count is asked for: k runs until the library answers E_NOT_FOUND. Any other error has to
    // end the loop as well, because an index that keeps failing would never lead to that answer.
    for (int32_t k = 0;; ++k) {
      uint32_t length = 0;
      uint32_t rc = v->GetCpsUri(i, k, nullptr, &length);
      std::vector<char> uri(length + 1, 0);
      if (rc == E_OK) rc = v->GetCpsUri(i, k, uri.data(), &length);
      if (rc == E_NOT_FOUND) break;
      if (uris == nullptr) uris = &policy.AddList("cps", "CPS");
      if (rc != E_OK) {
        uris->AddItem("(unreadable: " + ResultText(rc) + ")");
        break;
      }
      uris->AddItem(uri.data());
    }
  }
}

// The GeneralName TLVs of a GeneralNames encoding; empty when it cannot be read.
std::vector<der::Tlv> GeneralNameItems(const Bytes& raw) {
  der::Tlv list;
  std::vector<der::Tlv> items;
  // Clearing on failure gives callers either the full list or nothing, whatever Children had
  // stored by then. Tag 0x30 is the SEQUENCE that wraps the names.
  if (!der::Read(raw.data(), raw.size(), &list) || list.tag != 0x30 || !der::Children(list, &items)) items.clear();
  return items;
}

void DescribeInfoAccess(IInfoAccess* v, Node& n) {
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList("access", "Access");
  for (int32_t i = 0; i < count; ++i) {
    // GetAccess is not told the buffer sizes, so both buffers must be large enough for the longest
    // text it writes. Entries it fails on are left out.
    std::vector<char16_t> location(kTextConversionLimit, 0);
    std::vector<char> method(256, 0);
    if (v->GetAccess(i, location.data(), method.data()) != E_OK) continue;
    std::string oid = method.data();
    list.AddItem(Described(oid, PurposeName(oid)) + ": " + Utf8(location.data()));
  }
}

// Prints the typed value of a registered extension; false when there is none to print.
bool DescribeTypedValue(Session& s, IExtensionDocument* e, const Bytes& raw, Node& n) {
  // The result tells DescribeExtensions whether the value has been dealt with: false makes it
  // print the raw octets, true stops it from doing so.
  uint32_t id = 0;
  if (e->GetTypeId(&id) != E_OK) return false;
  Ref<IUnknown> value;
  uint32_t rc = e->GetTypedValue(value.out_void());
  if (rc != E_OK) {
    // The raw value is added here beside the error, and the branch then returns true so that the
    // caller does not print it a second time.
    n.Add("error", "Typed value", "does not decode as its registered type: " + ResultText(rc));
    n.Add("value", "Value", Hex(raw));
    // Alternative names of forms the library does not decode (a directory name, an IP
    // address...) are still shown.
    std::vector<der::Tlv> items = GeneralNameItems(raw);
    if ((id == EXT_SUBJECT_ALT_NAME || id == EXT_ISSUER_ALT_NAME) && !items.empty()) {
      Node& list = n.AddList("names", "Names");
      for (const der::Tlv& item : items) list.AddItem(GeneralNameText(item));
    }
    return true;
  }
  IUnknown* v = value.get();
  // The type id alone decides the cast, so each case must name the interface the library returns
  // for that id. value keeps the object alive while the describer runs.
  switch (id) {
    case EXT_KEY_USAGE: DescribeKeyUsage(static_cast<IKeyUsage*>(v), n); return true;
    case EXT_BASIC_CONSTRAINTS: DescribeBasicConstraints(static_cast<IBasicConstraints*>(v), n); return true;
    case EXT_SUBJECT_KEY_IDENTIFIER:
    case EXT_SECOND_KEY_ID: DescribeKeyIdentifier(static_cast<IKeyIdentifier*>(v), raw, 0x04, n); return true;
    case EXT_AUTHORITY_KEY_IDENTIFIER:
      DescribeKeyIdentifier(static_cast<IKeyIdentifier*>(v), raw, 0x80, n);
      return true;
    case EXT_EXT_KEY_USAGE:
      DescribePurposes(static_cast<IExtKeyUsage*>(v), n);
      return true;
    case EXT_CERTIFICATE_POLICIES: DescribePolicies(static_cast<ICertificatePolicies*>(v), n); return true;
    case EXT_CRL_DISTRIBUTION_POINTS: DescribeDistributionPoints(s, static_cast<ICRLDistributionPoints*>(v), n); return true;
    case EXT_SUBJECT_ALT_NAME:
    case EXT_ISSUER_ALT_NAME: DescribeGeneralNames(s, static_cast<IGeneralNames*>(v), raw, n); return true;
    case EXT_AUTHORITY_INFO_ACCESS:
    case EXT_SUBJECT_INFO_ACCESS: DescribeInfoAccess(static_cast<IInfoAccess*>(v), n); return true;
    case EXT_SUBJECT_DIRECTORY_ATTRIBUTES:
      DescribeDirectoryAttributes(static_cast<ISubjectDirectoryAttributes*>(v), n);
      return true;
    case EXT_PRIVATE_KEY_USAGE_PERIOD: DescribePeriod(static_cast<IPrivateKeyUsagePeriod*>(v), n); return true;
    case EXT_CRL_NUMBER: {
      uint8_t number[SERIAL_NUMBER_SIZE] = {};
      if (static_cast<ICRLNumber*>(v)->GetNumber(number) != E_OK) return false;
      // The number is stored big-endian with zeros in front. They are dropped, but the last octet
      // always stays, so zero prints as one octet and 00 00 01 2C as 01 2C.
      size_t first = 0;
      while (first + 1 < sizeof number && number[first] == 0) ++first;
      n.Add("number", "Number", Hex(number + first, sizeof number - first));
      return true;
    }
    case EXT_CRL_REASON: {
      // Indexed by the reason code; the "(7)" entry fills the gap at 7 so that 8 still finds
      // removeFromCRL. Codes outside 0 to 10 are printed as numbers.
      static const char* kReasons[] = {"unspecified",          "keyCompromise", "cACompromise",
                                       "affiliationChanged",   "superseded",    "cessationOfOperation",
                                       "certificateHold",      "(7)",           "removeFromCRL",
                                       "privilegeWithdrawn",   "aACompromise"};
      int32_t reason = 0;
      static_cast<ICRLReason*>(v)->GetReason(&reason);
      n.Add("reason", "Reason", reason >= 0 && reason <= 10 ? kReasons[reason] : std::to_string(reason));
      return true;
    }
    case EXT_INVALIDITY_DATE: {
      Time t = {};
      if (static_cast<IInvalidityDate*>(v)->GetDate(&t) != E_OK) return false;
      n.Add("date", "Date", FormatTime(t));
      return true;
    }
    case EXT_QC_STATEMENTS: {
      int32_t q = 0;
      static_cast<IQCStatements*>(v)->IsQualified(&q);
      n.Add("qualified", "Qualified", q ? "yes" : "no");
      return true;
    }
    default:
      // A registered type without a case here is still shown, as raw octets by the caller.
      return false;
  }
}

// freshestCRL (2.5.29.46) has no registered value but the syntax of cRLDistributionPoints,
// whose value class reads it.
bool DescribeFreshestCrl(Session& s, const Bytes& raw, Node& n) {
  Ref<ICRLDistributionPoints> points;
  Ref<IElement> element;
  uint32_t rc = s.Create(KEY_CRL_DISTRIBUTION_POINTS, IID_CRL_DISTRIBUTION_POINTS, &points);
  // points and element are two interfaces of one object: decoding through element fills the list
  // that points then reads.
  if (rc == E_OK) rc = points->QueryInterface(IID_ELEMENT, element.out_void());
  uint32_t consumed = 0;
  if (rc == E_OK) rc = element->Decode(raw.data(), static_cast<uint32_t>(raw.size()), &consumed);
  // Octets left over after the value count as a failure, so a value that is only partly understood
  // is not shown as complete.
  if (rc == E_OK && consumed != raw.size()) rc = E_BAD_VALUE;
  if (rc != E_OK) {
    n.Add("error", "Typed value", "does not decode as distribution points: " + ResultText(rc));
    // Unlike DescribeTypedValue, this returns false after adding the error and leaves the raw
    // value to the caller.
    return false;
  }
  DescribeDistributionPoints(s, points.get(), n);
  return true;
}

}  // namespace

// Value describers shared by every document whose extensions or attributes carry these values.

void DescribePeriod(IPrivateKeyUsagePeriod* v, Node& n) {
  // Both dates come from a single call, so a failure leaves out both.
  Time from = {}, to = {};
  if (v->GetPeriod(&from, &to) != E_OK) return;
  n.Add("notBefore", "Not before", FormatTime(from));
  n.Add("notAfter", "Not after", FormatTime(to));
}

void DescribeDistributionPoints(Session& s, ICRLDistributionPoints* v, Node& n) {
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList("urls", "URLs");
  for (int32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    if (v->GetUrl(i, nullptr, &length) != E_OK) {
      // A point whose URL cannot be asked for still gets an entry, so the list shows that the
      // point exists.
      list.AddItem("(no URL)");
      continue;
    }
    // The zero-filled buffer has two octets for each unit of length and two more, which leaves the
    // text terminated before FromAnsi converts it.
    std::vector<char> url(length * 2 + 2, 0);
    if (v->GetUrl(i, url.data(), &length) == E_OK) list.AddItem(s.FromAnsi(url.data()));
  }
}

// Names the library has no kind for (an otherName of another type, a directory name...) are
// read from the encoding.
void DescribeGeneralNames(Session& s, IGeneralNames* v, const Bytes& raw, Node& n) {
  // Indexed by the library's kind number, 1 to 5; entry 0 stands for any number outside that
  // range.
  static const char* kKinds[] = {"?", "email", "DNS", "URI", "private 1", "private 2"};
  std::vector<der::Tlv> items = GeneralNameItems(raw);
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList("names", "Names");
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0, length = 0;
    if (v->GetName(i, &kind, nullptr, &length) != E_OK) {
      // The library's index i is used directly on the names parsed from raw, which relies on both
      // counting every name in the same order. If raw could not be parsed, items is empty and the
      // placeholder is shown.
      list.AddItem(static_cast<size_t>(i) < items.size() ? GeneralNameText(items[static_cast<size_t>(i)])
                                                          : "(a name of another form)");
      continue;
    }
    std::vector<char> text(static_cast<size_t>(length) * 2 + 2, 0);
    v->GetName(i, &kind, text.data(), &length);
    const char* kindName = kind >= 1 && kind <= 5 ? kKinds[kind] : kKinds[0];
    list.AddItem(std::string(kindName) + ": " + s.FromAnsi(text.data()));
  }
}

// Shows the four codes the library has accessors for, then every attribute it can return, by OID
// and number of values. The member-pointer table lets one loop serve all four codes; a fifth would
// need only another row.
void DescribeDirectoryAttributes(ISubjectDirectoryAttributes* v, Node& n) {
  struct Code {
    const char* key;
    const char* label;
    uint32_t (QVX_CALL ISubjectDirectoryAttributes::*has)(int32_t*);
    uint32_t (QVX_CALL ISubjectDirectoryAttributes::*get)(char16_t*);
  } codes[] = {
      {"code1", "Code 1", &ISubjectDirectoryAttributes::HasCode1, &ISubjectDirectoryAttributes::GetCode1},
      {"code2", "Code 2", &ISubjectDirectoryAttributes::HasCode2, &ISubjectDirectoryAttributes::GetCode2},
      {"code3", "Code 3", &ISubjectDirectoryAttributes::HasCode3, &ISubjectDirectoryAttributes::GetCode3},
      {"code4", "Code 4", &ISubjectDirectoryAttributes::HasCode4, &ISubjectDirectoryAttributes::GetCode4},
  };
  for (const Code& c : codes) {
    int32_t has = 0;
    if ((v->*c.has)(&has) != E_OK || !has) continue;
    // The getters take no size, so this buffer must hold the longest code with its terminator.
    char16_t text[16] = {};
    if ((v->*c.get)(text) == E_OK) n.Add(c.key, c.label, Utf8(text));
  }
  int32_t count = 0;
  v->GetCount(&count);
  Node& list = n.AddList("attributes", "Attributes");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IAttributeDocument> a;
    if (v->GetAttribute(i, a.out()) != E_OK) continue;
    std::string oid = OidTextOf([&](char* out, uint32_t* len) { return a->GetType(out, len); });
    int32_t values = 0;
    a->GetValueCount(&values);
    list.AddItem(oid + " (" + std::to_string(values) + (values == 1 ? " value)" : " values)"));
  }
}

// Issuer and serial number are read independently, so either one is still shown when the other
// cannot be read.
void DescribeCertificateReference(ICertificateReference* v, Node& n) {
  int32_t length = 0;
  if (v->GetIssuer(nullptr, &length) == E_OK && length > 0) {
    std::vector<char16_t> issuer(static_cast<size_t>(length) + 1, 0);
    if (v->GetIssuer(issuer.data(), &length) == E_OK) n.Add("issuer", "Issuer", Utf8(issuer.data()));
  }
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (v->GetSerialNumber(serial) == E_OK) {
    // Leading zeros of the fixed-size serial are dropped, keeping at least one octet.
    size_t first = 0;
    while (first + 1 < sizeof serial && serial[first] == 0) ++first;
    n.Add("serialNumber", "Serial number", Hex(serial + first, sizeof serial - first));
  }
}

void DescribePurposes(IExtKeyUsage* v, Node& n) {
  DescribeOidList(v, n, "purposes", "Purposes",
                  [](IExtKeyUsage* l, int32_t i, char* o, uint32_t* len) { return l->GetPurpose(i, o, len); });
}


// Document may be any type with GetExtensionCount and GetExtension, which is how ExtensionListView
// fits in. Each extension gets its OID and critical flag first, then a typed value if one can be
// shown, otherwise its raw octets.
template <class Document>
void DescribeExtensions(Session& s, Document* doc, Node& out) {
  int32_t count = 0;
  doc->GetExtensionCount(&count);
  // Without extensions no list node is added, so the heading is missing rather than empty.
  if (count == 0) return;
  Node& list = out.AddList("extensions", "Extensions");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IExtensionDocument> e;
    if (doc->GetExtension(i, e.out()) != E_OK) continue;
    std::string oid = OidTextOf([&](char* o, uint32_t* len) { return e->GetExtnId(o, len); });
    int32_t critical = 0;
    e->GetCritical(&critical);
    Node& item = list.AddItem(Described(oid, ExtensionName(oid)) + (critical ? ", critical" : ""));
    item.Add("oid", "OID", oid);
    item.Add("critical", "Critical", critical ? "yes" : "no");
    Bytes raw = RawValue(s, e.get());
    int32_t known = 0;
    e->IsKnownType(&known);
    bool shown = known ? DescribeTypedValue(s, e.get(), raw, item) : oid == "2.5.29.46" && DescribeFreshestCrl(s, raw, item);
    if (!shown) item.Add("value", "Value", Hex(raw));
  }
}

// The template body is visible only in this source file, so the types used from others are
// instantiated here. Another document type used elsewhere needs its own line, or linking fails.
template void DescribeExtensions(Session&, ICertificateListDocument*, Node&);
template void DescribeExtensions(Session&, IRevokedCertificateDocument*, Node&);
template void DescribeExtensions(Session&, ExtensionListView*, Node&);

// The curve and substitution box of DSTU 4145 parameters (a certificate's or a private key's).
void DescribeDstuParameters(IDstu4145Params* params, Node& key) {
  int32_t named = 0;
  params->IsNamedCurve(&named);
  // Filled by whichever curve call succeeds below and used after the branches to look up the box's
  // name.
  uint8_t dke[PARAMETERS_SIZE] = {};
  if (named) {
    int32_t basis = 0, index = 0;
    if (params->GetNamedCurve(&basis, &index, dke) == E_OK) {
      // The OID is put together from the basis and the index: a polynomial basis with index 6
      // gives 1.2.804.2.1.1.1.1.3.1.1.2.6, and an optimal normal basis has 2 in place of the 1
      // before ".2.".
      key.Add("curve", "Curve",
              std::string("named, ") + (basis ? "polynomial" : "optimal normal") + " basis, 1.2.804.2.1.1.1.1.3.1." +
                  (basis ? "1" : "2") + ".2." + std::to_string(index));
    } else {
      key.Add("curve", "Curve", "named, not one of the standard curves");
    }
  } else {
    CurveParams curve = {};
    CurvePointAndOrder point = {};
    if (params->GetCurve(&curve, &point, dke) == E_OK) {
      Node& c = key.AddGroup("curve", "Curve");
      c.Add("kind", "Kind", "explicit");
      c.AddNumber("m", "m", curve.m);
      // With k2 and k3 both zero the polynomial is a trinomial: m = 257 and k1 = 12 give t^257 +
      // t^12 + 1. Otherwise it has five terms, highest power first: m = 163 with k1, k2, k3 = 3,
      // 6, 7 gives t^163 + t^7 + t^6 + t^3 + 1.
      std::string poly = curve.k2 == 0 && curve.k3 == 0 ? "t^" + std::to_string(curve.m) + " + t^" + std::to_string(curve.k1) + " + 1"
                                                         : "t^" + std::to_string(curve.m) + " + t^" + std::to_string(curve.k3) +
                                                               " + t^" + std::to_string(curve.k2) + " + t^" +
                                                               std::to_string(curve.k1) + " + 1";
      // k1 = 0 marks a normal basis, which has no such polynomial, so the text built above is
      // dropped.
      c.Add("polynomial", "Polynomial", curve.k1 == 0 ? "none (normal basis)" : poly);
      c.AddNumber("a", "A", curve.a);
      // Field elements take m bits rounded up to whole octets: 163 gives 21 and 257 gives 33. Only
      // that part of the fixed-size buffers is printed.
      size_t octetsOfField = static_cast<size_t>((curve.m + 7) / 8);
      c.Add("b", "B (little-endian)", Hex(curve.b, octetsOfField, 0));
      // The order is little-endian, so its unused zeros are at the end and are trimmed from there,
      // down to one octet at the least.
      size_t orderLength = sizeof point.order;
      while (orderLength > 1 && point.order[orderLength - 1] == 0) --orderLength;
      c.Add("n", "Order (little-endian)", Hex(point.order, orderLength, 0));
      c.Add("basePoint", "Base point", Hex(point.point, octetsOfField, 0));
    } else {
      key.Add("curve", "Curve", "explicit, unreadable");
    }
  }
  // The box as the file holds it (wire form); the library's reads give its working form.
  uint8_t wire[SBOX_SIZE] = {};
  // The name is looked up by the working form in dke, while the octets printed are the first eight
  // of the wire form. The two must not be swapped.
  std::string boxName = BoxName(dke);
  // CarriedBox is the condition, so it has filled wire before Hex reads it.
  key.Add("dke", "Substitution box",
          CarriedBox(params, wire) ? Hex(wire, 8, 0) + "..." + (boxName.empty() ? "" : " (" + boxName + ")")
                                         : "none carried (DKE 1 applies)");
}

// doc gives the key decoded as DSTU 4145 and holder gives the bare bit string of the same key. The
// second is used only when the first fails, so a key of another algorithm still shows its bits and
// the reason.
template <class Document, class Holder>
void DescribeKeyValue(Document* doc, Holder* holder, Node& key) {
  uint8_t octets[PUBLIC_RECORD_SIZE] = {};
  uint32_t bits = 0;
  Ref<IDstu4145Params> params;
  uint32_t rc = doc->GetPublicKey(octets, &bits, params.out());
  if (rc != E_OK) {
    uint32_t n = 0;
    if (holder->GetPublicKey(nullptr, &n) == E_OK) {
      // n counts bits, so 1024 needs 128 octets. The spare one keeps the buffer from being empty
      // when n is 0, and the resize below removes it.
      std::vector<uint8_t> raw((n + 7) / 8 + 1);
      if (holder->GetPublicKey(raw.data(), &n) == E_OK) {
        raw.resize((n + 7) / 8);
        key.Add("key", "Key", Hex(raw));
      }
    }
    key.Add("error", "Parameters", "not a DSTU 4145 key: " + ResultText(rc));
    return;
  }
  // bits need not be a multiple of eight; 257 bits print as 33 octets of the record.
  key.Add("key", "Key", Hex(octets, (bits + 7) / 8));
  key.AddNumber("bits", "Key bits", bits);
  DescribeDstuParameters(params.get(), key);
}

template void DescribeKeyValue(ICertificateDocument*, ICertificate*, Node&);
template void DescribeKeyValue(ICertificationRequestDocument*, ICertificationRequest*, Node&);

namespace {

// The algorithm is added before the key is decoded, so it is shown even for a key that is not DSTU
// 4145.
void DescribePublicKey(ICertificateDocument* doc, ICertificate* cert, Node& out) {
  Node& key = out.AddGroup("publicKey", "Public key");
  Ref<IAlgorithmIdentifier> algorithm;
  if (cert->GetPublicKeyAlgorithm(algorithm.out()) == E_OK) DescribeAlgorithm(key, "algorithm", "Algorithm", algorithm.get());
  DescribeKeyValue(doc, cert, key);
}

}  // namespace

uint32_t DescribeCertificate(Session& s, IUnknown* document, Node* out) {
  // document must be the IUnknown view of an ICertificateDocument, as the kind's row in the table
  // ensures; the cast itself checks nothing.
  ICertificateDocument* doc = static_cast<ICertificateDocument*>(document);
  Ref<ICertificate> cert;
  uint32_t rc = doc->QueryInterface(IID_CERTIFICATE, cert.out_void());
  // The only failure reported to the caller. From here on, parts that cannot be read are shown
  // empty or left out and the result is still E_OK.
  if (rc != E_OK) return rc;
  uint32_t serialLength = 0;
  // The first call only asks for the length. If it stays 0, the second call is skipped and the
  // serial number is shown empty.
  cert->GetSerialNumber(nullptr, &serialLength, 0);
  std::vector<uint8_t> serial(serialLength);
  if (serialLength != 0) cert->GetSerialNumber(serial.data(), &serialLength, serialLength);
  out->Add("serialNumber", "Serial number", Hex(serial));
  Ref<IAlgorithmIdentifier> signature;
  if (cert->GetSignatureAlgorithm(signature.out()) == E_OK) {
    DescribeAlgorithm(*out, "signatureAlgorithm", "Signature algorithm", signature.get());
  }
  out->Add("issuer", "Issuer", NameInOrder(cert.get(), false));
  Time from = {}, to = {};
  cert->GetValidity(&from, &to);
  Node& validity = out->AddGroup("validity", "Validity");
  validity.Add("notBefore", "Not before", FormatTime(from));
  validity.Add("notAfter", "Not after", FormatTime(to));
  out->Add("subject", "Subject", NameInOrder(cert.get(), true));
  DescribePublicKey(doc, cert.get(), *out);
  DescribeExtensions(s, doc, *out);
  uint32_t bits = 0;
  // A null buffer asks for the length alone, in bits; the signature value itself is not shown.
  cert->GetSignature(nullptr, &bits);
  out->AddNumber("signatureBits", "Signature bits", bits);
  return E_OK;
}

}  // namespace qvxtool

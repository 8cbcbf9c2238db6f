// A certification request, field by field, through ICertificationRequestDocument and
// ICertificationRequest: the version and the attribute form as the encoding holds them, the
// subject in file order, the public key with its DSTU 4145 parameters, every attribute by name
// with its typed values (unknown ones as OID and hex), the signature algorithm.
#include <cstring>
#include <vector>

#include "der.h"
#include "inspect.h"
#include "names.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Writes a certification request as a tree of named lines, drawing on two sources. The encoded
// request info gives the version, the subject in file order and the attribute form; the interfaces
// give the key, the attributes and the signature algorithm, and the subject when the encoding does
// not. Each attribute value goes first to DescribeTypedValue, which picks a class by the
// registered type id, and is shown as hex when that returns false. Only the lack of the
// ICertificationRequest interface makes the whole description fail.
struct Entry {
  const char* oid;
  const char* name;
};

// The attribute types a request carries: the registered ones and those of PKCS #9 seen in
// requests of other PKIs.
const Entry kAttributeNames[] = {
    {"1.3.6.1.4.1.99999.1.1.2.1", "privateKeyIdentifier"},
    {"1.3.6.1.4.1.99999.1.1.2.2", "domainParameters"},
    {"1.3.6.1.4.1.99999.1.1.2.3", "bitMapB"},
    {"1.3.6.1.4.1.99999.1.1.2.4", "bitMap"},
    {"1.3.6.1.4.1.99999.1.1.2.5", "secondKeyIdentifier"},
    {"1.3.6.1.4.1.99999.1.1.2.6", "sBoxParameters"},
    {"1.3.6.1.4.1.99999.1.1.2.7", "certificateReference"},
    {"1.3.6.1.4.1.99999.1.1.2.8", "distributionPoints"},
    {"1.3.6.1.4.1.99999.1.1.2.9", "altNames"},
    {"1.3.6.1.4.1.99999.1.1.2.10", "keyUsagePeriod"},
    {"1.3.6.1.4.1.99999.1.1.2.11", "secondKeyUsagePeriod"},
    {"1.3.6.1.4.1.99999.1.1.2.12", "oid"},
    {"1.3.6.1.4.1.99999.1.1.2.13", "extKeyUsage"},
    {"1.3.6.1.4.1.99999.1.1.2.15", "directoryAttributes"},
    {"1.2.840.113549.1.9.2", "unstructuredName"},
    {"1.2.840.113549.1.9.7", "challengePassword"},
    {"1.2.840.113549.1.9.14", "extensionRequest"},
};

// Gives null for an OID outside the table, and DescribeAttributes passes that on to Described as
// it is.
const char* AttributeTypeName(const std::string& oid) {
  for (const Entry& e : kAttributeNames) {
    if (oid == e.oid) return e.name;
  }
  return nullptr;
}

// The whole encoding of value index of an attribute.
Bytes ValueBytes(Session& s, IAttributeDocument* a, int32_t index) {
  OwnedBlob blob(s.module());
  // A failed call and a blob without data both give an empty result. The octets are copied out, so
  // the result does not depend on the blob, which ends with this function.
  if (a->GetValueBlob(index, &blob.blob) != E_OK || blob.blob.data == nullptr) return Bytes();
  return Bytes(blob.blob.data, blob.blob.data + blob.blob.length);
}

// The content length of a value's outer TLV (the significant octets of a key identifier).
size_t ContentLength(const Bytes& raw) {
  der::Tlv t;
  // 0 stands for a value that does not parse as well as for empty content; the key identifier case
  // treats both alike.
  return der::Read(raw.data(), raw.size(), &t) ? t.length : 0;
}


// The typed value at index of a registered attribute into n; false when there is nothing
// typed to show (the caller shows the hex).
bool DescribeTypedValue(Session& s, IAttributeDocument* a, uint32_t id, int32_t index, const Bytes& raw, Node& n) {
  Ref<IUnknown> value;
  uint32_t rc = a->GetTypedValue(index, value.out_void());
  if (rc != E_OK) {
    // This line stays in the node although false is returned, so the caller's hex appears below
    // the error.
    n.Add("error", "Typed value", "does not decode as its registered type: " + ResultText(rc));
    return false;
  }
  IUnknown* v = value.get();
  // The type id alone decides which interface the pointer is cast to, with no check at run time.
  // Each case must therefore name the interface that the registered class of that attribute has.
  switch (id) {
    case ATTR_PRIVATE_KEY_ID:
    case ATTR_SECOND_KEY_ID: {
      uint8_t key[KEY_IDENTIFIER_SIZE] = {};
      if (static_cast<IKeyIdentifier*>(v)->GetKeyIdentifier(key) != E_OK) return false;
      size_t length = ContentLength(raw);
      // The interface fills a fixed-size buffer and does not tell how much of it counts, so the
      // length is taken from the DER: 20 content octets show the first 20. A length of 0, or one
      // beyond the buffer, shows the whole buffer.
      n.Add("keyIdentifier", "Key identifier", Hex(key, length == 0 || length > sizeof key ? sizeof key : length));
      return true;
    }
    case ATTR_BIT_MAP:
    case ATTR_BIT_MAP_B: {
      // Both map classes have the same two operations.
      uint8_t map[BIT_MAP_SIZE] = {};
      int32_t bits = 0;
      // A negative count has to be turned away before the cast to size_t below, which would make
      // it huge.
      if (static_cast<IBitMap608*>(v)->GetMap(map, &bits) != E_OK || bits < 0) return false;
      // Bits are rounded up to whole octets: 13 bits give (13 + 7) / 8 = 2 octets.
      n.Add("map", "Map", Hex(map, (static_cast<size_t>(bits) + 7) / 8));
      n.AddNumber("bits", "Bits", bits);
      return true;
    }
    case ATTR_CERTIFICATE_REFERENCE: DescribeCertificateReference(static_cast<ICertificateReference*>(v), n); return true;
    case ATTR_DISTRIBUTION_POINTS: DescribeDistributionPoints(s, static_cast<ICRLDistributionPoints*>(v), n); return true;
    case ATTR_ALT_NAMES: DescribeGeneralNames(s, static_cast<IGeneralNames*>(v), raw, n); return true;
    case ATTR_DIRECTORY_ATTRIBUTES: DescribeDirectoryAttributes(static_cast<ISubjectDirectoryAttributes*>(v), n); return true;
    case ATTR_KEY_USAGE_PERIOD:
    case ATTR_SECOND_KEY_USAGE_PERIOD: DescribePeriod(static_cast<IPrivateKeyUsagePeriod*>(v), n); return true;
    case ATTR_OID: {
      IOidValue* oid = static_cast<IOidValue*>(v);
      std::string text = OidTextOf([oid](char* out, uint32_t* len) { return oid->GetText(out, len); });
      n.Add("oid", "OID", Described(text, PurposeName(text)));
      return true;
    }
    case ATTR_EXT_KEY_USAGE: DescribePurposes(static_cast<IExtKeyUsage*>(v), n); return true;
    case ATTR_EXTENSION_REQUEST: {
      // The view gives the attribute's extension list the form DescribeExtensions takes. It lives
      // on the stack, so its address is good only for the calls in this block.
      ExtensionListView view{static_cast<IExtensions*>(v)};
      int32_t count = 0;
      view.GetExtensionCount(&count);
      if (count == 0) n.Add("extensions", "Extensions", "(none)");
      DescribeExtensions(s, &view, n);
      return true;
    }
    default:
      // A registered attribute without a case here is not an error; the caller shows its hex.
      return false;
  }
}

void DescribeAttributes(Session& s, ICertificationRequestDocument* doc, Node& out) {
  int32_t count = 0;
  doc->GetAttributeCount(&count);
  Node& list = out.AddList("attributes", "Attributes");
  if (count == 0) list.AddItem("(none)");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IAttributeDocument> a;
    // An attribute that cannot be fetched gets no item, so the list can be shorter than the count.
    if (doc->GetAttribute(i, a.out()) != E_OK) continue;
    std::string oid = OidTextOf([&](char* o, uint32_t* len) { return a->GetType(o, len); });
    int32_t values = 0;
    a->GetValueCount(&values);
    Node& item = list.AddItem(Described(oid, AttributeTypeName(oid)));
    item.Add("oid", "OID", oid);
    uint32_t id = 0;
    bool registered = a->GetTypeId(&id) == E_OK;
    for (int32_t v = 0; v < values; ++v) {
      // A single value is written straight into the attribute's item. Several get a group each,
      // numbered from 1: two values give "value1" and "value2".
      Node& target = values == 1 ? item : item.AddGroup("value" + std::to_string(v + 1), "Value " + std::to_string(v + 1));
      Bytes raw = ValueBytes(s, a.get(), v);
      // The type id is used only when GetTypeId succeeded; the short circuit keeps an unregistered
      // attribute from reaching the casts.
      if (!registered || !DescribeTypedValue(s, a.get(), id, v, raw, target)) target.Add("value", "Value", Hex(raw));
    }
    // Also added for an attribute with no values, which would otherwise show only its OID.
    if (values != 1) item.AddNumber("values", "Values", values);
  }
}

void DescribePublicKey(ICertificationRequestDocument* doc, ICertificationRequest* request, Node& out) {
  Node& key = out.AddGroup("publicKey", "Public key");
  Ref<IAlgorithmIdentifier> algorithm;
  if (request->GetPublicKeyAlgorithm(algorithm.out()) == E_OK) {
    std::string oid = AlgorithmOidText(algorithm.get());
    key.Add("algorithm", "Algorithm", Described(oid, AlgorithmName(oid)));
  }
  // The key value is described even when the algorithm above could not be read.
  DescribeKeyValue(doc, request, key);
}

}  // namespace

uint32_t DescribeCertificationRequest(Session& s, IUnknown* document, Node* out) {
  ICertificationRequestDocument* doc = static_cast<ICertificationRequestDocument*>(document);
  Ref<ICertificationRequest> request;
  uint32_t rc = doc->QueryInterface(IID_CERTIFICATION_REQUEST, request.out_void());
  if (rc != E_OK) return rc;

  // The version, the subject in its own order and the attribute form come from the encoding
  // of certificationRequestInfo { version, subject, subjectPKInfo, attributes }.
  Bytes info;
  uint32_t n = 0;
  if (request->EncodeTbs(nullptr, &n) == E_OK) {
    info.resize(n);
    // The second length must equal the first. On a mismatch the buffer is emptied, so that a
    // partly filled encoding is not parsed.
    if (request->EncodeTbs(info.data(), &n) != E_OK || n != info.size()) info.clear();
  }
  der::Tlv top;
  std::vector<der::Tlv> fields;
  // It is all four fields or none. With none, the version and attribute form lines are left out
  // and the subject comes from the interface.
  if (!der::Read(info.data(), info.size(), &top) || !der::Children(top, &fields) || fields.size() != 4) fields.clear();
  if (!fields.empty() && fields[0].tag == 0x02 && fields[0].length == 1) {
    // The encoded number is one below the version's name, so an INTEGER of 0 is shown as version
    // 1.
    out->AddNumber("version", "Version", fields[0].content()[0] + 1);
  }
  std::string subject;
  // The encoding comes first because it keeps the order of the name's parts as in the file;
  // GetSubject is the fallback.
  if (fields.size() > 1 && DistinguishedNameText(fields[1].start, fields[1].size(), &subject)) {
    out->Add("subject", "Subject", subject);
  } else {
    int32_t length = 0;
    if (doc->GetSubject(nullptr, &length) == E_OK && length > 0) {
      std::vector<char16_t> text(static_cast<size_t>(length) + 1, 0);
      if (doc->GetSubject(text.data(), &length) == E_OK) out->Add("subject", "Subject", Utf8(text.data()));
    }
  }
  DescribePublicKey(doc, request.get(), *out);
  if (fields.size() == 4) {
    der::Tlv inner;
    // The explicit form is known by a single SET (tag 31) that fills the [0] field completely, for
    // instance an inner TLV of 40 octets in a field of length 40. In the implicit form the
    // attributes follow directly, each starting with tag 30. An empty field counts as implicit.
    bool explicitForm = fields[3].length > 0 && der::Read(fields[3].content(), fields[3].length, &inner) &&
                        inner.tag == 0x31 && inner.size() == fields[3].length;
    out->Add("attributeForm", "Attribute form", explicitForm ? "[0] EXPLICIT SET" : "[0] IMPLICIT (RFC 2986)");
  }
  DescribeAttributes(s, doc, *out);
  Ref<IAlgorithmIdentifier> signature;
  if (request->GetSignatureAlgorithm(signature.out()) == E_OK) {
    std::string oid = AlgorithmOidText(signature.get());
    out->Add("signatureAlgorithm", "Signature algorithm", Described(oid, AlgorithmName(oid)));
  }
  uint32_t bits = 0;
  // With a null buffer only the length in bits is asked for; the signature itself is not fetched.
  request->GetSignature(nullptr, &bits);
  out->AddNumber("signatureBits", "Signature bits", bits);
  return E_OK;
}

}  // namespace qvxtool

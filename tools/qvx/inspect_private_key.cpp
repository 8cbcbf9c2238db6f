// A private key through IPrivateKeyDocument and its embedded IPrivateKeyInfo: the algorithm
// with its DSTU 4145 parameters, the key's length, and the attributes by name with their
// values. The key octets never enter qvx: their length is measured, they are not read.
#include <string>
#include <vector>

#include "der.h"
#include "inspect.h"
#include "names.h"
#include "quorvex/private_key.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The registered attributes a private key carries.
const char* KeyAttributeName(const std::string& oid) {
  static const struct {
    const char* oid;
    const char* name;
  } kNames[] = {
      {"1.3.6.1.4.1.99999.1.1.2.1", "private key identifier"},
      {"1.3.6.1.4.1.99999.1.1.2.2", "domain parameters"},
      {"1.3.6.1.4.1.99999.1.1.2.3", "bit map (B)"},
      {"1.3.6.1.4.1.99999.1.1.2.5", "second key identifier"},
      {"1.3.6.1.4.1.99999.1.1.2.6", "substitution box parameters"},
  };
  for (const auto& row : kNames) {
    if (oid == row.oid) return row.name;
  }
  return nullptr;
}

// The whole TLV of an attribute's value.
Bytes ValueTlv(Session& s, IAttributeDocument* a, int32_t index) {
  OwnedBlob blob(s.module());
  if (a->GetValueBlob(index, &blob.blob) != E_OK || blob.blob.data == nullptr) return Bytes();
  return Bytes(blob.blob.data, blob.blob.data + blob.blob.length);
}

// The DSTU 4145 parameters of the key's algorithm, read without the key exchange (which would
// copy the key octets out).
uint32_t ParametersOf(Session& s, IAlgorithmIdentifier* algorithm, Ref<IDstu4145Params>* out) {
  Ref<IElement> prototype;
  uint32_t rc = s.Create(KEY_DSTU4145_PARAMS, IID_ELEMENT, &prototype);
  CreatorFn creator = nullptr;
  if (rc == E_OK) rc = prototype->GetCreator(&creator);
  return rc != E_OK ? rc : algorithm->GetParametersAs(creator, 0, IID_DSTU4145_PARAMS, out->out_void());
}

void DescribeKey(Session& s, IPrivateKeyInfo* info, Node& out) {
  Node& key = out.AddGroup("privateKey", "Private key");
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = info->GetPrivateKeyAlgorithm(algorithm.out());
  std::string oid;
  if (rc == E_OK) oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
  key.Add("algorithm", "Algorithm", oid.empty() ? "(unset)" : Described(oid, AlgorithmName(oid)));
  uint32_t octets = 0;
  if (info->GetPrivateKeyOctets(nullptr, &octets) == E_OK) {
    key.AddNumber("octets", "Key octets", octets);
    key.AddNumber("bits", "Key bits", 8LL * octets);
    if (octets > PRIVATE_KEY_SIZE) key.Add("note", "Note", "longer than the 76-octet key record");
  }
  key.Add("key", "Key", "not shown");
  if (oid.empty()) return;
  Ref<IDstu4145Params> params;
  rc = ParametersOf(s, algorithm.get(), &params);
  if (rc == E_NOT_FOUND) {
    key.Add("parameters", "Parameters", "none");
  } else if (rc != E_OK) {
    key.Add("parameters", "Parameters", "not DSTU 4145 parameters: " + ResultText(rc));
  } else {
    DescribeDstuParameters(params.get(), key);
  }
}

// A registered attribute's typed value where qvx knows its class; the value's DER otherwise.
void DescribeValue(Session& s, IAttributeDocument* a, int32_t index, uint32_t id, Node& item) {
  if (id == ATTR_PRIVATE_KEY_ID || id == ATTR_SECOND_KEY_ID) {
    // The identifier as the file holds it: the interface's 32 octets do not tell its length.
    Bytes raw = ValueTlv(s, a, index);
    der::Tlv value;
    if (der::Read(raw.data(), raw.size(), &value) && value.tag == 0x04 && value.size() == raw.size()) {
      item.Add("keyIdentifier", "Key identifier", Hex(value.content(), value.length));
      return;
    }
  } else if (id == ATTR_BIT_MAP_B) {
    Ref<IBitMap608B> map;
    if (a->GetTypedValue(index, map.out_void()) == E_OK) {
      uint8_t bits[BIT_MAP_SIZE] = {};
      int32_t count = 0;
      if (map->GetMap(bits, &count) == E_OK) {
        item.Add("map", "Map", Hex(bits, static_cast<size_t>(count + 7) / 8));
        item.AddNumber("bits", "Bits", count);
        return;
      }
    }
  }
  Bytes raw = ValueTlv(s, a, index);
  item.Add("value", "Value (DER)", raw.empty() ? "(unreadable)" : Hex(raw));
}

void DescribeAttributes(Session& s, IPrivateKeyDocument* doc, Node& out) {
  int32_t count = 0;
  if (doc->GetAttributeCount(&count) != E_OK) return;
  if (count == 0) {
    out.Add("attributes", "Attributes", "none");
    return;
  }
  Node& list = out.AddList("attributes", "Attributes");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IAttributeDocument> a;
    if (doc->GetAttribute(i, a.out()) != E_OK) continue;
    std::string oid = OidTextOf([&](char* o, uint32_t* n) { return a->GetType(o, n); });
    Node& item = list.AddItem();
    const char* name = KeyAttributeName(oid);
    item.Add("name", "Attribute", name != nullptr ? name : "unknown");
    item.Add("oid", "OID", oid);
    int32_t values = 0;
    a->GetValueCount(&values);
    uint32_t id = 0;
    if (a->GetTypeId(&id) != E_OK) id = 0;
    if (values != 1) item.AddNumber("values", "Values", values);
    for (int32_t v = 0; v < values; ++v) DescribeValue(s, a.get(), v, id, item);
  }
}

}  // namespace

uint32_t DescribePrivateKey(Session& s, IUnknown* document, Node* out) {
  IPrivateKeyDocument* doc = static_cast<IPrivateKeyDocument*>(document);
  Ref<IPrivateKeyInfo> info;
  uint32_t rc = doc->QueryInterface(IID_PRIVATE_KEY_INFO, info.out_void());
  if (rc != E_OK) return rc;
  DescribeKey(s, info.get(), *out);
  DescribeAttributes(s, doc, *out);
  return E_OK;
}

}  // namespace qvxtool

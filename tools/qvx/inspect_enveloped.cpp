// An enveloped message through IEnvelopedMessage and IEnvelopedData: the content type, the
// content algorithm with its parameters, each recipient entry (originator, ukm, key-encryption
// algorithm, the encrypted keys with their recipients) and the encrypted content's length; and a
// protected key container read from its DER: algorithm and parameters, never the key.
#include <cstdio>
#include <cstring>
#include <vector>

#include "der.h"
#include "enveloped_tool.h"
#include "names.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {


namespace {

// Fills a tree of named lines from an enveloped message or from a protected key container, and
// hands out the DocumentKind values through which the tool reaches both. For a message, the
// wrapper document yields the message object, that yields its data interface, and the content
// type, content algorithm and recipients are written in that order. An algorithm's OID comes from
// its interface, while its parameters are read by encoding the object and walking the DER. Failing
// to reach the message, its data or a recipient returns a result code; lines already written stay
// in the tree.
const struct {
  const char* oid;
  const char* name;
} kNames[] = {
    {"1.2.840.113549.1.7.1", "data"},
    {"1.2.804.2.1.1.1.1.1.1.3", "GOST 28147-89 in CFB"},
    {"1.2.804.2.1.1.1.1.1.1.5", "GOST 28147-89 key wrap"},
    {"1.2.804.2.1.1.1.1.3.4", "DSTU 4145 cofactor key agreement"},
    {"1.3.6.1.4.1.99999.1.1.1.2", "host key wrap / password protection"},
    {"1.3.6.1.4.1.99999.1.1.1.3", "host content encryption"},
    {"1.2.804.2.1.1.1.1.3.1.1", "DSTU 4145 (polynomial basis)"},
    {"1.2.804.2.1.1.1.1.3.1.2", "DSTU 4145 (optimal normal basis)"},
};

// The table above is searched first, so its wording wins over AlgorithmName for an OID that both
// know.
std::string Named(const std::string& oid) {
  for (const auto& row : kNames) {
    if (oid == row.oid) return Described(oid, row.name);
  }
  return Described(oid, AlgorithmName(oid));
}

// Encodes in two calls, the first with a null buffer to learn the length. A null object, one
// without IElement and an empty encoding all give false, so the caller needs no null check of its
// own.
bool EncodingOf(IUnknown* object, Bytes* out) {
  Ref<IElement> element;
  if (object == nullptr || object->QueryInterface(IID_ELEMENT, element.out_void()) != E_OK) return false;
  uint32_t length = 0;
  if (element->Encode(nullptr, &length) != E_OK || length == 0) return false;
  out->resize(length);
  // A second length above the buffer's size is refused; the resize below would otherwise append
  // zero octets that Encode never wrote. A smaller one trims the buffer to what was written.
  if (element->Encode(out->data(), &length) != E_OK || length > out->size()) return false;
  out->resize(length);
  return true;
}

// The parameters of an AlgorithmIdentifier's DER: initialisation values and boxes are shown by
// what they are, a nested algorithm by its name, anything else by its length.
void DescribeParameters(const uint8_t* data, size_t size, Node& out) {
  der::Tlv algorithm;
  std::vector<der::Tlv> parts;
  // The first child is the algorithm's OID and the second, if there is one, its parameters. DER
  // that does not parse this far adds no line at all.
  if (!der::Read(data, size, &algorithm) || !der::Children(algorithm, &parts) || parts.empty()) return;
  if (parts.size() < 2) {
    out.Add("parameters", "Parameters", "none");
    return;
  }
  const der::Tlv& p = parts[1];
  if (p.tag == 0x05) {
    out.Add("parameters", "Parameters", "NULL");
    return;
  }
  std::vector<der::Tlv> items;
  // Parameters that are not a SEQUENCE, or whose members do not parse, are only measured. The
  // figure is that of the whole TLV, header included: an OCTET STRING with 8 octets of content
  // counts as 10.
  if (p.tag != 0x30 || !der::Children(p, &items)) {
    out.AddNumber("parametersOctets", "Parameter octets", static_cast<long long>(p.size()));
    return;
  }
  int octetStrings = 0;
  for (const der::Tlv& item : items) {
    // The wrap algorithm may stand here as a bare OID or, in the next branch, as the first member
    // of a nested SEQUENCE. Both end up under the same "wrapAlgorithm" key.
    if (item.tag == 0x06) {
      std::string oid;
      if (der::OidText(item.content(), item.length, &oid)) out.Add("wrapAlgorithm", "Key wrap", Named(oid));
    } else if (item.tag == 0x30) {
      std::vector<der::Tlv> inner;
      std::string oid;
      if (der::Children(item, &inner) && !inner.empty() && inner[0].tag == 0x06 &&
          der::OidText(inner[0].content(), inner[0].length, &oid)) {
        out.Add("wrapAlgorithm", "Key wrap", Named(oid));
      }
    } else if (item.tag == 0x04) {
      // Counts every OCTET STRING, also those recognised by length below, so the number in a
      // "Value" label is the position among the octet strings. An 8-octet string followed by a
      // 5-octet one gives "iv" and then "value2".
      ++octetStrings;
      // Length alone tells the octet strings apart, whatever the algorithm is: 8 is taken as an
      // IV, 64 as a box and 4 as a check value. A new parameter with one of these lengths would be
      // shown under that label.
      if (item.length == 8) {
        out.Add("iv", "IV", Hex(item.content(), item.length));
      } else if (item.length == 64) {
        out.Add("box", "Substitution box", "64 octets (dke)");
      } else if (item.length == 4) {
        out.AddNumber("checkValueOctets", "Check value octets", 4);
      } else {
        out.Add("value" + std::to_string(octetStrings), "Value " + std::to_string(octetStrings),
                item.length == 0 ? std::string("empty") : Hex(item.content(), item.length));
      }
    }
  }
}

void DescribeAlgorithm(IAlgorithmIdentifier* algorithm, Node& out) {
  std::string oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
  out.Add("algorithm", "Algorithm", oid.empty() ? "(unset)" : Named(oid));
  Bytes encoding;
  // Parameters are an extra: if the object cannot be encoded, the algorithm line above still
  // stands.
  if (EncodingOf(algorithm, &encoding)) DescribeParameters(encoding.data(), encoding.size(), out);
}

// A serial number as the certificate shows it: the INTEGER's own octets.
std::string SerialText(IIssuerAndSerialNumber* id) {
  uint32_t n = 0;
  // The first call only asks for the length. An empty serial is reported like a failed call, which
  // also keeps the trimming below from working on no octets.
  if (id->GetSerialNumber(nullptr, &n, 0) != E_OK || n == 0) return "(unreadable)";
  std::vector<uint8_t> serial(n);
  if (id->GetSerialNumber(serial.data(), &n, n) != E_OK) return "(unreadable)";
  size_t first = 0;
  // Drops leading octets that only repeat the sign and keeps at least one. 00 00 8F 01 becomes 00
  // 8F 01: the first 00 is followed by an octet below 80 and goes, the second must stay or the
  // number would turn negative.
  while (first + 1 < n && ((serial[first] == 0 && serial[first + 1] < 0x80) ||
                           (serial[first] == 0xFF && serial[first + 1] >= 0x80))) {
    ++first;
  }
  return Hex(serial.data() + first, n - first);
}

void DescribeIdentity(IIssuerAndSerialNumber* id, Node& out) {
  int32_t length = 0;
  std::string issuer = "(unreadable)";
  if (id->GetIssuer(nullptr, &length) == E_OK && length > 0) {
    // The length counts UTF-16 units, not octets. The extra zeroed unit ends the text even where
    // the returned length leaves out the terminator, since Utf8 gets only a pointer.
    std::vector<char16_t> text(static_cast<size_t>(length) + 1, 0);
    if (id->GetIssuer(text.data(), &length) == E_OK) issuer = Utf8(text.data());
  }
  out.Add("issuer", "Issuer", issuer);
  out.Add("serial", "Serial", SerialText(id));
}

// Writes one key-agreement entry: the originator in whichever of its three forms applies, the UKM,
// the key-encryption algorithm and the wrapped keys. It returns nothing, so a part that cannot be
// read costs its own lines and the rest is still shown.
void DescribeRecipient(IKeyAgreeRecipientInfo* entry, Node& out) {
  Node& originator = out.AddGroup("originator", "Originator");
  // No result code is tested here; a value that matches none of the three forms is shown as
  // "unknown".
  int32_t form = -1;
  entry->GetOriginatorForm(&form);
  if (form == ORIGINATOR_ISSUER_AND_SERIAL_NUMBER) {
    originator.Add("form", "Form", "issuer and serial number");
    Ref<IIssuerAndSerialNumber> id;
    if (entry->GetOriginator(id.out()) == E_OK) DescribeIdentity(id.get(), originator);
  } else if (form == ORIGINATOR_KEY_IDENTIFIER) {
    originator.Add("form", "Form", "subject key identifier");
    uint32_t n = 0;
    if (entry->GetOriginatorKeyIdentifier(nullptr, &n) == E_OK) {
      std::vector<uint8_t> id(n);
      if (entry->GetOriginatorKeyIdentifier(id.data(), &n) == E_OK) originator.Add("keyId", "Key identifier", Hex(id));
    }
  } else if (form == ORIGINATOR_PUBLIC_KEY) {
    originator.Add("form", "Form", "originator key");
    Ref<IOriginatorPublicKey> key;
    if (entry->GetOriginatorKey(key.out()) == E_OK) {
      Ref<IAlgorithmIdentifier> algorithm;
      if (key->GetAlgorithm(algorithm.out()) == E_OK) {
        std::string oid = OidTextOf([&](char* o, uint32_t* n) { return algorithm->GetAlgorithm(o, n); });
        originator.Add("algorithm", "Algorithm", Named(oid));
      }
      uint32_t bits = 0;
      if (key->GetPublicKey(nullptr, &bits) == E_OK) {
        // The key's length is given in bits and rounded up to whole octets: 257 bits need (257 +
        // 7) / 8 = 33 octets.
        std::vector<uint8_t> point((bits + 7) / 8);
        if (key->GetPublicKey(point.data(), &bits) == E_OK) {
          originator.AddNumber("bits", "Key bits", bits);
          originator.Add("publicKey", "Public key", Hex(point));
        }
      }
    }
  } else {
    originator.Add("form", "Form", "unknown");
  }
  uint32_t n = 0;
  // The UKM is optional, and a failing length query is taken as its absence. That keeps "none"
  // apart from a UKM that is there with no octets, which is shown as "empty".
  if (entry->GetUkm(nullptr, &n) == E_OK) {
    std::vector<uint8_t> ukm(n);
    if (entry->GetUkm(ukm.data(), &n) == E_OK) out.Add("ukm", "UKM", n == 0 ? std::string("empty") : Hex(ukm));
  } else {
    out.Add("ukm", "UKM", "none");
  }
  Ref<IAlgorithmIdentifier> algorithm;
  if (entry->GetKeyEncryptionAlgorithm(algorithm.out()) == E_OK) {
    DescribeAlgorithm(algorithm.get(), out.AddGroup("keyEncryption", "Key encryption"));
  }
  int32_t count = 0;
  // The count stays 0 if this call fails without setting it, and the list below is then added with
  // no items.
  entry->GetRecipientEncryptedKeyCount(&count);
  Node& keys = out.AddList("keys", "Encrypted keys");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IRecipientEncryptedKey> key;
    // A key that cannot be fetched is passed over, so the list can be shorter than the count and
    // an item's position need not equal its index.
    if (entry->GetRecipientEncryptedKeyAt(i, key.out()) != E_OK) continue;
    Node& item = keys.AddItem();
    Ref<IIssuerAndSerialNumber> id;
    if (key->GetRecipientId(id.out()) == E_OK) DescribeIdentity(id.get(), item);
    uint32_t length = 0;
    // Only the length is asked for, with a null buffer; the wrapped key's octets are not fetched.
    if (key->GetEncryptedKey(nullptr, &length) == E_OK) item.AddNumber("octets", "Wrapped key octets", length);
  }
}

// Ties ContentMessage to the key and interface id of this message type; they have to match the
// IEnvelopedMessage pointer being filled.
uint32_t MessageOf(IUnknown* document, Ref<IEnvelopedMessage>* out) {
  return ContentMessage(document, KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, out);
}

// The message reference lasts only for this call, and the caller gets just the result code. The
// content type OID is handed over as well, to go with the key and the interface id.
uint32_t SetMessageEncoded(IUnknown* document, const Blob* blob) {
  Ref<IEnvelopedMessage> message;
  return DecodeWrappedMessage(document, blob, kEnvelopedDataOid, KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, &message);
}

uint32_t GetMessageEncoded(IUnknown* document, Blob* out) {
  return EncodeWrappedMessage<IEnvelopedMessage>(document, KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, out);
}

}  // namespace

// The document made for this kind is the content-info wrapper, not the message itself. That is why
// the three functions listed here reach the message through the wrapper instead of casting the
// document to it.
DocumentKind EnvelopedMessageKind() {
  return DocumentKind{"enveloped message", KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT,
                      DescribeEnvelopedMessage, GetMessageEncoded, SetMessageEncoded, nullptr};
}

// DescribeProtectedKey casts its document straight to IProtectedKeyContainer, so the template
// argument and the interface id given here must stay that type.
DocumentKind ProtectedKeyKind() {
  return UnsignedFamily<IProtectedKeyContainer>("protected key container", KEY_PROTECTED_KEY_CONTAINER,
                                                IID_PROTECTED_KEY_CONTAINER, DescribeProtectedKey);
}

uint32_t DescribeEnvelopedMessage(Session&, IUnknown* document, Node* out) {
  Ref<IEnvelopedMessage> message;
  uint32_t rc = MessageOf(document, &message);
  if (rc != E_OK) return rc;
  Ref<IEnvelopedData> data;
  rc = message->QueryInterface(IID_ENVELOPED_DATA, data.out_void());
  if (rc != E_OK) return rc;
  std::string type = OidTextOf([&](char* o, uint32_t* n) { return data->GetContentType(o, n); });
  out->Add("contentType", "Content type", Named(type));
  Ref<IAlgorithmIdentifier> algorithm;
  if (data->GetContentEncryptionAlgorithm(algorithm.out()) == E_OK) {
    DescribeAlgorithm(algorithm.get(), out->AddGroup("contentEncryption", "Content encryption"));
  }
  int32_t present = 0;
  data->IsEncryptedContentPresent(&present);
  uint32_t length = 0;
  data->GetEncryptedContent(nullptr, &length);
  // Presence is decided by the flag and not by the length, so attached content with no octets
  // shows as 0 octets and is not mistaken for detached content.
  if (present) {
    out->AddNumber("encryptedContentOctets", "Encrypted content octets", length);
  } else {
    out->Add("encryptedContent", "Encrypted content", "detached (travels apart)");
  }
  int32_t count = 0;
  rc = data->GetRecipientCount(&count);
  if (rc != E_OK) return rc;
  Node& recipients = out->AddList("recipients", "Recipients");
  for (int32_t i = 0; i < count; ++i) {
    Ref<IKeyAgreeRecipientInfo> entry;
    rc = data->GetRecipient(i, entry.out());
    // A recipient that cannot be fetched ends the whole description, unlike an encrypted key
    // inside an entry, which is skipped.
    if (rc != E_OK) return rc;
    DescribeRecipient(entry.get(), recipients.AddItem());
  }
  return E_OK;
}

uint32_t DescribeProtectedKey(Session& s, IUnknown* document, Node* out) {
  OwnedBlob blob(s.module());
  uint32_t rc = static_cast<IProtectedKeyContainer*>(document)->GetEncoded(&blob.blob);
  if (rc != E_OK) return rc;
  der::Tlv outer;
  std::vector<der::Tlv> parts, algorithmParts;
  // The container must be a pair: an algorithm identifier and the encrypted key. Another number of
  // members, or an identifier without an OID position, is a bad value, and nothing has been
  // written to the tree by then.
  if (!der::Read(blob.blob.data, blob.blob.length, &outer) || !der::Children(outer, &parts) || parts.size() != 2 ||
      !der::Children(parts[0], &algorithmParts) || algorithmParts.empty()) {
    return E_BAD_VALUE;
  }
  Node& protection = out->AddGroup("protection", "Protection");
  std::string oid;
  der::OidText(algorithmParts[0].content(), algorithmParts[0].length, &oid);
  protection.Add("algorithm", "Algorithm", Named(oid));
  std::vector<der::Tlv> values;
  // Parameters are shown only when they hold exactly two values; with another shape the group
  // keeps just its algorithm line.
  if (algorithmParts.size() == 2 && der::Children(algorithmParts[1], &values) && values.size() == 2) {
    protection.AddNumber("checkValueOctets", "Check value octets", static_cast<long long>(values[0].length));
    const der::Tlv& second = values[1];
    // In a seven-octet second value the first octet counts thousands of iterations: 0A gives 10 *
    // 1000 = 10000. The salt line shows all seven octets, that one included.
    if (second.length == 7) {
      protection.AddNumber("iterations", "Iterations", 1000LL * second.content()[0]);
      protection.Add("salt", "Salt", Hex(second.content(), 7));
    } else {
      protection.AddNumber("valueOctets", "Second value octets", static_cast<long long>(second.length));
    }
  }
  // This is the content length of the second member, without its tag and length octets; the
  // encrypted octets themselves are not written out.
  out->AddNumber("encryptedOctets", "Encrypted key octets", static_cast<long long>(parts[1].length));
  out->Add("key", "Key", "not shown (encrypted)");
  return E_OK;
}

}  // namespace qvxtool

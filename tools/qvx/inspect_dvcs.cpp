// Validation-service requests and responses (RFC 3029), through IDVCSRequestDocument,
// IDVCSResponseDocument and the structures they hand out.
#include <vector>

#include "inspect.h"
#include "names.h"
#include "quorvex/status.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Turns validation-service requests and responses into labelled nodes of the output tree. A
// request and a certificate-information response both carry request information, so
// DescribeInformation handles service, time and extensions for the two. Extension lists are packed
// back into DER and decoded as one IExtensions, which lets the shared DescribeExtensions print
// them. A response is first split on IsErrorNotice, and the error branch returns before any
// certificate information is asked for. Failure to get a main structure is returned to the caller,
// while an optional field that cannot be read is left out.
const char* ServiceName(int32_t service) {
  switch (service) {
    case DVCS_SERVICE_CPD: return "cpd (certification of possession of data)";
    case DVCS_SERVICE_VSD: return "vsd (validation of digitally signed document)";
    case DVCS_SERVICE_VPKC: return "vpkc (validation of public key certificates)";
    case DVCS_SERVICE_CCPD: return "ccpd (certification of claim of possession of data)";
    default: return "unknown service";
  }
}

// The status is shown even when it is zero; the failure line appears when at least one flag is
// set.
void AddStatus(Node& out, int32_t status, uint32_t flags) {
  out.Add("status", "Status", std::to_string(status) + " (" + PkiStatusName(status) + ")");
  if (flags != 0) out.Add("failInfo", "Failure", PkiFailureText(flags));
}

// A general name as its kind and text (the forms the library reads).
std::string GeneralNameOf(IGeneralName* name) {
  static const char* const kKinds[] = {"otherName", "email", "DNS", "URI", "national 1", "national 2"};
  // Starts outside the table, and the range check below sends any kind other than 0 to 5 to the
  // plain label "name". Kind 2, for instance, gives "DNS: " and the text.
  int32_t kind = -1;
  std::vector<char16_t> text(4096, 0);
  if (name->GetName(&kind, text.data()) != E_OK) return "(unreadable)";
  const char* label = kind >= 0 && kind < 6 ? kKinds[kind] : "name";
  return std::string(label) + ": " + Utf8(text.data());
}

// The extensions of a list as an Extensions value holding the same items, which
// DescribeExtensions reads: the items' encodings inside one SEQUENCE, decoded afresh.
template <class Item, class Owner>
uint32_t ExtensionsOf(Session& s, Owner* owner, Ref<IExtensions>* out) {
  int32_t count = 0;
  uint32_t rc = owner->GetExtensionCount(&count);
  if (rc != E_OK) return rc;
  Bytes content;
  // Gathers the encodings back to back in list order. One item that cannot be fetched or encoded
  // abandons the whole list, so a partial set is never passed on as complete.
  for (int32_t i = 0; i < count; ++i) {
    Ref<Item> extension;
    Ref<IElement> element;
    rc = owner->GetExtension(i, extension.out());
    if (rc == E_OK) rc = extension->QueryInterface(IID_ELEMENT, element.out_void());
    uint32_t n = 0;
    if (rc == E_OK) rc = element->Encode(nullptr, &n);
    if (rc != E_OK) return rc;
    // The old size is where this item starts: the buffer grows by the measured length and the
    // second Encode call writes into that new tail.
    size_t at = content.size();
    content.resize(at + n);
    rc = element->Encode(content.data() + at, &n);
    if (rc != E_OK) return rc;
  }
  // Builds the SEQUENCE header, tag 0x30 and then the DER length. With no items the result is the
  // two octets 30 00.
  Bytes der{0x30};
  size_t length = content.size();
  if (length < 0x80) {
    der.push_back(static_cast<uint8_t>(length));
  } else {
    // Long form: a first octet of 0x80 plus the number of length octets, then the length with its
    // high octet first, hence the insertion at the front. For 300 octets of content (0x12C) the
    // loop yields 2C, then 01 2C, and the header becomes 30 82 01 2C.
    Bytes octets;
    for (size_t l = length; l != 0; l >>= 8) octets.insert(octets.begin(), static_cast<uint8_t>(l));
    der.push_back(static_cast<uint8_t>(0x80 | octets.size()));
    der.insert(der.end(), octets.begin(), octets.end());
  }
  der.insert(der.end(), content.begin(), content.end());
  Ref<IExtensions> list;
  Ref<IElement> element;
  rc = s.Create(KEY_EXTENSIONS, IID_EXTENSIONS, &list);
  if (rc == E_OK) rc = list->QueryInterface(IID_ELEMENT, element.out_void());
  uint32_t consumed = 0;
  if (rc == E_OK) rc = element->Decode(der.data(), static_cast<uint32_t>(der.size()), &consumed);
  // The caller's reference is set after a successful decode, so it stays as it was on any error.
  if (rc == E_OK) *out = std::move(list);
  return rc;
}

// Item must be named by the caller, since it is the type the owner's GetExtension hands out; Owner
// is deduced. If the list cannot be rebuilt, nothing is added and the rest of the description goes
// on. The view is given a raw pointer, so the Ref is declared before it and outlives it.
template <class Item, class Owner>
void AddExtensions(Session& s, Owner* owner, Node& out) {
  Ref<IExtensions> list;
  if (ExtensionsOf<Item>(s, owner, &list) != E_OK) return;
  ExtensionListView view{list.get()};
  DescribeExtensions(s, &view, out);
}

// The request information: service, time and extensions.
void DescribeInformation(Session& s, IDVCSRequestInformation* information, Node& out) {
  int32_t service = 0;
  if (information->GetService(&service) == E_OK) {
    out.Add("service", "Service", std::to_string(service) + " (" + ServiceName(service) + ")");
  }
  Time t = {};
  if (information->GetRequestTime(&t) == E_OK) out.Add("requestTime", "Request time", FormatTime(t));
  AddExtensions<IExtension>(s, information, out);
}

}  // namespace

// Both lookups come before the first node is added, so an error return leaves the output
// untouched. The message and the transaction identifier are optional and their absence still gives
// E_OK.
uint32_t DescribeDvcsRequest(Session& s, IUnknown* document, Node* out) {
  IDVCSRequestDocument* doc = static_cast<IDVCSRequestDocument*>(document);
  Ref<IDVCSRequest> request;
  uint32_t rc = doc->QueryInterface(IID_DVCS_REQUEST, request.out_void());
  if (rc != E_OK) return rc;
  Ref<IDVCSRequestInformation> information;
  rc = request->GetRequestInformation(information.out());
  if (rc != E_OK) return rc;
  DescribeInformation(s, information.get(), *out);
  OwnedBlob message(s.module());
  if (doc->GetMessage(&message.blob) == E_OK) {
    out->AddNumber("messageOctets", "Message octets", message.blob.length);
    // The hex is cut at 64 octets and marked with dots, while the count above gives the full
    // length: 100 octets show 64 and "...", exactly 64 show no dots.
    size_t shown = message.blob.length < 64 ? message.blob.length : 64;
    out->Add("message", "Message", Hex(message.blob.data, shown) + (shown < message.blob.length ? "..." : ""));
  }
  Ref<IGeneralName> transaction;
  if (request->GetTransactionIdentifier(transaction.out()) == E_OK) {
    out->Add("transactionIdentifier", "Transaction", GeneralNameOf(transaction.get()));
  }
  return E_OK;
}

uint32_t DescribeDvcsResponse(Session& s, IUnknown* document, Node* out) {
  IDVCSResponseDocument* doc = static_cast<IDVCSResponseDocument*>(document);
  Ref<IDVCSResponse> response;
  uint32_t rc = doc->QueryInterface(IID_DVCS_RESPONSE, response.out_void());
  int32_t isError = 0;
  if (rc == E_OK) rc = response->IsErrorNotice(&isError);
  if (rc != E_OK) return rc;
  int32_t status = 0;
  uint32_t flags = 0;
  // The status of an error notice is read from the document, but its transaction identifier from
  // the notice itself, so both are needed here.
  if (isError != 0) {
    out->Add("response", "Response", "error notice");
    Ref<IDVCSErrorNotice> notice;
    rc = response->GetErrorNotice(notice.out());
    if (rc == E_OK) rc = doc->GetErrorStatus(&status, &flags);
    if (rc != E_OK) return rc;
    AddStatus(*out, status, flags);
    Ref<IGeneralName> transaction;
    if (notice->GetTransactionIdentifier(transaction.out()) == E_OK) {
      out->Add("transactionIdentifier", "Transaction", GeneralNameOf(transaction.get()));
    }
    return E_OK;
  }
  out->Add("response", "Response", "certificate information");
  Ref<IDVCSCertInfo> info;
  rc = response->GetCertInfo(info.out());
  if (rc != E_OK) return rc;
  Ref<IDVCSRequestInformation> information;
  // The request information goes into a group of its own, which keeps its service, time and
  // extensions apart from those of the response.
  if (info->GetRequestInformation(information.out()) == E_OK) {
    DescribeInformation(s, information.get(), out->AddGroup("requestInformation", "Request information"));
  }
  Ref<IDigestInfo> imprint;
  if (info->GetMessageImprint(imprint.out()) == E_OK) {
    Node& n = out->AddGroup("messageImprint", "Message imprint");
    Ref<IAlgorithmIdentifier> algorithm;
    if (imprint->GetDigestAlgorithm(algorithm.out()) == E_OK) {
      std::string oid = AlgorithmOidText(algorithm.get());
      n.Add("algorithm", "Algorithm", Described(oid, AlgorithmName(oid)));
    }
    uint32_t length = 0;
    if (imprint->GetDigest(nullptr, &length) == E_OK) {
      Bytes digest(length);
      if (imprint->GetDigest(digest.data(), &length) == E_OK) n.Add("digest", "Digest", Hex(digest));
    }
  }
  uint32_t length = 0;
  // Measured first with no buffer and a capacity of 0, then read with the measured length as both
  // size and capacity.
  if (info->GetSerialNumber(nullptr, &length, 0) == E_OK) {
    Bytes serial(length);
    if (info->GetSerialNumber(serial.data(), &length, length) == E_OK) out->Add("serialNumber", "Serial number", Hex(serial));
  }
  Time t = {};
  if (doc->GetResponseTime(&t) == E_OK) out->Add("responseTime", "Response time", FormatTime(t));
  if (doc->GetStatus(&status, &flags) == E_OK) AddStatus(*out, status, flags);
  int32_t count = 0;
  doc->GetCertCount(&count);
  if (count > 0) {
    Node& certs = out->AddList("certs", "Certificate statuses");
    for (int32_t i = 0; i < count; ++i) {
      // An unreadable status is skipped and the loop goes on, so an item's place in the output can
      // be lower than its index in the response.
      if (doc->GetCertStatus(i, &status, &flags) != E_OK) continue;
      Node& item = certs.AddItem(std::to_string(status) + " (" + PkiStatusName(status) + ")");
      if (flags != 0) item.Add("failInfo", "Failure", PkiFailureText(flags));
    }
  }
  // The response document hands out its extensions as IExtensionDocument, unlike the request
  // information, whose items are IExtension.
  AddExtensions<IExtensionDocument>(s, doc, *out);
  return E_OK;
}

}  // namespace qvxtool

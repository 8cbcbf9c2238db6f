// Benchmarks of the library as a host uses it, beside OpenSSL on the same octets.
//
// Every benchmark is named "<operation>/<case>/<side>" with side "qvx" or "openssl" and
// reports, besides its time, the heap allocations and the peak heap growth of one operation
// (counters allocs and peak_bytes), the number of items it works through (items) and whether
// its figures are read per item (growth: always so when items > 1). scripts/bench pairs the
// two sides of each operation into one table.
//
// --qvx_smoke runs one iteration of each benchmark on the small inputs only and exits non-zero
// when an operation failed.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "crl_input.h"
#include "der.h"
#include "encrypt_bench.h"
#include "quorvex/quorvex.h"
#include "signed_messages.h"

using namespace qvx;
using qvx_bench::Bytes;

namespace {

IModule* gModule = nullptr;
bool gSmoke = false;
int gFailures = 0;

std::string SharedDir() {
  const char* env = std::getenv("QVX_SHARED_DIR");
  return env && *env ? env : QVX_SHARED_DIR;
}

// One operation repeated by a benchmark: the constructor prepares (decodes the object an
// encode works on), Run does one operation and tells whether it succeeded.
class Op {
 public:
  virtual ~Op() = default;
  virtual bool Run() = 0;
  // Why the operation cannot run in this build (a class not built yet), or empty.
  std::string unavailable;
  std::string failure;
};

using OpFactory = std::function<std::unique_ptr<Op>()>;

void RunBenchmark(benchmark::State& state, const OpFactory& factory, size_t items, bool growth) {
  std::unique_ptr<Op> op = factory();
  if (!op->unavailable.empty()) {
    state.SkipWithError(("unavailable: " + op->unavailable).c_str());
    return;
  }
  if (!op->failure.empty() || !op->Run()) {
    ++gFailures;
    state.SkipWithError(("failed: " + (op->failure.empty() ? std::string("operation") : op->failure)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(op->Run());

  qvx_bench::HeapSnapshot before = qvx_bench::Heap();
  qvx_bench::ResetPeak();
  op->Run();
  qvx_bench::HeapSnapshot after = qvx_bench::Heap();
  int64_t peak = qvx_bench::PeakBytes() - before.liveBytes;
  state.counters["allocs"] = static_cast<double>(after.allocations - before.allocations);
  state.counters["peak_bytes"] = static_cast<double>(peak);
  state.counters["items"] = static_cast<double>(items);
  state.counters["growth"] = growth || items > 1 ? 1 : 0;
}

// growth marks a row of a size series even when it works through a single item.
void Register(const std::string& name, OpFactory factory, size_t items, bool growth = false) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), [factory, items, growth](benchmark::State& state) {
    RunBenchmark(state, factory, items, growth);
  });
  b->Unit(benchmark::kMicrosecond);
  if (gSmoke) b->Iterations(1);
}

// ---- Quorvex side -------------------------------------------------------------------------

// A new object of the factory key, or an empty Ref when the key creates nothing.
template <class I>
Ref<I> CreateOrNull(uint32_t key, uint32_t iid) {
  Ref<I> out;
  gModule->CreateObject(key, iid, out.out_void());
  return out;
}

std::string Unavailable(uint32_t key) {
  char text[64];
  std::snprintf(text, sizeof text, "factory key 0x%04x creates nothing", key);
  return text;
}

Blob BlobOf(const Bytes& data) { return Blob{static_cast<uint32_t>(data.size()), const_cast<uint8_t*>(data.data())}; }

// Decodes data into a fresh object of the factory key through IElement::Decode.
class QvxElementDecode : public Op {
 public:
  QvxElementDecode(uint32_t key, const Bytes* input) : key_(key), input_(input) {
    if (!CreateOrNull<IElement>(key, IID_ELEMENT)) unavailable = Unavailable(key);
  }
  bool Run() override {
    Ref<IElement> element = CreateOrNull<IElement>(key_, IID_ELEMENT);
    if (!element) return false;
    uint32_t consumed = 0;
    return element->Decode(input_->data(), static_cast<uint32_t>(input_->size()), &consumed) == E_OK &&
           consumed == input_->size();
  }

 private:
  uint32_t key_;
  const Bytes* input_;
};

// Measures and writes an object decoded once from data, into a buffer the host holds.
class QvxElementEncode : public Op {
 public:
  QvxElementEncode(uint32_t key, const Bytes* input) : input_(input) {
    element_ = CreateOrNull<IElement>(key, IID_ELEMENT);
    if (!element_) {
      unavailable = Unavailable(key);
      return;
    }
    uint32_t consumed = 0;
    if (element_->Decode(input->data(), static_cast<uint32_t>(input->size()), &consumed) != E_OK)
      failure = "decode";
    buffer_.resize(input->size() + 16);
  }
  bool Run() override {
    uint32_t length = 0;
    if (element_->Encode(nullptr, &length) != E_OK || length > buffer_.size()) return false;
    if (element_->Encode(buffer_.data(), &length) != E_OK) return false;
    return length == input_->size() && std::memcmp(buffer_.data(), input_->data(), length) == 0;
  }

 private:
  const Bytes* input_;
  Ref<IElement> element_;
  Bytes buffer_;
};

Ref<ICertificateDocument> NewCertificate() {
  return CreateOrNull<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT);
}

// The certificate operations: decode (create and SetEncoded), encode (GetEncoded of a decoded
// document), the round trip of both, and the subject's text.
class QvxCertificate : public Op {
 public:
  enum Kind { kDecode, kEncode, kRoundTrip, kSubject };
  QvxCertificate(Kind kind, const Bytes* input) : kind_(kind), input_(input) {
    document_ = NewCertificate();
    if (!document_) {
      unavailable = Unavailable(KEY_CERTIFICATE_DOCUMENT);
      return;
    }
    Blob blob = BlobOf(*input);
    uint32_t rc = document_->SetEncoded(&blob);
    if (rc != E_OK) {
      // A certificate the document refuses is reported, not timed.
      char text[48];
      std::snprintf(text, sizeof text, "SetEncoded answers 0x%x", rc);
      unavailable = text;
    }
    text_.resize(4096);
  }
  bool Run() override {
    switch (kind_) {
      case kDecode: {
        Ref<ICertificateDocument> document = NewCertificate();
        if (!document) return false;
        Blob blob = BlobOf(*input_);
        return document->SetEncoded(&blob) == E_OK;
      }
      case kEncode:
        return Encode(document_.get());
      case kRoundTrip: {
        Ref<ICertificateDocument> document = NewCertificate();
        if (!document) return false;
        Blob blob = BlobOf(*input_);
        return document->SetEncoded(&blob) == E_OK && Encode(document.get());
      }
      case kSubject: {
        int32_t length = 0;
        if (document_->GetSubject(nullptr, &length) != E_OK || length < 1) return false;
        if (static_cast<size_t>(length) > text_.size()) text_.resize(length);
        return document_->GetSubject(&text_[0], &length) == E_OK;
      }
    }
    return false;
  }

 private:
  bool Encode(ICertificateDocument* document) {
    Blob out{0, nullptr};
    if (document->GetEncoded(&out) != E_OK) return false;
    bool same = out.length == input_->size() && std::memcmp(out.data, input_->data(), out.length) == 0;
    gModule->FreeBlob(&out);
    return same;
  }

  Kind kind_;
  const Bytes* input_;
  Ref<ICertificateDocument> document_;
  std::u16string text_;
};

Ref<ICertificateListDocument> NewList() {
  return CreateOrNull<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
}

// 20 octets as FindRevokedIndex compares them: the serial's content octets, sign-extended.
Bytes Serial20(const Bytes& serial) {
  Bytes out(SERIAL_NUMBER_SIZE, (serial[0] & 0x80) ? 0xFF : 0x00);
  std::copy(serial.begin(), serial.end(), out.end() - serial.size());
  return out;
}

// The revocation list operations: decode (create and SetEncoded), encode (GetEncoded of a
// decoded document, compared with the input) and FindRevokedIndex of one serial, which is
// expected at index `expected` (-1: absent).
class QvxList : public Op {
 public:
  enum Kind { kDecode, kEncode, kFind };
  QvxList(Kind kind, const Bytes* input, size_t entries, const Bytes& serial = {}, int32_t expected = -1)
      : kind_(kind), input_(input), expected_(expected) {
    document_ = NewList();
    if (!document_) {
      unavailable = Unavailable(KEY_CERTIFICATE_LIST_DOCUMENT);
      return;
    }
    Blob blob = BlobOf(*input);
    int32_t count = -1;
    if (document_->SetEncoded(&blob) != E_OK || document_->GetRevokedCount(&count) != E_OK ||
        count != static_cast<int32_t>(entries))
      failure = "SetEncoded of the generated list";
    if (!serial.empty()) serial_ = Serial20(serial);
    if (kind == kDecode) document_.reset();
  }
  bool Run() override {
    switch (kind_) {
      case kDecode: {
        Ref<ICertificateListDocument> document = NewList();
        if (!document) return false;
        Blob blob = BlobOf(*input_);
        return document->SetEncoded(&blob) == E_OK;
      }
      case kEncode: {
        Blob out{0, nullptr};
        if (document_->GetEncoded(&out) != E_OK) return false;
        bool same = out.length == input_->size() && std::memcmp(out.data, input_->data(), out.length) == 0;
        gModule->FreeBlob(&out);
        return same;
      }
      case kFind: {
        int32_t index = -1;
        uint32_t rc = document_->FindRevokedIndex(serial_.data(), &index);
        return expected_ < 0 ? rc == E_NOT_FOUND : rc == E_OK && index == expected_;
      }
    }
    return false;
  }

 private:
  Kind kind_;
  const Bytes* input_;
  int32_t expected_;
  Bytes serial_;
  Ref<ICertificateListDocument> document_;
};

// ---- OpenSSL side -------------------------------------------------------------------------

ASN1_VALUE* OsslDecode(const ASN1_ITEM* item, const Bytes& input) {
  const unsigned char* p = input.data();
  return ASN1_item_d2i(nullptr, &p, static_cast<long>(input.size()), item);
}

class OsslItemDecode : public Op {
 public:
  OsslItemDecode(const ASN1_ITEM* item, const Bytes* input) : item_(item), input_(input) {}
  bool Run() override {
    ASN1_VALUE* value = OsslDecode(item_, *input_);
    if (!value) return false;
    ASN1_item_free(value, item_);
    return true;
  }

 private:
  const ASN1_ITEM* item_;
  const Bytes* input_;
};

// Encodes a value decoded once. A certificate or a list is marked modified first so that i2d
// encodes its fields instead of copying the octets it kept from the decode.
class OsslItemEncode : public Op {
 public:
  OsslItemEncode(const ASN1_ITEM* item, const Bytes* input, bool hostBuffer)
      : item_(item), input_(input), hostBuffer_(hostBuffer) {
    value_ = OsslDecode(item, *input);
    if (!value_) {
      failure = "d2i";
      return;
    }
    if (item == ASN1_ITEM_rptr(X509)) i2d_re_X509_tbs(reinterpret_cast<X509*>(value_), nullptr);
    if (item == ASN1_ITEM_rptr(X509_CRL)) i2d_re_X509_CRL_tbs(reinterpret_cast<X509_CRL*>(value_), nullptr);
    buffer_.resize(input->size() + 16);
  }
  ~OsslItemEncode() override { ASN1_item_free(value_, item_); }
  bool Run() override { return Encode(value_, item_, *input_, hostBuffer_ ? &buffer_ : nullptr); }

  // Writes into buffer after measuring, or into memory i2d allocates when buffer is null.
  static bool Encode(ASN1_VALUE* value, const ASN1_ITEM* item, const Bytes& input, Bytes* buffer) {
    if (buffer) {
      int length = ASN1_item_i2d(value, nullptr, item);
      if (length <= 0 || static_cast<size_t>(length) > buffer->size()) return false;
      unsigned char* p = buffer->data();
      ASN1_item_i2d(value, &p, item);
      return static_cast<size_t>(length) == input.size() && std::memcmp(buffer->data(), input.data(), length) == 0;
    }
    unsigned char* out = nullptr;
    int length = ASN1_item_i2d(value, &out, item);
    bool same = length > 0 && static_cast<size_t>(length) == input.size() && std::memcmp(out, input.data(), length) == 0;
    OPENSSL_free(out);
    return same;
  }

 private:
  const ASN1_ITEM* item_;
  const Bytes* input_;
  bool hostBuffer_;
  ASN1_VALUE* value_ = nullptr;
  Bytes buffer_;
};

// d2i_X509 and i2d_X509 of the fresh decode (which reuses the octets kept by the decode, as
// any OpenSSL round trip does).
class OsslRoundTrip : public Op {
 public:
  explicit OsslRoundTrip(const Bytes* input) : input_(input) {}
  bool Run() override {
    ASN1_VALUE* value = OsslDecode(ASN1_ITEM_rptr(X509), *input_);
    if (!value) return false;
    bool ok = OsslItemEncode::Encode(value, ASN1_ITEM_rptr(X509), *input_, nullptr);
    ASN1_item_free(value, ASN1_ITEM_rptr(X509));
    return ok;
  }

 private:
  const Bytes* input_;
};

class OsslSubject : public Op {
 public:
  explicit OsslSubject(const Bytes* input) {
    const unsigned char* p = input->data();
    certificate_ = d2i_X509(nullptr, &p, static_cast<long>(input->size()));
    if (!certificate_) failure = "d2i_X509";
    bio_ = BIO_new(BIO_s_mem());
  }
  ~OsslSubject() override {
    X509_free(certificate_);
    BIO_free(bio_);
  }
  bool Run() override {
    BIO_reset(bio_);
    return X509_NAME_print_ex(bio_, X509_get_subject_name(certificate_), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) > 0;
  }

 private:
  X509* certificate_ = nullptr;
  BIO* bio_ = nullptr;
};

// What a host without an index does to find a serial: a scan over the entries in list order,
// comparing ASN1_INTEGERs.
class OsslListFind : public Op {
 public:
  OsslListFind(const Bytes* input, const Bytes& serial, int expected) : expected_(expected) {
    const unsigned char* p = input->data();
    list_ = d2i_X509_CRL(nullptr, &p, static_cast<long>(input->size()));
    if (!list_) failure = "d2i_X509_CRL";
    Bytes der = qvx_bench::Tlv(0x02, serial);
    p = der.data();
    serial_ = d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(der.size()));
    if (!serial_) failure = "d2i_ASN1_INTEGER";
  }
  ~OsslListFind() override {
    X509_CRL_free(list_);
    ASN1_INTEGER_free(serial_);
  }
  bool Run() override {
    STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(list_);
    int found = -1;
    for (int i = 0, n = sk_X509_REVOKED_num(entries); i < n; ++i) {
      if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, i)), serial_) == 0) {
        found = i;
        break;
      }
    }
    return found == expected_;
  }

 private:
  int expected_;
  X509_CRL* list_ = nullptr;
  ASN1_INTEGER* serial_ = nullptr;
};

// ---- Inputs -------------------------------------------------------------------------------

std::vector<std::pair<std::string, Bytes>> Certificates() {
  std::vector<std::pair<std::string, Bytes>> out;
  std::string folder = SharedDir() + "/fixtures/real/certs";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return out;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".der") == 0) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    out.emplace_back(name.substr(0, name.size() - 4), qvx_bench::ReadFile(folder + "/" + name));
  return out;
}

Bytes Sequence(const Bytes& items) { return qvx_bench::Tlv(0x30, items); }

// GeneralNames of n items cycling through rfc822Name, dNSName and uniformResourceIdentifier.
Bytes GeneralNamesOf(size_t n) {
  static const uint8_t kTags[] = {0x81, 0x82, 0x86};
  static const char* const kForms[] = {"user%07zu@example.org", "host%07zu.example.org", "http://example.org/%07zu"};
  Bytes items;
  for (size_t i = 0; i < n; ++i) {
    char text[48];
    int length = std::snprintf(text, sizeof text, kForms[i % 3], i);
    qvx_bench::AppendTlv(items, kTags[i % 3], reinterpret_cast<const uint8_t*>(text), length);
  }
  return Sequence(items);
}

// The items of an Extensions list: private OIDs, non-critical, a short OCTET STRING value.
Bytes ExtensionItems(size_t n) {
  Bytes items;
  for (size_t i = 0; i < n; ++i) {
    Bytes extension;
    qvx_bench::AppendTlv(extension, 0x06, qvx_bench::OidContent({1, 3, 6, 1, 4, 1, 99999, 77, static_cast<uint32_t>(i)}));
    const uint8_t value[] = {0x04, 0x04, uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i)};
    qvx_bench::AppendTlv(extension, 0x04, value, sizeof value);
    qvx_bench::AppendTlv(items, 0x30, extension);
  }
  return items;
}

Bytes ExtensionsOf(size_t n) { return Sequence(ExtensionItems(n)); }

// ExtKeyUsageSyntax of n private purpose OIDs.
Bytes KeyPurposesOf(size_t n) {
  Bytes items;
  for (size_t i = 0; i < n; ++i)
    qvx_bench::AppendTlv(items, 0x06, qvx_bench::OidContent({1, 3, 6, 1, 4, 1, 99999, 5, static_cast<uint32_t>(i)}));
  return Sequence(items);
}

// A real certificate whose extensions are followed by n synthetic ones (the signature no
// longer matches; nothing here verifies it).
Bytes CertificateWithExtensions(const Bytes& base, size_t n) {
  qvx_bench::TlvView certificate, tbs;
  if (!qvx_bench::ReadTlv(base, 0, &certificate) || !qvx_bench::ReadTlv(base, certificate.header, &tbs)) return {};
  size_t at = certificate.header + tbs.header, end = certificate.header + tbs.total();
  Bytes fields, extensions;
  while (at < end) {
    qvx_bench::TlvView field;
    if (!qvx_bench::ReadTlv(base, at, &field)) return {};
    if (field.tag == 0xA3) {
      qvx_bench::TlvView list;
      if (!qvx_bench::ReadTlv(base, at + field.header, &list)) return {};
      size_t first = at + field.header + list.header;
      extensions.assign(base.begin() + first, base.begin() + first + list.length);
    } else {
      fields.insert(fields.end(), base.begin() + at, base.begin() + at + field.total());
    }
    at += field.total();
  }
  Bytes more = ExtensionItems(n);
  extensions.insert(extensions.end(), more.begin(), more.end());
  qvx_bench::AppendTlv(fields, 0xA3, Sequence(extensions));
  Bytes body = qvx_bench::Tlv(0x30, fields);
  body.insert(body.end(), base.begin() + certificate.header + tbs.total(), base.begin() + certificate.total());
  return Sequence(body);
}

// Synthetic inputs are made on first use and kept for the other side and operation.
const Bytes* Input(const std::string& kind, size_t n, const std::function<Bytes(size_t)>& make) {
  static std::map<std::pair<std::string, size_t>, std::unique_ptr<Bytes>> cache;
  auto& slot = cache[{kind, n}];
  if (!slot) slot.reset(new Bytes(make(n)));
  return slot.get();
}

void RegisterCertificates(const std::vector<std::pair<std::string, Bytes>>& certificates) {
  for (const auto& entry : certificates) {
    const Bytes* input = &entry.second;
    const std::string& name = entry.first;
    using K = QvxCertificate;
    const ASN1_ITEM* x509 = ASN1_ITEM_rptr(X509);
    Register("cert.decode/" + name + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kDecode, input)); }, 1);
    Register("cert.decode/" + name + "/openssl", [input, x509] { return std::unique_ptr<Op>(new OsslItemDecode(x509, input)); }, 1);
    Register("cert.encode/" + name + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kEncode, input)); }, 1);
    Register("cert.encode/" + name + "/openssl", [input, x509] { return std::unique_ptr<Op>(new OsslItemEncode(x509, input, false)); }, 1);
    Register("cert.roundtrip/" + name + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kRoundTrip, input)); }, 1);
    Register("cert.roundtrip/" + name + "/openssl", [input] { return std::unique_ptr<Op>(new OsslRoundTrip(input)); }, 1);
    Register("cert.subject/" + name + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kSubject, input)); }, 1);
    Register("cert.subject/" + name + "/openssl", [input] { return std::unique_ptr<Op>(new OsslSubject(input)); }, 1);
  }
}

struct GrowthKind {
  std::string name;
  uint32_t key;
  const ASN1_ITEM* item;
  std::function<Bytes(size_t)> make;
};

void RegisterGrowth(const Bytes* baseCertificate) {
  std::vector<size_t> counts = gSmoke ? std::vector<size_t>{10, 1000} : std::vector<size_t>{10, 1000, 100000, 1000000};
  std::vector<GrowthKind> kinds = {
      {"generalnames", KEY_GENERAL_NAMES, ASN1_ITEM_rptr(GENERAL_NAMES), GeneralNamesOf},
      {"extensions", KEY_EXTENSIONS, ASN1_ITEM_rptr(X509_EXTENSIONS), ExtensionsOf},
      {"extkeyusage", KEY_EXT_KEY_USAGE_SYNTAX, ASN1_ITEM_rptr(EXTENDED_KEY_USAGE), KeyPurposesOf},
  };
  for (const GrowthKind& kind : kinds) {
    for (size_t n : counts) {
      std::string suffix = "/" + std::to_string(n);
      auto make = kind.make;
      std::string id = kind.name;
      uint32_t key = kind.key;
      const ASN1_ITEM* item = kind.item;
      auto input = [id, n, make] { return Input(id, n, make); };
      Register(id + ".decode" + suffix + "/qvx", [key, input] { return std::unique_ptr<Op>(new QvxElementDecode(key, input())); }, n);
      Register(id + ".decode" + suffix + "/openssl", [item, input] { return std::unique_ptr<Op>(new OsslItemDecode(item, input())); }, n);
      Register(id + ".encode" + suffix + "/qvx", [key, input] { return std::unique_ptr<Op>(new QvxElementEncode(key, input())); }, n);
      Register(id + ".encode" + suffix + "/openssl", [item, input] { return std::unique_ptr<Op>(new OsslItemEncode(item, input(), true)); }, n);
    }
  }
  if (!baseCertificate) return;
  for (size_t n : counts) {
    std::string suffix = "/" + std::to_string(n);
    auto input = [baseCertificate, n] {
      return Input("certext", n, [baseCertificate](size_t count) { return CertificateWithExtensions(*baseCertificate, count); });
    };
    using K = QvxCertificate;
    const ASN1_ITEM* x509 = ASN1_ITEM_rptr(X509);
    Register("certext.decode" + suffix + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kDecode, input())); }, n);
    Register("certext.decode" + suffix + "/openssl", [x509, input] { return std::unique_ptr<Op>(new OsslItemDecode(x509, input())); }, n);
    Register("certext.encode" + suffix + "/qvx", [input] { return std::unique_ptr<Op>(new K(K::kEncode, input())); }, n);
    Register("certext.encode" + suffix + "/openssl", [x509, input] { return std::unique_ptr<Op>(new OsslItemEncode(x509, input(), false)); }, n);
  }
}

// Revocation lists of n entries (crl_input.h), made once per n for every operation and side:
// decode, encode, and the search for the first, middle and last entry's serial and an absent
// one. A search row counts as its items the entries it passes over.
void RegisterRevocationLists() {
  std::vector<size_t> counts = gSmoke ? std::vector<size_t>{1000} : std::vector<size_t>{1000, 100000, 1000000};
  const ASN1_ITEM* crl = ASN1_ITEM_rptr(X509_CRL);
  using K = QvxList;
  for (size_t n : counts) {
    std::string suffix = "/" + std::to_string(n);
    auto input = [n] { return Input("crl", n, qvx_bench::RevocationListOf); };
    // The OpenSSL decode is d2i_X509_CRL's own item decode.
    Register("crl.decode" + suffix + "/qvx", [input, n] { return std::unique_ptr<Op>(new K(K::kDecode, input(), n)); }, n);
    Register("crl.decode" + suffix + "/openssl", [crl, input] { return std::unique_ptr<Op>(new OsslItemDecode(crl, input())); }, n);
    Register("crl.encode" + suffix + "/qvx", [input, n] { return std::unique_ptr<Op>(new K(K::kEncode, input(), n)); }, n);
    Register("crl.encode" + suffix + "/openssl", [crl, input] { return std::unique_ptr<Op>(new OsslItemEncode(crl, input(), false)); }, n);
    struct Target {
      const char* name;
      int index;  // -1: absent
    };
    const Target targets[] = {{"first", 0}, {"middle", static_cast<int>(n / 2)}, {"last", static_cast<int>(n - 1)}, {"absent", -1}};
    for (const Target& t : targets) {
      Bytes serial = t.index < 0 ? qvx_bench::AbsentSerial() : qvx_bench::RevokedSerial(t.index);
      size_t scanned = t.index < 0 ? n : t.index + 1;
      int index = t.index;
      std::string name = std::string("crl.find.") + t.name + suffix;
      Register(name + "/qvx", [input, n, serial, index] { return std::unique_ptr<Op>(new K(K::kFind, input(), n, serial, index)); }, scanned, true);
      Register(name + "/openssl", [input, serial, index] { return std::unique_ptr<Op>(new OsslListFind(input(), serial, index)); }, scanned, true);
    }
  }
}

// The encryption streams beside the host's cipher alone.
class StreamAdapter : public Op {
 public:
  explicit StreamAdapter(std::unique_ptr<qvx_bench::StreamOp> op) : op_(std::move(op)) { failure = op_->failure; }
  bool Run() override { return op_->Run(); }

 private:
  std::unique_ptr<qvx_bench::StreamOp> op_;
};

void RegisterEncryption() {
  for (const qvx_bench::EncryptionCase& c : qvx_bench::EncryptionCases(gModule, gSmoke)) {
    auto make = c.make;
    Register(c.name, [make] { return std::unique_ptr<Op>(new StreamAdapter(make())); }, 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The streaming rows measure their process's peak memory in a process of their own.
  if (argc == 3 && std::strcmp(argv[1], qvx_bench::kStreamChildFlag) == 0) return qvx_bench::StreamChild(argv[2]);
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--qvx_smoke") == 0) {
      gSmoke = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

  if (QvxInitialize() != E_OK || QvxGetInterface(&gModule) != E_OK) {
    std::fprintf(stderr, "the library did not initialise\n");
    return 1;
  }
  auto certificates = Certificates();
  if (certificates.empty()) {
    std::fprintf(stderr, "no certificates under %s/fixtures/real/certs\n", SharedDir().c_str());
    return 1;
  }
  RegisterCertificates(certificates);
  RegisterGrowth(&certificates.front().second);
  RegisterRevocationLists();
  qvx_bench::RegisterSignedMessages(gModule, SharedDir(), gSmoke, &gFailures);
  RegisterEncryption();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  gModule->Release();
  QvxFinalize();
  if (gFailures) std::fprintf(stderr, "%d operation(s) failed\n", gFailures);
  return gFailures ? 1 : 0;
}

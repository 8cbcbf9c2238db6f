// qvx inspect, roundtrip and verify: documents read from files.
#include <cstdio>

#include "command_session.h"
#include "commands.h"
#include "inspect.h"
#include "quorvex/documents.h"
#include "text.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// Reads and decodes one file; prints the one-line error and returns null on failure.
const DocumentKind* Load(Session& s, const std::string& path, Ref<IUnknown>* doc, Input* input) {
  if (!ReadInputOrSay(path, input)) return nullptr;
  // ReadInput accepts a zero-length file and leaves der empty, so this check gives it its own
  // message instead of a decoding error from Detect.
  if (input->der.empty()) {
    std::fprintf(stderr, "%s: empty file\n", path.c_str());
    return nullptr;
  }
  uint32_t code = E_OK;
  // Detect sets code to the first kind's result when no kind fits, so the message below gives that
  // one reason and not one for each kind tried.
  const DocumentKind* kind = Detect(s, input->der, doc, &code);
  if (kind == nullptr) {
    std::fprintf(stderr, "%s: not a supported document or does not decode: %s\n", path.c_str(),
                 ResultText(code).c_str());
  }
  return kind;
}

}  // namespace

// Builds one report for all the files and prints it once at the end. A file that fails to load is
// skipped and sets the exit status to 1, while the files after it are still described.
int Inspect(const std::vector<std::string>& files, bool json) {
  CommandSession s("inspect");
  if (!s.ok()) return 1;
  int status = 0;
  Node root;
  for (const std::string& path : files) {
    Ref<IUnknown> doc;
    Input input;
    const DocumentKind* kind = Load(s, path, &doc, &input);
    if (kind == nullptr) {
      status = 1;
      continue;
    }
    Node& item = root.AddGroup(path, path);
    item.Add("file", "File", path);
    item.Add("kind", "Kind", kind->name);
    item.Add("format", "Format", input.pemLabel.empty() ? "DER" : "PEM (" + input.pemLabel + ")");
    item.AddNumber("octets", "Octets", static_cast<long long>(input.der.size()));
    // A describer that fails may already have added fields. They stay in the report, and the error
    // goes to stderr, so stdout holds only the report.
    uint32_t rc = kind->describe(s, doc.get(), &item);
    if (rc != E_OK) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), ResultText(rc).c_str());
      status = 1;
    }
  }
  // JSON for a single file is that file's object itself, while several files give the root with
  // one child per path. The check on children covers a single file that failed to load, where
  // children[0] does not exist.
  std::fputs(json ? RenderJson(files.size() == 1 && !root.children.empty() ? root.children[0] : root).c_str()
                  : RenderText(root).c_str(),
             stdout);
  return status;
}

// Decodes each file and encodes it again through the same kind, then compares the result with the
// DER that was read. For PEM input that is the decoded body, not the armoured text.
int Roundtrip(const std::vector<std::string>& files) {
  CommandSession s("roundtrip");
  if (!s.ok()) return 1;
  int status = 0;
  for (const std::string& path : files) {
    Ref<IUnknown> doc;
    Input input;
    const DocumentKind* kind = Load(s, path, &doc, &input);
    if (kind == nullptr) {
      status = 1;
      continue;
    }
    Bytes again;
    uint32_t rc = kind->Encode(s, doc.get(), &again);
    if (rc != E_OK) {
      std::fprintf(stderr, "%s: does not re-encode: %s\n", path.c_str(), ResultText(rc).c_str());
      status = 1;
      continue;
    }
    size_t common = std::min(again.size(), input.der.size());
    size_t at = 0;
    while (at < common && again[at] == input.der[at]) ++at;
    // Both conditions are needed, since one encoding can be a prefix of the other. With 500 octets
    // in and 498 equal octets out, the loop stops at 498 and the file is reported as differing at
    // offset 498.
    if (at == common && again.size() == input.der.size()) {
      std::printf("%s: %s, %zu octets, byte-identical\n", path.c_str(), kind->name, again.size());
    } else {
      std::printf("%s: %s, differs at offset %zu (%zu octets in, %zu out)\n", path.c_str(), kind->name, at,
                  input.der.size(), again.size());
      status = 1;
    }
  }
  return status;
}

// Settles which key the signature is to be checked with before calling VerifyDocument: the issuer
// certificate's when a path is given, otherwise the one the document itself carries. Every refused
// combination prints its reason and returns 1.
int Verify(const std::string& path, const std::string& issuerPath) {
  CommandSession s("verify");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  Ref<IUnknown> doc, issuerDoc;
  Input input, issuerInput;
  const DocumentKind* kind = Load(s, path, &doc, &input);
  if (kind == nullptr) return 1;
  if (kind->verify == nullptr) {
    std::fprintf(stderr, "%s: a %s carries no signature: nothing to verify\n", path.c_str(), kind->name);
    return 1;
  }
  bool isCertificate = std::string(kind->name) == "certificate";
  bool isRequest = kind->factoryKey == KEY_CERTIFICATION_REQUEST_DOCUMENT;
  // This means only that no issuer was named; whether the kind allows that is decided by the two
  // checks below.
  bool selfSigned = issuerPath.empty();
  if (isRequest && !selfSigned) {
    std::fprintf(stderr, "%s: a %s is signed with the key it carries: no --issuer\n", path.c_str(), kind->name);
    return 1;
  }
  if (selfSigned && !isCertificate && !isRequest) {
    std::fprintf(stderr, "%s: a %s needs --issuer\n", path.c_str(), kind->name);
    return 1;
  }
  if (!selfSigned) {
    const DocumentKind* issuerKind = Load(s, issuerPath, &issuerDoc, &issuerInput);
    if (issuerKind == nullptr) return 1;
    if (std::string(issuerKind->name) != "certificate") {
      std::fprintf(stderr, "%s: a %s, not a certificate\n", issuerPath.c_str(), issuerKind->name);
      return 1;
    }
  }
  // A null issuer tells VerifyDocument to do without an issuer certificate; only certificates and
  // requests get here that way.
  return VerifyDocument(host, path, *kind, doc.get(), issuerPath, selfSigned ? nullptr : issuerDoc.get());
}

}  // namespace qvxtool

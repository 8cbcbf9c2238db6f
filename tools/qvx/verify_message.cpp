// qvx verify of a signed message: every signer checked through the reference host with the key
// of its certificate (given with --cert, or carried by the message), over the attached content
// or a file streamed in pieces.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command_session.h"
#include "names.h"
#include "oids.h"
#include "signed_message.h"
#include "text.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The algorithms the library signs with and verifies.
constexpr size_t kChunk = 1 << 20;

// Outcomes of one signer, worst last.
enum class Verdict { kValid, kNotChecked, kInvalid };

// Starts as kNotChecked, so a check that stops early has only to fill in result; kValid and
// kInvalid are set explicitly, and result stays empty for a valid signature.
struct Outcome {
  Verdict verdict = Verdict::kNotChecked;
  std::string result;
};

// Where a signer's certificate came from.
struct Found {
  // Borrowed, not owned: it points at the --cert certificate or into the carried list, both of
  // which must outlive this struct. Null means that no certificate matched.
  ICertificateDocument* certificate = nullptr;
  std::string where;
};

// The --cert certificate is tried first, so it wins over a carried one with the same issuer and
// serial. Among the carried ones the first match is taken, and its label counts from 1: index 0 is
// reported as #1.
Found FindCertificate(const SignerIdentity& id, ICertificateDocument* given, const std::string& givenPath,
                      const std::vector<Ref<ICertificateDocument>>& carried) {
  Found f;
  if (given != nullptr && CertificateMatches(given, id)) {
    f.certificate = given;
    f.where = givenPath + " (given with --cert)";
    return f;
  }
  for (size_t i = 0; i < carried.size(); ++i) {
    if (CertificateMatches(carried[i].get(), id)) {
      f.certificate = carried[i].get();
      f.where = "carried in the message (#" + std::to_string(i + 1) + ")";
      return f;
    }
  }
  return f;
}

// The content file fed to the verifying stream in pieces, so that its size does not matter.
uint32_t VerifyStreamed(ISignedMessage* message, const SignerIdentity& id, const IssuerKey& key,
                        const std::string& path, std::string* readError) {
  // Opened before BeginVerify, so a path that cannot be opened never leaves a verification begun
  // on the message.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *readError = "cannot open " + path + ": " + std::strerror(errno);
    return E_NOT_FOUND;
  }
  uint32_t rc = message->BeginVerify(id.issuer.c_str(), id.serial, key.publicRecord, 0, key.key.get());
  std::vector<uint8_t> chunk(kChunk);
  // Stops at the first code other than E_OK or at a read of zero octets. The read size is at most
  // 1048576, so the cast to the blob's 32-bit length loses nothing.
  while (rc == E_OK) {
    size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
    if (n == 0) break;
    Blob blob = {static_cast<uint32_t>(n), chunk.data()};
    rc = message->UpdateVerifyDigest(&blob);
  }
  // A zero read means either end of file or a read error, and only the stream can tell which, so
  // it is asked before fclose. Without this a partly read file would be finished as if it were the
  // whole content.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    *readError = "cannot read " + path;
    return E_NOT_FOUND;
  }
  // An empty file reaches this point with no update made and is verified as empty content.
  return rc != E_OK ? rc : message->FinishVerify();
}

std::string ContentTypeAttribute(IMessageSigner* signer) {
  return OidTextOf([signer](char* o, uint32_t* n) { return signer->GetContentTypeAttribute(o, n); });
}

// One signer, with its report lines printed as the checks go.
Outcome CheckSigner(const qvx_host::Host& host, ISignedMessage* message, int32_t index, const std::string& contentPath,
                    ICertificateDocument* given, const std::string& givenPath,
                    const std::vector<Ref<ICertificateDocument>>& carried) {
  Outcome out;
  SignerIdentity id;
  uint32_t rc = ReadSignerIdentity(message, index, &id);
  if (rc != E_OK) {
    std::printf("  signer %d\n", index + 1);
    out.result = "the signer's identifier does not read: " + ResultText(rc);
    return out;
  }
  std::printf("  signer %d     %s, serial %s\n", index + 1, id.issuerText().c_str(),
              id.serialContent.empty() ? Hex(id.serial, sizeof id.serial).c_str() : Hex(id.serialContent).c_str());
  SignerParts parts;
  rc = ReadSignerParts(message, index, &parts);
  if (rc != E_OK) {
    out.result = "the signer does not read: " + ResultText(rc);
    return out;
  }
  // Issuer and serial alone pick the certificate here; whether its key made the signature is
  // decided by the verification further down.
  Found found = FindCertificate(id, given, givenPath, carried);
  if (found.certificate == nullptr) {
    out.result = std::string("no certificate: ") +
                 (carried.empty() ? "the message carries none" : "none the message carries names this issuer and serial") +
                 (given != nullptr ? ", nor does " + givenPath : std::string(", give it with --cert FILE"));
    return out;
  }
  CertificateNames names;
  ReadCertificateNames(found.certificate, &names);
  std::printf("    certificate  %s: %s\n", found.where.c_str(), names.subject.c_str());
  // Both polynomial and normal basis signatures pass. Any other algorithm ends as not checked
  // rather than invalid, since nothing has been learned about the signature itself.
  if (parts.digestAlgorithm != oid::kGost34311 ||
      (parts.signatureAlgorithm != oid::kDstu4145Polynomial && parts.signatureAlgorithm != oid::kDstu4145Normal)) {
    out.result = "the library verifies GOST 34.311-95 digests with DSTU 4145 signatures only (digest " +
                 Described(parts.digestAlgorithm, AlgorithmName(parts.digestAlgorithm)) + ", signature " +
                 Described(parts.signatureAlgorithm, AlgorithmName(parts.signatureAlgorithm)) + ")";
    return out;
  }

  // The key is read twice. This first reading leaves signatureBits at 0, so L is the bit length of
  // n, which is enough to examine the signature value and learn the length of r and s.
  IssuerKey key;
  std::string step;
  rc = ReadIssuerKey(found.certificate, &key, &step);
  if (rc != E_OK) {
    out.result = step + ": " + ResultText(rc);
    return out;
  }
  // The value's own length decides its layout, as for certificates (verify.cpp).
  size_t half = 0;
  // A value that fails here is already judged invalid, without asking the library to verify. On
  // success half holds the octets of r, and equally of s.
  if (key.key->CheckSignatureValue(parts.signature.data(), parts.signature.size(), &half) != E_OK) {
    std::printf("    key          DSTU 4145, %s\n", key.curve.c_str());
    out.verdict = Verdict::kInvalid;
    out.result = "the signature value of " + std::to_string(parts.signature.size()) +
                 " octets is not r and s of equal length, each at least as long as the order n, non-zero and below it";
    return out;
  }
  // The second reading replaces the record with one whose L matches this signature: a half of 32
  // octets gives 8 * 32 = 256 bits.
  rc = ReadIssuerKey(found.certificate, &key, &step, static_cast<uint32_t>(8 * half));
  if (rc != E_OK) {
    out.result = step + ": " + ResultText(rc);
    return out;
  }
  std::printf("    key          DSTU 4145, %s\n", key.curve.c_str());

  // If the interface is not obtained, signedCount stays 0 and the signer is reported as signing
  // the content's digest directly.
  Ref<IMessageSigner> signer;
  parts.info->QueryInterface(IID_MESSAGE_SIGNER, signer.out_void());
  int32_t signedCount = 0;
  if (signer) signer->GetSignedAttributeCount(&signedCount);
  int32_t present = 0;
  message->IsContentPresent(&present);
  // Only detached content without a file stops here. When a file is given it is used even if the
  // message also has content attached.
  if (contentPath.empty() && !present) {
    out.result = "the content is detached: give it with --content FILE";
    return out;
  }
  std::string over = !contentPath.empty() ? contentPath + " (read in pieces)" : "the attached content";
  if (signedCount > 0) {
    std::printf("    checked      signed attributes (contentType, messageDigest) against %s,\n", over.c_str());
    std::printf("                 DSTU 4145 signature over the attributes (r and s, %zu octets each)\n", half);
  } else {
    std::printf("    checked      DSTU 4145 signature over the GOST 34.311-95 digest of %s\n", over.c_str());
    std::printf("                 (r and s, %zu octets each)\n", half);
  }

  // A copy of the host's record from before the call. Comparing the call counts afterwards shows
  // whether the library got as far as the host: 4 before and 5 after means it did, so lastAnswer
  // belongs to this signer.
  const qvx_host::Host::VerifyRecord before = host.verifications();
  std::string readError;
  rc = contentPath.empty() ? message->Verify(id.issuer.c_str(), id.serial, key.publicRecord, 0, key.key.get(), nullptr)
                           : VerifyStreamed(message, id, key, contentPath, &readError);
  const qvx_host::Host::VerifyRecord after = host.verifications();
  const bool hostVerified = after.calls != before.calls;
  // Tested ahead of rc, because a file that could not be read also returns a failure code and
  // would otherwise be reported as a refusal by the library.
  if (!readError.empty()) {
    out.result = readError;
    return out;
  }
  if (rc == E_OK) {
    out.verdict = Verdict::kValid;
      return out;
  }
  // All three conditions are needed to call the signature wrong: the library blames the host, the
  // host was really asked, and it answered E_BAD_VALUE. Any other host failure leaves the signer
  // not checked.
  if (rc == E_HOST_FAILED && hostVerified && after.lastAnswer == E_BAD_VALUE) {
    out.verdict = Verdict::kInvalid;
    out.result = "the signature does not verify with the certificate's key (" + ResultText(rc) + ")";
    return out;
  }
  if (rc == E_BAD_VALUE && !hostVerified && signedCount > 0) {
    // The library compares the attributes with the content before it asks the host.
    std::string stated = ContentTypeAttribute(signer.get());
    std::string own = OidTextOf([message](char* o, uint32_t* n) { return message->GetContentType(o, n); });
    out.verdict = Verdict::kInvalid;
    // The two content types are compared here to tell which attribute disagreed; when they are
    // equal the mismatch is put down to messageDigest.
    out.result = stated != own ? "its contentType attribute names " + stated + ", the content is " + own
                               : "its messageDigest attribute is not the GOST 34.311-95 digest of the content";
    return out;
  }
  if (rc == E_HOST_FAILED) {
    out.result = hostVerified ? "the host failed: its verification answered " + ResultText(after.lastAnswer)
                              : "the host failed before verifying (" + ResultText(rc) + ")";
  } else {
    out.result = "the library refused: " + ResultText(rc);
  }
  return out;
}

}  // namespace

// Checks the signers one after another and turns their verdicts into the exit status. A failure
// before the first signer, such as a --cert file that does not load, returns 1 with no signer
// report.
int VerifyMessage(Session& s, const qvx_host::Host& host, const std::string& path, IUnknown* document,
                  const std::string& contentPath, const std::string& certificatePath) {
  Ref<ISignedMessage> message;
  uint32_t rc = MessageOf(document, &message);
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), ResultText(rc).c_str());
    return 1;
  }
  Ref<ICertificateDocument> given;
  if (!certificatePath.empty() && !LoadCertificateFile(s, certificatePath, &given)) return 1;
  int32_t signers = 0;
  message->GetSignerCount(&signers);
  if (signers == 0) {
    std::fprintf(stderr, "%s: a signed message without signers (a bag of certificates): nothing to verify\n",
                 path.c_str());
    return 1;
  }
  std::vector<Ref<ICertificateDocument>> carried;
  int32_t count = 0;
  message->GetCertificateCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    Ref<ICertificateDocument> c;
    // A certificate that does not read is left out instead of ending the run, so signers that use
    // other certificates can still be checked.
    if (message->GetCertificate(i, c.out()) == E_OK) carried.push_back(std::move(c));
  }
  int32_t present = 0;
  message->IsContentPresent(&present);
  std::printf("%s: signed message, %d signer%s, content %s%s\n", path.c_str(), signers, signers == 1 ? "" : "s",
              present ? "attached" : "detached", contentPath.empty() ? "" : (", checked against " + contentPath).c_str());
  // Each signer adds to exactly one counter, so the three sum to signers. With one of each among
  // three, the summary reads "1 of 3 signatures valid, 1 INVALID, 1 not checked" and the status is
  // 1.
  int valid = 0, invalid = 0, unchecked = 0;
  for (int32_t i = 0; i < signers; ++i) {
    Outcome o = CheckSigner(host, message.get(), i, contentPath, given.get(), certificatePath, carried);
    const char* verdict = o.verdict == Verdict::kValid ? "valid" : o.verdict == Verdict::kInvalid ? "INVALID" : "not checked";
    std::printf("    result       %s%s%s\n", verdict, o.verdict == Verdict::kValid ? "" : ": ",
                o.verdict == Verdict::kValid ? "" : o.result.c_str());
    (o.verdict == Verdict::kValid ? valid : o.verdict == Verdict::kInvalid ? invalid : unchecked) += 1;
  }
  std::printf("%s: %d of %d signature%s valid", path.c_str(), valid, signers, signers == 1 ? "" : "s");
  if (invalid) std::printf(", %d INVALID", invalid);
  if (unchecked) std::printf(", %d not checked", unchecked);
  std::printf("\n");
  // 1: a signature does not verify; 3: none is invalid but one could not be checked.
  return invalid ? 1 : unchecked ? 3 : 0;
}

}  // namespace qvxtool

namespace qvxtool {

// A quiet probe: unreadable, empty or unrecognised input just gives false, and the error text is
// dropped. It uses a session of its own, so nothing it decodes is passed on to
// VerifySignedMessage, which reads the file again.
bool IsSignedMessageFile(const std::string& path) {
  Input input;
  std::string error;
  if (!ReadInput(path, &input, &error) || input.der.empty()) return false;
  Session s;
  if (!s.ok()) return false;
  Ref<IUnknown> document;
  uint32_t code = E_OK;
  const DocumentKind* kind = Detect(s, input.der, &document, &code);
  return kind != nullptr && IsSignedMessageKind(*kind);
}

int VerifySignedMessage(const std::string& path, const std::string& contentPath, const std::string& certificatePath) {
  CommandSession s("verify");
  if (!s.ok()) return 1;
  const qvx_host::Host& host = s.host();
  Input input;
  if (!ReadInputOrSay(path, &input)) return 1;
  // Declared after the session, so it is released before the session ends.
  Ref<IUnknown> document;
  uint32_t code = E_OK;
  const DocumentKind* kind = Detect(s, input.der, &document, &code);
  if (kind == nullptr || !IsSignedMessageKind(*kind)) {
    std::fprintf(stderr, "%s: not a signed message: %s\n", path.c_str(), ResultText(code).c_str());
    return 1;
  }
  return VerifyMessage(s, host, path, document.get(), contentPath, certificatePath);
}

}  // namespace qvxtool

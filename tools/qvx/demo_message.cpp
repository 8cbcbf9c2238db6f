// The demo's signed message: the user key as a PKCS #8 file, a short text signed with it as
// qvx sign signs, and the signature checked with the key of the user certificate.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "enveloped_tool.h"
#include "qvx_host/records.h"
#include "signed_message.h"
#include "text.h"
#include "wipe.h"
#include "verify.h"

using namespace qvx;

namespace qvxtool {
namespace {

const char kText[] = "Quorvex demo: a short text signed by the user with the user key.\n";

// The user key as a PKCS #8 file, its copies wiped.
uint32_t KeyDocument(Session& s, qvx_host::SigningKey& key, Bytes* out) {
  Ref<IPrivateKeyDocument> document;
  uint32_t rc = KeyDocumentOf(s, key, &document);
  // The encoding is the unprotected key, so the library's buffer is cleared after the copy; the
  // caller has to clear out in turn.
  OwnedBlob blob(s.module());
  if (rc == E_OK) rc = document->GetEncoded(&blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  if (blob.blob.data != nullptr) Wipe(blob.blob.data, blob.blob.length);
  return rc;
}

// A file's document of the factory key, decoded from der.
template <class I>
uint32_t Decoded(Session& s, uint32_t key, uint32_t iid, const Bytes& der, Ref<I>* out) {
  // The const_cast is there because Blob holds a non-const pointer; the blob borrows the octets of
  // der. If decoding fails, out already holds the new object, so callers go by the code and not by
  // the pointer.
  uint32_t rc = s.Create(key, iid, out);
  Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
  return rc != E_OK ? rc : (*out)->SetEncoded(&blob);
}

}  // namespace

bool DemoSignedMessage(Session& s, const qvx_host::Host& host, const std::string& dir, qvx_host::SigningKey& userKey,
                       ICertificateDocument* userCertificate, Node& root) {
  const std::string keyPath = dir + "/user-key.der", textPath = dir + "/message.txt", messagePath = dir + "/message.der";
  // step names the stage under way and is handed to the helpers, which can set a finer one; it is
  // read when a failure is reported.
  std::string step = "writing the user key", error;
  Bytes keyFile, messageFile;
  const Bytes text(kText, kText + sizeof kText - 1);
  Ref<IPrivateKeyDocument> keyDocument;
  SignerKey key;
  Ref<ISignedMessage> message;
  uint32_t rc = KeyDocument(s, userKey, &keyFile);
  // Failure has two forms from here on: a library code in rc, or a failed write, which leaves rc
  // at E_OK and written false. The later tests look at both, and the message picks its text by rc.
  bool written = rc == E_OK && WriteFile(keyPath, keyFile, &error) && WriteFile(textPath, text, &error);
  // Read back as qvx sign reads a key file.
  if (written) {
    step = "reading the user key";
    rc = Decoded(s, KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, keyFile, &keyDocument);
    if (rc == E_OK) rc = KeyOfPrivateKeyDocument(keyDocument.get(), &key, &step);
  }
  Wipe(keyFile.data(), keyFile.size());
  size_t at = 0;
  // The position is captured by reference, so successive calls go on where the last one stopped.
  // With a buffer of 40 octets the 65 octets of text come as 40, then 25, then 0 for the end.
  ContentReader read = [&](uint8_t* buffer, size_t size) -> long {
    size_t n = std::min(size, text.size() - at);
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  if (written && rc == E_OK) rc = SignMessage(s, host, key, userCertificate, false, read, &message, &step);
  if (written && rc == E_OK) {
    step = "writing the message";
    rc = FileOf(s, message.get(), &messageFile);
    written = rc == E_OK && WriteFile(messagePath, messageFile, &error);
  }
  if (!written || rc != E_OK) {
    std::fprintf(stderr, "qvx demo: the signed message: %s: %s\n", step.c_str(),
                 rc != E_OK ? ResultText(rc).c_str() : error.c_str());
    return false;
  }

  // Checked as a verifier would: the file read again, the key taken from the user certificate.
  Ref<IContentInfoDocument> file;
  Ref<ISignedMessage> again;
  IssuerKey verifier;
  int32_t units = 0;
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  // A failure from here on does not return early: the remaining calls are skipped, the code is
  // shown as the signature's result, and the function returns false after the nodes are added.
  rc = Decoded(s, KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, messageFile, &file);
  if (rc == E_OK) rc = MessageOf(file.get(), &again);
  if (rc == E_OK) rc = ReadIssuerKey(userCertificate, &verifier, &step);
  // Asked without a buffer first, to learn the issuer's length in units. The zero-filled vector
  // has one unit more, so the text stays ended.
  if (rc == E_OK) rc = again->GetSignerId(0, nullptr, &units, nullptr);
  std::vector<char16_t> issuer(static_cast<size_t>(units > 0 ? units : 0) + 1, 0);
  if (rc == E_OK) rc = again->GetSignerId(0, issuer.data(), &units, serial);
  // The issuer and serial come from the message itself, while the key comes from the certificate;
  // the check thus ties the signature to that certificate's key.
  if (rc == E_OK) rc = again->Verify(issuer.data(), serial, verifier.publicRecord, 0, verifier.key.get(), nullptr);

  Node& keyNode = root.AddGroup("userKey", keyPath);
  keyNode.Add("file", "File", keyPath);
  keyNode.Add("kind", "Kind", "private key");
  keyNode.Add("use", "Use", "the user key (PKCS #8, fresh each run) for qvx sign --key");
  DescribePrivateKey(s, keyDocument.get(), &keyNode);
  Node& item = root.AddGroup("message", messagePath);
  item.Add("file", "File", messagePath);
  item.Add("kind", "Kind", "signed message");
  item.AddNumber("octets", "Octets", static_cast<long long>(messageFile.size()));
  item.Add("signature", "Signature", rc == E_OK ? "valid (verified by the user certificate's key)" : "INVALID: " + ResultText(rc));
  item.Add("signed", "Signed", textPath);
  DescribeSignedMessage(s, file.get(), &item);
  return rc == E_OK;
}

}  // namespace qvxtool

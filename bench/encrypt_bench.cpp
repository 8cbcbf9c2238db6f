// Encryption through the library's enveloped-message streams beside the reference host's
// GOST 28147-89 alone over the same octets: the library's side must stay within a few percent
// of the cipher and keep constant memory whatever the length.
#include "encrypt_bench.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quorvex/enveloped.h"
#include "qvx_host/reference_host.h"

using namespace qvx;

namespace qvx_bench {
namespace {

constexpr size_t kPiece = 1 << 20;
const char kData[] = "1.2.840.113549.1.7.1";

// The host and the two keys behind the benchmark. Generate may give no key, which LibraryStream
// checks before it uses either.
struct Shared {
  qvx_host::Host host;
  std::unique_ptr<qvx_host::SigningKey> sender, recipient;
  uint8_t senderRecord[PUBLIC_RECORD_SIZE] = {}, recipientRecord[PUBLIC_RECORD_SIZE] = {};
  uint8_t serial[SERIAL_NUMBER_SIZE] = {1};
  int32_t kind = 0;
  Shared() {
    sender = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6));
    recipient = qvx_host::SigningKey::Generate(qvx_host::CurveChoice::Named(1, 6));
    // The kind is read from the sender alone but is also passed for the recipient; this holds
    // because both keys come from the same curve choice.
    if (sender) sender->GetPublicRecord(senderRecord), sender->GetKind(&kind);
    if (recipient) recipient->GetPublicRecord(recipientRecord);
  }
};

// Made on the first call and never deleted, so the services pointer given to the module stays
// valid. Only the module of that first call receives the services.
Shared& State(IModule* module) {
  static Shared* shared = nullptr;
  if (shared == nullptr) {
    shared = new Shared();
    module->SetHostServices(shared->host.services());
  }
  return *shared;
}

// total octets through the library's streams in 1 MiB pieces of one buffer.
class LibraryStream : public StreamOp {
 public:
  // Keys and, for decryption, the message are prepared here so that Run does not repeat that work.
  // Run must not be called once failure is set: in decrypt mode it relies on message_.
  LibraryStream(IModule* module, size_t total, bool decrypt) : module_(module), total_(total), decrypt_(decrypt) {
    Shared& s = State(module);
    if (!s.sender || !s.recipient) {
      failure = "no keys";
      return;
    }
    buffer_.assign(kPiece, 0x5A);
    // No EncryptUpdate is called here, so the prepared message gets no content; the chain stops at
    // the first step that fails.
    if (decrypt_) {
      // A message whose recipient entry the decryption opens; its content is streamed apart.
      if (module_->CreateObject(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, message_.out_void()) != E_OK ||
          message_->BeginEncrypt(kData, s.senderRecord, 1, s.kind, s.sender.get(), u"CN=Sender", s.serial) != E_OK ||
          message_->AddRecipient(s.recipientRecord, s.kind, u"CN=Recipient", s.serial) != E_OK ||
          message_->EncryptEnd() != E_OK || message_->EndRecipients() != E_OK) {
        failure = "preparing the message";
      }
    }
  }
  // Each run starts the same message object over with a Begin call. Encryption creates the object
  // on its first run and keeps it for later ones.
  bool Run() override {
    Shared& s = State(module_);
    uint32_t rc;
    if (decrypt_) {
      rc = message_->BeginDecrypt(s.recipientRecord, 1, s.recipient.get(), u"CN=Recipient", s.serial, s.senderRecord,
                                  0, nullptr, nullptr);
    } else {
      if (!message_ && module_->CreateObject(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE, message_.out_void()) != E_OK)
        return false;
      rc = message_->BeginEncrypt(kData, s.senderRecord, 1, s.kind, s.sender.get(), u"CN=Sender", s.serial);
    }
    for (size_t done = 0; rc == E_OK && done < total_; done += kPiece) {
      // The last piece is cut to what remains. The buffer is not refilled, even for decryption,
      // and nothing compares its contents: success means only that the calls returned E_OK.
      Blob piece = {static_cast<uint32_t>(std::min(kPiece, total_ - done)), buffer_.data()};
      rc = decrypt_ ? message_->DecryptUpdate(&piece) : message_->EncryptUpdate(&piece);
    }
    if (rc == E_OK) rc = decrypt_ ? message_->DecryptEnd() : message_->EncryptEnd();
    if (rc == E_OK && !decrypt_) rc = message_->EndRecipients();
    return rc == E_OK;
  }

 private:
  IModule* module_;
  size_t total_;
  bool decrypt_;
  Ref<IEnvelopedMessage> message_;
  std::vector<uint8_t> buffer_;
};

// The same octets through the host's cipher streams alone, as the library would call them.
class HostCipher : public StreamOp {
 public:
  HostCipher(IModule* module, size_t total, bool decrypt) : module_(module), total_(total), decrypt_(decrypt) {
    buffer_.assign(kPiece, 0x5A);
  }
  bool Run() override {
    // State also creates the host if no LibraryStream has been built yet.
    HostServices* services = State(module_).host.services();
    uint8_t key[32] = {7}, iv[8] = {3};
    uint32_t state = 0;
    uint32_t rc = decrypt_ ? services->DecryptBegin(qvx_host::Dke1WorkingForm(), key, iv, &state)
                           : services->EncryptBegin(qvx_host::Dke1WorkingForm(), key, iv, 1, &state);
    // Pieces are cut as in LibraryStream, so both sides make the same number of update calls: 1024
    // for 1 GiB, 4 for the smoke run.
    for (size_t done = 0; rc == 0 && done < total_; done += kPiece) {
      uint32_t n = static_cast<uint32_t>(std::min(kPiece, total_ - done));
      rc = decrypt_ ? services->DecryptUpdate(buffer_.data(), n, &state) : services->EncryptUpdate(buffer_.data(), n, &state);
    }
    if (rc == 0) rc = decrypt_ ? services->DecryptEnd(&state) : services->EncryptEnd(&state);
    return rc == 0;
  }

 private:
  IModule* module_;
  size_t total_;
  bool decrypt_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::vector<EncryptionCase> EncryptionCases(IModule* module, bool smoke) {
  const size_t total = smoke ? (size_t(4) << 20) : (size_t(1) << 30);
  const std::string size = smoke ? "4MiB" : "1GiB";
  std::vector<EncryptionCase> cases;
  for (bool decrypt : {false, true}) {
    std::string name = std::string(decrypt ? "decrypt" : "encrypt") + ".stream/" + size;
    // The lambdas copy what they capture, so the cases can outlive this call, but module must
    // still exist when make runs. No key is generated and no buffer filled before then.
    cases.push_back({name + "/qvx", [=] { return std::unique_ptr<StreamOp>(new LibraryStream(module, total, decrypt)); }});
    cases.push_back({name + "/host", [=] { return std::unique_ptr<StreamOp>(new HostCipher(module, total, decrypt)); }});
  }
  return cases;
}

}  // namespace qvx_bench

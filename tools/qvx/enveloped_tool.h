// Enveloped messages and keys as qvx handles them: a file holds the ContentInfo around the
// message; keys come from PKCS #8 files, the library's protected containers or PKCS #12 files.
#ifndef QVX_TOOL_ENVELOPED_TOOL_H
#define QVX_TOOL_ENVELOPED_TOOL_H

#include <memory>
#include <string>
#include <vector>

#include "wrapped_message.h"
#include "inspect.h"
#include "quorvex/enveloped.h"
#include "quorvex/private_key.h"
#include "qvx_host/reference_host.h"
#include "session.h"

namespace qvxtool {


// The rows of the kinds table: an enveloped message in its ContentInfo (it decodes only around
// enveloped data) and a protected key container.
DocumentKind EnvelopedMessageKind();
DocumentKind ProtectedKeyKind();

uint32_t DescribeEnvelopedMessage(Session& session, qvx::IUnknown* document, Node* out);
uint32_t DescribeProtectedKey(Session& session, qvx::IUnknown* document, Node* out);

// Where a key comes from, as the command line names it.
struct KeySource {
  std::string keyFile;       // PKCS #8 or a protected container
  std::string p12File;       // PKCS #12
  std::string password;      // from --password
  std::string passwordFile;  // from --password-file
  bool passwordGiven = false;
};

// Encrypt, decrypt and sign options as main reads them.
struct CryptoOptions {
  KeySource key;
  std::vector<std::string> recipients;  // --cert for encrypt
  std::string certificate;              // --cert for decrypt and sign: the key's own certificate
  std::string senderCertificate;        // --sender-cert
  std::string output;                   // -o
};

// A private key ready for the host, with its 76-octet public record.
struct LoadedKey {
  std::unique_ptr<qvx_host::SigningKey> key;
  std::vector<uint8_t> publicRecord;  // 76 octets
};

// Reads the password (the option, QVX_PASSWORD, the file, or the terminal without echo). False
// with a one-line reason in *error.
bool ReadPassword(const KeySource& source, const char* prompt, std::string* out, std::string* error);

// Loads the key of source. With a PKCS #12 file, the key whose public key is the one of
// certificateDer (when given) is chosen; without, the only key. False with *error set.
bool LoadKey(Session& session, const KeySource& source, const std::vector<uint8_t>* certificateDer, LoadedKey* out,
             std::string* error);

// A key as a private-key document on the demo's curve (1.6 with DKE 1): d from its record,
// wiped once used. The demo's message and envelope both write their keys this way.
uint32_t KeyDocumentOf(Session& s, qvx_host::SigningKey& key, qvx::Ref<qvx::IPrivateKeyDocument>* out);

// The demo's part: the CA key written, the user key protected and opened, a text encrypted by
// the CA for the user and decrypted. False with *failed set.
extern const char kDemoPassword[];
bool DemoEnvelope(Session& session, const std::string& dir, qvx_host::SigningKey& caKey,
                  qvx::ICertificateDocument* caCertificate, qvx_host::SigningKey& userKey,
                  qvx::ICertificateDocument* userCertificate, Node& root, std::string* failed);

int Encrypt(const CryptoOptions& options, const std::string& input);
int Decrypt(const CryptoOptions& options, const std::string& input);

}  // namespace qvxtool

#endif

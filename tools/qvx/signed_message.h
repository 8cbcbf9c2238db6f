// Signed messages as qvx reads them: a file holds the ContentInfo around the message; signers
// are named by issuer and serial number and their certificates found by both.
#ifndef QVX_TOOL_SIGNED_MESSAGE_H
#define QVX_TOOL_SIGNED_MESSAGE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspect.h"
#include "wrapped_message.h"
#include "quorvex/cms.h"
#include "quorvex/private_key.h"
#include "qvx_host/reference_host.h"
#include "session.h"

namespace qvxtool {

// The row of signed messages in the kinds table: the document is the file's ContentInfo
// (IContentInfoDocument); it decodes only around signed data, and encodes the message again.
DocumentKind SignedMessageKind();
bool IsSignedMessageKind(const DocumentKind& kind);

// The message inside a decoded ContentInfo of signed data.
uint32_t MessageOf(qvx::IUnknown* contentInfo, qvx::Ref<qvx::ISignedMessage>* out);
// A certificate file (DER or PEM) as a certificate document; false after a one-line message on
// stderr naming the file.
bool LoadCertificateFile(Session& session, const std::string& path, qvx::Ref<qvx::ICertificateDocument>* out);
// A ContentInfo's encoding around a message.
uint32_t FileOf(Session& session, qvx::ISignedMessage* message, Bytes* out);

// A signer's identity: the library's texts for calls, the encoding for display and matching.
struct SignerIdentity {
  std::u16string issuer;       // the library's issuer text, as the message's calls take it
  uint8_t serial[qvx::SERIAL_NUMBER_SIZE] = {};
  Bytes issuerName;            // the issuer Name's DER
  Bytes serialContent;         // the serial INTEGER's content octets
  std::string issuerText() const;  // in file order, as inspect shows certificate names
};

uint32_t ReadSignerIdentity(qvx::ISignedMessage* message, int32_t index, SignerIdentity* out);

// A certificate's issuer Name DER, its subject in file order and its serial's content octets,
// read from its to-be-signed encoding.
struct CertificateNames {
  Bytes issuerName;
  std::string issuer;
  std::string subject;
  Bytes serialContent;
};
bool ReadCertificateNames(qvx::ICertificateDocument* certificate, CertificateNames* out);

// Whether the certificate is the one the signer names: the same serial number and issuer.
bool CertificateMatches(qvx::ICertificateDocument* certificate, const SignerIdentity& signer);

// The signed and unsigned attributes, the form of the signed ones, the signature octets and
// the algorithms of the signer at index.
struct SignerParts {
  qvx::Ref<qvx::ISignerInfo> info;
  std::string digestAlgorithm;
  std::string signatureAlgorithm;
  Bytes signature;
  int32_t form = -1;  // ATTRIBUTE_FORM_*, -1 when unknown
};
uint32_t ReadSignerParts(qvx::ISignedMessage* message, int32_t index, SignerParts* out);

// qvx verify of a decoded message file: every signer with the certificate given (when it names
// the signer) or one the message carries, over contentPath streamed in pieces or the attached
// content. Prints each signer's result; 0 when all are valid, 1 when one does not verify, 3 when
// none is invalid but one could not be checked (no certificate, no content, a host failure).
int VerifyMessage(Session& session, const qvx_host::Host& host, const std::string& path, qvx::IUnknown* document,
                  const std::string& contentPath, const std::string& certificatePath);

// A signing key made from a private-key document, with what signing needs beside it.
struct SignerKey {
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[qvx::PUBLIC_RECORD_SIZE] = {};
  uint8_t digestParameters[qvx::PARAMETERS_SIZE] = {};  // the key's box: carried, or DKE 1
  std::string curve;                                     // the curve and box, for reports
};
// The reference host's key of the document's key octets (wiped after use) and DSTU 4145
// parameters; *step names what failed.
uint32_t KeyOfPrivateKeyDocument(qvx::IPrivateKeyDocument* document, SignerKey* out, std::string* step);

// Fills buffer with up to size content octets: the count, 0 at the end, -1 on a read error.
using ContentReader = std::function<long(uint8_t* buffer, size_t size)>;

// A new message signed through the signing stream with key, named by certificate's issuer and
// serial, over the content read in pieces: signed attributes signingTime and
// signingCertificateV2 in the form of RFC 5652 (contentType and messageDigest added when the
// stream finishes), the content attached unless detached, the certificate carried.
uint32_t SignMessage(Session& session, const qvx_host::Host& host, const SignerKey& key,
                     qvx::ICertificateDocument* certificate, bool detached, const ContentReader& read,
                     qvx::Ref<qvx::ISignedMessage>* out, std::string* step);

// The demo's signed message: the user's key written as a PKCS #8 file (user-key.der) and read
// back as qvx sign reads it, a short text (message.txt) signed with it into message.der with the
// content attached, verified with the key of the user certificate; each added to root. False
// when a step fails (printed) or the signature does not verify.
bool DemoSignedMessage(Session& session, const qvx_host::Host& host, const std::string& dir,
                       qvx_host::SigningKey& userKey, qvx::ICertificateDocument* userCertificate, Node& root);

// "contentType" for "1.2.840.113549.1.9.3", or null.
const char* SignedAttributeName(const std::string& oid);
// "data" for "1.2.840.113549.1.7.1", or null.
const char* ContentTypeName(const std::string& oid);

}  // namespace qvxtool

#endif

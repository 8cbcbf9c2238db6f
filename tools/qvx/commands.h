// The commands of qvx.
#ifndef QVX_TOOL_COMMANDS_H
#define QVX_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace qvxtool {

int Inspect(const std::vector<std::string>& files, bool json);
int Roundtrip(const std::vector<std::string>& files);
int Verify(const std::string& certificate, const std::string& issuer);
// qvx verify of any document: a time-stamp token or response checked with its authority's
// certificate (issuer, or the one the token carries) and, with content, its imprint against
// those octets; other documents as Verify.
int VerifyTimeStamp(const std::string& path, const std::string& issuer, const std::string& content);
int Demo(const std::string& dir, bool json);
// An unsigned status request for certificate, issued by issuer, written to out.
int OcspRequest(const std::string& issuer, const std::string& certificate, const std::string& out, bool json);
// inspect and verify of online status requests and responses, which qvx reads from their DER.
int InspectStatusMessages(const std::vector<std::string>& files, bool json);
int VerifyStatusMessage(const std::string& response, const std::string& responder);
// Whether every file is an online status request or response.
bool AreStatusMessages(const std::vector<std::string>& files);
// Whether the file is an OCSP response that qvx reads itself.
bool IsStatusResponseFile(const std::string& path);
// Whether the file is a signed message (other than a time-stamp token).
bool IsSignedMessageFile(const std::string& path);
// qvx verify of a signed message: each signer with its certificate (certificate when it names
// the signer, else one the message carries), over content (streamed) or the attached content.
// 0: all valid; 1: a signature does not verify; 3: none invalid, one could not be checked.
int VerifySignedMessage(const std::string& path, const std::string& content, const std::string& certificate);
// qvx sign: a signed message over content written to output, signed with a PKCS #8 key (key) or
// the certificate's key in a PKCS #12 file (p12), and named by its certificate.
struct SignOptions {
  std::string key;
  std::string p12;
  std::string certificate;
  std::string content;
  std::string output;
  bool detached = false;
};
int Sign(const SignOptions& options);
// qvx validate of a signed message: each signer's signature, its path to an anchor in the trust
// folder at the signing time and status from the lists and OCSP responses given. 0 VALID,
// 1 INVALID, 2 INDETERMINATE, 3 when it cannot run (usage, an input that does not read).
struct ValidateOptions {
  std::string message;
  std::string content;
  std::string trust;
  std::string certs;
  std::vector<std::string> crls;
  std::vector<std::string> responses;  // --ocsp
};
int Validate(const ValidateOptions& options, bool json);

// The status documents of a test PKI, signed through the reference host with a key given as
// the other commands take it (key options in main). Times are YYYYMMDDHHMMSSZ; empty: now.
struct IssueOptions {
  std::string issuer;                // the CA's certificate
  std::string certificate;           // --cert: the certificate asked about, or the signer's own
  std::string responder;             // --responder: the OCSP responder's certificate (default the CA)
  std::vector<std::string> revoke;   // --revoke CERT[=TIME]
  std::string revoked;               // --revoked TIME (ocsp-respond)
  bool unknown = false;              // --unknown (ocsp-respond)
  std::string number;                // --number N (crl-issue)
  std::string deltaBase;             // --delta BASE (crl-issue): a delta list on list number BASE
  std::string thisUpdate, nextUpdate, time;
  std::string output;
};
struct KeySource;
// qvx crl-issue: a revocation list of the CA naming each certificate of --revoke.
int CrlIssue(const IssueOptions& options, const KeySource& key);
// qvx ocsp-respond: a basic OCSP response about one certificate, signed by the responder.
int OcspRespond(const IssueOptions& options, const KeySource& key);
// qvx stamp: a signature time-stamp token added to each signer of a signed message, issued
// with the authority's certificate (--cert) and key.
int Stamp(const std::string& message, const IssueOptions& options, const KeySource& key);

}  // namespace qvxtool

#endif

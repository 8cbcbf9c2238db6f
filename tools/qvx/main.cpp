// qvx: the command-line host of the library. It uses only the public headers and the three
// exports, as any host does, with the reference host for digests and signatures.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "enveloped_tool.h"

namespace {

// One string for both the help and the usage error. The option loop in main does not read it, so a
// new option has to be added in both places.
const char kUsage[] =
    "usage:\n"
    "  qvx inspect [--json] FILE...        print every field of each document\n"
    "  qvx roundtrip FILE...               decode and re-encode; report byte-identical or the first difference\n"
    "  qvx verify CERT [--issuer ISSUER]   check a certificate's signature (self-signed without --issuer)\n"
    "  qvx verify TOKEN [--issuer TSA] [--content FILE]\n"
    "                                      check a time-stamp token's (or response's) signature with the\n"
    "                                      authority's certificate (TSA, or the one the token carries) and,\n"
    "                                      given the stamped octets (or a signed file whose signature it\n"
    "                                      stamps), its imprint\n"
    "  qvx verify MESSAGE [--content FILE] [--cert CERT]\n"
    "                                      check every signer of a signed message with its certificate (CERT,\n"
    "                                      or one the message carries) over the attached content or FILE;\n"
    "                                      exit 1 when a signature does not verify, 3 when one is not checked\n"
    "  qvx sign (--key KEY | --p12 KEYS.p12) --cert CERT [--detached] FILE -o OUT\n"
    "                                      sign FILE with a PKCS #8 key (or CERT's key in a PKCS #12 file) and\n"
    "                                      its certificate CERT: a signed message with signingTime and\n"
    "                                      signingCertificateV2, the content attached unless --detached\n"
    "  qvx validate MESSAGE [--content FILE] --trust DIR [--certs DIR] [--crl FILE...] [--ocsp FILE...]\n"
    "               [--json]               whether each signer is valid: its signature, a path from its\n"
    "                                      certificate to an anchor in DIR at the signing time (a time-stamp\n"
    "                                      whose authority's own path holds, signingTime or now), status\n"
    "                                      from the lists and OCSP responses given (--crl, --ocsp repeated);\n"
    "                                      exit 0 VALID, 1 INVALID, 2 INDETERMINATE, 3 a usage error or an\n"
    "                                      input that cannot be read\n"
    "  qvx crl-issue --issuer CA KEY-OPTIONS [--revoke CERT[=TIME]...] [--number N] [--delta BASE]\n"
    "               [--this-update TIME] [--next-update TIME] -o LIST\n"
    "                                      a revocation list of CA (signed with its key) naming each CERT,\n"
    "                                      revoked at TIME (default this update); with --delta, a delta\n"
    "                                      list on the complete list numbered BASE\n"
    "  qvx ocsp-respond --issuer CA --cert CERT KEY-OPTIONS [--responder RESPONDER] [--revoked TIME |\n"
    "               --unknown] [--this-update TIME] [--next-update TIME] -o RESPONSE\n"
    "                                      an RFC 6960 response about CERT (good unless --revoked or\n"
    "                                      --unknown), signed with the key of RESPONDER (default CA), which\n"
    "                                      it carries; identifiers by GOST 34.311-95 as ocsp-request\n"
    "  qvx stamp MESSAGE --cert TSA KEY-OPTIONS [--time TIME] -o OUT\n"
    "                                      add a signature time-stamp token of the authority TSA (its key)\n"
    "                                      to each signer of MESSAGE\n"
    "  qvx demo [--json] [DIR]             build, sign, verify and inspect a small PKI (DIR: a temporary folder)\n"
    "  qvx ocsp-request --issuer CA --cert CERT -o REQ [--json]\n"
    "                                      write an unsigned RFC 6960 status request for CERT (with a nonce);\n"
    "                                      its issuer name and key hashes are GOST 34.311-95 digests\n"
    "                                      (1.2.804.2.1.1.1.1.2.1), as the national responders expect, taken\n"
    "                                      by the reference host with the box of CA's key\n"
    "  qvx encrypt --cert RECIPIENT... KEY-OPTIONS --sender-cert CERT FILE -o OUT\n"
    "                                      encrypt FILE for each RECIPIENT certificate (--cert repeated) with the\n"
    "                                      sender's key: an enveloped message of the library's own form\n"
    "  qvx decrypt KEY-OPTIONS --cert CERT [--sender-cert CERT] MESSAGE -o OUT\n"
    "                                      decrypt for the key of CERT: the national form (key agreement\n"
    "                                      1.2.804.2.1.1.1.1.3.4) by the reference host, the library's own form\n"
    "                                      with the sender's certificate\n"
    "KEY-OPTIONS: --key FILE (PKCS #8 or a protected key container) or --p12 FILE (PKCS #12; the key of\n"
    "  --cert is chosen), with the password from --password-file FILE, the QVX_PASSWORD variable or a\n"
    "  prompt without echo; --password P also works but is visible to other users of the machine.\n"
    "TIME: YYYYMMDDHHMMSSZ (UTC). Files are DER or PEM.\n";

// Returns the exit code as well as printing, so that main can end with the call itself.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

// Works in two steps. The loop sorts the arguments into options and operands, then a chain of
// tests runs the first command whose name, operand count and required options all fit. The order
// of the tests matters for verify and inspect, where several branches share one command name.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  std::string command = args[0];
  // With the command removed, the loop sees only options and operands.
  args.erase(args.begin());
  bool json = false;
  std::string issuer, content;
  std::string certificate, output;
  std::string key, p12;
  bool detached = false;
  qvxtool::CryptoOptions crypto;
  std::vector<std::string> rest;
  std::string trust, certsDir;
  std::vector<std::string> crls, responses;
  qvxtool::IssueOptions issue;
  // An option that needs a value matches only if another argument follows. In "verify a.cer
  // --issuer" the last word therefore lands in rest, which then has two entries, and since verify
  // wants one, the usage text is shown. The next argument is taken as the value whatever it looks
  // like, even if it starts with dashes.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--issuer" && i + 1 < args.size()) {
      issuer = args[++i];
    } else if (args[i] == "--content" && i + 1 < args.size()) {
      content = args[++i];
    } else if (args[i] == "--cert" && i + 1 < args.size()) {
      // Kept in two ways: certificate holds the last --cert given, while recipients collects each
      // of them for encrypt. After "--cert a --cert b", certificate is b and recipients is a, b.
      certificate = args[++i];
      crypto.recipients.push_back(certificate);
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (args[i] == "--key" && i + 1 < args.size()) {
      key = args[++i];
    } else if (args[i] == "--p12" && i + 1 < args.size()) {
      p12 = args[++i];
    } else if (args[i] == "--password" && i + 1 < args.size()) {
      crypto.key.password = args[++i];
      // Recorded apart from the text, so that an empty password still counts as given and
      // ReadPassword does not go on to the other sources.
      crypto.key.passwordGiven = true;
    } else if (args[i] == "--password-file" && i + 1 < args.size()) {
      crypto.key.passwordFile = args[++i];
    } else if (args[i] == "--sender-cert" && i + 1 < args.size()) {
      crypto.senderCertificate = args[++i];
    } else if (command == "validate" && args[i] == "--trust" && i + 1 < args.size()) {
      // The options from here to --time are tied to their commands. Under another command the same
      // word is not recognised and becomes an operand, which commands with a fixed operand count
      // then reject.
      trust = args[++i];
    } else if (command == "validate" && args[i] == "--certs" && i + 1 < args.size()) {
      certsDir = args[++i];
    } else if (command == "validate" && args[i] == "--crl" && i + 1 < args.size()) {
      crls.push_back(args[++i]);
    } else if (command == "validate" && args[i] == "--ocsp" && i + 1 < args.size()) {
      responses.push_back(args[++i]);
    } else if (command == "crl-issue" && args[i] == "--revoke" && i + 1 < args.size()) {
      // Stored whole, with the =TIME part if there is one; nothing is split here.
      issue.revoke.push_back(args[++i]);
    } else if (command == "crl-issue" && args[i] == "--number" && i + 1 < args.size()) {
      issue.number = args[++i];
    } else if (command == "crl-issue" && args[i] == "--delta" && i + 1 < args.size()) {
      issue.deltaBase = args[++i];
    } else if (command == "ocsp-respond" && args[i] == "--responder" && i + 1 < args.size()) {
      issue.responder = args[++i];
    } else if (command == "ocsp-respond" && args[i] == "--revoked" && i + 1 < args.size()) {
      issue.revoked = args[++i];
    } else if (command == "ocsp-respond" && args[i] == "--unknown") {
      issue.unknown = true;
    } else if ((command == "crl-issue" || command == "ocsp-respond") && args[i] == "--this-update" && i + 1 < args.size()) {
      issue.thisUpdate = args[++i];
    } else if ((command == "crl-issue" || command == "ocsp-respond") && args[i] == "--next-update" && i + 1 < args.size()) {
      issue.nextUpdate = args[++i];
    } else if (command == "stamp" && args[i] == "--time" && i + 1 < args.size()) {
      issue.time = args[++i];
    } else if (args[i] == "--detached") {
      detached = true;
    } else if (args[i] == "--help" || args[i] == "-h") {
      // Help that was asked for goes to standard output with exit code 0, while Usage writes to
      // standard error and returns 2. It acts at once, so arguments after it are not looked at.
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      // Unknown or mistyped options arrive here too and are treated as operands. There is no
      // separate message for them: they show up as a wrong operand count or, for inspect and
      // roundtrip, as a file name.
      rest.push_back(args[i]);
    }
  }
  // Online status messages are read by qvx itself from their DER.
  if (command == "inspect" && qvxtool::AreStatusMessages(rest)) return qvxtool::InspectStatusMessages(rest, json);
  // A response's signature is read by qvx itself; a request's (the national profile signs them)
  // goes through its document below.
  if (command == "verify" && rest.size() == 1 && qvxtool::IsStatusResponseFile(rest[0])) {
    // Verify chooses by the content of the file: first a status response, then a signed message,
    // and last whatever remains. An empty issuer is passed on as it is.
    return qvxtool::VerifyStatusMessage(rest[0], issuer);
  }
  // Reached only when the operands were not all taken as status messages above, so this call has
  // to come second.
  if (command == "inspect" && !rest.empty()) return qvxtool::Inspect(rest, json);
  if (command == "roundtrip" && !rest.empty()) return qvxtool::Roundtrip(rest);
  // A signed message's signer certificate is --cert; --issuer, as other documents name theirs, too.
  if (command == "verify" && rest.size() == 1 && qvxtool::IsSignedMessageFile(rest[0])) {
    return qvxtool::VerifySignedMessage(rest[0], content, certificate.empty() ? issuer : certificate);
  }
  // Takes every single operand the two tests above did not claim. That includes certificates,
  // since no other branch handles the plain "verify CERT" form.
  if (command == "verify" && rest.size() == 1) return qvxtool::VerifyTimeStamp(rest[0], issuer, content);
  // The two emptiness tests differ exactly when one of --key and --p12 is given. With only --key
  // it is false against true, which passes; with both it is false against false, and with neither
  // true against true, so both cases end in the usage text.
  if (command == "sign" && rest.size() == 1 && (key.empty() != p12.empty()) && !certificate.empty() && !output.empty()) {
    // The braces fill the structure by position, so the order here must follow the order of its
    // fields.
    return qvxtool::Sign({key, p12, certificate, rest[0], output, detached});
  }
  // The commands from here on take their key through crypto.key, which already holds the password
  // options from the loop. The file names are added now, before any of those commands is called.
  crypto.key.keyFile = key;
  crypto.key.p12File = p12;
  crypto.certificate = certificate;
  crypto.output = output;
  // Only the operand and the choice of key are checked for encrypt and decrypt. The recipients,
  // the sender's certificate and the output path are passed on as given, empty or not.
  if (command == "encrypt" && rest.size() == 1 && (key.empty() != p12.empty())) return qvxtool::Encrypt(crypto, rest[0]);
  if (command == "decrypt" && rest.size() == 1 && (key.empty() != p12.empty())) return qvxtool::Decrypt(crypto, rest[0]);
  // The request is unsigned, so no key option is asked for. Both certificates come as options, so
  // a stray operand is an error.
  if (command == "ocsp-request" && rest.empty() && !issuer.empty() && !certificate.empty() && !output.empty()) {
    return qvxtool::OcspRequest(issuer, certificate, output, json);
  }
  // Of the options, only the trust folder is required; the content, the further certificates, the
  // lists and the responses may be empty.
  if (command == "validate" && rest.size() == 1 && !trust.empty()) {
    return qvxtool::Validate({rest[0], content, trust, certsDir, crls, responses}, json);
  }
  // validate keeps 2 for INDETERMINATE: its usage errors answer 3.
  if (command == "validate") return Usage() + 1;
  // The loop filled the fields that belong to one issuing command. The options shared with other
  // commands are copied in here, before the first command that reads them.
  issue.issuer = issuer;
  issue.certificate = certificate;
  issue.output = output;
  // The same one-of-two test as for sign, named because three commands below use it.
  const bool oneKey = key.empty() != p12.empty();
  // The certificates to revoke are not required, so a list that names none can be issued. The
  // number, the base and the times are optional as well.
  if (command == "crl-issue" && rest.empty() && oneKey && !issuer.empty() && !output.empty()) {
    return qvxtool::CrlIssue(issue, crypto.key);
  }
  // The certificate is required here because it is the one the response is about; the responder
  // may be left out.
  if (command == "ocsp-respond" && rest.empty() && oneKey && !issuer.empty() && !certificate.empty() && !output.empty()) {
    return qvxtool::OcspRespond(issue, crypto.key);
  }
  // Here --cert names the authority's certificate, and the message to stamp is the single operand.
  if (command == "stamp" && rest.size() == 1 && oneKey && !certificate.empty() && !output.empty()) {
    return qvxtool::Stamp(rest[0], issue, crypto.key);
  }
  // The folder is optional: without an operand, Demo receives an empty string.
  if (command == "demo" && rest.size() <= 1) return qvxtool::Demo(rest.empty() ? std::string() : rest[0], json);
  // Ends an unknown command and also a known one whose operands or required options did not fit
  // any test above.
  return Usage();
}

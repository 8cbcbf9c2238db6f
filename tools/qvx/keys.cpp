// Keys for encryption, decryption and signing: PKCS #8 files, the library's protected key
// containers and PKCS #12 files (opened by the reference host), and the passwords that open
// them. Passwords are never echoed or printed and are wiped when done with.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

#include "enveloped_tool.h"
#include "qvx_host/national.h"
#include "qvx_host/pkcs12.h"
#include "text.h"
#include "wipe.h"

using namespace qvx;

namespace qvxtool {
namespace {

// A text without its line end.
void Chop(std::string* text) {
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
}

#ifdef _WIN32
// The read stops at a line end or after 255 characters. The line end stays in the text, and
// ReadPassword takes it off with Chop.
bool PromptWithoutEcho(const char* prompt, std::string* out, std::string* error) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails on a handle that is not a console, such as a pipe or a file, so a
  // password is never taken from redirected input.
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) {
    *error = "no console to ask for the password: give --password-file or QVX_PASSWORD";
    return false;
  }
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  // Only the echo bit is cleared; the other mode bits stay as they were found. The saved mode goes
  // back right after the read and before its result is looked at, so a failed read does not leave
  // the user's console without echo.
  SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  char buffer[256];
  bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
  SetConsoleMode(in, mode);
  // The user's Enter was not echoed, so the line is ended by hand.
  std::fputs("\n", stderr);
  if (read) out->assign(buffer);
  // The buffer is not read again, so plain writes could be dropped by the optimiser. Writing
  // through a volatile pointer keeps them.
  volatile char* p = buffer;
  for (size_t i = 0; i < sizeof buffer; ++i) p[i] = 0;
  if (!read) *error = "no password was read";
  return read;
}
#else
// Talks to the controlling terminal, not to the standard streams, so the prompt works while input
// and output are redirected. The result still carries its line end, as on Windows.
bool PromptWithoutEcho(const char* prompt, std::string* out, std::string* error) {
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) {
    *error = "no terminal to ask for the password: give --password-file or QVX_PASSWORD";
    return false;
  }
  int fd = fileno(tty);
  termios saved = {};
  // Nothing has been changed on the terminal yet, so closing it is all the cleanup this failure
  // needs.
  if (tcgetattr(fd, &saved) != 0) {
    std::fclose(tty);
    *error = "the terminal cannot hide the password: give --password-file or QVX_PASSWORD";
    return false;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // With ECHO off, ECHONL still shows the line end, so the cursor moves on after Enter and no
  // newline has to be printed.
  quiet.c_lflag |= ECHONL;
  std::fputs(prompt, tty);
  std::fflush(tty);
  bool read = false;
  char buffer[256];
  // TCSAFLUSH throws away input typed before the switch, so stray keys do not become part of the
  // password. If echo cannot be turned off, nothing is read and the call fails, so the password is
  // not typed in view.
  if (tcsetattr(fd, TCSAFLUSH, &quiet) == 0) {
    read = std::fgets(buffer, sizeof buffer, tty) != nullptr;
    tcsetattr(fd, TCSAFLUSH, &saved);
  }
  std::fclose(tty);
  if (read) out->assign(buffer);
  volatile char* p = buffer;
  for (size_t i = 0; i < sizeof buffer; ++i) p[i] = 0;
  if (!read) *error = "no password was read";
  return read;
}
#endif

// The certificate's public key compared with the key's public record.
bool SameKey(const qvx_host::SigningKey& key, const Bytes& certificateDer) {
  qvx_host::CertificateFields fields;
  if (qvx_host::ReadCertificate(qvx_host::OctetView(certificateDer.data(), certificateDer.size()), &fields) != E_OK)
    return false;
  uint8_t record[PUBLIC_RECORD_SIZE] = {};
  // The size is checked before the comparison, which would otherwise read past the end of record.
  if (key.GetPublicRecord(record) != E_OK || fields.publicKey.size > sizeof record) return false;
  if (std::memcmp(record, fields.publicKey.data, fields.publicKey.size) != 0) return false;
  // A certificate key shorter than the record matches only if the rest of the record is zero. With
  // a key of 33 octets, octets 0 to 32 are compared and each one from 33 on must be 0.
  for (size_t i = fields.publicKey.size; i < sizeof record; ++i) {
    if (record[i] != 0) return false;
  }
  return true;
}

// Takes ownership of key. The public record is read first, because the move leaves key null.
bool Finish(std::unique_ptr<qvx_host::SigningKey> key, LoadedKey* out) {
  out->publicRecord.assign(PUBLIC_RECORD_SIZE, 0);
  key->GetPublicRecord(out->publicRecord.data());
  out->key = std::move(key);
  return true;
}

// The octets remain the caller's, and LoadKey wipes them as soon as this returns. The path serves
// only to label the error.
bool FromPkcs8(const uint8_t* der, size_t size, const std::string& path, LoadedKey* out, std::string* error) {
  uint32_t rc = E_OK;
  std::unique_ptr<qvx_host::SigningKey> key = qvx_host::KeyFromPrivateKeyInfo(qvx_host::OctetView(der, size), &rc);
  if (!key) {
    *error = path + ": the host cannot use this key: " + ResultText(rc);
    return false;
  }
  return Finish(std::move(key), out);
}

// With a certificate, picks the key that belongs to it. Without one, the file must hold exactly
// one key the host can use.
bool LoadPkcs12(const KeySource& source, const Bytes* certificateDer, LoadedKey* out, std::string* error) {
  Input input;
  if (!ReadInput(source.p12File, &input, error)) {
    *error = source.p12File + ": cannot read: " + *error;
    return false;
  }
  std::string password;
  if (!ReadPassword(source, "PKCS #12 password: ", &password, error)) return false;
  qvx_host::Pkcs12Contents contents;
  uint32_t rc = qvx_host::OpenPkcs12(qvx_host::OctetView(input.der.data(), input.der.size()),
                                     qvx_host::OctetView(reinterpret_cast<const uint8_t*>(password.data()),
                                                         password.size()),
                                     &contents);
  // Wiped before rc is looked at, so the failing and the succeeding path are both covered.
  Wipe(&password);
  if (rc != E_OK) {
    *error = source.p12File + ": does not open: " +
             (rc == E_BAD_VALUE ? std::string("wrong password or damaged file") : ResultText(rc));
    return false;
  }
  std::unique_ptr<qvx_host::SigningKey> chosen;
  size_t usable = 0;
  for (const qvx_host::Pkcs12Key& bag : contents.keys) {
    std::unique_ptr<qvx_host::SigningKey> key = qvx_host::KeyFromPrivateKeyInfo(bag.privateKeyInfo.view());
    // Keys the host cannot use are not counted, so a file with one usable key and one foreign key
    // still opens without a certificate.
    if (!key) continue;
    ++usable;
    // Without a certificate the first usable key stays chosen while the count goes on. With three
    // usable keys, chosen is the first, usable reaches 3 and the check below refuses the file.
    if (certificateDer != nullptr ? SameKey(*key, *certificateDer) : !chosen) chosen = std::move(key);
  }
  if (certificateDer == nullptr && usable > 1) {
    *error = source.p12File + ": holds " + std::to_string(usable) + " keys: name the key's certificate with --cert";
    return false;
  }
  if (!chosen) {
    *error = source.p12File + (usable == 0 ? ": holds no key the host can use"
                                           : ": holds no key of the certificate given");
    return false;
  }
  return Finish(std::move(chosen), out);
}

}  // namespace

// The first source present wins: the password given directly, then the file, then the environment,
// then the prompt. The flag is tested instead of the text, so an empty password given on purpose
// counts.
bool ReadPassword(const KeySource& source, const char* prompt, std::string* out, std::string* error) {
  if (source.passwordGiven) {
    *out = source.password;
    return true;
  }
  if (!source.passwordFile.empty()) {
    FILE* f = std::fopen(source.passwordFile.c_str(), "rb");
    if (f == nullptr) {
      *error = source.passwordFile + ": cannot read the password file";
      return false;
    }
    char buffer[256];
    // Only the first line is used, up to 255 characters. An empty file gives an empty password,
    // not an error.
    bool read = std::fgets(buffer, sizeof buffer, f) != nullptr;
    std::fclose(f);
    out->assign(read ? buffer : "");
    volatile char* p = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i) p[i] = 0;
    Chop(out);
    return true;
  }
  const char* env = std::getenv("QVX_PASSWORD");
  // A variable that is set but empty is an empty password and suppresses the prompt. Its value is
  // taken as it stands, without Chop.
  if (env != nullptr) {
    out->assign(env);
    return true;
  }
  if (!PromptWithoutEcho(prompt, out, error)) return false;
  Chop(out);
  return true;
}

// A PKCS #12 file takes precedence over a key file. The certificate matters only there; a key file
// holds one key, so nothing is chosen by it.
bool LoadKey(Session& s, const KeySource& source, const Bytes* certificateDer, LoadedKey* out, std::string* error) {
  if (!source.p12File.empty()) return LoadPkcs12(source, certificateDer, out, error);
  if (source.keyFile.empty()) {
    *error = "no key: give --key FILE or --p12 FILE";
    return false;
  }
  Input input;
  if (!ReadInput(source.keyFile, &input, error)) {
    *error = source.keyFile + ": cannot read: " + *error;
    return false;
  }
  // The blob only points into input.der, which must stay alive and unchanged while the blob is in
  // use.
  Blob blob = {static_cast<uint32_t>(input.der.size()), input.der.data()};
  Ref<IPrivateKeyDocument> plain;
  // Decoding serves as the test of format: if the octets are accepted as PKCS #8, the key is built
  // from them directly and no password is asked for.
  if (s.Create(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT, &plain) == E_OK && plain->SetEncoded(&blob) == E_OK) {
    bool ok = FromPkcs8(input.der.data(), input.der.size(), source.keyFile, out, error);
    Wipe(&input.der);
    return ok;
  }
  Ref<IProtectedKeyContainer> container;
  if (s.Create(KEY_PROTECTED_KEY_CONTAINER, IID_PROTECTED_KEY_CONTAINER, &container) != E_OK ||
      container->SetEncoded(&blob) != E_OK) {
    *error = source.keyFile + ": neither a PKCS #8 private key nor a protected key container";
    return false;
  }
  // Asked for only once the container has decoded, so a file of the wrong kind is reported without
  // a prompt.
  std::string password;
  if (!ReadPassword(source, "Key password: ", &password, error)) return false;
  Ref<IPrivateKeyDocument> opened;
  uint32_t rc = container->Unprotect(password.c_str(), opened.out());
  Wipe(&password);
  if (rc != E_OK) {
    *error = source.keyFile + ": does not open: " +
             (rc == E_HOST_FAILED ? std::string("wrong password or damaged container") : ResultText(rc));
    return false;
  }
  OwnedBlob encoded(s.module());
  rc = opened->GetEncoded(&encoded.blob);
  if (rc != E_OK) {
    *error = source.keyFile + ": the opened key does not encode: " + ResultText(rc);
    return false;
  }
  Bytes der(encoded.blob.data, encoded.blob.data + encoded.blob.length);
  // The opened key now exists twice, in the library's buffer and in der. The first copy is cleared
  // here and the second after FromPkcs8 has used it.
  volatile uint8_t* p = encoded.blob.data;
  for (uint32_t i = 0; p != nullptr && i < encoded.blob.length; ++i) p[i] = 0;
  bool ok = FromPkcs8(der.data(), der.size(), source.keyFile, out, error);
  Wipe(&der);
  return ok;
}

}  // namespace qvxtool

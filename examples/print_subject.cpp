// The smallest useful host: the library is loaded with the program (through its import library
// or shared object), initialised, given a host, asked to read a certificate and print its
// subject, and finalised.
//
//   print_subject CERTIFICATE.der
//
// Built with QVX_EXAMPLE_REFERENCE_HOST it hands the library the reference host (digests and
// signatures); reading a document needs no host call, so it also runs without one.
#include <stdio.h>
#include <stdlib.h>

#include <quorvex/quorvex.h>
#include <quorvex/version.h>
#ifdef QVX_EXAMPLE_REFERENCE_HOST
#include <qvx_host/reference_host.h>
#endif

// UTF-16 text as UTF-8, for the terminal.
static void PrintUtf8(const char16_t* s) {
  for (; *s != 0; ++s) {
    uint32_t c = *s;
    if (c >= 0xD800 && c < 0xDC00 && s[1] >= 0xDC00 && s[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++s - 0xDC00);
    if (c < 0x80) printf("%c", static_cast<int>(c));
    else if (c < 0x800) printf("%c%c", 0xC0 | (c >> 6), 0x80 | (c & 0x3F));
    else if (c < 0x10000) printf("%c%c%c", 0xE0 | (c >> 12), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
    else printf("%c%c%c%c", 0xF0 | (c >> 18), 0x80 | ((c >> 12) & 0x3F), 0x80 | ((c >> 6) & 0x3F), 0x80 | (c & 0x3F));
  }
}

static int Fail(const char* what, uint32_t rc) {
  const char* name = qvx::ResultName(rc);
  fprintf(stderr, "%s: %s\n", what, name != nullptr ? name : "unknown result");
  return 1;
}

// Reads the certificate and prints its subject; every reference is released on return.
static int PrintSubject(qvx::IModule* module, const char* path) {
  static uint8_t der[1 << 16];
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return Fail(path, qvx::E_NOT_FOUND);
  qvx::Blob blob = {static_cast<uint32_t>(fread(der, 1, sizeof der, file)), der};
  fclose(file);

  qvx::Ref<qvx::ICertificateDocument> cert;
  uint32_t rc = module->CreateObject(qvx::KEY_CERTIFICATE_DOCUMENT, qvx::IID_CERTIFICATE_DOCUMENT, cert.out_void());
  if (rc != qvx::E_OK) return Fail("CreateObject", rc);
  if ((rc = cert->SetEncoded(&blob)) != qvx::E_OK) return Fail(path, rc);
  int32_t length = 0;  // first the length, terminator included, then the text
  if ((rc = cert->GetSubject(nullptr, &length)) != qvx::E_OK) return Fail("GetSubject", rc);
  char16_t* subject = static_cast<char16_t*>(calloc(length, sizeof(char16_t)));
  if (subject == nullptr) return Fail("GetSubject", qvx::E_NO_MEMORY);
  if ((rc = cert->GetSubject(subject, &length)) == qvx::E_OK) {
    printf("subject: ");
    PrintUtf8(subject);
    printf("\n");
  }
  free(subject);
  return rc == qvx::E_OK ? 0 : Fail("GetSubject", rc);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: print_subject CERTIFICATE.der\n");
    return 2;
  }
  uint32_t rc = QvxInitialize();
  if (rc != qvx::E_OK) return Fail("QvxInitialize", rc);
  qvx::IModule* module = nullptr;
  if ((rc = QvxGetInterface(&module)) != qvx::E_OK) {
    QvxFinalize();
    return Fail("QvxGetInterface", rc);
  }
  uint32_t version = 0;
  module->GetVersion(&version);
  printf("Quorvex module %u.%u (0x%x), headers %u.%u\n", version >> 8, version & 0xFF, version, QVX_VERSION_MAJOR,
         QVX_VERSION_MINOR);

#ifdef QVX_EXAMPLE_REFERENCE_HOST
  qvx_host::Host host;
  module->SetHostServices(host.services());
  printf("host: the reference host\n");
#else
  printf("host: none\n");
#endif
  int status = PrintSubject(module, argv[1]);

  module->SetHostServices(nullptr);  // before the host goes
  module->Release();
  QvxFinalize();
  return status;
}

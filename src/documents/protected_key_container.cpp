#include "documents/protected_key_container.h"

#include <cstring>

#include "asn1/types/asn_secret_octet_string.h"
#include "documents/private_key_document.h"
#include "documents/signing.h"
#include "frame/ansi_text.h"
#include "frame/host_services.h"
#include "national/dstu4145_params.h"
#include "national/parameter_sets.h"
#include "x509/algorithm_identifier.h"

namespace qvx {
namespace {

// The password as the host is handed it: UTF-16 in a fixed working buffer, wiped when it goes.
class PasswordText {
 public:
  PasswordText() = default;
  PasswordText(const PasswordText&) = delete;
  PasswordText& operator=(const PasswordText&) = delete;
  ~PasswordText() { host::Wipe(units_, sizeof units_); }

  // No more than kMaxPasswordOctets + 1 octets of the caller's text are read.
  uint32_t Take(const char* password) {
    if (password == nullptr) return E_INVALID_ARG;
    uint32_t octets = 0;
    while (octets <= kMaxPasswordOctets && password[octets] != '\0') ++octets;
    if (octets > kMaxPasswordOctets) return E_INVALID_ARG;
    uint32_t rc = ansi::CheckModule();
    if (rc != E_OK) return rc;
    ansi::ToWide(password, octets, units_);
    return E_OK;
  }
  const char16_t* text() const { return units_; }

 private:
  char16_t units_[kMaxPasswordOctets + 1] = {};
};

// The element's whole encoding in a wiped buffer.
uint32_t EncodeSecret(IElement* element, SecretOctets* out) {
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  if (!out->Resize(length)) return E_NO_MEMORY;
  uint32_t written = 0;
  rc = element->Encode(out->data(), &written);
  if (rc == E_OK && written != length) rc = E_BAD_VALUE;
  if (rc != E_OK) out->Clear();
  return rc;
}

}  // namespace

ProtectedKeyContainer::ProtectedKeyContainer() {
  Component(encryptionAlgorithm_);
  Component(encryptedData_);
  encryptionAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
}

// The container changes only once the ciphertext, its parameters and its algorithm are all in
// hand: a failure leaves it as it was.
uint32_t QVX_CALL ProtectedKeyContainer::Protect(IUnknown* element, const char* password) {
  PasswordText text;
  uint32_t rc = text.Take(password);
  if (rc != E_OK) return rc;
  Ref<IElement> view;
  rc = x509::ElementOf(element, &view);
  if (rc != E_OK) return rc;
  SecretOctets buffer;
  rc = EncodeSecret(view.get(), &buffer);
  if (rc != E_OK) return rc;

  uint8_t value4[kProtectionValue4Size] = {};
  uint8_t value[kOctets8Size] = {};
  int32_t valueLength = 0;
  rc = host::PasswordEncrypt(buffer.data(), buffer.size(), sbox::Default(), value4, value, &valueLength, text.text());
  if (rc != E_OK) return rc;
  // The second value must fit its parameter slot; another length is a host that misbehaved.
  if (valueLength < 0 || valueLength > static_cast<int32_t>(kProtectionValueMaxSize)) return E_HOST_FAILED;

  Ref<IPasswordProtectionParameters> parameters;
  rc = CreateAndQuery(&Create<PasswordProtectionParameters>, IID_PASSWORD_PROTECTION_PARAMETERS,
                      parameters.out_void());
  if (rc == E_OK) rc = parameters->SetParameterValues(value4, value, static_cast<uint32_t>(valueLength));
  Ref<IAlgorithmIdentifier> algorithm;
  if (rc == E_OK) rc = NewAlgorithmWithParameters(kPasswordProtectionOid, parameters.get(), &algorithm);
  Ref<IElement> algorithmElement;
  if (rc == E_OK) rc = x509::ElementOf(algorithm.get(), &algorithmElement);
  if (rc == E_OK) rc = encryptedData_.SetBytes(buffer.data(), buffer.size());
  if (rc == E_OK) encryptionAlgorithm_.SetElement(algorithmElement.get());
  return rc;
}

// *out is null unless everything succeeded; the decrypted octets live in a wiped buffer only.
uint32_t QVX_CALL ProtectedKeyContainer::Unprotect(const char* password, IPrivateKeyDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  PasswordText text;
  uint32_t rc = text.Take(password);
  if (rc != E_OK) return rc;

  Ref<IAlgorithmIdentifier> algorithm;
  rc = Give(encryptionAlgorithm_, IID_ALGORITHM_IDENTIFIER, algorithm.out());
  x509::OidText oid;
  if (rc == E_OK) rc = signing::AlgorithmText(algorithm.get(), &oid);
  if (rc != E_OK) return rc;
  if (std::strcmp(oid.text, kPasswordProtectionOid) != 0) return E_BAD_VALUE;
  Ref<IPasswordProtectionParameters> parameters;
  rc = algorithm->GetParametersAs(&Create<PasswordProtectionParameters>, 0, IID_PASSWORD_PROTECTION_PARAMETERS,
                                  parameters.out_void());
  uint8_t value4[kProtectionValue4Size] = {};
  uint8_t value[kProtectionValueMaxSize] = {};
  uint32_t valueLength = 0;
  if (rc == E_OK) rc = parameters->GetParameterValues(value4, value, &valueLength);
  if (rc != E_OK) return rc;

  SecretOctets buffer;
  if (!buffer.Assign(encryptedData_.octets().data(), encryptedData_.octets().size())) return E_NO_MEMORY;
  rc = host::PasswordDecrypt(buffer.data(), buffer.size(), sbox::Default(), value4, value,
                             static_cast<int32_t>(valueLength), text.text());
  if (rc != E_OK) return rc;

  Ref<IElement> document;
  rc = CreateElement(&Create<PrivateKeyDocument>, document.out());
  // Octets that are not exactly one private key (another password, a host that cannot tell)
  // are refused.
  if (rc == E_OK) rc = DecodeExactly(document.get(), buffer.data(), buffer.size());
  if (rc == E_OK) rc = document->QueryInterface(IID_PRIVATE_KEY_DOCUMENT, reinterpret_cast<void**>(out));
  return rc;
}

}  // namespace qvx

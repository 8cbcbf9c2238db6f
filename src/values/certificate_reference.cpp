#include "values/certificate_reference.h"

namespace qvx {

uint32_t QVX_CALL CertificateReference::SetIssuer(const char16_t* text) {
  if (text == nullptr) return E_INVALID_ARG;
  // The name drops its old attributes before it reads the text: try the text on a scratch name.
  Ref<IElement> scratch;
  uint32_t rc = CreateElement(&Create<Name>, scratch.out());
  if (rc == E_OK) rc = static_cast<Name*>(scratch.get())->SetText(text);
  return rc != E_OK ? rc : issuer_.SetText(text);
}

uint32_t QVX_CALL CertificateReference::GetSerialNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  const Octets& octets = serialNumber_.octets();
  // An INTEGER without octets was never given a number.
  if (octets.empty()) return E_ABSENT;
  if (octets.size() > SERIAL_NUMBER_SIZE) return E_INVALID_ARG;
  uint32_t length = 0;
  return serialNumber_.GetBytes(out, &length, SERIAL_NUMBER_SIZE);
}

}  // namespace qvx

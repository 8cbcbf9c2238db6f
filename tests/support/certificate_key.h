// The verification key of a certificate for the reference host, as a host makes it: the
// public point and the curve of the certificate's DSTU 4145 parameters, and the digest
// parameters of its box (the national default, DKE 1, when the parameters carry the library's
// own default).
#ifndef QVX_TESTS_SUPPORT_CERTIFICATE_KEY_H
#define QVX_TESTS_SUPPORT_CERTIFICATE_KEY_H

#include <cstring>
#include <memory>

#include "quorvex/quorvex.h"
#include "qvx_host/reference_host.h"

namespace qvx_test {

struct CertificateKey {
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[qvx::PUBLIC_RECORD_SIZE] = {};
};

// The first octets of the library's default box, handed out when parameters carry none.
inline bool IsLibraryDefaultBox(const uint8_t* box) {
  static const uint8_t kStart[8] = {0xE4, 0xBA, 0x49, 0xC2, 0x6D, 0xD8, 0xF0, 0xAE};
  return std::memcmp(box, kStart, sizeof kStart) == 0;
}

inline bool KeyOfCertificate(qvx::ICertificateDocument* certificate, CertificateKey* out) {
  uint8_t point[qvx::PUBLIC_RECORD_SIZE] = {};
  uint32_t bits = 0;
  qvx::Ref<qvx::IDstu4145Params> params;
  if (certificate->GetPublicKey(point, &bits, params.out()) != qvx::E_OK) return false;
  int32_t named = 0;
  params->IsNamedCurve(&named);
  uint8_t box[qvx::PARAMETERS_SIZE] = {};
  qvx::CurveParams curve = {};
  qvx::CurvePointAndOrder order = {};
  qvx_host::CurveChoice choice;
  if (named != 0) {
    int32_t basis = 0, index = 0;
    if (params->GetNamedCurve(&basis, &index, box) != qvx::E_OK) return false;
    choice = qvx_host::CurveChoice::Named(basis, index);
  } else {
    if (params->GetCurve(&curve, &order, box) != qvx::E_OK) return false;
    choice = qvx_host::CurveChoice::Explicit(reinterpret_cast<const uint8_t*>(&curve),
                                             reinterpret_cast<const uint8_t*>(&order));
  }
  qvx_host::KeyOptions options;
  options.digestParameters = IsLibraryDefaultBox(box) ? qvx_host::Dke1WorkingForm() : box;
  uint32_t rc = qvx::E_OK;
  out->key = qvx_host::SigningKey::FromPublic(choice, point, (bits + 7) / 8, options, &rc);
  return out->key && out->key->GetPublicRecord(out->publicRecord) == qvx::E_OK;
}

}  // namespace qvx_test

#endif

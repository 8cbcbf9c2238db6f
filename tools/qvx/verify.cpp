#include "verify.h"

#include <cstring>

#include "quorvex/documents.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The library hands out its own default box when the parameters carry none; the national
// PKI's default is DKE 1, which the reference key then uses.
const uint8_t kLibraryDefaultBoxStart[8] = {0xE4, 0xBA, 0x49, 0xC2, 0x6D, 0xD8, 0xF0, 0xAE};

}  // namespace

uint32_t ReadIssuerKey(ICertificateDocument* issuer, IssuerKey* out, std::string* step) {
  uint8_t octets[PUBLIC_RECORD_SIZE] = {};
  uint32_t bits = 0;
  Ref<IDstu4145Params> params;
  uint32_t rc = issuer->GetPublicKey(octets, &bits, params.out());
  if (rc != E_OK) {
    *step = "reading the issuer's public key";
    return rc;
  }
  int32_t named = 0;
  params->IsNamedCurve(&named);
  uint8_t dke[PARAMETERS_SIZE] = {};
  qvx_host::CurveChoice choice;
  CurveParams curve = {};
  CurvePointAndOrder point = {};
  if (named) {
    int32_t basis = 0, index = 0;
    rc = params->GetNamedCurve(&basis, &index, dke);
    choice = qvx_host::CurveChoice::Named(basis, index);
    out->curve = "named curve " + std::to_string(basis) + "." + std::to_string(index);
  } else {
    rc = params->GetCurve(&curve, &point, dke);
    choice = qvx_host::CurveChoice::Explicit(reinterpret_cast<const uint8_t*>(&curve),
                                             reinterpret_cast<const uint8_t*>(&point));
    out->curve = "explicit curve, m = " + std::to_string(curve.m);
  }
  if (rc != E_OK) {
    *step = "reading the issuer's curve";
    return rc;
  }
  qvx_host::KeyOptions options;
  bool defaultBox = std::memcmp(dke, kLibraryDefaultBoxStart, sizeof kLibraryDefaultBoxStart) == 0;
  options.digestParameters = defaultBox ? qvx_host::Dke1WorkingForm() : dke;
  out->curve += defaultBox ? ", default substitution box" : ", substitution box from the parameters";
  out->key = qvx_host::SigningKey::FromPublic(choice, octets, (bits + 7) / 8, options, &rc);
  if (!out->key) {
    *step = "making the issuer's key";
    return rc;
  }
  out->key->GetPublicRecord(out->publicRecord);
  return E_OK;
}

}  // namespace qvxtool

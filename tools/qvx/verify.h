// Checking a certificate's or a list's signature with the reference host and the issuer's
// public key.
#ifndef QVX_TOOL_VERIFY_H
#define QVX_TOOL_VERIFY_H

#include <memory>
#include <string>

#include "inspect.h"
#include "quorvex/quorvex.h"
#include "qvx_host/reference_host.h"
#include "session.h"

namespace qvxtool {

// The issuer's key as the reference host needs it, read from its certificate through the
// library: the public key, its curve (named or explicit) and its substitution box.
struct IssuerKey {
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[qvx::PUBLIC_RECORD_SIZE] = {};
  std::string curve;  // the curve and the box used, for the report
};

// E_OK with the key filled, or the code of the step that failed (and *step naming it). The
// digests use the box the parameters carry, or DKE 1 when they carry none. signatureBits is
// the key record's L (0: the bit length of n).
uint32_t ReadIssuerKey(qvx::ICertificateDocument* issuer, IssuerKey* out, std::string* step,
                       uint32_t signatureBits = 0);
// The same for the key a certification request carries, which signs the request itself.
uint32_t ReadIssuerKey(qvx::ICertificationRequestDocument* request, IssuerKey* out, std::string* step,
                       uint32_t signatureBits = 0);

// Whether the parameters carry a substitution box (dke), read from their encoding, since the
// library hands out its own default box when they carry none; *wire gets the 64 octets as the
// file holds them.
bool CarriedBox(qvx::IDstu4145Params* params, uint8_t wire[qvx::SBOX_SIZE]);

// "DKE 1" or "GOST R 34.11-94 test box" for those boxes in the library's working form, else
// an empty text.
std::string BoxName(const uint8_t working[qvx::SBOX_SIZE]);

// A key's DSTU 4145 parameters as the reference host takes them: the curve (choice points at the
// records held here, so the value stays where it was read), the box as carried (DKE 1 when none
// is) and the text qvx prints for both.
struct KeyCurve {
  KeyCurve() = default;
  KeyCurve(const KeyCurve&) = delete;  // choice points into this object
  KeyCurve& operator=(const KeyCurve&) = delete;
  qvx::CurveParams curve = {};
  qvx::CurvePointAndOrder point = {};
  uint8_t dke[qvx::PARAMETERS_SIZE] = {};
  bool carried = false;
  qvx_host::CurveChoice choice;
  std::string text;
  const uint8_t* digestParameters() const { return carried ? dke : qvx_host::Dke1WorkingForm(); }
};
uint32_t ReadKeyCurve(qvx::IDstu4145Params* params, KeyCurve* out);

// qvx verify once the files are read: document (of kind) checked with the key of issuer, or
// with its own key when issuer is null, which needs a certificate that names itself as its
// issuer or a certification request. Prints the report and returns the exit status.
int VerifyDocument(const qvx_host::Host& host, const std::string& path, const DocumentKind& kind,
                   qvx::IUnknown* document, const std::string& issuerPath, qvx::IUnknown* issuer);

}  // namespace qvxtool

#endif

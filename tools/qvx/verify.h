// Checking a certificate's signature with the reference host and the issuer's public key.
#ifndef QVX_TOOL_VERIFY_H
#define QVX_TOOL_VERIFY_H

#include <memory>
#include <string>

#include "quorvex/quorvex.h"
#include "qvx_host/reference_host.h"
#include "session.h"

namespace qvxtool {

// The issuer's key as the reference host needs it, read from its certificate through the
// library: the public key, its curve (named or explicit) and its substitution box.
struct IssuerKey {
  std::unique_ptr<qvx_host::SigningKey> key;
  uint8_t publicRecord[qvx::PUBLIC_RECORD_SIZE] = {};
  std::string curve;  // what was found, for the report
};

// E_OK with the key filled, or the code of the step that failed (and *step naming it).
uint32_t ReadIssuerKey(qvx::ICertificateDocument* issuer, IssuerKey* out, std::string* step);


}  // namespace qvxtool

#endif

// A host for the fuzz targets: every service answers at once, so decoding paths that reach the
// host (named curves, digests before a verification) run without real cryptography. Digests
// are zero, signatures and verifications fail, named curves come back as fixed patterns.
#ifndef QVX_FUZZ_FAKE_HOST_H
#define QVX_FUZZ_FAKE_HOST_H

#include "quorvex/quorvex.h"

namespace qvx_fuzz {

// The host's services (installed with SetHostServices by the harness) and a key whose
// records are fixed patterns with a 257-bit signature width.
qvx::HostServices* FakeHost();
qvx::ISigningKey* FakeKey();

}  // namespace qvx_fuzz

#endif

// A host as a foreign program would write it: raw tables of function pointers with the
// curve view at its fixed offset. It records what the library hands it and answers with
// configurable results.
#ifndef QVX_TESTS_SUPPORT_TEST_HOST_H
#define QVX_TESTS_SUPPORT_TEST_HOST_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quorvex/quorvex.h"

namespace qvx_test {

struct TestHost {
  void* const* table;       // the HostServices table
  uintptr_t reserved[42];   // host data up to the curve view
  void* const* curveTable;  // the curve view's table

  // Answers (0 = success for the services; non-zero = success for the curve view).
  uint32_t digestResult = 0;
  uint32_t signResult = 0;
  uint32_t verifyResult = 0;
  uint32_t curveResult = 1;
  uint8_t digestValue[32] = {};
  uint8_t signatureFill = 0x5A;

  // What the library handed over.
  int digestCalls = 0;
  int signCalls = 0;
  int verifyCalls = 0;
  int curveCalls = 0;
  std::vector<uint8_t> digestInput;       // every octet given to Digest or DigestUpdate
  std::vector<uint8_t> digestParameters;  // the last 64-octet parameter block
  std::vector<uint8_t> signDigest, signDomain, signKey, signPublic;
  std::vector<uint8_t> verifyDigest, verifyDomain, verifyKey, verifyPublic, verifySignature;
  int32_t curveBasis = -1, curveIndex = -1;
  uint8_t curveParams[100] = {};
  uint8_t curvePointAndOrder[152] = {};
  size_t verifySignatureLength = 0;  // octets of the signature the test inspects

  TestHost();
  qvx::HostServices* services() { return reinterpret_cast<qvx::HostServices*>(this); }
};

static_assert(offsetof(TestHost, curveTable) == qvx::kCurveViewOffset, "curve view offset");

// A caller's key as raw table; records are filled with recognisable patterns.
struct TestKey {
  void* const* table;
  uint32_t kindResult = 0;
  uint32_t recordsResult = 0;
  int32_t kind = 1;
  uint32_t bitLength = 257;
  uint8_t hashParameters[64] = {};
  int kindCalls = 0;
  int recordCalls = 0;

  TestKey();
  qvx::ISigningKey* key() { return reinterpret_cast<qvx::ISigningKey*>(this); }
};

}  // namespace qvx_test

#endif

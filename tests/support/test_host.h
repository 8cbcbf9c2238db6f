// A host as a foreign program would write it: raw tables of function pointers with the
// curve view at its fixed offset. It records what the library hands it and answers with
// configurable results.
#ifndef QVX_TESTS_SUPPORT_TEST_HOST_H
#define QVX_TESTS_SUPPORT_TEST_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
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

  // Encryption. The content cipher is a toy stream: octet i of a message is XORed with
  // key[i % 32] ^ iv[i % 8] ^ 7i, in one call or across a stream. Key wrapping agrees a toy
  // secret between the key record's identity (TestKey::identity) and a public record's
  // (TestKey::PublicRecordOf), so only the right pair unwraps, and the 4-octet key-wrap value is
  // a checksum of the key that UnwrapKey checks. Password protection XORs with the password
  // and checks a checksum of the plaintext (passwordCheck).
  uint32_t encryptResult = 0;   // EncryptContent, EncryptBegin
  uint32_t decryptResult = 0;   // DecryptContent, DecryptBegin
  uint32_t updateResult = 0;    // EncryptUpdate, DecryptUpdate
  uint32_t endResult = 0;       // EncryptEnd, DecryptEnd
  uint32_t wrapResult = 0;
  uint32_t unwrapResult = 0;
  uint32_t passwordEncryptResult = 0;
  uint32_t passwordDecryptResult = 0;
  uint8_t contentKey[32] = {};  // what EncryptContent and EncryptBegin hand out
  uint8_t contentIv[8] = {};
  int32_t passwordValueLength = 5;  // the second value PasswordEncrypt reports
  bool passwordCheck = true;        // PasswordDecrypt refuses a checksum that does not match

  int encryptCalls = 0, decryptCalls = 0, updateCalls = 0, endCalls = 0;
  int wrapCalls = 0, unwrapCalls = 0, passwordEncryptCalls = 0, passwordDecryptCalls = 0;
  int openStreams = 0;                     // begun and not yet ended
  bool startingVectorsZero = true;         // every starting vector given was 32 zero octets
  std::vector<uint8_t> cipherParameters;   // the last 64 octets of cipher parameters
  std::vector<uint8_t> decryptKey, decryptIv;  // what DecryptContent or DecryptBegin was given
  std::vector<uint8_t> wrapDomain, wrapKey, wrapPublic, wrapRecipient, wrapAgreement;
  std::vector<uint8_t> unwrapDomain, unwrapKey, unwrapPublic, unwrapSender, unwrapUkm, unwrapAgreement, unwrapValue;
  std::vector<uint8_t> passwordParameters, passwordValue4, passwordValue;
  std::u16string password;                 // the last password handed over
  uint32_t passwordZero = 0xFFFFFFFF;      // the last argument of the password slots
  uint32_t beginOne = 0;                   // the fourth argument of EncryptBegin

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
  // Marks the key record (octet 0 is 0x40 ^ identity) for the test host's key agreement.
  uint8_t identity = 0;

  TestKey();
  qvx::ISigningKey* key() { return reinterpret_cast<qvx::ISigningKey*>(this); }
  // The public record the test host pairs with a key of this identity.
  static std::vector<uint8_t> PublicRecordOf(uint8_t identity) { return std::vector<uint8_t>(76, identity); }
};

}  // namespace qvx_test

#endif

#include "support/test_host.h"

#include <cstring>

namespace qvx_test {
namespace {

TestHost* HostOf(void* self) { return static_cast<TestHost*>(self); }
TestHost* HostOfView(void* view) {
  return reinterpret_cast<TestHost*>(static_cast<char*>(view) - qvx::kCurveViewOffset);
}

void Append(std::vector<uint8_t>* to, const uint8_t* data, uint32_t length) {
  if (length != 0) to->insert(to->end(), data, data + length);
}
std::vector<uint8_t> Copy(const uint8_t* data, size_t length) {
  return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

uint32_t QVX_CALL AddRef(void*) { return 1; }
uint32_t QVX_CALL Release(void*) { return 1; }
uint32_t QVX_CALL QueryInterface(void*, uint32_t, void** out) {
  if (out) *out = nullptr;
  return qvx::E_NO_INTERFACE;
}
uint32_t QVX_CALL Unused(void*) { return 1; }

uint32_t QVX_CALL Digest(void* self, const uint8_t* data, uint32_t length, const uint8_t* parameters,
                         const uint8_t*, uint8_t* out) {
  TestHost* h = HostOf(self);
  ++h->digestCalls;
  h->digestInput.clear();
  Append(&h->digestInput, data, length);
  h->digestParameters = Copy(parameters, 64);
  if (h->digestResult == 0) std::memcpy(out, h->digestValue, 32);
  return h->digestResult;
}
uint32_t QVX_CALL DigestBegin(void* self, const uint8_t* parameters, const uint8_t*, uint32_t* state) {
  TestHost* h = HostOf(self);
  ++h->digestCalls;
  h->digestInput.clear();
  h->digestParameters = Copy(parameters, 64);
  *state = 0x1234;
  return h->digestResult;
}
uint32_t QVX_CALL DigestUpdate(void* self, const uint8_t* data, uint32_t length, uint32_t*) {
  TestHost* h = HostOf(self);
  Append(&h->digestInput, data, length);
  return h->digestResult;
}
uint32_t QVX_CALL DigestEnd(void* self, uint8_t* out, uint32_t*) {
  TestHost* h = HostOf(self);
  if (h->digestResult == 0) std::memcpy(out, h->digestValue, 32);
  return h->digestResult;
}
uint32_t QVX_CALL Sign(void* self, const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                       const uint8_t* publicRecord, uint8_t* out) {
  TestHost* h = HostOf(self);
  ++h->signCalls;
  h->signDigest = Copy(digest, 32);
  h->signDomain = Copy(domain, 100);
  h->signKey = Copy(key, 156);
  h->signPublic = Copy(publicRecord, 76);
  if (h->signResult == 0) {
    for (int i = 0; i < 152; ++i) out[i] = static_cast<uint8_t>(h->signatureFill + i);
  }
  return h->signResult;
}
uint32_t QVX_CALL Verify(void* self, const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                         const uint8_t* publicRecord, const uint8_t* signature) {
  TestHost* h = HostOf(self);
  ++h->verifyCalls;
  h->verifyDigest = Copy(digest, 32);
  h->verifyDomain = Copy(domain, 100);
  h->verifyKey = Copy(key, 156);
  h->verifyPublic = Copy(publicRecord, 76);
  h->verifySignature = Copy(signature, h->verifySignatureLength);
  return h->verifyResult;
}
uint32_t QVX_CALL GetStandardCurve(void* view, int32_t basis, int32_t index, uint8_t* params, uint8_t* point) {
  TestHost* h = HostOfView(view);
  ++h->curveCalls;
  h->curveBasis = basis;
  h->curveIndex = index;
  if (h->curveResult != 0) {
    std::memcpy(params, h->curveParams, 100);
    std::memcpy(point, h->curvePointAndOrder, 152);
  }
  return h->curveResult;
}

// Slots 0..27 of HostServices.
void* const kHostTable[28] = {
    reinterpret_cast<void*>(&AddRef),       reinterpret_cast<void*>(&Release),
    reinterpret_cast<void*>(&QueryInterface), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Digest),       reinterpret_cast<void*>(&DigestBegin),
    reinterpret_cast<void*>(&DigestUpdate), reinterpret_cast<void*>(&DigestEnd),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Sign),         reinterpret_cast<void*>(&Verify),
    reinterpret_cast<void*>(&Unused),       reinterpret_cast<void*>(&Unused),
};
void* const kCurveTable[4] = {
    reinterpret_cast<void*>(&AddRef), reinterpret_cast<void*>(&Release),
    reinterpret_cast<void*>(&QueryInterface), reinterpret_cast<void*>(&GetStandardCurve),
};

TestKey* KeyOf(void* self) { return static_cast<TestKey*>(self); }

void FillRecords(TestKey* k, uint8_t* domain, uint8_t* key) {
  for (int i = 0; i < 100; ++i) domain[i] = static_cast<uint8_t>(0xD0 ^ i);
  for (int i = 0; i < 152; ++i) key[i] = static_cast<uint8_t>(0x40 ^ i);
  std::memcpy(key + 152, &k->bitLength, 4);
}

uint32_t QVX_CALL GetCipherRecords(void* self, uint8_t* domain, uint8_t* key, uint8_t* cipher, uint8_t* agreement) {
  TestKey* k = KeyOf(self);
  ++k->recordCalls;
  if (k->recordsResult != 0) return k->recordsResult;
  FillRecords(k, domain, key);
  std::memset(cipher, 0xC1, 64);
  std::memset(agreement, 0xA9, 64);
  return 0;
}
uint32_t QVX_CALL GetKind(void* self, int32_t* out) {
  TestKey* k = KeyOf(self);
  ++k->kindCalls;
  if (k->kindResult == 0) *out = k->kind;
  return k->kindResult;
}
uint32_t QVX_CALL GetKeyRecords(void* self, uint8_t* domain, uint8_t* key, uint8_t* hash) {
  TestKey* k = KeyOf(self);
  ++k->recordCalls;
  if (k->recordsResult != 0) return k->recordsResult;
  FillRecords(k, domain, key);
  std::memcpy(hash, k->hashParameters, 64);
  return 0;
}

void* const kKeyTable[6] = {
    reinterpret_cast<void*>(&AddRef),           reinterpret_cast<void*>(&Release),
    reinterpret_cast<void*>(&QueryInterface),   reinterpret_cast<void*>(&GetCipherRecords),
    reinterpret_cast<void*>(&GetKind),          reinterpret_cast<void*>(&GetKeyRecords),
};

}  // namespace

TestHost::TestHost() : table(kHostTable), reserved(), curveTable(kCurveTable) {
  for (int i = 0; i < 32; ++i) digestValue[i] = static_cast<uint8_t>(0xE0 + i);
}

TestKey::TestKey() : table(kKeyTable) {
  for (int i = 0; i < 64; ++i) hashParameters[i] = static_cast<uint8_t>(0x70 + i);
}

}  // namespace qvx_test

/*
 * Plays the host and a key through tables of plain functions, which the constructors at the end
 * install. An entry turns its self pointer back into the TestHost or TestKey, counts the call,
 * records arguments for the test to inspect and returns a result the test has preset. Digests and
 * signatures are canned octets, whereas the content, password and key-wrap entries do small
 * reversible arithmetic, so data encrypted here can be decrypted here. A stream runs Begin,
 * Update, End, with its key and iv kept in the TestHost between calls.
 */
#include "support/test_host.h"

#include <cstring>

namespace qvx_test {
namespace {

TestHost* HostOf(void* self) { return static_cast<TestHost*>(self); }
// The curve interface pointer addresses a place inside the TestHost, kCurveViewOffset octets from
// its start, so a plain cast as in HostOf would give the wrong object.
TestHost* HostOfView(void* view) {
  return reinterpret_cast<TestHost*>(static_cast<char*>(view) - qvx::kCurveViewOffset);
}

void Append(std::vector<uint8_t>* to, const uint8_t* data, uint32_t length) {
  if (length != 0) to->insert(to->end(), data, data + length);
}
// A null argument is recorded as an empty vector, which lets a test tell an omitted record from
// one full of zeros.
std::vector<uint8_t> Copy(const uint8_t* data, size_t length) {
  return data ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

// The count is constant: Release never destroys anything, so the TestHost or TestKey must outlive
// every use of its table.
uint32_t QVX_CALL AddRef(void*) { return 1; }
uint32_t QVX_CALL Release(void*) { return 1; }
uint32_t QVX_CALL QueryInterface(void*, uint32_t, void** out) {
  if (out) *out = nullptr;
  return qvx::E_NO_INTERFACE;
}
// Fills the slots that have no behaviour here. The 1 it returns is the same code the password and
// unwrap entries give for a checksum mismatch.
uint32_t QVX_CALL Unused(void*) { return 1; }

uint32_t QVX_CALL Digest(void* self, const uint8_t* data, uint32_t length, const uint8_t* parameters,
                         const uint8_t*, uint8_t* out) {
  TestHost* h = HostOf(self);
  ++h->digestCalls;
  // Only the latest message is kept, while digestCalls goes on counting across messages.
  h->digestInput.clear();
  Append(&h->digestInput, data, length);
  h->digestParameters = Copy(parameters, 64);
  if (h->digestResult == 0) std::memcpy(out, h->digestValue, 32);
  return h->digestResult;
}
// Begin empties digestInput and each update appends to it, so a message digested in pieces leaves
// the same record as one passed to Digest whole. Both ways add to the same digestCalls.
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
  // The value does not depend on the input; on a failing result out is left untouched.
  if (h->digestResult == 0) std::memcpy(out, h->digestValue, 32);
  return h->digestResult;
}
uint32_t QVX_CALL Sign(void* self, const uint8_t* digest, const uint8_t* domain, const uint8_t* key,
                       const uint8_t* publicRecord, uint8_t* out) {
  TestHost* h = HostOf(self);
  ++h->signCalls;
  h->signDigest = Copy(digest, 32);
  h->signDomain = Copy(domain, 100);
  // 156 octets are the 152 of the key pattern and the 4 of the bit length, as FillRecords lays
  // them out. The copies are made before the result is looked at, so a failing Sign is recorded
  // too.
  h->signKey = Copy(key, 156);
  h->signPublic = Copy(publicRecord, 76);
  if (h->signResult == 0) {
    // The octets count up from signatureFill and wrap at 256: a fill of 0xF0 gives 0xFF at index
    // 15 and 0x00 at index 16.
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
  // No length comes with the signature, so the test must set verifySignatureLength to no more than
  // the octets really there. Nothing is verified; verifyResult alone decides.
  h->verifySignature = Copy(signature, h->verifySignatureLength);
  return h->verifyResult;
}
uint32_t QVX_CALL GetStandardCurve(void* view, int32_t basis, int32_t index, uint8_t* params, uint8_t* point) {
  TestHost* h = HostOfView(view);
  ++h->curveCalls;
  h->curveBasis = basis;
  h->curveIndex = index;
  // Nonzero means success here, the reverse of the digest and signing entries: the curve is
  // written only when curveResult is not 0.
  if (h->curveResult != 0) {
    std::memcpy(params, h->curveParams, 100);
    std::memcpy(point, h->curvePointAndOrder, 152);
  }
  return h->curveResult;
}

// Encryption.

bool IsZero(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}
// The flag is sticky: one null or nonzero vector clears it and no later call sets it again, so it
// speaks for all calls so far.
void NoteStartingVector(TestHost* h, const uint8_t* v) {
  if (v == nullptr || !IsZero(v, 32)) h->startingVectorsZero = false;
}

// XOR with a mask made from key, iv and absolute position, so running it twice restores the data.
// The offset makes pieces match the whole: octet 1 of a piece at offset 32 has at = 33 and uses
// key[1], iv[1] and 33 * 7 = 231, just as in a single pass.
void Stream(uint8_t* data, uint32_t length, const uint8_t* key, const uint8_t* iv, uint32_t offset) {
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t at = offset + i;
    data[i] ^= static_cast<uint8_t>(key[at % 32] ^ iv[at % 8] ^ (at * 7));
  }
}

// A 32-bit FNV-1a hash, copied out in the machine's own byte order. That is enough because the
// same process both makes and compares it.
void Checksum(const uint8_t* data, uint32_t length, uint8_t out[4]) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ data[i]) * 16777619u;
  std::memcpy(out, &h, 4);
}

// A secret both sides of a toy key agreement reach: symmetric in the two identities.
uint8_t Agreed(const uint8_t* keyRecord, const uint8_t* publicRecord) {
  uint32_t a = keyRecord[0] ^ 0x40u, b = publicRecord[0];
  return static_cast<uint8_t>(a * b + (a ^ b) * 7 + 0x5D);
}
// Its own inverse, as key octets are only XORed; it serves wrapping and unwrapping alike. It needs
// 32 key octets and 8 of ukm.
void Wrap(uint8_t* key, uint8_t secret, const uint8_t* ukm) {
  for (uint32_t i = 0; i < 32; ++i) key[i] ^= static_cast<uint8_t>((secret + i * 13) ^ ukm[i % 8]);
}

// The password is hashed anew for each octet, then shifted by position. For "A" the hash is 51 *
// 31 + 65 = 1646, so the masks start 0x6E, 0x71. A null password masks like an empty one.
uint8_t PasswordMask(const char16_t* password, uint32_t i) {
  uint32_t p = 0x33;
  for (uint32_t n = 0; password != nullptr && password[n] != 0; ++n) p = p * 31 + password[n];
  return static_cast<uint8_t>(p + i * 3);
}

uint32_t QVX_CALL PasswordEncrypt(void* self, uint8_t* data, uint32_t length, const uint8_t* parameters,
                                  const uint8_t* sv, uint8_t* out4, uint8_t* outValue, int32_t* outLength,
                                  const char16_t* password, uint32_t zero) {
  TestHost* h = HostOf(self);
  ++h->passwordEncryptCalls;
  NoteStartingVector(h, sv);
  h->passwordParameters = Copy(parameters, 64);
  h->password = password ? std::u16string(password) : std::u16string();
  h->passwordZero = zero;
  if (h->passwordEncryptResult != 0) return h->passwordEncryptResult;
  // The checksum has to cover the plain octets, before the XOR below, because PasswordDecrypt
  // compares it after unmasking.
  Checksum(data, length, out4);
  for (int32_t i = 0; i < h->passwordValueLength && i < 8; ++i) outValue[i] = static_cast<uint8_t>(0x70 + i);
  *outLength = h->passwordValueLength;
  for (uint32_t i = 0; i < length; ++i) data[i] ^= PasswordMask(password, i);
  return 0;
}
uint32_t QVX_CALL PasswordDecrypt(void* self, uint8_t* data, uint32_t length, const uint8_t* parameters,
                                  const uint8_t* sv, const uint8_t* value4, const uint8_t* value, int32_t valueLength,
                                  const char16_t* password, uint32_t zero) {
  TestHost* h = HostOf(self);
  ++h->passwordDecryptCalls;
  NoteStartingVector(h, sv);
  h->passwordParameters = Copy(parameters, 64);
  h->passwordValue4 = Copy(value4, 4);
  // A negative length is recorded as empty; cast directly to size_t it would become a huge count.
  h->passwordValue = Copy(value, valueLength > 0 ? static_cast<size_t>(valueLength) : 0);
  h->password = password ? std::u16string(password) : std::u16string();
  h->passwordZero = zero;
  if (h->passwordDecryptResult != 0) return h->passwordDecryptResult;
  for (uint32_t i = 0; i < length; ++i) data[i] ^= PasswordMask(password, i);
  uint8_t sum[4];
  Checksum(data, length, sum);
  // A mismatch gives 1 only while passwordCheck is set. With it off, a wrong password returns 0
  // and garbled data, and in both cases the buffer has already been changed.
  return h->passwordCheck && std::memcmp(sum, value4, 4) != 0 ? 1 : 0;
}

// The host chooses the content key and iv and hands them back to the caller; DecryptContent works
// from whatever it is passed instead.
uint32_t QVX_CALL EncryptContent(void* self, uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* key,
                                 uint8_t* iv) {
  TestHost* h = HostOf(self);
  ++h->encryptCalls;
  h->cipherParameters = Copy(parameters, 64);
  if (h->encryptResult != 0) return h->encryptResult;
  std::memcpy(key, h->contentKey, 32);
  std::memcpy(iv, h->contentIv, 8);
  Stream(data, length, h->contentKey, h->contentIv, 0);
  return 0;
}
uint32_t QVX_CALL DecryptContent(void* self, uint8_t* data, uint32_t length, const uint8_t* parameters,
                                 const uint8_t* key, const uint8_t* iv) {
  TestHost* h = HostOf(self);
  ++h->decryptCalls;
  h->cipherParameters = Copy(parameters, 64);
  h->decryptKey = Copy(key, 32);
  h->decryptIv = Copy(iv, 8);
  if (h->decryptResult != 0) {
    // A failing host may leave the octets half done.
    if (length != 0) data[0] ^= 0xFF;
    return h->decryptResult;
  }
  Stream(data, length, key, iv, 0);
  return 0;
}
uint32_t QVX_CALL EncryptBegin(void* self, const uint8_t* parameters, uint8_t* key, uint8_t* iv, uint32_t one,
                               uint32_t* state) {
  TestHost* h = HostOf(self);
  ++h->encryptCalls;
  h->cipherParameters = Copy(parameters, 64);
  h->beginOne = one;
  if (h->encryptResult != 0) return h->encryptResult;
  std::memcpy(key, h->contentKey, 32);
  std::memcpy(iv, h->contentIv, 8);
  // StreamUpdate serves both directions and reads decryptKey and decryptIv, so an encrypting
  // stream must store its key there as well.
  h->decryptKey = Copy(h->contentKey, 32);
  h->decryptIv = Copy(h->contentIv, 8);
  *state = 0;
  ++h->openStreams;
  return 0;
}
uint32_t QVX_CALL DecryptBegin(void* self, const uint8_t* parameters, const uint8_t* key, const uint8_t* iv,
                               uint32_t* state) {
  TestHost* h = HostOf(self);
  ++h->decryptCalls;
  h->cipherParameters = Copy(parameters, 64);
  h->decryptKey = Copy(key, 32);
  h->decryptIv = Copy(iv, 8);
  // A refused Begin leaves openStreams alone, though its arguments are already recorded.
  if (h->decryptResult != 0) return h->decryptResult;
  *state = 0;
  ++h->openStreams;
  return 0;
}
// One stream at a time: the key and iv of the last Begin, the state the offset reached.
uint32_t QVX_CALL StreamUpdate(void* self, uint8_t* data, uint32_t length, uint32_t* state) {
  TestHost* h = HostOf(self);
  ++h->updateCalls;
  if (h->updateResult != 0) return h->updateResult;
  Stream(data, length, h->decryptKey.data(), h->decryptIv.data(), *state);
  *state += length;
  return 0;
}
// The stream counts as closed even when endResult reports failure, so openStreams returns to 0
// once every successful Begin has had its End.
uint32_t QVX_CALL StreamEnd(void* self, uint32_t*) {
  TestHost* h = HostOf(self);
  ++h->endCalls;
  --h->openStreams;
  return h->endResult;
}

uint32_t QVX_CALL WrapKey(void* self, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                          const uint8_t* recipient, uint8_t* outUkm, const uint8_t* agreement, const uint8_t* sv,
                          uint8_t* cek, uint32_t cekLength, uint8_t* outValue) {
  TestHost* h = HostOf(self);
  ++h->wrapCalls;
  NoteStartingVector(h, sv);
  h->wrapDomain = Copy(domain, 100);
  h->wrapKey = Copy(key, 156);
  h->wrapPublic = Copy(publicRecord, 76);
  h->wrapRecipient = Copy(recipient, 76);
  h->wrapAgreement = Copy(agreement, 64);
  if (h->wrapResult != 0) return h->wrapResult;
  if (cekLength != 32) return 1;
  // The call number makes each ukm differ from the one before: the first call gives 0x10 to 0x17,
  // the second 0x20 to 0x27. The pattern repeats from the 17th call.
  for (int i = 0; i < 8; ++i) outUkm[i] = static_cast<uint8_t>(0x10 * h->wrapCalls + i);
  // cek is wrapped in place, so its checksum must be taken first.
  Checksum(cek, 32, outValue);
  Wrap(cek, Agreed(key, recipient), outUkm);
  return 0;
}
uint32_t QVX_CALL UnwrapKey(void* self, const uint8_t* domain, const uint8_t* key, const uint8_t* publicRecord,
                            const uint8_t* sender, const uint8_t* ukm, const uint8_t* agreement, const uint8_t* sv,
                            uint8_t* wrapped, uint32_t keyLength, const uint8_t* value) {
  TestHost* h = HostOf(self);
  ++h->unwrapCalls;
  NoteStartingVector(h, sv);
  h->unwrapDomain = Copy(domain, 100);
  h->unwrapKey = Copy(key, 156);
  h->unwrapPublic = Copy(publicRecord, 76);
  h->unwrapSender = Copy(sender, 76);
  h->unwrapUkm = Copy(ukm, 8);
  h->unwrapAgreement = Copy(agreement, 64);
  h->unwrapValue = Copy(value, 4);
  if (h->unwrapResult != 0) return h->unwrapResult;
  if (keyLength != 32) return 1;
  // Unwrapping is in place too, and the checksum is taken afterwards. On a mismatch the buffer
  // keeps the wrongly unwrapped octets.
  Wrap(wrapped, Agreed(key, sender), ukm);
  uint8_t sum[4];
  Checksum(wrapped, 32, sum);
  return std::memcmp(sum, value, 4) != 0 ? 1 : 0;
}

// Slots 0..27 of HostServices.
void* const kHostTable[28] = {
    reinterpret_cast<void*>(&AddRef),          reinterpret_cast<void*>(&Release),
    reinterpret_cast<void*>(&QueryInterface),  reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),          reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&PasswordEncrypt), reinterpret_cast<void*>(&PasswordDecrypt),
    reinterpret_cast<void*>(&Digest),          reinterpret_cast<void*>(&DigestBegin),
    reinterpret_cast<void*>(&DigestUpdate),    reinterpret_cast<void*>(&DigestEnd),
    reinterpret_cast<void*>(&Unused),          reinterpret_cast<void*>(&EncryptContent),
    reinterpret_cast<void*>(&DecryptContent),  reinterpret_cast<void*>(&EncryptBegin),
    reinterpret_cast<void*>(&StreamUpdate),    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&StreamEnd),       reinterpret_cast<void*>(&DecryptBegin),
    reinterpret_cast<void*>(&StreamUpdate),    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&StreamEnd),       reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Sign),            reinterpret_cast<void*>(&Verify),
    reinterpret_cast<void*>(&WrapKey),         reinterpret_cast<void*>(&UnwrapKey),
};
// Entries are found by position, so their order is part of the interface; the curve lookup sits in
// slot 3.
void* const kCurveTable[4] = {
    reinterpret_cast<void*>(&AddRef), reinterpret_cast<void*>(&Release),
    reinterpret_cast<void*>(&QueryInterface), reinterpret_cast<void*>(&GetStandardCurve),
};

TestKey* KeyOf(void* self) { return static_cast<TestKey*>(self); }

// Writes 100 domain octets and 156 key octets. Only key octet 0 carries the identity (5 gives
// 0x45), the rest being a fixed pattern, and the last 4 hold bitLength in machine byte order.
void FillRecords(TestKey* k, uint8_t* domain, uint8_t* key) {
  for (int i = 0; i < 100; ++i) domain[i] = static_cast<uint8_t>(0xD0 ^ i);
  for (int i = 0; i < 152; ++i) key[i] = static_cast<uint8_t>(0x40 ^ i);
  key[0] = static_cast<uint8_t>(0x40 ^ k->identity);
  std::memcpy(key + 152, &k->bitLength, 4);
}

uint32_t QVX_CALL GetCipherRecords(void* self, uint8_t* domain, uint8_t* key, uint8_t* cipher, uint8_t* agreement) {
  TestKey* k = KeyOf(self);
  ++k->recordCalls;
  if (k->recordsResult != 0) return k->recordsResult;
  FillRecords(k, domain, key);
  // Two different fill values show a test which record ended up where.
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
// Shares recordCalls and recordsResult with GetCipherRecords, so a preset failure hits both and
// the count does not tell them apart. On failure no record is written.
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

// The digest runs from 0xE0 to 0xFF, the content key from 0xC0 to 0xDF and the iv from 0x1A to
// 0x21. The ranges do not overlap, so a mixed-up value is easy to spot in a failing test.
TestHost::TestHost() : table(kHostTable), reserved(), curveTable(kCurveTable) {
  for (int i = 0; i < 32; ++i) digestValue[i] = static_cast<uint8_t>(0xE0 + i);
  for (int i = 0; i < 32; ++i) contentKey[i] = static_cast<uint8_t>(0xC0 + i);
  for (int i = 0; i < 8; ++i) contentIv[i] = static_cast<uint8_t>(0x1A + i);
}

TestKey::TestKey() : table(kKeyTable) {
  for (int i = 0; i < 64; ++i) hashParameters[i] = static_cast<uint8_t>(0x70 + i);
}

}  // namespace qvx_test

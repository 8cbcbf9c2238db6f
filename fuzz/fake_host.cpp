/*
 * Implements the host services and a signing key whose answers are constants, so no answer depends
 * on an earlier call. FakeHost and FakeKey each hand out a function-local static, built on the
 * first call and shared by later callers. The host embeds a curve view at a fixed distance from
 * its services pointer, and its constructor aborts when the layout puts the view elsewhere.
 * Reference counts are not kept, so callers own nothing and have nothing to free.
 */
#include "fake_host.h"

#include <stdlib.h>
#include <string.h>

namespace qvx_fuzz {
namespace {

using namespace qvx;

class Curves : public ICurveView {
 public:
  // The view is a member of the static host, so the count is a constant and Release destroys
  // nothing.
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t, void** out) override {
    // A caller that passes a pointer finds null in it after the refusal, not a leftover value; a
    // null out is accepted.
    if (out != nullptr) *out = nullptr;
    return E_NO_INTERFACE;
  }
  // The masks accept any basis and index, negative ones included, and still tell some of them
  // apart. Basis 1 with index 0x12 fills params with 0x41 and point with 0x22; index 0x02 gives
  // the same point. Both buffers must have room for their full fixed sizes.
  uint32_t QVX_CALL GetStandardCurve(int32_t basis, int32_t index, uint8_t* params, uint8_t* point) override {
    memset(params, 0x40 + (basis & 1), CURVE_PARAMS_SIZE);
    memset(point, 0x20 + (index & 0x0F), CURVE_POINT_AND_ORDER_SIZE);
    return 1;
  }
};

// Services that this host does not provide answer 1, a failure.
class Host : public HostServices {
 public:
  // Compares the address of curves_ with that of the HostServices base, since the view is located
  // by distance and not by a call. Adding a field ahead of curves_ or changing the base classes
  // can move it, and the process then stops before the host is used.
  Host() {
    if (reinterpret_cast<char*>(&curves_) - reinterpret_cast<char*>(static_cast<HostServices*>(this)) !=
        static_cast<ptrdiff_t>(kCurveViewOffset)) {
      abort();
    }
  }
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NO_INTERFACE;
  }
  uint32_t QVX_CALL Reserved3() override { return 1; }
  uint32_t QVX_CALL Reserved4() override { return 1; }
  uint32_t QVX_CALL Reserved5() override { return 1; }
  uint32_t QVX_CALL PasswordEncrypt(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, uint8_t*, uint8_t*, int32_t*,
                                    const char16_t*, uint32_t) override {
    return 1;
  }
  uint32_t QVX_CALL PasswordDecrypt(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*,
                                    const uint8_t*, int32_t, const char16_t*, uint32_t) override {
    return 1;
  }
  uint32_t QVX_CALL Digest(const uint8_t*, uint32_t, const uint8_t*, const uint8_t*, uint8_t* out) override {
    memset(out, 0, DIGEST_SIZE);
    return 0;
  }
  // The state word is set so that the caller holds a defined value; DigestUpdate and DigestEnd
  // ignore it, and the data never affects the result.
  uint32_t QVX_CALL DigestBegin(const uint8_t*, const uint8_t*, uint32_t* state) override {
    *state = 1;
    return 0;
  }
  uint32_t QVX_CALL DigestUpdate(const uint8_t*, uint32_t, uint32_t*) override { return 0; }
  uint32_t QVX_CALL DigestEnd(uint8_t* out, uint32_t*) override {
    memset(out, 0, DIGEST_SIZE);
    return 0;
  }
  uint32_t QVX_CALL Reserved12() override { return 1; }
  uint32_t QVX_CALL EncryptContent(uint8_t*, uint32_t, const uint8_t*, uint8_t*, uint8_t*) override { return 1; }
  uint32_t QVX_CALL DecryptContent(uint8_t*, uint32_t, const uint8_t*, const uint8_t*, const uint8_t*) override {
    return 1;
  }
  uint32_t QVX_CALL EncryptBegin(const uint8_t*, uint8_t*, uint8_t*, uint32_t, uint32_t*) override { return 1; }
  uint32_t QVX_CALL EncryptUpdate(uint8_t*, uint32_t, uint32_t*) override { return 1; }
  uint32_t QVX_CALL Reserved17() override { return 1; }
  uint32_t QVX_CALL EncryptEnd(uint32_t*) override { return 1; }
  uint32_t QVX_CALL DecryptBegin(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t*) override { return 1; }
  uint32_t QVX_CALL DecryptUpdate(uint8_t*, uint32_t, uint32_t*) override { return 1; }
  uint32_t QVX_CALL Reserved21() override { return 1; }
  uint32_t QVX_CALL DecryptEnd(uint32_t*) override { return 1; }
  uint32_t QVX_CALL Reserved23() override { return 1; }
  uint32_t QVX_CALL Sign(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*) override {
    return 1;
  }
  uint32_t QVX_CALL Verify(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*) override {
    return 1;
  }
  uint32_t QVX_CALL WrapKey(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*, const uint8_t*,
                            const uint8_t*, uint8_t*, uint32_t, uint8_t*) override {
    return 1;
  }
  uint32_t QVX_CALL UnwrapKey(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                              const uint8_t*, const uint8_t*, uint8_t*, uint32_t, const uint8_t*) override {
    return 1;
  }

 private:
  // Host data up to the curve view, which lies kCurveViewOffset octets after the services.
  [[maybe_unused]] uintptr_t data_[kCurveViewOffset / sizeof(uintptr_t) - 1] = {};
  // The array before this member is one word shorter than the offset because the virtual table
  // pointer takes the first word. For an offset of 64 and 8-octet pointers that would be 7 words,
  // 8 + 56 = 64.
  Curves curves_;
};

class Key : public ISigningKey {
 public:
  uint32_t QVX_CALL AddRef() override { return 1; }
  uint32_t QVX_CALL Release() override { return 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t, void** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NO_INTERFACE;
  }
  uint32_t QVX_CALL GetCipherRecords(uint8_t* domain, uint8_t* key, uint8_t* cipher, uint8_t* agreement) override {
    Records(domain, key);
    memset(cipher, 0x33, PARAMETERS_SIZE);
    memset(agreement, 0x44, PARAMETERS_SIZE);
    return 0;
  }
  uint32_t QVX_CALL GetKind(int32_t* kind) override {
    *kind = 1;
    return 0;
  }
  uint32_t QVX_CALL GetKeyRecords(uint8_t* domain, uint8_t* key, uint8_t* hashParameters) override {
    Records(domain, key);
    memset(hashParameters, 0x55, PARAMETERS_SIZE);
    return 0;
  }

 private:
  // Shared by GetCipherRecords and GetKeyRecords, so both report the same domain and key records.
  static void Records(uint8_t* domain, uint8_t* key) {
    memset(domain, 0x11, DOMAIN_RECORD_SIZE);
    memset(key, 0x22, KEY_RECORD_SIZE);
    uint32_t bits = 257;
    // Must follow the memset, which would otherwise overwrite the width with 0x22 octets. Copying
    // the octets avoids any alignment demand on the key buffer.
    memcpy(key + KEY_RECORD_BIT_LENGTH_OFFSET, &bits, sizeof bits);
  }
};

}  // namespace

HostServices* FakeHost() {
  static Host host;
  return &host;
}

ISigningKey* FakeKey() {
  static Key key;
  return &key;
}

}  // namespace qvx_fuzz

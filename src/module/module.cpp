/*
 * Keeps the one module object that a host works through, and the count of initialise calls that
 * decides how long it lives. The first ModuleInitialize creates the object, ModuleGetInterface
 * hands it out, and the ModuleFinalize that brings the count to zero destroys it. Object creation
 * goes through the factory table, while the name text and digest calls pass straight to free
 * functions of the same names. The reference count on the object is separate from the initialise
 * count and does not end its life.
 */
#include "module/module.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "asn1/runtime/tlv.h"
#include "frame/ansi_text.h"
#include "frame/host_services.h"
#include "frame/name_record.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "module/module_digests.h"
#include "platform/platform.h"
#include "quorvex/ids.h"
#include "quorvex/result.h"
#include "quorvex/version.h"

namespace qvx {
namespace {

class Module final : public IModule {
 public:
  // fetch_add returns the old value, so adding 1 gives the new count: the first AddRef returns 1.
  uint32_t QVX_CALL AddRef() override { return count_.fetch_add(1) + 1; }
  // Only QvxFinalize ends the module's life.
  uint32_t QVX_CALL Release() override { return count_.fetch_sub(1) - 1; }
  uint32_t QVX_CALL QueryInterface(uint32_t iid, void** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    // Only the base id and the module's own id are answered; for any other id the output is
    // cleared, so the caller is not left with a stale pointer.
    if (iid != IID_UNKNOWN && iid != IID_MODULE) {
      *out = nullptr;
      return E_NO_INTERFACE;
    }
    *out = static_cast<IModule*>(this);
    AddRef();
    return E_OK;
  }
  uint32_t QVX_CALL GetVersion(uint32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = QVX_VERSION;
    return E_OK;
  }
  uint32_t QVX_CALL SetHostServices(HostServices* services) override {
    host::SetServices(services);
    return E_OK;
  }
  uint32_t QVX_CALL AllocBlob(Blob* blob, uint32_t size) override {
    if (blob == nullptr) return E_INVALID_ARG;
    // malloc(0) may return null, which would look like a failure. Asking for one byte keeps an
    // empty blob's pointer non-null, while its length is still reported as 0.
    void* data = std::malloc(size == 0 ? 1 : size);
    blob->data = static_cast<uint8_t*>(data);
    if (data == nullptr) return E_NO_MEMORY;
    blob->length = size;
    return E_OK;
  }
  uint32_t QVX_CALL FreeBlob(Blob* blob) override {
    if (blob == nullptr) return E_INVALID_ARG;
    std::free(blob->data);
    // Clearing the pointer makes a second FreeBlob on the same blob harmless, since free accepts
    // null.
    blob->data = nullptr;
    blob->length = 0;
    return E_OK;
  }
  uint32_t QVX_CALL AnsiToWide(const char* text, char16_t* out) override {
    if (text == nullptr || out == nullptr) return E_INVALID_ARG;
    platform::AnsiToWide(text, out, kTextConversionLimit);
    return E_OK;
  }
  uint32_t QVX_CALL WideToAnsi(const char16_t* text, char* out) override {
    if (text == nullptr || out == nullptr) return E_INVALID_ARG;
    platform::WideToAnsi(text, out, kTextConversionLimit);
    return E_OK;
  }
  uint32_t QVX_CALL CreateObject(uint32_t key, uint32_t iid, void** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    const FactoryRow* row = FindFactoryRow(key);
    if (row == nullptr) return E_INVALID_ARG;
    return CreateAndQuery(row->creator, iid, out);
  }
  uint32_t QVX_CALL GetObjectCount(int32_t* out) override {
    if (out == nullptr) return E_INVALID_ARG;
    *out = live::Get();
    return E_OK;
  }
  uint32_t QVX_CALL ResetObjectCount() override {
    live::Reset();
    return E_OK;
  }
  uint32_t QVX_CALL ParseNameText(const char16_t* text, NameRecord* record) override {
    // The qvx:: qualifier is needed: without it the name would resolve to this member, which would
    // call itself without end. The same holds for the three forwarding methods below.
    return qvx::ParseNameText(text, record);
  }
  uint32_t QVX_CALL FormatNameText(const NameRecord* record, char16_t* out, uint32_t* outLength) override {
    return qvx::FormatNameText(record, out, outLength);
  }
  uint32_t QVX_CALL DigestNameText(const char16_t* text, uint8_t* outDigest) override {
    return qvx::DigestNameText(text, outDigest);
  }
  uint32_t QVX_CALL DigestOctetString(const uint8_t* data, uint32_t length, const uint8_t* parameters,
                                      uint8_t* outDigest) override {
    return qvx::DigestOctetString(data, length, parameters, outDigest);
  }
  uint32_t QVX_CALL GetTlvLength(const uint8_t* data, uint32_t* outLength) override {
    if (data == nullptr || outLength == nullptr) return E_INVALID_ARG;
    TlvHeader h;
    uint32_t total = 0;
    // The total is header plus content: the octets 04 05 start a TLV of 2 + 5 = 7 octets. A sum
    // that does not fit 32 bits is answered with E_TRUNCATED, like an unreadable header.
    if (!ReadHeader(data, UINT32_MAX, &h) || !AddLength(h.headerLength, h.contentLength, &total)) {
      return E_TRUNCATED;
    }
    *outLength = total;
    return E_OK;
  }
  uint32_t QVX_CALL Destroy() override {
    // Valid only because ModuleInitialize creates the object with new; nothing may touch a member
    // after this line.
    delete this;
    return E_OK;
  }

 private:
  std::atomic<uint32_t> count_{0};
};

Module* g_module = nullptr;
uint32_t g_initializations = 0;

}  // namespace

IModule* CurrentModule() { return g_module; }

uint32_t ModuleInitialize() {
  if (g_module == nullptr) {
    g_module = new (std::nothrow) Module();
    // A failed creation returns before the count goes up, so it needs no matching finalise.
    if (g_module == nullptr) return E_CREATE_FAILED;
    ansi::SetModuleInitialized(true);
  }
  ++g_initializations;
  return E_OK;
}

uint32_t ModuleGetInterface(IModule** out) {
  if (g_module == nullptr) return E_NOT_INITIALIZED;
  // QueryInterface stores an IModule pointer, which is what the slot behind out holds. It also
  // refuses a null out and adds a reference.
  return g_module->QueryInterface(IID_MODULE, reinterpret_cast<void**>(out));
}

uint32_t ModuleFinalize() {
  if (g_module == nullptr) return E_OK;
  // After two initialise calls the first finalise only lowers the count from 2 to 1; the second
  // destroys the module.
  if (--g_initializations == 0) {
    Module* module = g_module;
    // The global is cleared before the object goes, so CurrentModule answers null during the
    // teardown.
    g_module = nullptr;
    ansi::SetModuleInitialized(false);
    module->Destroy();
  }
  return E_OK;
}

}  // namespace qvx

// The module interface and the three exported entry points.
#ifndef QUORVEX_MODULE_H
#define QUORVEX_MODULE_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

// IID_MODULE.
struct IModule : IUnknown {
  virtual uint32_t QVX_CALL GetVersion(uint32_t* out) = 0;
  // The library takes no reference on the host, so the object must outlive every call the module
  // may make to it.
  virtual uint32_t QVX_CALL SetHostServices(HostServices* services) = 0;
  // Pair this with FreeBlob, so that the library that allocated the memory also releases it.
  virtual uint32_t QVX_CALL AllocBlob(Blob* blob, uint32_t size) = 0;
  virtual uint32_t QVX_CALL FreeBlob(Blob* blob) = 0;
  // No output size is passed. A buffer of kTextConversionLimit units, 2048 * 2 = 4096 octets,
  // holds the longest result: 2047 units and the terminator.
  virtual uint32_t QVX_CALL AnsiToWide(const char* text, char16_t* out) = 0;
  virtual uint32_t QVX_CALL WideToAnsi(const char16_t* text, char* out) = 0;
  // The pointer comes back untyped, so the variable behind out must match the interface named by
  // iid.
  virtual uint32_t QVX_CALL CreateObject(uint32_t key, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetObjectCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL ResetObjectCount() = 0;
  virtual uint32_t QVX_CALL ParseNameText(const char16_t* text, NameRecord* record) = 0;
  virtual uint32_t QVX_CALL FormatNameText(const NameRecord* record, char16_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL DigestNameText(const char16_t* text, uint8_t* outDigest) = 0;
  virtual uint32_t QVX_CALL DigestOctetString(const uint8_t* data, uint32_t length, const uint8_t* parameters,
                                              uint8_t* outDigest) = 0;
  virtual uint32_t QVX_CALL GetTlvLength(const uint8_t* data, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL Destroy() = 0;
};

// Limit of IModule::AnsiToWide and IModule::WideToAnsi, terminator included.
constexpr uint32_t kTextConversionLimit = 2048;

}  // namespace qvx

extern "C" {
QVX_API uint32_t QVX_CALL QvxInitialize(void);
// C linkage keeps C++ mangling out of the name. On 32-bit Windows the one pointer argument gives
// the decorated form _QvxGetInterface@4.
QVX_API uint32_t QVX_CALL QvxGetInterface(qvx::IModule** out);
QVX_API uint32_t QVX_CALL QvxFinalize(void);
}

#endif

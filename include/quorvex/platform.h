// Calling convention, export and platform constants shared by the library and every host, and
// what a host compiler must agree with.
//
// A host on 32-bit Windows (Quorvex.dll):
// - Calling convention: __stdcall for every interface operation, the three exports and
//   CreatorFn. QVX_CALL stands on every declaration and must stand on a host's overrides of
//   HostServices, ICurveView and ISigningKey: without it a member function is __thiscall, and
//   GCC, clang and MSVC refuse the override.
// - Structure packing: the compiler's natural alignment (the default of MSVC, /Zp8, and of
//   GCC and clang). The headers set no #pragma pack of their own; include them outside any
//   #pragma pack(push, n) region and without /Zp1, /Zp2 or -fpack-struct. A narrower packing is
//   refused below at compile time.
// - Pointers are 4 octets: the host's curve view lies 0xAC octets after its HostServices.
// - Link with Quorvex.lib (Microsoft's linker, lld-link) or libQuorvex.dll.a (MinGW), which map
//   the decorated names (_QvxInitialize@0) to the DLL's undecorated exports.
// - Text is char16_t (UTF-16): wchar_t has the same width there, but never in the headers.
#ifndef QUORVEX_PLATFORM_H
#define QUORVEX_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QVX_CALL __stdcall
#else
#define QVX_CALL
#endif

#if defined(_WIN32)
#if defined(QVX_BUILDING_LIBRARY)
#define QVX_API __declspec(dllexport)
#else
#define QVX_API __declspec(dllimport)
#endif
#else
#define QVX_API __attribute__((visibility("default")))
#endif

namespace qvx {

// The host's curve view lies this many octets after the HostServices pointer:
// 43 pointer-sized words (0xAC on 32-bit builds).
constexpr size_t kCurveViewOffset = 43 * sizeof(void*);

namespace abi_check {

// Fields of every width the records use, in an order that natural alignment pads and a
// narrower packing does not.
struct Packing {
  uint8_t octet;
  uint16_t half;
  uint32_t word;
  uint8_t tail;
  void* pointer;
};
static_assert(offsetof(Packing, half) == 2 && offsetof(Packing, word) == 4 &&
                  offsetof(Packing, pointer) == (sizeof(void*) == 4 ? 12 : 16),
              "Quorvex headers need natural alignment: include them outside #pragma pack(n), without /Zp or -fpack-struct");
static_assert(sizeof(char16_t) == 2 && sizeof(uint32_t) == 4, "Quorvex headers need 16-bit char16_t");
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(void*) == 4 && kCurveViewOffset == 0xAC, "Quorvex.dll is a 32-bit module");
#endif

}  // namespace abi_check
}  // namespace qvx

#endif

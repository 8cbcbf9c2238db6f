// Calling convention, export and platform constants shared by the library and every host.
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

}  // namespace qvx

#endif

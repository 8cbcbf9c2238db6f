// Result codes returned by every operation other than AddRef and Release.
#ifndef QUORVEX_RESULT_H
#define QUORVEX_RESULT_H

#include <stdint.h>

namespace qvx {

enum : uint32_t {
  E_OK = 0,
  E_UNKNOWN_TYPE = 1,
  E_INVALID_ARG = 2,
  E_NO_MEMORY = 3,
  E_CREATE_FAILED = 4,
  E_NOT_INITIALIZED = 6,
  E_NO_INTERFACE = 7,
  E_NO_MATCH = 8,
  E_NOT_SUPPORTED = 9,
  E_HOST_FAILED = 10,
  E_NOT_FOUND = 11,
  E_ABSENT = 0x101,
  E_TRUNCATED = 0x102,
  E_BAD_VALUE = 0x103,
  E_SIZE_CONSTRAINT = 0x104,
};

// The name of a result code ("E_BAD_VALUE"), or null for a value that is no code.
inline const char* ResultName(uint32_t code) {
  switch (code) {
    case E_OK: return "E_OK";
    case E_UNKNOWN_TYPE: return "E_UNKNOWN_TYPE";
    case E_INVALID_ARG: return "E_INVALID_ARG";
    case E_NO_MEMORY: return "E_NO_MEMORY";
    case E_CREATE_FAILED: return "E_CREATE_FAILED";
    case E_NOT_INITIALIZED: return "E_NOT_INITIALIZED";
    case E_NO_INTERFACE: return "E_NO_INTERFACE";
    case E_NO_MATCH: return "E_NO_MATCH";
    case E_NOT_SUPPORTED: return "E_NOT_SUPPORTED";
    case E_HOST_FAILED: return "E_HOST_FAILED";
    case E_NOT_FOUND: return "E_NOT_FOUND";
    case E_ABSENT: return "E_ABSENT";
    case E_TRUNCATED: return "E_TRUNCATED";
    case E_BAD_VALUE: return "E_BAD_VALUE";
    case E_SIZE_CONSTRAINT: return "E_SIZE_CONSTRAINT";
    default: return nullptr;
  }
}

}  // namespace qvx

#endif

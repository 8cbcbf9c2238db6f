// The status information of the time-stamping and validation protocols.
#ifndef QUORVEX_STATUS_INFO_H
#define QUORVEX_STATUS_INFO_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"

namespace qvx {

// IID_STATUS_INFO: SEQUENCE { status INTEGER, failInfo BIT STRING OPTIONAL }. Failure flags
// travel as a 32-bit value whose bit n is named bit n.
struct IStatusInfo : IUnknown {
  virtual uint32_t QVX_CALL GetStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetStatus(int32_t status) = 0;
  virtual uint32_t QVX_CALL GetFailInfo(uint32_t* out) = 0;
  virtual uint32_t QVX_CALL SetFailInfo(uint32_t value) = 0;
  virtual uint32_t QVX_CALL RemoveFailInfo() = 0;
};

}  // namespace qvx

#endif

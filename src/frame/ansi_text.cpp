/*
 * Guards and bounds conversions between ANSI and UTF-16 text: callers run Measure, size a buffer
 * from its answer, then call ToWide, which relies on Measure's module check and has none itself.
 */
#include "frame/ansi_text.h"

#include <atomic>

#include "platform/platform.h"
#include "quorvex/result.h"

namespace qvx {
namespace ansi {
namespace {

std::atomic<bool> g_initialized{false};

// Units including the terminator, capped because ToAnsi's count is not measured here.
uint32_t Limit(uint32_t length) { return length < kMaxLength ? length + 1 : kTextConversionLimit; }

}  // namespace

void SetModuleInitialized(bool initialized) { g_initialized.store(initialized); }

uint32_t CheckModule() { return g_initialized.load() ? E_OK : E_NOT_INITIALIZED; }

uint32_t Measure(const char* text, uint32_t* outOctets) {
  uint32_t rc = CheckModule();
  if (rc != E_OK) return rc;
  uint32_t octets = 0;
  while (text[octets] != 0) {
    // Tested after the terminator, so exactly kMaxLength octets still pass.
    if (octets == kMaxLength) return E_INVALID_ARG;
    ++octets;
  }
  *outOctets = octets;
  return E_OK;
}

void ToWide(const char* text, uint32_t octets, char16_t* out) { platform::AnsiToWide(text, out, Limit(octets)); }

uint32_t ToAnsi(const char16_t* text, uint32_t units, char* out) {
  uint32_t rc = CheckModule();
  if (rc != E_OK) return rc;
  platform::WideToAnsi(text, out, Limit(units));
  return E_OK;
}

}  // namespace ansi
}  // namespace qvx

// Text in the system ANSI code page as the interfaces take and give it. The classes convert it
// only while the module is initialised (E_NOT_INITIALIZED otherwise), and never more than the
// module's own conversions do: kTextConversionLimit units, terminator included.
#ifndef QVX_FRAME_ANSI_TEXT_H
#define QVX_FRAME_ANSI_TEXT_H

#include <stdint.h>

#include "quorvex/module.h"

namespace qvx {
namespace ansi {

// The longest text converted, in octets or UTF-16 units before the terminator.
constexpr uint32_t kMaxLength = kTextConversionLimit - 1;

// Set by the module when it is initialised and when it is finalised.
void SetModuleInitialized(bool initialized);
// E_OK while the module is initialised, else E_NOT_INITIALIZED.
uint32_t CheckModule();

// The octets of text before its terminator: E_NOT_INITIALIZED without the module, E_INVALID_ARG
// above kMaxLength. A code page never gives more UTF-16 units than octets, so that many units
// and a terminator hold the text converted.
uint32_t Measure(const char* text, uint32_t* outOctets);
// text (octets measured by Measure) into out, terminated.
void ToWide(const char* text, uint32_t octets, char16_t* out);
// UTF-16 text of `units` units into out, which the caller sized to one octet per unit and the
// terminator; E_NOT_INITIALIZED without the module, out untouched.
uint32_t ToAnsi(const char16_t* text, uint32_t units, char* out);

}  // namespace ansi
}  // namespace qvx

#endif

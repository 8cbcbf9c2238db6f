// The module's ten-field name record and its Name=Value;Name=Value text form.
#ifndef QVX_FRAME_NAME_RECORD_H
#define QVX_FRAME_NAME_RECORD_H

#include "quorvex/types.h"

namespace qvx {

uint32_t ParseNameText(const char16_t* text, NameRecord* record);
uint32_t FormatNameText(const NameRecord* record, char16_t* out, uint32_t* outLength);

}  // namespace qvx

#endif

/*
 * Converts BOOLEAN content, always one octet: a value set as 5 is written as FF and reads back as
 * 1.
 */
#include "asn1/types/asn_boolean_null.h"

namespace qvx {

uint32_t BooleanCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  *outLength = 1;
  if (out != nullptr) out[0] = value_ != 0 ? 0xFF : 0x00;
  return E_OK;
}

uint32_t BooleanCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  if (length != 1 || (data[0] != 0x00 && data[0] != 0xFF)) return E_BAD_VALUE;
  value_ = data[0] == 0xFF ? 1 : 0;
  return E_OK;
}

}  // namespace qvx

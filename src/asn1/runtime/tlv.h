// Identifier and length octets: reading and writing TLV headers.
#ifndef QVX_ASN1_RUNTIME_TLV_H
#define QVX_ASN1_RUNTIME_TLV_H

#include <stdint.h>

namespace qvx {

struct TlvHeader {
  uint32_t number = 0;       // tag number, 0..31 (no high-tag-number form)
  uint32_t tagClass = 0;     // 0x00, 0x40, 0x80 or 0xC0
  bool constructed = false;
  uint32_t headerLength = 0; // identifier plus length octets
  uint32_t contentLength = 0;
};

// Short or long form with 1..4 length octets; the indefinite form is refused.
bool ReadLength(const uint8_t* data, uint32_t available, uint32_t* lengthOctets, uint32_t* length);
bool ReadHeader(const uint8_t* data, uint32_t available, TlvHeader* header);

// Minimal DER forms. With out null only the number of octets is returned.
uint32_t WriteLength(uint32_t length, uint8_t* out);
uint32_t WriteHeader(uint32_t number, uint32_t tagClass, bool constructed, uint32_t length, uint8_t* out);

// a + b, or false when the sum does not fit 32 bits.
inline bool AddLength(uint32_t a, uint32_t b, uint32_t* sum) {
  if (b > UINT32_MAX - a) return false;
  *sum = a + b;
  return true;
}

// Whether content of `length` octets after a header of `header` octets fits `available`.
inline bool FitsAvailable(uint32_t header, uint32_t length, uint32_t available) {
  return header <= available && length <= available - header;
}

}  // namespace qvx

#endif

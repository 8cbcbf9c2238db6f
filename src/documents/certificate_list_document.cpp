#include "documents/certificate_list_document.h"

#include <cstring>

#include "asn1/runtime/tlv.h"

namespace qvx {
namespace {

// The serial of an entry still held as its octets, as the 20-octet value GetSerialNumber
// gives: the content of the INTEGER that opens the entry, sign-extended. False when it does
// not fit 20 octets.
bool SerialOfEntryOctets(const uint8_t* data, uint32_t length, uint8_t (&out)[SERIAL_NUMBER_SIZE]) {
  TlvHeader entry, serial;
  if (!ReadHeader(data, length, &entry) || !ReadHeader(data + entry.headerLength, length - entry.headerLength, &serial) ||
      serial.contentLength > SERIAL_NUMBER_SIZE || serial.contentLength > length - entry.headerLength - serial.headerLength) {
    return false;
  }
  const uint8_t* content = data + entry.headerLength + serial.headerLength;
  const uint32_t count = serial.contentLength;
  std::memset(out, count != 0 && (content[0] & 0x80) != 0 ? 0xFF : 0x00, SERIAL_NUMBER_SIZE - count);
  if (count != 0) std::memcpy(out + (SERIAL_NUMBER_SIZE - count), content, count);
  return true;
}

}  // namespace

uint32_t QVX_CALL CertificateListDocument::FindRevoked(const uint8_t* serial, IRevokedCertificateDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindRevokedIndex(serial, &index);
  return rc != E_OK ? rc : GetRevoked(index, out);
}

// Serial numbers compare as 20-octet values, so a shorter encoding of the same number matches.
// The list holds entries of its own entry class only (the item type is checked on every insert
// and decode), so each is read directly, without a query and its two count changes; an entry
// still held as its octets is read there, without making it.
uint32_t QVX_CALL CertificateListDocument::FindRevokedIndex(const uint8_t* serial, int32_t* outIndex) {
  if (serial == nullptr || outIndex == nullptr) return E_INVALID_ARG;
  const CollectionCodec& entries = revoked();
  for (int32_t i = 0; i < entries.ItemCount(); ++i) {
    uint8_t number[SERIAL_NUMBER_SIZE];
    const uint8_t* octets = nullptr;
    uint32_t length = 0;
    // A serial that does not fit 20 octets is no 20-octet serial: it matches nothing.
    if (entries.ItemOctets(i, &octets, &length)) {
      if (!SerialOfEntryOctets(octets, length, number)) continue;
    } else {
      RevokedCertificateDocument* entry = x509::InstanceOf<RevokedCertificateDocument>(entries.Item(i));
      if (entry == nullptr) continue;
      if (entry->RevokedCertificateDocument::Base::GetSerialNumber(number, &length, SERIAL_NUMBER_SIZE) != E_OK) continue;
    }
    if (std::memcmp(number, serial, SERIAL_NUMBER_SIZE) == 0) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_NOT_FOUND;
}

}  // namespace qvx

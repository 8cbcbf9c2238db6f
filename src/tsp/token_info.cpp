/*
 * Reads the token information of a time-stamp token, including times with fractions of a second.
 * The time codec leaves the whole seconds to GeneralizedTimeCodec and handles only the fraction
 * itself. The document's getters run inside Read, which answers E_ABSENT until a decode has
 * succeeded.
 */
#include "tsp/token_info.h"

#include <cstring>

#include "cms/signed_message.h"

namespace qvx {
namespace {

// Index 14 thus holds the Z of a plain time or the point of a fractional one, whose digits start
// at index 15.
constexpr uint32_t kWholeSeconds = 15;  // YYYYMMDDHHMMSS and Z

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Works in two passes: a null out asks only for the length. For 250 milliseconds two digits
// remain, extra is 3 and the length is 15 + 3 = 18, ending in .25Z; 5 milliseconds need all three
// digits, .005Z.
uint32_t FractionalTimeCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  uint32_t whole = 0;
  uint32_t rc = GeneralizedTimeCodec::EncodeValue(nullptr, &whole);
  if (rc != E_OK) return rc;
  uint32_t ms = time_.milliseconds;
  if (ms > 999) return E_BAD_VALUE;
  uint8_t fraction[4] = {'.', static_cast<uint8_t>('0' + ms / 100), static_cast<uint8_t>('0' + ms / 10 % 10),
                         static_cast<uint8_t>('0' + ms % 10)};
  uint32_t digits = ms == 0 ? 0 : ms % 100 == 0 ? 1 : ms % 10 == 0 ? 2 : 3;
  uint32_t extra = digits == 0 ? 0 : digits + 1;
  *outLength = whole + extra;
  if (out == nullptr) return E_OK;
  // The length goes to whole, so that outLength keeps the total with the fraction.
  rc = GeneralizedTimeCodec::EncodeValue(out, &whole);
  if (rc != E_OK) return rc;
  // The fraction goes in before the Z.
  if (extra != 0) {
    // Starts on the Z that the base codec wrote, which is why a new one follows.
    std::memcpy(out + whole - 1, fraction, extra);
    out[whole - 1 + extra] = 'Z';
  }
  return E_OK;
}

uint32_t FractionalTimeCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  // The length test must come first: it keeps the read of index 14 within the data.
  if (length <= kWholeSeconds || data[kWholeSeconds - 1] != '.') {
    uint32_t rc = GeneralizedTimeCodec::DecodeValue(data, length);
    if (rc == E_OK) time_.milliseconds = 0;
    return rc;
  }
  // YYYYMMDDHHMMSS . digits Z: at least one digit.
  uint32_t fractionEnd = length - 1;
  if (data[fractionEnd] != 'Z' || fractionEnd == kWholeSeconds) return E_BAD_VALUE;
  uint32_t ms = 0;
  for (uint32_t i = kWholeSeconds; i < fractionEnd; ++i) {
    if (!IsDigit(data[i])) return E_BAD_VALUE;
    // Later digits are still checked but dropped, so .9999 reads as 999, not rounded up.
    if (i < kWholeSeconds + 3) ms = ms * 10 + (data[i] - '0');
  }
  // Short fractions are scaled up to thousandths: .5 gives 5, then 50, then 500.
  for (uint32_t i = fractionEnd - kWholeSeconds; i < 3; ++i) ms *= 10;
  // The time is put together again without its fraction, so the base codec can check and read it
  // as a plain one.
  uint8_t whole[kWholeSeconds];
  std::memcpy(whole, data, kWholeSeconds - 1);
  whole[kWholeSeconds - 1] = 'Z';
  uint32_t rc = GeneralizedTimeCodec::DecodeValue(whole, kWholeSeconds);
  if (rc == E_OK) time_.milliseconds = static_cast<uint16_t>(ms);
  return rc;
}

uint32_t QVX_CALL TokenInfoDocument::GetDigest(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  return Read([&]() -> uint32_t {
    x509::OidText algorithm;
    uint32_t rc = HashAlgorithmText(&algorithm);
    if (rc != E_OK) return rc;
    // Tokens with another hash are refused here; GetHashAlgorithm and GetHashedMessage still read
    // them.
    if (std::strcmp(algorithm.text, kGost34311Oid) != 0 || hashedMessage().size() != DIGEST_SIZE) return E_BAD_VALUE;
    std::memcpy(out, hashedMessage().data(), DIGEST_SIZE);
    return E_OK;
  });
}

uint32_t QVX_CALL TokenInfoDocument::GetSerialNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  return Read([&]() -> uint32_t {
    // An INTEGER without octets was never given a number.
    if (serialNumber_.octets().empty()) return E_ABSENT;
    uint32_t length = 0;
    return serialNumber_.GetBytes(out, &length, SERIAL_NUMBER_SIZE);
  });
}

uint32_t QVX_CALL TokenInfoDocument::GetHashAlgorithm(char* out, uint32_t* outLength) {
  return Read([&]() -> uint32_t {
    Ref<IAlgorithmIdentifier> algorithm;
    // The base method is named in full because this class's own GetHashAlgorithm hides it.
    uint32_t rc = ImprintStructure::GetHashAlgorithm(algorithm.out());
    return rc != E_OK ? rc : algorithm->GetAlgorithm(out, outLength);
  });
}

uint32_t QVX_CALL TokenInfoDocument::GetAccuracy(int32_t* outSeconds, int32_t* outMillis, int32_t* outMicros) {
  return Read([&]() -> uint32_t {
    if (!IsPresent(accuracy_.element())) return E_NOT_FOUND;
    // Parts left out read as 0, and the outputs are written only after all parts were read, so an
    // error changes none of them. Each output pointer may be null.
    int32_t parts[3] = {};
    Member<AsnInteger>* members[3] = {&seconds_, &millis_, &micros_};
    for (int i = 0; i < 3; ++i) {
      if (!IsPresent(members[i]->element())) continue;
      uint32_t rc = members[i]->GetValue(&parts[i]);
      if (rc != E_OK) return rc;
    }
    if (outSeconds != nullptr) *outSeconds = parts[0];
    if (outMillis != nullptr) *outMillis = parts[1];
    if (outMicros != nullptr) *outMicros = parts[2];
    return E_OK;
  });
}

uint32_t QVX_CALL TokenInfoDocument::GetTsaName(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  blob->data = nullptr;
  blob->length = 0;
  return Read([&] { return IfPresent(tsa_.element(), [&] { return x509::FillBlob(blob, tsa_.octets()); }); });
}

// The first octet 0xA4 is context class 0x80, constructed 0x20 and number 4. The other name forms
// that CheckDecoded admits answer E_BAD_VALUE here and are available through GetTsaName.
uint32_t QVX_CALL TokenInfoDocument::GetTsaDirectoryName(char16_t* out, int32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  return Read([&] {
    return IfPresent(tsa_.element(), [&]() -> uint32_t {
      // directoryName [4] EXPLICIT Name.
      if (tsa_.octets().empty() || tsa_.octets().data()[0] != 0xA4) return E_BAD_VALUE;
      Ref<IName> name;
      uint32_t rc = tsa_.GetAs(&Create<Name>, ExplicitTag(4), IID_NAME, name.out_void());
      return rc != E_OK ? rc : name->GetText(out, outLength);
    });
  });
}

}  // namespace qvx

/*
 * Builds a DER certificate revocation list of any length for the benchmarks, identical on every
 * run because serials, times and signature filler derive from entry numbers and a fixed date. A
 * caller can therefore ask for the serial of entry i, or for one no entry has, without parsing the
 * list. The list is assembled from the inside out, since each DER header needs the length of its
 * finished content.
 */
#include "crl_input.h"

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <ctime>

namespace qvx_bench {

namespace {

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Serial octets drawn from the entry's number; the first is 01..7F, so the INTEGER is
// positive and minimal at the length asked for.
Bytes SerialOctets(uint64_t seed, size_t length) {
  Bytes out(length);
  // Each seed owns 32 consecutive Mix inputs, so neighbouring entries share none at the lengths
  // used here.
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(Mix(seed * 32 + i));
  // Remainders 0 to 126 become 1 to 127: 0x7F gives 1, 0xFF gives 2.
  out[0] = static_cast<uint8_t>(1 + out[0] % 0x7F);
  return out;
}

void AppendUtcTime(Bytes& out, time_t when) {
  struct tm t;
  gmtime_r(&when, &t);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02dZ", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  // Twelve digits and the Z; kThisUpdate gives 260115100000Z.
  AppendTlv(out, 0x17, reinterpret_cast<const uint8_t*>(text), 13);
}

// AttributeTypeAndValue in its own RDN.
void AppendRdn(Bytes& out, uint32_t attribute, uint8_t stringTag, const char* text) {
  Bytes pair;
  AppendTlv(pair, 0x06, OidContent({2, 5, 4, attribute}));
  AppendTlv(pair, stringTag, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  AppendTlv(out, 0x31, Tlv(0x30, pair));
}

// DSTU 4145 in polynomial basis, 1.2.804.2.1.1.1.1.3.1.1, without parameters.
const uint8_t kAlgorithm[] = {0x30, 0x0D, 0x06, 0x0B, 0x2A, 0x86, 0x24, 0x02, 0x01,
                              0x01, 0x01, 0x01, 0x03, 0x01, 0x01};

const time_t kThisUpdate = 1768471200;  // 2026-01-15 10:00:00 UTC

}  // namespace

// Lengths run from 16 to 20 octets, so the 15-octet AbsentSerial can't match an entry.
Bytes RevokedSerial(size_t i) { return SerialOctets(i, 16 + Mix(~static_cast<uint64_t>(i)) % 5); }

Bytes AbsentSerial() { return SerialOctets(~0ull, 15); }

Bytes RevocationListOf(size_t n) {
  static const uint8_t kReasons[] = {1, 3, 4, 5};  // key compromise, affiliation changed, superseded, cessation
  Bytes entries;
  // An entry averages about 42 octets: 37 with an 18-octet serial, plus 14 for every third one's
  // reason.
  entries.reserve(n * 48);
  for (size_t i = 0; i < n; ++i) {
    Bytes entry;
    AppendTlv(entry, 0x02, RevokedSerial(i));
    // Entries in the order they were revoked, about a minute apart, the last just before the list.
    AppendUtcTime(entry, kThisUpdate - static_cast<time_t>((n - i) * 53));
    if (i % 3 == 0) {
      // Only the last octet varies, so the fixed inner lengths hold; entries 0, 3, 6 and 9 take
      // reasons 1, 3, 4 and 5.
      const uint8_t reason[] = {0x30, 0x0A, 0x06, 0x03, 0x55, 0x1D, 0x15, 0x04, 0x03, 0x0A, 0x01, kReasons[i / 3 % 4]};
      AppendTlv(entry, 0x30, reason, sizeof reason);
    }
    AppendTlv(entries, 0x30, entry);
  }

  Bytes issuer;
  AppendRdn(issuer, 10, 0x0C, "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\xD0\xBE\xD0\xB2\xD0\xB8\xD0\xB9 \xD0\xA6\xD0\xA1\xD0\x9A");
  AppendRdn(issuer, 3, 0x0C, "\xD0\x9A\xD0\x9D\xD0\x95\xD0\x94\xD0\x9F \xD0\xA2\xD0\xB5\xD1\x81\xD1\x82");
  AppendRdn(issuer, 5, 0x13, "UA-00000000-2601");
  AppendRdn(issuer, 6, 0x13, "UA");
  AppendRdn(issuer, 7, 0x0C, "\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2");

  Bytes tbs;
  const uint8_t version[] = {0x01};
  AppendTlv(tbs, 0x02, version, 1);
  tbs.insert(tbs.end(), kAlgorithm, kAlgorithm + sizeof kAlgorithm);
  AppendTlv(tbs, 0x30, issuer);
  AppendUtcTime(tbs, kThisUpdate);
  AppendUtcTime(tbs, kThisUpdate + 7 * 86400);
  AppendTlv(tbs, 0x30, entries);
  // Assigning an empty value gives the storage back, so a million-entry list isn't held in more
  // copies than needed.
  entries = Bytes();

  Bytes list;
  list.reserve(tbs.size() + 128);
  AppendTlv(list, 0x30, tbs);
  tbs = Bytes();
  list.insert(list.end(), kAlgorithm, kAlgorithm + sizeof kAlgorithm);
  Bytes signature(65);
  for (size_t i = 1; i < signature.size(); ++i) signature[i] = static_cast<uint8_t>(Mix(~static_cast<uint64_t>(i)));  // 00: no unused bits
  AppendTlv(list, 0x03, signature);
  return Tlv(0x30, list);
}

}  // namespace qvx_bench

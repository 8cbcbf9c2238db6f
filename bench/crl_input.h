// The revocation list of the list benchmarks: n entries of the shape national CAs publish,
// written here so that any size can be measured and both sides read the same octets.
#ifndef QVX_BENCH_CRL_INPUT_H
#define QVX_BENCH_CRL_INPUT_H

#include <cstddef>

#include "der.h"

namespace qvx_bench {

// A version 2 list (DSTU 4145 algorithm, issuer, thisUpdate, nextUpdate) of n entries with a
// 64-octet signature. Entry i has serial RevokedSerial(i), a UTCTime, and every third entry a
// reason code extension.
Bytes RevocationListOf(size_t n);

// The content octets of entry i's serial number: 16 to 20 octets, positive, minimal.
Bytes RevokedSerial(size_t i);
// A serial number no entry of any list has (15 octets: entries have 16 to 20).
Bytes AbsentSerial();

}  // namespace qvx_bench

#endif

// Heap accounting of the whole process: every malloc family call, the library's, OpenSSL's
// and the C++ runtime's alike, passes through the executable's own definitions.
#ifndef QVX_BENCH_ALLOC_HOOK_H
#define QVX_BENCH_ALLOC_HOOK_H

#include <cstddef>
#include <cstdint>

namespace qvx_bench {

struct HeapSnapshot {
  uint64_t allocations;  // successful malloc, calloc, realloc and aligned calls so far
  int64_t liveBytes;     // usable bytes currently allocated
};

HeapSnapshot Heap();
// Restarts the peak at the current live size; PeakBytes gives the highest live size since.
void ResetPeak();
int64_t PeakBytes();

}  // namespace qvx_bench

#endif

// Replaces the malloc family in the benchmark executable. The dynamic linker binds every
// shared object (libquorvex.so, libcrypto, libstdc++) to these definitions, which count and
// then forward to glibc's own allocator.
#include "alloc_hook.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" {
// These glibc entry points reach the allocator directly; calling plain malloc or free from the
// wrappers below would recurse into themselves.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Constant-initialised, so the counts are already valid for allocations made before any dynamic
// initialiser runs.
std::atomic<uint64_t> gAllocations{0};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

// Counts the usable size, not the requested one, because Shrink can recover only that figure from
// the pointer. A failed allocation (null) changes nothing.
void Grow(void* pointer) {
  if (!pointer) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  int64_t live = gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed) +
                 static_cast<int64_t>(malloc_usable_size(pointer));
  int64_t peak = gPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread's value is stored or another
  // thread has recorded one at least as high.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

// Must run before the block is released, since its size is read from the block itself.
void Shrink(void* pointer) {
  if (pointer) gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed);
}

}  // namespace

namespace qvx_bench {

HeapSnapshot Heap() {
  return {gAllocations.load(std::memory_order_relaxed), gLive.load(std::memory_order_relaxed)};
}

void ResetPeak() { gPeak.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }

int64_t PeakBytes() { return gPeak.load(std::memory_order_relaxed); }

}  // namespace qvx_bench

extern "C" {

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  Grow(p);
  return p;
}

void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  Grow(p);
  return p;
}

void* realloc(void* pointer, size_t size) {
  if (!pointer) return malloc(size);
  // Read now, because the old pointer may no longer be valid after the call.
  size_t before = malloc_usable_size(pointer);
  void* p = __libc_realloc(pointer, size);
  if (p) {
    // A resize counts as one allocation: it may move the block.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // The difference is signed: shrinking from 100 to 40 usable bytes adds -60.
    gLive.fetch_add(static_cast<int64_t>(malloc_usable_size(p)) - static_cast<int64_t>(before),
                    std::memory_order_relaxed);
    int64_t live = gLive.load(std::memory_order_relaxed);
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
  } else if (size == 0) {
    // Null for size zero means glibc freed the block. Null for any other size leaves the old block
    // allocated, so the counters stay as they are.
    gLive.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
  }
  return p;
}

void free(void* pointer) {
  Shrink(pointer);
  __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  Grow(p);
  return p;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, size_t alignment, size_t size) {
  // Going through memalign counts the block once; out is written only on success.
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"

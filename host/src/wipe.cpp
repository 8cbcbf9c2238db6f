#include "wipe.h"

#include <string.h>

namespace qvx_host {
namespace detail {

namespace {
// Called through a volatile pointer, so the store cannot be proven dead and removed.
void* (*const volatile g_memset)(void*, int, size_t) = memset;
}  // namespace

void Wipe(void* data, size_t length) {
  if (data == nullptr || length == 0) return;
  g_memset(data, 0, length);
#if defined(__GNUC__) || defined(__clang__)
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

}  // namespace detail
}  // namespace qvx_host

// Clearing secrets in a way the optimiser cannot drop.
#ifndef QVX_HOST_WIPE_H
#define QVX_HOST_WIPE_H

#include <stddef.h>

namespace qvx_host {
namespace detail {

void Wipe(void* data, size_t length);

template <class T>
void WipeObject(T& object) {
  Wipe(&object, sizeof object);
}

}  // namespace detail
}  // namespace qvx_host

#endif

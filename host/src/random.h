// Random octets from the operating system.
#ifndef QVX_HOST_RANDOM_H
#define QVX_HOST_RANDOM_H

#include <stddef.h>
#include <stdint.h>

namespace qvx_host {
namespace detail {

// Fills out with length octets; false if the system source failed.
bool SystemRandom(uint8_t* out, size_t length);

}  // namespace detail
}  // namespace qvx_host

#endif

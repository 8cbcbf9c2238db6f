/*
 * Fills a buffer from the operating system's generator: BCryptGenRandom on Windows, getrandom
 * elsewhere, with /dev/urandom as the fallback. The loops step past whatever each call delivered,
 * so a false return can leave the buffer partly filled.
 */
#include "random.h"

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#endif

namespace qvx_host {
namespace detail {

#if defined(_WIN32)

bool SystemRandom(uint8_t* out, size_t length) {
  while (length > 0) {
    ULONG chunk = length > 0x10000 ? 0x10000 : static_cast<ULONG>(length);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    out += chunk;
    length -= chunk;
  }
  return true;
}

#else

namespace {
bool FromDevice(uint8_t* out, size_t length) {
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (length > 0) {
    ssize_t n = read(fd, out, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    out += n;
    length -= static_cast<size_t>(n);
  }
  close(fd);
  return true;
}
}  // namespace

bool SystemRandom(uint8_t* out, size_t length) {
  while (length > 0) {
    ssize_t n = getrandom(out, length, 0);
    if (n < 0 && errno == EINTR) continue;
    // ENOSYS means the kernel has no getrandom. out and length have already moved past any octets
    // received, so the device supplies just the rest.
    if (n < 0 && errno == ENOSYS) return FromDevice(out, length);
    if (n <= 0) return false;
    out += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

#endif

}  // namespace detail
}  // namespace qvx_host

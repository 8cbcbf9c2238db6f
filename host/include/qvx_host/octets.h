// Octets handed in by reference, and secret octets handed out that wipe themselves.
#ifndef QVX_HOST_OCTETS_H
#define QVX_HOST_OCTETS_H

#include <stddef.h>
#include <stdint.h>

namespace qvx_host {

// Octets owned by someone else: a view into a caller's buffer or into a decoded message,
// valid as long as that buffer is. A null data pointer is "absent", which some operations
// tell from present and empty.
struct OctetView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  OctetView() = default;
  OctetView(const uint8_t* d, size_t n) : data(d), size(n) {}
  bool present() const { return data != nullptr; }
};

// A fixed-size buffer of key material: zero-filled when made, wiped when released or moved
// from. It never grows, so no copy of its contents is left behind in freed memory.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t size);
  SecretBytes(const uint8_t* data, size_t size);
  ~SecretBytes();
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  OctetView view() const { return OctetView(data_ ? data_ : reinterpret_cast<const uint8_t*>(""), size_); }

  // Wipes and frees the octets now.
  void Clear();

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace qvx_host

#endif

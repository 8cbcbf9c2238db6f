// What a SigningKey holds, for the parts of this host that work with a key object directly.
#ifndef QVX_HOST_KEY_STATE_H
#define QVX_HOST_KEY_STATE_H

#include <stdint.h>

#include "host_records.h"
#include "nat.h"
#include "quorvex/types.h"
#include "qvx_host/reference_host.h"
#include "wipe.h"

namespace qvx_host {

struct SigningKey::State {
  detail::CurveRef ref;
  bool hasPrivate = false;
  detail::Nat d;
  uint8_t point[kKeyPublicSize] = {};  // compressed public point
  uint8_t digestParameters[qvx::PARAMETERS_SIZE] = {};
  uint32_t bitLength = 0;

  State() { detail::NatZero(&d); }
  ~State() { detail::WipeObject(d); }
};

namespace detail {

struct KeyAccess {
  static const SigningKey::State& Of(const SigningKey& key) { return *key.state_; }
};

}  // namespace detail
}  // namespace qvx_host

#endif

// Encryption benchmarks: the library's enveloped-message streams and the reference host's
// cipher alone over the same octets (1 GiB, 4 MiB in the smoke run), in 1 MiB pieces.
#ifndef QVX_BENCH_ENCRYPT_BENCH_H
#define QVX_BENCH_ENCRYPT_BENCH_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvex/quorvex.h"

namespace qvx_bench {

// One repeatable operation; failure says why it cannot run.
class StreamOp {
 public:
  virtual ~StreamOp() = default;
  virtual bool Run() = 0;
  std::string failure;
};

struct EncryptionCase {
  std::string name;  // "<operation>/<case>/<side>", side "qvx" or "host"
  std::function<std::unique_ptr<StreamOp>()> make;
};

// The cases; the reference host is made on first use and handed to the module.
std::vector<EncryptionCase> EncryptionCases(qvx::IModule* module, bool smoke);

}  // namespace qvx_bench

#endif

// Benchmarks of signed messages: decoding the real national files beside OpenSSL's
// d2i_CMS_ContentInfo, and signing and verifying a long content through the streams beside the
// reference host's digest alone.
#ifndef QVX_BENCH_SIGNED_MESSAGES_H
#define QVX_BENCH_SIGNED_MESSAGES_H

#include <string>

#include "quorvex/quorvex.h"

namespace qvx_bench {

// The flag that makes the benchmark binary the child process of the streaming rows.
extern const char kStreamChildFlag[];

// Registers the rows. smoke: one iteration, a few MiB of content; failures counts operations
// that failed.
void RegisterSignedMessages(qvx::IModule* module, const std::string& sharedDir, bool smoke, int* failures);

// The child process: signs and verifies `octets` octets through the streams, each chunk also
// digested by the reference host alone, and prints the figures on one line. Its exit status.
int StreamChild(const char* octets);

}  // namespace qvx_bench

#endif

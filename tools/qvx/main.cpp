// qvx: the command-line host of the library.
#include <cstdio>
#include <cstring>

#include "quorvex/quorvex.h"

using namespace qvx;

namespace {

int Demo() {
  if (QvxInitialize() != E_OK) {
    std::fprintf(stderr, "qvx: the library did not initialise\n");
    return 1;
  }
  IModule* module = nullptr;
  QvxGetInterface(&module);
  uint32_t version = 0;
  module->GetVersion(&version);
  int32_t live = 0;
  module->GetObjectCount(&live);
  std::printf("Quorvex %u.%u loaded; live objects: %d\n", version >> 8, version & 0xFF, live);
  module->Release();
  QvxFinalize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "demo") == 0) return Demo();
  std::fprintf(stderr, "usage: qvx demo\n");
  return 2;
}

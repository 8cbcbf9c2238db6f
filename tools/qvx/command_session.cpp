/*
 * Starts the library for one command with the reference host set on it, and reports a failed start
 * or an unreadable input on stderr.
 */
#include "command_session.h"

#include <cstdio>

namespace qvxtool {

CommandSession::CommandSession(const char* command) {
  if (!ok()) {
    std::fprintf(stderr, "qvx %s: the library did not initialise\n", command);
    return;
  }
  module()->SetHostServices(host_.services());
}

bool ReadInputOrSay(const std::string& path, Input* out) {
  std::string error;
  if (ReadInput(path, out, &error)) return true;
  std::fprintf(stderr, "%s: cannot read: %s\n", path.c_str(), error.c_str());
  return false;
}

}  // namespace qvxtool

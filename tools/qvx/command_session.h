// One run of a qvx command: the library with the reference host set on it, and the one-line
// messages every command prints when it cannot start or cannot read a file it was given.
#ifndef QVX_TOOL_COMMAND_SESSION_H
#define QVX_TOOL_COMMAND_SESSION_H

#include <string>

#include "input.h"
#include "qvx_host/reference_host.h"
#include "session.h"

namespace qvxtool {

class CommandSession : public Session {
 public:
  // Prints "qvx COMMAND: the library did not initialise" when the library does not start;
  // ok() tells the command.
  explicit CommandSession(const char* command);

  const qvx_host::Host& host() const { return host_; }

 private:
  qvx_host::Host host_;
};

// Reads a file the command was given; prints "PATH: cannot read: WHY" when it cannot.
bool ReadInputOrSay(const std::string& path, Input* out);

}  // namespace qvxtool

#endif

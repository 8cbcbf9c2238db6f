// The commands of qvx.
#ifndef QVX_TOOL_COMMANDS_H
#define QVX_TOOL_COMMANDS_H

#include <string>
#include <vector>

namespace qvxtool {

int Inspect(const std::vector<std::string>& files, bool json);
int Roundtrip(const std::vector<std::string>& files);
int Verify(const std::string& certificate, const std::string& issuer);
int Demo(const std::string& dir, bool json);

}  // namespace qvxtool

#endif

// The regular files of a folder, for the trust and certificate folders.
#ifndef QVX_VALIDATE_FILES_H
#define QVX_VALIDATE_FILES_H

#include <string>
#include <vector>

namespace qvxvalidate {

// The paths of the regular files in dir, sorted; false when dir cannot be read.
bool ListFiles(const std::string& dir, std::vector<std::string>* out);

}  // namespace qvxvalidate

#endif

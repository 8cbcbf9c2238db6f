// Files of the shared fixtures for the internal tests, and independent decoders run on the
// library's output. Paths come from QVX_SHARED_DIR (environment, else the build's definition).
#ifndef QVX_TESTS_SUPPORT_SHARED_FILES_H
#define QVX_TESTS_SUPPORT_SHARED_FILES_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace qvx_internal {

inline std::string SharedFilePath(const std::string& relative) {
  const char* env = std::getenv("QVX_SHARED_DIR");
  std::string base = env != nullptr && *env != 0 ? env : QVX_SHARED_DIR;
  return base + "/" + relative;
}

// The octets of the file at path; found tells whether it could be read.
inline std::vector<uint8_t> ReadFileOctets(const std::string& path, bool* found = nullptr) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (found != nullptr) *found = f != nullptr;
  if (f == nullptr) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

inline std::vector<uint8_t> ReadSharedFile(const std::string& relative, bool* found = nullptr) {
  return ReadFileOctets(SharedFilePath(relative), found);
}

// The rows of fixtures/real/MANIFEST.tsv of one kind ("cert", "cms", "crl"): file and description.
struct ManifestRow {
  std::string file;
  std::string what;
};
inline std::vector<ManifestRow> ManifestRows(const std::string& kind) {
  std::vector<ManifestRow> rows;
  std::vector<uint8_t> text = ReadSharedFile("fixtures/real/MANIFEST.tsv");
  std::string all(text.begin(), text.end());
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> fields;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    if (fields.size() >= 3 && fields[1] == kind) rows.push_back({"fixtures/real/" + fields[0], fields[2]});
  }
  return rows;
}

#ifndef _WIN32
// Runs a shell command; its output (stdout and stderr) and exit status.
inline std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// A file next to the test executable (inside the build directory) holding data; removed
// when the object goes.
class BuildDirFile {
 public:
  explicit BuildDirFile(const std::vector<uint8_t>& data) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = ".";
    if (n > 0) {
      self[n] = 0;
      dir = self;
      dir = dir.substr(0, dir.rfind('/'));
    }
    std::string pattern = dir + "/qvx-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    path_ = name.data();
    ok_ = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
  }
  BuildDirFile(const BuildDirFile&) = delete;
  BuildDirFile& operator=(const BuildDirFile&) = delete;
  ~BuildDirFile() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};
#endif

}  // namespace qvx_internal

#endif

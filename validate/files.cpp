/*
 * Lists the files directly inside one directory, subdirectories left out, as paths that begin with
 * that directory and sorted, since the system promises no order.
 */
#include "files.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace qvxvalidate {

bool ListFiles(const std::string& dir, std::vector<std::string>* out) {
  out->clear();
#ifdef _WIN32
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) out->push_back(dir + "\\" + data.cFileName);
  } while (FindNextFileA(h, &data));
  FindClose(h);
#else
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is listed; an entry it cannot
    // examine is skipped.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out->push_back(path);
  }
  closedir(d);
#endif
  std::sort(out->begin(), out->end());
  return true;
}

}  // namespace qvxvalidate

/*
 * Locates and reads files below a shared folder, and brackets each test with module start-up and
 * shutdown. SetUp takes the object count once the module is in hand, and TearDown compares it
 * while that pointer is still valid, so whatever a test holds must be released before then.
 * EncodeOf runs an encoder twice to check the length it reports.
 */
#include "support/fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>

namespace qvx_test {

std::string SharedPath(const std::string& relative) {
  const char* env = std::getenv("QVX_SHARED_DIR");
  // An unset and an empty variable both fall back to the path compiled in.
  std::string base = env && *env ? env : QVX_SHARED_DIR;
  return base + "/" + relative;
}

Bytes ReadShared(const std::string& relative, bool* found) {
  Bytes out;
  FILE* f = std::fopen(SharedPath(relative).c_str(), "rb");
  if (found) *found = f != nullptr;
  if (!f) return out;
  uint8_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

std::vector<std::string> ListShared(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
  DIR* dir = opendir(SharedPath(folder).c_str());
  if (!dir) return names;
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // The strict size test keeps the compare offset from wrapping below zero, and drops a name
    // that is nothing but the suffix.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(folder + "/" + name);
    }
  }
  closedir(dir);
  // readdir promises no order; sorting keeps runs repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void ModuleTest::SetUp() {
  ASSERT_EQ(qvx::E_OK, QvxInitialize());
  ASSERT_EQ(qvx::E_OK, QvxGetInterface(&module_));
  startCount_ = LiveObjects();
}

void ModuleTest::TearDown() {
  EXPECT_EQ(startCount_, LiveObjects()) << "objects left alive";
  module_->SetHostServices(nullptr);
  module_->Release();
  QvxFinalize();
}

int32_t ModuleTest::LiveObjects() {
  int32_t n = 0;
  module_->GetObjectCount(&n);
  return n;
}

Bytes ModuleTest::EncodeOf(qvx::IElement* element, uint32_t expectCode) {
  uint32_t measured = 0;
  uint32_t rc = element->Encode(nullptr, &measured);
  EXPECT_EQ(expectCode, rc);
  if (rc != qvx::E_OK) return Bytes();
  // Spare octets expose an overrun: with 5 measured, octets 5 to 12 must stay 0xEE.
  Bytes out(measured + 8, 0xEE);
  uint32_t written = 0;
  EXPECT_EQ(qvx::E_OK, element->Encode(out.data(), &written));
  EXPECT_EQ(measured, written) << "measured and written lengths differ";
  for (size_t i = measured; i < out.size(); ++i) EXPECT_EQ(0xEE, out[i]) << "wrote past the measured length";
  out.resize(measured);
  return out;
}

}  // namespace qvx_test

// The published vectors, read at run time from the shared folder, and small helpers.
#ifndef QVX_HOST_TESTS_VECTORS_H
#define QVX_HOST_TESTS_VECTORS_H

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "json.h"
#include "support/hex.h"

namespace qvx_host_test {

using Bytes = std::vector<uint8_t>;

// The tests' one hex helper. The vectors write octets as lower-case digits without spaces:
// compare them as ToHex(Hex(text)).
using qvx_support::Hex;
using qvx_support::ToHex;
// A big-endian hex number as little-endian octets of the given width.
Bytes LittleEndian(const std::string& hex, size_t width);

// QVX_SHARED_DIR from the environment, else from the build.
std::string SharedPath(const std::string& relative);

// A file of the shared folder; empty, and *found false, when it cannot be read.
Bytes ReadSharedFile(const std::string& relative, bool* found = nullptr);

// The vectors file, parsed once; null if it cannot be read.
const Json* Vectors();
const std::vector<std::unique_ptr<Json>>& Section(const char* name);
const Json* FindById(const char* section, const std::string& id);

// The same for the vectors of real national data (national-cms.json).
const Json* CmsVectors();
const std::vector<std::unique_ptr<Json>>& CmsSection(const char* name);
const Json* FindCmsById(const char* section, const std::string& id);
// The working form of a box named in the vectors' sboxes section.
Bytes WorkingBox(const std::string& name);

// Fails the test when the vectors cannot be read.
class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(nullptr, Vectors()) << "cannot read " << SharedPath("vectors/national-crypto.json"); }
};

// Both vector files.
class CmsVectorTest : public VectorTest {
 protected:
  void SetUp() override {
    VectorTest::SetUp();
    ASSERT_NE(nullptr, CmsVectors()) << "cannot read " << SharedPath("vectors/national-cms.json");
  }
};

}  // namespace qvx_host_test

#endif

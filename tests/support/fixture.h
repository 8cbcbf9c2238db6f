// Shared helpers of the host-side tests: the initialised module, hex, files of the shared
// fixtures, and a check that a test leaves no object alive.
#ifndef QVX_TESTS_SUPPORT_FIXTURE_H
#define QVX_TESTS_SUPPORT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvex/quorvex.h"
#include "support/hex.h"

namespace qvx_test {

using Bytes = std::vector<uint8_t>;

using qvx_support::Hex;  // "30 03 02 01 05" or "300302"
using qvx_support::ToHex;
// A file under the shared fixtures folder (fixtures/real/...), or empty when unreadable.
Bytes ReadShared(const std::string& relative, bool* found = nullptr);
std::string SharedPath(const std::string& relative);
std::vector<std::string> ListShared(const std::string& folder, const std::string& suffix);

// Initialises the library for each test and checks that the live-object counter ends where
// it started.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int32_t LiveObjects();
  // Creates an object by factory key and queries iid.
  template <class T>
  T* Create(uint32_t key, uint32_t iid) {
    void* out = nullptr;
    EXPECT_EQ(qvx::E_OK, module_->CreateObject(key, iid, &out));
    return static_cast<T*>(out);
  }
  // The same, held: the reference is released with the holder.
  template <class T>
  qvx::Ref<T> New(uint32_t key, uint32_t iid) {
    return qvx::Ref<T>(Create<T>(key, iid));
  }
  // Measures, then writes.
  Bytes EncodeOf(qvx::IElement* element, uint32_t expectCode = qvx::E_OK);
  // A document's SetEncoded over octets, and its GetEncoded as octets (the blob freed); any
  // document interface with those two slots.
  template <class Doc>
  uint32_t LoadDocument(Doc* doc, const Bytes& der) {
    qvx::Blob blob = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
    return doc->SetEncoded(&blob);
  }
  template <class Doc>
  Bytes DocumentBytes(Doc* doc, uint32_t expectCode = qvx::E_OK) {
    qvx::Blob blob = {0, nullptr};
    EXPECT_EQ(expectCode, doc->GetEncoded(&blob));
    Bytes out;
    if (blob.data != nullptr) out.assign(blob.data, blob.data + blob.length);
    module_->FreeBlob(&blob);
    return out;
  }

  qvx::IModule* module_ = nullptr;
  int32_t startCount_ = 0;
};

}  // namespace qvx_test

#endif

/*
 * Starts the library, holds its module for the run and shuts it down again, with helpers that
 * count live objects and convert text to UTF-8.
 */
#include "session.h"

#include <vector>

#include "text.h"

namespace qvxtool {

Session::Session() {
  if (QvxInitialize() != qvx::E_OK) return;
  if (QvxGetInterface(&module_) != qvx::E_OK) {
    // Null makes ok() false and keeps the destructor from finalizing again.
    module_ = nullptr;
    QvxFinalize();
  }
}

Session::~Session() {
  if (module_ == nullptr) return;
  module_->SetHostServices(nullptr);
  module_->Release();
  QvxFinalize();
}

int32_t Session::LiveObjects() const {
  int32_t n = 0;
  module_->GetObjectCount(&n);
  return n;
}

std::string Session::FromAnsi(const char* text) const {
  std::vector<char16_t> wide(qvx::kTextConversionLimit);
  module_->AnsiToWide(text, wide.data());
  return Utf8(wide.data());
}

}  // namespace qvxtool

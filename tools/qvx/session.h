// The library as qvx uses it: initialised once per run, objects made by factory key.
#ifndef QVX_TOOL_SESSION_H
#define QVX_TOOL_SESSION_H

#include <string>

#include "quorvex/quorvex.h"

namespace qvxtool {

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return module_ != nullptr; }
  qvx::IModule* module() const { return module_; }

  template <class T>
  uint32_t Create(uint32_t key, uint32_t iid, qvx::Ref<T>* out) {
    return module_->CreateObject(key, iid, out->out_void());
  }
  // The live-object count, to check that a run leaves nothing behind.
  int32_t LiveObjects() const;
  // ANSI-code-page text from the library (URLs, general names) to UTF-8.
  std::string FromAnsi(const char* text) const;

 private:
  qvx::IModule* module_ = nullptr;
};

// Bytes of a Blob the module allocated, freed with the module.
class OwnedBlob {
 public:
  explicit OwnedBlob(qvx::IModule* module) : module_(module) {}
  ~OwnedBlob() { module_->FreeBlob(&blob); }
  OwnedBlob(const OwnedBlob&) = delete;
  OwnedBlob& operator=(const OwnedBlob&) = delete;
  qvx::Blob blob = {0, nullptr};

 private:
  qvx::IModule* module_;
};

}  // namespace qvxtool

#endif

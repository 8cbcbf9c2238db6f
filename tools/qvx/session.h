// The library as qvx uses it: initialised once per run, objects made by factory key.
#ifndef QVX_TOOL_SESSION_H
#define QVX_TOOL_SESSION_H

#include <string>

#include "quorvex/quorvex.h"

namespace qvxtool {

// Holds one reference to an interface the library handed out.
template <class T>
class Held {
 public:
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }
  void reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }

 private:
  T* p_ = nullptr;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return module_ != nullptr; }
  qvx::IModule* module() const { return module_; }

  template <class T>
  uint32_t Create(uint32_t key, uint32_t iid, Held<T>* out) {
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

// Guards a container's encode and decode against re-entry: a container added into itself,
// directly or through others, answers E_INVALID_ARG instead of recursing without end.
#ifndef QVX_ASN1_RUNTIME_REENTRY_H
#define QVX_ASN1_RUNTIME_REENTRY_H

namespace qvx {

class ReentryGuard {
 public:
  explicit ReentryGuard(bool& busy) : busy_(busy), entered_(!busy) {
    if (entered_) busy_ = true;
  }
  ReentryGuard(const ReentryGuard&) = delete;
  ReentryGuard& operator=(const ReentryGuard&) = delete;
  ~ReentryGuard() {
    if (entered_) busy_ = false;
  }
  // False when the container was already being worked on further up the stack.
  bool entered() const { return entered_; }

 private:
  bool& busy_;
  bool entered_;
};

// A flag that is never copied: a copy of a container is not busy.
struct BusyFlag {
  BusyFlag() = default;
  BusyFlag(const BusyFlag&) {}
  BusyFlag& operator=(const BusyFlag&) { return *this; }
  bool value = false;
};

}  // namespace qvx

#endif

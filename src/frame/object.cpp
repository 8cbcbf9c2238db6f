/*
 * Keeps the live-object count and runs creators, turning a null result into the error code left in
 * a per-thread slot.
 */
#include "frame/object.h"

namespace qvx {
namespace live {
namespace {
std::atomic<int32_t> g_count{0};
}
void Increment() { g_count.fetch_add(1, std::memory_order_relaxed); }
void Decrement() { g_count.fetch_sub(1, std::memory_order_relaxed); }
int32_t Get() { return g_count.load(std::memory_order_relaxed); }
void Reset() { g_count.store(0, std::memory_order_relaxed); }
}  // namespace live

uint32_t& CreationError() {
  static thread_local uint32_t code = E_OK;
  return code;
}

uint32_t CreateElement(CreatorFn creator, IElement** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  if (creator == nullptr) return E_CREATE_FAILED;
  // Primed before the call, so a code left by an earlier creator is not reported for this one.
  CreationError() = E_CREATE_FAILED;
  IElement* object = creator();
  if (object == nullptr) {
    uint32_t code = CreationError();
    return code == E_OK ? E_CREATE_FAILED : code;
  }
  *out = object;
  return E_OK;
}

uint32_t CreateAndQuery(CreatorFn creator, uint32_t iid, void** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  IElement* object = nullptr;
  uint32_t rc = CreateElement(creator, &object);
  if (rc != E_OK) return rc;
  rc = object->QueryInterface(iid, out);
  // Drops the creator's reference; after a successful query the caller's own reference keeps the
  // object alive.
  object->Release();
  if (rc != E_OK) *out = nullptr;
  return rc;
}

}  // namespace qvx

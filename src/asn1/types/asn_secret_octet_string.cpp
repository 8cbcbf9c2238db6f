/*
 * Owns secret octets in a single heap block and offers the octet string operations on top of it.
 * Each path that gives up a block goes through Clear and Release, which wipe it before it is
 * freed. The codec checks lengths against its bounds, then stores through Assign or, for an
 * element's encoding, fills a separate buffer and moves its block in with TakeFrom. Working copies
 * are SecretOctets too, so their destructors wipe them on early returns as well.
 */
#include "asn1/types/asn_secret_octet_string.h"

#include <cstdlib>
#include <cstring>

#include "asn1/runtime/encapsulation.h"
#include "frame/host_services.h"

namespace qvx {
namespace {

SecretOctets::FreeObserver g_freeObserver = nullptr;

}  // namespace

SecretOctets::SecretOctets(const SecretOctets& other) {
  if (!Assign(other.data(), other.size())) throw QvxException{E_NO_MEMORY};
}

void SecretOctets::SetFreeObserver(FreeObserver observer) { g_freeObserver = observer; }

void SecretOctets::Release(uint8_t* block, uint32_t size) {
  if (block == nullptr) return;
  // The order matters: the observer has to see the block after the wipe and while it is still
  // allocated.
  host::Wipe(block, size);
  if (g_freeObserver != nullptr) g_freeObserver(block, size);
  std::free(block);
}

void SecretOctets::Clear() {
  Release(block_, size_);
  block_ = nullptr;
  size_ = 0;
}

bool SecretOctets::Resize(uint32_t n) {
  Clear();
  if (n == 0) return true;
  block_ = static_cast<uint8_t*>(std::calloc(n, 1));
  if (block_ == nullptr) return false;
  // Set only once the block exists, so a failed allocation leaves a null block with size 0.
  size_ = n;
  return true;
}

bool SecretOctets::Assign(const uint8_t* source, uint32_t n) {
  // A fresh block first: the source may lie inside the old one.
  uint8_t* fresh = nullptr;
  if (n != 0) {
    fresh = static_cast<uint8_t*>(std::malloc(n));
    if (fresh == nullptr) {
      Clear();
      return false;
    }
    std::memcpy(fresh, source, n);
  }
  // For n of 0 the fresh block is null, so the buffer simply ends up empty.
  Clear();
  block_ = fresh;
  size_ = n;
  return true;
}

void SecretOctets::TakeFrom(SecretOctets& other) {
  // Without this test, Clear would free the very block that is about to be taken.
  if (&other == this) return;
  Clear();
  block_ = other.block_;
  size_ = other.size_;
  // Ownership must leave other here, or both destructors would wipe and free the same block.
  other.block_ = nullptr;
  other.size_ = 0;
}

uint32_t SecretOctetStringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) { return GetBytes(out, outLength); }

uint32_t SecretOctetStringCodec::GetBytes(uint8_t* out, uint32_t* outLength) const {
  if (outLength == nullptr) return E_INVALID_ARG;
  *outLength = octets_.size();
  if (out != nullptr && !octets_.empty()) std::memcpy(out, octets_.data(), octets_.size());
  return E_OK;
}

uint32_t SecretOctetStringCodec::SetBytes(const uint8_t* data, uint32_t length) {
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  if (!Admits(length)) {
    octets_.Clear();
    return E_SIZE_CONSTRAINT;
  }
  return octets_.Assign(data, length) ? E_OK : E_NO_MEMORY;
}

uint32_t SecretOctetStringCodec::GetAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) {
  return DecodeAsNew(octets_.data(), octets_.size(), creator, tag, iid, out, TagRefusal::kIgnored);
}

// From a wiped copy, since the element may hold this value's owner and replace the octets
// while they are read.
uint32_t SecretOctetStringCodec::DecodeInto(IElement* element) {
  if (element == nullptr) return E_INVALID_ARG;
  if (octets_.empty()) return E_ABSENT;
  SecretOctets copy;
  if (!copy.Assign(octets_.data(), octets_.size())) return E_NO_MEMORY;
  return DecodeExactly(element, copy.data(), copy.size());
}

// Emptied first and written into a fresh block, since the element may hold this value's owner.
uint32_t SecretOctetStringCodec::SetFrom(IElement* element) {
  if (element == nullptr) return E_INVALID_ARG;
  octets_.Clear();
  EncodingPass pass;
  uint32_t length = 0;
  uint32_t rc = element->Encode(nullptr, &length);
  if (rc != E_OK) return rc;
  // Tested on the measured length, before allocating; the value was emptied above and stays empty
  // on this and each later error.
  if (!Admits(length)) return E_SIZE_CONSTRAINT;
  SecretOctets fresh;
  if (!fresh.Resize(length)) return E_NO_MEMORY;
  uint32_t written = 0;
  rc = element->Encode(fresh.data(), &written);
  if (rc != E_OK) return rc;
  // Both passes must report the same length: Resize zeroed the block, so a shorter second pass
  // would leave trailing zeros in the value.
  if (written != length) return E_BAD_VALUE;
  octets_.TakeFrom(fresh);
  return E_OK;
}

}  // namespace qvx

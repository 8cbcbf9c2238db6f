/*
 * Moves between stored octets and elements: DecodeAsNew and DecodeIntoElement read, WriteEncoding
 * writes. Both readers go through DecodeExactly, so octets left over after the element are an
 * error.
 */
#include "asn1/runtime/encapsulation.h"

namespace qvx {

uint32_t DecodeAsNew(const uint8_t* data, uint32_t length, CreatorFn creator, TagWord tag, uint32_t iid,
                     void** out, TagRefusal refusal) {
  if (out == nullptr) return E_INVALID_ARG;
  if (length == 0) return E_ABSENT;
  Ref<IElement> element;
  uint32_t rc = CreateElement(creator, element.out());
  if (rc != E_OK) return rc;
  rc = element->SetTag(tag);
  // With kIgnored the decode goes on under whatever tag word the element has after the refusal.
  if (rc != E_OK && refusal == TagRefusal::kFails) return rc;
  rc = DecodeExactly(element.get(), data, length);
  if (rc != E_OK) return rc;
  // The query fills a local, so a failed one cannot touch *out.
  void* found = nullptr;
  rc = element->QueryInterface(iid, &found);
  if (rc != E_OK) return rc;
  *out = found;
  return E_OK;
}

uint32_t DecodeIntoElement(const uint8_t* data, uint32_t length, IElement* element) {
  if (element == nullptr) return E_INVALID_ARG;
  if (length == 0) return E_ABSENT;
  Octets copy;
  if (!copy.Assign(data, length)) return E_NO_MEMORY;
  return DecodeExactly(element, copy.data(), length);
}

uint32_t WriteEncoding(IElement* element, uint32_t length, Octets* target) {
  Octets fresh;
  if (!fresh.Resize(length)) return E_NO_MEMORY;
  uint32_t written = 0;
  uint32_t rc = element->Encode(fresh.data(), &written);
  if (rc != E_OK) return rc;
  // A length that differs from the measured one means the element changed between the steps;
  // target is then left untouched.
  if (written != length) return E_BAD_VALUE;
  target->TakeFrom(fresh);
  return E_OK;
}

}  // namespace qvx

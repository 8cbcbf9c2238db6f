/*
 * Writes elements as tag, length and value, and reads them back. EncodeElement and DecodeElement
 * deal with the EXPLICIT wrapper, EncodeTlv and DecodeTlv with the element's own header, and the
 * virtual value methods with the content. An encode measures with a null output before it writes,
 * and each element keeps its lengths under the pass number of the current thread. Those lengths
 * hold only while the tree stays unchanged between the two steps.
 */
#include "asn1/runtime/element_codec.h"

#include <atomic>

namespace qvx {
namespace {

// The pass numbers (see EncodingPass): 0 while no pass runs on this thread.
std::atomic<uint64_t> g_passes{0};
// The pass is per thread while the counter is shared, so lengths left by a pass on one thread
// never match a pass on another.
thread_local uint64_t t_writingPass = 0;

}  // namespace

// Only the outermost writing pass takes a number, and only it resets to 0; a child's Encode inside
// it keeps the number. Adding 1 keeps the first pass from being 0, which means no pass.
EncodingPass::EncodingPass(bool writing) : outer_(writing && t_writingPass == 0) {
  if (outer_) t_writingPass = g_passes.fetch_add(1, std::memory_order_relaxed) + 1;
}

EncodingPass::~EncodingPass() {
  if (outer_) t_writingPass = 0;
}

uint32_t ElementCodec::EncodeElement(uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  // Writing starts a pass unless one is running; the measuring step then fills the lengths
  // of the whole subtree, which its writing step uses.
  EncodingPass pass(out != nullptr);
  // A measuring call measures afresh even inside a pass, while a writing call skips this when its
  // lengths already carry the current number.
  if (out == nullptr || pass_ != t_writingPass) {
    uint32_t inner = 0;
    uint32_t rc = EncodeTlv(nullptr, &inner);
    if (rc != E_OK) return rc;
    measuredTlv_ = inner;
    pass_ = t_writingPass;
  }
  uint32_t inner = measuredTlv_;
  // Bit 0x100 asks for a wrapper of one tag octet plus the length octets: an inner TLV of 5 octets
  // gives 5 + 1 + 1 = 7.
  bool explicitTag = (tag_ & 0x100) != 0;
  uint32_t total = inner;
  if (explicitTag && !AddLength(inner, 1 + WriteLength(inner, nullptr), &total)) return E_NO_MEMORY;
  *outLength = total;
  if (out == nullptr) return E_OK;
  if (explicitTag) out += WriteHeader(tag_ & 0x1F, tag_ & 0xC0, true, inner, out);
  uint32_t written = 0;
  uint32_t rc = EncodeTlv(out, &written);
  if (rc != E_OK) return rc;
  return written == inner ? E_OK : E_BAD_VALUE;
}

uint32_t ElementCodec::DecodeElement(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  if (outConsumed == nullptr || (data == nullptr && available != 0)) return E_INVALID_ARG;
  if ((tag_ & 0x100) == 0) {
    uint32_t n = 0;
    uint32_t rc = DecodeTlv(data, available, &n);
    if (rc == E_OK) *outConsumed = n;
    return rc;
  }
  TlvHeader h;
  if (!ReadHeader(data, available, &h)) return E_TRUNCATED;
  if (!h.constructed || h.number != (tag_ & 0x1F) || h.tagClass != (tag_ & 0xC0)) return E_BAD_VALUE;
  if (!FitsAvailable(h.headerLength, h.contentLength, available)) return E_TRUNCATED;
  uint32_t n = 0;
  // The inner TLV may read only the wrapper's content, so it cannot run into what follows; octets
  // it leaves unread there are refused below.
  uint32_t rc = DecodeTlv(data + h.headerLength, h.contentLength, &n);
  if (rc != E_OK) return rc;
  if (n != h.contentLength) return E_BAD_VALUE;
  *outConsumed = h.headerLength + n;
  return E_OK;
}

uint32_t ElementCodec::EncodeTlv(uint8_t* out, uint32_t* outLength) {
  uint32_t value = 0;
  uint32_t rc = E_OK;
  if (out != nullptr && t_writingPass != 0 && pass_ == t_writingPass) {
    value = measuredValue_;
  } else {
    rc = EncodeValue(nullptr, &value);
    if (rc != E_OK) return rc;
    measuredValue_ = value;
  }
  // An implicit tag replaces number and class but not the constructed flag: 0x81 gives number 1,
  // class 0x80. Class bits of zero fall back to the universal tag.
  uint32_t number = HasImplicitTag() ? (tag_ & 0x1F) : UniversalTag();
  uint32_t tagClass = HasImplicitTag() ? (tag_ & 0xC0) : 0;
  uint32_t header = WriteHeader(number, tagClass, IsConstructed(), value, nullptr);
  uint32_t total = 0;
  if (!AddLength(header, value, &total)) return E_NO_MEMORY;
  *outLength = total;
  if (out == nullptr) return E_OK;
  WriteHeader(number, tagClass, IsConstructed(), value, out);
  uint32_t written = 0;
  rc = EncodeValue(out + header, &written);
  if (rc != E_OK) return rc;
  return written == value ? E_OK : E_BAD_VALUE;
}

uint32_t ElementCodec::DecodeTlv(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  TlvHeader h;
  if (!ReadHeader(data, available, &h)) return E_TRUNCATED;
  uint32_t number = HasImplicitTag() ? (tag_ & 0x1F) : UniversalTag();
  uint32_t tagClass = HasImplicitTag() ? (tag_ & 0xC0) : 0;
  if (h.number != number || h.tagClass != tagClass) return E_BAD_VALUE;
  if (h.constructed != IsConstructed()) return E_BAD_VALUE;
  if (!FitsAvailable(h.headerLength, h.contentLength, available)) return E_TRUNCATED;
  uint32_t rc = DecodeValue(data + h.headerLength, h.contentLength);
  if (rc != E_OK) return rc;
  *outConsumed = h.headerLength + h.contentLength;
  return E_OK;
}

// With a null out the position still advances, so one loop can serve both measuring and writing.
uint32_t EncodeAppend(IElement* element, uint8_t* out, uint32_t* position) {
  uint32_t n = 0;
  uint32_t rc = element->Encode(out != nullptr ? out + *position : nullptr, &n);
  if (rc != E_OK) return rc;
  return AddLength(*position, n, position) ? E_OK : E_NO_MEMORY;
}

uint32_t DecodeExactly(IElement* element, const uint8_t* data, uint32_t length) {
  uint32_t consumed = 0;
  uint32_t rc = element->Decode(data, length, &consumed);
  if (rc != E_OK) return rc;
  return consumed == length ? E_OK : E_BAD_VALUE;
}

}  // namespace qvx

/*
 * Keeps character strings as terminated UTF-16 and converts them to and from content octets.
 * Utf16Text supplies the storage: Assign copies a finished text, while decoders call Prepare, fill
 * the returned units and finish with Commit. Text set by a caller is checked unit by unit against
 * the alphabet, whereas each decoder checks its octets as it reads them and clears the text on a
 * bad one. Zero units are refused when decoding, because a zero ends the text for the functions
 * that scan it.
 */
#include "asn1/types/asn_string.h"

#include <cstdlib>
#include <cstring>

namespace qvx {
namespace {

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Writes one code point as UTF-8 at out (when given); returns its octet count.
uint32_t PutUtf8(uint32_t cp, uint8_t* out) {
  if (cp < 0x80) {
    if (out != nullptr) out[0] = static_cast<uint8_t>(cp);
    return 1;
  }
  uint32_t n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  if (out != nullptr) {
    static const uint8_t kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last octet back, six bits at a time, so that what remains of cp belongs in
    // the lead octet. U+20AC takes n = 3: AC, then 82, then E0 | 2 = E2, giving E2 82 AC.
    for (uint32_t i = n - 1; i > 0; --i) {
      out[i] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      cp >>= 6;
    }
    out[0] = static_cast<uint8_t>(kLead[n] | cp);
  }
  return n;
}

// Reads one UTF-8 sequence at data[0..available); false when it is malformed or U+0000.
bool GetUtf8(const uint8_t* data, uint32_t available, uint32_t* cp, uint32_t* octets) {
  uint32_t lead = data[0];
  uint32_t n;
  uint32_t value;
  if (lead < 0x80) {
    n = 1;
    value = lead;
  } else if (lead < 0xC2) {  // a continuation octet, or an overlong 2-octet lead
    return false;
  } else if (lead < 0xE0) {
    n = 2;
    value = lead & 0x1F;
  } else if (lead < 0xF0) {
    n = 3;
    value = lead & 0x0F;
  } else if (lead < 0xF5) {
    n = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  // Must come before the loop, which reads n - 1 octets past the lead.
  if (n > available) return false;
  for (uint32_t i = 1; i < n; ++i) {
    if ((data[i] & 0xC0) != 0x80) return false;
    value = (value << 6) | (data[i] & 0x3F);
  }
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Catches overlong forms the lead octet does not reveal: E0 82 A9 yields A9, below the 800 (hex)
  // that three octets must reach. Surrogate values pass, so a lone surrogate written by the
  // encoder can be read back.
  if (value < kSmallest[n] || value > 0x10FFFF || value == 0) return false;
  *cp = value;
  *octets = n;
  return true;
}

bool AcceptIa5(uint8_t octet) { return octet != 0 && octet <= 0x7F; }
bool AcceptPrintable(uint8_t octet) { return PrintableStringCodec::IsPrintable(octet); }

}  // namespace

Utf16Text::Utf16Text(const Utf16Text& other) {
  if (!Assign(other.data(), other.size())) throw QvxException{E_NO_MEMORY};
}

void Utf16Text::Clear() {
  std::free(heap_);
  heap_ = nullptr;
  size_ = 0;
  inline_[0] = 0;
}

bool Utf16Text::Assign(const char16_t* text, uint32_t n) {
  if (n > kMaxUnits) {
    Clear();
    return false;
  }
  // The short case reuses the inline part and drops any heap block, since data() prefers the heap
  // whenever heap_ is set.
  if (n <= kInline) {
    // memmove first: text may lie in the inline part or in the heap block.
    if (n != 0) std::memmove(inline_, text, n * sizeof(char16_t));
    inline_[n] = 0;
    std::free(heap_);
    heap_ = nullptr;
    size_ = n;
    return true;
  }
  // One unit more for the terminator. At kMaxUnits the block is 0x80000000 octets, which still
  // fits 32 bits.
  char16_t* fresh = static_cast<char16_t*>(std::malloc((size_t{n} + 1) * sizeof(char16_t)));
  if (fresh == nullptr) {
    Clear();
    return false;
  }
  std::memcpy(fresh, text, n * sizeof(char16_t));
  fresh[n] = 0;
  // Freed only after the copy, because text may point into the old block.
  std::free(heap_);
  heap_ = fresh;
  size_ = n;
  return true;
}

char16_t* Utf16Text::Prepare(uint32_t capacity) {
  // Clears before allocating, so the source of the new units must not lie in this text. The size
  // stays 0 until Commit, and after a failed allocation the text is a valid empty one.
  Clear();
  if (capacity > kMaxUnits) return nullptr;
  if (capacity <= kInline) return inline_;
  heap_ = static_cast<char16_t*>(std::malloc((size_t{capacity} + 1) * sizeof(char16_t)));
  return heap_;
}

void Utf16Text::Commit(uint32_t n) {
  // Chosen by where Prepare put the room, not by n: 30 octets of UTF-8 get a heap block even if
  // they yield only 10 units. n must not exceed the prepared capacity, which leaves one unit for
  // the terminator.
  char16_t* units = heap_ != nullptr ? heap_ : inline_;
  units[n] = 0;
  size_ = n;
}

bool MeasureText(const char16_t* text, uint32_t* units) {
  uint32_t n = 0;
  while (text[n] != 0) {
    // Tested before counting on, so a text of exactly kMaxUnits passes and the scan of a longer
    // one stops there.
    if (n == Utf16Text::kMaxUnits) return false;
    ++n;
  }
  *units = n;
  return true;
}

uint32_t StringCodec::GetStringType(int32_t* out) const {
  if (out == nullptr) return E_INVALID_ARG;
  *out = StringType();
  return E_OK;
}

uint32_t StringCodec::GetText(char16_t* out, uint32_t* outLength) const {
  if (outLength == nullptr) return E_INVALID_ARG;
  *outLength = text_.size() + 1;
  if (out != nullptr) std::memcpy(out, text_.data(), (size_t{text_.size()} + 1) * sizeof(char16_t));
  return E_OK;
}

uint32_t StringCodec::SetText(const char16_t* text) {
  if (text == nullptr) {
    text_.Clear();
    return E_OK;
  }
  // Checked before the text is changed, which is what keeps the old one on refusal. The later
  // failures, length and memory, leave it empty.
  if (IsValidText(text) == 0) return E_INVALID_ARG;
  uint32_t n = 0;
  if (!MeasureText(text, &n)) {
    text_.Clear();
    return E_NO_MEMORY;
  }
  return text_.Assign(text, n) ? E_OK : E_NO_MEMORY;
}

uint32_t StringCodec::IsValidText(const char16_t* text) const {
  // Null counts as valid because SetText accepts it as a request to drop the text.
  if (text == nullptr) return 1;
  for (; *text != 0; ++text) {
    if (!InAlphabet(*text)) return 0;
  }
  return 1;
}

uint32_t StringCodec::EncodeNarrow(uint8_t* out, uint32_t* outLength) const {
  uint32_t n = text_.size();
  *outLength = n;
  if (out != nullptr) {
    const char16_t* units = text_.data();
    // The cast loses nothing: the alphabets of both users of this routine lie within 7 bits.
    for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(units[i]);
  }
  return E_OK;
}

uint32_t StringCodec::DecodeNarrow(const uint8_t* data, uint32_t length, bool (*accept)(uint8_t)) {
  char16_t* units = text_.Prepare(length);
  if (units == nullptr) return E_NO_MEMORY;
  for (uint32_t i = 0; i < length; ++i) {
    if (!accept(data[i])) {
      // Units before the bad octet are already written; clearing also frees the block Prepare may
      // have allocated.
      text_.Clear();
      return E_BAD_VALUE;
    }
    units[i] = data[i];
  }
  text_.Commit(length);
  return E_OK;
}

uint32_t BmpStringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  uint32_t n = text_.size();
  *outLength = 2 * n;
  if (out != nullptr) {
    const char16_t* units = text_.data();
    for (uint32_t i = 0; i < n; ++i) {
      // High octet first: the unit 20AC becomes 20 AC.
      out[2 * i] = static_cast<uint8_t>(units[i] >> 8);
      out[2 * i + 1] = static_cast<uint8_t>(units[i]);
    }
  }
  return E_OK;
}

uint32_t BmpStringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  // Done ahead of the length check, so an odd length also drops the old text.
  text_.Clear();
  if (length % 2 != 0) return E_BAD_VALUE;
  uint32_t n = length / 2;
  char16_t* units = text_.Prepare(n);
  if (units == nullptr) return E_NO_MEMORY;
  for (uint32_t i = 0; i < n; ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] << 8 | data[2 * i + 1]);
    if (units[i] == 0) {
      text_.Clear();
      return E_BAD_VALUE;
    }
  }
  text_.Commit(n);
  return E_OK;
}

bool PrintableStringCodec::IsPrintable(char16_t unit) {
  if ((unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z') || (unit >= '0' && unit <= '9')) return true;
  switch (unit) {
    case ' ': case '\'': case '(': case ')': case '+': case ',':
    case '-': case '.': case '/': case ':': case '=': case '?':
      return true;
    default:
      return false;
  }
}

uint32_t Ia5StringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  return DecodeNarrow(data, length, AcceptIa5);
}

uint32_t PrintableStringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  return DecodeNarrow(data, length, AcceptPrintable);
}

uint32_t Utf8StringCodec::EncodeValue(uint8_t* out, uint32_t* outLength) {
  // One routine for both passes, so measuring and writing cannot disagree. At most 3 octets
  // per unit, which fits 32 bits for any text Utf16Text holds.
  const char16_t* units = text_.data();
  uint32_t n = text_.size();
  uint32_t written = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t cp = units[i];
    // The bound on i + 1 keeps a high surrogate at the end from pairing with the terminator;
    // unpaired, it falls through as a code point of its own.
    if (IsHighSurrogate(cp) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 (hex).
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    written += PutUtf8(cp, out != nullptr ? out + written : nullptr);
  }
  *outLength = written;
  return E_OK;
}

uint32_t Utf8StringCodec::DecodeValue(const uint8_t* data, uint32_t length) {
  // One pass into room for `length` units: no sequence yields more units than octets
  // (1, 2 and 3 octets give one unit, 4 give a pair).
  char16_t* units = text_.Prepare(length);
  if (units == nullptr) return E_NO_MEMORY;
  uint32_t n = 0;
  for (uint32_t i = 0; i < length;) {
    uint32_t cp = 0;
    uint32_t octets = 0;
    if (!GetUtf8(data + i, length - i, &cp, &octets)) {
      text_.Clear();
      return E_BAD_VALUE;
    }
    i += octets;
    if (cp >= 0x10000) {
      // The reverse of the encoder's pairing: 1F600 less 10000 is F600, whose upper bits 3D give
      // D83D and lower ten bits 200 give DE00.
      units[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units[n++] = static_cast<char16_t>(cp);
    }
  }
  // n may be well below the prepared length, since a 4-octet sequence commits just two units.
  text_.Commit(n);
  return E_OK;
}

}  // namespace qvx

// The character strings: BMPString, IA5String, PrintableString and UTF8String. All hold their
// text as UTF-16 and differ in alphabet, string type and how units become content octets.
#ifndef QVX_ASN1_TYPES_ASN_STRING_H
#define QVX_ASN1_TYPES_ASN_STRING_H

#include "asn1/runtime/element_codec.h"
#include "frame/object.h"
#include "quorvex/universal.h"

namespace qvx {

// An owned UTF-16 text with a small inline part, always terminated. Never throws, except
// the copy, which is used only inside copying constructors.
class Utf16Text {
 public:
  static constexpr uint32_t kInline = 23;
  // Longer texts are refused as if memory ran out; their encodings (up to 4 octets per unit)
  // would not fit a 32-bit length anyway.
  static constexpr uint32_t kMaxUnits = 0x3FFFFFFF;

  Utf16Text() = default;
  Utf16Text(const Utf16Text& other);
  Utf16Text& operator=(const Utf16Text&) = delete;
  ~Utf16Text() { Clear(); }

  const char16_t* data() const { return heap_ != nullptr ? heap_ : inline_; }
  uint32_t size() const { return size_; }

  void Clear();
  // Replaces the text by n units; safe when text lies inside this buffer.
  bool Assign(const char16_t* text, uint32_t n);
  // Empties the text and gives room for up to capacity units (terminator not counted),
  // or null when that cannot be allocated. Finish with Commit.
  char16_t* Prepare(uint32_t capacity);
  // The first n units written since Prepare become the text.
  void Commit(uint32_t n);

 private:
  char16_t* heap_ = nullptr;
  uint32_t size_ = 0;
  char16_t inline_[kInline + 1] = {};
};

// The number of units before the terminator; false when above Utf16Text::kMaxUnits.
bool MeasureText(const char16_t* text, uint32_t* units);

// The part all strings share: the text and the IString operations.
class StringCodec : public ElementCodec {
 public:
  uint32_t GetStringType(int32_t* out) const;
  // outLength gets the units plus 1; out (when given) the text and its terminator.
  uint32_t GetText(char16_t* out, uint32_t* outLength) const;
  // Null drops the text; a text outside the alphabet is refused and the old one kept.
  uint32_t SetText(const char16_t* text);
  // 1 when every unit is in the alphabet, else 0.
  uint32_t IsValidText(const char16_t* text) const;

  const Utf16Text& text() const { return text_; }

 protected:
  StringCodec() = default;
  StringCodec(const StringCodec&) = default;

  virtual int32_t StringType() const = 0;
  virtual bool InAlphabet(char16_t unit) const = 0;

  // One octet per unit, its low octet (IA5String, PrintableString).
  uint32_t EncodeNarrow(uint8_t* out, uint32_t* outLength) const;
  // One unit per octet; every octet must pass accept, else no text and E_BAD_VALUE.
  uint32_t DecodeNarrow(const uint8_t* data, uint32_t length, bool (*accept)(uint8_t));

  Utf16Text text_;
};

class BmpStringCodec : public StringCodec {
 public:
  uint32_t UniversalTag() const override { return 30; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  int32_t StringType() const override { return STRING_TYPE_BMP; }
  bool InAlphabet(char16_t) const override { return true; }
};

class Ia5StringCodec : public StringCodec {
 public:
  uint32_t UniversalTag() const override { return 22; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override { return EncodeNarrow(out, outLength); }
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  int32_t StringType() const override { return STRING_TYPE_IA5; }
  bool InAlphabet(char16_t unit) const override { return unit <= 0x7F; }
};

class PrintableStringCodec : public StringCodec {
 public:
  uint32_t UniversalTag() const override { return 19; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override { return EncodeNarrow(out, outLength); }
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

  // A-Z, a-z, 0-9 and space ' ( ) + , - . / : = ?
  static bool IsPrintable(char16_t unit);

 protected:
  int32_t StringType() const override { return STRING_TYPE_PRINTABLE; }
  bool InAlphabet(char16_t unit) const override { return IsPrintable(unit); }
};

// A surrogate pair is one 4-octet sequence; a lone surrogate is written in 3 octets. Decoding
// refuses malformed UTF-8 (stray or missing continuation octets, truncation, overlong forms,
// code points above U+10FFFF).
class Utf8StringCodec : public StringCodec {
 public:
  uint32_t UniversalTag() const override { return 12; }
  uint32_t EncodeValue(uint8_t* out, uint32_t* outLength) override;
  uint32_t DecodeValue(const uint8_t* data, uint32_t length) override;

 protected:
  int32_t StringType() const override { return STRING_TYPE_UTF8; }
  bool InAlphabet(char16_t) const override { return true; }
};

// The IString table over a string codec.
template <class Self, class Codec>
class AsnString : public Object<Self, Codec, Interfaces<E_NO_INTERFACE, Answer<IString, IID_STRING>>> {
 public:
  uint32_t QVX_CALL GetStringType(int32_t* out) override { return Codec::GetStringType(out); }
  uint32_t QVX_CALL GetText(char16_t* out, uint32_t* outLength) override { return Codec::GetText(out, outLength); }
  uint32_t QVX_CALL SetText(const char16_t* text) override { return Codec::SetText(text); }
  uint32_t QVX_CALL IsValidText(const char16_t* text) override { return Codec::IsValidText(text); }
};

class AsnBmpString : public AsnString<AsnBmpString, BmpStringCodec> {};
class AsnIa5String : public AsnString<AsnIa5String, Ia5StringCodec> {};
class AsnPrintableString : public AsnString<AsnPrintableString, PrintableStringCodec> {};
class AsnUtf8String : public AsnString<AsnUtf8String, Utf8StringCodec> {};

}  // namespace qvx

#endif

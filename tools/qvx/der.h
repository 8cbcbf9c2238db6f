// A small bounded DER reader for what qvx shows from encodings the library's interfaces do not
// break down (names in their own order, general names of other forms): TLVs, OIDs and the
// character string types.
#ifndef QVX_TOOL_DER_H
#define QVX_TOOL_DER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvxtool {
namespace der {

struct Tlv {
  uint8_t tag = 0;  // the identifier octet (single-octet tags only)
  const uint8_t* start = nullptr;
  size_t header = 0;
  size_t length = 0;  // of the content

  const uint8_t* content() const { return start + header; }
  size_t size() const { return header + length; }
  bool constructed() const { return (tag & 0x20) != 0; }
};

// One TLV at data that fits within size: single-octet tag, definite length of at most four
// length octets. False for anything else.
bool Read(const uint8_t* data, size_t size, Tlv* out);
// The TLVs that make up a constructed TLV's content, in order; false when they do not fill it
// exactly.
bool Children(const Tlv& parent, std::vector<Tlv>* out);
// The dotted text of an OBJECT IDENTIFIER's content (arcs up to 64 bits); false when malformed.
bool OidText(const uint8_t* content, size_t length, std::string* out);

// How many octets each character of a string type takes (0: UTF-8), or -1 for a type that is
// not a character string qvx shows as text.
int CharacterWidth(uint8_t tag);
// The characters of a string type's content as code points; false when the content is not
// whole characters of that width or not well-formed UTF-8.
bool CodePoints(uint8_t tag, const uint8_t* content, size_t length, std::vector<uint32_t>* out);
// A code point appended as UTF-8.
void AppendUtf8(uint32_t c, std::string* out);
// The content of a character string TLV as UTF-8; false for other types or bad content.
bool StringText(const Tlv& s, std::string* out);

}  // namespace der
}  // namespace qvxtool

#endif

// A small bounded DER reader for what qvx shows from encodings the library's interfaces do not
// break down (names in their own order, general names of other forms): TLVs, OIDs and the
// character string types.
#ifndef QVX_TOOL_DER_H
#define QVX_TOOL_DER_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "der_reader.h"
#include "quorvex/types.h"

namespace qvxtool {
namespace der {

// TLVs as the validation component reads them (one reader for the host layer).
using qvxvalidate::der::Children;
using qvxvalidate::der::Read;
using qvxvalidate::der::Tlv;
using Bytes = std::vector<uint8_t>;
// Writing what qvx makes itself: one TLV with a minimal definite length, parts joined in
// order, an OBJECT IDENTIFIER TLV from its dotted text (arcs below 2^64).
Bytes Encode(uint8_t tag, const Bytes& content);
Bytes Join(std::initializer_list<Bytes> parts);
Bytes Oid(const char* text);
// A GeneralizedTime TLV (YYYYMMDDHHMMSSZ); a time as RFC 5280 and RFC 5652 write it: UTCTime
// before 2050, GeneralizedTime from then on.
Bytes GeneralizedTime(const qvx::Time& t);
Bytes TimeOfYear(const qvx::Time& t);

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

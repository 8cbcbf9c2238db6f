// Readable names for the object identifiers qvx prints, and the names a certificate carries
// (distinguished names, general names of every form) as text read from their DER.
#ifndef QVX_TOOL_NAMES_H
#define QVX_TOOL_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "der.h"

namespace qvxtool {

// "keyUsage" for "2.5.29.15", or null.
const char* ExtensionName(const std::string& oid);
// "DSTU 4145 (polynomial basis)" for "1.2.804.2.1.1.1.1.3.1.1", or null.
const char* AlgorithmName(const std::string& oid);
// Extended key usage purposes, qualified statements, access methods and policies.
const char* PurposeName(const std::string& oid);

// The name of a PKIStatus value (time-stamp and validation services), "unknown status" outside.
const char* PkiStatusName(int32_t status);
// The named bits of a PKIFailureInfo set, comma-separated ("bit N" for unnamed ones).
std::string PkiFailureText(uint32_t flags);

// "name (oid)" when the name is known, else the oid.
std::string Described(const std::string& oid, const char* name);

// The short name OpenSSL prints for a name attribute ("CN" for "2.5.4.3"), or null.
const char* AttributeShortName(const std::string& oid);

// A Name (its whole SEQUENCE TLV) as OpenSSL's RFC 2253 form shows it (short attribute names,
// "," between RDNs and "+" inside one, RFC 2253 escapes, text as UTF-8, values of unknown
// attributes or of non-string types as "#" and the hex of their DER), but in the order the
// encoding holds, where RFC 2253 reverses it. False when der is no well-formed Name.
bool DistinguishedNameText(const uint8_t* der, size_t size, std::string* out);

// One GeneralName of any form, as "kind: text": "email: a@b", "otherName 1.2.3 (UPN): x" (hex
// for a value that is no string), "DirName: CN=x", "IP: 10.0.0.1", "RID: 1.2.3"...
std::string GeneralNameText(const der::Tlv& name);

}  // namespace qvxtool

#endif

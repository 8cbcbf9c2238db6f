// Readable names for the object identifiers qvx prints.
#ifndef QVX_TOOL_NAMES_H
#define QVX_TOOL_NAMES_H

#include <string>

namespace qvxtool {

// "keyUsage" for "2.5.29.15", or null.
const char* ExtensionName(const std::string& oid);
// "DSTU 4145 (polynomial basis)" for "1.2.804.2.1.1.1.1.3.1.1", or null.
const char* AlgorithmName(const std::string& oid);
// Extended key usage purposes, qualified statements, access methods and policies.
const char* PurposeName(const std::string& oid);

// "name (oid)" when the name is known, else the oid.
std::string Described(const std::string& oid, const char* name);

}  // namespace qvxtool

#endif

// Reading the files qvx is given: DER as it is, or PEM (base64 between BEGIN and END lines).
#ifndef QVX_TOOL_INPUT_H
#define QVX_TOOL_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace qvxtool {

using Bytes = std::vector<uint8_t>;

struct Input {
  Bytes der;
  std::string pemLabel;  // "CERTIFICATE" for PEM input, empty for DER
};

// Reads path; false with a one-line reason in *error when the file cannot be read or its
// PEM armour or base64 is broken.
bool ReadInput(const std::string& path, Input* out, std::string* error);

// Base64 with optional whitespace; false on any other character or bad padding.
bool DecodeBase64(const std::string& text, Bytes* out);

bool WriteFile(const std::string& path, const Bytes& data, std::string* error);

}  // namespace qvxtool

#endif

/*
 * Turns a file into the DER octets the commands work on, and writes octets back to a file.
 * ReadInput loads the whole file, looks for a PEM BEGIN line and either passes the raw octets on
 * or hands the text between BEGIN and END to DecodeBase64. Failures come back as false, with a
 * short reason in *error from the file functions.
 */
#include "input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qvxtool {

bool DecodeBase64(const std::string& text, Bytes* out) {
  out->clear();
  uint32_t buffer = 0;
  int bits = 0;
  int padding = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '=') { ++padding; continue; }
    else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    else return false;
    if (padding != 0) return false;  // data after padding
    // Old bits shift out at the top of buffer unnoticed; at most 12 low bits are still needed at
    // any time.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<uint8_t>(buffer >> bits));
    }
  }
  // Six bits left over mean a lone final character, which cannot make an octet.
  if (padding > 2 || bits >= 6) return false;
  // "TQ==" leaves four zero bits after the octet 4D and passes; "TR==" leaves 0001 and is refused.
  if ((buffer & ((1u << bits) - 1)) != 0) return false;  // stray bits in the last character
  return true;
}

namespace {

bool ReadAll(const std::string& path, Bytes* out, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  // The stream's error flag has to be read before fclose, after which f is no longer valid.
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) *error = "read error";
  return ok;
}

}  // namespace

bool ReadInput(const std::string& path, Input* out, std::string* error) {
  Bytes raw;
  if (!ReadAll(path, &raw, error)) return false;
  std::string text(raw.begin(), raw.end());
  // Text ahead of the first BEGIN is skipped, and blocks after the first are not read.
  size_t begin = text.find("-----BEGIN ");
  if (begin == std::string::npos) {
    out->der = std::move(raw);
    out->pemLabel.clear();
    return true;
  }
  // 11 is the length of "-----BEGIN ", so the label starts right behind it.
  size_t labelEnd = text.find("-----", begin + 11);
  size_t bodyStart = labelEnd == std::string::npos ? std::string::npos : text.find('\n', labelEnd);
  if (bodyStart == std::string::npos) {
    *error = "broken PEM header";
    return false;
  }
  out->pemLabel = text.substr(begin + 11, labelEnd - (begin + 11));
  size_t end = text.find("-----END " + out->pemLabel + "-----", bodyStart);
  if (end == std::string::npos) {
    *error = "PEM without its END line";
    return false;
  }
  if (!DecodeBase64(text.substr(bodyStart, end - bodyStart), &out->der) || out->der.empty()) {
    *error = "broken base64 in PEM";
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const Bytes& data, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first in the expression so that it runs even after a failed write; it also
  // reports errors from flushing buffered data.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) *error = "write error";
  return ok;
}

}  // namespace qvxtool

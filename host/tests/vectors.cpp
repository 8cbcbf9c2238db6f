#include "vectors.h"

#include <stdio.h>
#include <stdlib.h>

#include <memory>

namespace qvx_host_test {

namespace {
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::unique_ptr<Json> Load() {
  FILE* f = fopen(SharedPath("vectors/national-crypto.json").c_str(), "rb");
  if (!f) return nullptr;
  std::string text;
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  fclose(f);
  std::string error;
  std::unique_ptr<Json> json = Json::Parse(text, &error);
  if (!json) ADD_FAILURE() << "vectors file: " << error;
  return json;
}
}  // namespace

Bytes Hex(const std::string& text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v = Digit(c);
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

std::string ToHex(const Bytes& data) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : data) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

Bytes LittleEndian(const std::string& hex, size_t width) {
  Bytes out(width, 0);
  size_t k = 0;
  for (size_t i = hex.size(); i-- > 0;) {
    int v = Digit(hex[i]);
    if (v < 0) continue;
    if (k / 2 < width) out[k / 2] |= static_cast<uint8_t>(v << (4 * (k % 2)));
    ++k;
  }
  return out;
}

std::string SharedPath(const std::string& relative) {
  const char* env = getenv("QVX_SHARED_DIR");
  std::string base = env && *env ? env : QVX_SHARED_DIR;
  return base + "/" + relative;
}

const Json* Vectors() {
  static std::unique_ptr<Json> vectors = Load();
  return vectors.get();
}

const std::vector<std::unique_ptr<Json>>& Section(const char* name) {
  static const std::vector<std::unique_ptr<Json>> none;
  const Json* v = Vectors();
  const Json* s = v ? v->find(name) : nullptr;
  return s && s->is(Json::Type::kArray) ? s->items() : none;
}

const Json* FindById(const char* section, const std::string& id) {
  for (const auto& entry : Section(section)) {
    if (entry->text("id") == id) return entry.get();
  }
  return nullptr;
}

Bytes WorkingBox(const std::string& name) {
  for (const auto& box : Section("sboxes")) {
    if (box->text("name") == name) return Hex(box->text("paired_octets"));
  }
  return Bytes();
}

}  // namespace qvx_host_test

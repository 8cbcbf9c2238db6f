#include "vectors.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>

namespace qvx_host_test {

namespace {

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

Bytes LittleEndian(const std::string& hex, size_t width) {
  std::string digits;
  for (char c : hex) {
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
  Bytes big = Hex(digits);
  Bytes out(big.rbegin(), big.rend());
  out.resize(width, 0);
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

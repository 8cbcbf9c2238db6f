/*
 * Reads the JSON vector files on first use and lends out pointers and references into the parsed
 * trees. A lookup goes from section name to its array, then to the entry whose id matches; a
 * missing file or section acts as an empty list, an unmatched id gives null. The trees sit in
 * function-local statics, so callers must not delete what they get.
 */
#include "vectors.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>

namespace qvx_host_test {

namespace {

std::unique_ptr<Json> Load(const char* name) {
  bool found = false;
  Bytes octets = ReadSharedFile(std::string("vectors/") + name, &found);
  if (!found) return nullptr;
  std::string text(octets.begin(), octets.end());
  std::string error;
  std::unique_ptr<Json> json = Json::Parse(text, &error);
  // A file that cannot be opened returns null silently, while malformed JSON also fails the
  // running test with the parser's message.
  if (!json) ADD_FAILURE() << name << ": " << error;
  return json;
}
}  // namespace

Bytes LittleEndian(const std::string& hex, size_t width) {
  std::string digits;
  for (char c : hex) {
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // An odd digit count needs a leading zero to pair up: "123" becomes 01 23, reversed 23 01, and
  // at width 4 gives 23 01 00 00.
  if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
  Bytes big = Hex(digits);
  Bytes out(big.rbegin(), big.rend());
  // Pads at the most significant end; a value longer than width loses its high octets.
  out.resize(width, 0);
  return out;
}

std::string SharedPath(const std::string& relative) {
  const char* env = getenv("QVX_SHARED_DIR");
  std::string base = env && *env ? env : QVX_SHARED_DIR;
  return base + "/" + relative;
}

Bytes ReadSharedFile(const std::string& relative, bool* found) {
  Bytes out;
  FILE* f = fopen(SharedPath(relative).c_str(), "rb");
  if (found) *found = f != nullptr;
  if (!f) return out;
  uint8_t buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  fclose(f);
  return out;
}

const Json* Vectors() {
  // A failed load is cached as null too, so it is not retried.
  static std::unique_ptr<Json> vectors = Load("national-crypto.json");
  return vectors.get();
}

const Json* CmsVectors() {
  static std::unique_ptr<Json> vectors = Load("national-cms.json");
  return vectors.get();
}

namespace {
const std::vector<std::unique_ptr<Json>>& SectionOf(const Json* file, const char* name) {
  // Static, so the returned reference outlives the call.
  static const std::vector<std::unique_ptr<Json>> none;
  const Json* s = file ? file->find(name) : nullptr;
  return s && s->is(Json::Type::kArray) ? s->items() : none;
}

const Json* FindIn(const std::vector<std::unique_ptr<Json>>& entries, const std::string& id) {
  for (const auto& entry : entries) {
    if (entry->text("id") == id) return entry.get();
  }
  return nullptr;
}
}  // namespace

const std::vector<std::unique_ptr<Json>>& Section(const char* name) { return SectionOf(Vectors(), name); }

const Json* FindById(const char* section, const std::string& id) { return FindIn(Section(section), id); }

const std::vector<std::unique_ptr<Json>>& CmsSection(const char* name) { return SectionOf(CmsVectors(), name); }

const Json* FindCmsById(const char* section, const std::string& id) { return FindIn(CmsSection(section), id); }

Bytes WorkingBox(const std::string& name) {
  for (const auto& box : Section("sboxes")) {
    if (box->text("name") == name) return Hex(box->text("paired_octets"));
  }
  return Bytes();
}

}  // namespace qvx_host_test

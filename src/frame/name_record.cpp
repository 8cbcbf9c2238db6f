/*
 * Converts between the name record and its text through one table, kFields, which gives each
 * field's key, place and capacity. Parsing looks keys up in it; formatting walks it, so table
 * order is output order, whatever order a parsed text had.
 */
#include "frame/name_record.h"

#include <cstddef>

#include "quorvex/result.h"

namespace qvx {
namespace {

struct Field {
  const char16_t* name;
  size_t offset;
  uint32_t capacity;  // units, terminator included
};

// Capacity comes from the member itself, so resizing an array needs no change here: 64 octets give
// 64 / 2 = 32 units.
#define QVX_FIELD(text, member) \
  { u##text, offsetof(NameRecord, member), sizeof(NameRecord::member) / sizeof(char16_t) }
const Field kFields[] = {
    QVX_FIELD("Serial", serial),     QVX_FIELD("C", country),
    QVX_FIELD("ST", state),          QVX_FIELD("L", locality),
    QVX_FIELD("O", organization),    QVX_FIELD("OU", organizationalUnit),
    QVX_FIELD("CN", commonName),     QVX_FIELD("SN", surname),
    QVX_FIELD("GivenName", givenName), QVX_FIELD("Title", title),
};
#undef QVX_FIELD

char16_t* FieldOf(NameRecord* record, const Field& f) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(record) + f.offset);
}
const char16_t* FieldOf(const NameRecord* record, const Field& f) {
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(record) + f.offset);
}

// name is a slice without a terminator, so lengths must agree too: "S" fails against "SN" at the
// final test, "SNX" inside the loop. Case counts.
bool NameEquals(const char16_t* name, uint32_t length, const char16_t* fieldName) {
  uint32_t i = 0;
  for (; i < length; ++i) {
    if (fieldName[i] == 0 || fieldName[i] != name[i]) return false;
  }
  return fieldName[i] == 0;
}

}  // namespace

// Keys missing from the text end up empty, unknown keys are skipped and a repeated key keeps its
// last value. On failure, fields already parsed stay in the record.
uint32_t ParseNameText(const char16_t* text, NameRecord* record) {
  if (text == nullptr || record == nullptr) return E_INVALID_ARG;
  for (const Field& f : kFields) FieldOf(record, f)[0] = 0;
  const char16_t* p = text;
  while (*p != 0) {
    if (*p == u';') {
      ++p;
      continue;
    }
    const char16_t* name = p;
    while (*p != 0 && *p != u'=' && *p != u';') ++p;
    uint32_t nameLength = static_cast<uint32_t>(p - name);
    if (*p != u'=') continue;  // a pair without "=" ends at ";" or the end
    ++p;
    // Only ";" or the end stops a value, so a further "=" belongs to it.
    const char16_t* value = p;
    while (*p != 0 && *p != u';') ++p;
    uint32_t valueLength = static_cast<uint32_t>(p - value);
    for (const Field& f : kFields) {
      if (!NameEquals(name, nameLength, f.name)) continue;
      // Leaves room for the terminator: capacity 32 takes 31 units and refuses 32.
      if (valueLength >= f.capacity) return E_INVALID_ARG;
      char16_t* field = FieldOf(record, f);
      for (uint32_t i = 0; i < valueLength; ++i) field[i] = value[i];
      field[valueLength] = 0;
      break;
    }
  }
  return E_OK;
}

uint32_t FormatNameText(const NameRecord* record, char16_t* out, uint32_t* outLength) {
  if (record == nullptr || out == nullptr || outLength == nullptr) return E_INVALID_ARG;
  // Every field must be terminated inside its capacity before anything is written.
  for (const Field& f : kFields) {
    const char16_t* field = FieldOf(record, f);
    uint32_t n = 0;
    while (n < f.capacity && field[n] != 0) ++n;
    if (n == f.capacity) return E_INVALID_ARG;
  }
  uint32_t length = 0;
  for (const Field& f : kFields) {
    const char16_t* field = FieldOf(record, f);
    if (field[0] == 0) continue;
    for (const char16_t* s = f.name; *s != 0; ++s) out[length++] = *s;
    out[length++] = u'=';
    for (const char16_t* s = field; *s != 0; ++s) out[length++] = *s;
    out[length++] = u';';
  }
  // "C=UA;" drops from 5 units to 4, and 5 is reported with the terminator; an empty record
  // reports 0.
  if (length > 0) --length;  // the final ";"
  out[length] = 0;
  *outLength = length > 0 ? length + 1 : 0;
  return E_OK;
}

}  // namespace qvx

// Writes the seed corpora of the fuzz targets and the DER dictionary.
//
//   qvx_fuzz_seeds OUT_DIR [SHARED_DIR]
//
// Seeds come from three places: the files of the national PKI under SHARED_DIR/fixtures/real
// (whole files and every TLV nested in them, also inside OCTET STRING and BIT STRING
// contents), small hand-made encodings below, and encodings the library itself writes (the
// OIDs of both registries). Each target gets the TLVs whose identifier (and first inner
// identifier) fit what it decodes. The fixtures are read here, at run time; nothing of them
// is stored in the project. OUT_DIR/der.dict gets tags, length forms and the DER of every
// registered and algorithm OID, taken from the registries so it follows them.
#include <dirent.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "asn1/runtime/tlv.h"
#include "asn1/types/asn_object_identifier.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "quorvex/quorvex.h"
#include "status/ocsp_creators.h"
#include "support/der_build.h"
#include "support/hex.h"

using namespace qvx;

namespace {

using Bytes = std::vector<uint8_t>;

// What a target takes: TLVs with one of these identifier octets ("*": any), when given also
// a first inner identifier from innerIds, at most maxSize octets; and whole files of the
// fixture folders in `files`.
struct TargetSeeds {
  // Doubles as the name of the subdirectory main creates under OUT_DIR and as the key matched
  // against HandSeed::target, so a rename here has to be carried into kHand.
  const char* target;
  // Identifier octets as spaced hex, parsed by Hex on each HasId call. They are compared as whole
  // octets: 30 and A0 are different entries, and class and constructed bits count.
  const char* ids;
  // Compared with Found::inner. When the string has no characters, main skips the inner test
  // altogether instead of asking HasId, which would find no match in an empty list.
  const char* innerIds;
  // Limits the walked TLVs in octets, header included. Whole files chosen through the files field
  // and hand seeds are written whatever their size.
  size_t maxSize;
  // Folder labels separated by spaces, searched with strstr for the labels main gives its entries
  // in files. No label may therefore be part of another one, or a target would pick up files of
  // the wrong kind.
  const char* files;
};

// As an example of reading a row, certificate takes each found TLV that starts with 30, whose
// first content octet is also 30 and which is at most 65536 octets long, and then adds the whole
// files labelled certs. Rows are independent, so one TLV can become a seed for several targets: an
// INTEGER 02 01 05 fits integer, and also values_crl and any. A new label in the last column has
// an effect only if main pushes files under it.
const TargetSeeds kTargets[] = {
    {"any", "*", "", 2048, ""},
    {"boolean_null", "01 05", "", 64, ""},
    {"integer", "02 0A 80 81 82", "", 256, ""},
    {"bit_string", "03 83 A3", "", 2048, ""},
    {"octet_string", "04 80 81 84 A0 A1", "", 2048, ""},
    {"object_identifier", "06 80 86", "", 128, ""},
    {"string", "0C 13 14 16 1A 1E 80 81 86", "", 512, ""},
    {"time", "17 18 A0 A1", "", 64, ""},
    {"containers", "30 31 A0 A1 A2 A3", "", 4096, ""},
    {"name", "30", "31 06", 2048, ""},
    {"general_names", "30 A0 A1 A4 80 81 82 86 87 88", "", 2048, ""},
    {"extension", "30", "06 30", 4096, ""},
    {"attribute", "30 31", "06 30", 4096, ""},
    {"certificate", "30", "30", 65536, "certs"},
    {"dstu4145_params", "30 06", "", 1024, ""},
    {"values_core", "30 03 04", "", 1024, ""},
    {"values_policies", "30", "30 06", 2048, ""},
    {"values_crl", "30 02 0A 18", "", 2048, ""},
    {"values_access", "30", "30 06", 2048, ""},
    {"values_directory", "30", "30", 2048, ""},
    {"values_private", "06 30 03 04 18", "", 1024, ""},
    {"certificate_list", "30", "30 02", 65536, "crls"},
    {"cms", "30", "06 02", 65536, "cms"},
    {"signed_data", "30 31 A0 A1", "02 06 30 31", 65536, "cms messages"},
    {"signed_message", "30", "02 06", 65536, "cms messages"},
    {"private_key", "30", "02 30", 4096, "keys"},
    {"signed_certificate_record", "30", "30", 4096, "records"},
    {"certification_request", "30", "30", 16384, "requests"},
    {"dvcs", "30 A0", "30 0A 02", 16384, "dvcs"},
    {"ocsp", "30", "30 0A", 16384, "ocsp"},
    {"national_status", "30", "30 0A", 65536, "ocsp national_status"},
    {"time_stamp", "30", "02 30", 65536, "tsp"},
    {"token_info", "30", "02", 4096, "tsp"},
    {"signed_values", "30", "30", 4096, "tsp"},
    {"enveloped", "30 A1", "02 06 A0 30", 65536, "cms envelopes"},
    {"national_parameters", "30", "30 04 06", 8192, "parameters"},
};

// Small encodings worth starting from, per target ("*" for every target).
struct HandSeed {
  // Matched by strcmp with TargetSeeds::target. A name with no row in kTargets makes the seed
  // silently unused.
  const char* target;
  // Written as it stands after Hex, with no check that it is well formed, so broken encodings are
  // allowed here on purpose of the format: 30 84 FF FF FF FF announces 4294967295 content octets
  // and has none.
  const char* hex;
};

// The integer rows sit on sign boundaries: 02 02 00 80 is 128, which needs the leading zero octet
// to stay positive, and 02 02 FF 7F is -129, the first negative value that needs two octets. A0 84
// 00 00 00 03 spells the length 3 in four octets, where DER demands the shortest form. When
// editing a row, recount each enclosing length by hand, as nothing here recomputes them.
const HandSeed kHand[] = {
    {"*", "30 00"},
    {"*", "05 00"},
    {"*", "30 84 FF FF FF FF"},
    {"*", "A0 84 00 00 00 03 02 01 05"},
    {"boolean_null", "01 01 FF"},
    {"boolean_null", "01 01 00"},
    {"boolean_null", "81 01 FF"},
    {"boolean_null", "A0 03 01 01 FF"},
    {"integer", "02 01 05"},
    {"integer", "02 02 00 80"},
    {"integer", "02 02 FF 7F"},
    {"integer", "02 05 01 00 00 00 00"},
    {"integer", "02 14 7F FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    {"integer", "0A 01 FF"},
    {"integer", "0A 02 00 FF"},
    {"integer", "81 01 05"},
    {"integer", "A0 03 02 01 05"},
    {"bit_string", "03 02 02 84"},
    {"bit_string", "03 01 00"},
    {"bit_string", "03 05 00 04 02 11 22"},
    {"bit_string", "03 06 00 30 03 02 01 05"},
    {"bit_string", "03 05 00 00 00 00 01"},
    {"bit_string", "03 04 06 6E 5D C0"},
    {"octet_string", "04 03 02 01 05"},
    {"octet_string", "04 05 30 03 02 01 05"},
    {"octet_string", "04 00"},
    {"octet_string", "80 02 11 22"},
    {"octet_string", "04 81 05 01 02 03 04 05"},
    {"object_identifier", "06 09 2A 86 48 86 F7 0D 01 09 03"},
    {"object_identifier", "06 02 2A 86"},
    {"object_identifier", "06 03 2A 80 01"},
    {"object_identifier", "06 11 2A 8F FF FF FF 7F 01 02 03 04 05 06 07 08 09 0A 0B"},
    {"object_identifier", "06 01 78"},
    {"string", "1E 04 00 41 00 62"},
    {"string", "16 05 61 26 62 2E 63"},
    {"string", "13 0D 4F 27 42 72 69 65 6E 20 28 31 2D 32 29"},
    {"string", "0C 02 D0 90"},
    {"string", "0C 03 E2 82 AC"},
    {"string", "0C 04 F0 9F 98 80"},
    {"string", "0C 02 C0 80"},
    {"string", "1E 04 D8 3D DE 00"},
    {"time", "17 0D 31 30 31 32 32 30 31 30 30 35 30 39 5A"},
    {"time", "18 0F 32 30 31 30 31 32 32 30 31 30 30 35 30 39 5A"},
    {"time", "17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"},
    {"containers", "30 06 02 01 05 01 01 FF"},
    {"containers", "31 06 01 01 00 02 01 07"},
    {"containers", "30 06 02 01 07 02 01 01"},
    {"containers", "A1 05 30 03 02 01 05"},
    {"containers",
     "30 3A A0 03 02 01 02 02 01 05 30 09 06 03 2A 03 04 02 02 00 80 17 0D 31 30 31 32 32 30 31 30 30 35 30 39 5A"
     " 81 02 D0 90 03 02 07 80 31 06 02 01 01 05 00 82 04 06 02 2A 03 A3 03 01 01 FF"},
    {"containers", "31 0B 80 03 61 62 63 02 01 05 01 01 FF"},
    {"name", "30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74"},
    {"name", "30 1C 31 1A 30 0B 06 03 55 04 06 13 02 55 41 30 0B 06 03 55 04 0A 0C 04 54 65 73 74"},
    {"extension", "30 0E 06 03 55 1D 0F 01 01 FF 04 04 03 02 07 80"},
    {"extension", "30 0C 06 03 55 1D 13 04 05 30 03 01 01 FF"},
    {"extension", "30 0B 06 03 55 1D 14 04 04 02 02 01 00"},
    {"values_core", "03 02 05 A0"},
    {"values_core", "30 03 01 01 FF"},
    {"values_core", "30 06 01 01 FF 02 01 00"},
    {"values_core", "04 20 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F"},
    // A policy with a CPS pointer and a user notice (explicitText "Test"), and one with a
    // qualifier of unknown type.
    {"values_policies",
     "30 3D 30 3B 06 09 2A 86 24 02 01 01 01 02 02 30 2E 30 18 06 08 2B 06 01 05 05 07 02 01 16 0C 68 74 74 70"
     " 73 3A 2F 2F 63 70 73 2F 30 12 06 08 2B 06 01 05 05 07 02 02 30 06 0C 04 54 65 73 74"},
    {"values_policies", "30 18 30 16 06 09 2A 86 24 02 01 01 01 02 02 30 09 30 07 06 02 2A 03 02 01 05"},
    {"values_crl", "0A 01 01"},
    {"values_crl", "02 02 01 00"},
    {"values_crl", "18 0F 32 30 31 30 31 32 32 30 31 30 30 35 30 39 5A"},
    // Signed records: a 66-octet signature as plain bits; an identifier of 33 octets and a
    // serial number of 21 under NULL parameters; a signature with unused bits.
    {"signed_certificate_record",
     "30 70 30 1A 30 12 30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41 02 01 2A 02 01 01 02 01 FF 30 0D 06 0B"
     " 2A 86 24 02 01 01 01 01 03 01 01 03 43 00 80 40 C0 20 A0 60 E0 10 90 50 D0 30 B0 70 F0 08 88 48 C8 28"
     " A8 68 E8 18 98 58 D8 38 B8 78 F8 04 84 44 C4 24 A4 64 E4 14 94 54 D4 34 B4 74 F4 0C 8C 4C CC 2C AC 6C"
     " EC 1C 9C 5C DC 3C BC 7C FC 02 82 42"},
    {"signed_certificate_record",
     "30 81 90 30 7A 30 26 30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41 02 15 01 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 02 01 00 02 01 00 A0 34 30 32 30 0D 31 0B 30 09 06 03 55 04 06 13 02"
     " 55 41 04 21 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D"
     " 1E 1F 20 A1 14 30 12 30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41 02 01 00 30 0F 06 0B 2A 86 24 02 01"
     " 01 01 01 03 01 02 05 00 03 01 00"},
    {"signed_certificate_record",
     "30 34 30 1E 30 12 30 0D 31 0B 30 09 06 03 55 04 06 13 02 55 41 02 01 05 02 02 00 80 02 04 7F FF FF FF"
     " 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 03 03 07 12 80"},
    // Private keys: version 1 with an attribute, an empty attribute set, no parameters; an
    // encrypted key.
    {"private_key",
     "30 37 02 01 01 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 04 02 AA BB A0 1F 30 1D 06 0C 2B 06 01 04 01 86"
     " 8D 1F 01 01 02 05 31 0D 04 01 07 04 08 01 02 03 04 05 06 07 08"},
    {"private_key", "30 18 02 01 00 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 02 04 02 01 02 A0 00"},
    {"private_key", "30 15 30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02 04 03 01 02 03"},
    {"values_private", "03 82 00 4D 00"},
    {"values_private", "04 81 98"},
};

// Algorithm and attribute-type OIDs seen in the formats, besides the registries' own.
const char* const kMoreOids[] = {
    "1.2.804.2.1.1.1.1.1.1",     "1.2.804.2.1.1.1.1.1.2",      "1.2.804.2.1.1.1.1.2.1",
    "1.2.804.2.1.1.1.1.3.1.1",   "1.2.804.2.1.1.1.1.3.1.1.1.1", "1.2.804.2.1.1.1.1.3.1.1.2.6",
    "1.2.804.2.1.1.1.1.3.1.2",   "1.2.804.2.1.1.1.1.3.4",      "1.2.804.2.1.1.1.1.3.4.1",
    "1.2.840.113549.1.7.1",      "1.2.840.113549.1.7.2",       "1.2.840.113549.1.7.3",
    "1.2.840.113549.1.9.5",      "1.2.840.113549.1.9.16.1.4",  "1.2.840.113549.1.9.16.2.47",
    "1.3.6.1.5.5.7.48.1",        "1.3.6.1.5.5.7.48.2",         "1.3.6.1.5.5.7.2.1",
    "1.3.6.1.5.5.7.3.8",         "1.3.6.1.5.5.7.3.9",          "1.3.6.1.5.5.7.11.2",
    "0.4.0.1862.1.1",            "0.4.0.1862.1.4",             "2.5.4.3",
    "2.5.4.4",                   "2.5.4.5",                    "2.5.4.6",
    "2.5.4.7",                   "2.5.4.8",                    "2.5.4.10",
    "2.5.4.11",                  "2.5.4.12",                   "2.5.4.42",
    "2.5.29.1",                  "2.5.29.46",                  "1.2.840.10045.2.1",
};

using qvx_support::Hex;

// Parses the list afresh on each call, which is cheap for the few octets a row holds. The star is
// tested first because it is not hex and must not reach Hex. With the list "30 31", identifier
// 0x31 matches at the second octet and 0xA0 falls through to false.
bool HasId(const char* list, uint8_t id) {
  if (strcmp(list, "*") == 0) return true;
  Bytes ids = Hex(list);
  for (uint8_t x : ids) {
    if (x == id) return true;
  }
  return false;
}

// Gives false only when the file can't be opened, and in that case *out keeps its old content,
// because the clear comes after the open. An empty file gives true and an empty vector.
bool ReadFile(const std::string& path, Bytes* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t chunk[4096];
  size_t n;
  out->clear();
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
  fclose(f);
  return true;
}

// The file name is a hash of the content, so overwriting an existing file of that name in a second
// run normally writes the same octets again.
bool WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose stands on the left so that it runs even after a short fwrite; with the operands
  // swapped, a failed write would leave the file open. Its result counts too, because buffered
  // octets may reach the disk only at this point.
  return fclose(f) == 0 && ok;
}

// A folder that can't be opened yields an empty list, so a SHARED_DIR with only some of the
// fixture folders still works. Paths come in the order readdir gives them, not sorted, and
// subfolders are not entered.
std::vector<std::string> ListDer(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    // The size test keeps the subtraction from wrapping for short names, and being strict it also
    // drops a file called just ".der". The comparison is case-sensitive, so "A.DER" is not listed.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".der") == 0) out.push_back(folder + "/" + name);
  }
  closedir(dir);
  return out;
}

// One TLV found in a file, with the identifier of its first inner TLV (0 when none).
struct Found {
  // The complete encoding, header included, copied out of the file buffer so that it outlives that
  // buffer.
  Bytes tlv;
  // Simply the first content octet, not checked to be an identifier. For the INTEGER 02 01 05 it
  // is 05, which does no harm because main looks at it only for targets that list inner
  // identifiers.
  uint8_t inner;
};

// Every TLV in [data, data + size), recursively; stops quietly where the octets are not DER.
void Walk(const uint8_t* data, uint32_t size, int depth, std::vector<Found>* out) {
  uint32_t pos = 0;
  // The depth limit bounds the recursion on deeply nested input. At depth 64 the call returns at
  // once, and the enclosing TLV has already been recorded by its caller.
  while (pos < size && depth < 64) {
    TlvHeader h;
    // A failure ends only this level: TLVs recorded so far remain, and the caller goes on with its
    // own next sibling. That matters for OCTET STRING contents, which are often not DER at all.
    // The check has to come before content is read and before the two lengths are added up below.
    if (!ReadHeader(data + pos, size - pos, &h) || !FitsAvailable(h.headerLength, h.contentLength, size - pos)) return;
    const uint8_t* content = data + pos + h.headerLength;
    uint32_t total = h.headerLength + h.contentLength;
    Found f;
    f.tlv.assign(data + pos, data + pos + total);
    f.inner = h.contentLength > 0 ? content[0] : 0;
    uint8_t id = data[pos];
    // The first content octet of a BIT STRING is its count of unused bits, not data. When it is
    // zero the bits fill whole octets, and the octet after it is the one that may be an
    // identifier: for 03 06 00 30 03 02 01 05 inner becomes 30 instead of 00.
    if (id == 0x03 && h.contentLength > 1 && content[0] == 0) f.inner = content[1];
    out->push_back(f);
    if (h.constructed) {
      Walk(content, h.contentLength, depth + 1, out);
    } else if (id == 0x04 && h.contentLength >= 2) {
      Walk(content, h.contentLength, depth + 1, out);
    } else if (id == 0x03 && h.contentLength >= 3 && content[0] == 0) {
      Walk(content + 1, h.contentLength - 1, depth + 1, out);
    }
    pos += total;
  }
}

// Names depend on content alone, so repeated runs give the same file names and equal seeds
// collapse into one. Each octet is mixed in by XOR and then a multiplication modulo 2 to the 64th,
// which makes the result depend on the order of octets. The output is 16 hex digits and the
// terminator, well within text.
std::string Name(const Bytes& data) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : data) h = (h ^ b) * 1099511628211ull;
  char text[32];
  snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// The DER of an OID text, written by the library.
bool OidDer(const char* text, Bytes* out) {
  Ref<IElement> e(Create<AsnObjectIdentifier>());
  if (!e) return false;
  Ref<IObjectIdentifier> oid;
  if (e->QueryInterface(IID_OBJECT_IDENTIFIER, oid.out_void()) != E_OK || oid->SetText(text) != E_OK) return false;
  uint32_t n = 0;
  // Encode is called twice: with a null buffer it reports the size in n, and after out has been
  // sized to that it writes the octets. The same two-step pattern appears in OcspMadeHere and
  // ParametersMadeHere.
  if (e->Encode(nullptr, &n) != E_OK) return false;
  out->assign(n, 0);
  return e->Encode(out->data(), &n) == E_OK;
}

// Produces one quoted libFuzzer dictionary value. Each octet is written as a hex escape, printable
// or not, so quotes and backslashes in the data need no special case: the octets 30 81 become
// "\x30\x81".
std::string DictEntry(const Bytes& data) {
  std::string s = "\"";
  for (uint8_t b : data) s += "\\x" + qvx_support::ToHex({b});
  return s + "\"";
}

// Takes both registries first and then kMoreOids. An OID present in more than one source appears
// more than once: the seeds are deduplicated by put in main, while the dictionary simply repeats
// the entry.
std::vector<Bytes> AllOids() {
  std::vector<Bytes> out;
  for (Registry r : {Registry::kAttributes, Registry::kExtensions}) {
    uint32_t n = 0;
    const RegistryRow* rows = RegistryTable(r, &n);
    for (uint32_t i = 0; i < n; ++i) {
      Bytes der;
      if (OidDer(rows[i].oid, &der)) out.push_back(der);
    }
  }
  for (const char* text : kMoreOids) {
    Bytes der;
    if (OidDer(text, &der)) out.push_back(der);
  }
  return out;
}

// Entries go out without names, which the dictionary format permits. The list of OIDs is rebuilt
// on each run, so a new registry row shows up here with no edit.
bool WriteDictionary(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  fprintf(f, "# DER: identifiers with length forms, odd lengths, values, and every registered OID.\n");
  const uint8_t ids[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0C, 0x13, 0x16, 0x17, 0x18, 0x1E,
                         0x30, 0x31, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0x80, 0x81, 0x82, 0x83, 0x86, 0x88};
  for (uint8_t id : ids) {
    // 81 and 82 open the long length forms with one and two length octets following. Joined to an
    // identifier they let a single mutation turn a short-form TLV into a long-form one. The 26
    // identifiers give 52 lines.
    fprintf(f, "%s\n", DictEntry({id, 0x81}).c_str());
    fprintf(f, "%s\n", DictEntry({id, 0x82}).c_str());
  }
  // Several entries aim at length parsing: 81 80 is the shortest length that needs the long form,
  // 84 FF FF FF FF is the largest four-octet length, and 85 has five length octets, more than 32
  // bits hold. A0 80 and 30 80 00 00 use the indefinite form, which DER rules out. The rest are
  // small values and character data for the string and time decoders.
  const char* const fixed[] = {
      "84 FF FF FF FF", "84 00 00 00 01", "84 7F FF FF FF", "83 FF FF FF", "82 FF FF", "81 80", "80", "85 00 00 00 00 01",
      "00 00 00 00",    "FF FF FF FF",    "01 01 FF",       "05 00",       "02 01 00", "02 01 FF", "02 02 00 80",
      "30 00",          "31 00",          "04 00",          "03 01 00",    "03 02 07 80", "0A 01 00", "A0 03 02 01 02",
      "A0 80",          "30 80 00 00",    "5A",             "32 30",       "31 39",    "34 39 31 32 33 31 32 33 35 39 35 39 5A",
      "C0 80",          "ED A0 80",       "F0 9F 98 80",    "D8 3D DE 00", "7F",       "FF 7F",
  };
  for (const char* hex : fixed) fprintf(f, "%s\n", DictEntry(Hex(hex)).c_str());
  for (const Bytes& der : AllOids()) {
    fprintf(f, "%s\n", DictEntry(der).c_str());
    // Drops the identifier and the length octet, leaving the bare OID content, which can be
    // spliced into a field with a context tag in place of 06. Skipping exactly two octets presumes
    // a short-form length, that is, content below 128 octets.
    fprintf(f, "%s\n", DictEntry(Bytes(der.begin() + 2, der.end())).c_str());
  }
  return fclose(f) == 0;
}

template <class I>
Ref<I> Made(uint32_t key, uint32_t iid) {
  Ref<I> out;
  const FactoryRow* row = FindFactoryRow(key);
  if (row != nullptr) CreateAndQuery(row->creator, iid, out.out_void());
  return out;
}

// A revocation list with entries, reasons and invalidity dates, written by the library from
// the fixture list (which has no entries): the fixtures alone never reach the entry code.
bool ListWithEntries(const Bytes& fixture, Bytes* out) {
  Ref<ICertificateListDocument> list = Made<ICertificateListDocument>(KEY_CERTIFICATE_LIST_DOCUMENT, IID_CERTIFICATE_LIST_DOCUMENT);
  if (!list) return false;
  // Blob has a non-const data pointer, hence the const_cast. The blob only borrows the fixture's
  // octets, so it is not freed here, unlike the one GetEncoded fills below.
  Blob in = {static_cast<uint32_t>(fixture.size()), const_cast<uint8_t*>(fixture.data())};
  if (list->SetEncoded(&in) != E_OK) return false;
  for (int i = 0; i < 3; ++i) {
    Ref<IRevokedCertificateDocument> entry =
        Made<IRevokedCertificateDocument>(KEY_REVOKED_CERTIFICATE_DOCUMENT, IID_REVOKED_CERTIFICATE_DOCUMENT);
    if (!entry) return false;
    uint8_t serial[20] = {};
    serial[19] = static_cast<uint8_t>(0x10 + i);
    // The third entry gets a serial number that uses the first octet with its top bit set, while
    // the other two begin with zeros and end in 10 and 11. Short and full-length serial numbers
    // are thus both encoded.
    serial[0] = i == 2 ? 0x80 : 0x00;
    Time when = {static_cast<uint16_t>(2020 + i), 3, 0, 14, 12, 30, 45, 0};
    entry->SetSerialNumber(serial);
    entry->SetRevocationDate(&when);
    Ref<ICRLReason> reason = Made<ICRLReason>(KEY_CRL_REASON, IID_CRL_REASON);
    // Together with the test on date below this covers three combinations: entry 0 has reason 1
    // and no invalidity date, entry 1 has a date and no reason, entry 2 has reason 3 and a date.
    // An extension object that can't be made is just left out, and the entry is still added.
    if (reason && i != 1) {
      reason->SetReason(i + 1);
      entry->SetReasonCode(reason.get());
    }
    Ref<IInvalidityDate> date = Made<IInvalidityDate>(KEY_INVALIDITY_DATE, IID_INVALIDITY_DATE);
    if (date && i != 0) {
      date->SetDate(&when);
      entry->SetInvalidityDate(date.get());
    }
    if (list->AddRevoked(entry.get()) != E_OK) return false;
  }
  Blob blob = {0, nullptr};
  if (list->GetEncoded(&blob) != E_OK) return false;
  // GetEncoded hands over a buffer that the caller releases with std::free. The octets are copied
  // into the vector first, and the same copy-then-free order recurs in the builders below.
  out->assign(blob.data, blob.data + blob.length);
  std::free(blob.data);
  return true;
}

// Signed certificate records written by the library (unsigned: the seeds have no host), with
// and without their two optional pairs: no fixture holds one.
std::vector<Bytes> RecordsMadeHere() {
  std::vector<Bytes> out;
  for (int pairs = 0; pairs < 4; ++pairs) {
    Ref<ISignedCertificateRecord> record =
        Made<ISignedCertificateRecord>(KEY_SIGNED_CERTIFICATE_RECORD, IID_SIGNED_CERTIFICATE_RECORD);
    if (!record) break;
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    // Fixed positions 18 and 19 need SERIAL_NUMBER_SIZE to be at least 20. The last octet carries
    // the counter, so each record gets its own serial number.
    serial[18] = 0x51;
    serial[19] = static_cast<uint8_t>(pairs);
    uint8_t keyId[KEY_IDENTIFIER_SIZE];
    for (uint32_t i = 0; i < KEY_IDENTIFIER_SIZE; ++i) keyId[i] = static_cast<uint8_t>(0xA0 + i);
    record->SetCertificateId(u"O=Quorvex;CN=Тестовий ЦСК;C=UA", serial);
    // Only the record with both pairs gets -1, so a negative value is encoded as well as the
    // positive one.
    record->SetFirstValue(pairs == 3 ? -1 : 1);
    record->SetSecondValue(0x12345678);
    if ((pairs & 1) != 0) record->SetNameAndKeyId(u"CN=Key Holder;L=Київ", keyId);
    if ((pairs & 2) != 0) record->SetNameAndSerial(u"CN=Second Party;C=UA", serial);
    record->MarkUnsigned();
    Blob blob = {0, nullptr};
    if (record->GetEncoded(&blob) != E_OK) break;
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
  }
  return out;
}

// Private keys written by the library on a polynomial and a normal-basis named curve, with
// and without attributes; the key octets are a pattern, not a key.
std::vector<Bytes> KeysMadeHere() {
  std::vector<Bytes> out;
  for (int variant = 0; variant < 4; ++variant) {
    Ref<IPrivateKeyDocument> key = Made<IPrivateKeyDocument>(KEY_PRIVATE_KEY_DOCUMENT, IID_PRIVATE_KEY_DOCUMENT);
    Ref<IDstu4145Params> params = Made<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
    if (!key || !params || params->SetNamedCurve(variant & 1, 1 + variant, nullptr) != E_OK) break;
    uint8_t octets[PRIVATE_KEY_SIZE] = {};
    // The cast keeps the low eight bits: the octets run 07, 38, 69 and so on to FC at i = 5, then
    // wrap to 2D at i = 6. The fixed pattern keeps seeds, and therefore their file names, the same
    // from run to run.
    for (uint32_t i = 0; i < PRIVATE_KEY_SIZE; ++i) octets[i] = static_cast<uint8_t>(0x31 * i + 7);
    if (key->SetPrivateKey(octets, 163 + 40 * variant, params.get()) != E_OK) break;
    if ((variant & 2) != 0) {
      Ref<IKeyIdentifier> id = Made<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
      // The same identifier object, filled from the key octets, is used for both attributes. If it
      // can't be made, the key is still written with the bit map attribute alone.
      if (id && id->SetKeyIdentifier(octets) == E_OK) {
        key->SetPrivateKeyIdAttribute(id.get());
        key->SetSecondKeyIdAttribute(id.get());
      }
      key->SetBitMapBAttribute(octets, 100);
    }
    Blob blob = {0, nullptr};
    if (key->GetEncoded(&blob) != E_OK) break;
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
  }
  return out;
}

// Certification requests written by the library in both attribute forms, without attributes
// and with shortcut attributes and an extension request; a pattern stands for the signature,
// as the seeds have no host.
std::vector<Bytes> RequestsMadeHere() {
  std::vector<Bytes> out;
  for (int variant = 0; variant < 4; ++variant) {
    Ref<ICertificationRequestDocument> request =
        Made<ICertificationRequestDocument>(KEY_CERTIFICATION_REQUEST_DOCUMENT, IID_CERTIFICATION_REQUEST_DOCUMENT);
    Ref<IDstu4145Params> params = Made<IDstu4145Params>(KEY_DSTU4145_PARAMS, IID_DSTU4145_PARAMS);
    if (!request || !params || params->SetNamedCurve(1, 6, nullptr) != E_OK) break;
    uint8_t octets[PUBLIC_RECORD_SIZE] = {};
    for (uint32_t i = 0; i < PUBLIC_RECORD_SIZE; ++i) octets[i] = static_cast<uint8_t>(0x29 * i + 3);
    request->SetSubject(u"CN=Тестовий запит;O=Quorvex;C=UA");
    if (request->SetPublicKey(octets, 264, params.get()) != E_OK) break;
    // Each attribute is optional on its own: when an object can't be made or refuses its value,
    // that attribute is skipped and the request is still encoded. The usage has to be set before
    // AddExtension, which receives the finished object.
    if ((variant & 2) != 0) {
      Ref<IKeyIdentifier> id = Made<IKeyIdentifier>(KEY_SUBJECT_KEY_IDENTIFIER, IID_KEY_IDENTIFIER);
      if (id && id->SetKeyIdentifier(octets) == E_OK) request->SetPrivateKeyIdAttribute(id.get());
      request->SetBitMapAttribute(octets, 100);
      Ref<IExtensions> extensions = Made<IExtensions>(KEY_EXTENSIONS, IID_EXTENSIONS);
      Ref<IKeyUsage> usage = Made<IKeyUsage>(KEY_KEY_USAGE, IID_KEY_USAGE);
      if (extensions && usage && usage->SetUsage(KEY_USAGE_DIGITAL_SIGNATURE) == E_OK &&
          extensions->AddExtension(EXT_KEY_USAGE, 1, usage.get()) == E_OK) {
        request->SetExtensionRequest(extensions.get());
      }
      Ref<IOidValue> oid = Made<IOidValue>(KEY_OID_VALUE, IID_OID_VALUE);
      if (oid && oid->SetText("1.2.804.2.1.1.1.2.2") == E_OK) request->SetOidAttribute(oid.get());
    }
    request->SetAttributesForm(variant & 1);
    request->MarkUnsigned();
    Ref<ICertificationRequest> view;
    // The signature goes in through the plain ICertificationRequest interface of the same object,
    // after MarkUnsigned and before GetEncoded. Its length is given in bits: 8 * 66 is 528, read
    // from octets, so PUBLIC_RECORD_SIZE may not be less than 66.
    if (request->QueryInterface(IID_CERTIFICATION_REQUEST, view.out_void()) == E_OK) view->SetSignature(octets, 8 * 66);
    Blob blob = {0, nullptr};
    if (request->GetEncoded(&blob) != E_OK) break;
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
  }
  return out;
}


// Signed messages written by the library, as SignedData and inside their ContentInfo: signers
// in both attribute forms, without attributes and with signed ones and a time-stamp token (a
// real file's ContentInfo stands for it when one is given), content attached and detached; a
// pattern stands for the signature, as the seeds have no host.
std::vector<Bytes> MessagesMadeHere(const Bytes* tokenFile) {
  std::vector<Bytes> out;
  for (int variant = 0; variant < 6; ++variant) {
    // A message with one bare signer to start from, filled through the interfaces.
    const Bytes bare = Hex(
        "30 3F 02 01 03 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 2B 30 29 02 01 01 30 05 30 00 02 01 01"
        " 30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01 30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01 04 00");
    Ref<ISignedMessage> message = Made<ISignedMessage>(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE);
    if (!message) break;
    Blob start = {static_cast<uint32_t>(bare.size()), const_cast<uint8_t*>(bare.data())};
    Ref<ISignedData> data;
    Ref<ISignerInfo> first;
    Ref<IMessageSigner> signer;
    // Three views are taken in turn: the message as ISignedData, its signer 0, and that signer as
    // IMessageSigner. The code relies on them being live views, since changes made through data
    // and signer are expected in what message encodes.
    if (message->SetEncoded(&start) != E_OK || message->QueryInterface(IID_SIGNED_DATA, data.out_void()) != E_OK ||
        data->GetSigner(0, first.out()) != E_OK || first->QueryInterface(IID_MESSAGE_SIGNER, signer.out_void()) != E_OK) {
      break;
    }
    const uint8_t content[] = "seed content";
    // The minus one leaves out the terminating zero of the literal, so 12 octets are stored.
    if ((variant & 1) == 0) data->SetContent(content, sizeof content - 1);
    uint8_t serial[SERIAL_NUMBER_SIZE] = {};
    serial[0] = variant == 5 ? 0x80 : 0x00;
    serial[19] = static_cast<uint8_t>(0x30 + variant);
    signer->SetSignerId(u"O=Quorvex;CN=Підписувач;C=UA", serial);
    Ref<ISignerAttributeForm> form;
    if (signer->QueryInterface(IID_SIGNER_ATTRIBUTE_FORM, form.out_void()) == E_OK) form->SetAttributeForm(variant >= 4);
    uint8_t octets[64];
    for (uint32_t i = 0; i < sizeof octets; ++i) octets[i] = static_cast<uint8_t>(0x3B * i + 1);
    if (variant >= 2) {
      signer->SetContentTypeAttribute("1.2.840.113549.1.7.1");
      signer->SetMessageDigestAttribute(octets, DIGEST_SIZE);
    }
    signer->SetSignature(octets, sizeof octets);
    if (variant >= 3 && tokenFile != nullptr) {
      Blob token = {static_cast<uint32_t>(tokenFile->size()), const_cast<uint8_t*>(tokenFile->data())};
      // The signer is looked up by issuer and serial number, so both must equal what SetSignerId
      // was given above, and this call has to follow it.
      message->SetSignerTimeStamp(u"O=Quorvex;CN=Підписувач;C=UA", serial, &token);
    }
    Blob blob = {0, nullptr};
    if (message->GetEncoded(&blob) != E_OK) break;
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
    Ref<IContentInfoDocument> info = Made<IContentInfoDocument>(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT);
    // The message is wrapped after it has been encoded on its own, and blob is used again for the
    // second result. If any of these steps fails, the bare message is kept and the loop continues.
    if (info && info->SetContentType("1.2.840.113549.1.7.2") == E_OK && info->SetContentFrom(message.get()) == E_OK &&
        info->GetEncoded(&blob) == E_OK) {
      out.push_back(Bytes(blob.data, blob.data + blob.length));
      std::free(blob.data);
    }
  }
  return out;
}

// Validation-service messages made through the documents: requests with and without time and
// extensions, a response of each kind.
std::vector<Bytes> DvcsMadeHere() {
  std::vector<Bytes> out;
  // Arguments are evaluated before the body runs, so a call such as keep(x->GetEncoded(&blob),
  // &blob) sees the filled blob. On failure it returns without touching the blob, which may then
  // still hold an older pointer.
  auto keep = [&out](uint32_t rc, Blob* blob) {
    if (rc != E_OK) return;
    out.push_back(Bytes(blob->data, blob->data + blob->length));
    std::free(blob->data);
  };
  Ref<IDVCSRequestDocument> request = Made<IDVCSRequestDocument>(KEY_DVCS_REQUEST_DOCUMENT, IID_DVCS_REQUEST_DOCUMENT);
  Ref<IDVCSResponseDocument> info = Made<IDVCSResponseDocument>(KEY_DVCS_RESPONSE_DOCUMENT, IID_DVCS_RESPONSE_DOCUMENT);
  Ref<IDVCSResponseDocument> error = Made<IDVCSResponseDocument>(KEY_DVCS_RESPONSE_DOCUMENT, IID_DVCS_RESPONSE_DOCUMENT);
  Ref<IExtensionDocument> extension = Made<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
  Ref<IExtension> raw;
  if (!request || !info || !error || !extension || extension->QueryInterface(IID_EXTENSION, raw.out_void()) != E_OK) {
    return out;
  }
  uint8_t octets[32];
  for (uint32_t i = 0; i < sizeof octets; ++i) octets[i] = static_cast<uint8_t>(0x1D * i + 5);
  Blob blob = {sizeof octets, octets};
  request->SetMessage(&blob);
  // Taken before time and extension are set, so this seed is the minimal request. The blob that
  // lent octets as input is overwritten with the encoded result, and keep frees only that result,
  // not the local array.
  keep(request->GetEncoded(&blob), &blob);
  const Time time = {2025, 6, 0, 1, 10, 20, 30, 0};
  request->SetRequestTime(&time);
  raw->SetExtnId("2.5.29.14");
  const uint8_t value[] = {0x04, 0x02, 0x0A, 0x0B};
  raw->SetValue(value, sizeof value);
  request->AddExtension(extension.get());
  keep(request->GetEncoded(&blob), &blob);

  // info and error are the same document type. Selecting certificate information here and setting
  // just an error status below gives the two kinds of response.
  info->SelectCertInfo();
  info->SetDigest(octets);
  info->SetSerialNumber(octets);
  info->SetResponseTime(&time);
  info->SetStatus(2, 0x24);
  info->AddCertStatus(0, 0);
  info->AddCertStatus(2, 8);
  // By this point the request holds the time and the extension, so the response carries the fuller
  // form.
  info->SetRequest(request.get());
  keep(info->GetEncoded(&blob), &blob);
  error->SetErrorStatus(2, 4);
  keep(error->GetEncoded(&blob), &blob);
  return out;
}

// Online status messages made through the structures: unsigned and signed requests (the signed
// one carrying certificate when one is given), responses with a status alone and with bytes.
std::vector<Bytes> OcspMadeHere(const Bytes* certificate) {
  std::vector<Bytes> out;
  auto keep = [&out](IElement* element) {
    uint32_t n = 0;
    if (element->Encode(nullptr, &n) != E_OK) return;
    Bytes der(n);
    if (element->Encode(der.data(), &n) == E_OK) out.push_back(der);
  };
  Ref<IElement> element(status::OcspRequestCreator()());
  Ref<IOCSPRequest> request;
  if (!element || element->QueryInterface(IID_OCSP_REQUEST, request.out_void()) != E_OK) return out;
  uint8_t hash[32];
  for (uint32_t i = 0; i < sizeof hash; ++i) hash[i] = static_cast<uint8_t>(0x35 * i + 7);
  for (int n = 0; n < 2; ++n) {
    Ref<IElement> single(status::SingleRequestCreator()());
    Ref<ISingleRequest> view;
    Ref<IAlgorithmIdentifier> algorithm;
    if (!single || single->QueryInterface(IID_SINGLE_REQUEST, view.out_void()) != E_OK ||
        view->GetHashAlgorithm(algorithm.out()) != E_OK) {
      return out;
    }
    algorithm->SetAlgorithm("1.2.804.2.1.1.1.1.2.1");
    view->SetIssuerNameHash(hash, sizeof hash);
    view->SetIssuerKeyHash(hash, sizeof hash);
    // The serial number is 1 octet in the first round and 20 in the second, cut from the start of
    // the same pattern.
    view->SetSerialNumber(hash, static_cast<uint32_t>(1 + 19 * n));
    request->AddRequest(view.get());
  }
  keep(element.get());
  Ref<IElement> nonce(status::OcspExtensionCreator()());
  Ref<IExtension> nonceView;
  if (nonce && nonce->QueryInterface(IID_EXTENSION, nonceView.out_void()) == E_OK) {
    nonceView->SetExtnId("1.3.6.1.5.5.7.48.1.2");
    const uint8_t value[] = {0x04, 0x04, 0x01, 0x02, 0x03, 0x04};
    nonceView->SetValue(value, sizeof value);
    request->AddExtension(nonceView.get());
  }
  // The length is in bits: 8 * 32 is 256, the whole hash array.
  request->SetSignature(hash, 8 * sizeof hash);
  Ref<IAlgorithmIdentifier> signatureAlgorithm;
  if (request->GetSignatureAlgorithm(signatureAlgorithm.out()) == E_OK) {
    signatureAlgorithm->SetAlgorithm("1.2.804.2.1.1.1.1.3.1.1");
  }
  keep(element.get());
  if (certificate != nullptr) {
    Ref<IElement> cert(status::OcspCertificateCreator()());
    uint32_t consumed = 0;
    // A certificate the library can't decode is left out, and with it the third request snapshot;
    // the responses below are made all the same.
    if (cert && cert->Decode(certificate->data(), static_cast<uint32_t>(certificate->size()), &consumed) == E_OK) {
      request->AddCertificate(cert.get());
      keep(element.get());
    }
  }

  for (int32_t code : {0, 1, 3, 6}) {
    Ref<IElement> response(status::OcspResponseCreator()());
    Ref<IOCSPResponse> view;
    if (!response || response->QueryInterface(IID_OCSP_RESPONSE, view.out_void()) != E_OK) return out;
    view->SetResponseStatus(code);
    // Only status 0 gets response bytes, since an error status in OCSP comes without them. The
    // bytes are the encoding of the request element built above, so a nested structure is there
    // for the walker to enter.
    if (code == 0) {
      view->SetResponseType("1.3.6.1.5.5.7.48.1.1");
      view->SetResponseFrom(element.get());
    }
    keep(response.get());
  }
  return out;
}


// Time-stamp messages and values written by the library or assembled here: requests with and
// without policy, nonce, certReq and a request signature (a pattern for the signature, as the
// seeds have no host), a rejection, a granted response around the first real token the cms
// files carry, the signed certificate and time references, and token information of another
// authority (accuracy, ordering, nonce, a directory name, a fraction of a second).
// National status messages: requests made through the document (hashes, serial, the shortcut
// extensions, marked unsigned), and responses around basic responses written here, since the
// library signs only through a host: status alone, a revocation, a certificate, extensions.
std::vector<Bytes> NationalStatusMadeHere(const Bytes* certificate) {
  using qvx_support::Cat;
  using qvx_support::Tlv;
  std::vector<Bytes> out;
  auto keep = [&out](uint32_t rc, Blob* blob) {
    if (rc != E_OK) return;
    out.push_back(Bytes(blob->data, blob->data + blob->length));
    std::free(blob->data);
  };
  Ref<IStatusRequestDocument> request = Made<IStatusRequestDocument>(KEY_STATUS_REQUEST_DOCUMENT, IID_STATUS_REQUEST_DOCUMENT);
  Ref<ICertificateReference> reference = Made<ICertificateReference>(KEY_CERTIFICATE_REFERENCE, IID_CERTIFICATE_REFERENCE);
  if (!request || !reference) return out;
  uint8_t octets[32];
  for (uint32_t i = 0; i < sizeof octets; ++i) octets[i] = static_cast<uint8_t>(0x2B * i + 3);
  request->SetIssuerNameHash(octets);
  request->SetIssuerKeyHash(octets);
  request->SetSerialNumber(octets);
  Blob blob = {0, nullptr};
  keep(request->GetEncoded(&blob), &blob);
  const Time time = {2025, 6, 0, 1, 10, 20, 30, 0};
  request->SetTimeExtension(&time);
  reference->SetIssuer(u"CN=Fuzz;C=UA");
  reference->SetSerialNumber(octets);
  request->SetCertificateReference(reference.get());
  request->MarkUnsigned();
  keep(request->GetEncoded(&blob), &blob);

  const Bytes status = Hex("0A 01 01");
  // Lengths from the inside out: the time takes 2 + 15 octets and the reason 3, which makes 20, or
  // 14 in hex, for the SEQUENCE, and 22, or 16 in hex, for the outer tag.
  const Bytes revocation = Hex("A0 16 30 14 18 0F 32 30 32 35 30 36 30 31 31 30 32 30 33 30 5A 0A 01 01");
  // The time extension (1.3.6.1.4.1.99999.1.1.3.6) holding the same time.
  const Bytes extensions = Hex(
      "A1 25 30 23 30 21 06 0C 2B 06 01 04 01 86 8D 1F 01 01 03 06 04 11 18 0F 32 30 32 35 30 36 30 31 31 30 32 30 33 30 5A");
  const Bytes algorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
  // The BIT STRING holds an OCTET STRING: one octet for zero unused bits, two for the header 04 40
  // and 64 of data make 67, which is 43 in hex. The number of pattern octets and both lengths must
  // change together.
  const Bytes signature = Cat({Hex("03 43 00 04 40"), Bytes(64, 0x5A)});
  // Two bodies are made in any case: the status alone, and the status with revocation and
  // extensions. The third is added only with a certificate and uses status 0 instead of 1.
  std::vector<Bytes> tbsForms = {Tlv(0x30, status), Tlv(0x30, Cat({status, revocation, extensions}))};
  if (certificate != nullptr) tbsForms.push_back(Tlv(0x30, Cat({Hex("0A 01 00"), *certificate, extensions})));
  for (const Bytes& tbs : tbsForms) {
    Bytes basic = Tlv(0x30, Cat({tbs, algorithm, signature}));
    // The basic response sits in an OCTET STRING beside its type OID, under a context tag next to
    // the status. Because Walk enters OCTET STRINGs, the one message also yields the basic
    // response and its parts as separate seeds.
    out.push_back(Tlv(0x30, Cat({Hex("0A 01 00"), Tlv(0xA0, Tlv(0x30, Cat({Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 07 01"),
                                                                            Tlv(0x04, basic)})))})));
  }
  return out;
}

// Hand-assembled values come first, then requests and a rejection from the library, and at the end
// a response around a token taken from cmsFiles and one token information. The parts don't depend
// on each other apart from reference, which also serves as an extension value, so a failure in one
// leaves the others in place.
std::vector<Bytes> TimeStampsMadeHere(const std::vector<const Bytes*>& cmsFiles) {
  using qvx_support::Cat;
  using qvx_support::Tlv;
  std::vector<Bytes> out;
  const Bytes name = Hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74");
  const Bytes algorithm = Hex("30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01");
  Bytes signature(66);
  for (size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<uint8_t>(0x45 * i + 9);
  // The leading zero says that no bits are unused, and the 66 pattern octets sit in an OCTET
  // STRING inside the BIT STRING. The content is thus 1 + 2 + 66 = 69 octets.
  const Bytes signatureBits = Tlv(0x03, Cat({Hex("00"), Tlv(0x04, signature)}));
  const Bytes reference = Tlv(0x30, Cat({name, Hex("02 01 05"), algorithm, signatureBits}));
  out.push_back(reference);
  const Bytes time = Hex("17 0D 32 35 30 33 30 31 31 30 30 30 30 30 5A");
  out.push_back(Tlv(0x30, Cat({Tlv(0x30, time), algorithm, signatureBits})));
  // Same structure as the line before, with an optional A0 part added that holds the name and two
  // INTEGERs, 1 and 255; the latter needs its leading zero to stay positive.
  out.push_back(Tlv(0x30, Cat({Tlv(0x30, Cat({time, Tlv(0xA0, Tlv(0x30, Cat({name, Hex("02 01 01 02 02 00 FF")})))})),
                               algorithm, signatureBits})));
  for (int variant = 0; variant < 4; ++variant) {
    Ref<ITimeStampRequestDocument> request =
        Made<ITimeStampRequestDocument>(KEY_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT);
    Ref<ITimeStampReq> view;
    if (!request || request->QueryInterface(IID_TIME_STAMP_REQ, view.out_void()) != E_OK) break;
    uint8_t hash[DIGEST_SIZE];
    for (uint32_t i = 0; i < DIGEST_SIZE; ++i) hash[i] = static_cast<uint8_t>(0x17 * i + variant);
    request->SetHash(hash);
    // Bit 0 adds policy, nonce and certReq together, bit 1 the extension, so the four requests run
    // from bare to complete. The nonce is the first 8 octets of the hash, and the hash itself
    // starts from variant, so it differs between requests.
    if ((variant & 1) != 0) {
      view->SetPolicy("1.2.804.2.1.1.1.2.3.1");
      request->SetNonce(hash, 8);
      request->SetCertReq(1);
    }
    if ((variant & 2) != 0) {
      Ref<IExtensionDocument> extension = Made<IExtensionDocument>(KEY_EXTENSION_DOCUMENT, IID_EXTENSION_DOCUMENT);
      Ref<IExtension> plain;
      if (extension && extension->QueryInterface(IID_EXTENSION, plain.out_void()) == E_OK &&
          plain->SetExtnId("1.3.6.1.4.1.99999.1.1.3.5") == E_OK &&
          plain->SetValue(reference.data(), static_cast<uint32_t>(reference.size())) == E_OK) {
        request->AddExtension(extension.get());
      }
    }
    Blob blob = {0, nullptr};
    if (request->GetEncoded(&blob) != E_OK) break;
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
  }
  Ref<ITimeStampResponseDocument> rejected =
      Made<ITimeStampResponseDocument>(KEY_TIME_STAMP_RESPONSE_DOCUMENT, IID_TIME_STAMP_RESPONSE_DOCUMENT);
  Blob blob = {0, nullptr};
  if (rejected && rejected->IssueToken(2, 0x8004, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       nullptr, 0, nullptr) == E_OK &&
      rejected->GetEncoded(&blob) == E_OK) {
    out.push_back(Bytes(blob.data, blob.data + blob.length));
    std::free(blob.data);
  }
  // Goes through the files until one has a time-stamp token on its first signer, and stops there.
  // A file that doesn't decode as a signed message, or has no such token, is passed over, so with
  // no suitable file the granted response is simply absent.
  for (const Bytes* file : cmsFiles) {
    Ref<IContentInfoDocument> info = Made<IContentInfoDocument>(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT);
    Blob in = {static_cast<uint32_t>(file->size()), const_cast<uint8_t*>(file->data())};
    Ref<ISignedMessage> message;
    if (!info || info->SetEncoded(&in) != E_OK ||
        info->GetContentAs(KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, message.out_void()) != E_OK) {
      continue;
    }
    char16_t issuer[1024];
    int32_t units = 1024;
    uint8_t serial[SERIAL_NUMBER_SIZE];
    int32_t has = 0;
    // Asks twice: the first call passes no buffers and gets the issuer's length in units, the
    // second fills issuer and serial. The test against 1024 must stand between them, as that is
    // the size of the issuer array. Both values then identify the signer in the two token calls.
    if (message->GetSignerId(0, nullptr, &units, nullptr) != E_OK || units > 1024 ||
        message->GetSignerId(0, issuer, &units, serial) != E_OK ||
        message->HasSignerTimeStamp(issuer, serial, &has) != E_OK || has == 0 ||
        message->GetSignerTimeStamp(issuer, serial, &blob) != E_OK) {
      continue;
    }
    Bytes token(blob.data, blob.data + blob.length);
    std::free(blob.data);
    // 30 03 02 01 00 is a status SEQUENCE holding the INTEGER 0, followed by the token exactly as
    // it was found.
    out.push_back(Tlv(0x30, Cat({Hex("30 03 02 01 00"), token})));
    break;
  }
  const Bytes imprint = Tlv(0x30, Cat({Hex("30 0C 06 0A 2A 86 24 02 01 01 01 01 02 01"), Tlv(0x04, Bytes(32, 0x5C))}));
  // The time has 19 content octets, 13 in hex: 14 digits, a point with 3 more digits, and the
  // final Z. The accuracy is 30 07 with the INTEGER 1 in 3 octets and 01 F4, which is 500, under
  // tag 80 in 4.
  out.push_back(Tlv(0x30, Cat({Hex("02 01 01 06 03 2A 03 04"), imprint, Hex("02 01 07"),
                               Hex("18 13 32 30 32 36 30 31 30 32 30 33 30 34 30 35 2E 31 32 35 5A"),
                               Hex("30 07 02 01 01 80 02 01 F4 01 01 FF 02 01 05"), Tlv(0xA0, Tlv(0xA4, name)),
                               Hex("A1 0B 30 09 06 03 2A 03 04 04 02 05 00")})));
  return out;
}
// A blob's octets, freed; nothing when get failed.
template <class Get>
void KeepBlob(std::vector<Bytes>* out, Get get) {
  Blob blob = {0, nullptr};
  // For this helper get is any callable that takes a Blob pointer and returns a status code. On
  // failure the blob is neither read nor freed.
  if (get(&blob) != E_OK) return;
  out->push_back(Bytes(blob.data, blob.data + blob.length));
  std::free(blob.data);
}

// Enveloped messages in this library's own format (written here, since the seeds have no
// host, then read and written back by the library): one and two recipients, stored and
// detached content, each alone and in its ContentInfo.
std::vector<Bytes> EnvelopesMadeHere() {
  using qvx_support::Cat;
  using qvx_support::Tlv;
  std::vector<Bytes> out;
  const Bytes names[] = {Hex("30 0F 31 0D 30 0B 06 03 55 04 03 0C 04 54 65 73 74"),
                         Hex("30 1A 31 18 30 09 06 03 55 04 06 13 02 55 41 30 0B 06 03 55 04 0A 0C 04 54 65 73 74")};
  const Bytes wrapOid = Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02");
  const Bytes contentOid = Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 03");
  Bytes octets(64);
  for (size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<uint8_t>(0x2D * i + 1);
  // Cuts n octets from the pattern with no bounds check: at + n must stay within 64. The highest
  // use is part(48, 8), which ends at 56.
  auto part = [&](size_t at, size_t n) { return Bytes(octets.begin() + at, octets.begin() + at + n); };
  // who selects both name and serial number: 0 is the originator, 1 and 2 are recipients. Number 2
  // gets the serial 00 C2 01, where the zero octet keeps a value with its top bit set positive;
  // the others are the single octets 40 and 41.
  auto identity = [&](int who) {
    Bytes serial = who == 2 ? Bytes{0x00, 0xC2, 0x01} : Bytes{static_cast<uint8_t>(0x40 + who)};
    return Tlv(0x30, Cat({names[who & 1], Tlv(0x02, serial)}));
  };
  for (int variant = 0; variant < 4; ++variant) {
    Bytes entries;
    // Integer division gives one recipient for variants 0 and 1 and two for 2 and 3. Each round
    // appends one entry under tag A1, and all of them go into the SET below.
    for (int r = 0; r <= variant / 2; ++r) {
      Bytes wrap = Tlv(0x30, Cat({wrapOid, Tlv(0x30, Cat({Tlv(0x04, part(40, 4)), Tlv(0x04, {})}))}));
      Bytes key = Tlv(0x30, Tlv(0x30, Cat({identity(1 + r), Tlv(0x04, part(r, 32))})));
      entries = Cat({entries, Tlv(0xA1, Cat({Hex("02 01 03"), Tlv(0xA0, identity(0)), Tlv(0xA1, Tlv(0x04, part(32, 8))),
                                             wrap, key}))});
    }
    Bytes algorithm = Tlv(0x30, Cat({contentOid, Tlv(0x30, Tlv(0x04, part(48, 8)))}));
    Bytes content = Cat({Hex("06 09 2A 86 48 86 F7 0D 01 07 01"), algorithm});
    // Even variants store content, 17 octets in variant 0 and 19 in variant 2. Odd variants leave
    // the field out, which is the detached form.
    if ((variant & 1) == 0) content = Cat({content, Tlv(0x80, part(0, 17 + variant))});
    Bytes der = Tlv(0x30, Cat({Hex("02 01 00"), Tlv(0x31, entries), Tlv(0x30, content)}));
    Ref<IEnvelopedMessage> message = Made<IEnvelopedMessage>(KEY_ENVELOPED_MESSAGE, IID_ENVELOPED_MESSAGE);
    Blob in = {static_cast<uint32_t>(der.size()), der.data()};
    if (!message || message->SetEncoded(&in) != E_OK) break;
    KeepBlob(&out, [&](Blob* b) { return message->GetEncoded(b); });
    Ref<IContentInfoDocument> info = Made<IContentInfoDocument>(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT);
    if (info && info->SetContentType("1.2.840.113549.1.7.3") == E_OK && info->SetContentFrom(message.get()) == E_OK) {
      KeepBlob(&out, [&](Blob* b) { return info->GetEncoded(b); });
    }
  }
  return out;
}

// The parameter structures written by the library, and key containers (whose ciphertext only a
// host makes: a pattern stands for it).
std::vector<Bytes> ParametersMadeHere() {
  std::vector<Bytes> out;
  uint8_t box[SBOX_SIZE];
  for (uint32_t i = 0; i < SBOX_SIZE; ++i) box[i] = static_cast<uint8_t>(0x1D * i + 3);
  const int32_t degrees[][4] = {{163, 7, 6, 3}, {257, 12, 0, 0}, {431, 5, 3, 1}, {608, 0, 0, 0}};
  for (const auto& d : degrees) {
    Ref<IDomainParameterSet> set = Made<IDomainParameterSet>(KEY_DOMAIN_PARAMETER_SET, IID_DOMAIN_PARAMETER_SET);
    if (!set) break;
    CurveParams params = {};
    CurvePointAndOrder point = {};
    // The coefficient follows the parity of the degree: 1 for 163, 257 and 431, and 0 for 608.
    params.a = d[0] & 1;
    params.m = d[0];
    params.k1 = d[1];
    params.k2 = d[2];
    params.k3 = d[3];
    // 76 octets are 608 bits, the largest degree in the table. The arrays are filled to the same
    // length for the smaller degrees as well.
    for (uint32_t i = 0; i < 76; ++i) {
      params.b[i] = static_cast<uint8_t>(0x11 * i + 1);
      point.point[i] = static_cast<uint8_t>(0x23 * i + 5);
      point.order[i] = static_cast<uint8_t>(0x37 * i + 9);
    }
    if (set->SetParameterSet(&params, &point, box, box) != E_OK) break;
    Ref<IElement> element;
    if (set->QueryInterface(IID_ELEMENT, element.out_void()) == E_OK) {
      uint32_t n = 0;
      if (element->Encode(nullptr, &n) == E_OK) {
        Bytes der(n);
        if (element->Encode(der.data(), &n) == E_OK) out.push_back(der);
      }
    }
  }
  Ref<ISBoxParameterSet> boxes = Made<ISBoxParameterSet>(KEY_SBOX_PARAMETER_SET, IID_SBOX_PARAMETER_SET);
  Ref<IElement> element;
  // The third argument starts at offset 8 in the same table, so it differs from the first two
  // without needing another array.
  if (boxes && boxes->SetValues(box, box, box + 8) == E_OK &&
      boxes->QueryInterface(IID_ELEMENT, element.out_void()) == E_OK) {
    uint32_t n = 0;
    if (element->Encode(nullptr, &n) == E_OK) {
      Bytes der(n);
      if (element->Encode(der.data(), &n) == E_OK) out.push_back(der);
    }
  }
  out.push_back(Hex("30 0A 04 08 01 02 03 04 05 06 07 08"));
  out.push_back(Hex("30 08 04 04 01 02 03 04 04 00"));
  out.push_back(Hex("30 0F 04 04 01 02 03 04 04 07 0A 01 02 03 04 05 06"));
  out.push_back(Hex("30 21 30 1C 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02 30 0C 04 04 01 02 03 04 04 04 0A 0B 0C 0D"
                    " 04 01 00"));
  // Here the last OCTET STRING contains DER, a SEQUENCE with an INTEGER, so Walk finds more TLVs
  // inside. In the container just above it holds a single octet, too short to be walked.
  out.push_back(Hex("30 24 30 1A 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02 30 0A 04 04 01 02 03 04 04 02 0A 0B"
                    " 04 06 30 04 02 02 00 80"));
  return out;
}

}  // namespace

// Runs in three stages: the dictionary, then collecting candidates into files and found, then
// sharing them out over the targets. Exit code 2 means missing arguments and 1 an unwritable
// dictionary. A seed that can't be written does not change the exit code; it is only missing from
// the total at the end.
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT_DIR [SHARED_DIR]\n", argv[0]);
    return 2;
  }
  std::string out = argv[1];
  std::string shared = argc > 2 ? argv[2] : "";
  // The result is ignored because the directory may already exist. If it really can't be made,
  // writing the dictionary just below fails and reports it.
  mkdir(out.c_str(), 0755);
  if (!WriteDictionary(out + "/der.dict")) {
    fprintf(stderr, "cannot write %s/der.dict\n", out.c_str());
    return 1;
  }

  // Every TLV of every fixture, and whole files by folder.
  std::vector<Found> found;
  // Pairs a label with a whole encoding. Labels are the fixture folder names or the ones given to
  // the library-made groups below, and the files column of kTargets refers to them.
  std::vector<std::pair<std::string, Bytes>> files;
  if (!shared.empty()) {
    for (const char* folder : {"certs", "crls", "cms"}) {
      for (const std::string& path : ListDer(shared + "/fixtures/real/" + folder)) {
        Bytes data;
        if (!ReadFile(path, &data)) continue;
        files.push_back({folder, data});
        Walk(data.data(), static_cast<uint32_t>(data.size()), 0, &found);
        Bytes made;
        // Each fixture list is also offered in a version with entries. It goes in under the same
        // label, so targets that take crls get both.
        if (strcmp(folder, "crls") == 0 && ListWithEntries(data, &made)) {
          files.push_back({folder, made});
          Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
        }
      }
    }
  }
  // This loop sets the pattern for the ones below: each encoding is kept whole under its label and
  // also walked, so that its parts can serve the targets for smaller structures.
  for (const Bytes& made : RecordsMadeHere()) {
    files.push_back({"records", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : KeysMadeHere()) {
    files.push_back({"keys", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  const Bytes* token = nullptr;
  for (const auto& file : files) {
    // There is no break, so the last cms file in the list is used, or none when no fixtures were
    // read.
    if (file.first == "cms") token = &file.second;
  }
  // The function returns its full list before the loop body first pushes to files. That order
  // matters, because token points into files and a push may move the elements.
  for (const Bytes& made : MessagesMadeHere(token)) {
    files.push_back({"messages", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : RequestsMadeHere()) {
    files.push_back({"requests", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : DvcsMadeHere()) {
    files.push_back({"dvcs", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  const Bytes* responder = nullptr;
  for (const auto& file : files) {
    if (file.first == "certs") responder = &file.second;
  }
  for (const Bytes& made : OcspMadeHere(responder)) {
    files.push_back({"ocsp", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : NationalStatusMadeHere(responder)) {
    files.push_back({"national_status", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  // The pointers are collected only now, after the pushes above, and are used up inside the call
  // below before that loop pushes again.
  std::vector<const Bytes*> cmsFiles;
  for (const auto& file : files) {
    if (file.first == "cms") cmsFiles.push_back(&file.second);
  }
  for (const Bytes& made : TimeStampsMadeHere(cmsFiles)) {
    files.push_back({"tsp", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : EnvelopesMadeHere()) {
    files.push_back({"envelopes", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  for (const Bytes& made : ParametersMadeHere()) {
    files.push_back({"parameters", made});
    Walk(made.data(), static_cast<uint32_t>(made.size()), 0, &found);
  }
  // The OIDs are not walked but added directly. Octet 2 is the first content octet after a
  // two-octet header, the same octet Walk would record as inner.
  for (const Bytes& der : AllOids()) found.push_back(Found{der, der.size() > 2 ? der[2] : uint8_t(0)});

  size_t total = 0;
  for (const TargetSeeds& t : kTargets) {
    std::string dir = out + "/" + t.target;
    mkdir(dir.c_str(), 0755);
    // Starts empty for each target, so the same seed may appear in several directories but only
    // once in each.
    std::set<std::string> written;
    auto put = [&](const Bytes& data) {
      std::string name = Name(data);
      // The name is entered before the file is written, so the count printed per target covers
      // distinct seeds, while total covers only those written successfully.
      if (!written.insert(name).second) return;
      if (WriteFile(dir + "/" + name, data)) ++total;
    };
    for (const Found& f : found) {
      // Cheapest test first: the size comparison spares the hex parsing in HasId for TLVs that are
      // too large.
      if (f.tlv.size() > t.maxSize || !HasId(t.ids, f.tlv[0])) continue;
      if (*t.innerIds != 0 && !HasId(t.innerIds, f.inner)) continue;
      put(f.tlv);
    }
    for (const auto& file : files) {
      // With "cms messages" in the row, files labelled cms and files labelled messages both match.
      // Neither size nor identifier is checked here, so a large fixture is still written whole.
      if (strstr(t.files, file.first.c_str()) != nullptr) put(file.second);
    }
    for (const HandSeed& h : kHand) {
      if (strcmp(h.target, "*") == 0 || strcmp(h.target, t.target) == 0) put(Hex(h.hex));
    }
    printf("%-20s %zu seeds\n", t.target, written.size());
  }
  printf("%zu seed files in %s, dictionary %s/der.dict\n", total, out.c_str(), out.c_str());
  return 0;
}

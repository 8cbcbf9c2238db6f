// A signed certificate record, field by field, through ISignedCertificateRecord. The interface
// gives the fields; the names (in their own RDN order), the key identifier's own length, the
// signature algorithm and the signature come from the record's encoding, which it does not
// break down.
#include <string>
#include <vector>

#include "der.h"
#include "inspect.h"
#include "names.h"
#include "quorvex/certificate_record.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The parts of the record's encoding; empty TLVs where it cannot be read.
struct RecordParts {
  Bytes der;
  der::Tlv issuer, keyIdName, keyId, serialName, algorithm, signature;
  bool hasAlgorithm = false, hasSignature = false;
};

// The Name inside a pair's SEQUENCE (or the certificate id), and the value after it.
bool NameAndValueOf(const der::Tlv& pair, der::Tlv* name, der::Tlv* value) {
  std::vector<der::Tlv> parts;
  if (!der::Children(pair, &parts) || parts.size() != 2) return false;
  *name = parts[0];
  if (value != nullptr) *value = parts[1];
  return true;
}

// The inner SEQUENCE of an EXPLICIT [n] pair.
bool Explicit(const der::Tlv& tagged, der::Tlv* inner) {
  std::vector<der::Tlv> parts;
  if (!der::Children(tagged, &parts) || parts.size() != 1) return false;
  *inner = parts[0];
  return true;
}

void ReadParts(Session& s, ISignedCertificateRecord* r, RecordParts* out) {
  OwnedBlob blob(s.module());
  if (r->GetEncoded(&blob.blob) != E_OK) return;
  out->der.assign(blob.blob.data, blob.blob.data + blob.blob.length);
  der::Tlv top, inner;
  std::vector<der::Tlv> record, tbs;
  if (!der::Read(out->der.data(), out->der.size(), &top) || !der::Children(top, &record) || record.size() != 3) return;
  out->algorithm = record[1];
  out->signature = record[2];
  out->hasAlgorithm = record[1].tag == 0x30;
  out->hasSignature = record[2].tag == 0x03 && record[2].length >= 1;
  if (!der::Children(record[0], &tbs) || tbs.empty()) return;
  NameAndValueOf(tbs[0], &out->issuer, nullptr);
  for (size_t i = 3; i < tbs.size(); ++i) {
    if (!Explicit(tbs[i], &inner)) continue;
    if (tbs[i].tag == 0xA0) NameAndValueOf(inner, &out->keyIdName, &out->keyId);
    if (tbs[i].tag == 0xA1) NameAndValueOf(inner, &out->serialName, nullptr);
  }
}

// A name getter's text, measured first and read into a buffer of that size; the encoding's
// own RDN order when it can be read (the library's text is sorted by OID and knows ten
// attributes).
template <class Get>
std::string NameText(Get get, const der::Tlv& encoded) {
  std::string text;
  if (encoded.start != nullptr && DistinguishedNameText(encoded.start, encoded.size(), &text)) return text;
  int32_t n = 0;
  uint32_t rc = get(nullptr, &n);
  if (rc != E_OK) return "(" + ResultText(rc) + ")";
  if (n <= 0) return std::string();
  std::vector<char16_t> units(static_cast<size_t>(n), 0);
  rc = get(units.data(), &n);
  if (rc != E_OK) return "(" + ResultText(rc) + ")";
  units.back() = 0;
  return Utf8(units.data());
}

// A 20-octet serial number in its shortest two's complement form.
std::string SerialText(const uint8_t serial[SERIAL_NUMBER_SIZE]) {
  size_t first = 0;
  while (first + 1 < SERIAL_NUMBER_SIZE &&
         ((serial[first] == 0x00 && serial[first + 1] < 0x80) || (serial[first] == 0xFF && serial[first + 1] >= 0x80))) {
    ++first;
  }
  return Hex(serial + first, SERIAL_NUMBER_SIZE - first);
}

void AddValue(Node& out, const char* key, const char* label, uint32_t (QVX_CALL ISignedCertificateRecord::*get)(int32_t*),
              ISignedCertificateRecord* r) {
  int32_t value = 0;
  uint32_t rc = (r->*get)(&value);
  if (rc == E_OK) {
    out.AddNumber(key, label, value);
  } else {
    out.Add(key, label, "(" + ResultText(rc) + ")");
  }
}

}  // namespace

uint32_t DescribeCertificateRecord(Session& s, IUnknown* document, Node* out) {
  ISignedCertificateRecord* r = static_cast<ISignedCertificateRecord*>(document);
  RecordParts parts;
  ReadParts(s, r, &parts);

  Node& id = out->AddGroup("certificateId", "Certificate");
  id.Add("issuer", "Issuer",
         NameText([r](char16_t* o, int32_t* n) { return r->GetCertificateId(o, n, nullptr); }, parts.issuer));
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  std::vector<char16_t> room;
  int32_t n = 0;
  // The serial comes with the issuer's text, which needs a buffer of its measured size.
  uint32_t rc = r->GetCertificateId(nullptr, &n, nullptr);
  if (rc == E_OK) {
    room.assign(static_cast<size_t>(n > 0 ? n : 1), 0);
    rc = r->GetCertificateId(room.data(), &n, serial);
  }
  id.Add("serialNumber", "Serial number", rc == E_OK ? SerialText(serial) : "(" + ResultText(rc) + ")");
  AddValue(*out, "firstValue", "First value", &ISignedCertificateRecord::GetFirstValue, r);
  AddValue(*out, "secondValue", "Second value", &ISignedCertificateRecord::GetSecondValue, r);

  rc = r->GetNameAndKeyId(nullptr, &n, nullptr);
  if (rc == E_NOT_FOUND) {
    out->Add("nameAndKeyId", "Name and key identifier", "(absent)");
  } else {
    Node& pair = out->AddGroup("nameAndKeyId", "Name and key identifier");
    pair.Add("name", "Name",
             NameText([r](char16_t* o, int32_t* m) { return r->GetNameAndKeyId(o, m, nullptr); }, parts.keyIdName));
    // The identifier as the file holds it: the interface's 32 octets do not tell its length.
    if (parts.keyId.start != nullptr && parts.keyId.tag == 0x04) {
      pair.Add("keyIdentifier", "Key identifier", Hex(parts.keyId.content(), parts.keyId.length));
    } else {
      uint8_t keyId[KEY_IDENTIFIER_SIZE] = {};
      if (rc == E_OK) {
        room.assign(static_cast<size_t>(n > 0 ? n : 1), 0);
        rc = r->GetNameAndKeyId(room.data(), &n, keyId);
      }
      pair.Add("keyIdentifier", "Key identifier", rc == E_OK ? Hex(keyId, sizeof keyId) : "(" + ResultText(rc) + ")");
    }
    if (rc != E_OK) pair.Add("result", "Library", ResultText(rc));
  }

  rc = r->GetNameAndSerial(nullptr, &n, nullptr);
  if (rc == E_NOT_FOUND) {
    out->Add("nameAndSerial", "Name and serial number", "(absent)");
  } else {
    Node& pair = out->AddGroup("nameAndSerial", "Name and serial number");
    pair.Add("name", "Name",
             NameText([r](char16_t* o, int32_t* m) { return r->GetNameAndSerial(o, m, nullptr); }, parts.serialName));
    if (rc == E_OK) {
      room.assign(static_cast<size_t>(n > 0 ? n : 1), 0);
      rc = r->GetNameAndSerial(room.data(), &n, serial);
    }
    pair.Add("serialNumber", "Serial number", rc == E_OK ? SerialText(serial) : "(" + ResultText(rc) + ")");
  }

  std::vector<der::Tlv> algorithm;
  std::string oid;
  if (parts.hasAlgorithm && der::Children(parts.algorithm, &algorithm) && !algorithm.empty() &&
      algorithm[0].tag == 0x06 && der::OidText(algorithm[0].content(), algorithm[0].length, &oid)) {
    const char* name = oid == "1.3.6.1.4.1.99999.1.1.1.4" ? "unsigned" : AlgorithmName(oid);
    out->Add("signatureAlgorithm", "Signature algorithm", Described(oid, name));
    if (algorithm.size() > 1) {
      out->Add("signatureParameters", "Algorithm parameters", Hex(algorithm[1].start, algorithm[1].size(), ' '));
    }
  }
  if (parts.hasSignature) {
    const uint8_t* content = parts.signature.content();
    long long bits = static_cast<long long>(parts.signature.length - 1) * 8 - content[0];
    out->AddNumber("signatureBits", "Signature bits", bits);
  }
  return E_OK;
}

}  // namespace qvxtool

#include "verify.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "quorvex/documents.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {
namespace {

// The GOST R 34.11-94 test parameter set's box in working form: what the library hands out
// when parameters carry no box.
const uint8_t kTestBoxWorking[SBOX_SIZE] = {
    0xE4, 0xBA, 0x49, 0xC2, 0x6D, 0xD8, 0xF0, 0xAE, 0x26, 0x3B, 0x81, 0x1C, 0x07, 0x7F, 0x55, 0x93,
    0x75, 0xD8, 0xA1, 0x1D, 0x0A, 0x83, 0x94, 0xF2, 0xEE, 0x4F, 0x6C, 0xC7, 0xB6, 0x20, 0x59, 0x3B,
    0x46, 0xBC, 0xA7, 0x01, 0x75, 0x2F, 0x1D, 0xD8, 0x34, 0x6A, 0x89, 0x5E, 0x90, 0xC3, 0xFB, 0xE2,
    0x1D, 0xFB, 0xD4, 0x01, 0x53, 0x7F, 0xA5, 0x49, 0x90, 0x2A, 0x3E, 0xE7, 0x66, 0xB8, 0x82, 0xCC,
};

// One DER header at data[*at]: the tag, and the content's extent; false if it does not fit.
bool ReadHeader(const std::vector<uint8_t>& data, size_t* at, uint8_t* tag, size_t* length) {
  size_t i = *at;
  if (i + 2 > data.size()) return false;
  *tag = data[i++];
  size_t n = data[i++];
  if (n & 0x80) {
    size_t count = n & 0x7F;
    if (count == 0 || count > 4 || i + count > data.size()) return false;
    n = 0;
    while (count-- != 0) n = n << 8 | data[i++];
  }
  if (n > data.size() - i) return false;
  *at = i;
  *length = n;
  return true;
}

// A signature value as stored, with its bit count and the OID text of its algorithm.
struct SignatureValue {
  std::vector<uint8_t> octets;
  uint32_t bits = 0;
  std::string algorithm;
};

template <class I>
bool SignatureOf(IUnknown* document, uint32_t iid, SignatureValue* out) {
  Ref<I> signed_;
  if (document->QueryInterface(iid, signed_.out_void()) != E_OK) return false;
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t n = 0;
  if (signed_->GetSignatureAlgorithm(algorithm.out()) == E_OK && algorithm->GetAlgorithm(nullptr, &n) == E_OK) {
    std::vector<char> text(n + 1, 0);
    if (algorithm->GetAlgorithm(text.data(), &n) == E_OK) out->algorithm = text.data();
  }
  if (signed_->GetSignature(nullptr, &out->bits) != E_OK) return false;
  out->octets.assign((out->bits + 7) / 8 + 1, 0);
  if (signed_->GetSignature(out->octets.data(), &out->bits) != E_OK) return false;
  out->octets.resize((out->bits + 7) / 8);
  return true;
}

// The signature of a certificate, a list or a request.
bool ReadSignature(IUnknown* document, SignatureValue* out) {
  return SignatureOf<ICertificate>(document, IID_CERTIFICATE, out) ||
         SignatureOf<ICertificateList>(document, IID_CERTIFICATE_LIST, out) ||
         SignatureOf<ICertificationRequest>(document, IID_CERTIFICATION_REQUEST, out);
}

// The two DSTU 4145 signature algorithms (polynomial and optimal normal basis) and their
// ".1.1" forms, which the library verifies.
bool IsDstu4145(const std::string& oid) {
  for (const char* known : {"1.2.804.2.1.1.1.1.3.1.1", "1.2.804.2.1.1.1.1.3.1.2", "1.2.804.2.1.1.1.1.3.1.1.1.1",
                            "1.2.804.2.1.1.1.1.3.1.2.1.1"}) {
    if (oid == known) return true;
  }
  return false;
}

std::string NameOf(uint32_t (QVX_CALL ICertificate::*get)(char16_t*, int32_t*), ICertificate* c) {
  int32_t n = 0;
  if ((c->*get)(nullptr, &n) != E_OK || n < 0) return std::string();
  std::vector<char16_t> text(static_cast<size_t>(n) + 1, 0);
  if ((c->*get)(text.data(), &n) != E_OK) return std::string();
  return Utf8(text.data());
}

// The 32-octet buffer of a key identifier extension that is present and holds one.
template <class Get>
bool KeyIdentifier(ICertificateDocument* doc, const char* oid, Get get, uint8_t out[KEY_IDENTIFIER_SIZE]) {
  Ref<IExtensionDocument> extension;
  if (doc->FindExtension(oid, extension.out()) != E_OK) return false;
  Ref<IKeyIdentifier> id;
  return (doc->*get)(id.out()) == E_OK && id->GetKeyIdentifier(out) == E_OK;
}

// Empty when the certificate names itself as its issuer; otherwise why it does not.
std::string WhyNotSelfIssued(IUnknown* document) {
  Ref<ICertificate> cert;
  Ref<ICertificateDocument> doc;
  if (document->QueryInterface(IID_CERTIFICATE, cert.out_void()) != E_OK ||
      document->QueryInterface(IID_CERTIFICATE_DOCUMENT, doc.out_void()) != E_OK) {
    return "not a certificate";
  }
  std::string issuer = NameOf(&ICertificate::GetIssuer, cert.get());
  std::string subject = NameOf(&ICertificate::GetSubject, cert.get());
  if (issuer != subject) return "issued by " + issuer + ", not by itself";
  uint8_t authority[KEY_IDENTIFIER_SIZE] = {}, own[KEY_IDENTIFIER_SIZE] = {};
  if (KeyIdentifier(doc.get(), "2.5.29.35", &ICertificateDocument::GetAuthorityKeyIdentifier, authority) &&
      KeyIdentifier(doc.get(), "2.5.29.14", &ICertificateDocument::GetSubjectKeyIdentifier, own) &&
      std::memcmp(authority, own, sizeof own) != 0) {
    return "its authority key identifier is not its subject key identifier";
  }
  return std::string();
}

void PrintReport(const std::string& path, const DocumentKind& kind, const char* verdict, const std::string& signer,
                 const IssuerKey& key, size_t half, const std::string& result) {
  std::printf("%s: %s signature %s\n", path.c_str(), kind.name, verdict);
  std::printf("  signed by   %s\n", signer.c_str());
  std::printf("  issuer key  DSTU 4145, %s\n", key.curve.c_str());
  std::string layout = half != 0 ? " (r and s, " + std::to_string(half) + " octets each)" : "";
  if (std::strcmp(verdict, "not checked") != 0) {
    std::printf("  checked     GOST 34.311-95 digest of the to-be-signed octets, DSTU 4145 signature%s\n",
                layout.c_str());
  }
  if (!result.empty()) std::printf("  result      %s\n", result.c_str());
}

}  // namespace

bool CarriedBox(IDstu4145Params* params, uint8_t wire[SBOX_SIZE]) {
  Ref<IElement> element;
  if (params == nullptr || params->QueryInterface(IID_ELEMENT, element.out_void()) != E_OK) return false;
  uint32_t length = 0;
  if (element->Encode(nullptr, &length) != E_OK || length == 0) return false;
  std::vector<uint8_t> der(length);
  if (element->Encode(der.data(), &length) != E_OK) return false;
  der.resize(length);
  // SEQUENCE { definition, dke OCTET STRING (SIZE (64)) OPTIONAL }
  size_t at = 0, size = 0;
  uint8_t tag = 0;
  if (!ReadHeader(der, &at, &tag, &size) || tag != 0x30) return false;
  const size_t end = at + size;
  if (!ReadHeader(der, &at, &tag, &size)) return false;
  at += size;
  if (at >= end || !ReadHeader(der, &at, &tag, &size) || tag != 0x04 || size != SBOX_SIZE) return false;
  std::memcpy(wire, der.data() + at, SBOX_SIZE);
  return true;
}

std::string BoxName(const uint8_t working[SBOX_SIZE]) {
  if (std::memcmp(working, qvx_host::Dke1WorkingForm(), SBOX_SIZE) == 0) return "DKE 1";
  if (std::memcmp(working, kTestBoxWorking, SBOX_SIZE) == 0) return "GOST R 34.11-94 test box";
  return std::string();
}

uint32_t ReadKeyCurve(IDstu4145Params* params, KeyCurve* out) {
  int32_t named = 0;
  params->IsNamedCurve(&named);
  uint32_t rc = E_OK;
  if (named) {
    int32_t basis = 0, index = 0;
    rc = params->GetNamedCurve(&basis, &index, out->dke);
    out->choice = qvx_host::CurveChoice::Named(basis, index);
    out->text = "named curve " + std::to_string(basis) + "." + std::to_string(index);
  } else {
    rc = params->GetCurve(&out->curve, &out->point, out->dke);
    out->choice = qvx_host::CurveChoice::Explicit(reinterpret_cast<const uint8_t*>(&out->curve),
                                                  reinterpret_cast<const uint8_t*>(&out->point));
    out->text = "explicit curve, m = " + std::to_string(out->curve.m);
  }
  if (rc != E_OK) return rc;
  uint8_t wire[SBOX_SIZE] = {};
  out->carried = CarriedBox(params, wire);
  if (out->carried) {
    std::string name = BoxName(out->dke);
    out->text += ", substitution box " + (name.empty() ? Hex(wire, 8, 0) + "..." : name) + " (carried)";
  } else {
    out->text += ", no substitution box carried: DKE 1";
  }
  return E_OK;
}

namespace {

// A certificate's or a request's key: both documents hand it out with its parameters alike.
// whose names the key's holder in the step that failed.
template <class Document>
uint32_t ReadKeyOf(Document* issuer, IssuerKey* out, std::string* step, uint32_t signatureBits, const std::string& whose) {
  uint8_t octets[PUBLIC_RECORD_SIZE] = {};
  uint32_t bits = 0;
  Ref<IDstu4145Params> params;
  uint32_t rc = issuer->GetPublicKey(octets, &bits, params.out());
  if (rc != E_OK) {
    *step = "reading the " + whose + " public key";
    return rc;
  }
  KeyCurve curve;
  rc = ReadKeyCurve(params.get(), &curve);
  if (rc != E_OK) {
    *step = "reading the " + whose + " curve";
    return rc;
  }
  out->curve = curve.text;
  // The box exactly as carried (the library has put it in working form); the national PKI's
  // default, DKE 1, only when the parameters carry none.
  qvx_host::KeyOptions options;
  options.digestParameters = curve.digestParameters();
  options.bitLength = signatureBits;
  out->key = qvx_host::SigningKey::FromPublic(curve.choice, octets, (bits + 7) / 8, options, &rc);
  if (!out->key) {
    *step = "making the " + whose + " key";
    return rc;
  }
  out->key->GetPublicRecord(out->publicRecord);
  return E_OK;
}

}  // namespace

uint32_t ReadIssuerKey(ICertificateDocument* issuer, IssuerKey* out, std::string* step, uint32_t signatureBits) {
  return ReadKeyOf(issuer, out, step, signatureBits, "issuer's");
}

uint32_t ReadIssuerKey(ICertificationRequestDocument* request, IssuerKey* out, std::string* step, uint32_t signatureBits) {
  return ReadKeyOf(request, out, step, signatureBits, "request's");
}

int VerifyDocument(const qvx_host::Host& host, const std::string& path, const DocumentKind& kind, IUnknown* document,
                   const std::string& issuerPath, IUnknown* issuer) {
  const bool selfSigned = issuer == nullptr;
  // A request is signed with the key it carries.
  Ref<ICertificationRequestDocument> request;
  const bool isRequest = document->QueryInterface(IID_CERTIFICATION_REQUEST_DOCUMENT, request.out_void()) == E_OK;
  if (selfSigned && !isRequest) {
    std::string why = WhyNotSelfIssued(document);
    if (!why.empty()) {
      std::fprintf(stderr, "%s: %s, so its issuer's certificate is needed: --issuer FILE\n", path.c_str(), why.c_str());
      return 1;
    }
    issuer = document;
  }
  const std::string& keyPath = selfSigned ? path : issuerPath;
  const std::string signer =
      isRequest && selfSigned ? "its own key (the key it asks a certificate for)" : selfSigned ? "itself (self-signed)" : issuerPath;
  IssuerKey key;
  std::string step;
  ICertificateDocument* issuerDoc = isRequest && selfSigned ? nullptr : static_cast<ICertificateDocument*>(issuer);
  auto readKey = [&](uint32_t signatureBits) {
    return isRequest && selfSigned ? ReadIssuerKey(request.get(), &key, &step, signatureBits)
                                   : ReadIssuerKey(issuerDoc, &key, &step, signatureBits);
  };
  uint32_t rc = readKey(0);
  if (rc != E_OK && isRequest && selfSigned) {
    // A request under another algorithm carries a key the reference host cannot use.
    std::printf("%s: %s signature not checked\n  signed by   %s\n  result      %s: %s\n", path.c_str(), kind.name,
                signer.c_str(), step.c_str(), ResultText(rc).c_str());
    return 1;
  }
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: %s: %s\n", keyPath.c_str(), step.c_str(), ResultText(rc).c_str());
    return 1;
  }

  // The value's own length decides its layout; the key record then describes that layout, so
  // that the host, which sees the value only zero-filled to 152 octets, reads it the same way.
  // A value of another algorithm is left to the library, which refuses it.
  SignatureValue value;
  size_t half = 0;
  if (ReadSignature(document, &value) && IsDstu4145(value.algorithm)) {
    const uint32_t bits = value.bits;
    if (bits % 8 != 0 || key.key->CheckSignatureValue(value.octets.data(), value.octets.size(), &half) != E_OK) {
      PrintReport(path, kind, "INVALID", signer, key, 0,
                  "the signature value of " + std::to_string(bits) +
                      " bits is not r and s of equal length, each at least as long as the order n, non-zero and "
                      "below it, with nothing after them");
      return 1;
    }
    rc = readKey(static_cast<uint32_t>(8 * half));
    if (rc != E_OK) {
      std::fprintf(stderr, "%s: %s: %s\n", keyPath.c_str(), step.c_str(), ResultText(rc).c_str());
      return 1;
    }
  }

  const qvx_host::Host::VerifyRecord before = host.verifications();
  rc = kind.verify(document, key.publicRecord, key.key.get());
  const qvx_host::Host::VerifyRecord after = host.verifications();
  const bool hostVerified = after.calls != before.calls;
  // The library reports any host refusal as E_HOST_FAILED; the host's record tells a signature
  // that does not verify from a host that could not do its part.
  if (rc == E_OK) {
    PrintReport(path, kind, "valid", signer, key, half, "");
    return 0;
  }
  if (rc == E_HOST_FAILED && hostVerified && after.lastAnswer == E_BAD_VALUE) {
    PrintReport(path, kind, "INVALID", signer, key, half,
                "the signature does not verify with the issuer's key (" + ResultText(rc) + ")");
    return 1;
  }
  std::string why;
  if (rc != E_HOST_FAILED) {
    why = "the library refused: " + ResultText(rc);
    if (!value.algorithm.empty() && !IsDstu4145(value.algorithm)) {
      why += " (signature algorithm " + value.algorithm + ", not DSTU 4145)";
    }
  } else if (hostVerified) {
    why = "the host failed: its verification answered " + ResultText(after.lastAnswer);
  } else {
    why = "the host failed before verifying (" + ResultText(rc) + ")";
  }
  PrintReport(path, kind, "not checked", signer, key, half, why);
  return 1;
}

}  // namespace qvxtool

/*
 * Reads CMS signed messages and certificates through the library's interfaces, and through their
 * raw DER where octets are needed for display or exact comparison. MessageOf takes the message out
 * of a decoded ContentInfo, and FileOf wraps one in a new ContentInfo for writing.
 * ReadSignerIdentity and ReadCertificateNames bring a signer and a certificate to the same form,
 * issuer Name DER and serial, which CertificateMatches compares. Variable-length values are read
 * in two calls, the first with a null buffer for the length and the second to fill a buffer of
 * that size.
 */
#include "signed_message.h"

#include <cstdio>
#include <cstring>

#include "command_session.h"
#include "der.h"
#include "wrapped_message.h"
#include "input.h"
#include "names.h"
#include "text.h"

using namespace qvx;

namespace qvxtool {

namespace {

struct Entry {
  const char* oid;
  const char* name;
};

const Entry kAttributeNames[] = {
    {"1.2.840.113549.1.9.3", "contentType"},
    {"1.2.840.113549.1.9.4", "messageDigest"},
    {"1.2.840.113549.1.9.5", "signingTime"},
    {"1.2.840.113549.1.9.6", "countersignature"},
    {"1.2.840.113549.1.9.16.2.12", "signingCertificate"},
    {"1.2.840.113549.1.9.16.2.14", "timeStampToken"},
    {"1.2.840.113549.1.9.16.2.15", "signaturePolicyIdentifier"},
    {"1.2.840.113549.1.9.16.2.20", "contentTimestamp"},
    {"1.2.840.113549.1.9.16.2.21", "certificateRefs"},
    {"1.2.840.113549.1.9.16.2.22", "revocationRefs"},
    {"1.2.840.113549.1.9.16.2.23", "certValues"},
    {"1.2.840.113549.1.9.16.2.24", "revocationValues"},
    {"1.2.840.113549.1.9.16.2.47", "signingCertificateV2"},
    {"1.3.6.1.4.1.99999.1.1.2.14", "signedTimeReference"},
};

const Entry kContentTypes[] = {
    {"1.2.840.113549.1.7.1", "data"},
    {"1.2.840.113549.1.7.2", "signedData"},
    {"1.2.840.113549.1.7.3", "envelopedData"},
    {"1.2.840.113549.1.7.5", "digestedData"},
    {"1.2.840.113549.1.9.16.1.4", "TSTInfo"},
};

// Scans the table for an exact match, so the prefix "1.2.840.113549.1.9" finds nothing. The name
// returned is a string literal of the table, so it stays valid for the whole run and must not be
// freed.
template <size_t N>
const char* Find(const Entry (&table)[N], const std::string& oid) {
  for (const Entry& e : table) {
    if (oid == e.oid) return e.name;
  }
  return nullptr;
}

// The DER of an element (two-pass Encode through its IElement view).
bool EncodingOf(IUnknown* object, Bytes* out) {
  Ref<IElement> element;
  if (object == nullptr || object->QueryInterface(IID_ELEMENT, element.out_void()) != E_OK) return false;
  uint32_t length = 0;
  if (element->Encode(nullptr, &length) != E_OK || length == 0) return false;
  out->resize(length);
  // The second call may settle on fewer octets than the first announced, and the last resize trims
  // to that. A larger count is refused, because growing the buffer would only append zeros to a
  // cut encoding.
  if (element->Encode(out->data(), &length) != E_OK || length > out->size()) return false;
  out->resize(length);
  return true;
}

uint32_t SetMessageEncoded(IUnknown* document, const Blob* blob) {
  Ref<ISignedMessage> message;
  return DecodeWrappedMessage(document, blob, kSignedDataOid, KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, &message);
}

uint32_t GetMessageEncoded(IUnknown* document, Blob* out) {
  return EncodeWrappedMessage<ISignedMessage>(document, KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, out);
}

}  // namespace

const char* SignedAttributeName(const std::string& oid) { return Find(kAttributeNames, oid); }
const char* ContentTypeName(const std::string& oid) { return Find(kContentTypes, oid); }

DocumentKind SignedMessageKind() {
  return DocumentKind{"signed message",    KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, DescribeSignedMessage,
                      GetMessageEncoded,   SetMessageEncoded,          nullptr};
}

// The describe function stands for the whole row, so a second kind sharing DescribeSignedMessage
// would also be taken for signed messages.
bool IsSignedMessageKind(const DocumentKind& kind) { return kind.describe == DescribeSignedMessage; }

uint32_t MessageOf(IUnknown* contentInfo, Ref<ISignedMessage>* out) {
  return ContentMessage(contentInfo, KEY_SIGNED_MESSAGE, IID_SIGNED_MESSAGE, out);
}

uint32_t FileOf(Session& s, ISignedMessage* message, Bytes* out) {
  Ref<IContentInfoDocument> info;
  // Each step runs only while rc is still E_OK, so the first error is the one returned, and out
  // keeps its old contents unless every step succeeds.
  uint32_t rc = s.Create(KEY_CONTENT_INFO_DOCUMENT, IID_CONTENT_INFO_DOCUMENT, &info);
  if (rc == E_OK) rc = info->SetContentType(kSignedDataOid);
  if (rc == E_OK) rc = info->SetContentFrom(message);
  OwnedBlob blob(s.module());
  if (rc == E_OK) rc = info->GetEncoded(&blob.blob);
  if (rc == E_OK) out->assign(blob.blob.data, blob.blob.data + blob.blob.length);
  return rc;
}

std::string SignerIdentity::issuerText() const {
  std::string text;
  // Without a readable issuer DER the text falls back to the library's own, which may order the
  // name's parts differently.
  if (!issuerName.empty() && DistinguishedNameText(issuerName.data(), issuerName.size(), &text)) return text;
  return Utf8(issuer.c_str());
}

// The issuer text and serial are required, and failing to get them is an error. The DER parts are
// extra: when they can't be had the result is still E_OK and those two fields stay as the caller
// passed them.
uint32_t ReadSignerIdentity(ISignedMessage* message, int32_t index, SignerIdentity* out) {
  int32_t length = 0;
  uint32_t rc = message->GetSignerId(index, nullptr, &length, nullptr);
  if (rc != E_OK) return rc;
  // One element more than the reported length, all zero, so the text ends in a null whether or not
  // the library counts its terminator. A negative length gives a buffer of one.
  std::vector<char16_t> text(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
  rc = message->GetSignerId(index, text.data(), &length, out->serial);
  if (rc != E_OK) return rc;
  out->issuer = text.data();

  // The identifier's encoding: SEQUENCE { issuer Name, serialNumber INTEGER }.
  Ref<ISignedData> data;
  Ref<ISignerInfo> signer;
  Ref<IIssuerAndSerialNumber> id;
  Bytes der;
  if (message->QueryInterface(IID_SIGNED_DATA, data.out_void()) != E_OK || data->GetSigner(index, signer.out()) != E_OK ||
      signer->GetSignerId(id.out()) != E_OK || !EncodingOf(id.get(), &der)) {
    return E_OK;
  }
  der::Tlv top;
  std::vector<der::Tlv> parts;
  if (der::Read(der.data(), der.size(), &top) && der::Children(top, &parts) && parts.size() == 2 &&
      parts[0].tag == 0x30 && parts[1].tag == 0x02) {
    // The name keeps its tag and length, so it can be compared or decoded as a whole element. The
    // serial keeps its content only: 02 01 05 gives 05.
    out->issuerName.assign(parts[0].start, parts[0].start + parts[0].size());
    out->serialContent.assign(parts[1].content(), parts[1].content() + parts[1].length);
  }
  return E_OK;
}

bool ReadCertificateNames(ICertificateDocument* certificate, CertificateNames* out) {
  Ref<ICertificate> cert;
  if (certificate->QueryInterface(IID_CERTIFICATE, cert.out_void()) != E_OK) return false;
  uint32_t n = 0;
  Bytes tbs;
  if (cert->EncodeTbs(nullptr, &n) != E_OK) return false;
  tbs.resize(n);
  if (cert->EncodeTbs(tbs.data(), &n) != E_OK || n > tbs.size()) return false;
  tbs.resize(n);
  der::Tlv top;
  std::vector<der::Tlv> fields;
  if (!der::Read(tbs.data(), tbs.size(), &top) || !der::Children(top, &fields)) return false;
  // [0] version, serialNumber, signature, issuer, validity, subject...
  size_t first = !fields.empty() && fields[0].tag == 0xA0 ? 1 : 0;
  // With a [0] version in front, first is 1 and serial, issuer and subject are fields 1, 3 and 5;
  // without it they are 0, 2 and 4. The subject is the furthest one read, hence at least first + 5
  // fields.
  if (fields.size() < first + 5) return false;
  const der::Tlv& serial = fields[first];
  const der::Tlv& issuer = fields[first + 2];
  const der::Tlv& subject = fields[first + 4];
  out->serialContent.assign(serial.content(), serial.content() + serial.length);
  out->issuerName.assign(issuer.start, issuer.start + issuer.size());
  // A name that can't be turned into text leaves an empty string and the function still succeeds,
  // so callers must check the texts for emptiness.
  if (!DistinguishedNameText(issuer.start, issuer.size(), &out->issuer)) out->issuer.clear();
  if (!DistinguishedNameText(subject.start, subject.size(), &out->subject)) out->subject.clear();
  return true;
}

// A serial number is unique only within one issuer, so both must agree. The serial is compared
// first; the issuer is then tried as DER and, when that does not match or is missing, as text.
bool CertificateMatches(ICertificateDocument* certificate, const SignerIdentity& signer) {
  uint8_t serial[SERIAL_NUMBER_SIZE] = {};
  if (certificate->GetSerialNumber(serial) != E_OK || std::memcmp(serial, signer.serial, sizeof serial) != 0) {
    return false;
  }
  CertificateNames names;
  if (!signer.issuerName.empty() && ReadCertificateNames(certificate, &names) && names.issuerName == signer.issuerName) {
    return true;
  }
  // Names written in another form but naming the same issuer: the library's texts agree.
  int32_t length = 0;
  // An empty issuer text never matches; otherwise a certificate and a signer that both lack one
  // would look alike.
  if (certificate->GetIssuer(nullptr, &length) != E_OK || length <= 0) return false;
  std::vector<char16_t> text(static_cast<size_t>(length) + 1, 0);
  return certificate->GetIssuer(text.data(), &length) == E_OK && signer.issuer == text.data();
}

// Only a missing signer is an error. An algorithm that can't be read leaves its string unchanged,
// a signature that can't be fetched ends up empty, and the form becomes -1.
uint32_t ReadSignerParts(ISignedMessage* message, int32_t index, SignerParts* out) {
  Ref<ISignedData> data;
  uint32_t rc = message->QueryInterface(IID_SIGNED_DATA, data.out_void());
  if (rc == E_OK) rc = data->GetSigner(index, out->info.out());
  if (rc != E_OK) return rc;
  ISignerInfo* info = out->info.get();
  Ref<IAlgorithmIdentifier> digest, signature;
  if (info->GetDigestAlgorithm(digest.out()) == E_OK) {
    out->digestAlgorithm = OidTextOf([&](char* o, uint32_t* n) { return digest->GetAlgorithm(o, n); });
  }
  if (info->GetSignatureAlgorithm(signature.out()) == E_OK) {
    out->signatureAlgorithm = OidTextOf([&](char* o, uint32_t* n) { return signature->GetAlgorithm(o, n); });
  }
  uint32_t length = 0;
  if (info->GetSignature(nullptr, &length) == E_OK) {
    out->signature.resize(length);
    // A zero length skips the second call, and the signature is then simply empty.
    if (length == 0 || info->GetSignature(out->signature.data(), &length) == E_OK) {
      out->signature.resize(length);
    } else {
      out->signature.clear();
    }
  }
  Ref<ISignerAttributeForm> form;
  if (info->QueryInterface(IID_SIGNER_ATTRIBUTE_FORM, form.out_void()) != E_OK || form->GetAttributeForm(&out->form) != E_OK) {
    out->form = -1;
  }
  return E_OK;
}

bool LoadCertificateFile(Session& s, const std::string& path, Ref<ICertificateDocument>* out) {
  Input input;
  if (!ReadInputOrSay(path, &input)) return false;
  // out receives the new document before its contents are decoded, so after a false result it may
  // hold an undecoded document. Callers must go by the result alone.
  uint32_t rc = s.Create(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT, out);
  Blob blob = {static_cast<uint32_t>(input.der.size()), input.der.data()};
  if (rc == E_OK) rc = (*out)->SetEncoded(&blob);
  if (rc != E_OK) {
    std::fprintf(stderr, "%s: not a certificate: %s\n", path.c_str(), ResultText(rc).c_str());
    return false;
  }
  return true;
}

}  // namespace qvxtool

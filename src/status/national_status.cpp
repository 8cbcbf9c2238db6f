/*
 * Implements the status request and response documents on top of the OCSP structures, plus the
 * helpers for their time extension. A request keeps its hash and serial fields in a single request
 * that its constructor creates, and each accessor looks that request up again before touching it.
 * A response keeps a decoded BasicStatusResponse in basic_ beside the octets of the outer
 * structure. Decode fills it from those octets and Encode writes it back, so edits and signatures
 * reach the octets at the next Encode. Init or a successful Decode must come before Sign, Verify
 * or the field accessors, which otherwise return E_ABSENT.
 */
#include "status/national_status.h"

#include <utility>

#include "documents/certificate_document.h"
#include "values/simple_values.h"
#include "x509/extension.h"

namespace qvx {
namespace {

constexpr const char kStatusDigestOid[] = "1.2.804.2.1.1.1.1.2.1";

// A 32-octet hash read through get(out, outLength): measured first, so only exactly 32 octets
// reach the caller's buffer.
template <class Get>
uint32_t ReadDigest(Get get, uint8_t* out) {
  uint32_t length = 0;
  uint32_t rc = get(nullptr, &length);
  if (rc != E_OK) return rc;
  // A stored hash of 20 octets, for example, ends here with E_BAD_VALUE and out untouched; the
  // callers' interface has no length through which to report it.
  if (length != DIGEST_SIZE) return E_BAD_VALUE;
  return get(out, &length);
}

}  // namespace

namespace national_status {

uint32_t HasTime(const CollectionCodec& list, int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  // The index is needed only for the call. Whatever code a failed search returns, the caller sees
  // 0 with E_OK.
  int32_t index = -1;
  *out = shortcuts::FindFirst(list, EXT_TIME, &index) == E_OK ? 1 : 0;
  return E_OK;
}

uint32_t GetTime(const CollectionCodec& list, Time* out) {
  if (out == nullptr) return E_INVALID_ARG;
  Ref<ITimeExtensionValue> value;
  uint32_t rc = shortcuts::Get(list, kNationalStatusShortcuts[kTimeExtensionShortcut], value.out());
  return rc != E_OK ? rc : value->GetTime(out);
}

uint32_t PrepareTime(const CollectionCodec& list, const Time* time, Ref<IExtensionDocument>* outExtension,
                     bool* outIsNew) {
  if (time == nullptr) return E_INVALID_ARG;
  Ref<ITimeExtensionValue> value;
  uint32_t rc = CreateAndQuery(&Create<TimeExtensionValue>, IID_TIME_EXTENSION_VALUE, value.out_void());
  // The value is completed before Prepare sees the list, so a refused time leaves an existing
  // extension as it was.
  if (rc == E_OK) rc = value->SetTime(time);
  if (rc == E_OK) {
    rc = shortcuts::Prepare(list, kNationalStatusShortcuts[kTimeExtensionShortcut], value.get(), outExtension, outIsNew);
  }
  // outExtension is dereferenced only after Prepare has succeeded; on failure it may hold nothing.
  return rc != E_OK ? rc : (*outExtension)->SetCritical(0);
}

}  // namespace national_status

// StatusRequestDocument.

StatusRequestDocument::StatusRequestDocument() {
  // Replaces the plain Extension and Certificate item types set by the base constructor, so that
  // items read by a decode offer the document interfaces.
  SetExtensionItemType(&Create<ExtensionDocument>);
  SetCertificateItemType(&Create<CertificateDocument>);
  Ref<IElement> request;
  uint32_t rc = CreateElement(&Create<SingleRequest>, request.out());
  Ref<IAlgorithmIdentifier> algorithm;
  if (rc == E_OK) rc = NewAlgorithmIdentifier(kStatusDigestOid, &algorithm);
  if (rc == E_OK) rc = static_cast<SingleRequest*>(request.get())->SetHashAlgorithm(algorithm.get());
  if (rc == E_OK) rc = requests().InsertChecked(request.get(), 0);
  // A constructor has no return code, so the first failure of the chain above leaves as an
  // exception.
  if (rc != E_OK) throw QvxException{rc};
}

uint32_t StatusRequestDocument::OnlyRequest(SingleRequest** out) {
  // Checked on every call because inserts, removals and decodes can change the list after
  // construction. With zero or two requests there is no single one to address.
  if (requests().ItemCount() != 1) return E_BAD_VALUE;
  *out = x509::InstanceOf<SingleRequest>(requests().Item(0));
  return *out != nullptr ? E_OK : E_BAD_VALUE;
}

uint32_t QVX_CALL StatusRequestDocument::GetIssuerNameHash(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  return rc != E_OK ? rc : ReadDigest([&](uint8_t* o, uint32_t* n) { return request->GetIssuerNameHash(o, n); }, out);
}

uint32_t QVX_CALL StatusRequestDocument::SetIssuerNameHash(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  // No length comes from the caller: in must point to at least DIGEST_SIZE readable octets.
  return rc != E_OK ? rc : request->SetIssuerNameHash(in, DIGEST_SIZE);
}

uint32_t QVX_CALL StatusRequestDocument::GetIssuerKeyHash(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  return rc != E_OK ? rc : ReadDigest([&](uint8_t* o, uint32_t* n) { return request->GetIssuerKeyHash(o, n); }, out);
}

uint32_t QVX_CALL StatusRequestDocument::SetIssuerKeyHash(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  return rc != E_OK ? rc : request->SetIssuerKeyHash(in, DIGEST_SIZE);
}

uint32_t QVX_CALL StatusRequestDocument::GetSerialNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  // The length stays local, so the caller must size its buffer by SERIAL_NUMBER_SIZE, the width
  // requested here.
  uint32_t length = 0;
  return rc != E_OK ? rc : request->GetSerialNumber(out, &length, SERIAL_NUMBER_SIZE);
}

uint32_t QVX_CALL StatusRequestDocument::SetSerialNumber(const uint8_t* in) {
  if (in == nullptr) return E_INVALID_ARG;
  SingleRequest* request = nullptr;
  uint32_t rc = OnlyRequest(&request);
  return rc != E_OK ? rc : request->SetSerialNumber(in, SERIAL_NUMBER_SIZE);
}

// BasicStatusResponse.

BasicStatusResponse::BasicStatusResponse() {
  // The order of these calls is the order of the fields in the encoding, so it must match the
  // SEQUENCE in the header. Fields declared kAbsent start out left out, while the extensions
  // follow whether their list has items.
  ComponentOf(tbs_, certStatus_);
  ComponentOf(tbs_, certificate_, 0, kAbsent);
  ComponentOf(tbs_, revocation_, ExplicitTag(0), kAbsent);
  ComponentOf(revocation_, revocationTime_);
  ComponentOf(revocation_, revocationReason_);
  ComponentOf(tbs_, extensions_, ExplicitTag(1), Presence::kWhenNonEmpty);
  certificate_.SetCreator(&Create<CertificateDocument>, 0);
  extensions_.SetItemKind(&Create<ExtensionDocument>, 0);
}

uint32_t QVX_CALL BasicStatusResponse::GetCertificate(ICertificateDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  // Clearing out beforehand means an absent certificate leaves the caller with null, not a stale
  // pointer.
  return IfPresent(certificate_.element(), [&] { return status::ReadHeld(certificate_, IID_CERTIFICATE_DOCUMENT_2, out); });
}

uint32_t QVX_CALL BasicStatusResponse::SetCertificate(IUnknown* certificate) {
  return MarkIfSet(certificate_.element(), [&] { return status::HoldInstance<CertificateDocument>(certificate_, certificate); });
}

uint32_t QVX_CALL BasicStatusResponse::GetRevocation(Time* outTime, int32_t* outReason) {
  if (outTime == nullptr || outReason == nullptr) return E_INVALID_ARG;
  // Time and reason share the presence of the enclosing SEQUENCE. If reading the reason fails,
  // outTime may already have been written.
  return IfPresent(revocation_.element(), [&] {
    uint32_t rc = revocationTime_.GetTime(outTime);
    return rc != E_OK ? rc : revocationReason_.GetReason(outReason);
  });
}

uint32_t QVX_CALL BasicStatusResponse::SetRevocation(const Time* time, int32_t reason) {
  if (time == nullptr) return E_INVALID_ARG;
  return MarkIfSet(revocation_.element(), [&] {
    uint32_t rc = revocationTime_.SetTime(time);
    return rc != E_OK ? rc : revocationReason_.SetReason(reason);
  });
}

// StatusResponseDocument.

uint32_t QVX_CALL StatusResponseDocument::Encode(uint8_t* out, uint32_t* outLength) {
  if (basic_) {
    // Without this step, changes made to basic_ since the last encode, a new signature included,
    // would be missing from the output.
    uint32_t rc = SetResponseFrom(basic_.get());
    if (rc != E_OK) return rc;
  }
  return EncodeElement(out, outLength);
}

uint32_t QVX_CALL StatusResponseDocument::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  // Dropped first so that a failed decode cannot leave the previous response answering the
  // accessors.
  basic_.reset();
  uint32_t rc = DecodeElement(data, available, outConsumed);
  if (rc != E_OK) return rc;
  Ref<IBasicStatusResponse> basic;
  rc = GetResponseAs(&Create<BasicStatusResponse>, IID_BASIC_STATUS_RESPONSE, basic.out_void());
  // OnBasic casts basic_ to BasicStatusResponse without a check, so it may only ever hold an
  // object made by that class's creator, as here and in Init.
  return rc != E_OK ? rc : x509::ElementOf(basic.get(), &basic_);
}

uint32_t QVX_CALL StatusResponseDocument::GetEncoded(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  // The blob's old pointer is overwritten, not freed; a buffer it held remains the caller's
  // concern.
  if (!basic_) {
    blob->data = nullptr;
    blob->length = 0;
    return E_ABSENT;
  }
  return x509::EncodeToBlob(element(), blob);
}

uint32_t QVX_CALL StatusResponseDocument::SetEncoded(const Blob* blob) {
  uint32_t rc = x509::DecodeFromBlob(element(), blob);
  // Covers failures outside Decode too, whether before it ran or after it filled basic_.
  if (rc != E_OK) basic_.reset();
  return rc;
}

uint32_t QVX_CALL StatusResponseDocument::Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) {
  // The signature is stored in basic_ only; the response octets receive it at the next Encode.
  return OnBasic([&](BasicStatusResponse& r) { return national_status::Sign(&r, publicRecord, usePublicRecord, key); });
}

uint32_t QVX_CALL StatusResponseDocument::Verify(const uint8_t* publicRecord, int32_t, ISigningKey* key) {
  return OnBasic([&](BasicStatusResponse& r) { return national_status::Verify(&r, publicRecord, key); });
}

uint32_t QVX_CALL StatusResponseDocument::Init(int32_t responseStatus, int32_t certStatus, IUnknown* certificate,
                                               const Time* revocationTime, int32_t revocationReason) {
  uint32_t rc = SetResponseStatus(responseStatus);
  if (rc == E_OK) rc = SetResponseType(kBasicStatusResponseOid);
  // An existing basic response is reused. A null certificate or revocationTime therefore means
  // "leave as is": a second Init with both null keeps the earlier certificate and revocation, and
  // ignores revocationReason.
  if (rc == E_OK && !basic_) rc = CreateElement(&Create<BasicStatusResponse>, basic_.out());
  if (rc != E_OK) return rc;
  BasicStatusResponse& basic = *static_cast<BasicStatusResponse*>(basic_.get());
  rc = basic.SetCertStatus(certStatus);
  if (rc == E_OK && certificate != nullptr) rc = basic.SetCertificate(certificate);
  if (rc == E_OK && revocationTime != nullptr) rc = basic.SetRevocation(revocationTime, revocationReason);
  return rc;
}

}  // namespace qvx

/*
 * Fills in and reads time-stamp requests and responses for a host. A request gets its digest first
 * and its signature after, because SignRequest and VerifyRequestSignature both encode the message
 * imprint as it stands at the time of the call. IssueToken runs the other way round: it encodes a
 * TSTInfo, signs those octets into a message, and changes the response only once both have
 * succeeded. The helpers pass a result on through their out argument and report failure by the
 * first code that is not E_OK.
 */
#include "tsp/time_stamp_documents.h"

#include <cstring>
#include <utility>

#include "cms/signed_message.h"
#include "documents/signing.h"
#include "tsp/signed_values.h"

namespace qvx {
namespace {

// Signing, verifying and reading the signer share this row, so all three look for the same
// extension.
constexpr shortcuts::Row kRequestSignatureRow = {EXT_SIGNED_CERTIFICATE_REFERENCE, shortcuts::kPlain};

// The DER of a structure's message imprint.
template <class Structure>
uint32_t ImprintOctets(Structure& structure, Octets* out) {
  return signing::EncodeToBeSigned([&](uint8_t* o, uint32_t* n) { return structure.EncodeImprint(o, n); }, out);
}

// A TSTInfo of version 1 with the authority's values; ordering and extensions stay absent.
uint32_t TokenInfoOctets(const char* policy, const uint8_t* digest, const uint8_t* serialNumber, const Time* genTime,
                         const uint8_t* nonce, uint32_t nonceLength, Octets* out) {
  // The digest and serial number come without lengths, so they must hold DIGEST_SIZE and
  // SERIAL_NUMBER_SIZE octets. IssueToken has ruled out null pointers before this runs.
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<TSTInfo>, element.out());
  if (rc != E_OK) return rc;
  TSTInfo& info = *static_cast<TSTInfo*>(element.get());
  Ref<IAlgorithmIdentifier> algorithm;
  rc = info.SetPolicy(policy);
  if (rc == E_OK) rc = info.SetHashedMessage(digest, DIGEST_SIZE);
  if (rc == E_OK) rc = signing::NewAlgorithm(kGost34311Oid, &algorithm);
  if (rc == E_OK) rc = info.SetHashAlgorithm(algorithm.get());
  if (rc == E_OK) rc = info.SetSerialNumber(serialNumber, SERIAL_NUMBER_SIZE);
  if (rc == E_OK) rc = info.SetGenTime(genTime);
  // A null nonce leaves the component out, and so does a length of 0, which SetNonce takes as a
  // removal.
  if (rc == E_OK && nonce != nullptr) rc = info.SetNonce(nonce, nonceLength);
  return rc != E_OK ? rc : signing::EncodeToBeSigned(element.get(), out);
}

// A signed message over the token information: one signer whose signed attributes
// (contentType, messageDigest, in the form of RFC 5652) the signature covers.
uint32_t SignTokenInfo(const Octets& content, const char16_t* issuer, const uint8_t* serial,
                       const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key, Ref<IElement>* out) {
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<SignedMessage>, element.out());
  if (rc != E_OK) return rc;
  SignedMessage& message = *static_cast<SignedMessage*>(element.get());
  // BeginSign comes first because it sets up the signer that the steps below fetch and give
  // attributes to.
  rc = message.BeginSign(kTstInfoOid, issuer, serial, publicRecord, usePublicRecord, key);
  if (rc != E_OK) return rc;
  // The stream's signer is the message's only one; an attribute given before FinishSign makes
  // the signature cover the signed attributes.
  MessageSigner* signer = x509::InstanceOf<MessageSigner>(message.signers().Item(0));
  if (signer == nullptr) return E_INVALID_ARG;
  rc = signer->SetAttributeForm(ATTRIBUTE_FORM_IMPLICIT);
  if (rc == E_OK) rc = signer->SetContentTypeAttribute(kTstInfoOid);
  // Blob holds a mutable pointer, hence the cast; the octets are lent, not copied, and stay owned
  // by the caller.
  const Blob blob = {content.size(), const_cast<uint8_t*>(content.data())};
  if (rc == E_OK) rc = message.UpdateDigest(&blob);
  if (rc == E_OK) rc = message.FinishSign();
  // The content stored must be the very octets that went through UpdateDigest, or the
  // messageDigest attribute would not match the token.
  if (rc == E_OK) rc = message.SetContent(content.data(), content.size());
  // The caller's reference is set only on full success, so a half-signed message never gets out.
  if (rc == E_OK) *out = std::move(element);
  return rc;
}

}  // namespace

// TimeStampRequestDocument.

uint32_t QVX_CALL TimeStampRequestDocument::GetHash(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  x509::OidText algorithm;
  // Both the algorithm and the size must fit before a fixed DIGEST_SIZE octets are copied. A
  // request with no algorithm at all also answers E_BAD_VALUE here.
  if (HashAlgorithmText(&algorithm) != E_OK || std::strcmp(algorithm.text, kGost34311Oid) != 0 ||
      hashedMessage().size() != DIGEST_SIZE) {
    return E_BAD_VALUE;
  }
  std::memcpy(out, hashedMessage().data(), DIGEST_SIZE);
  return E_OK;
}

// The identifier is made before anything is stored, so a failure to make it leaves the old imprint
// whole. A signature already in the request is not renewed: call SignRequest again after a new
// digest.
uint32_t QVX_CALL TimeStampRequestDocument::SetHash(const uint8_t* digest) {
  if (digest == nullptr) return E_INVALID_ARG;
  Ref<IAlgorithmIdentifier> algorithm;
  uint32_t rc = signing::NewAlgorithm(kGost34311Oid, &algorithm);
  if (rc == E_OK) rc = SetHashedMessage(digest, DIGEST_SIZE);
  return rc != E_OK ? rc : SetHashAlgorithm(algorithm.get());
}

// Tells only whether the extension is there, not whether its signature holds; a lookup that fails
// for whatever reason reads as 0.
uint32_t QVX_CALL TimeStampRequestDocument::HasRequestSignature(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  *out = shortcuts::FindFirst(extensions_, EXT_SIGNED_CERTIFICATE_REFERENCE, &index) == E_OK ? 1 : 0;
  return E_OK;
}

// The reference is filled and signed before the extension list is touched, so a missing imprint or
// a failing key leaves the request as it was.
uint32_t QVX_CALL TimeStampRequestDocument::SignRequest(const uint8_t* publicRecord, int32_t usePublicRecord,
                                                        ISigningKey* key, const char16_t* signerName,
                                                        const uint8_t* signerSerial) {
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<SignedCertificateReference>, element.out());
  if (rc != E_OK) return rc;
  SignedCertificateReference& value = *static_cast<SignedCertificateReference*>(element.get());
  rc = value.SetReference(signerName, signerSerial);
  Octets imprint;
  if (rc == E_OK) rc = ImprintOctets(*this, &imprint);
  if (rc == E_OK) rc = value.Sign(imprint.data(), imprint.size(), publicRecord, usePublicRecord, key);
  if (rc != E_OK) return rc;
  // The first signature extension takes the value, or a new one joins the list once it holds it.
  Ref<IExtensionDocument> extension;
  bool isNew = false;
  rc = shortcuts::Prepare(extensions_, kRequestSignatureRow, element.get(), &extension, &isNew);
  if (rc != E_OK) return rc;
  // This runs for a reused extension too, so signing again also clears a critical flag it carried.
  extension->SetCritical(0);
  // A reused extension already sits in the list; only a new one has to be inserted.
  return isNew ? InsertExtensionItem(extension.get(), nullptr, IID_EXTENSION) : E_OK;
}

// The imprint is encoded afresh, not taken from the extension. A digest changed after signing
// therefore makes the check fail, while a changed nonce or policy has no effect on it.
uint32_t QVX_CALL TimeStampRequestDocument::VerifyRequestSignature(const uint8_t* publicRecord, int32_t flag,
                                                                   ISigningKey* key) {
  Ref<ISignedCertificateReference> value;
  uint32_t rc = shortcuts::Get(extensions_, kRequestSignatureRow, value.out());
  Octets imprint;
  if (rc == E_OK) rc = ImprintOctets(*this, &imprint);
  return rc != E_OK ? rc : value->Verify(imprint.data(), imprint.size(), publicRecord, flag, key);
}

// Reads the name and serial number stored by SignRequest without checking the signature;
// VerifyRequestSignature does that.
uint32_t QVX_CALL TimeStampRequestDocument::GetRequestSigner(char16_t* nameOut, int32_t* nameLength,
                                                             uint8_t* serialOut) {
  Ref<ISignedCertificateReference> value;
  uint32_t rc = shortcuts::Get(extensions_, kRequestSignatureRow, value.out());
  return rc != E_OK ? rc : value->GetReference(nameOut, nameLength, serialOut);
}

// TimeStampResponseDocument.

uint32_t QVX_CALL TimeStampResponseDocument::IssueToken(int32_t status, uint32_t failInfo, const char* policy,
                                                        const uint8_t* digest, const uint8_t* serialNumber,
                                                        const Time* genTime, const uint8_t* nonce, uint32_t nonceLength,
                                                        const char16_t* signerIssuer, const uint8_t* signerSerial,
                                                        const uint8_t* publicRecord, int32_t usePublicRecord,
                                                        ISigningKey* key) {
  // These must stay the same statuses that Granted() accepts, since Encode leaves out the token
  // under any other.
  bool granted = status == TIME_STAMP_GRANTED || status == TIME_STAMP_GRANTED_WITH_MODS;
  Ref<IElement> message;
  if (granted) {
    // Checked only for a granted status; a refusal needs none of the token arguments. A null nonce
    // with length 0 means no nonce.
    if (policy == nullptr || digest == nullptr || serialNumber == nullptr || genTime == nullptr ||
        (nonce == nullptr && nonceLength != 0)) {
      return E_INVALID_ARG;
    }
    Octets content;
    uint32_t rc = TokenInfoOctets(policy, digest, serialNumber, genTime, nonce, nonceLength, &content);
    if (rc == E_OK) rc = SignTokenInfo(content, signerIssuer, signerSerial, publicRecord, usePublicRecord, key, &message);
    if (rc != E_OK) return rc;
  }
  // Everything is made: the response takes it.
  uint32_t rc = SetStatus(status);
  // A failInfo of 0 means none, and removing it clears a value left by an earlier call on the same
  // response.
  if (rc == E_OK) rc = failInfo != 0 ? SetFailInfo(failInfo) : RemoveFailInfo();
  if (rc != E_OK) return rc;
  if (!granted) return RemoveToken();
  rc = token_.SetContentType(kSignedDataOid);
  if (rc == E_OK) rc = token_.SetContentFrom(message.get());
  // The token counts as present only when both its type and content were set, so a failure here
  // cannot leave a partial token to be encoded.
  SetPresence(token_.element(), rc == E_OK);
  return rc;
}

uint32_t QVX_CALL TimeStampResponseDocument::GetTokenEncoded(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  // Cleared first, so a response without a token hands back an empty blob. HasToken looks at the
  // present flag alone: after SetStatus changes a granted response to a refusal, the token is
  // still given here although Encode omits it.
  blob->data = nullptr;
  blob->length = 0;
  if (!HasToken()) return E_NOT_FOUND;
  return x509::EncodeToBlob(token_.element(), blob);
}

}  // namespace qvx

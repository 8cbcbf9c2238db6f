/*
 * Stores and reads the values of the two choice types and sets the algorithm of a digest. A setter
 * first gets a checked or finished element into a local reference and only then selects or holds
 * it, so a failure before that last step leaves the earlier content in place. The getters that
 * need a selection report E_ABSENT when there is none.
 */
#include "status/dvcs.h"

#include "x509/signed_structure.h"

namespace qvx {

DVCSData::DVCSData() {
  if (AddAlternativeKind(&Create<AsnOctetString>, 0) != E_OK) throw QvxException{E_NO_MEMORY};
}

// Answers 1 even when nothing is selected, because message is the one alternative registered;
// GetMessage tells whether a message is there.
uint32_t QVX_CALL DVCSData::GetKind(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = 1;
  return E_OK;
}

uint32_t QVX_CALL DVCSData::GetMessage(IOctetString** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  IElement* selected = Selection();
  return selected == nullptr ? E_ABSENT : selected->QueryInterface(IID_OCTET_STRING, reinterpret_cast<void**>(out));
}

// Checked before the selection changes: a refused element leaves the message as it was.
uint32_t QVX_CALL DVCSData::SetMessage(IUnknown* element) {
  Ref<IElement> message;
  uint32_t rc = status::InstanceElement<AsnOctetString>(element, 0, &message);
  return rc != E_OK ? rc : Select(message.get());
}

AsnOctetString* DVCSData::Message() const { return x509::InstanceOf<AsnOctetString>(Selection()); }

uint32_t QVX_CALL DigestInfo::SetDigestAlgorithm(IUnknown* element) {
  Ref<IElement> algorithm;
  uint32_t rc = AlgorithmElementOf(element, &algorithm);
  if (rc == E_OK) digestAlgorithm_.SetElement(algorithm.get());
  return rc;
}

CertEtcToken::CertEtcToken() {
  if (AddAlternativeKind(&Create<StatusInfo>, ImplicitTag(2)) != E_OK) throw QvxException{E_NO_MEMORY};
}

uint32_t QVX_CALL CertEtcToken::GetStatus(int32_t* outStatus, uint32_t* outFailInfo) {
  if (outStatus == nullptr) return E_INVALID_ARG;
  StatusInfo* info = x509::InstanceOf<StatusInfo>(Selection());
  if (info == nullptr) return E_ABSENT;
  return ReadStatus(*info, outStatus, outFailInfo);
}

uint32_t QVX_CALL CertEtcToken::SetStatus(int32_t status, int32_t hasFailInfo, uint32_t failInfo) {
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<StatusInfo>, element.out());
  if (rc != E_OK) return rc;
  StatusInfo* info = static_cast<StatusInfo*>(element.get());
  rc = info->SetStatus(status);
  // With hasFailInfo 0 the failInfo argument is ignored and the new element gets no flags, which
  // ReadStatus later reports as 0.
  if (rc == E_OK && hasFailInfo != 0) rc = info->SetFailInfo(failInfo);
  // Must be the same tag as the one registered in the constructor.
  if (rc == E_OK) rc = element->SetTag(ImplicitTag(2));
  return rc != E_OK ? rc : Select(element.get());
}

}  // namespace qvx

/*
 * Turns the flat values a host works with, such as blobs, times, digests and status codes, into
 * nested message elements and reads them back. Request operations go to the request information or
 * the data the document holds. Apart from the error-status pair and SelectCertInfo, response
 * operations look up the selected certificate information on every call and keep no pointer to it,
 * so a new selection takes effect at once. They therefore need SelectCertInfo, SetCertInfo or a
 * decode first: without a selection they return E_ABSENT, and with an error notice selected
 * E_NO_INTERFACE.
 */
#include "status/dvcs_documents.h"

#include <utility>

#include "x509/signed_structure.h"

namespace qvx {

// Holds request information from the start so that the time and extension operations work on a new
// document; with none held, RequestInformation returns E_ABSENT. A decode lets go of this element
// and reads its own.
DVCSRequestDocument::DVCSRequestDocument() {
  Ref<IElement> information;
  uint32_t rc = CreateElement(&Create<DVCSRequestInformation>, information.out());
  if (rc != E_OK) throw QvxException{rc};
  static_cast<DVCSRequestInformation*>(information.get())->SetService(DVCS_SERVICE_VSD);
  requestInformation_.SetElement(information.get());
}

uint32_t QVX_CALL DVCSRequestDocument::GetMessage(Blob* blob) {
  if (blob == nullptr) return E_INVALID_ARG;
  AsnOctetString* message = data().Message();
  if (message == nullptr) return E_ABSENT;
  return x509::FillBlob(blob, message->octets());
}

uint32_t QVX_CALL DVCSRequestDocument::SetMessage(const Blob* blob) {
  if (!x509::ValidBlob(blob)) return E_INVALID_ARG;
  // An empty blob is accepted but changes nothing: a message set earlier stays selected.
  if (blob->data == nullptr || blob->length == 0) return E_OK;
  Ref<IElement> message;
  uint32_t rc = CreateElement(&Create<AsnOctetString>, message.out());
  if (rc == E_OK) rc = static_cast<AsnOctetString*>(message.get())->SetBytes(blob->data, blob->length);
  return rc != E_OK ? rc : data().SetMessage(message.get());
}

uint32_t QVX_CALL DVCSRequestDocument::GetRequestTime(Time* out) {
  DVCSRequestInformation* information = nullptr;
  uint32_t rc = RequestInformation(&information);
  return rc != E_OK ? rc : information->GetRequestTime(out);
}

uint32_t QVX_CALL DVCSRequestDocument::SetRequestTime(const Time* time) {
  DVCSRequestInformation* information = nullptr;
  uint32_t rc = RequestInformation(&information);
  return rc != E_OK ? rc : information->SetRequestTime(time);
}

// Goes through GetErrorNotice, so it fails when the certificate information is the selected
// alternative, and gives E_ABSENT when nothing is selected.
uint32_t QVX_CALL DVCSResponseDocument::GetErrorStatus(int32_t* outStatus, uint32_t* outFailInfo) {
  if (outStatus == nullptr) return E_INVALID_ARG;
  Ref<IDVCSErrorNotice> notice;
  uint32_t rc = GetErrorNotice(notice.out());
  return rc != E_OK ? rc : ReadStatus(*notice.get(), outStatus, outFailInfo);
}

uint32_t QVX_CALL DVCSResponseDocument::SetErrorStatus(int32_t status, uint32_t failInfo) {
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<DVCSErrorNotice>, element.out());
  if (rc != E_OK) return rc;
  DVCSErrorNotice* notice = static_cast<DVCSErrorNotice*>(element.get());
  rc = notice->SetStatus(status);
  // Flags go only with a nonzero status: status 0 with failInfo 5 builds a notice without flags,
  // which GetErrorStatus reads back as 0 and 0, while status 2 with failInfo 5 keeps both.
  if (rc == E_OK && status != 0) rc = notice->SetFailInfo(failInfo);
  // SetErrorNotice adds the [0] tag and selects the notice in place of whatever was selected,
  // certificate information included.
  return rc != E_OK ? rc : SetErrorNotice(element.get());
}

// Creates a new, empty certificate information on every call, so a second call drops the digest,
// serial number, status and certs set on the first one. Call it once, before the setters below.
uint32_t QVX_CALL DVCSResponseDocument::SelectCertInfo() {
  Ref<IElement> info;
  uint32_t rc = CreateElement(&Create<DVCSCertInfo>, info.out());
  return rc != E_OK ? rc : Select(info.get());
}

uint32_t QVX_CALL DVCSResponseDocument::GetRequest(IDVCSRequestDocument** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  IElement* information = info->RequestInformationElement();
  if (information == nullptr) return E_ABSENT;
  Ref<IElement> request;
  if (linkedRequest_) {
    // The reset below takes over a reference instead of adding one, so the count is raised first;
    // otherwise releasing the local would take away the reference linkedRequest_ owns.
    linkedRequest_->AddRef();
    request.reset(linkedRequest_.get());
  } else {
    // The new document is not remembered as linked: two calls without a link give two documents
    // that hold the same request information. It carries no message, since a response has only the
    // imprint.
    rc = CreateElement(&Create<DVCSRequestDocument>, request.out());
    if (rc != E_OK) return rc;
  }
  // Also done for a linked document, whose own request information may have been replaced since
  // SetRequest. The certificate information's element wins, and the linked document is changed by
  // this getter.
  rc = static_cast<DVCSRequestDocument*>(request.get())->SetRequestInformation(information);
  return rc != E_OK ? rc : request->QueryInterface(IID_DVCS_REQUEST_DOCUMENT, reinterpret_cast<void**>(out));
}

// Everything is checked before anything changes: a refused document is not linked.
uint32_t QVX_CALL DVCSResponseDocument::SetRequest(IUnknown* requestDocument) {
  Ref<IElement> request;
  uint32_t rc = status::InstanceElement<DVCSRequestDocument>(requestDocument, 0, &request);
  if (rc != E_OK) return rc;
  DVCSCertInfo* info = nullptr;
  rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  IElement* information = static_cast<DVCSRequestDocument*>(request.get())->RequestInformationElement();
  if (information == nullptr) return E_ABSENT;
  rc = info->SetRequestInformation(information);
  // Linked last, once the certificate information has taken the element. The link belongs to this
  // document, not to the selection, so it stays when another certificate information is selected.
  if (rc == E_OK) linkedRequest_ = std::move(request);
  return rc;
}

// The digest is measured before it is copied: only exactly 32 octets reach the caller's buffer.
uint32_t QVX_CALL DVCSResponseDocument::GetDigest(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  Ref<IDigestInfo> imprint;
  rc = info->GetMessageImprint(imprint.out());
  if (rc != E_OK) return rc;
  uint32_t length = 0;
  // A null buffer asks for the length alone; the same variable then goes into the second call
  // along with the real buffer.
  rc = imprint->GetDigest(nullptr, &length);
  if (rc != E_OK) return rc;
  if (length != DIGEST_SIZE) return E_BAD_VALUE;
  return imprint->GetDigest(out, &length);
}

// The caller passes no length, so digest must point to DIGEST_SIZE readable octets. A new imprint
// is built and swapped in whole: the one held before may be shared with a caller, and a failure
// halfway must not leave a new algorithm beside an old digest.
uint32_t QVX_CALL DVCSResponseDocument::SetDigest(const uint8_t* digest) {
  if (digest == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  Ref<IDigestInfo> imprint;
  rc = CreateAndQuery(&Create<DigestInfo>, IID_DIGEST_INFO, imprint.out_void());
  if (rc != E_OK) return rc;
  Ref<IAlgorithmIdentifier> algorithm;
  rc = NewAlgorithmIdentifier(kImprintDigestOid, &algorithm);
  if (rc == E_OK) rc = imprint->SetDigestAlgorithm(algorithm.get());
  if (rc == E_OK) rc = imprint->SetDigest(digest, DIGEST_SIZE);
  return rc != E_OK ? rc : info->SetMessageImprint(imprint.get());
}

uint32_t QVX_CALL DVCSResponseDocument::GetSerialNumber(uint8_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  uint32_t length = 0;
  return rc != E_OK ? rc : info->GetSerialNumber(out, &length, SERIAL_NUMBER_SIZE);
}

// The serial number is handed over at a fixed width, so serial must point to SERIAL_NUMBER_SIZE
// readable octets; a shorter number has to be padded by the caller.
uint32_t QVX_CALL DVCSResponseDocument::SetSerialNumber(const uint8_t* serial) {
  if (serial == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->SetSerialNumber(serial, SERIAL_NUMBER_SIZE);
}

uint32_t QVX_CALL DVCSResponseDocument::GetResponseTime(Time* out) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->GetResponseTime(out);
}

uint32_t QVX_CALL DVCSResponseDocument::SetResponseTime(const Time* time) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->SetResponseTime(time);
}

uint32_t QVX_CALL DVCSResponseDocument::GetStatus(int32_t* outStatus, uint32_t* outFailInfo) {
  if (outStatus == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : ReadStatus(*info, outStatus, outFailInfo);
}

uint32_t QVX_CALL DVCSResponseDocument::SetStatus(int32_t status, uint32_t failInfo) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc == E_OK) rc = info->SetStatus(status);
  if (rc != E_OK) return rc;
  // The status is changed in place here, unlike in SetErrorStatus, so flags from an earlier call
  // have to be removed: after SetStatus(2, 4), SetStatus(0, 4) leaves status 0 with no flags. If
  // this last step fails, the new status is already stored.
  return status != 0 ? info->SetFailInfo(failInfo) : info->RemoveFailInfo();
}

uint32_t QVX_CALL DVCSResponseDocument::GetCertCount(int32_t* out) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->GetCertCount(out);
}

// Walks from the list entry to its target and on to the token's status, returning the code of the
// first step that fails; an empty list gives E_NOT_FOUND for whatever index is asked.
uint32_t QVX_CALL DVCSResponseDocument::GetCertStatus(int32_t index, int32_t* outStatus, uint32_t* outFailInfo) {
  if (outStatus == nullptr) return E_INVALID_ARG;
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  Ref<ITargetEtcChain> entry;
  rc = info->GetCert(index, entry.out());
  if (rc != E_OK) return rc;
  Ref<ICertEtcToken> token;
  rc = entry->GetTarget(token.out());
  return rc != E_OK ? rc : token->GetStatus(outStatus, outFailInfo);
}

// Builds from the inside out, token first and then the entry around it, and touches the list only
// in the last line, so a failure on the way adds nothing. Status 0 passes hasFailInfo 0, so
// failInfo is dropped as in the other status setters.
uint32_t DVCSResponseDocument::InsertStatusEntry(const int32_t* index, int32_t status, uint32_t failInfo) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  if (rc != E_OK) return rc;
  Ref<ICertEtcToken> token;
  rc = CreateAndQuery(&Create<CertEtcToken>, IID_CERT_ETC_TOKEN, token.out_void());
  if (rc == E_OK) rc = token->SetStatus(status, status != 0 ? 1 : 0, failInfo);
  Ref<ITargetEtcChain> entry;
  if (rc == E_OK) rc = CreateAndQuery(&Create<TargetEtcChain>, IID_TARGET_ETC_CHAIN, entry.out_void());
  if (rc == E_OK) rc = entry->SetTarget(token.get());
  if (rc != E_OK) return rc;
  return index == nullptr ? info->AddCert(entry.get()) : info->InsertCert(entry.get(), *index);
}

uint32_t QVX_CALL DVCSResponseDocument::AddCertStatus(int32_t status, uint32_t failInfo) {
  return InsertStatusEntry(nullptr, status, failInfo);
}

uint32_t QVX_CALL DVCSResponseDocument::InsertCertStatus(int32_t index, int32_t status, uint32_t failInfo) {
  return InsertStatusEntry(&index, status, failInfo);
}

uint32_t QVX_CALL DVCSResponseDocument::RemoveCert(int32_t index) {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->RemoveCert(index);
}

// With the list empty, the optional certs component is left out of the encoding altogether.
uint32_t QVX_CALL DVCSResponseDocument::RemoveAllCerts() {
  DVCSCertInfo* info = nullptr;
  uint32_t rc = SelectedCertInfo(&info);
  return rc != E_OK ? rc : info->RemoveAllCerts();
}

}  // namespace qvx

// The validation-service messages as a host builds and reads them.
//
// DVCSRequestDocument is a DVCSRequest that starts with request information of its own
// (service vsd, ExtensionDocument items); its message, time and extension operations read the
// request information the request holds, whichever element that is, so the document and its
// IDVCSRequest never disagree.
//
// DVCSResponseDocument is a DVCSResponse whose operations from GetDigest on work on the selected
// certificate information. It can link a request document: GetRequest hands one out carrying
// the certificate information's request information, SetRequest makes the two share it.
#ifndef QVX_STATUS_DVCS_DOCUMENTS_H
#define QVX_STATUS_DVCS_DOCUMENTS_H

#include "documents/extension_shortcuts.h"
#include "quorvex/status.h"
#include "status/dvcs.h"
#include "status/status_support.h"

namespace qvx {

// The digest algorithm of message imprints: GOST 34.311-95.
constexpr const char kImprintDigestOid[] = "1.2.804.2.1.1.1.1.2.1";

class DVCSRequestDocument
    : public DVCSRequestBase<DVCSRequestDocument,
                             Interfaces<E_NO_INTERFACE, Answer<IDVCSRequestDocument, IID_DVCS_REQUEST_DOCUMENT>,
                                        Answer<IDVCSRequest, IID_DVCS_REQUEST>>> {
 public:
  DVCSRequestDocument();

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetMessage(Blob* blob) override;
  uint32_t QVX_CALL SetMessage(const Blob* blob) override;
  uint32_t QVX_CALL GetRequestTime(Time* out) override;
  uint32_t QVX_CALL SetRequestTime(const Time* time) override;
  QVX_STATUS_DOCUMENT_EXTENSION_SLOTS

  uint32_t ExtensionList(CollectionCodec** out) {
    DVCSRequestInformation* information = nullptr;
    uint32_t rc = RequestInformation(&information);
    if (rc == E_OK) *out = &information->extensions();
    return rc;
  }
};

class DVCSResponseDocument
    : public DVCSResponseBase<DVCSResponseDocument,
                              Interfaces<E_NO_INTERFACE, Answer<IDVCSResponseDocument, IID_DVCS_RESPONSE_DOCUMENT>,
                                         Answer<IDVCSResponse, IID_DVCS_RESPONSE>>> {
 public:
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetErrorStatus(int32_t* outStatus, uint32_t* outFailInfo) override;
  uint32_t QVX_CALL SetErrorStatus(int32_t status, uint32_t failInfo) override;
  uint32_t QVX_CALL SelectCertInfo() override;
  uint32_t QVX_CALL GetRequest(IDVCSRequestDocument** out) override;
  uint32_t QVX_CALL SetRequest(IUnknown* requestDocument) override;
  uint32_t QVX_CALL GetDigest(uint8_t* out) override;
  uint32_t QVX_CALL SetDigest(const uint8_t* digest) override;
  uint32_t QVX_CALL GetSerialNumber(uint8_t* out) override;
  uint32_t QVX_CALL SetSerialNumber(const uint8_t* serial) override;
  uint32_t QVX_CALL GetResponseTime(Time* out) override;
  uint32_t QVX_CALL SetResponseTime(const Time* time) override;
  uint32_t QVX_CALL GetStatus(int32_t* outStatus, uint32_t* outFailInfo) override;
  uint32_t QVX_CALL SetStatus(int32_t status, uint32_t failInfo) override;
  uint32_t QVX_CALL GetCertCount(int32_t* out) override;
  uint32_t QVX_CALL GetCertStatus(int32_t index, int32_t* outStatus, uint32_t* outFailInfo) override;
  uint32_t QVX_CALL AddCertStatus(int32_t status, uint32_t failInfo) override;
  uint32_t QVX_CALL InsertCertStatus(int32_t index, int32_t status, uint32_t failInfo) override;
  uint32_t QVX_CALL RemoveCert(int32_t index) override;
  uint32_t QVX_CALL RemoveAllCerts() override;
  QVX_STATUS_DOCUMENT_EXTENSION_SLOTS

  uint32_t ExtensionList(CollectionCodec** out) {
    DVCSCertInfo* info = nullptr;
    uint32_t rc = SelectedCertInfo(&info);
    if (rc == E_OK) *out = &info->extensions();
    return rc;
  }

 private:
  // A new entry holding status (with failInfo when status is not 0), inserted before *index
  // (null appends).
  uint32_t InsertStatusEntry(const int32_t* index, int32_t status, uint32_t failInfo);

  // The request document SetRequest linked (a DVCSRequestDocument), or none.
  Ref<IElement> linkedRequest_;
};

}  // namespace qvx

#endif

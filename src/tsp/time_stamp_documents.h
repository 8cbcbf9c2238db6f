// The time-stamp messages as a host builds and reads them.
//
// TimeStampRequestDocument is a request whose extensions are ExtensionDocument objects, with a
// shortcut for the national digest and a request signature: a signed certificate reference
// over the DER of the message imprint, carried as the value of extension
// EXT_SIGNED_CERTIFICATE_REFERENCE.
//
// TimeStampResponseDocument is a response that an authority fills in one call: the status, and
// for a granted status a token, a ContentInfo around a signed message whose content is the DER
// of a TSTInfo. The token's signer has the signed attributes contentType and messageDigest (in
// the form of RFC 5652), as CMS asks of content other than data.
#ifndef QVX_TSP_TIME_STAMP_DOCUMENTS_H
#define QVX_TSP_TIME_STAMP_DOCUMENTS_H

#include "documents/extension_shortcuts.h"
#include "quorvex/tsp.h"
#include "tsp/time_stamp.h"

namespace qvx {

class TimeStampRequestDocument;
using TimeStampRequestDocumentInterfaces = Interfaces<
    E_NO_INTERFACE,
    Answer<ExtensionInsertView<TimeStampRequestDocument, ITimeStampRequestDocument, IID_EXTENSION>,
           IID_TIME_STAMP_REQUEST_DOCUMENT, IID_TIME_STAMP_REQUEST_DOCUMENT_2>,
    Answer<ExtensionInsertView<TimeStampRequestDocument, ITimeStampReq>, IID_TIME_STAMP_REQ>>;

class TimeStampRequestDocument : public TimeStampReqBase<TimeStampRequestDocument, TimeStampRequestDocumentInterfaces> {
 public:
  using TimeStampReqBase::GetExtension;
  using TimeStampReqBase::GetExtensionByType;

  TimeStampRequestDocument() { extensions_.SetItemKind(&Create<ExtensionDocument>, 0); }

  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL GetHash(uint8_t* out) override;
  uint32_t QVX_CALL SetHash(const uint8_t* digest) override;
  uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) override {
    return shortcuts::ExtensionAt(extensions_, index, out);
  }
  uint32_t QVX_CALL GetExtensionById(uint32_t id, IExtensionDocument** out) override {
    return shortcuts::FindById(extensions_, id, out);
  }
  uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) override {
    return shortcuts::FindByOid(extensions_, oidText, out);
  }
  uint32_t QVX_CALL FindExtensionById(uint32_t id, int32_t* outIndex) override {
    return shortcuts::IndexById(extensions_, id, outIndex);
  }
  uint32_t QVX_CALL RemoveExtensionById(uint32_t id) override { return shortcuts::RemoveById(*this, id); }
  uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) override { return shortcuts::RemoveByOid(*this, oidText); }
  uint32_t QVX_CALL HasRequestSignature(int32_t* out) override;
  uint32_t QVX_CALL RemoveRequestSignature() override { return RemoveExtensionById(EXT_SIGNED_CERTIFICATE_REFERENCE); }
  uint32_t QVX_CALL SignRequest(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key,
                                const char16_t* signerName, const uint8_t* signerSerial) override;
  uint32_t QVX_CALL VerifyRequestSignature(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) override;
  uint32_t QVX_CALL GetRequestSigner(char16_t* nameOut, int32_t* nameLength, uint8_t* serialOut) override;
};

class TimeStampResponseDocument
    : public TimeStampRespBase<TimeStampResponseDocument,
                               Interfaces<E_NO_INTERFACE, Answer<ITimeStampResponseDocument, IID_TIME_STAMP_RESPONSE_DOCUMENT>,
                                          Answer<ITimeStampResp, IID_TIME_STAMP_RESP>>> {
 public:
  uint32_t QVX_CALL GetEncoded(Blob* blob) override { return x509::EncodeToBlob(element(), blob); }
  uint32_t QVX_CALL SetEncoded(const Blob* blob) override { return x509::DecodeFromBlob(element(), blob); }
  uint32_t QVX_CALL IssueToken(int32_t status, uint32_t failInfo, const char* policy, const uint8_t* digest,
                               const uint8_t* serialNumber, const Time* genTime, const uint8_t* nonce,
                               uint32_t nonceLength, const char16_t* signerIssuer, const uint8_t* signerSerial,
                               const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) override;
  uint32_t QVX_CALL GetTokenEncoded(Blob* blob) override;
};

}  // namespace qvx

#endif

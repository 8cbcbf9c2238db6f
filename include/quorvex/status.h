// Interfaces of the validation and status protocols, in slot order (slots 0-2 are IUnknown's):
// the data validation and certification service (RFC 3029) structures and its two documents,
// and the online certificate status protocol structures (RFC 6960). Blobs filled here are freed
// with IModule::FreeBlob.
//
// Element arguments (IUnknown*) take any interface of a value object; the operation first
// queries it for IID_ELEMENT and returns that query's code when it fails. OID texts are the
// dotted form: getters report the text length plus 2. Interfaces handed out carry a new
// reference. Index arguments outside 0..count-1 answer E_INVALID_ARG.
#ifndef QUORVEX_STATUS_H
#define QUORVEX_STATUS_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/status_info.h"
#include "quorvex/types.h"
#include "quorvex/universal.h"
#include "quorvex/x509.h"

namespace qvx {

// Service types of IDVCSRequestInformation::SetService (RFC 3029); any value is stored.
enum : int32_t { DVCS_SERVICE_CPD = 1, DVCS_SERVICE_VSD = 2, DVCS_SERVICE_VPKC = 3, DVCS_SERVICE_CCPD = 4 };

struct IDVCSRequestInformation;
struct IDVCSData;
struct IDigestInfo;
struct IDVCSCertInfo;
struct IDVCSErrorNotice;
struct ITargetEtcChain;
struct ICertEtcToken;

// IID_DVCS_REQUEST: DVCSRequest ::= SEQUENCE { requestInformation DVCSRequestInformation,
// data DVCSData, transactionIdentifier GeneralName OPTIONAL }. The request information and the
// transaction identifier are the elements set or decoded: never made on a read (E_ABSENT), and a
// request without request information does not encode (E_ABSENT).
struct IDVCSRequest : IUnknown {
  virtual uint32_t QVX_CALL GetRequestInformation(IDVCSRequestInformation** out) = 0;
  // Holds the element itself (shared); only a DVCSRequestInformation is taken (E_INVALID_ARG).
  virtual uint32_t QVX_CALL SetRequestInformation(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL GetData(IDVCSData** out) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetTransactionIdentifier(IGeneralName** out) = 0;
  // Holds a GeneralName (shared) and marks it present; other elements: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetTransactionIdentifier(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL RemoveTransactionIdentifier() = 0;
};

// IID_DVCS_REQUEST_INFORMATION: SEQUENCE { service ENUMERATED, requestTime GeneralizedTime
// OPTIONAL, extensions [4] IMPLICIT Extensions OPTIONAL }. The extensions are written when the
// list holds one; their items are ExtensionDocument objects unless SetExtensionItemType says
// otherwise. Input with a version, nonce, requester, policy, dvcs or data locations does not
// decode.
struct IDVCSRequestInformation : IUnknown {
  virtual uint32_t QVX_CALL GetService(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetService(int32_t service) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetRequestTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetRequestTime(const Time* time) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  // The first extension whose extnID text equals oidText; none: E_NOT_FOUND.
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  // Items of the list's item type only (E_INVALID_ARG).
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // The creator of the list's items, with tag word 0.
  virtual uint32_t QVX_CALL SetExtensionItemType(CreatorFn creator) = 0;
};

// IID_DVCS_DATA: the data CHOICE with its one alternative, message OCTET STRING.
struct IDVCSData : IUnknown {
  // Always 1 (message).
  virtual uint32_t QVX_CALL GetKind(int32_t* out) = 0;
  // No selection: E_ABSENT.
  virtual uint32_t QVX_CALL GetMessage(IOctetString** out) = 0;
  // An OCTET STRING with tag word 0 (E_INVALID_ARG otherwise).
  virtual uint32_t QVX_CALL SetMessage(IUnknown* element) = 0;
};

// IID_DIGEST_INFO: SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }.
struct IDigestInfo : IUnknown {
  // Made on first use.
  virtual uint32_t QVX_CALL GetDigestAlgorithm(IAlgorithmIdentifier** out) = 0;
  // Holds the identifier itself (shared); other elements: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetDigestAlgorithm(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL GetDigest(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetDigest(const uint8_t* data, uint32_t length) = 0;
};

// IID_DVCS_RESPONSE: DVCSResponse ::= CHOICE { dvCertInfo DVCSCertInfo, dvErrorNote [0]
// DVCSErrorNotice }.
struct IDVCSResponse : IUnknown {
  // No selection: E_ABSENT; else 1 for the error notice, 0 for the certificate information.
  virtual uint32_t QVX_CALL IsErrorNotice(int32_t* out) = 0;
  // No selection: E_ABSENT; the error notice selected: E_NO_INTERFACE.
  virtual uint32_t QVX_CALL GetCertInfo(IDVCSCertInfo** out) = 0;
  // A DVCSCertInfo with tag word 0 (E_INVALID_ARG otherwise).
  virtual uint32_t QVX_CALL SetCertInfo(IUnknown* element) = 0;
  // No selection: E_ABSENT; the certificate information selected: E_NO_INTERFACE.
  virtual uint32_t QVX_CALL GetErrorNotice(IDVCSErrorNotice** out) = 0;
  // A DVCSErrorNotice, whose tag word becomes [0] IMPLICIT (0x80), then selected; other
  // elements: E_INVALID_ARG and unchanged.
  virtual uint32_t QVX_CALL SetErrorNotice(IUnknown* element) = 0;
};

// IID_DVCS_CERT_INFO: SEQUENCE { dvReqInfo DVCSRequestInformation, messageImprint DigestInfo,
// serialNumber INTEGER, responseTime GeneralizedTime, dvStatus [0] IMPLICIT PKIStatusInfo,
// certs [3] IMPLICIT SEQUENCE OF TargetEtcChain OPTIONAL, extensions Extensions OPTIONAL }.
// The request information and the imprint are the elements set or decoded (E_ABSENT before).
// The certs and the extensions are written when they hold an item; extensions are
// ExtensionDocument objects.
struct IDVCSCertInfo : IUnknown {
  virtual uint32_t QVX_CALL GetRequestInformation(IDVCSRequestInformation** out) = 0;
  virtual uint32_t QVX_CALL SetRequestInformation(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL GetMessageImprint(IDigestInfo** out) = 0;
  virtual uint32_t QVX_CALL SetMessageImprint(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetResponseTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetResponseTime(const Time* time) = 0;
  // dvStatus.
  virtual uint32_t QVX_CALL GetStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetStatus(int32_t status) = 0;
  virtual uint32_t QVX_CALL GetFailInfo(uint32_t* out) = 0;
  virtual uint32_t QVX_CALL SetFailInfo(uint32_t value) = 0;
  virtual uint32_t QVX_CALL RemoveFailInfo() = 0;
  // No certs: 0, and GetCert answers E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetCertCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCert(int32_t index, ITargetEtcChain** out) = 0;
  virtual uint32_t QVX_CALL AddCert(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL InsertCert(IUnknown* element, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveCert(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllCerts() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_DVCS_ERROR_NOTICE: SEQUENCE { transactionStatus PKIStatusInfo, transactionIdentifier
// GeneralName OPTIONAL }.
struct IDVCSErrorNotice : IUnknown {
  virtual uint32_t QVX_CALL GetStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetStatus(int32_t status) = 0;
  virtual uint32_t QVX_CALL GetFailInfo(uint32_t* out) = 0;
  virtual uint32_t QVX_CALL SetFailInfo(uint32_t value) = 0;
  virtual uint32_t QVX_CALL RemoveFailInfo() = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetTransactionIdentifier(IGeneralName** out) = 0;
  virtual uint32_t QVX_CALL SetTransactionIdentifier(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL RemoveTransactionIdentifier() = 0;
};

// IID_TARGET_ETC_CHAIN: SEQUENCE { target CertEtcToken }.
struct ITargetEtcChain : IUnknown {
  // Never set nor decoded: E_ABSENT.
  virtual uint32_t QVX_CALL GetTarget(ICertEtcToken** out) = 0;
  // A CertEtcToken (shared); other elements: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetTarget(IUnknown* element) = 0;
};

// IID_CERT_ETC_TOKEN: the CHOICE with its one alternative, pkistatus [2] IMPLICIT PKIStatusInfo.
struct ICertEtcToken : IUnknown {
  // No selection: E_ABSENT. outFailInfo (optional) gets the failure flags, 0 when absent.
  virtual uint32_t QVX_CALL GetStatus(int32_t* outStatus, uint32_t* outFailInfo) = 0;
  // A new status, with failInfo when hasFailInfo is not 0, selected.
  virtual uint32_t QVX_CALL SetStatus(int32_t status, int32_t hasFailInfo, uint32_t failInfo) = 0;
};

// IID_DVCS_REQUEST_DOCUMENT, DVCSRequestDocument, key 0x132e: a request whose new request
// information asks for service vsd (2) and holds ExtensionDocument items. IID_DVCS_REQUEST gives
// the embedded IDVCSRequest; the document's operations read the request information that request
// holds, whichever element it is.
struct IDVCSRequestDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // Octets after the first complete encoding are left alone.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // No message: E_ABSENT.
  virtual uint32_t QVX_CALL GetMessage(Blob* blob) = 0;
  // An empty blob changes nothing.
  virtual uint32_t QVX_CALL SetMessage(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetRequestTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetRequestTime(const Time* time) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  // Ids outside the extension registry answer E_INVALID_ARG; no match E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetExtensionById(uint32_t extensionId, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t extensionId, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  // The extension must answer IID_EXTENSION (that query's code otherwise) and be of the list's
  // item type.
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t extensionId) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_DVCS_RESPONSE_DOCUMENT, DVCSResponseDocument, key 0x132f: a response, nothing selected at
// first. IID_DVCS_RESPONSE gives the embedded IDVCSResponse. From GetDigest on, every operation
// works on the selected certificate information: nothing selected answers E_ABSENT, the error
// notice selected E_NO_INTERFACE. Digests are 32 octets, serial numbers 20 octets (big-endian
// two's complement); outFailInfo arguments are optional and get 0 when there are no flags.
struct IDVCSResponseDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL IsErrorNotice(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetErrorStatus(int32_t* outStatus, uint32_t* outFailInfo) = 0;
  // A new error notice, with failInfo only when status is not 0, selected.
  virtual uint32_t QVX_CALL SetErrorStatus(int32_t status, uint32_t failInfo) = 0;
  // A new empty certificate information, selected.
  virtual uint32_t QVX_CALL SelectCertInfo() = 0;
  // A request document carrying the certificate information's request information: the one
  // linked by SetRequest, or a new one.
  virtual uint32_t QVX_CALL GetRequest(IDVCSRequestDocument** out) = 0;
  // Links the request document and makes its request information the certificate
  // information's (shared).
  virtual uint32_t QVX_CALL SetRequest(IUnknown* requestDocument) = 0;
  // A digest of other than 32 octets: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetDigest(uint8_t* out) = 0;
  // A new imprint with the GOST 34.311-95 algorithm (1.2.804.2.1.1.1.1.2.1) and the 32 octets.
  virtual uint32_t QVX_CALL SetDigest(const uint8_t* digest) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* serial) = 0;
  virtual uint32_t QVX_CALL GetResponseTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetResponseTime(const Time* time) = 0;
  virtual uint32_t QVX_CALL GetStatus(int32_t* outStatus, uint32_t* outFailInfo) = 0;
  // failInfo is kept only when status is not 0; status 0 removes the flags.
  virtual uint32_t QVX_CALL SetStatus(int32_t status, uint32_t failInfo) = 0;
  virtual uint32_t QVX_CALL GetCertCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertStatus(int32_t index, int32_t* outStatus, uint32_t* outFailInfo) = 0;
  // A certs entry whose token holds the status, with failInfo when status is not 0.
  virtual uint32_t QVX_CALL AddCertStatus(int32_t status, uint32_t failInfo) = 0;
  virtual uint32_t QVX_CALL InsertCertStatus(int32_t index, int32_t status, uint32_t failInfo) = 0;
  virtual uint32_t QVX_CALL RemoveCert(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllCerts() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionById(uint32_t extensionId, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t extensionId, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t extensionId) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_SINGLE_REQUEST: Request ::= SEQUENCE { reqCert CertID, singleRequestExtensions [0]
// EXPLICIT Extensions OPTIONAL }, CertID ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier,
// issuerNameHash OCTET STRING, issuerKeyHash OCTET STRING, serialNumber INTEGER }, the
// certificate identifier's fields flattened into the request. The extensions are written when
// the list holds one.
struct ISingleRequest : IUnknown {
  // Made on first use.
  virtual uint32_t QVX_CALL GetHashAlgorithm(IAlgorithmIdentifier** out) = 0;
  // Holds the identifier itself (shared); other elements: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetHashAlgorithm(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL GetIssuerNameHash(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuerNameHash(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetIssuerKeyHash(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuerKeyHash(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
};

// IID_OCSP_REQUEST: OCSPRequest ::= SEQUENCE { tbsRequest SEQUENCE { requestList SEQUENCE OF
// Request, requestExtensions [2] EXPLICIT Extensions OPTIONAL }, optionalSignature [0] EXPLICIT
// SEQUENCE { signatureAlgorithm AlgorithmIdentifier, signature BIT STRING, certs [0] EXPLICIT
// SEQUENCE OF Certificate OPTIONAL } OPTIONAL }. There is no version and no requestorName.
//
// The extensions and the certificates are written when they hold an item. The signature is
// present once its algorithm or value is set, or when it was read; certificates need it, so a
// request that carries certificates and no signature algorithm does not encode (E_ABSENT). The
// certificates are read [0] EXPLICIT (RFC 6960) or untagged and written back as read; a new
// request writes them [0] EXPLICIT. The signature value is an OCTET STRING carried inside the
// BIT STRING (national signatures), or plain bits as read.
struct IOCSPRequest : IUnknown {
  virtual uint32_t QVX_CALL GetRequestCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRequest(int32_t index, ISingleRequest** out) = 0;
  // Items of the list's item type only (E_INVALID_ARG).
  virtual uint32_t QVX_CALL AddRequest(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL InsertRequest(IUnknown* element, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveRequest(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllRequests() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtension** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtension** out) = 0;
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  virtual uint32_t QVX_CALL GetCertificateCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertificate(int32_t index, ICertificate** out) = 0;
  virtual uint32_t QVX_CALL AddCertificate(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL InsertCertificate(IUnknown* element, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveCertificate(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllCertificates() = 0;
  // The DER of tbsRequest: the octets a signature covers (two-pass).
  virtual uint32_t QVX_CALL EncodeTbsRequest(uint8_t* out, uint32_t* outLength) = 0;
  // No signature: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  // Holds the identifier itself (shared) and makes the signature present.
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* element) = 0;
  // No signature: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  // Makes the signature present.
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) = 0;
  // 1 when the request carries a signature, else 0.
  virtual uint32_t QVX_CALL HasSignature(int32_t* out) = 0;
  // The request is written without optionalSignature (its certificates then cannot be written).
  virtual uint32_t QVX_CALL RemoveSignature() = 0;
};

// IID_OCSP_RESPONSE: OCSPResponse ::= SEQUENCE { responseStatus ENUMERATED, responseBytes [0]
// EXPLICIT SEQUENCE { responseType OBJECT IDENTIFIER, response OCTET STRING } OPTIONAL }.
// A responder that refuses (malformedRequest 1, internalError 2, tryLater 3, sigRequired 5,
// unauthorized 6) sends the status alone: such a response reads and writes back without
// responseBytes, and the response getters answer E_NOT_FOUND.
struct IOCSPResponse : IUnknown {
  virtual uint32_t QVX_CALL GetResponseStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetResponseStatus(int32_t status) = 0;
  // No responseBytes: E_NOT_FOUND (as GetResponseAs).
  virtual uint32_t QVX_CALL GetResponseType(char* out, uint32_t* outLength) = 0;
  // Makes responseBytes present.
  virtual uint32_t QVX_CALL SetResponseType(const char* text) = 0;
  // The response octets decoded, all of them, as a new element of creator's class with tag
  // word 0, handed out as iid.
  virtual uint32_t QVX_CALL GetResponseAs(CreatorFn creator, uint32_t iid, void** out) = 0;
  // The element's encoding becomes the response octets; makes responseBytes present.
  virtual uint32_t QVX_CALL SetResponseFrom(IUnknown* element) = 0;
  // 1 when the response carries responseBytes, else 0.
  virtual uint32_t QVX_CALL HasResponseBytes(int32_t* out) = 0;
  // The response is written with its status alone.
  virtual uint32_t QVX_CALL RemoveResponseBytes() = 0;
};

// The certificate-status exchange of the national profile: a request about one certificate and
// a response whose octets carry a signed basic response of type "1.3.6.1.4.1.99999.1.1.7.1".
// Both sign with DSTU 4145 through the host (GOST 34.311-95 digests); verification accepts
// "1.2.804.2.1.1.1.1.3.1.1" and "1.2.804.2.1.1.1.1.3.1.2" only (E_BAD_VALUE otherwise, before the
// key or host is asked). Digests are 32 octets, serial numbers 20 octets (big-endian two's
// complement). Extensions are ExtensionDocument objects; ids outside the extension registry
// answer E_INVALID_ARG. The shortcuts reach EXT_CERTIFICATE_REFERENCE (a CertificateReference)
// and EXT_TIME (a TimeExtensionValue, written non-critical).
struct ICertificateDocument;
struct ICertificateReference;
struct ISigningKey;

// IID_STATUS_REQUEST_DOCUMENT and IID_STATUS_REQUEST_DOCUMENT_2, StatusRequestDocument, key
// 0x131a: an OCSP request (IOCSPRequest's shape; that interface is not answered) that starts
// with one single request whose hash algorithm is GOST 34.311-95. The hash and serial slots
// need exactly one single request (E_BAD_VALUE otherwise).
struct IStatusRequestDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Signs the DER of tbsRequest; the algorithm and the signature change together, and only when
  // the host has signed.
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  // flag is ignored. No signature: E_NOT_FOUND.
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) = 0;
  // A hash of other than 32 octets: E_BAD_VALUE, nothing written.
  virtual uint32_t QVX_CALL GetIssuerNameHash(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetIssuerNameHash(const uint8_t* in) = 0;
  virtual uint32_t QVX_CALL GetIssuerKeyHash(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetIssuerKeyHash(const uint8_t* in) = 0;
  // A serial number that does not fit 20 octets: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionById(uint32_t extensionId, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t extensionId, int32_t* outIndex) = 0;
  // The first extension whose extnID text equals oidText; none: E_NOT_FOUND.
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  // The extension must answer IID_EXTENSION (that query's code otherwise) and be an
  // ExtensionDocument (E_INVALID_ARG).
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t extensionId) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  // Absent: E_NOT_FOUND; more than one: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetCertificateReference(ICertificateReference** out) = 0;
  // The first such extension, or a new one appended; its critical flag is left as it is.
  virtual uint32_t QVX_CALL SetCertificateReference(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCertificateReference() = 0;
  // The private algorithm "1.3.6.1.4.1.99999.1.1.1.4" and an empty signature (03 03 00 04 00).
  virtual uint32_t QVX_CALL MarkUnsigned() = 0;
  virtual uint32_t QVX_CALL HasTimeExtension(int32_t* out) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetTimeExtension(Time* out) = 0;
  virtual uint32_t QVX_CALL SetTimeExtension(const Time* time) = 0;
  virtual uint32_t QVX_CALL RemoveTimeExtension() = 0;
};

// IID_BASIC_STATUS_RESPONSE, BasicStatusResponse: SEQUENCE { tbs SEQUENCE { certStatus
// ENUMERATED, certificate Certificate OPTIONAL, revocation [0] EXPLICIT SEQUENCE {
// revocationTime GeneralizedTime, revocationReason CRLReason } OPTIONAL, extensions [1]
// EXPLICIT Extensions OPTIONAL }, signatureAlgorithm AlgorithmIdentifier, signature BIT STRING }.
// The extensions are written exactly when the list holds one. A basic response never signed
// nor read has no signature algorithm and does not encode (E_ABSENT).
struct IBasicStatusResponse : IUnknown {
  virtual uint32_t QVX_CALL GetCertStatus(int32_t* out) = 0;
  // Any value is stored.
  virtual uint32_t QVX_CALL SetCertStatus(int32_t status) = 0;
  virtual uint32_t QVX_CALL HasCertificate(int32_t* out) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetCertificate(ICertificateDocument** out) = 0;
  // Holds the certificate document itself (shared); other objects: E_INVALID_ARG, unchanged.
  virtual uint32_t QVX_CALL SetCertificate(IUnknown* certificate) = 0;
  virtual uint32_t QVX_CALL RemoveCertificate() = 0;
  virtual uint32_t QVX_CALL HasRevocation(int32_t* out) = 0;
  // Absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetRevocation(Time* outTime, int32_t* outReason) = 0;
  // A refused time leaves the revocation as it was.
  virtual uint32_t QVX_CALL SetRevocation(const Time* time, int32_t reason) = 0;
  virtual uint32_t QVX_CALL RemoveRevocation() = 0;
  virtual uint32_t QVX_CALL GetExtensionCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetExtension(int32_t index, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionById(uint32_t extensionId, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL GetExtensionByType(const char* oidText, IExtensionDocument** out) = 0;
  virtual uint32_t QVX_CALL FindExtensionById(uint32_t extensionId, int32_t* outIndex) = 0;
  // The first extension whose extnID text equals oidText, registered or not; none: E_NOT_FOUND.
  virtual uint32_t QVX_CALL FindExtension(const char* oidText, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddExtension(IUnknown* extension) = 0;
  virtual uint32_t QVX_CALL InsertExtension(IUnknown* extension, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtension(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionById(uint32_t extensionId) = 0;
  virtual uint32_t QVX_CALL RemoveExtensionByType(const char* oidText) = 0;
  virtual uint32_t QVX_CALL RemoveAllExtensions() = 0;
  virtual uint32_t QVX_CALL GetCertificateReference(ICertificateReference** out) = 0;
  virtual uint32_t QVX_CALL SetCertificateReference(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCertificateReference() = 0;
  virtual uint32_t QVX_CALL HasTimeExtension(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTimeExtension(Time* out) = 0;
  virtual uint32_t QVX_CALL SetTimeExtension(const Time* time) = 0;
  virtual uint32_t QVX_CALL RemoveTimeExtension() = 0;
  // The DER of tbs: the octets the signature covers (two-pass).
  virtual uint32_t QVX_CALL EncodeTbs(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  // Holds the identifier itself (shared); other elements: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t bitCount) = 0;
};

// IID_STATUS_RESPONSE_DOCUMENT and IID_STATUS_RESPONSE_DOCUMENT_2, StatusResponseDocument, key
// 0x131b: an OCSP response (IOCSPResponse's shape; that interface is not answered) with its
// basic response decoded from the response octets. A new document has no basic response: every
// operation but GetResponseStatus and Init answers E_ABSENT until Init or a SetEncoded; a
// failed SetEncoded leaves none.
struct IStatusResponseDocument : IUnknown {
  // The basic response becomes the response octets, then the whole response is written.
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // A response without response octets, or octets that are no basic response, answer that
  // code. The response type is not compared.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  // Signs the DER of the basic response's tbs; algorithm and signature change together.
  virtual uint32_t QVX_CALL Sign(const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL Verify(const uint8_t* publicRecord, int32_t flag, ISigningKey* key) = 0;
  // The status and type, a basic response when there is none, its status, the certificate when
  // not null, the revocation when revocationTime is not null; the first failure is returned.
  virtual uint32_t QVX_CALL Init(int32_t responseStatus, int32_t certStatus, IUnknown* certificate,
                                 const Time* revocationTime, int32_t revocationReason) = 0;
  virtual uint32_t QVX_CALL GetResponseStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertStatus(int32_t* out) = 0;
  virtual uint32_t QVX_CALL HasCertificate(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertificate(ICertificateDocument** out) = 0;
  virtual uint32_t QVX_CALL HasRevocation(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetRevocation(Time* outTime, int32_t* outReason) = 0;
  virtual uint32_t QVX_CALL GetCertificateReference(ICertificateReference** out) = 0;
  virtual uint32_t QVX_CALL SetCertificateReference(IUnknown* value) = 0;
  virtual uint32_t QVX_CALL RemoveCertificateReference() = 0;
  virtual uint32_t QVX_CALL HasTimeExtension(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetTimeExtension(Time* out) = 0;
  virtual uint32_t QVX_CALL SetTimeExtension(const Time* time) = 0;
  virtual uint32_t QVX_CALL RemoveTimeExtension() = 0;
};

}  // namespace qvx

#endif

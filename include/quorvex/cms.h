// Interfaces of CMS signed data, in slot order (slots 0-2 are IUnknown's): the content wrapper,
// signer identities, signers, signed data, and the signed-message document with its signers.
// Blobs filled here are freed with IModule::FreeBlob.
//
// Element arguments (IUnknown*) take any interface of a value object; the operation first
// queries it for IID_ELEMENT and returns that query's code when it fails. OID texts are the
// dotted form: getters report the text length plus 2. Signers are named by their issuer as
// UTF-16 name text and a serial number of exactly 20 octets, big-endian two's complement.
#ifndef QUORVEX_CMS_H
#define QUORVEX_CMS_H

#include <stdint.h>

#include "quorvex/documents.h"
#include "quorvex/element.h"
#include "quorvex/host.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"
#include "quorvex/x509.h"

namespace qvx {

// The signer interface of the attribute form, answered by every signer (SignerInfo and
// MessageSigner) beside its own interfaces.
enum : uint32_t { IID_SIGNER_ATTRIBUTE_FORM = 0x050d };

// How a signer writes its attribute sets signedAttrs [0] and unsignedAttrs [1].
enum : int32_t {
  // [n] EXPLICIT around a complete SET (A0 len 31 len ...): what this library writes by default;
  // the signed attributes are digested in that encoding, A0 header included.
  ATTRIBUTE_FORM_EXPLICIT = 0,
  // [n] IMPLICIT SET OF (A0 len 30 ...), the form of RFC 5652; the signed attributes are
  // digested as a SET OF, with 31 in place of A0.
  ATTRIBUTE_FORM_IMPLICIT = 1,
};

// IID_SIGNER_ATTRIBUTE_FORM. A decoded signer keeps the form each of its sets was read in and
// writes it back so; a set the input did not hold takes the form of the other one. A new signer
// uses the explicit form until told otherwise.
struct ISignerAttributeForm : IUnknown {
  // The form of the signed attributes, which decides what the signature covers.
  virtual uint32_t QVX_CALL GetAttributeForm(int32_t* out) = 0;
  // Both sets from now on; values other than the two forms: E_INVALID_ARG.
  virtual uint32_t QVX_CALL SetAttributeForm(int32_t form) = 0;
};

// IID_CONTENT_INFO: ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER, content [0] EXPLICIT ANY }.
// The content is mandatory: a decode without it is E_BAD_VALUE, an encode before it is set E_ABSENT.
struct IContentInfo : IUnknown {
  virtual uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentType(const char* text) = 0;
  virtual uint32_t QVX_CALL GetContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetContentInto(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL SetContentFrom(IUnknown* element) = 0;
};

// IID_CONTENT_INFO_DOCUMENT, ContentInfoDocument, key 0x130f: a ContentInfo read and written
// whole (the value class of the time-stamp-token attribute). IID_CONTENT_INFO gives the
// embedded IContentInfo.
struct IContentInfoDocument : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  // Octets after the first complete encoding are ignored.
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentType(const char* text) = 0;
  // The content decoded into a new object of factory key `key`, handed out as iid
  // (KEY_SIGNED_MESSAGE and IID_SIGNED_MESSAGE read a signed message out of its wrapper).
  virtual uint32_t QVX_CALL GetContentAs(uint32_t key, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL SetContentFrom(IUnknown* element) = 0;
};

// IID_ISSUER_AND_SERIAL_NUMBER: IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }.
struct IIssuerAndSerialNumber : IUnknown {
  // outLength counts the UTF-16 units to provide, terminator included (out null measures).
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  // The octets sign-extended to width (out null measures); a longer value: E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out, uint32_t* outLength, uint32_t width) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* data, uint32_t length) = 0;
};

// IID_SIGNER_INFO: SignerInfo ::= SEQUENCE { version INTEGER (1), sid IssuerAndSerialNumber,
// digestAlgorithm AlgorithmIdentifier, signedAttrs [0] OPTIONAL, signatureAlgorithm
// AlgorithmIdentifier, signature OCTET STRING, unsignedAttrs [1] OPTIONAL }. An attribute set is
// written when it holds an attribute; ISignerAttributeForm tells its form.
struct ISignerInfo : IUnknown {
  // The identity held by this signer itself: changes through it change the signer, and the
  // reference keeps the signer alive.
  virtual uint32_t QVX_CALL GetSignerId(IIssuerAndSerialNumber** out) = 0;
  // A new signer's first call makes an empty identifier.
  virtual uint32_t QVX_CALL GetDigestAlgorithm(IAlgorithmIdentifier** out) = 0;
  // The identifier is shared, not copied; it must be an AlgorithmIdentifier (E_INVALID_ARG).
  virtual uint32_t QVX_CALL SetDigestAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignedAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignedAttribute(int32_t index, IAttribute** out) = 0;
  // The match numbered occurrence (from 0) in index order; fewer matches: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetSignedAttributeByType(const char* typeText, int32_t occurrence, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL CountSignedAttributesOfType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindSignedAttribute(const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  // An attribute of the signer's attribute class (E_INVALID_ARG otherwise).
  virtual uint32_t QVX_CALL AddSignedAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveSignedAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllSignedAttributes() = 0;
  // The signedAttrs component with its [0] header, in the signer's form, also when empty
  // (two-pass: out null measures).
  virtual uint32_t QVX_CALL EncodeSignedAttributes(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttribute(int32_t index, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttributeByType(const char* typeText, int32_t occurrence, IAttribute** out) = 0;
  virtual uint32_t QVX_CALL CountUnsignedAttributesOfType(const char* typeText, int32_t* outCount) = 0;
  virtual uint32_t QVX_CALL FindUnsignedAttribute(const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddUnsignedAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveUnsignedAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllUnsignedAttributes() = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  // Two-pass: out null measures.
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t length) = 0;
};

// IID_SIGNED_DATA: SignedData ::= SEQUENCE { version INTEGER (3), digestAlgorithms SET OF
// AlgorithmIdentifier, encapContentInfo SEQUENCE { eContentType OBJECT IDENTIFIER, eContent [0]
// EXPLICIT OCTET STRING OPTIONAL }, certificates [0] IMPLICIT SET OF Certificate OPTIONAL, crls [1]
// IMPLICIT SET OF CertificateList OPTIONAL, signerInfos SET OF SignerInfo }. Certificates are
// written when there is one; revocation lists as a decode found them. Version, digest
// algorithms and lists are not reachable here: they are read and written back.
struct ISignedData : IUnknown {
  virtual uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentType(const char* text) = 0;
  virtual uint32_t QVX_CALL IsContentPresent(int32_t* out) = 0;
  // The octets held, also after RemoveContent (two-pass).
  virtual uint32_t QVX_CALL GetContent(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL GetContentAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) = 0;
  virtual uint32_t QVX_CALL GetContentInto(IUnknown* element) = 0;
  virtual uint32_t QVX_CALL SetContent(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL SetContentFrom(IUnknown* element) = 0;
  // A detached signature: the octets stay but are not written.
  virtual uint32_t QVX_CALL RemoveContent() = 0;
  // The certificates held, including those added since the last encoding.
  virtual uint32_t QVX_CALL GetCertificateCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertificate(int32_t index, ICertificate** out) = 0;
  // An object of the certificate item class (E_INVALID_ARG otherwise).
  virtual uint32_t QVX_CALL AddCertificate(IUnknown* certificate) = 0;
  virtual uint32_t QVX_CALL RemoveCertificate(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllCertificates() = 0;
  virtual uint32_t QVX_CALL GetSignerCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSigner(int32_t index, ISignerInfo** out) = 0;
  // An object of the signer item class: SignerInfo here, MessageSigner in a SignedMessage.
  virtual uint32_t QVX_CALL AddSigner(IUnknown* signer) = 0;
  virtual uint32_t QVX_CALL RemoveSigner(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllSigners() = 0;
};

// IID_MESSAGE_SIGNER: a signer of a SignedMessage, a SignerInfo whose attributes are
// AttributeDocument objects. IID_SIGNER_INFO gives the embedded ISignerInfo.
struct IMessageSigner : IUnknown {
  // The issuer text (issuerLength counts units to provide, terminator included; issuerOut
  // null measures) and, when serialOut is given, the serial number as 20 octets.
  virtual uint32_t QVX_CALL GetSignerId(char16_t* issuerOut, int32_t* issuerLength, uint8_t* serialOut) = 0;
  virtual uint32_t QVX_CALL SetSignerId(const char16_t* issuer, const uint8_t* serial) = 0;
  virtual uint32_t QVX_CALL GetDigestAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetDigestAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignedAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignedAttribute(int32_t index, IAttributeDocument** out) = 0;
  // By registry attribute id: an id outside the attribute registry is E_INVALID_ARG.
  virtual uint32_t QVX_CALL GetSignedAttributeById(uint32_t attributeId, int32_t occurrence, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetSignedAttributeByType(const char* typeText, int32_t occurrence,
                                                     IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountSignedAttributesById(uint32_t attributeId, int32_t* out) = 0;
  virtual uint32_t QVX_CALL CountSignedAttributesOfType(const char* typeText, int32_t* out) = 0;
  virtual uint32_t QVX_CALL FindSignedAttributeById(uint32_t attributeId, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindSignedAttribute(const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  // An AttributeDocument: the query for IID_ATTRIBUTE comes first.
  virtual uint32_t QVX_CALL AddSignedAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveSignedAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllSignedAttributes() = 0;
  // The host digest (32 octets) of what a signature over the signed attributes covers.
  virtual uint32_t QVX_CALL DigestSignedAttributes(const uint8_t* hashParameters, uint8_t* outDigest) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttributeCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttribute(int32_t index, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttributeById(uint32_t attributeId, int32_t occurrence,
                                                     IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetUnsignedAttributeByType(const char* typeText, int32_t occurrence,
                                                       IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountUnsignedAttributesById(uint32_t attributeId, int32_t* out) = 0;
  virtual uint32_t QVX_CALL CountUnsignedAttributesOfType(const char* typeText, int32_t* out) = 0;
  virtual uint32_t QVX_CALL FindUnsignedAttributeById(uint32_t attributeId, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindUnsignedAttribute(const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddUnsignedAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveUnsignedAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllUnsignedAttributes() = 0;
  // The contentType and messageDigest signed attributes: get (E_NOT_FOUND when absent,
  // E_BAD_VALUE when the type occurs twice or its attribute holds other than one value), set
  // (the new value replaces the old only once it is made), remove.
  virtual uint32_t QVX_CALL GetContentTypeAttribute(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentTypeAttribute(const char* text) = 0;
  virtual uint32_t QVX_CALL RemoveContentTypeAttribute() = 0;
  virtual uint32_t QVX_CALL GetMessageDigestAttribute(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetMessageDigestAttribute(const uint8_t* data, uint32_t length) = 0;
  virtual uint32_t QVX_CALL RemoveMessageDigestAttribute() = 0;
  virtual uint32_t QVX_CALL GetSignatureAlgorithm(IAlgorithmIdentifier** out) = 0;
  virtual uint32_t QVX_CALL SetSignatureAlgorithm(IUnknown* algorithm) = 0;
  virtual uint32_t QVX_CALL GetSignature(uint8_t* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetSignature(const uint8_t* data, uint32_t length) = 0;
};

// IID_SIGNED_MESSAGE (and _2, _3), SignedMessage, key 0x1324: a SignedData whose certificates
// are CertificateDocument and whose signers are MessageSigner objects, signed and verified with
// the host. IID_SIGNED_DATA gives the embedded ISignedData. The encoding is the SignedData
// itself; a file of signed data is its ContentInfo (IContentInfoDocument, content type
// 1.2.840.113549.1.7.2).
//
// Signing writes the digest algorithm 1.2.804.2.1.1.1.1.2.1 and the signature algorithm the
// key's kind selects; verification accepts those texts only. A key of L bits signs with
// 2 * ceil(L / 8) octets; L outside 1..608 is E_INVALID_ARG. A signer is found by issuer text and
// 20-octet serial among all signers (none matches: E_INVALID_ARG).
//
// One stream is open at a time, signing (BeginSign) or verifying (BeginVerify); UpdateDigest
// feeds it and the matching finish ends it. Nothing open, or a finish of the other kind:
// E_UNKNOWN_TYPE. A Begin while a stream is open ends that one first, without a result. A
// signing that fails at any step, or is ended so, leaves no signer behind.
struct ISignedMessage : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetCertificateCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCertificate(int32_t index, ICertificateDocument** out) = 0;
  // A CertificateDocument: the query for IID_CERTIFICATE comes first.
  virtual uint32_t QVX_CALL AddCertificate(IUnknown* certificate) = 0;
  virtual uint32_t QVX_CALL RemoveCertificate(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllCertificates() = 0;
  virtual uint32_t QVX_CALL IsContentPresent(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetContentType(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetContentType(const char* text) = 0;
  // Content absent: E_NOT_FOUND.
  virtual uint32_t QVX_CALL GetContent(Blob* blob) = 0;
  virtual uint32_t QVX_CALL RemoveContent() = 0;
  // A new signer over the digest of the content (no signed attributes); detached 0 stores the
  // content. usePublicRecord 0 hands the host no public record.
  virtual uint32_t QVX_CALL Sign(const Blob* content, int32_t detached, const char* contentType, const char16_t* issuer,
                                 const uint8_t* serial, const uint8_t* publicRecord, int32_t usePublicRecord,
                                 ISigningKey* key) = 0;
  // A new signer whose content is fed through UpdateDigest and never stored. Signed
  // attributes added to it before FinishSign make the signature cover them, with the
  // contentType and messageDigest attributes set by FinishSign.
  virtual uint32_t QVX_CALL BeginSign(const char* contentType, const char16_t* issuer, const uint8_t* serial,
                                      const uint8_t* publicRecord, int32_t usePublicRecord, ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL UpdateDigest(const Blob* data) = 0;
  virtual uint32_t QVX_CALL FinishSign() = 0;
  // A signature longer than 152 octets: E_BAD_VALUE.
  virtual uint32_t QVX_CALL GetSignerSignature(const char16_t* issuer, const uint8_t* serial, uint8_t* out,
                                               uint32_t* outLength) = 0;
  // The signer's time-stamp token (unsigned attribute 1.2.840.113549.1.9.16.2.14) as the
  // encoding of its ContentInfo.
  virtual uint32_t QVX_CALL HasSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, Blob* blob) = 0;
  // The token must read as a ContentInfo; the old one stays until the new one is in place.
  virtual uint32_t QVX_CALL SetSignerTimeStamp(const char16_t* issuer, const uint8_t* serial, const Blob* token) = 0;
  // The signer's signed time reference (unsigned attribute 0x1111), its registered value.
  virtual uint32_t QVX_CALL HasSignerTimeReference(const char16_t* issuer, const uint8_t* serial, int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignerTimeReference(const char16_t* issuer, const uint8_t* serial, void** out) = 0;
  virtual uint32_t QVX_CALL SetSignerTimeReference(const char16_t* issuer, const uint8_t* serial, IUnknown* value) = 0;
  // content null: the message's own content (absent: E_BAD_VALUE). A signer with signed
  // attributes is checked through them: its contentType must be the content type, its
  // messageDigest the content's digest (E_BAD_VALUE otherwise), and the signature must cover
  // the attributes. flag is not used. A signature the host refuses: E_HOST_FAILED.
  virtual uint32_t QVX_CALL Verify(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                   int32_t flag, ISigningKey* key, const Blob* content) = 0;
  virtual uint32_t QVX_CALL BeginVerify(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                        int32_t flag, ISigningKey* key) = 0;
  // The same operation as UpdateDigest, in the slot of the verifying stream.
  virtual uint32_t QVX_CALL UpdateVerifyDigest(const Blob* data) = 0;
  virtual uint32_t QVX_CALL FinishVerify() = 0;
  virtual uint32_t QVX_CALL GetSignerCount(int32_t* out) = 0;
  // The identity of the signer at index (E_INVALID_ARG outside 0..count-1), as
  // IMessageSigner::GetSignerId.
  virtual uint32_t QVX_CALL GetSignerId(int32_t index, char16_t* issuerOut, int32_t* issuerLength,
                                        uint8_t* serialOut) = 0;
  // The signed attributes of the signer (issuer, serial), as IMessageSigner.
  virtual uint32_t QVX_CALL GetSignerSignedAttributeCount(const char16_t* issuer, const uint8_t* serial, int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignerSignedAttribute(const char16_t* issuer, const uint8_t* serial, int32_t index,
                                                     IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetSignerSignedAttributeById(const char16_t* issuer, const uint8_t* serial,
                                                         uint32_t attributeId, int32_t occurrence,
                                                         IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetSignerSignedAttributeByType(const char16_t* issuer, const uint8_t* serial,
                                                           const char* typeText, int32_t occurrence,
                                                           IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountSignerSignedAttributesById(const char16_t* issuer, const uint8_t* serial,
                                                            uint32_t attributeId, int32_t* out) = 0;
  virtual uint32_t QVX_CALL CountSignerSignedAttributesOfType(const char16_t* issuer, const uint8_t* serial,
                                                              const char* typeText, int32_t* out) = 0;
  virtual uint32_t QVX_CALL FindSignerSignedAttributeById(const char16_t* issuer, const uint8_t* serial,
                                                          uint32_t attributeId, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindSignerSignedAttribute(const char16_t* issuer, const uint8_t* serial,
                                                      const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddSignerSignedAttribute(const char16_t* issuer, const uint8_t* serial,
                                                     IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveSignerSignedAttribute(const char16_t* issuer, const uint8_t* serial, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllSignerSignedAttributes(const char16_t* issuer, const uint8_t* serial) = 0;
  // The unsigned attributes of the signer (issuer, serial), likewise.
  virtual uint32_t QVX_CALL GetSignerUnsignedAttributeCount(const char16_t* issuer, const uint8_t* serial,
                                                            int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetSignerUnsignedAttribute(const char16_t* issuer, const uint8_t* serial, int32_t index,
                                                       IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetSignerUnsignedAttributeById(const char16_t* issuer, const uint8_t* serial,
                                                           uint32_t attributeId, int32_t occurrence,
                                                           IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetSignerUnsignedAttributeByType(const char16_t* issuer, const uint8_t* serial,
                                                             const char* typeText, int32_t occurrence,
                                                             IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountSignerUnsignedAttributesById(const char16_t* issuer, const uint8_t* serial,
                                                              uint32_t attributeId, int32_t* out) = 0;
  virtual uint32_t QVX_CALL CountSignerUnsignedAttributesOfType(const char16_t* issuer, const uint8_t* serial,
                                                                const char* typeText, int32_t* out) = 0;
  virtual uint32_t QVX_CALL FindSignerUnsignedAttributeById(const char16_t* issuer, const uint8_t* serial,
                                                            uint32_t attributeId, int32_t occurrence,
                                                            int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindSignerUnsignedAttribute(const char16_t* issuer, const uint8_t* serial,
                                                        const char* typeText, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddSignerUnsignedAttribute(const char16_t* issuer, const uint8_t* serial,
                                                       IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveSignerUnsignedAttribute(const char16_t* issuer, const uint8_t* serial,
                                                          int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllSignerUnsignedAttributes(const char16_t* issuer, const uint8_t* serial) = 0;
  // Signing and verification of a caller's 32-octet digest of the content; the content is
  // never stored. A verified signer with signed attributes is checked as Verify checks it.
  virtual uint32_t QVX_CALL SignHash(const uint8_t* digest, const char* contentType, const char16_t* issuer,
                                     const uint8_t* serial, const uint8_t* publicRecord, int32_t usePublicRecord,
                                     ISigningKey* key) = 0;
  virtual uint32_t QVX_CALL VerifyHash(const char16_t* issuer, const uint8_t* serial, const uint8_t* publicRecord,
                                       int32_t flag, ISigningKey* key, const uint8_t* digest) = 0;
};

}  // namespace qvx

#endif

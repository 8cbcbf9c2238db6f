// Interfaces of the extension and attribute values, in slot order (slots 0-2 are IUnknown's).
// The registries hand these values out for registered extension and attribute types; each
// class can also be made with IModule::CreateObject and its factory key.
#ifndef QUORVEX_VALUES_H
#define QUORVEX_VALUES_H

#include <stdint.h>

#include "quorvex/element.h"
#include "quorvex/platform.h"
#include "quorvex/types.h"

namespace qvx {

struct IAttributeDocument;

// IID_BASIC_CONSTRAINTS (BasicConstraints, key 0x1304).
struct IBasicConstraints : IUnknown {
  virtual uint32_t QVX_CALL GetCA(int32_t* out) = 0;
  // 0 also removes the path length; cA is written only when it is set.
  virtual uint32_t QVX_CALL SetCA(int32_t value) = 0;
  virtual uint32_t QVX_CALL GetPathLength(int32_t* out) = 0;
  // Answers 1 (and changes nothing) while cA is not set.
  virtual uint32_t QVX_CALL SetPathLength(int32_t value) = 0;
  virtual uint32_t QVX_CALL RemovePathLength() = 0;
};

// Key usage bits as exchanged by IKeyUsage: bit n is the named bit n.
enum : int32_t {
  KEY_USAGE_DIGITAL_SIGNATURE = 0x001,
  KEY_USAGE_NON_REPUDIATION = 0x002,
  KEY_USAGE_KEY_ENCIPHERMENT = 0x004,
  KEY_USAGE_DATA_ENCIPHERMENT = 0x008,
  KEY_USAGE_KEY_AGREEMENT = 0x010,
  KEY_USAGE_KEY_CERT_SIGN = 0x020,
  KEY_USAGE_CRL_SIGN = 0x040,
  KEY_USAGE_ENCIPHER_ONLY = 0x080,
  KEY_USAGE_DECIPHER_ONLY = 0x100,
};

// IID_KEY_USAGE (KeyUsage, key 0x1318).
struct IKeyUsage : IUnknown {
  virtual uint32_t QVX_CALL GetUsage(int32_t* out) = 0;
  // Only the nine named bits are kept.
  virtual uint32_t QVX_CALL SetUsage(int32_t value) = 0;
};

// IID_EXT_KEY_USAGE (ExtKeyUsageSyntax, key 0x1315): key purposes as dotted OID texts.
struct IExtKeyUsage : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetPurpose(int32_t index, char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL AddPurpose(const char* text) = 0;
  virtual uint32_t QVX_CALL InsertPurpose(const char* text, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemovePurpose(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllPurposes() = 0;
};

// IID_KEY_IDENTIFIER (AuthorityKeyIdentifier 0x1303, SubjectKeyIdentifier 0x1320 and 0x1327):
// identifiers move through 32-octet buffers (KEY_IDENTIFIER_SIZE).
struct IKeyIdentifier : IUnknown {
  virtual uint32_t QVX_CALL GetKeyIdentifier(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetKeyIdentifier(const uint8_t* in) = 0;
};

// IID_PRIVATE_KEY_USAGE_PERIOD (PrivateKeyUsagePeriod, key 0x1319).
struct IPrivateKeyUsagePeriod : IUnknown {
  virtual uint32_t QVX_CALL GetPeriod(Time* outNotBefore, Time* outNotAfter) = 0;
  virtual uint32_t QVX_CALL SetPeriod(const Time* notBefore, const Time* notAfter) = 0;
};

// IID_CERTIFICATE_POLICIES (CertificatePolicies, key 0x1307): policy OIDs; decoded qualifiers
// are kept as read, and policies added here have none.
struct ICertificatePolicies : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetPolicy(int32_t index, char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL AddPolicy(const char* text) = 0;
  virtual uint32_t QVX_CALL InsertPolicy(const char* text, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemovePolicy(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllPolicies() = 0;
  // The n-th CPS URI qualifier (from 0) of the policy at policyIndex, as GetPolicy gives its
  // OID: outLength gets the text length plus 2, out (when not null) the text and its
  // terminator. E_NOT_FOUND when the policy has fewer, E_INVALID_ARG for a bad index or n,
  // E_BAD_VALUE when that qualifier is no IA5String.
  virtual uint32_t QVX_CALL GetCpsUri(int32_t policyIndex, int32_t n, char* out, uint32_t* outLength) = 0;
};

// IID_POLICY_INFORMATION.
struct IPolicyInformation : IUnknown {
  virtual uint32_t QVX_CALL GetPolicyId(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetPolicyId(const char* text) = 0;
};

// IID_QC_STATEMENTS (QCStatements, key 0x1321): the national qualified-certificate statement
// as a yes/no property.
struct IQCStatements : IUnknown {
  virtual uint32_t QVX_CALL IsQualified(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetQualified() = 0;
  virtual uint32_t QVX_CALL RemoveQualified() = 0;
};

// IID_QC_STATEMENT.
struct IQCStatement : IUnknown {
  virtual uint32_t QVX_CALL GetStatementId(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetStatementId(const char* text) = 0;
};

// IID_CRL_NUMBER (CRLNumber, key 0x130d): 20 octets, big-endian two's complement
// (SERIAL_NUMBER_SIZE).
struct ICRLNumber : IUnknown {
  virtual uint32_t QVX_CALL GetNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetNumber(const uint8_t* in) = 0;
};

// IID_CRL_REASON (CRLReason, key 0x130e).
struct ICRLReason : IUnknown {
  virtual uint32_t QVX_CALL GetReason(int32_t* out) = 0;
  virtual uint32_t QVX_CALL SetReason(int32_t value) = 0;
};

// IID_INVALIDITY_DATE (InvalidityDate, key 0x1316).
struct IInvalidityDate : IUnknown {
  virtual uint32_t QVX_CALL GetDate(Time* out) = 0;
  virtual uint32_t QVX_CALL SetDate(const Time* in) = 0;
};

// IID_CRL_DISTRIBUTION_POINTS (CRLDistributionPoints, key 0x130c): one URL per point, in the
// system ANSI code page. outLength is the URL's length in UTF-16 units, terminator not counted.
struct ICRLDistributionPoints : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetUrl(int32_t index, char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL AddUrl(const char* text) = 0;
  virtual uint32_t QVX_CALL InsertUrl(const char* text, int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveUrl(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllUrls() = 0;
};

// IID_DISTRIBUTION_POINT.
struct IDistributionPoint : IUnknown {
  virtual uint32_t QVX_CALL GetUrl(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetUrl(const char* text) = 0;
};

// IID_INFO_ACCESS (InfoAccessSyntax, key 0x1331): access descriptions with URI locations
// (UTF-16) and method OIDs (dotted text).
struct IInfoAccess : IUnknown {
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAccess(int32_t index, char16_t* outLocation, char* outMethod) = 0;
  virtual uint32_t QVX_CALL AddAccess(const char16_t* location, const char* method) = 0;
  virtual uint32_t QVX_CALL InsertAccess(int32_t index, const char16_t* location, const char* method) = 0;
  virtual uint32_t QVX_CALL RemoveAccess(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllAccess() = 0;
};

// IID_ACCESS_DESCRIPTION.
struct IAccessDescription : IUnknown {
  virtual uint32_t QVX_CALL GetAccess(char16_t* outLocation, char* outMethod) = 0;
  virtual uint32_t QVX_CALL SetAccess(const char16_t* location, const char* method) = 0;
};

// Longest texts of the national code attributes, terminator not counted.
enum : uint32_t { NATIONAL_CODE_1_MAX = 12, NATIONAL_CODE_2_MAX = 12, NATIONAL_CODE_3_MAX = 6, NATIONAL_CODE_4_MAX = 6 };

// IID_SUBJECT_DIRECTORY_ATTRIBUTES and IID_SUBJECT_DIRECTORY_ATTRIBUTES_2
// (SubjectDirectoryAttributes, key 0x1326).
struct ISubjectDirectoryAttributes : IUnknown {
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetCount(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetAttribute(int32_t index, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetAttributeById(uint32_t id, int32_t occurrence, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL GetAttributeByType(const char* type, int32_t occurrence, IAttributeDocument** out) = 0;
  virtual uint32_t QVX_CALL CountById(uint32_t id, int32_t* out) = 0;
  virtual uint32_t QVX_CALL CountByType(const char* type, int32_t* out) = 0;
  virtual uint32_t QVX_CALL FindById(uint32_t id, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL FindByType(const char* type, int32_t occurrence, int32_t* outIndex) = 0;
  virtual uint32_t QVX_CALL AddAttribute(IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL InsertAttribute(int32_t index, IUnknown* attribute) = 0;
  virtual uint32_t QVX_CALL RemoveAttribute(int32_t index) = 0;
  virtual uint32_t QVX_CALL RemoveAllAttributes() = 0;
  // The national code attributes, each a single optional PrintableString. The getters write
  // at most the longest text plus its terminator.
  virtual uint32_t QVX_CALL HasCode2(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCode2(char16_t* out) = 0;
  virtual uint32_t QVX_CALL SetCode2(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL RemoveCode2() = 0;
  virtual uint32_t QVX_CALL HasCode1(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCode1(char16_t* out) = 0;
  virtual uint32_t QVX_CALL SetCode1(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL RemoveCode1() = 0;
  virtual uint32_t QVX_CALL HasCode3(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCode3(char16_t* out) = 0;
  virtual uint32_t QVX_CALL SetCode3(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL RemoveCode3() = 0;
  virtual uint32_t QVX_CALL HasCode4(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetCode4(char16_t* out) = 0;
  virtual uint32_t QVX_CALL SetCode4(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL RemoveCode4() = 0;
};

// IID_OID_VALUE (OidValue, key 0x1308).
struct IOidValue : IUnknown {
  virtual uint32_t QVX_CALL GetText(char* out, uint32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetText(const char* text) = 0;
};

// IID_CERTIFICATE_REFERENCE (CertificateReference, key 0x1317): issuer name text and a
// 20-octet serial number.
struct ICertificateReference : IUnknown {
  // As IName::GetText: outLength gets the units the caller provides, terminator included.
  virtual uint32_t QVX_CALL GetIssuer(char16_t* out, int32_t* outLength) = 0;
  virtual uint32_t QVX_CALL SetIssuer(const char16_t* text) = 0;
  virtual uint32_t QVX_CALL GetSerialNumber(uint8_t* out) = 0;
  virtual uint32_t QVX_CALL SetSerialNumber(const uint8_t* in) = 0;
};

// Sizes of the fixed map buffers.
enum : uint32_t { BIT_MAP_SIZE = 76, BIT_MAP_BITS = 608, OCTET_MAP_SIZE = 152, OCTET_MAP_BITS = 1216 };

// IID_BIT_MAP_608 (BitMap608 0x131f, OctetMap76 0x132c): buffers of 76 octets, at most 608 bits.
struct IBitMap608 : IUnknown {
  virtual uint32_t QVX_CALL GetMap(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetMap(const uint8_t* in, int32_t bitCount) = 0;
};

// IID_BIT_MAP_608_B (BitMap608B, key 0x131c): as IBitMap608.
struct IBitMap608B : IUnknown {
  virtual uint32_t QVX_CALL GetMap(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetMap(const uint8_t* in, int32_t bitCount) = 0;
};

// IID_OCTET_MAP_152 (OctetMap152, key 0x132b): buffers of 152 octets, at most 1216 bits.
struct IOctetMap152 : IUnknown {
  virtual uint32_t QVX_CALL GetMap(uint8_t* out, int32_t* outBitCount) = 0;
  virtual uint32_t QVX_CALL SetMap(const uint8_t* in, int32_t bitCount) = 0;
};

// IID_OCTETS_DOCUMENT (OctetsDocument, key 0x1325): an OCTET STRING; blobs filled here are
// freed with IModule::FreeBlob.
struct IOctetsDocument : IUnknown {
  virtual uint32_t QVX_CALL GetOctets(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetOctets(const Blob* blob) = 0;
  virtual uint32_t QVX_CALL GetEncoded(Blob* blob) = 0;
  virtual uint32_t QVX_CALL SetEncoded(const Blob* blob) = 0;
};

// IID_TIME_EXTENSION_VALUE (TimeExtensionValue, key 0x132d): a GeneralizedTime.
struct ITimeExtensionValue : IUnknown {
  virtual uint32_t QVX_CALL GetTime(Time* out) = 0;
  virtual uint32_t QVX_CALL SetTime(const Time* in) = 0;
};

// IID_OBJECT_HOLDER (ObjectHolder, key 0x130a): holds one object of any class under one of
// three kinds; it has no encoding.
struct IObjectHolder : IUnknown {
  virtual uint32_t QVX_CALL GetHeldKind(int32_t* out) = 0;
  virtual uint32_t QVX_CALL GetHeldObject(IUnknown** out) = 0;
  virtual uint32_t QVX_CALL SetObject0(IUnknown* object) = 0;
  virtual uint32_t QVX_CALL SetObject1(IUnknown* object) = 0;
  virtual uint32_t QVX_CALL SetObject2(IUnknown* object) = 0;
};

}  // namespace qvx

#endif

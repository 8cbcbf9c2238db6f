#include "frame/registry.h"

#include <cstring>

#include "documents/certificate_document.h"
#include "documents/certificate_list_document.h"
#include "frame/object.h"
#include "national/dstu4145_params.h"
#include "quorvex/ids.h"
#include "quorvex/result.h"
#include "values/registered_values.h"
#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "x509/attribute.h"
#include "x509/extension.h"
#include "x509/general_name.h"

namespace qvx {
namespace {

// Rows whose class is not part of this build create nothing (CreateObject: E_CREATE_FAILED).
IElement* QVX_CALL NotBuilt() { return nullptr; }

const FactoryRow kFactory[] = {
    {KEY_GENERAL_NAMES, &Create<GeneralNames>},
    {KEY_ATTRIBUTE_DOCUMENT, &Create<AttributeDocument>},
    {KEY_AUTHORITY_KEY_IDENTIFIER, &Create<AuthorityKeyIdentifier>},
    {KEY_BASIC_CONSTRAINTS, &Create<BasicConstraints>},
    {KEY_SIGNED_CERTIFICATE_RECORD, NotBuilt},
    {KEY_CERTIFICATE_DOCUMENT, &Create<CertificateDocument>},
    {KEY_CERTIFICATE_POLICIES, &Create<CertificatePolicies>},
    {KEY_OID_VALUE, &Create<OidValue>},
    {KEY_CERTIFICATION_REQUEST_DOCUMENT, NotBuilt},
    {KEY_OBJECT_HOLDER, &Create<ObjectHolder>},
    {KEY_CERTIFICATE_LIST_DOCUMENT, &Create<CertificateListDocument>},
    {KEY_CRL_DISTRIBUTION_POINTS, &Create<CRLDistributionPoints>},
    {KEY_CRL_NUMBER, &Create<CRLNumber>},
    {KEY_CRL_REASON, &Create<CRLReason>},
    {KEY_CONTENT_INFO_DOCUMENT, NotBuilt},
    {KEY_DSTU4145_PARAMS, &Create<Dstu4145Params>},
    {KEY_DOMAIN_PARAMETER_SET, NotBuilt},
    {KEY_PROTECTED_KEY_CONTAINER, NotBuilt},
    {KEY_ENVELOPED_MESSAGE, NotBuilt},
    {KEY_EXTENSION_DOCUMENT, &Create<ExtensionDocument>},
    {KEY_EXT_KEY_USAGE_SYNTAX, &Create<ExtKeyUsageSyntax>},
    {KEY_INVALIDITY_DATE, &Create<InvalidityDate>},
    {KEY_CERTIFICATE_REFERENCE, &Create<CertificateReference>},
    {KEY_KEY_USAGE, &Create<KeyUsage>},
    {KEY_PRIVATE_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>},
    {KEY_STATUS_REQUEST_DOCUMENT, NotBuilt},
    {KEY_STATUS_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_BIT_MAP_608_B, &Create<BitMap608B>},
    {KEY_PRIVATE_KEY_DOCUMENT, NotBuilt},
    {KEY_SBOX_PARAMETER_SET, NotBuilt},
    {KEY_BIT_MAP_608, &Create<BitMap608>},
    {KEY_SUBJECT_KEY_IDENTIFIER, &Create<SubjectKeyIdentifier>},
    {KEY_QC_STATEMENTS, &Create<QCStatements>},
    {KEY_REVOKED_CERTIFICATE_DOCUMENT, &Create<RevokedCertificateDocument>},
    {KEY_SIGNED_TIME_REFERENCE, NotBuilt},
    {KEY_SIGNED_MESSAGE, NotBuilt},
    {KEY_OCTETS_DOCUMENT, &Create<OctetsDocument>},
    {KEY_SUBJECT_DIRECTORY_ATTRIBUTES, &Create<SubjectDirectoryAttributes>},
    {KEY_SUBJECT_KEY_IDENTIFIER_2, &Create<SubjectKeyIdentifier>},
    {KEY_TOKEN_INFO_DOCUMENT, NotBuilt},
    {KEY_TIME_STAMP_REQUEST_DOCUMENT, NotBuilt},
    {KEY_TIME_STAMP_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_OCTET_MAP_152, &Create<OctetMap152>},
    {KEY_OCTET_MAP_76, &Create<OctetMap76>},
    {KEY_TIME_EXTENSION_VALUE, &Create<TimeExtensionValue>},
    {KEY_DVCS_REQUEST_DOCUMENT, NotBuilt},
    {KEY_DVCS_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_EXTENSIONS, &Create<Extensions>},
    {KEY_INFO_ACCESS_SYNTAX, &Create<InfoAccessSyntax>},
};

static_assert(sizeof(kFactory) / sizeof(kFactory[0]) == 49, "the factory table has 49 rows");

// Rows whose value class is not part of this build create nothing (E_CREATE_FAILED).
const RegistryRow kAttributes[] = {
    {"1.3.6.1.4.1.99999.1.1.2.12", ATTR_OID, &Create<OidValue>, IID_OID_VALUE},
    {"1.3.6.1.4.1.99999.1.1.2.10", ATTR_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"1.2.840.113549.1.9.3", ATTR_CONTENT_TYPE, &Create<AsnObjectIdentifier>, IID_OBJECT_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.8", ATTR_DISTRIBUTION_POINTS, &Create<CRLDistributionPoints>, IID_CRL_DISTRIBUTION_POINTS},
    {"1.3.6.1.4.1.99999.1.1.2.1", ATTR_PRIVATE_KEY_ID, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.2", ATTR_DOMAIN_PARAMETERS, NotBuilt, IID_DOMAIN_PARAMETER_SET},
    {"1.3.6.1.4.1.99999.1.1.2.3", ATTR_BIT_MAP_B, &Create<BitMap608B>, IID_BIT_MAP_608_B},
    {"1.3.6.1.4.1.99999.1.1.2.4", ATTR_BIT_MAP, &Create<BitMap608>, IID_BIT_MAP_608},
    {"1.3.6.1.4.1.99999.1.1.2.5", ATTR_SECOND_KEY_ID, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.13", ATTR_EXT_KEY_USAGE, &Create<ExtKeyUsageSyntax>, IID_EXT_KEY_USAGE},
    {"1.2.840.113549.1.9.4", ATTR_MESSAGE_DIGEST, &Create<AsnOctetString>, IID_OCTET_STRING},
    {"1.3.6.1.4.1.99999.1.1.2.11", ATTR_SECOND_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"1.3.6.1.4.1.99999.1.1.2.6", ATTR_SBOX_PARAMETERS, NotBuilt, IID_SBOX_PARAMETER_SET},
    {"1.3.6.1.4.1.99999.1.1.2.14", ATTR_SIGNED_TIME_REFERENCE, NotBuilt, IID_SIGNED_TIME_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.2.7", ATTR_CERTIFICATE_REFERENCE, &Create<CertificateReference>, IID_CERTIFICATE_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.2.15", ATTR_DIRECTORY_ATTRIBUTES, &Create<SubjectDirectoryAttributes>, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2},
    {"1.3.6.1.4.1.99999.1.1.2.9", ATTR_ALT_NAMES, &Create<GeneralNames>, IID_GENERAL_NAMES},
    {"1.2.840.113549.1.9.16.2.14", ATTR_TIME_STAMP_TOKEN, NotBuilt, IID_CONTENT_INFO_DOCUMENT},
    {"1.2.804.2.1.1.1.11.1.4.1.1", ATTR_NATIONAL_CODE_1, &Create<AsnPrintableString>, IID_STRING},
    {"1.2.804.2.1.1.1.11.1.4.2.1", ATTR_NATIONAL_CODE_2, &Create<AsnPrintableString>, IID_STRING},
    {"1.2.804.2.1.1.1.11.1.4.3.1", ATTR_NATIONAL_CODE_3, &Create<AsnPrintableString>, IID_STRING},
    {"1.2.804.2.1.1.1.11.1.4.4.1", ATTR_NATIONAL_CODE_4, &Create<AsnPrintableString>, IID_STRING},
    {"1.2.840.113549.1.9.14", ATTR_EXTENSION_REQUEST, &Create<Extensions>, IID_EXTENSIONS},
};

const RegistryRow kExtensions[] = {
    {"2.5.29.35", EXT_AUTHORITY_KEY_IDENTIFIER, &Create<AuthorityKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"2.5.29.19", EXT_BASIC_CONSTRAINTS, &Create<BasicConstraints>, IID_BASIC_CONSTRAINTS},
    {"2.5.29.32", EXT_CERTIFICATE_POLICIES, &Create<CertificatePolicies>, IID_CERTIFICATE_POLICIES},
    {"2.5.29.31", EXT_CRL_DISTRIBUTION_POINTS, &Create<CRLDistributionPoints>, IID_CRL_DISTRIBUTION_POINTS},
    {"2.5.29.20", EXT_CRL_NUMBER, &Create<CRLNumber>, IID_CRL_NUMBER},
    {"2.5.29.21", EXT_CRL_REASON, &Create<CRLReason>, IID_CRL_REASON},
    {"1.3.6.1.4.1.99999.1.1.3.1", EXT_DOMAIN_PARAMETERS, NotBuilt, IID_DOMAIN_PARAMETER_SET},
    {"1.3.6.1.4.1.99999.1.1.3.2", EXT_BIT_MAP, &Create<BitMap608>, IID_BIT_MAP_608},
    {"1.3.6.1.4.1.99999.1.1.3.3", EXT_SECOND_KEY_ID, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"2.5.29.37", EXT_EXT_KEY_USAGE, &Create<ExtKeyUsageSyntax>, IID_EXT_KEY_USAGE},
    {"2.5.29.24", EXT_INVALIDITY_DATE, &Create<InvalidityDate>, IID_INVALIDITY_DATE},
    {"2.5.29.18", EXT_ISSUER_ALT_NAME, &Create<GeneralNames>, IID_GENERAL_NAMES},
    {"2.5.29.15", EXT_KEY_USAGE, &Create<KeyUsage>, IID_KEY_USAGE},
    {"2.5.29.16", EXT_PRIVATE_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"1.3.6.1.5.5.7.1.3", EXT_QC_STATEMENTS, &Create<QCStatements>, IID_QC_STATEMENTS},
    {"1.3.6.1.4.1.99999.1.1.3.4", EXT_CERTIFICATE_REFERENCE, &Create<CertificateReference>, IID_CERTIFICATE_REFERENCE},
    {"2.5.29.17", EXT_SUBJECT_ALT_NAME, &Create<GeneralNames>, IID_GENERAL_NAMES},
    {"2.5.29.9", EXT_SUBJECT_DIRECTORY_ATTRIBUTES, &Create<SubjectDirectoryAttributes>, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2},
    {"2.5.29.14", EXT_SUBJECT_KEY_IDENTIFIER, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.3.5", EXT_SIGNED_CERTIFICATE_REFERENCE, NotBuilt, IID_SIGNED_CERTIFICATE_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.3.6", EXT_TIME, &Create<TimeExtensionValue>, IID_TIME_EXTENSION_VALUE},
    {"1.3.6.1.5.5.7.1.1", EXT_AUTHORITY_INFO_ACCESS, &Create<InfoAccessSyntax>, IID_INFO_ACCESS},
    {"1.3.6.1.5.5.7.1.11", EXT_SUBJECT_INFO_ACCESS, &Create<InfoAccessSyntax>, IID_INFO_ACCESS},
};

static_assert(sizeof(kAttributes) / sizeof(kAttributes[0]) == 23, "the attribute registry has 23 rows");
static_assert(sizeof(kExtensions) / sizeof(kExtensions[0]) == 23, "the extension registry has 23 rows");

}  // namespace

const RegistryRow* RegistryTable(Registry registry, uint32_t* rowCount) {
  *rowCount = 23;
  return registry == Registry::kAttributes ? kAttributes : kExtensions;
}

const RegistryRow* FindRegistryRowByOid(Registry registry, const char* oid) {
  if (oid == nullptr) return nullptr;
  uint32_t n = 0;
  const RegistryRow* rows = RegistryTable(registry, &n);
  for (uint32_t i = 0; i < n; ++i) {
    if (std::strcmp(rows[i].oid, oid) == 0) return &rows[i];
  }
  return nullptr;
}

const RegistryRow* FindRegistryRowById(Registry registry, uint32_t id) {
  uint32_t n = 0;
  const RegistryRow* rows = RegistryTable(registry, &n);
  for (uint32_t i = 0; i < n; ++i) {
    if (rows[i].id == id) return &rows[i];
  }
  return nullptr;
}

int32_t IsRegisteredOid(Registry registry, const char* oid) {
  return FindRegistryRowByOid(registry, oid) != nullptr ? 1 : 0;
}

uint32_t RegistryIdFromOid(Registry registry, const char* oid, uint32_t* outId) {
  if (outId == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowByOid(registry, oid);
  if (row == nullptr) return E_INVALID_ARG;
  *outId = row->id;
  return E_OK;
}

uint32_t RegistryOidFromId(Registry registry, uint32_t id, char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  uint32_t length = static_cast<uint32_t>(std::strlen(row->oid)) + 1;
  *outLength = length;
  if (out != nullptr) std::memcpy(out, row->oid, length);
  return E_OK;
}

uint32_t NewRegistryValue(Registry registry, uint32_t id, IElement** outElement, uint32_t* outValueIid) {
  if (outElement == nullptr || outValueIid == nullptr) return E_INVALID_ARG;
  const RegistryRow* row = FindRegistryRowById(registry, id);
  if (row == nullptr) return E_INVALID_ARG;
  uint32_t rc = CreateElement(row->valueCreator, outElement);
  if (rc == E_OK) *outValueIid = row->valueIid;
  return rc;
}

const FactoryRow* FactoryTable(uint32_t* rowCount) {
  *rowCount = sizeof(kFactory) / sizeof(kFactory[0]);
  return kFactory;
}

const FactoryRow* FindFactoryRow(uint32_t key) {
  for (const FactoryRow& row : kFactory) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace qvx

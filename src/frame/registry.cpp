#include "frame/registry.h"

#include "quorvex/ids.h"

namespace qvx {
namespace {

// Rows whose class is not part of this build create nothing (CreateObject: E_CREATE_FAILED).
IElement* QVX_CALL NotBuilt() { return nullptr; }

const FactoryRow kFactory[] = {
    {KEY_GENERAL_NAMES, NotBuilt},
    {KEY_ATTRIBUTE_DOCUMENT, NotBuilt},
    {KEY_AUTHORITY_KEY_IDENTIFIER, NotBuilt},
    {KEY_BASIC_CONSTRAINTS, NotBuilt},
    {KEY_SIGNED_CERTIFICATE_RECORD, NotBuilt},
    {KEY_CERTIFICATE_DOCUMENT, NotBuilt},
    {KEY_CERTIFICATE_POLICIES, NotBuilt},
    {KEY_OID_VALUE, NotBuilt},
    {KEY_CERTIFICATION_REQUEST_DOCUMENT, NotBuilt},
    {KEY_OBJECT_HOLDER, NotBuilt},
    {KEY_CERTIFICATE_LIST_DOCUMENT, NotBuilt},
    {KEY_CRL_DISTRIBUTION_POINTS, NotBuilt},
    {KEY_CRL_NUMBER, NotBuilt},
    {KEY_CRL_REASON, NotBuilt},
    {KEY_CONTENT_INFO_DOCUMENT, NotBuilt},
    {KEY_DSTU4145_PARAMS, NotBuilt},
    {KEY_DOMAIN_PARAMETER_SET, NotBuilt},
    {KEY_PROTECTED_KEY_CONTAINER, NotBuilt},
    {KEY_ENVELOPED_MESSAGE, NotBuilt},
    {KEY_EXTENSION_DOCUMENT, NotBuilt},
    {KEY_EXT_KEY_USAGE_SYNTAX, NotBuilt},
    {KEY_INVALIDITY_DATE, NotBuilt},
    {KEY_CERTIFICATE_REFERENCE, NotBuilt},
    {KEY_KEY_USAGE, NotBuilt},
    {KEY_PRIVATE_KEY_USAGE_PERIOD, NotBuilt},
    {KEY_STATUS_REQUEST_DOCUMENT, NotBuilt},
    {KEY_STATUS_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_BIT_MAP_608_B, NotBuilt},
    {KEY_PRIVATE_KEY_DOCUMENT, NotBuilt},
    {KEY_SBOX_PARAMETER_SET, NotBuilt},
    {KEY_BIT_MAP_608, NotBuilt},
    {KEY_SUBJECT_KEY_IDENTIFIER, NotBuilt},
    {KEY_QC_STATEMENTS, NotBuilt},
    {KEY_REVOKED_CERTIFICATE_DOCUMENT, NotBuilt},
    {KEY_SIGNED_TIME_REFERENCE, NotBuilt},
    {KEY_SIGNED_MESSAGE, NotBuilt},
    {KEY_OCTETS_DOCUMENT, NotBuilt},
    {KEY_SUBJECT_DIRECTORY_ATTRIBUTES, NotBuilt},
    {KEY_SUBJECT_KEY_IDENTIFIER_2, NotBuilt},
    {KEY_TOKEN_INFO_DOCUMENT, NotBuilt},
    {KEY_TIME_STAMP_REQUEST_DOCUMENT, NotBuilt},
    {KEY_TIME_STAMP_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_OCTET_MAP_152, NotBuilt},
    {KEY_OCTET_MAP_76, NotBuilt},
    {KEY_TIME_EXTENSION_VALUE, NotBuilt},
    {KEY_DVCS_REQUEST_DOCUMENT, NotBuilt},
    {KEY_DVCS_RESPONSE_DOCUMENT, NotBuilt},
    {KEY_EXTENSIONS, NotBuilt},
    {KEY_INFO_ACCESS_SYNTAX, NotBuilt},
};

static_assert(sizeof(kFactory) / sizeof(kFactory[0]) == 49, "the factory table has 49 rows");

}  // namespace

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

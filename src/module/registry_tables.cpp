// The attribute and the extension registries: OID, id and value class of every row.
#include <iterator>

#include "asn1/types/asn_object_identifier.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_string.h"
#include "cms/content_info.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "national/parameter_sets.h"
#include "quorvex/ids.h"
#include "tsp/signed_values.h"
#include "values/registered_values.h"
#include "x509/extension.h"
#include "x509/general_name.h"

namespace qvx {
namespace {

// The attribute and extension registries: each row names the class of its typed value.
const RegistryRow kAttributes[] = {
    {"1.3.6.1.4.1.99999.1.1.2.12", ATTR_OID, &Create<OidValue>, IID_OID_VALUE},
    {"1.3.6.1.4.1.99999.1.1.2.10", ATTR_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"1.2.840.113549.1.9.3", ATTR_CONTENT_TYPE, &Create<AsnObjectIdentifier>, IID_OBJECT_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.8", ATTR_DISTRIBUTION_POINTS, &Create<CRLDistributionPoints>, IID_CRL_DISTRIBUTION_POINTS},
    {"1.3.6.1.4.1.99999.1.1.2.1", ATTR_PRIVATE_KEY_ID, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.2", ATTR_DOMAIN_PARAMETERS, &Create<DomainParameterSet>, IID_DOMAIN_PARAMETER_SET},
    {"1.3.6.1.4.1.99999.1.1.2.3", ATTR_BIT_MAP_B, &Create<BitMap608B>, IID_BIT_MAP_608_B},
    {"1.3.6.1.4.1.99999.1.1.2.4", ATTR_BIT_MAP, &Create<BitMap608>, IID_BIT_MAP_608},
    {"1.3.6.1.4.1.99999.1.1.2.5", ATTR_SECOND_KEY_ID, &Create<SubjectKeyIdentifier>, IID_KEY_IDENTIFIER},
    {"1.3.6.1.4.1.99999.1.1.2.13", ATTR_EXT_KEY_USAGE, &Create<ExtKeyUsageSyntax>, IID_EXT_KEY_USAGE},
    {"1.2.840.113549.1.9.4", ATTR_MESSAGE_DIGEST, &Create<AsnOctetString>, IID_OCTET_STRING},
    {"1.3.6.1.4.1.99999.1.1.2.11", ATTR_SECOND_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>, IID_PRIVATE_KEY_USAGE_PERIOD},
    {"1.3.6.1.4.1.99999.1.1.2.6", ATTR_SBOX_PARAMETERS, &Create<SBoxParameterSet>, IID_SBOX_PARAMETER_SET},
    {"1.3.6.1.4.1.99999.1.1.2.14", ATTR_SIGNED_TIME_REFERENCE, &Create<SignedTimeReference>, IID_SIGNED_TIME_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.2.7", ATTR_CERTIFICATE_REFERENCE, &Create<CertificateReference>, IID_CERTIFICATE_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.2.15", ATTR_DIRECTORY_ATTRIBUTES, &Create<SubjectDirectoryAttributes>, IID_SUBJECT_DIRECTORY_ATTRIBUTES_2},
    {"1.3.6.1.4.1.99999.1.1.2.9", ATTR_ALT_NAMES, &Create<GeneralNames>, IID_GENERAL_NAMES},
    {"1.2.840.113549.1.9.16.2.14", ATTR_TIME_STAMP_TOKEN, &Create<ContentInfoDocument>, IID_CONTENT_INFO_DOCUMENT},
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
    {"1.3.6.1.4.1.99999.1.1.3.1", EXT_DOMAIN_PARAMETERS, &Create<DomainParameterSet>, IID_DOMAIN_PARAMETER_SET},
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
    {"1.3.6.1.4.1.99999.1.1.3.5", EXT_SIGNED_CERTIFICATE_REFERENCE, &Create<SignedCertificateReference>, IID_SIGNED_CERTIFICATE_REFERENCE},
    {"1.3.6.1.4.1.99999.1.1.3.6", EXT_TIME, &Create<TimeExtensionValue>, IID_TIME_EXTENSION_VALUE},
    {"1.3.6.1.5.5.7.1.1", EXT_AUTHORITY_INFO_ACCESS, &Create<InfoAccessSyntax>, IID_INFO_ACCESS},
    {"1.3.6.1.5.5.7.1.11", EXT_SUBJECT_INFO_ACCESS, &Create<InfoAccessSyntax>, IID_INFO_ACCESS},
};

// A row added to or lost from the table stops the build until the number here is changed on
// purpose. The check does not look at the contents, so a repeated OID or id would pass, and the
// lookups would find only the first of the two rows.
static_assert(std::size(kAttributes) == 23, "the attribute registry has 23 rows");
// That both registries have 23 rows is a coincidence: the tables are independent, and a new
// extension changes only this line.
static_assert(std::size(kExtensions) == 23, "the extension registry has 23 rows");

}  // namespace

// Gives the lookups in registry.cpp one way to reach either table, so the search code is written
// once. The caller must pass a real rowCount, since it is written without a check. The rows are
// constants with static storage, so a pointer to one of them stays usable after the call.
const RegistryRow* RegistryTable(Registry registry, uint32_t* rowCount) {
  // Only kAttributes is tested, and any other value falls through to the extensions. A third
  // registry would need a branch of its own here, or its lookups would silently search the
  // extension rows.
  if (registry == Registry::kAttributes) {
    *rowCount = static_cast<uint32_t>(std::size(kAttributes));
    // Count and rows must come from the same array, because the lookups trust the count as their
    // only bound.
    return kAttributes;
  }
  *rowCount = static_cast<uint32_t>(std::size(kExtensions));
  return kExtensions;
}

}  // namespace qvx

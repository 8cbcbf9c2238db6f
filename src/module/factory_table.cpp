// The factory table: every class a host can create through IModule::CreateObject, by key.
#include <iterator>

#include "cms/content_info.h"
#include "cms/enveloped_message.h"
#include "cms/signed_message.h"
#include "documents/certificate_document.h"
#include "documents/certificate_list_document.h"
#include "documents/certification_request_document.h"
#include "documents/private_key_document.h"
#include "documents/protected_key_container.h"
#include "documents/signed_certificate_record.h"
#include "frame/object.h"
#include "frame/registry.h"
#include "national/dstu4145_params.h"
#include "national/parameter_sets.h"
#include "quorvex/ids.h"
#include "status/dvcs_documents.h"
#include "status/national_status.h"
#include "tsp/signed_values.h"
#include "tsp/time_stamp_documents.h"
#include "tsp/token_info.h"
#include "values/registered_values.h"
#include "x509/attribute.h"
#include "x509/extension.h"
#include "x509/general_name.h"

namespace qvx {
namespace {

// Each row binds a key to the Create instance for one class. CreateObject finds the row by key and
// hands its creator, with the interface id the host asked for, to CreateAndQuery. A new class
// therefore needs its header included above, a row here and the new count in the assertion below.
// KEY_SUBJECT_KEY_IDENTIFIER and KEY_SUBJECT_KEY_IDENTIFIER_2 both create SubjectKeyIdentifier, so
// a creator cannot be mapped back to a single key.
const FactoryRow kFactory[] = {
    {KEY_GENERAL_NAMES, &Create<GeneralNames>},
    {KEY_ATTRIBUTE_DOCUMENT, &Create<AttributeDocument>},
    {KEY_AUTHORITY_KEY_IDENTIFIER, &Create<AuthorityKeyIdentifier>},
    {KEY_BASIC_CONSTRAINTS, &Create<BasicConstraints>},
    {KEY_SIGNED_CERTIFICATE_RECORD, &Create<SignedCertificateRecord>},
    {KEY_CERTIFICATE_DOCUMENT, &Create<CertificateDocument>},
    {KEY_CERTIFICATE_POLICIES, &Create<CertificatePolicies>},
    {KEY_OID_VALUE, &Create<OidValue>},
    {KEY_CERTIFICATION_REQUEST_DOCUMENT, &Create<CertificationRequestDocument>},
    {KEY_OBJECT_HOLDER, &Create<ObjectHolder>},
    {KEY_CERTIFICATE_LIST_DOCUMENT, &Create<CertificateListDocument>},
    {KEY_CRL_DISTRIBUTION_POINTS, &Create<CRLDistributionPoints>},
    {KEY_CRL_NUMBER, &Create<CRLNumber>},
    {KEY_CRL_REASON, &Create<CRLReason>},
    {KEY_CONTENT_INFO_DOCUMENT, &Create<ContentInfoDocument>},
    {KEY_DSTU4145_PARAMS, &Create<Dstu4145Params>},
    {KEY_DOMAIN_PARAMETER_SET, &Create<DomainParameterSet>},
    {KEY_PROTECTED_KEY_CONTAINER, &Create<ProtectedKeyContainer>},
    {KEY_ENVELOPED_MESSAGE, &Create<EnvelopedMessage>},
    {KEY_EXTENSION_DOCUMENT, &Create<ExtensionDocument>},
    {KEY_EXT_KEY_USAGE_SYNTAX, &Create<ExtKeyUsageSyntax>},
    {KEY_INVALIDITY_DATE, &Create<InvalidityDate>},
    {KEY_CERTIFICATE_REFERENCE, &Create<CertificateReference>},
    {KEY_KEY_USAGE, &Create<KeyUsage>},
    {KEY_PRIVATE_KEY_USAGE_PERIOD, &Create<PrivateKeyUsagePeriod>},
    {KEY_STATUS_REQUEST_DOCUMENT, &Create<StatusRequestDocument>},
    {KEY_STATUS_RESPONSE_DOCUMENT, &Create<StatusResponseDocument>},
    {KEY_BIT_MAP_608_B, &Create<BitMap608B>},
    {KEY_PRIVATE_KEY_DOCUMENT, &Create<PrivateKeyDocument>},
    {KEY_SBOX_PARAMETER_SET, &Create<SBoxParameterSet>},
    {KEY_BIT_MAP_608, &Create<BitMap608>},
    {KEY_SUBJECT_KEY_IDENTIFIER, &Create<SubjectKeyIdentifier>},
    {KEY_QC_STATEMENTS, &Create<QCStatements>},
    {KEY_REVOKED_CERTIFICATE_DOCUMENT, &Create<RevokedCertificateDocument>},
    {KEY_SIGNED_TIME_REFERENCE, &Create<SignedTimeReference>},
    {KEY_SIGNED_MESSAGE, &Create<SignedMessage>},
    {KEY_OCTETS_DOCUMENT, &Create<OctetsDocument>},
    {KEY_SUBJECT_DIRECTORY_ATTRIBUTES, &Create<SubjectDirectoryAttributes>},
    {KEY_SUBJECT_KEY_IDENTIFIER_2, &Create<SubjectKeyIdentifier>},
    {KEY_TOKEN_INFO_DOCUMENT, &Create<TokenInfoDocument>},
    {KEY_TIME_STAMP_REQUEST_DOCUMENT, &Create<TimeStampRequestDocument>},
    {KEY_TIME_STAMP_RESPONSE_DOCUMENT, &Create<TimeStampResponseDocument>},
    {KEY_OCTET_MAP_152, &Create<OctetMap152>},
    {KEY_OCTET_MAP_76, &Create<OctetMap76>},
    {KEY_TIME_EXTENSION_VALUE, &Create<TimeExtensionValue>},
    {KEY_DVCS_REQUEST_DOCUMENT, &Create<DVCSRequestDocument>},
    {KEY_DVCS_RESPONSE_DOCUMENT, &Create<DVCSResponseDocument>},
    {KEY_EXTENSIONS, &Create<Extensions>},
    {KEY_INFO_ACCESS_SYNTAX, &Create<InfoAccessSyntax>},
};

// The keys 0x1301 to 0x1331 inclusive make 0x31, or 49, rows. A row dropped or added by mistake
// stops the build here. The check covers only the number of rows: a repeated key would still
// compile, and FindFactoryRow would then return the earlier row and hide the later one.
static_assert(std::size(kFactory) == 49, "the factory table has 49 rows");

}  // namespace

// rowCount is written without a check, so callers must pass a real address, as FindFactoryRow does
// with its local n. The count comes from the array itself and follows any change to the rows.
const FactoryRow* FactoryTable(uint32_t* rowCount) {
  *rowCount = static_cast<uint32_t>(std::size(kFactory));
  // The array has static storage, so row pointers taken from it stay usable after the call and are
  // not the caller's to release.
  return kFactory;
}

}  // namespace qvx

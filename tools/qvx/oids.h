// Object identifiers that qvx writes and looks for, as dotted text.
#ifndef QVX_TOOLS_QVX_OIDS_H
#define QVX_TOOLS_QVX_OIDS_H

namespace qvxtool {
namespace oid {

constexpr char kGost34311[] = "1.2.804.2.1.1.1.1.2.1";             // GOST 34.311-95 digest
constexpr char kDstu4145Polynomial[] = "1.2.804.2.1.1.1.1.3.1.1";  // DSTU 4145 signature, polynomial basis
constexpr char kDstu4145Normal[] = "1.2.804.2.1.1.1.1.3.1.2";      // and optimal normal basis
constexpr char kData[] = "1.2.840.113549.1.7.1";                   // CMS data content
constexpr char kSigningTime[] = "1.2.840.113549.1.9.5";            // signingTime attribute
constexpr char kBasicResponse[] = "1.3.6.1.5.5.7.48.1.1";          // OCSP basic response

}  // namespace oid
}  // namespace qvxtool

#endif

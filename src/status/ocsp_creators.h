// The creators of the online status structures, for code that makes them through their public
// interfaces alone: the structure headers bring the X.509 classes' names along.
#ifndef QVX_STATUS_OCSP_CREATORS_H
#define QVX_STATUS_OCSP_CREATORS_H

#include "quorvex/types.h"

namespace qvx {
namespace status {

CreatorFn SingleRequestCreator();
CreatorFn OcspRequestCreator();
CreatorFn OcspResponseCreator();
// The item types of a request's extensions and certificates.
CreatorFn OcspExtensionCreator();
CreatorFn OcspCertificateCreator();

}  // namespace status
}  // namespace qvx

#endif

#include "x509/certification_request.h"

namespace qvx {

// The structure is written once as a template for the plain class and the document; the
// plain class is instantiated here so its code is built with the library.
template class CertificationRequestBase<
    CertificationRequest,
    Interfaces<E_NO_INTERFACE, Answer<AttributeAddView<CertificationRequest, ICertificationRequest>, IID_CERTIFICATION_REQUEST>>,
    Attributes>;

}  // namespace qvx

#include "status/ocsp.h"

#include "asn1/runtime/tlv.h"
#include "status/ocsp_creators.h"

namespace qvx {

uint32_t QVX_CALL SingleRequest::SetHashAlgorithm(IUnknown* element) {
  Ref<IElement> algorithm;
  uint32_t rc = AlgorithmElementOf(element, &algorithm);
  if (rc == E_OK) hashAlgorithm_.SetElement(algorithm.get());
  return rc;
}

uint32_t QVX_CALL SignatureCertificates::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  if (outConsumed == nullptr || (data == nullptr && available != 0)) return E_INVALID_ARG;
  TagWord before = tag();
  AssignTag(available > 0 && data[0] == 0x30 ? TagWord{0} : kExplicitForm);
  uint32_t rc = DecodeElement(data, available, outConsumed);
  if (rc != E_OK) AssignTag(before);
  return rc;
}

namespace status {

CreatorFn SingleRequestCreator() { return &Create<SingleRequest>; }
CreatorFn OcspRequestCreator() { return &Create<OCSPRequest>; }
CreatorFn OcspResponseCreator() { return &Create<OCSPResponse>; }
CreatorFn OcspExtensionCreator() { return &Create<Extension>; }
CreatorFn OcspCertificateCreator() { return &Create<Certificate>; }

}  // namespace status

// The structures are written once as templates for the plain classes and the national status
// documents; the plain classes are instantiated here so their code is built with the library.
template class OCSPRequestBase<OCSPRequest, OCSPRequestInterfaces>;
template class OCSPResponseBase<OCSPResponse, Interfaces<E_NO_INTERFACE, Answer<IOCSPResponse, IID_OCSP_RESPONSE>>>;

}  // namespace qvx

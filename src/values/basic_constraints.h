// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint INTEGER OPTIONAL }
#ifndef QVX_VALUES_BASIC_CONSTRAINTS_H
#define QVX_VALUES_BASIC_CONSTRAINTS_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_boolean_null.h"
#include "asn1/types/asn_integer.h"
#include "quorvex/values.h"

namespace qvx {

// cA's presence follows its value once SetCA has run, so FALSE is never written then; a new
// value still holds both components (FALSE and an INTEGER without octets).
class BasicConstraints
    : public Structure<BasicConstraints, Interfaces<E_NO_INTERFACE, Answer<IBasicConstraints, IID_BASIC_CONSTRAINTS>>> {
 public:
  BasicConstraints() {
    Component(cA_, 0, kOptional);
    Component(pathLength_, 0, kOptional);
  }

  uint32_t QVX_CALL GetCA(int32_t* out) override;
  uint32_t QVX_CALL SetCA(int32_t value) override;
  uint32_t QVX_CALL GetPathLength(int32_t* out) override;
  uint32_t QVX_CALL SetPathLength(int32_t value) override;
  uint32_t QVX_CALL RemovePathLength() override { return Remove(pathLength_.element()); }

 private:
  Member<AsnBoolean> cA_;
  Member<AsnInteger> pathLength_;
};

}  // namespace qvx

#endif

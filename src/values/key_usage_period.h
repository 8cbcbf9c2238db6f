// PrivateKeyUsagePeriod ::= SEQUENCE { notBefore [0] EXPLICIT GeneralizedTime,
//                                      notAfter  [1] EXPLICIT GeneralizedTime }
// Both times are always present and EXPLICIT; this is the form written and the only one read.
#ifndef QVX_VALUES_KEY_USAGE_PERIOD_H
#define QVX_VALUES_KEY_USAGE_PERIOD_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_time.h"
#include "quorvex/values.h"

namespace qvx {

class PrivateKeyUsagePeriod
    : public Structure<PrivateKeyUsagePeriod,
                       Interfaces<E_NO_INTERFACE, Answer<IPrivateKeyUsagePeriod, IID_PRIVATE_KEY_USAGE_PERIOD>>> {
 public:
  PrivateKeyUsagePeriod() {
    Component(notBefore_, ExplicitTag(0));
    Component(notAfter_, ExplicitTag(1));
  }

  uint32_t QVX_CALL GetPeriod(Time* outNotBefore, Time* outNotAfter) override {
    if (outNotBefore == nullptr || outNotAfter == nullptr) return E_INVALID_ARG;
    notBefore_.GetTime(outNotBefore);
    return notAfter_.GetTime(outNotAfter);
  }
  uint32_t QVX_CALL SetPeriod(const Time* notBefore, const Time* notAfter) override {
    if (notBefore == nullptr || notAfter == nullptr) return E_INVALID_ARG;
    notBefore_.SetTime(notBefore);
    return notAfter_.SetTime(notAfter);
  }

 private:
  Member<AsnGeneralizedTime> notBefore_;
  Member<AsnGeneralizedTime> notAfter_;
};

}  // namespace qvx

#endif

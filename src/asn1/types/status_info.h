// StatusInfo ::= SEQUENCE { status INTEGER, failInfo BIT STRING OPTIONAL }
#ifndef QVX_ASN1_TYPES_STATUS_INFO_H
#define QVX_ASN1_TYPES_STATUS_INFO_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_integer.h"
#include "quorvex/status_info.h"

namespace qvx {

// failInfo crosses the interface as one 32-bit word: octet 0 of the stored bits is its low byte,
// octet 1 the next, so flags past bit 31 cannot be reached here.
class StatusInfo : public Structure<StatusInfo, Interfaces<E_NO_INTERFACE, Answer<IStatusInfo, IID_STATUS_INFO>>> {
 public:
  StatusInfo() {
    Component(status_);
    // Starts absent, so GetFailInfo answers E_NOT_FOUND until SetFailInfo marks it present or a
    // decode finds it.
    Component(failInfo_, 0, kAbsent);
  }

  uint32_t QVX_CALL GetStatus(int32_t* out) override { return status_.GetValue(out); }
  uint32_t QVX_CALL SetStatus(int32_t status) override { return status_.SetValue(status); }
  uint32_t QVX_CALL GetFailInfo(uint32_t* out) override;
  uint32_t QVX_CALL SetFailInfo(uint32_t value) override;
  uint32_t QVX_CALL RemoveFailInfo() override { return Remove(failInfo_.element()); }

 private:
  Member<AsnInteger> status_;
  Member<AsnBitString> failInfo_;
};

}  // namespace qvx

#endif

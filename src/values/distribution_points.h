// CRLDistributionPoints ::= SEQUENCE SIZE (1..MAX) OF DistributionPoint
// DistributionPoint ::= SEQUENCE { distributionPoint [0] EXPLICIT ANY,
//                                  reasons [1] EXPLICIT ANY OPTIONAL,
//                                  cRLIssuer [2] EXPLICIT ANY OPTIONAL }
// Callers see one URL per point: the first name of the fullName [0] GeneralNames form.
#ifndef QVX_VALUES_DISTRIBUTION_POINTS_H
#define QVX_VALUES_DISTRIBUTION_POINTS_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "quorvex/values.h"
#include "values/value_support.h"
#include "x509/general_name.h"

namespace qvx {

// The components are kept as received; the fullName list is working storage moved in and
// out of distributionPoint, never encoded on its own. A point named relative to the CRL
// issuer decodes and has no URL; the usual IMPLICIT reasons form is not a component here, so
// a point carrying it does not decode.
class DistributionPoint
    : public Structure<DistributionPoint, Interfaces<E_NO_INTERFACE, Answer<IDistributionPoint, IID_DISTRIBUTION_POINT>>> {
 public:
  DistributionPoint();

  // URLs are code-page texts of at most ansi::kMaxLength units; a longer decoded URL is
  // E_BAD_VALUE. outLength gets the URL's UTF-16 units without terminator, 1 for a name that
  // is no URI.
  uint32_t QVX_CALL GetUrl(char* out, uint32_t* outLength) override;
  uint32_t QVX_CALL SetUrl(const char* text) override;

 private:
  Member<AsnAny> distributionPoint_;
  Member<AsnAny> reasons_;
  Member<AsnAny> crlIssuer_;
  Member<GeneralNames> fullName_;
};

class CRLDistributionPoints
    : public ValueList<CRLDistributionPoints, DistributionPoint,
                       Interfaces<E_NO_INTERFACE, Answer<ICRLDistributionPoints, IID_CRL_DISTRIBUTION_POINTS>>> {
 public:
  CRLDistributionPoints() : ValueList(1) {}

  uint32_t QVX_CALL GetCount(int32_t* out) override { return CountOut(out); }
  uint32_t QVX_CALL GetUrl(int32_t index, char* out, uint32_t* outLength) override {
    return ReadAt(index, [&](DistributionPoint& point) { return point.GetUrl(out, outLength); });
  }
  uint32_t QVX_CALL AddUrl(const char* text) override { return InsertUrl(text, ItemCount()); }
  uint32_t QVX_CALL InsertUrl(const char* text, int32_t index) override {
    return InsertNew(index, [&](DistributionPoint& point) { return point.SetUrl(text); });
  }
  uint32_t QVX_CALL RemoveUrl(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllUrls() override { return ClearItems(); }
};

}  // namespace qvx

#endif

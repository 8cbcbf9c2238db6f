// AuthorityInfoAccessSyntax and SubjectInfoAccessSyntax, one class for both:
//   InfoAccessSyntax  ::= SEQUENCE OF AccessDescription
//   AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER, accessLocation GeneralName }
// Any location a GeneralName reads decodes; callers get and set URIs only.
#ifndef QVX_VALUES_INFO_ACCESS_H
#define QVX_VALUES_INFO_ACCESS_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/values.h"
#include "values/value_support.h"
#include "x509/general_name.h"

namespace qvx {

// Unknown interface ids answer E_INVALID_ARG, not E_NO_INTERFACE.
class AccessDescription
    : public Structure<AccessDescription, Interfaces<E_INVALID_ARG, Answer<IAccessDescription, IID_ACCESS_DESCRIPTION>>> {
 public:
  // Locations longer than this (UTF-16 units) are refused, so a caller's buffer of 2048
  // units always holds one.
  static constexpr uint32_t kMaxLocationUnits = 2047;

  AccessDescription() {
    Component(accessMethod_);
    Component(accessLocation_);
  }

  // outMethod gets the method text first; a location that is no URI then answers E_BAD_VALUE.
  uint32_t QVX_CALL GetAccess(char16_t* outLocation, char* outMethod) override;
  // Both are checked before either changes.
  uint32_t QVX_CALL SetAccess(const char16_t* location, const char* method) override;

 private:
  Member<AsnObjectIdentifier> accessMethod_;
  Member<GeneralName> accessLocation_;
};

class InfoAccessSyntax
    : public ValueList<InfoAccessSyntax, AccessDescription, Interfaces<E_NO_INTERFACE, Answer<IInfoAccess, IID_INFO_ACCESS>>> {
 public:
  uint32_t QVX_CALL GetCount(int32_t* out) override { return CountOut(out); }
  uint32_t QVX_CALL GetAccess(int32_t index, char16_t* outLocation, char* outMethod) override {
    return ReadAt(index, [&](AccessDescription& access) { return access.GetAccess(outLocation, outMethod); });
  }
  uint32_t QVX_CALL AddAccess(const char16_t* location, const char* method) override {
    return InsertAccess(ItemCount(), location, method);
  }
  uint32_t QVX_CALL InsertAccess(int32_t index, const char16_t* location, const char* method) override {
    return InsertNew(index, [&](AccessDescription& access) { return access.SetAccess(location, method); });
  }
  uint32_t QVX_CALL RemoveAccess(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllAccess() override { return ClearItems(); }
};

}  // namespace qvx

#endif

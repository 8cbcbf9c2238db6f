#include "values/distribution_points.h"

#include "frame/module.h"
#include "platform/platform.h"

namespace qvx {

DistributionPoint::DistributionPoint() {
  Component(distributionPoint_, ExplicitTag(0));
  Component(reasons_, ExplicitTag(1), kAbsent);
  Component(crlIssuer_, ExplicitTag(2), kAbsent);
  Adopt(fullName_);
  if (fullName_.AssignTag(ImplicitTag(0)) != E_OK) throw QvxException{E_INVALID_ARG};
}

uint32_t QVX_CALL DistributionPoint::GetUrl(char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  uint32_t rc = distributionPoint_.DecodeInto(fullName_.element());
  if (rc != E_OK) return rc;
  // Only the first name is looked at.
  GeneralNameText name;
  rc = fullName_.At(0).Read(&name, false);
  if (rc != E_OK) return rc;
  if (name.kind != GENERAL_NAME_URI) {
    *outLength = 1;
    if (out != nullptr) out[0] = 0;
    return E_OK;
  }
  rc = fullName_.At(0).Read(&name, true);
  if (rc != E_OK) return rc;
  uint32_t units = name.text->size();
  if (units > kMaxUrlUnits) return E_BAD_VALUE;
  if (out != nullptr) {
    if (CurrentModule() == nullptr) return E_NOT_INITIALIZED;
    // The caller sized out from the length: one octet per unit, and the terminator.
    platform::WideToAnsi(name.text->data(), out, units + 1);
  }
  *outLength = units;
  return E_OK;
}

uint32_t QVX_CALL DistributionPoint::SetUrl(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  if (CurrentModule() == nullptr) return E_NOT_INITIALIZED;
  uint32_t octets = 0;
  if (!MeasureBelow(text, kMaxUrlUnits + 1, &octets)) return E_INVALID_ARG;
  // A code page never gives more UTF-16 units than octets.
  Utf16Text converted;
  char16_t* units = converted.Prepare(octets);
  if (units == nullptr) return E_NO_MEMORY;
  platform::AnsiToWide(text, units, octets + 1);
  Ref<IElement> name;
  uint32_t rc = CreateElement(&Create<GeneralName>, name.out());
  if (rc == E_OK) rc = static_cast<GeneralName*>(name.get())->SetName(GENERAL_NAME_URI, units);
  if (rc != E_OK) return rc;
  rc = fullName_.ClearItems();
  if (rc == E_OK) rc = fullName_.InsertChecked(name.get(), 0);
  if (rc == E_OK) rc = distributionPoint_.SetFrom(fullName_.element());
  return rc;
}

}  // namespace qvx

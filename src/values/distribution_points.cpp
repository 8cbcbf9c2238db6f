/*
 * Converts a point's URL between code-page text and the encoded distributionPoint component.
 * GetUrl decodes that component into fullName_ and reads the first name; SetUrl fills fullName_
 * with one URI and encodes it back. Both overwrite fullName_, so nothing in it may be relied on
 * between calls.
 */
#include "values/distribution_points.h"

#include "frame/ansi_text.h"

namespace qvx {

DistributionPoint::DistributionPoint() {
  Component(distributionPoint_, ExplicitTag(0));
  Component(reasons_, ExplicitTag(1), kAbsent);
  Component(crlIssuer_, ExplicitTag(2), kAbsent);
  Adopt(fullName_);
  // This [0] sits inside the explicit [0] of the component and marks the fullName form. A
  // constructor has no return code, so failure is thrown.
  if (fullName_.AssignTag(ImplicitTag(0)) != E_OK) throw QvxException{E_INVALID_ARG};
}

uint32_t QVX_CALL DistributionPoint::GetUrl(char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  uint32_t rc = distributionPoint_.DecodeInto(fullName_.element());
  if (rc != E_OK) return rc;
  // Only the first name is looked at.
  const GeneralName* first = fullName_.At(0);
  if (first == nullptr) return E_NO_MEMORY;
  GeneralNameText name;
  rc = first->Read(&name, false);
  if (rc != E_OK) return rc;
  // Another kind of name is a success with empty text, not an error.
  if (name.kind != GENERAL_NAME_URI) {
    *outLength = 1;
    if (out != nullptr) out[0] = 0;
    return E_OK;
  }
  rc = first->Read(&name, true);
  if (rc != E_OK) return rc;
  uint32_t units = name.text->size();
  if (units > ansi::kMaxLength) return E_BAD_VALUE;
  // The caller sized out from the length.
  if (out != nullptr && (rc = ansi::ToAnsi(name.text->data(), units, out)) != E_OK) return rc;
  *outLength = units;
  return E_OK;
}

uint32_t QVX_CALL DistributionPoint::SetUrl(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  uint32_t octets = 0;
  uint32_t rc = ansi::Measure(text, &octets);
  if (rc != E_OK) return rc;
  Utf16Text converted;
  char16_t* units = converted.Prepare(octets);
  if (units == nullptr) return E_NO_MEMORY;
  ansi::ToWide(text, octets, units);
  Ref<IElement> name;
  rc = CreateElement(&Create<GeneralName>, name.out());
  if (rc == E_OK) rc = static_cast<GeneralName*>(name.get())->SetName(GENERAL_NAME_URI, units);
  if (rc != E_OK) return rc;
  // The old list is cleared only once the new name is complete. Inserting at 0 then leaves it as
  // the sole name, the one GetUrl reads.
  rc = fullName_.ClearItems();
  if (rc == E_OK) rc = fullName_.InsertChecked(name.get(), 0);
  if (rc == E_OK) rc = distributionPoint_.SetFrom(fullName_.element());
  return rc;
}

}  // namespace qvx

/*
 * Reads and writes one access method together with its URI location, checking kind and length
 * before the location is copied or set.
 */
#include "values/info_access.h"

#include <cstring>

namespace qvx {

uint32_t QVX_CALL AccessDescription::GetAccess(char16_t* outLocation, char* outMethod) {
  if (outLocation == nullptr || outMethod == nullptr) return E_INVALID_ARG;
  uint32_t length = 0;
  uint32_t rc = accessMethod_.GetText(outMethod, &length);
  if (rc != E_OK) return rc;
  GeneralNameText name;
  rc = accessLocation_.Read(&name, false);
  if (rc != E_OK) return rc;
  if (name.kind != GENERAL_NAME_URI) return E_BAD_VALUE;
  rc = accessLocation_.Read(&name, true);
  if (rc != E_OK) return rc;
  uint32_t units = name.text->size();
  if (units > kMaxLocationUnits) return E_BAD_VALUE;
  // The extra unit is the terminator: the longest location, 2047 units, copies 2048 units.
  std::memcpy(outLocation, name.text->data(), (size_t{units} + 1) * sizeof(char16_t));
  return E_OK;
}

uint32_t QVX_CALL AccessDescription::SetAccess(const char16_t* location, const char* method) {
  if (location == nullptr || method == nullptr) return E_INVALID_ARG;
  uint32_t rc = CheckOidText(method);
  if (rc != E_OK) return rc;
  uint32_t units = 0;
  if (!MeasureBelow(location, kMaxLocationUnits + 1, &units)) return E_INVALID_ARG;
  // The location goes first because SetName can still refuse it; the method text has already
  // passed CheckOidText, so a refusal here leaves the old method in place.
  rc = accessLocation_.SetName(GENERAL_NAME_URI, location);
  if (rc != E_OK) return rc;
  return accessMethod_.SetText(method);
}

}  // namespace qvx

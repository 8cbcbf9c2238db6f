#include "values/policies.h"

namespace qvx {
namespace {

// 1.2.804.2.1.1.1.2.1, the national qualified-certificate statement.
constexpr uint32_t kQualifiedStatement[] = {1, 2, 804, 2, 1, 1, 1, 2, 1};
constexpr const char* kQualifiedStatementText = "1.2.804.2.1.1.1.2.1";

}  // namespace

uint32_t QCStatement::IsQualifiedStatement(bool* out) const {
  if (!statementId_.IsSet()) return E_ABSENT;
  *out = OidIs(statementId_, kQualifiedStatement);
  return E_OK;
}

uint32_t QCStatements::FindQualified(int32_t* outIndex) const {
  *outIndex = -1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    bool qualified = false;
    uint32_t rc = At(i).IsQualifiedStatement(&qualified);
    if (rc != E_OK) return rc;
    if (qualified) {
      *outIndex = i;
      return E_OK;
    }
  }
  return E_OK;
}

uint32_t QVX_CALL QCStatements::IsQualified(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t index = -1;
  uint32_t rc = FindQualified(&index);
  if (rc == E_OK) *out = index >= 0 ? 1 : 0;
  return rc;
}

uint32_t QVX_CALL QCStatements::SetQualified() {
  int32_t index = -1;
  uint32_t rc = FindQualified(&index);
  if (rc != E_OK || index >= 0) return rc;
  return AppendNew([](QCStatement& statement) { return statement.SetStatementId(kQualifiedStatementText); });
}

uint32_t QVX_CALL QCStatements::RemoveQualified() {
  int32_t index = -1;
  uint32_t rc = FindQualified(&index);
  if (rc != E_OK) return rc;
  return index >= 0 ? RemoveAt(index) : E_NOT_FOUND;
}

}  // namespace qvx

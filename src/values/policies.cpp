/*
 * Reads CPS URIs out of policy qualifiers and keeps the national qualified statement in a
 * statement list. A URI request goes from the policy, which picks the qualifier by position, to
 * the qualifier, which decodes its stored value into a temporary string. The three list operations
 * on the qualified statement share one search that compares identifiers by arcs, and they act on
 * the index it returns.
 */
#include "values/policies.h"

#include "asn1/types/asn_string.h"

namespace qvx {
namespace {

// 1.2.804.2.1.1.1.2.1, the national qualified-certificate statement.
constexpr uint32_t kQualifiedStatement[] = {1, 2, 804, 2, 1, 1, 1, 2, 1};
// Must spell the same arcs as kQualifiedStatement: SetQualified writes this text and FindQualified
// compares the arcs, so a mismatch would append another statement on every call.
constexpr const char* kQualifiedStatementText = "1.2.804.2.1.1.1.2.1";
// 1.3.6.1.5.5.7.2.1, id-qt-cps: the qualifier is the URI of the practice statement.
constexpr uint32_t kCpsQualifier[] = {1, 3, 6, 1, 5, 5, 7, 2, 1};

}  // namespace

bool PolicyQualifierInfo::IsCps() const { return OidIs(qualifierId_, kCpsQualifier); }

uint32_t PolicyQualifierInfo::GetCpsUri(char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  Ref<IElement> uri;
  uint32_t rc = CreateElement(&Create<AsnIa5String>, uri.out());
  if (rc == E_OK) rc = qualifier_.DecodeInto(uri.get());
  if (rc != E_OK) return rc;
  // An IA5String holds units 1 to 0x7F only, so each is one 8-bit character.
  const Utf16Text& text = static_cast<AsnIa5String*>(uri.get())->text();
  // outLength is only written, not read as a capacity, so a caller learns the size from a first
  // call with out null.
  if (out != nullptr) {
    for (uint32_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text.data()[i]);
    out[text.size()] = '\0';
  }
  *outLength = text.size() + 2;
  return E_OK;
}

uint32_t PolicyInformation::GetCpsUri(int32_t n, char* out, uint32_t* outLength) {
  if (n < 0 || outLength == nullptr) return E_INVALID_ARG;
  if (!IsPresent(policyQualifiers_.element())) return E_NOT_FOUND;
  for (int32_t i = 0; i < policyQualifiers_.ItemCount(); ++i) {
    // Items pass the item type test on every insertion and decode.
    auto* qualifier = static_cast<PolicyQualifierInfo*>(policyQualifiers_.Item(i));
    if (qualifier == nullptr) return E_NO_MEMORY;
    // n drops only on CPS qualifiers, because && skips the decrement for others. With CPS, notice,
    // CPS and n = 1, the first lowers n to 0, the notice is passed over and the third is read.
    if (qualifier->IsCps() && n-- == 0) return qualifier->GetCpsUri(out, outLength);
  }
  return E_NOT_FOUND;
}

uint32_t QCStatement::IsQualifiedStatement(bool* out) const {
  if (!statementId_.IsSet()) return E_ABSENT;
  *out = OidIs(statementId_, kQualifiedStatement);
  return E_OK;
}

// Finding nothing is E_OK with index -1, so callers must test both the code and the index.
uint32_t QCStatements::FindQualified(int32_t* outIndex) const {
  *outIndex = -1;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    bool qualified = false;
    const QCStatement* statement = At(i);
    if (statement == nullptr) return E_NO_MEMORY;
    uint32_t rc = statement->IsQualifiedStatement(&qualified);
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
  // A list that already has the statement returns E_OK here, so repeated calls add no duplicate.
  if (rc != E_OK || index >= 0) return rc;
  return AppendNew([](QCStatement& statement) { return statement.SetStatementId(kQualifiedStatementText); });
}

uint32_t QVX_CALL QCStatements::RemoveQualified() {
  int32_t index = -1;
  uint32_t rc = FindQualified(&index);
  if (rc != E_OK) return rc;
  // Removes the first match only; with two such statements IsQualified still gives 1 after one
  // call.
  return index >= 0 ? RemoveAt(index) : E_NOT_FOUND;
}

}  // namespace qvx

// Certificate policies and qualified-certificate statements, carried by their identifiers:
//   CertificatePolicies ::= SEQUENCE SIZE (1..MAX) OF PolicyInformation
//   PolicyInformation   ::= SEQUENCE { policyIdentifier OBJECT IDENTIFIER,
//                                      policyQualifiers SEQUENCE SIZE (1..MAX) OF
//                                                       PolicyQualifierInfo OPTIONAL }
//   PolicyQualifierInfo ::= SEQUENCE { policyQualifierId OBJECT IDENTIFIER, qualifier ANY }
//   QCStatements        ::= SEQUENCE SIZE (1..MAX) OF QCStatement
//   QCStatement         ::= SEQUENCE { statementId OBJECT IDENTIFIER, statementInfo ANY OPTIONAL }
#ifndef QVX_VALUES_POLICIES_H
#define QVX_VALUES_POLICIES_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/values.h"
#include "values/value_support.h"

namespace qvx {

// A qualifier is reached only through its policy: the item has no interface id of its own.
struct IPolicyQualifierInfo : IUnknown {};

// Every qualifier is kept as read (the CPS pointer, a user notice, or any other) and written
// back unchanged; the CPS pointer can also be read as text.
class PolicyQualifierInfo
    : public Structure<PolicyQualifierInfo, Interfaces<E_NO_INTERFACE, Answer<IPolicyQualifierInfo>>> {
 public:
  PolicyQualifierInfo() {
    Component(qualifierId_);
    Component(qualifier_);
  }

  // Whether policyQualifierId is id-qt-cps (1.3.6.1.5.5.7.2.1).
  bool IsCps() const;
  // The qualifier read as the IA5String of a CPS URI, as 8-bit text: outLength gets the text
  // length plus 2, out (when given) the text and its terminator. A qualifier that is no
  // IA5String gives the decoding code.
  uint32_t GetCpsUri(char* out, uint32_t* outLength);

 private:
  Member<AsnObjectIdentifier> qualifierId_;
  Member<AsnAny> qualifier_;
};

class PolicyInformation
    : public Structure<PolicyInformation, Interfaces<E_NO_INTERFACE, Answer<IPolicyInformation, IID_POLICY_INFORMATION>>> {
 public:
  PolicyInformation() {
    Component(policyIdentifier_);
    Component(policyQualifiers_, 0, kAbsent);
    policyQualifiers_.SetItemKind(&Create<PolicyQualifierInfo>, 0);
    policyQualifiers_.minSize = 1;
  }

  uint32_t QVX_CALL GetPolicyId(char* out, uint32_t* outLength) override {
    return policyIdentifier_.GetText(out, outLength);
  }
  uint32_t QVX_CALL SetPolicyId(const char* text) override { return SetOidText(policyIdentifier_, text); }

  // The n-th CPS URI among the qualifiers, as PolicyQualifierInfo::GetCpsUri; E_NOT_FOUND when
  // the policy has n or fewer, E_INVALID_ARG for a negative n.
  uint32_t GetCpsUri(int32_t n, char* out, uint32_t* outLength);

 private:
  Member<AsnObjectIdentifier> policyIdentifier_;
  Member<AsnSequenceOf> policyQualifiers_;
};

class CertificatePolicies
    : public ValueList<CertificatePolicies, PolicyInformation,
                       Interfaces<E_NO_INTERFACE, Answer<ICertificatePolicies, IID_CERTIFICATE_POLICIES>>> {
 public:
  CertificatePolicies() : ValueList(1) {}

  uint32_t QVX_CALL GetCount(int32_t* out) override { return CountOut(out); }
  uint32_t QVX_CALL GetPolicy(int32_t index, char* out, uint32_t* outLength) override {
    return ReadAt(index, [&](PolicyInformation& policy) { return policy.GetPolicyId(out, outLength); });
  }
  uint32_t QVX_CALL AddPolicy(const char* text) override { return InsertPolicy(text, ItemCount()); }
  uint32_t QVX_CALL InsertPolicy(const char* text, int32_t index) override {
    return InsertNew(index, [&](PolicyInformation& policy) { return policy.SetPolicyId(text); });
  }
  uint32_t QVX_CALL RemovePolicy(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllPolicies() override { return ClearItems(); }
  uint32_t QVX_CALL GetCpsUri(int32_t policyIndex, int32_t n, char* out, uint32_t* outLength) override {
    return ReadAt(policyIndex, [&](PolicyInformation& policy) { return policy.GetCpsUri(n, out, outLength); });
  }
};

// Any statement decodes; statementInfo is kept as received and written back unchanged.
class QCStatement : public Structure<QCStatement, Interfaces<E_NO_INTERFACE, Answer<IQCStatement, IID_QC_STATEMENT>>> {
 public:
  QCStatement() {
    Component(statementId_);
    Component(statementInfo_, 0, kAbsent);
  }

  uint32_t QVX_CALL GetStatementId(char* out, uint32_t* outLength) override {
    return statementId_.GetText(out, outLength);
  }
  uint32_t QVX_CALL SetStatementId(const char* text) override { return SetOidText(statementId_, text); }

  // E_OK and whether this is the national qualified-certificate statement; E_ABSENT when
  // the identifier was never set.
  uint32_t IsQualifiedStatement(bool* out) const;

 private:
  Member<AsnObjectIdentifier> statementId_;
  Member<AsnAny> statementInfo_;
};

// Of the statements only the national qualified-certificate one is offered, as a property.
class QCStatements
    : public ValueList<QCStatements, QCStatement, Interfaces<E_NO_INTERFACE, Answer<IQCStatements, IID_QC_STATEMENTS>>> {
 public:
  QCStatements() : ValueList(1) {}

  uint32_t QVX_CALL IsQualified(int32_t* out) override;
  uint32_t QVX_CALL SetQualified() override;
  uint32_t QVX_CALL RemoveQualified() override;

 private:
  // The index of the first qualified statement, or -1; a statement that cannot be read ends
  // the search with its code.
  uint32_t FindQualified(int32_t* outIndex) const;
};

}  // namespace qvx

#endif

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
#ifndef QVX_X509_ALGORITHM_IDENTIFIER_H
#define QVX_X509_ALGORITHM_IDENTIFIER_H

#include "asn1/runtime/structure.h"
#include "asn1/types/asn_any.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/x509.h"

namespace qvx {

// Pairs an algorithm identifier with optional parameters of any type. The parameters stay an
// undecoded element whose type the caller chooses on reading, either by naming a creator, tag and
// interface or by passing an element to fill. Presence is tracked apart from content: reads go
// through a presence test, setting marks the parameters present, and removal works on the same
// element.
class AlgorithmIdentifier
    : public Structure<AlgorithmIdentifier,
                       Interfaces<E_NO_INTERFACE, Answer<IAlgorithmIdentifier, IID_ALGORITHM_IDENTIFIER>>> {
 public:
  AlgorithmIdentifier() {
    Component(algorithm_);
    // Component order is the encoding order, so the algorithm has to be registered before the
    // parameters.
    Component(parameters_, 0, kAbsent);
  }

  uint32_t QVX_CALL GetAlgorithm(char* out, uint32_t* outLength) override { return algorithm_.GetText(out, outLength); }
  uint32_t QVX_CALL SetAlgorithm(const char* text) override { return algorithm_.SetText(text); }
  uint32_t QVX_CALL HasParameters(int32_t* out) override { return PresenceOut(parameters_.element(), out); }
  uint32_t QVX_CALL GetParametersAs(CreatorFn creator, TagWord tag, uint32_t iid, void** out) override {
    if (out == nullptr) return E_INVALID_ARG;
    // The presence test comes before any decoding, so absent parameters are not handed to the
    // decoder as if they were an empty value.
    return IfPresent(parameters_.element(), [&] { return parameters_.GetAs(creator, tag, iid, out); });
  }
  uint32_t QVX_CALL GetParametersInto(IElement* element) override {
    if (element == nullptr) return E_INVALID_ARG;
    return IfPresent(parameters_.element(), [&] { return parameters_.DecodeInto(element); });
  }
  // Present first: a refused element leaves the parameters present and empty.
  uint32_t QVX_CALL SetParametersFrom(IElement* element) override {
    if (element == nullptr) return E_INVALID_ARG;
    SetPresence(parameters_.element(), true);
    return parameters_.SetFrom(element);
  }
  uint32_t QVX_CALL RemoveParameters() override { return Remove(parameters_.element()); }

  // Gives the codec itself, read-only, so that callers can compare arcs without going through
  // text.
  const ObjectIdentifierCodec& algorithm() const { return algorithm_; }

 private:
  Member<AsnObjectIdentifier> algorithm_;
  Member<AsnAny> parameters_;
};

}  // namespace qvx

#endif

// KeyUsage ::= BIT STRING { digitalSignature (0), ... decipherOnly (8) }
// ExtKeyUsageSyntax ::= SEQUENCE SIZE (1..MAX) OF KeyPurposeId
#ifndef QVX_VALUES_KEY_USAGE_H
#define QVX_VALUES_KEY_USAGE_H

#include "asn1/types/asn_bit_string.h"
#include "asn1/types/asn_object_identifier.h"
#include "quorvex/values.h"
#include "values/value_support.h"

namespace qvx {

// The bits are exchanged as an int32 whose bit n is the string's bit n. The SIZE (9) bound is
// kept for callers that read it, not applied: longer strings decode.
class KeyUsage : public Object<KeyUsage, BitStringCodec, Interfaces<E_NO_INTERFACE, Answer<IKeyUsage, IID_KEY_USAGE>>> {
 public:
  static constexpr uint32_t kNamedBits = 9;

  KeyUsage() { SetMaxSize(kNamedBits); }
  KeyUsage(const KeyUsage& other) : Object_(other) { SetMaxSize(kNamedBits); }

  uint32_t QVX_CALL GetUsage(int32_t* out) override;
  uint32_t QVX_CALL SetUsage(int32_t value) override;
};

class ExtKeyUsageSyntax
    : public ValueList<ExtKeyUsageSyntax, AsnObjectIdentifier,
                       Interfaces<E_NO_INTERFACE, Answer<IExtKeyUsage, IID_EXT_KEY_USAGE>>> {
 public:
  ExtKeyUsageSyntax() : ValueList(1) {}

  uint32_t QVX_CALL GetCount(int32_t* out) override { return CountOut(out); }
  uint32_t QVX_CALL GetPurpose(int32_t index, char* out, uint32_t* outLength) override {
    return ReadAt(index, [&](AsnObjectIdentifier& purpose) { return purpose.GetText(out, outLength); });
  }
  uint32_t QVX_CALL AddPurpose(const char* text) override { return InsertPurpose(text, ItemCount()); }
  uint32_t QVX_CALL InsertPurpose(const char* text, int32_t index) override {
    return InsertNew(index, [&](AsnObjectIdentifier& purpose) { return purpose.SetText(text); });
  }
  uint32_t QVX_CALL RemovePurpose(int32_t index) override { return RemoveAt(index); }
  uint32_t QVX_CALL RemoveAllPurposes() override { return ClearItems(); }
};

}  // namespace qvx

#endif

/*
 * Builds and reads the parts of an EnvelopedData that need more than a forwarded call, above all a
 * key-agreement entry with its choice of three originator forms. The constructors lay out the
 * components and name the classes a decode will create; the setters check an incoming object
 * before they change what is held. A new entry already has an empty issuer and serial number
 * selected, and asking for an originator form other than the selected one gives E_NOT_FOUND.
 */
#include "cms/enveloped_data.h"

#include <cstring>
#include <new>

#include "asn1/types/asn_any.h"
#include "x509/name.h"

namespace qvx {

uint32_t QVX_CALL OriginatorPublicKey::SetAlgorithm(IUnknown* algorithm) {
  Ref<IElement> element;
  uint32_t rc = AlgorithmElementOf(algorithm, &element);
  if (rc == E_OK) algorithm_.SetElement(element.get());
  return rc;
}

OriginatorInfo::OriginatorInfo() {
  for (int i = 0; i < 2; ++i) {
    Ref<IElement> part;
    uint32_t rc = CreateElement(&Create<AsnAny>, part.out());
    if (rc == E_OK) rc = AddSlot(part.get(), 1);
    if (rc != E_OK) throw QvxException{rc};
    // AddSlot has just put the part at the end, so the last index is its slot. It starts absent,
    // because both parts are optional.
    SetPresent(SlotCount() - 1, 0);
  }
}

// KeyAgreeRecipientInfo.

KeyAgreeRecipientInfo::KeyAgreeRecipientInfo() {
  Component(version_);
  Component(originator_, ExplicitTag(0));
  Component(ukm_, ExplicitTag(1), kAbsent);
  Component(keyEncryptionAlgorithm_);
  Component(recipientEncryptedKeys_);
  // This class has no setter for the version, so a new entry gets its 3 here.
  version_.SetValue(3);
  // The order of these calls gives the indices 0, 1 and 2 that the Alternative enumeration names;
  // GetOriginatorForm and the casts by form rest on it.
  if (originator_.AddAlternativeKind(&Create<IssuerAndSerialNumber>, 0) != E_OK ||
      originator_.AddAlternativeKind(&Create<AsnOctetString>, ImplicitTag(0)) != E_OK ||
      originator_.AddAlternativeKind(&Create<OriginatorPublicKey>, ImplicitTag(1)) != E_OK) {
    throw QvxException{E_NO_MEMORY};
  }
  Ref<IElement> identity;
  // Selecting a form now gives a new entry an originator to fill: AddRecipient takes it from
  // GetOriginator and writes the sender into it.
  uint32_t rc = originator_.SelectNew(kIssuerAndSerialNumber, identity.out());
  if (rc != E_OK) throw QvxException{rc};
  keyEncryptionAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  recipientEncryptedKeys_.SetItemKind(&Create<RecipientEncryptedKey>, 0);
}

uint32_t QVX_CALL KeyAgreeRecipientInfo::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  // With the slot emptied, the read makes a new AlgorithmIdentifier through the creator instead of
  // overwriting one that a caller passed in.
  keyEncryptionAlgorithm_.SetElement(nullptr);
  uint32_t rc = DecodeElement(data, available, outConsumed);
  // ukm() hands out the octets without asking for presence, so a value left from an earlier read
  // must go. This runs after a failed read too, before rc is returned.
  if (!IsPresent(ukm_.element())) ukm_.SetBytes(nullptr, 0);
  return rc;
}

IssuerAndSerialNumber* KeyAgreeRecipientInfo::OriginatorIdentity() {
  IElement* selection = originator_.Selection();
  if (selection == nullptr || originator_.SelectedAlternative() != kIssuerAndSerialNumber) return nullptr;
  // The cast holds because the constructor registers alternative 0 with the creator of
  // IssuerAndSerialNumber.
  return static_cast<IssuerAndSerialNumber*>(selection);
}

// A failed decode leaves no originator: the entry then names one by issuer and serial again.
uint32_t QVX_CALL KeyAgreeRecipientInfo::GetOriginator(IIssuerAndSerialNumber** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  if (originator_.Selection() == nullptr) {
    Ref<IElement> identity;
    uint32_t rc = originator_.SelectNew(kIssuerAndSerialNumber, identity.out());
    if (rc != E_OK) return rc;
  }
  IssuerAndSerialNumber* identity = OriginatorIdentity();
  if (identity == nullptr) return E_NOT_FOUND;
  return identity->QueryInterface(IID_ISSUER_AND_SERIAL_NUMBER, reinterpret_cast<void**>(out));
}

uint32_t QVX_CALL KeyAgreeRecipientInfo::GetOriginatorForm(int32_t* out) {
  if (out == nullptr) return E_INVALID_ARG;
  int32_t form = originator_.SelectedAlternative();
  // A negative index means that no alternative is selected.
  if (form < 0) return E_ABSENT;
  *out = form == kIssuerAndSerialNumber ? ORIGINATOR_ISSUER_AND_SERIAL_NUMBER
         : form == kKeyIdentifier       ? ORIGINATOR_KEY_IDENTIFIER
                                        : ORIGINATOR_PUBLIC_KEY;
  return E_OK;
}

uint32_t QVX_CALL KeyAgreeRecipientInfo::GetOriginatorKey(IOriginatorPublicKey** out) {
  if (out == nullptr) return E_INVALID_ARG;
  *out = nullptr;
  if (originator_.SelectedAlternative() != kPublicKey) return E_NOT_FOUND;
  return originator_.Selection()->QueryInterface(IID_ORIGINATOR_PUBLIC_KEY, reinterpret_cast<void**>(out));
}

uint32_t QVX_CALL KeyAgreeRecipientInfo::GetOriginatorKeyIdentifier(uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  if (originator_.SelectedAlternative() != kKeyIdentifier) return E_NOT_FOUND;
  // Alternative 1 is created as an AsnOctetString, which is what makes this cast valid.
  return static_cast<AsnOctetString*>(originator_.Selection())->GetBytes(out, outLength);
}

uint32_t QVX_CALL KeyAgreeRecipientInfo::SetKeyEncryptionAlgorithm(IUnknown* algorithm) {
  Ref<IElement> element;
  uint32_t rc = AlgorithmElementOf(algorithm, &element);
  if (rc == E_OK) keyEncryptionAlgorithm_.SetElement(element.get());
  return rc;
}

// The new key is checked before the old ones go.
uint32_t QVX_CALL KeyAgreeRecipientInfo::SetRecipientEncryptedKey(IUnknown* key) {
  Ref<IElement> element;
  uint32_t rc = x509::ElementOf(key, &element);
  if (rc != E_OK) return rc;
  if (!recipientEncryptedKeys_.IsItemKind(element.get())) return E_INVALID_ARG;
  recipientEncryptedKeys_.ClearItems();
  return recipientEncryptedKeys_.InsertChecked(element.get(), 0);
}

RecipientEncryptedKey* KeyAgreeRecipientInfo::KeyAt(int32_t index) const {
  // An index outside the list gives null, so callers have to test the result.
  if (!recipientEncryptedKeys_.ValidIndex(index)) return nullptr;
  return x509::InstanceOf<RecipientEncryptedKey>(recipientEncryptedKeys_.Item(index));
}

}  // namespace qvx

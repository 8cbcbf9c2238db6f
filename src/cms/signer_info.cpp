/*
 * Handles one signer of a CMS signed message: it decodes the signed attributes, yields the octets
 * and digest their signature covers, reads and writes the content-type and message-digest
 * attributes, and matches a signer by issuer and serial. The attribute setters build and fill a
 * new value before the set is changed, and the digest is taken over a fresh encoding of that same
 * set, so attributes have to be final before it is computed. Identity checks report a mismatch as
 * a successful call with a false result, which lets a search go on to the next signer.
 */
#include "cms/signer_info.h"

#include <cstring>
#include <memory>
#include <new>

#include "asn1/runtime/tlv.h"
#include "asn1/types/asn_object_identifier.h"
#include "documents/signing.h"
#include "frame/host_services.h"

namespace qvx {
namespace {

constexpr attribute_shortcuts::Row kContentTypeRow = {ATTR_CONTENT_TYPE, attribute_shortcuts::kPlain};
constexpr attribute_shortcuts::Row kMessageDigestRow = {ATTR_MESSAGE_DIGEST, attribute_shortcuts::kPlain};

// A new value of class T filled by fill(value), which is then set as the only value of the
// row's signed attribute: the old value goes only once the new one is in place.
template <class T, class I, class Fill>
uint32_t SetSignedValue(SignerAttributes& set, const attribute_shortcuts::Row& row, uint32_t iid, Fill fill) {
  Ref<I> value;
  uint32_t rc = CreateAndQuery(&Create<T>, iid, value.out_void());
  if (rc == E_OK) rc = fill(value.get());
  // Nothing has touched the set up to here, so text or octets that the value rejects leave the
  // existing attribute as it was.
  if (rc != E_OK) return rc;
  AttributeSetOwner owner{set};
  return attribute_shortcuts::Set(owner, row, value.get());
}

uint32_t RemoveSigned(SignerAttributes& set, const attribute_shortcuts::Row& row) {
  AttributeSetOwner owner{set};
  return attribute_shortcuts::Remove(owner, row);
}

}  // namespace

uint32_t QVX_CALL SignerAttributes::Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) {
  if (outConsumed == nullptr || (data == nullptr && available != 0)) return E_INVALID_ARG;
  TlvHeader h;
  uint32_t number = tag() & 0x1F;
  // Input that does not open with this set's own constructed context tag goes to DecodeElement
  // unchanged, with the current form kept, so the outcome for it is decided there.
  if (!ReadHeader(data, available, &h) || h.tagClass != TAG_CLASS_CONTEXT || h.number != number || !h.constructed) {
    return DecodeElement(data, available, outConsumed);
  }
  // The form is read from the first content octet: A0 len 31 is a whole SET inside the tag, so
  // explicit, while A0 len 30 starts directly with an attribute, so implicit. Empty content counts
  // as implicit. The length checks come first because data[h.headerLength] may lie beyond a
  // truncated input.
  bool wrapsSet = h.contentLength > 0 && FitsAvailable(h.headerLength, h.contentLength, available) &&
                  data[h.headerLength] == 0x31;
  // The form has to be set before decoding, so the earlier tag is kept and put back if the decode
  // fails.
  TagWord before = tag();
  SetForm(wrapsSet ? ATTRIBUTE_FORM_EXPLICIT : ATTRIBUTE_FORM_IMPLICIT);
  uint32_t rc = DecodeElement(data, available, outConsumed);
  if (rc != E_OK) AssignTag(before);
  return rc;
}

// In CMS the signature covers the attributes as a plain SET OF, not under the context tag they
// carry in the message. For an implicit set that means A0 becomes 31 with the length and content
// octets unchanged; only the output copy is altered, never the set.
uint32_t SignedAttributesToDigest(SignerAttributes& set, Octets* out) {
  uint32_t rc = signing::EncodeToBeSigned(set.element(), out);
  if (rc != E_OK) return rc;
  // The implicit form's header differs from the SET's only in its first octet.
  if (set.Form() == ATTRIBUTE_FORM_IMPLICIT && !out->empty()) out->data()[0] = 0x31;
  return E_OK;
}

uint32_t QVX_CALL MessageSigner::GetSignerId(char16_t* issuerOut, int32_t* issuerLength, uint8_t* serialOut) {
  if (issuerLength == nullptr) return E_INVALID_ARG;
  uint32_t rc = sid_.GetIssuer(issuerOut, issuerLength);
  // A null serialOut asks for the issuer alone; otherwise it needs room for SERIAL_NUMBER_SIZE
  // octets, as no length is passed in.
  if (rc != E_OK || serialOut == nullptr) return rc;
  uint32_t length = 0;
  return sid_.GetSerialNumber(serialOut, &length, SERIAL_NUMBER_SIZE);
}

uint32_t QVX_CALL MessageSigner::SetSignerId(const char16_t* issuer, const uint8_t* serial) {
  if (issuer == nullptr || serial == nullptr) return E_INVALID_ARG;
  uint32_t rc = sid_.SetIssuer(issuer);
  return rc != E_OK ? rc : sid_.SetSerialNumber(serial, SERIAL_NUMBER_SIZE);
}

// The caller passes a terminated issuer and SERIAL_NUMBER_SIZE serial octets, neither checked for
// null here. The fixed-size serial is compared first, which spares most mismatches the issuer text
// and its allocation. Only running out of memory is returned as an error; an identity that cannot
// be read simply does not match.
uint32_t MessageSigner::Matches(const char16_t* issuer, const uint8_t* serial, bool* outMatch) {
  *outMatch = false;
  uint8_t own[SERIAL_NUMBER_SIZE] = {};
  uint32_t length = 0;
  if (sid_.GetSerialNumber(own, &length, SERIAL_NUMBER_SIZE) != E_OK) return E_OK;
  if (std::memcmp(own, serial, SERIAL_NUMBER_SIZE) != 0) return E_OK;
  int32_t units = 0;
  // The first call asks for the size alone; units includes the terminator.
  uint32_t rc = sid_.GetIssuer(nullptr, &units);
  if (rc == E_NO_MEMORY) return rc;
  if (rc != E_OK || units < 1) return E_OK;
  std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[static_cast<size_t>(units)]);
  if (!text) return E_NO_MEMORY;
  int32_t again = 0;
  if (sid_.GetIssuer(text.get(), &again) != E_OK || again != units) return E_OK;
  text[static_cast<size_t>(units) - 1] = u'\0';
  size_t i = 0;
  // Compares exact code units, with no folding of case or spacing. The loop stops at the end of
  // the own text or at the first difference, so "CN=A" against "CN=AB" stops at index 4, where the
  // terminator differs from B and the result is false.
  for (; text[i] != u'\0' && text[i] == issuer[i]; ++i) {
  }
  *outMatch = text[i] == issuer[i];
  return E_OK;
}

uint32_t QVX_CALL MessageSigner::DigestSignedAttributes(const uint8_t* hashParameters, uint8_t* outDigest) {
  if (hashParameters == nullptr || outDigest == nullptr) return E_INVALID_ARG;
  Octets covered;
  uint32_t rc = SignedAttributesToDigest(signedAttrs_, &covered);
  return rc != E_OK ? rc : host::Digest(covered.data(), covered.size(), hashParameters, outDigest);
}

uint32_t QVX_CALL MessageSigner::GetContentTypeAttribute(char* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  Ref<IObjectIdentifier> oid;
  uint32_t rc = attribute_shortcuts::Get(signedAttrs_, kContentTypeRow, oid.out());
  return rc != E_OK ? rc : oid->GetText(out, outLength);
}

uint32_t QVX_CALL MessageSigner::SetContentTypeAttribute(const char* text) {
  if (text == nullptr) return E_INVALID_ARG;
  return SetSignedValue<AsnObjectIdentifier, IObjectIdentifier>(
      signedAttrs_, kContentTypeRow, IID_OBJECT_IDENTIFIER, [&](IObjectIdentifier* oid) { return oid->SetText(text); });
}

uint32_t QVX_CALL MessageSigner::RemoveContentTypeAttribute() { return RemoveSigned(signedAttrs_, kContentTypeRow); }

uint32_t QVX_CALL MessageSigner::GetMessageDigestAttribute(uint8_t* out, uint32_t* outLength) {
  if (outLength == nullptr) return E_INVALID_ARG;
  Ref<IOctetString> octets;
  uint32_t rc = attribute_shortcuts::Get(signedAttrs_, kMessageDigestRow, octets.out());
  return rc != E_OK ? rc : octets->GetBytes(out, outLength);
}

uint32_t QVX_CALL MessageSigner::SetMessageDigestAttribute(const uint8_t* data, uint32_t length) {
  // Null data is accepted with length 0, which sets an empty octet string.
  if (data == nullptr && length != 0) return E_INVALID_ARG;
  return SetSignedValue<AsnOctetString, IOctetString>(
      signedAttrs_, kMessageDigestRow, IID_OCTET_STRING, [&](IOctetString* octets) { return octets->SetBytes(data, length); });
}

uint32_t QVX_CALL MessageSigner::RemoveMessageDigestAttribute() { return RemoveSigned(signedAttrs_, kMessageDigestRow); }

// Identities.

uint32_t IssuerTextForm::Take(const char16_t* text) {
  // The caller's text is the fallback when Name cannot parse or rewrite it, so it must outlive
  // this object's use of text_. Assigning it first also keeps text_ from pointing into an earlier
  // canonical_ that the reset below frees.
  text_ = text;
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<Name>, element.out());
  if (rc != E_OK) return rc;
  Name* name = static_cast<Name*>(element.get());
  int32_t units = 0;
  if (name->SetText(text) != E_OK || name->GetText(nullptr, &units) != E_OK || units < 1) return E_OK;
  canonical_.reset(new (std::nothrow) char16_t[static_cast<size_t>(units)]);
  if (!canonical_) return E_NO_MEMORY;
  int32_t again = 0;
  if (name->GetText(canonical_.get(), &again) != E_OK || again != units) return E_OK;
  canonical_[static_cast<size_t>(units) - 1] = u'\0';
  // Switched only after the rewritten text is complete and terminated; canonical_ owns the buffer
  // that text_ now points to.
  text_ = canonical_.get();
  return E_OK;
}

// Follows the same rules as MessageSigner::Matches for a bare identity. As the issuer is compared
// unit by unit, it has to be spelled the way GetIssuer writes it.
uint32_t IdentityMatches(IssuerAndSerialNumber& identity, const char16_t* issuer, const uint8_t* serial,
                         bool* outMatch) {
  *outMatch = false;
  uint8_t own[SERIAL_NUMBER_SIZE] = {};
  uint32_t length = 0;
  if (identity.GetSerialNumber(own, &length, SERIAL_NUMBER_SIZE) != E_OK) return E_OK;
  if (std::memcmp(own, serial, SERIAL_NUMBER_SIZE) != 0) return E_OK;
  int32_t units = 0;
  uint32_t rc = identity.GetIssuer(nullptr, &units);
  if (rc == E_NO_MEMORY) return rc;
  if (rc != E_OK || units < 1) return E_OK;
  std::unique_ptr<char16_t[]> text(new (std::nothrow) char16_t[static_cast<size_t>(units)]);
  if (!text) return E_NO_MEMORY;
  int32_t again = 0;
  // A second length that differs from the first means the buffer cannot be relied on, so the
  // identity counts as not matching.
  if (identity.GetIssuer(text.get(), &again) != E_OK || again != units) return E_OK;
  text[static_cast<size_t>(units) - 1] = u'\0';
  size_t i = 0;
  for (; text[i] != u'\0' && text[i] == issuer[i]; ++i) {
  }
  *outMatch = text[i] == issuer[i];
  return E_OK;
}

}  // namespace qvx

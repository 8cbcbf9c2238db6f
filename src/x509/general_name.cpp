/*
 * Translates between the CHOICE that encodes a general name and the pair of kind and text that
 * callers use. Kinds 1 to 3 are told apart by the tag of an IA5String; kinds 4 and 5 share one tag
 * and differ by the OID inside the otherName. Both ways of getting a name go through Read, which
 * lends the text instead of copying it. The list adds code page conversion on top and hands UTF-16
 * text to SetName of a single name.
 */
#include "x509/general_name.h"

#include <cstring>

#include "frame/ansi_text.h"
#include "x509/x509_support.h"

namespace qvx {
namespace {

// The otherName types of the two private name forms, kinds 4 and 5.
const char* const kPrivateNameOids[] = {"1.3.6.1.4.1.99999.1.1.4.1", "1.3.6.1.4.1.99999.1.1.4.2"};

// The tag words of the IA5String forms, kinds 1 to 3.
constexpr TagWord kStringTags[] = {ImplicitTag(1), ImplicitTag(2), ImplicitTag(6)};
constexpr TagWord kOtherNameTag = ImplicitTag(0);

bool ValidKind(int32_t kind) { return kind >= GENERAL_NAME_EMAIL && kind <= GENERAL_NAME_PRIVATE_2; }

}  // namespace

// Registers the four alternatives by tag, the same tags that Read matches and SetName assigns. A
// constructor has no return code, so a failed registration throws.
GeneralName::GeneralName() {
  if (AddAlternativeKind(&Create<AnotherName>, kOtherNameTag) != E_OK) throw QvxException{E_NO_MEMORY};
  for (TagWord tag : kStringTags) {
    if (AddAlternativeKind(&Create<AsnIa5String>, tag) != E_OK) throw QvxException{E_NO_MEMORY};
  }
}

uint32_t GeneralName::Read(GeneralNameText* out, bool withText) const {
  IElement* selected = Selection();
  if (selected == nullptr) return E_ABSENT;
  TagWord tag = 0;
  uint32_t rc = selected->GetTag(&tag);
  if (rc != E_OK) return rc;
  for (int32_t i = 0; i < 3; ++i) {
    if (tag != kStringTags[i]) continue;
    AsnIa5String* string = x509::InstanceOf<AsnIa5String>(selected);
    if (string == nullptr) return E_BAD_VALUE;
    // The position in kStringTags gives the kind, not the tag number: tag [6] is at i = 2 and so
    // yields kind 3.
    out->kind = GENERAL_NAME_EMAIL + i;
    if (withText) {
      selected->AddRef();
      out->holder.reset(selected);
      out->text = &string->text();
    }
    return E_OK;
  }
  AnotherName* other = tag == kOtherNameTag ? x509::InstanceOf<AnotherName>(selected) : nullptr;
  if (other == nullptr) return E_BAD_VALUE;
  x509::OidText type;
  rc = x509::ReadOid(other->typeId(), &type);
  if (rc != E_OK) return rc;
  int32_t kind = 0;
  for (int32_t i = 0; i < 2; ++i) {
    if (std::strcmp(type.text, kPrivateNameOids[i]) == 0) kind = GENERAL_NAME_PRIVATE_1 + i;
  }
  // Zero still means that neither private OID matched, since the private kinds are 4 and 5.
  if (kind == 0) return E_BAD_VALUE;
  if (withText) {
    // Unlike the IA5String forms, the text here lives in a string newly decoded from the
    // otherName's value. Moving value into holder hands over that object without relocating it, so
    // the pointer taken just before stays valid.
    Ref<IElement> value;
    rc = other->GetValueAs(&Create<AsnUtf8String>, 0, IID_ELEMENT, value.out_void());
    if (rc != E_OK) return rc;
    out->text = &static_cast<AsnUtf8String*>(value.get())->text();
    out->holder = std::move(value);
  }
  out->kind = kind;
  return E_OK;
}

uint32_t QVX_CALL GeneralName::GetName(int32_t* kind, char16_t* text) {
  if (kind == nullptr) return E_INVALID_ARG;
  GeneralNameText name;
  uint32_t rc = Read(&name, text != nullptr);
  if (rc != E_OK) return rc;
  *kind = name.kind;
  if (text != nullptr) std::memcpy(text, name.text->data(), (size_t{name.text->size()} + 1) * sizeof(char16_t));
  return E_OK;
}

uint32_t QVX_CALL GeneralName::SetName(int32_t kind, const char16_t* text) {
  if (!ValidKind(kind) || text == nullptr) return E_INVALID_ARG;
  Ref<IElement> name;
  uint32_t rc = E_OK;
  if (kind <= GENERAL_NAME_URI) {
    rc = CreateElement(&Create<AsnIa5String>, name.out());
    // The reverse of the lookup in Read: kind 3 takes index 2, which is tag [6].
    if (rc == E_OK) rc = name->SetTag(kStringTags[kind - GENERAL_NAME_EMAIL]);
    if (rc == E_OK) rc = static_cast<AsnIa5String*>(name.get())->SetText(text);
  } else {
    rc = CreateElement(&Create<AnotherName>, name.out());
    // When creation failed, this pointer is not used, because each later step runs only while rc
    // is E_OK.
    AnotherName* other = static_cast<AnotherName*>(name.get());
    if (rc == E_OK) rc = other->SetTypeId(kPrivateNameOids[kind - GENERAL_NAME_PRIVATE_1]);
    Ref<IElement> value;
    if (rc == E_OK) rc = CreateElement(&Create<AsnUtf8String>, value.out());
    if (rc == E_OK) rc = static_cast<AsnUtf8String*>(value.get())->SetText(text);
    if (rc == E_OK) rc = other->SetValueFrom(value.get());
    if (rc == E_OK) rc = name->SetTag(kOtherNameTag);
  }
  return rc != E_OK ? rc : Select(name.get());
}

uint32_t QVX_CALL GeneralNames::GetCount(int32_t* out) { return x509::CountOut(*this, out); }

uint32_t QVX_CALL GeneralNames::GetName(int32_t index, int32_t* kind, char* text, int32_t* length) {
  if (kind == nullptr || length == nullptr || !ValidIndex(index)) return E_INVALID_ARG;
  GeneralNameText name;
  const GeneralName* item = At(index);
  if (item == nullptr) return E_NO_MEMORY;
  uint32_t rc = item->Read(&name, true);
  if (rc != E_OK) return rc;
  uint32_t units = name.text->size();
  // Checked before anything is written, so a name that is too long leaves text, kind and length
  // untouched. The length reported does not count a terminator.
  if (units > ansi::kMaxLength) return E_INVALID_ARG;
  // The caller sized text from the length.
  if (text != nullptr && (rc = ansi::ToAnsi(name.text->data(), units, text)) != E_OK) return rc;
  *kind = name.kind;
  *length = static_cast<int32_t>(units);
  return E_OK;
}

uint32_t QVX_CALL GeneralNames::InsertName(int32_t kind, const char* text, int32_t index) {
  if (!ValidKind(kind) || text == nullptr || index < 0 || index > ItemCount()) return E_INVALID_ARG;
  uint32_t octets = 0;
  uint32_t rc = ansi::Measure(text, &octets);
  if (rc != E_OK) return rc;
  Utf16Text converted;
  // One UTF-16 unit is reserved for each octet of the input. The buffer belongs to converted,
  // which therefore has to live until SetName has read the units.
  char16_t* units = converted.Prepare(octets);
  if (units == nullptr) return E_NO_MEMORY;
  ansi::ToWide(text, octets, units);
  Ref<IElement> name;
  rc = CreateElement(&Create<GeneralName>, name.out());
  if (rc == E_OK) rc = static_cast<GeneralName*>(name.get())->SetName(kind, units);
  return rc != E_OK ? rc : InsertChecked(name.get(), index);
}

}  // namespace qvx

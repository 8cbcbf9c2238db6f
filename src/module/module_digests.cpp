/*
 * Computes two digests by first building a DER-style encoding in memory and then passing it to the
 * host's digest service. A name text is parsed into a Name element and encoded from there, with
 * the default digest parameters; an octet string is wrapped in its own header, with parameters the
 * caller must supply.
 */
#include "module/module_digests.h"

#include <cstring>

#include "asn1/runtime/encapsulation.h"
#include "asn1/runtime/octets.h"
#include "asn1/runtime/tlv.h"
#include "frame/host_services.h"
#include "frame/object.h"
#include "quorvex/result.h"
#include "x509/name.h"

namespace qvx {

uint32_t DigestNameText(const char16_t* text, uint8_t* outDigest) {
  if (text == nullptr || outDigest == nullptr) return E_INVALID_ARG;
  Ref<IElement> element;
  uint32_t rc = CreateElement(&Create<Name>, element.out());
  if (rc != E_OK) return rc;
  // The cast holds because the element was created as a Name just above.
  rc = static_cast<Name*>(element.get())->SetText(text);
  if (rc != E_OK) return rc;
  Octets encoding;
  rc = StoreEncoding(element.get(), &encoding);
  if (rc != E_OK) return rc;
  return host::Digest(encoding.data(), encoding.size(), host::DefaultDigestParameters(), outDigest);
}

// The OCTET STRING TLV is written directly: header and data, one copy of the data.
uint32_t DigestOctetString(const uint8_t* data, uint32_t length, const uint8_t* parameters, uint8_t* outDigest) {
  if ((data == nullptr && length != 0) || parameters == nullptr || outDigest == nullptr) return E_INVALID_ARG;
  // With a null buffer this call only measures the header. Five data octets take a 2-octet header,
  // 7 in total.
  uint32_t header = WriteHeader(4, 0, false, length, nullptr);
  uint32_t total = 0;
  // A total beyond 32 bits is refused before anything is allocated.
  if (!AddLength(header, length, &total)) return E_NO_MEMORY;
  Octets encoding;
  if (!encoding.Resize(total)) return E_NO_MEMORY;
  WriteHeader(4, 0, false, length, encoding.data());
  // Empty input may come with a null pointer, which memcpy must not be given.
  if (length != 0) std::memcpy(encoding.data() + header, data, length);
  return host::Digest(encoding.data(), total, parameters, outDigest);
}

}  // namespace qvx

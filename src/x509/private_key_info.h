// EncryptedPrivateKeyInfo ::= SEQUENCE { encryptionAlgorithm AlgorithmIdentifier,
//                                        encryptedData OCTET STRING }
// PrivateKeyInfo ::= SEQUENCE {
//   version INTEGER (0 in a new object; a decoded value is kept), privateKeyAlgorithm
//   AlgorithmIdentifier, privateKey OCTET STRING,
//   attributes [0] IMPLICIT SET OF Attribute OPTIONAL (written when it has an item) }
//
// The private key octets live in a secret OCTET STRING, wiped whenever they are replaced or
// the structure goes.
#ifndef QVX_X509_PRIVATE_KEY_INFO_H
#define QVX_X509_PRIVATE_KEY_INFO_H

#include "asn1/runtime/collection.h"
#include "asn1/runtime/deferred_element.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "asn1/types/asn_octet_string.h"
#include "asn1/types/asn_secret_octet_string.h"
#include "quorvex/private_key.h"
#include "x509/algorithm_identifier.h"
#include "x509/attribute.h"
#include "x509/attribute_lookup.h"
#include "x509/signed_structure.h"

namespace qvx {

class EncryptedPrivateKeyInfo
    : public Structure<EncryptedPrivateKeyInfo,
                       Interfaces<E_NO_INTERFACE, Answer<IEncryptedPrivateKeyInfo, IID_ENCRYPTED_PRIVATE_KEY_INFO>>> {
 public:
  static constexpr uint32_t kCloneCode = E_UNKNOWN_TYPE;

  EncryptedPrivateKeyInfo() {
    Component(encryptionAlgorithm_);
    Component(encryptedData_);
    encryptionAlgorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
  }

  // A decode reads the algorithm into an identifier of its own, never into one a caller set.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    encryptionAlgorithm_.SetElement(nullptr);
    return DecodeElement(data, available, outConsumed);
  }

  uint32_t QVX_CALL GetEncryptionAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(encryptionAlgorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetEncryptionAlgorithm(IUnknown* algorithm) override {
    return HoldAlgorithm(encryptionAlgorithm_, algorithm);
  }
  uint32_t QVX_CALL GetEncryptedData(uint8_t* out, uint32_t* outLength) override {
    return encryptedData_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL SetEncryptedData(const uint8_t* data, uint32_t length) override {
    return encryptedData_.SetBytes(data, length);
  }

  // The object itself is held, not a copy; only an AlgorithmIdentifier is taken.
  static uint32_t HoldAlgorithm(Member<DeferredElement>& holder, IUnknown* algorithm) {
    Ref<IElement> element;
    uint32_t rc = AlgorithmElementOf(algorithm, &element);
    if (rc == E_OK) holder.SetElement(element.get());
    return rc;
  }

 private:
  Member<DeferredElement> encryptionAlgorithm_;
  Member<AsnOctetString> encryptedData_;
};

// The key structure and IPrivateKeyInfo. Self is the concrete class and Map its interface
// map, which names IPrivateKeyInfo through AttributeAddView: the private-key document derives
// from this with its own identity and interfaces, and its slots of the same name share these
// operations.
template <class Self, class Map>
class PrivateKeyInfoBase : public Structure<Self, Map> {
 public:
  PrivateKeyInfoBase() {
    this->Component(version_);
    this->Component(algorithm_);
    this->Component(privateKey_);
    this->Component(attributes_, ImplicitTag(0), kWhenNonEmpty);
    algorithm_.SetCreator(&Create<AlgorithmIdentifier>, 0);
    attributes_.SetItemKind(&Create<Attribute>, 0);
    version_.SetValue(0);
  }

  // A decode reads the algorithm into an identifier of its own, never into one a caller set.
  uint32_t QVX_CALL Decode(const uint8_t* data, uint32_t available, uint32_t* outConsumed) override {
    algorithm_.SetElement(nullptr);
    return this->DecodeElement(data, available, outConsumed);
  }

  uint32_t QVX_CALL GetPrivateKeyAlgorithm(IAlgorithmIdentifier** out) override {
    return Give(algorithm_, IID_ALGORITHM_IDENTIFIER, out);
  }
  uint32_t QVX_CALL SetPrivateKeyAlgorithm(IUnknown* algorithm) override {
    return EncryptedPrivateKeyInfo::HoldAlgorithm(algorithm_, algorithm);
  }
  uint32_t QVX_CALL GetPrivateKeyOctets(uint8_t* out, uint32_t* outLength) override {
    return privateKey_.GetBytes(out, outLength);
  }
  uint32_t QVX_CALL SetPrivateKeyOctets(const uint8_t* data, uint32_t length) override {
    return privateKey_.SetBytes(data, length);
  }
  // Only items of the set's item type are taken (Attribute, or AttributeDocument in a document).
  QVX_ATTRIBUTE_LIST_SLOTS(attributes_)

  // The item type of the attribute set (tag word 0); the document holds AttributeDocuments.
  void SetAttributesType(CreatorFn creator) { attributes_.SetItemKind(creator, 0); }
  const CollectionCodec& attributes() const { return attributes_; }
  // The stored key octets, for readers that must not copy them.
  const SecretOctets& privateKeyOctets() const { return privateKey_.octets(); }

 private:
  Member<AsnInteger> version_;
  Member<DeferredElement> algorithm_;
  Member<AsnSecretOctetString> privateKey_;
  Member<AsnSetOf> attributes_;
};

class PrivateKeyInfo
    : public PrivateKeyInfoBase<PrivateKeyInfo,
                                Interfaces<E_NO_INTERFACE, Answer<AttributeAddView<PrivateKeyInfo, IPrivateKeyInfo>,
                                                                  IID_PRIVATE_KEY_INFO>>> {};

}  // namespace qvx

#endif

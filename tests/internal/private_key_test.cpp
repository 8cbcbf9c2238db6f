// The private-key structures without the host boundary: the plain and document item types of
// the attribute set seen through both views, the encrypted form, and the wiping of key octets
// whenever they are replaced, copied for work or destroyed.
#include <gtest/gtest.h>

#include <vector>

#include "asn1/types/asn_secret_octet_string.h"
#include "documents/private_key_document.h"
#include "support/internal.h"
#include "x509/attribute.h"
#include "x509/private_key_info.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class PrivateKeys : public LiveCountTest {};

const char kAlgorithm[] = "30 0D 06 0B 2A 86 24 02 01 01 01 01 03 01 01";

Ref<IElement> NewAttribute(CreatorFn creator) {
  Ref<IElement> attribute;
  attribute.reset(creator());
  Ref<IAttribute> view = Query<IAttribute>(attribute.get(), IID_ATTRIBUTE);
  EXPECT_EQ(E_OK, view->SetType("1.3.6.1.4.1.99999.1.1.2.5"));
  Ref<IElement> value(New<AsnOctetString>());
  EXPECT_EQ(E_OK, DecodeHex(value.get(), "04 01 07"));
  EXPECT_EQ(E_OK, view->AddValueFrom(value.get()));
  return attribute;
}

TEST_F(PrivateKeys, AttributeItemTypesThroughBothViews) {
  Ref<IElement> plainAttribute = NewAttribute(&Create<Attribute>);
  Ref<IElement> attributeDocument = NewAttribute(&Create<AttributeDocument>);

  // The document takes only attribute documents, through its own interface and the
  // structure's alike; a plain attribute answers IID_ATTRIBUTE but is not of the item type.
  Ref<IElement> document(New<PrivateKeyDocument>());
  Ref<IPrivateKeyDocument> doc = Query<IPrivateKeyDocument>(document.get(), IID_PRIVATE_KEY_DOCUMENT);
  Ref<IPrivateKeyInfo> embedded = Query<IPrivateKeyInfo>(document.get(), IID_PRIVATE_KEY_INFO);
  EXPECT_EQ(E_INVALID_ARG, doc->AddAttribute(plainAttribute.get()));
  EXPECT_EQ(E_INVALID_ARG, embedded->AddAttribute(plainAttribute.get()));
  EXPECT_EQ(E_OK, doc->AddAttribute(attributeDocument.get()));

  // The plain structure the reverse.
  Ref<IElement> structure(New<PrivateKeyInfo>());
  Ref<IPrivateKeyInfo> info = Query<IPrivateKeyInfo>(structure.get(), IID_PRIVATE_KEY_INFO);
  EXPECT_EQ(E_INVALID_ARG, info->AddAttribute(attributeDocument.get()));
  EXPECT_EQ(E_OK, info->AddAttribute(plainAttribute.get()));
  int32_t count = 0;
  ASSERT_EQ(E_OK, info->GetAttributeCount(&count));
  EXPECT_EQ(1, count);
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NO_INTERFACE, structure->QueryInterface(IID_PRIVATE_KEY_DOCUMENT, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(E_NOT_SUPPORTED, structure->Clone(IID_PRIVATE_KEY_INFO, &none));

  // A decoded plain structure makes plain attributes and re-encodes as read.
  const std::string der = std::string("30 37 02 01 01 ") + kAlgorithm +
                          " 04 02 AA BB A0 1F 30 1D 06 0C 2B 06 01 04 01 86 8D 1F 01 01 02 05 31 0D 04 01 07"
                          " 04 08 01 02 03 04 05 06 07 08";
  ASSERT_EQ(E_OK, DecodeHex(structure.get(), der));
  EXPECT_EQ(Hex(der), Encoded(structure.get()));
  Ref<IAttribute> item;
  ASSERT_EQ(E_OK, info->GetAttribute(0, item.out()));
  Ref<IElement> itemElement = Query<IElement>(item.get(), IID_ELEMENT);
  EXPECT_NE(nullptr, x509::InstanceOf<Attribute>(itemElement.get()));
}

TEST_F(PrivateKeys, EncryptedPrivateKeyInfo) {
  Ref<IElement> element(New<EncryptedPrivateKeyInfo>());
  Ref<IEncryptedPrivateKeyInfo> info = Query<IEncryptedPrivateKeyInfo>(element.get(), IID_ENCRYPTED_PRIVATE_KEY_INFO);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_UNKNOWN_TYPE, element->Clone(IID_ENCRYPTED_PRIVATE_KEY_INFO, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_NO_INTERFACE, element->QueryInterface(IID_PRIVATE_KEY_INFO, &out));
  Encoded(element.get(), E_ABSENT);  // no algorithm yet

  Ref<IAlgorithmIdentifier> algorithm;
  ASSERT_EQ(E_OK, info->GetEncryptionAlgorithm(algorithm.out()));
  ASSERT_EQ(E_OK, algorithm->SetAlgorithm("1.3.6.1.4.1.99999.1.1.1.2"));
  const uint8_t data[] = {1, 2, 3};
  ASSERT_EQ(E_OK, info->SetEncryptedData(data, 3));
  const Bytes written = Encoded(element.get());
  EXPECT_EQ(Hex("30 15 30 0E 06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02 04 03 01 02 03"), written);
  uint32_t length = 0;
  ASSERT_EQ(E_OK, info->GetEncryptedData(nullptr, &length));
  EXPECT_EQ(3u, length);

  // Only an algorithm identifier is held; a decode reads into a fresh one and leaves the
  // identifier a caller holds alone.
  Ref<IElement> notAlgorithm(New<AsnOctetString>());
  EXPECT_EQ(E_INVALID_ARG, info->SetEncryptionAlgorithm(notAlgorithm.get()));
  ASSERT_EQ(E_OK, DecodeHex(element.get(), std::string("30 11 ") + kAlgorithm + " 04 00"));
  char text[64];
  uint32_t textLength = 0;
  ASSERT_EQ(E_OK, algorithm->GetAlgorithm(text, &textLength));
  EXPECT_STREQ("1.3.6.1.4.1.99999.1.1.1.2", text);
  Ref<IAlgorithmIdentifier> decoded;
  ASSERT_EQ(E_OK, info->GetEncryptionAlgorithm(decoded.out()));
  ASSERT_EQ(E_OK, decoded->GetAlgorithm(text, &textLength));
  EXPECT_STREQ("1.2.804.2.1.1.1.1.3.1.1", text);
  ASSERT_EQ(E_OK, info->SetEncryptionAlgorithm(algorithm.get()));
  EXPECT_EQ(written.size() - 3, Encoded(element.get()).size());
}

// Records every block the secret buffers free: its size and whether it held only zeros at
// the moment it went back to the allocator.
struct FreedBlock {
  uint32_t size;
  bool zeros;
};
std::vector<FreedBlock>* g_freed = nullptr;

void RecordFree(const uint8_t* block, uint32_t size) {
  bool zeros = true;
  for (uint32_t i = 0; i < size; ++i) zeros = zeros && block[i] == 0;
  if (g_freed != nullptr) g_freed->push_back({size, zeros});
}

class KeyWiping : public PrivateKeys {
 protected:
  void SetUp() override {
    PrivateKeys::SetUp();
    g_freed = &freed_;
    SecretOctets::SetFreeObserver(&RecordFree);
  }
  void TearDown() override {
    SecretOctets::SetFreeObserver(nullptr);
    g_freed = nullptr;
    PrivateKeys::TearDown();
  }
  // The sizes of the blocks freed so far, each checked to be wiped; the record is emptied.
  std::vector<uint32_t> TakeFreed() {
    std::vector<uint32_t> sizes;
    for (const FreedBlock& b : freed_) {
      EXPECT_TRUE(b.zeros) << "a block of " << b.size << " octets was freed unwiped";
      sizes.push_back(b.size);
    }
    freed_.clear();
    return sizes;
  }

  std::vector<FreedBlock> freed_;
};

TEST_F(KeyWiping, KeyOctetsAreWipedOnEveryReplacementAndAtTheEnd) {
  using Sizes = std::vector<uint32_t>;
  const Bytes first(40, 0x5A), second(32, 0xC3);
  {
    Ref<IElement> document(New<PrivateKeyDocument>());
    Ref<IPrivateKeyInfo> info = Query<IPrivateKeyInfo>(document.get(), IID_PRIVATE_KEY_INFO);
    ASSERT_EQ(E_OK, info->SetPrivateKeyOctets(first.data(), 40));
    EXPECT_EQ(Sizes(), TakeFreed());
    ASSERT_EQ(E_OK, info->SetPrivateKeyOctets(second.data(), 32));
    EXPECT_EQ(Sizes({40}), TakeFreed()) << "the old key goes when a new one is set";

    // A decode replaces the key too, and so does a decode that fails after the key.
    ASSERT_EQ(E_OK, DecodeHex(document.get(), std::string("30 16 02 01 00 ") + kAlgorithm + " 04 02 AA BB"));
    EXPECT_EQ(Sizes({32}), TakeFreed());
    EXPECT_NE(E_OK, DecodeHex(document.get(), std::string("30 19 02 01 00 ") + kAlgorithm + " 04 03 01 02 03 A0 01"));
    EXPECT_EQ(Sizes({2}), TakeFreed());

    // The key's owner goes with the last reference.
    ASSERT_EQ(E_OK, info->SetPrivateKeyOctets(first.data(), 40));
    TakeFreed();
  }
  EXPECT_EQ(Sizes({40}), TakeFreed()) << "destruction wipes the key";

  // The structure's key holder, its working copies and SetPrivateKey's refusals.
  {
    AsnSecretOctetString* key = static_cast<AsnSecretOctetString*>(New<AsnSecretOctetString>());
    ASSERT_EQ(E_OK, key->SetBytes(first.data(), 40));
    Ref<IElement> into(New<AsnOctetString>());
    ASSERT_EQ(E_OK, key->SetBytes(Hex("04 02 01 02").data(), 4));
    TakeFreed();
    ASSERT_EQ(E_OK, key->DecodeInto(into.get()));
    EXPECT_EQ(Sizes({4}), TakeFreed()) << "the decode's working copy";
    ASSERT_EQ(E_OK, key->SetFrom(into.get()));
    EXPECT_EQ(Sizes({4}), TakeFreed()) << "the value SetFrom replaces";
    ASSERT_EQ(E_OK, key->SetMaxSize(2));
    EXPECT_EQ(E_SIZE_CONSTRAINT, key->SetBytes(first.data(), 3));
    EXPECT_EQ(Sizes({4}), TakeFreed());
    key->Release();
    EXPECT_EQ(Sizes(), TakeFreed());
  }
}

TEST_F(KeyWiping, SecretOctetsBuffer) {
  SecretOctets octets;
  const uint8_t data[] = {9, 8, 7, 6, 5};
  ASSERT_TRUE(octets.Assign(data, 5));
  // Assigning from inside itself.
  ASSERT_TRUE(octets.Assign(octets.data() + 1, 3));
  EXPECT_EQ(Bytes({8, 7, 6}), Bytes(octets.data(), octets.data() + octets.size()));
  EXPECT_EQ(std::vector<uint32_t>({5}), TakeFreed());
  {
    SecretOctets copy(octets);
    SecretOctets taken;
    taken.TakeFrom(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(3u, taken.size());
  }
  EXPECT_EQ(std::vector<uint32_t>({3}), TakeFreed()) << "a moved block is freed once";
  ASSERT_TRUE(octets.Resize(6));
  EXPECT_EQ(Bytes(6, 0), Bytes(octets.data(), octets.data() + 6));
  octets.Clear();
  EXPECT_EQ(std::vector<uint32_t>({3, 6}), TakeFreed());
  EXPECT_TRUE(octets.Assign(nullptr, 0));
  EXPECT_TRUE(octets.empty());
}

}  // namespace

// The password-protected key container with the recording test host: what the host is handed
// and what the container holds, a key that opens with its password and not with another, the
// passwords and host answers that are refused before the container changes, and the plaintext
// buffers, which must be wiped whatever happens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asn1/types/asn_secret_octet_string.h"
#include "documents/private_key_document.h"
#include "documents/protected_key_container.h"
#include "frame/ansi_text.h"
#include "frame/host_services.h"
#include "national/dstu4145_params.h"
#include "national/parameter_sets.h"
#include "support/der_build.h"
#include "support/internal.h"
#include "support/test_host.h"

using namespace qvx;
using namespace qvx_internal;
using qvx_support::Tlv;
using qvx_test::TestHost;

namespace {

// Counters at namespace scope because the free observer is a plain function pointer and carries no
// context. The wiping test zeroes both before it installs WatchFree.
int g_freed = 0;
int g_unwiped = 0;
// Returns at the first nonzero octet, so a block adds at most one to g_unwiped however much of it
// was left.
void WatchFree(const uint8_t* block, uint32_t size) {
  ++g_freed;
  for (uint32_t i = 0; i < size; ++i) {
    if (block[i] != 0) {
      ++g_unwiped;
      return;
    }
  }
}

// Gives each test a fresh host and a ready key. The host services and the module flag are global,
// so they are set for each test and withdrawn after it.
class KeyContainer : public LiveCountTest {
 protected:
  void SetUp() override {
    LiveCountTest::SetUp();
    host::SetServices(host_.services());
    ansi::SetModuleInitialized(true);
    key_ = NewKey();
  }
  void TearDown() override {
    // A fixture member lives on after TearDown, so the key is released by hand here, while the
    // host services are still installed and before the base class finishes.
    key_.reset();
    ansi::SetModuleInitialized(false);
    host::SetServices(nullptr);
    LiveCountTest::TearDown();
  }

  // Builds the same key each time: 256 bits are the 32 octets 0x31 to 0x50, and the rest of the
  // array stays zero. The tests can therefore compare whole encodings.
  static Ref<IPrivateKeyDocument> NewKey() {
    Ref<IElement> element(New<PrivateKeyDocument>());
    Ref<IPrivateKeyDocument> key = Query<IPrivateKeyDocument>(element.get(), IID_PRIVATE_KEY_DOCUMENT);
    Ref<IElement> paramsElement(New<Dstu4145Params>());
    Ref<IDstu4145Params> params = Query<IDstu4145Params>(paramsElement.get(), IID_DSTU4145_PARAMS);
    EXPECT_EQ(E_OK, params->SetNamedCurve(1, 6, nullptr));
    uint8_t d[PRIVATE_KEY_SIZE] = {};
    for (int i = 0; i < 32; ++i) d[i] = static_cast<uint8_t>(0x31 + i);
    EXPECT_EQ(E_OK, key->SetPrivateKey(d, 256, params.get()));
    return key;
  }
  Ref<IProtectedKeyContainer> NewContainer() {
    Ref<IElement> element(New<ProtectedKeyContainer>());
    return Query<IProtectedKeyContainer>(element.get(), IID_PROTECTED_KEY_CONTAINER);
  }
  // Encodes in two calls: a null buffer asks for the length, then the second call fills a vector
  // of that size. If the length cannot be had, the result is empty.
  static Bytes Der(IUnknown* object) {
    Ref<IElement> element = Query<IElement>(object, IID_ELEMENT);
    uint32_t n = 0;
    if (element->Encode(nullptr, &n) != E_OK) return Bytes();
    Bytes out(n);
    element->Encode(out.data(), &n);
    return out;
  }

  TestHost host_;
  Ref<IPrivateKeyDocument> key_;
};

TEST_F(KeyContainer, AKeyOpensWithItsPasswordAndNotWithAnother) {
  const Bytes plain = Der(key_.get());
  Ref<IProtectedKeyContainer> container = NewContainer();
  ASSERT_EQ(E_OK, container->Protect(key_.get(), "correct horse"));
  EXPECT_EQ(u"correct horse", host_.password);
  EXPECT_EQ(0u, host_.passwordZero);
  EXPECT_TRUE(host_.startingVectorsZero);
  EXPECT_EQ(Bytes(sbox::Default(), sbox::Default() + 64), host_.passwordParameters) << "the default box";

  // The container: the algorithm with the host's two values, then the ciphertext, as long as
  // the plaintext.
  Bytes der = Der(container.get());
  // Finds where the outer SEQUENCE's content starts. A length octet with the high bit set gives
  // the number of length octets in its low seven bits: 30 81 C8 has a header of 2 + 1 = 3 octets,
  // 30 30 one of 2.
  size_t header = (der[1] & 0x80) != 0 ? 2 + (der[1] & 0x7F) : 2;
  Bytes oid = Hex("06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 02");
  ASSERT_GT(der.size(), header + oid.size() + 2);
  // The extra 2 skips the inner SEQUENCE's tag and its length, which is taken to be a single
  // octet; that holds while the algorithm's content is under 128 octets.
  EXPECT_EQ(ToHex(oid), ToHex(Bytes(der.begin() + header + 2, der.begin() + header + 2 + oid.size())));
  std::string hex = ToHex(der);
  EXPECT_NE(std::string::npos, hex.find(ToHex(Tlv(0x04, Hex("70 71 72 73 74"))))) << hex;
  // The zeros are only filler: this element supplies the tag and length octets that a ciphertext
  // as long as the plaintext must have. The next checks compare that header alone, then look at
  // the value separately.
  Bytes ciphertext = Tlv(0x04, Bytes(plain.size(), 0));
  ASSERT_GT(der.size(), ciphertext.size());
  Bytes tail(der.end() - static_cast<long>(ciphertext.size()), der.end());
  EXPECT_EQ(ToHex(Bytes(ciphertext.begin(), ciphertext.end() - static_cast<long>(plain.size()))),
            ToHex(Bytes(tail.begin(), tail.end() - static_cast<long>(plain.size()))));
  EXPECT_NE(plain, Bytes(tail.end() - static_cast<long>(plain.size()), tail.end())) << "no plaintext in the container";

  // Read back through the encoding, as a stored container is.
  Ref<IProtectedKeyContainer> stored = NewContainer();
  // The blob borrows der's storage; der is declared before stored and so outlives it.
  Blob blob = {static_cast<uint32_t>(der.size()), der.data()};
  ASSERT_EQ(E_OK, stored->SetEncoded(&blob));
  Ref<IPrivateKeyDocument> opened;
  ASSERT_EQ(E_OK, stored->Unprotect("correct horse", opened.out()));
  ASSERT_TRUE(opened);
  EXPECT_EQ(plain, Der(opened.get()));
  // The value the host produced while protecting comes back to it from the decoded container.
  EXPECT_EQ(Bytes({0x70, 0x71, 0x72, 0x73, 0x74}), host_.passwordValue);

  // Another password: the host refuses it, or, with a host that cannot tell, the decode does.
  Ref<IPrivateKeyDocument> wrong;
  EXPECT_EQ(E_HOST_FAILED, stored->Unprotect("wrong horse", wrong.out()));
  EXPECT_FALSE(wrong);
  host_.passwordCheck = false;
  // Starts as a non-null pointer, so the null check below proves that a failed Unprotect clears
  // its output.
  IPrivateKeyDocument* garbage = reinterpret_cast<IPrivateKeyDocument*>(&garbage);
  uint32_t rc = stored->Unprotect("wrong horse", &garbage);
  // Which code comes back depends on where the wrongly decrypted octets stop making sense as DER,
  // so several are accepted.
  EXPECT_TRUE(rc == E_BAD_VALUE || rc == E_TRUNCATED || rc == E_SIZE_CONSTRAINT) << rc;
  EXPECT_EQ(nullptr, garbage);
}

TEST_F(KeyContainer, PasswordsAreCheckedBeforeAnythingHappens) {
  // The table keeps pointers into these two strings, so they must outlive it.
  const std::string longest(kMaxPasswordOctets, 'p');
  const std::string tooLong(kMaxPasswordOctets + 1, 'p');
  struct Case {
    const char* what;
    const char* password;
    uint32_t code;
  } cases[] = {
      {"null", nullptr, E_INVALID_ARG},
      {"64 octets", tooLong.c_str(), E_INVALID_ARG},
      {"63 octets", longest.c_str(), E_OK},
      {"empty", "", E_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<IProtectedKeyContainer> container = NewContainer();
    int calls = host_.passwordEncryptCalls;
    EXPECT_EQ(c.code, container->Protect(key_.get(), c.password));
    // A refused password must leave the host's call count as it was; an accepted one adds exactly
    // one call.
    EXPECT_EQ(c.code == E_OK ? calls + 1 : calls, host_.passwordEncryptCalls);
    Ref<IPrivateKeyDocument> out;
    calls = host_.passwordDecryptCalls;
    // For the refused passwords the container is still empty here, yet the code expected is the
    // same as from Protect.
    EXPECT_EQ(c.code, container->Unprotect(c.password, out.out()));
    EXPECT_EQ(c.code == E_OK ? calls + 1 : calls, host_.passwordDecryptCalls);
    EXPECT_EQ(c.code == E_OK, static_cast<bool>(out));
  }
  // The text reaches the host in UTF-16 from the system code page (off Windows the library's
  // platform layer takes code page 1251).
  Ref<IProtectedKeyContainer> container = NewContainer();
#ifndef _WIN32
  // Each octet becomes one UTF-16 unit, 0xCF turning into U+041F. On Windows the result would
  // depend on the system's code page, hence the guard.
  ASSERT_EQ(E_OK, container->Protect(key_.get(), "\xCF\xE0\xF0\xEE\xEB\xFC"));
  EXPECT_EQ(u"Пароль", host_.password);
#endif
  ASSERT_EQ(E_OK, container->Protect(key_.get(), "Secret 1"));
  EXPECT_EQ(u"Secret 1", host_.password);
  ansi::SetModuleInitialized(false);
  EXPECT_EQ(E_NOT_INITIALIZED, container->Protect(key_.get(), "x"));
  ansi::SetModuleInitialized(true);
}

TEST_F(KeyContainer, AFailedProtectionLeavesTheContainerAsItWas) {
  Ref<IProtectedKeyContainer> container = NewContainer();
  ASSERT_EQ(E_OK, container->Protect(key_.get(), "first"));
  const Bytes before = Der(container.get());
  struct Case {
    const char* what;
    uint32_t result;
    // In the last two cases the host reports success, so only the length it gives can cause the
    // refusal. The first has a good length, so only the result can.
    int32_t length;
  } cases[] = {
      {"the host fails", 1, 5},
      {"a second value of 8 octets", 0, 8},
      {"a negative length", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.passwordEncryptResult = c.result;
    host_.passwordValueLength = c.length;
    EXPECT_EQ(E_HOST_FAILED, container->Protect(key_.get(), "second"));
    // Byte equality shows that nothing is stored until the host's answer has been accepted.
    EXPECT_EQ(before, Der(container.get()));
  }
  host_.passwordEncryptResult = 0;
  // The longest length accepted here, one below the refused 8. The result is also put back to 0,
  // since the loop left its last settings in the host.
  host_.passwordValueLength = 7;
  ASSERT_EQ(E_OK, container->Protect(key_.get(), "second"));
  EXPECT_NE(before, Der(container.get()));
  Ref<IPrivateKeyDocument> out;
  EXPECT_EQ(E_OK, container->Unprotect("second", out.out()));
}

TEST_F(KeyContainer, AnotherAlgorithmIsRefusedWithoutTheHost) {
  Ref<IProtectedKeyContainer> container = NewContainer();
  Ref<IPrivateKeyDocument> out;
  EXPECT_NE(E_OK, container->Unprotect("x", out.out())) << "nothing protected yet";
  // 1.3.6.1.4.1.99999.1.1.1.3 and a text that only starts like the right one.
  for (const char* oid : {"06 0C 2B 06 01 04 01 86 8D 1F 01 01 01 03", "06 0D 2B 06 01 04 01 86 8D 1F 01 01 01 02 01"}) {
    Bytes der = Tlv(0x30, qvx_support::Cat({Tlv(0x30, qvx_support::Cat({Hex(oid),
                                                                        Hex("30 08 04 04 01 02 03 04 04 00")})),
                                            Hex("04 03 01 02 03")}));
    Blob blob = {static_cast<uint32_t>(der.size()), der.data()};
    // The encoding itself is accepted; the algorithm is judged only when the container is opened.
    ASSERT_EQ(E_OK, container->SetEncoded(&blob));
    IPrivateKeyDocument* stale = reinterpret_cast<IPrivateKeyDocument*>(&blob);
    EXPECT_EQ(E_BAD_VALUE, container->Unprotect("x", &stale));
    EXPECT_EQ(nullptr, stale);
  }
  // Also covers the call on the empty container at the top.
  EXPECT_EQ(0, host_.passwordDecryptCalls);
}

TEST_F(KeyContainer, PlaintextBuffersAreWipedOnEveryPath) {
  g_freed = g_unwiped = 0;
  SecretOctets::SetFreeObserver(&WatchFree);
  {
    Ref<IProtectedKeyContainer> container = NewContainer();
    ASSERT_EQ(E_OK, container->Protect(key_.get(), "pw"));
    Ref<IPrivateKeyDocument> out;
    ASSERT_EQ(E_OK, container->Unprotect("pw", out.out()));
    out.reset();
    EXPECT_EQ(E_HOST_FAILED, container->Unprotect("other", out.out()));
    host_.passwordCheck = false;
    EXPECT_NE(E_OK, container->Unprotect("other", out.out()));
    // Here the host refuses during Protect, so the plaintext prepared for it has to be wiped on
    // the error path.
    host_.passwordEncryptResult = 1;
    EXPECT_EQ(E_HOST_FAILED, container->Protect(key_.get(), "pw"));
  }
  SecretOctets::SetFreeObserver(nullptr);
  // Five calls were made, and at least one block for each is expected. Without this bound, a zero
  // count of unwiped blocks could just mean that the observer never ran.
  EXPECT_GE(g_freed, 5);
  EXPECT_EQ(0, g_unwiped);
}

}  // namespace

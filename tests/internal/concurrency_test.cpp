// Reference counts under concurrency: threads AddRef, Release and QueryInterface shared
// objects while others create and destroy their own. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "documents/certificate_document.h"
#include "module/module.h"
#include "support/internal.h"
#include "support/shared_files.h"
#include "x509/general_name.h"

using namespace qvx;
using namespace qvx_internal;

namespace {

class Concurrency : public LiveCountTest {};

TEST_F(Concurrency, SharedCountsAndPrivateObjects) {
  const int kThreads = 6;
  const int kRounds = 20000;
  IElement* shared = New<AsnInteger>();
  IElement* sharedList = New<AsnSequenceOf>();
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (t % 2 == 0) {
          // Shared objects: references only, never the value (one object, one thread).
          void* view = nullptr;
          if (shared->QueryInterface(IID_INTEGER, &view) != E_OK) failed = true;
          shared->AddRef();
          static_cast<IInteger*>(view)->Release();
          shared->Release();
          sharedList->AddRef();
          sharedList->Release();
        } else {
          // Private objects: created, used and destroyed by this thread alone.
          IElement* own = New<AsnSequenceOf>();
          IElement* item = New<AsnInteger>();
          Ref<ICollection> list = Query<ICollection>(own, IID_SEQUENCE_OF);
          list->SetItemType(&Create<AsnInteger>, 0);
          if (list->AddItem(item) != E_OK) failed = true;
          item->Release();
          list.reset();
          own->Release();
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(failed);
  EXPECT_EQ(1u, shared->AddRef() - 1) << "every reference taken was given back";
  shared->Release();
  shared->Release();
  sharedList->Release();
}

TEST_F(Concurrency, TheLastTwoReferencesReleasedTogether) {
  // Two threads drop the last two references of the same objects at once: each object is
  // destroyed exactly once, by whichever release reached 0.
  const int kObjects = 20000;
  std::vector<IElement*> objects;
  for (int i = 0; i < kObjects; ++i) {
    IElement* e = New<AsnInteger>();
    e->AddRef();
    objects.push_back(e);
  }
  std::atomic<int> zeros{0};
  auto drop = [&] {
    for (IElement* e : objects) {
      if (e->Release() == 0) ++zeros;
    }
  };
  std::thread a(drop);
  std::thread b(drop);
  a.join();
  b.join();
  EXPECT_EQ(kObjects, zeros.load());
}

TEST_F(Concurrency, ItemsSharedByACopyAndMembersOfAStructure) {
  // A shallow copy shares its items: one thread drops copies (releasing the shared items)
  // while another takes and drops references to the same items through the original. Member
  // interfaces count on their structure, from any thread.
  IElement* list = New<AsnSequenceOf>();
  Ref<ICollection> items = Query<ICollection>(list, IID_SEQUENCE_OF);
  items->SetItemType(&Create<AsnInteger>, 0);
  for (int i = 0; i < 8; ++i) {
    Ref<IElement> item(New<AsnInteger>());
    ASSERT_EQ(E_OK, items->AddItem(item.get()));
  }
  std::vector<IElement*> items8;
  for (int i = 0; i < 8; ++i) {
    IElement* item = nullptr;
    ASSERT_EQ(E_OK, items->GetItem(i, IID_ELEMENT, reinterpret_cast<void**>(&item)));
    items8.push_back(item);
  }
  std::atomic<bool> failed{false};
  std::thread copies([&] {
    for (int round = 0; round < 5000; ++round) {
      void* copy = nullptr;
      if (list->Clone(IID_ELEMENT, &copy) != E_OK) failed = true;
      static_cast<IElement*>(copy)->Release();
    }
  });
  std::thread references([&] {
    for (int round = 0; round < 5000; ++round) {
      for (IElement* item : items8) {
        void* view = nullptr;
        if (item->QueryInterface(IID_INTEGER, &view) != E_OK) failed = true;
        static_cast<IInteger*>(view)->Release();
      }
    }
  });
  copies.join();
  references.join();
  EXPECT_FALSE(failed);
  for (IElement* item : items8) EXPECT_EQ(2u, item->AddRef() - 1) << "the list's reference and ours";
  for (IElement* item : items8) {
    item->Release();
    item->Release();
  }
  items.reset();
  list->Release();
}

// Distinct documents on distinct threads share no state but the live-object counter: each
// thread decodes, reads the name texts and extensions (the module's text conversions
// included) and writes its own certificate. Under ThreadSanitizer any hidden shared buffer
// shows up as a race.
class ConcurrencyOfDocuments : public LiveCountTest {
 protected:
  void SetUp() override {
    LiveCountTest::SetUp();
    ASSERT_EQ(E_OK, ModuleInitialize());
  }
  void TearDown() override {
    ModuleFinalize();
    LiveCountTest::TearDown();
  }
};

TEST_F(ConcurrencyOfDocuments, DecodeAndReadOnEveryThread) {
  const char* const files[] = {"fixtures/real/certs/diia-test-sign.der", "fixtures/real/certs/diia-ca.der",
                               "fixtures/real/certs/cao-root-2020.der", "fixtures/real/certs/selfsigned-curve6.der"};
  std::vector<Bytes> certificates;
  for (const char* f : files) {
    certificates.push_back(ReadSharedFile(f));
    ASSERT_FALSE(certificates.back().empty()) << f;
  }
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const Bytes& der = certificates[t % certificates.size()];
      Bytes first;
      for (int round = 0; round < 150; ++round) {
        Ref<IElement> e(New<CertificateDocument>());
        Ref<ICertificateDocument> doc = Query<ICertificateDocument>(e.get(), IID_CERTIFICATE_DOCUMENT);
        Blob in = {static_cast<uint32_t>(der.size()), const_cast<uint8_t*>(der.data())};
        if (doc->SetEncoded(&in) != E_OK) failed = true;
        int32_t length = 0;
        if (doc->GetSubject(nullptr, &length) != E_OK) failed = true;
        std::u16string subject(static_cast<size_t>(length), u'\0');
        if (doc->GetSubject(&subject[0], &length) != E_OK) failed = true;
        Ref<IGeneralNames> names;
        if (doc->GetSubjectAltName(names.out()) == E_OK) {
          int32_t kind = 0, units = 0;
          std::string text(2048, '\0');
          names->GetName(0, &kind, &text[0], &units);
        }
        Bytes encoded = Encoded(e.get());
        if (round == 0) first = encoded;
        if (encoded != first || encoded != der) failed = true;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(failed);
}

}  // namespace

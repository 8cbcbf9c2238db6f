// Reference counts under concurrency: threads AddRef, Release and QueryInterface shared
// objects while others create and destroy their own. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "asn1/runtime/collection.h"
#include "asn1/runtime/structure.h"
#include "asn1/types/asn_integer.h"
#include "support/internal.h"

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

}  // namespace

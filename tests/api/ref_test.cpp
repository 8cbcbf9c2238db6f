// The public interface holder as a host uses it: queries into another holder or into itself,
// failures that leave the target empty, and reference counts that end where they started.
#include "support/fixture.h"

using namespace qvx;
using namespace qvx_test;

namespace {

class RefTest : public ModuleTest {};

TEST_F(RefTest, QueriesAndOwnership) {
  Ref<ICertificateDocument> doc(Create<ICertificateDocument>(KEY_CERTIFICATE_DOCUMENT, IID_CERTIFICATE_DOCUMENT));
  ASSERT_TRUE(doc);

  Ref<ICertificate> view = doc.Query<ICertificate>(IID_CERTIFICATE);
  EXPECT_TRUE(view);
  Ref<IElement> element;
  EXPECT_EQ(E_OK, view.Query(IID_ELEMENT, &element));
  EXPECT_TRUE(element);

  // A failed query answers the object's code and leaves the target empty, even a filled one.
  Ref<IElement> target = doc.Query<IElement>(IID_ELEMENT);
  EXPECT_EQ(E_NO_INTERFACE, doc.Query(IID_CERTIFICATE_LIST, &target));
  EXPECT_FALSE(target);
  EXPECT_FALSE(doc.Query<ICertificateList>(IID_CERTIFICATE_LIST));

  // Into itself: the old reference goes only after the new one is held.
  Ref<IUnknown> self = doc.Query<IUnknown>(IID_UNKNOWN);
  doc.reset();
  view.reset();
  element.reset();
  EXPECT_EQ(E_OK, self.Query(IID_CERTIFICATE_DOCUMENT, &self));
  EXPECT_TRUE(self);

  // An empty holder has nothing to ask.
  Ref<IUnknown> empty;
  EXPECT_EQ(E_INVALID_ARG, empty.Query(IID_UNKNOWN, &target));
  EXPECT_FALSE(target);

  // Moves hand the one reference on.
  Ref<IUnknown> moved(std::move(self));
  EXPECT_FALSE(self);
  EXPECT_TRUE(moved);
  IUnknown* raw = moved.release();
  EXPECT_FALSE(moved);
  raw->Release();
}

}  // namespace

// The factory table and the two registries: row order, exact OID matching, codes.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/registry.h"
#include "quorvex/ids.h"
#include "quorvex/result.h"

using namespace qvx;

namespace {

// Checks the factory table by position and by key, then the registry lookups from OID text to id
// and back from id to text. Refusals are tested next to values that succeed, so a lookup that is
// off by one row or matches loosely fails here.
TEST(Registry, FactoryKeysAreInOrder) {
  uint32_t n = 0;
  const FactoryRow* rows = FactoryTable(&n);
  ASSERT_EQ(49u, n);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(0x1301u + i, rows[i].key);
  // Both probes lie one step outside the table: 49 rows starting at 0x1301 end at 0x1331.
  EXPECT_EQ(nullptr, FindFactoryRow(0x1300));
  EXPECT_EQ(nullptr, FindFactoryRow(0x1332));
  // Keys are consecutive, so subtracting the first gives the row index: 0x1320 - 0x1301 = 31.
  EXPECT_EQ(rows[0x1320 - 0x1301].creator, FindFactoryRow(0x1327)->creator) << "one class for both keys";
}

TEST(Registry, IdsFromOidTexts) {
  struct Case {
    Registry registry;
    const char* oid;
    uint32_t code;
    uint32_t id;
  } cases[] = {
      {Registry::kAttributes, "1.2.840.113549.1.9.4", E_OK, 0x110e},
      {Registry::kAttributes, "1.2.840.113549.1.9.04", E_INVALID_ARG, 0},
      {Registry::kAttributes, "OID.1.2.840.113549.1.9.4", E_INVALID_ARG, 0},
      {Registry::kAttributes, "1.2.840.113549.1.9.14", E_OK, 0x1117},
      {Registry::kExtensions, "2.5.29.9", E_OK, 0x1211},
      {Registry::kExtensions, "2.5.29.17", E_OK, 0x1212},
      {Registry::kExtensions, "2.5.29.1", E_INVALID_ARG, 0},
      {Registry::kExtensions, "1.3.6.1.5.5.7.1.11", E_OK, 0x1217},
  };
  for (const Case& c : cases) {
    uint32_t id = 0;
    EXPECT_EQ(c.code, RegistryIdFromOid(c.registry, c.oid, &id)) << c.oid;
    if (c.code == E_OK) {
      EXPECT_EQ(c.id, id) << c.oid;
    }
    EXPECT_EQ(c.code == E_OK ? 1 : 0, IsRegisteredOid(c.registry, c.oid));
  }
  uint32_t id = 0;
  EXPECT_EQ(E_INVALID_ARG, RegistryIdFromOid(Registry::kAttributes, nullptr, &id));
}

TEST(Registry, OidTextsFromIds) {
  uint32_t length = 0;
  // A null buffer only measures: 20 characters and the terminator give 21.
  ASSERT_EQ(E_OK, RegistryOidFromId(Registry::kAttributes, 0x1103, nullptr, &length));
  EXPECT_EQ(21u, length);
  char text[64];
  // The filler leaves no zero octet behind, so the string comparison also proves that the
  // terminator is written.
  std::memset(text, 'x', sizeof text);
  ASSERT_EQ(E_OK, RegistryOidFromId(Registry::kAttributes, 0x1103, text, &length));
  EXPECT_STREQ("1.2.840.113549.1.9.3", text);
  EXPECT_EQ(E_INVALID_ARG, RegistryOidFromId(Registry::kAttributes, 0x1118, text, &length));
  EXPECT_EQ(E_INVALID_ARG, RegistryOidFromId(Registry::kExtensions, 0x1103, text, &length));
  IElement* e = nullptr;
  uint32_t iid = 0;
  EXPECT_EQ(E_INVALID_ARG, NewRegistryValue(Registry::kAttributes, 0x1118, &e, &iid));
}

}  // namespace

#include "platform/KeyPositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Every key of `expected` is at its position, and every other of `tried` is not held.
void ExpectKeys(const KeyPositions& keys, const std::vector<std::string>& expected,
                const std::vector<std::string>& tried) {
  ASSERT_EQ(keys.Count(), expected.size());
  for (size_t position = 0; position < expected.size(); ++position) {
    EXPECT_EQ(keys.KeyAt(position), expected[position]);
    EXPECT_EQ(keys.Find(expected[position]), position) << expected[position];
  }
  for (const std::string& key : tried) {
    if (std::find(expected.begin(), expected.end(), key) != expected.end()) continue;
    EXPECT_EQ(keys.Find(key), KeyPositions::kNone) << key;
  }
}

TEST(KeyPositionsTest, KeysKeepTheirOrderAndAreFoundExactly) {
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<size_t> erased;  // positions, in turn
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, {}},
      {"letter case counts", {"a", "A", "a"}, {}, {"a", "A"}},
      {"an empty key is a key", {"", "x", ""}, {}, {"", "x"}},
      {"the first removed", {"a", "b", "c"}, {0}, {"b", "c"}},
      {"middle, then last", {"a", "b", "c", "d"}, {1, 2}, {"a", "c"}},
      {"all removed", {"a", "b"}, {1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyPositions keys;
    EXPECT_EQ(keys.Find("a"), KeyPositions::kNone);
    for (const std::string& key : c.added) {
      const bool held = keys.Find(key) != KeyPositions::kNone;
      EXPECT_EQ(keys.Append(key), !held) << key;
    }
    for (size_t position : c.erased) keys.Erase(position);
    ExpectKeys(keys, c.expected, c.added);
    // A key removed can be added again, at the end.
    for (const std::string& key : c.added) {
      if (keys.Find(key) == KeyPositions::kNone) {
        EXPECT_TRUE(keys.Append(key));
        EXPECT_EQ(keys.Find(key), keys.Count() - 1);
      }
    }
  }
}

// Enough keys that the index grows many times and keys share their first slot.
TEST(KeyPositionsTest, ManyKeysAreFoundThroughGrowthRemovalsAndClearing) {
  KeyPositions keys;
  std::vector<std::string> all;
  for (int n = 0; n < 5000; ++n) {
    all.push_back("key" + std::to_string(n));
    ASSERT_TRUE(keys.Append(all.back()));
  }
  EXPECT_FALSE(keys.Append("key4999"));
  ExpectKeys(keys, all, {"key5000", "Key1", ""});

  std::vector<std::string> kept;
  for (size_t n = 0; n < all.size(); ++n) {
    if (n % 7 != 3) kept.push_back(all[n]);
  }
  for (size_t n = all.size(); n-- > 0;) {
    if (n % 7 == 3) keys.Erase(n);
  }
  ExpectKeys(keys, kept, all);

  keys.Clear();
  ExpectKeys(keys, {}, all);
  ASSERT_TRUE(keys.Append("key3"));
  ASSERT_TRUE(keys.Append("key1"));
  ExpectKeys(keys, {"key3", "key1"}, all);
}

}  // namespace
}  // namespace corvane

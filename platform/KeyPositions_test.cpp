#include "platform/KeyPositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Every key of `expected` is at its position, and every other of `tried` is not held.
void ExpectKeys(const KeyPositions& keys, const std::vector<std::string>& expected,
                const std::vector<std::string>& tried) {
  ASSERT_EQ(keys.Count(), expected.size());
  for (size_t position = 0; position < expected.size(); ++position) {
    EXPECT_EQ(keys.KeyAt(position).Text(), expected[position]);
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
      EXPECT_EQ(keys.Append(KeyText(key)), !held) << key;
    }
    for (size_t position : c.erased) keys.Erase(position);
    ExpectKeys(keys, c.expected, c.added);
    // A key removed can be added again, at the end.
    for (const std::string& key : c.added) {
      if (keys.Find(key) == KeyPositions::kNone) {
        EXPECT_TRUE(keys.Append(KeyText(key)));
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
    ASSERT_TRUE(keys.Append(KeyText(all.back())));
  }
  EXPECT_FALSE(keys.Append(KeyText("key4999")));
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
  ASSERT_TRUE(keys.Append(KeyText("key3")));
  ASSERT_TRUE(keys.Append(KeyText("key1")));
  ExpectKeys(keys, {"key3", "key1"}, all);
}

// "k0", "k1", ... "k<count - 1>".
std::vector<std::string> Numbered(size_t count) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back("k" + std::to_string(i));
  return keys;
}

// Every key of `expected` is at its position, and every other of `tried` is not held.
void ExpectKeys(const KeyPositions& keys, const std::vector<std::string>& expected,
                const std::vector<std::string>& tried, const char* name) {
  ASSERT_EQ(keys.Count(), expected.size()) << name;
  for (size_t position = 0; position < expected.size(); ++position) {
    EXPECT_EQ(keys.KeyAt(position).Text(), expected[position]) << name;
    EXPECT_EQ(keys.Find(expected[position]), position) << name << ": " << expected[position];
  }
  for (const std::string& key : tried) {
    if (std::find(expected.begin(), expected.end(), key) != expected.end()) continue;
    EXPECT_EQ(keys.Find(key), KeyPositions::kNone) << name << ": " << key;
  }
}

// Collections of a few keys are searched, larger ones indexed: both keep
// order, refuse a held key and find each key at its position, across every
// change from one way to the other.
TEST(KeyPositionsTest, SearchedAndIndexedKeysKeepTheirOrderAndAreFoundExactly) {
  const size_t searched = KeyPositions::kSearchedKeys;
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<size_t> erased;  // positions, in turn
    bool cleared;                // then `added` again
  };
  std::vector<std::string> twice = Numbered(searched + 1);
  twice.insert(twice.end(), twice.begin(), twice.end());
  const std::vector<Case> cases = {
      {"none", {}, {}, false},
      {"letter case counts", {"a", "A", "a"}, {}, false},
      {"an empty key is a key", {"", "x", ""}, {}, false},
      {"searched, middle then last removed", {"a", "b", "c", "d"}, {1, 2}, false},
      {"as many as are searched", Numbered(searched), {}, false},
      {"one more, indexed", Numbered(searched + 1), {}, false},
      {"indexed, each key added twice", twice, {}, false},
      {"indexed, grown well past its first slots", Numbered(300), {}, false},
      {"indexed, removed below the searched", Numbered(searched + 2), {0, 5, 1, 0, 2}, false},
      {"indexed, every key removed", Numbered(searched + 1), std::vector<size_t>(searched + 1, 0),
       false},
      {"cleared, then indexed again", Numbered(40), {}, true},
      {"cleared while searched", Numbered(3), {}, true},
  };
  for (const Case& c : cases) {
    KeyPositions keys;
    std::vector<std::string> expected;
    auto add = [&] {
      for (const std::string& key : c.added) {
        const bool held = std::find(expected.begin(), expected.end(), key) != expected.end();
        EXPECT_EQ(keys.Append(KeyText(key)), !held) << c.name << ": " << key;
        if (!held) expected.push_back(key);
      }
    };
    add();
    if (c.cleared) {
      keys.Clear();
      expected.clear();
      ExpectKeys(keys, expected, c.added, c.name);
      add();
    }
    for (size_t position : c.erased) {
      keys.Erase(position);
      expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(position));
      ExpectKeys(keys, expected, c.added, c.name);
    }
    ExpectKeys(keys, expected, c.added, c.name);
    // A removed key can be added again, at the end.
    if (!c.erased.empty()) {
      const std::string again = c.added[0];
      EXPECT_EQ(keys.Append(KeyText(again)),
                std::find(expected.begin(), expected.end(), again) == expected.end())
          << c.name;
      if (std::find(expected.begin(), expected.end(), again) == expected.end()) {
        expected.push_back(again);
      }
      ExpectKeys(keys, expected, c.added, c.name);
    }
  }
}

TEST(KeyPositionsTest, AKeyIsHeldAsGivenNotCopied) {
  const KeyText key("'6601'01050101'dept'0042");
  KeyPositions keys;
  keys.Append(key);
  EXPECT_EQ(keys.KeyAt(0).Text().data(), key.Text().data());
}

}  // namespace
}  // namespace corvane

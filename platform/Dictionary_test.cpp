/*
 * Exercises the dictionary through its public members: order and position access, exact-case keys,
 * errors on held, missing and out-of-range keys, in-place replacement, nested objects, a
 * thousand-key grow-and-shrink run, and copies kept apart from their source. Letters builds most
 * fixtures. The error tests read number and description from test::ErrorOf around the failing
 * call.
 */
#include "platform/Dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// Adds the keys in the vector's order, each with the item "item " plus the key; a repeated key
// would raise 457.
Dictionary Letters(const std::vector<std::string>& keys) {
  Dictionary dictionary;
  for (const std::string& key : keys) dictionary.Add(key, Variant("item " + key));
  return dictionary;
}

// The keys are given as c, a, b, so a sorted order would fail here; only insertion order passes.
TEST(DictionaryTest, KeepsInsertionOrderWithPositionAccess) {
  Dictionary dictionary = Letters({"c", "a", "b"});
  EXPECT_EQ(dictionary.Count(), 3);
  EXPECT_EQ(dictionary.Keys(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(dictionary.KeyAt(0), "c");
  EXPECT_EQ(dictionary.ItemAt(2).ToString(), "item b");
  EXPECT_EQ(dictionary.Items().front().ToString(), "item c");
}

// "Key" and "KEY" are held side by side, and "key", held by neither, reads as Empty.
TEST(DictionaryTest, KeysAreCaseSensitive) {
  Dictionary dictionary = Letters({"Key", "KEY"});
  EXPECT_EQ(dictionary.Count(), 2);
  EXPECT_TRUE(dictionary.Exists("Key"));
  EXPECT_FALSE(dictionary.Exists("key"));
  EXPECT_EQ(dictionary.Item("KEY").ToString(), "item KEY");
  EXPECT_TRUE(dictionary.Item("key").IsEmpty());
}

// After the refused Add, "a" must still hold its first item, not "other".
TEST(DictionaryTest, AddingAHeldKeyRaises457AndChangesNothing) {
  Dictionary dictionary = Letters({"a", "b"});
  Error error = test::ErrorOf([&] { dictionary.Add("a", Variant("other")); });
  EXPECT_EQ(error.number(), errnum::kKeyExists);
  EXPECT_EQ(error.description(), PlatformErrorText(errnum::kKeyExists));
  EXPECT_EQ(dictionary.Count(), 2);
  EXPECT_EQ(dictionary.Item("a").ToString(), "item a");
}

// After removing "b", the keys read a, c, d and position 1 holds c. Removing "a" and adding it
// again gives c, d, a, and SetItem on "d" keeps it at position 1.
TEST(DictionaryTest, RemoveShiftsLaterPositionsAndKeepsLookupsRight) {
  Dictionary dictionary = Letters({"a", "b", "c", "d"});
  dictionary.Remove("b");
  EXPECT_EQ(dictionary.Keys(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(dictionary.Item("d").ToString(), "item d");
  EXPECT_EQ(dictionary.ItemAt(1).ToString(), "item c");

  // Re-added, a key moves to the end; the keys after the removed one must
  // still find their own items.
  dictionary.Remove("a");
  dictionary.Add("a", Variant("new a"));
  EXPECT_EQ(dictionary.Keys(), (std::vector<std::string>{"c", "d", "a"}));
  EXPECT_EQ(dictionary.Item("c").ToString(), "item c");
  EXPECT_EQ(dictionary.Item("a").ToString(), "new a");
  dictionary.SetItem("d", Variant("new d"));
  EXPECT_EQ(dictionary.ItemAt(1).ToString(), "new d");
}

// "A" differs in case from the held "a", so Remove finds nothing and the count stays 1.
TEST(DictionaryTest, RemovingAMissingKeyRaisesElementNotFound) {
  Dictionary dictionary = Letters({"a"});
  Error error = test::ErrorOf([&] { dictionary.Remove("A"); });
  EXPECT_EQ(error.number(), 32811);
  EXPECT_EQ(error.description(), "Element not found");
  EXPECT_EQ(dictionary.Count(), 1);
}

TEST(DictionaryTest, ReadingAMissingKeyGivesEmptyAndAddsNothing) {
  Dictionary dictionary = Letters({"a"});
  EXPECT_TRUE(dictionary.Item("z").IsEmpty());
  EXPECT_EQ(dictionary.Count(), 1);
  EXPECT_FALSE(dictionary.Exists("z"));
}

TEST(DictionaryTest, SetItemReplacesInPlaceOrAddsAtTheEnd) {
  Dictionary dictionary = Letters({"a", "b"});
  dictionary.SetItem("a", Variant(int32_t{7}));
  dictionary.SetItem("c", Variant(int32_t{8}));
  EXPECT_EQ(dictionary.Keys(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dictionary.ItemAt(0), Variant(int32_t{7}));
  EXPECT_EQ(dictionary.Item("c"), Variant(int32_t{8}));
}

// Both -1 and 2, which equals Count(), sit just outside 0 .. 1; 100 is far outside.
TEST(DictionaryTest, PositionsOutsideTheCountRaise9) {
  Dictionary dictionary = Letters({"a", "b"});
  for (int32_t index : {-1, 2, 100}) {
    EXPECT_EQ(test::ErrorOf([&] { dictionary.ItemAt(index); }).number(), 9) << index;
    EXPECT_EQ(test::ErrorOf([&] { dictionary.KeyAt(index); }).number(), 9) << index;
  }
}

TEST(DictionaryTest, RemoveAllEmptiesAndTheDictionaryStaysUsable) {
  Dictionary dictionary = Letters({"a", "b"});
  dictionary.RemoveAll();
  EXPECT_EQ(dictionary.Count(), 0);
  EXPECT_FALSE(dictionary.Exists("a"));
  dictionary.Add("b", Variant("again"));
  EXPECT_EQ(dictionary.KeyAt(0), "b");
  EXPECT_EQ(dictionary.Item("b").ToString(), "again");
}

// The variant holds the shared object itself, so the Add made through `inner` after storing it
// shows through `outer`.
TEST(DictionaryTest, HoldsObjectsByReference) {
  auto inner = std::make_shared<Dictionary>();
  Dictionary outer;
  outer.Add("inner", Variant(inner));
  inner->Add("x", Variant(int32_t{1}));
  EXPECT_EQ(outer.Item("inner").ToObjectOf<Dictionary>()->Count(), 1);
}

// Removing "key 0" puts key i at i - 1. Removing "key 500", then at 499, shifts every later key
// down once more, so "key 501" sits at 499. Removing that one brings "key 502" to 499.
TEST(DictionaryTest, KeysStayInOrderAndFoundAsTheDictionaryGrowsAndShrinks) {
  Dictionary dictionary;
  for (int i = 0; i < 1000; ++i) dictionary.Add("key " + std::to_string(i), Variant(int32_t{i}));
  dictionary.Remove("key 0");
  dictionary.Remove("key 500");
  ASSERT_EQ(dictionary.Count(), 998);
  EXPECT_EQ(dictionary.KeyAt(0), "key 1");
  EXPECT_EQ(dictionary.KeyAt(498), "key 499");
  EXPECT_EQ(dictionary.KeyAt(499), "key 501");
  EXPECT_EQ(dictionary.Keys().back(), "key 999");
  EXPECT_EQ(dictionary.Item("key 501").ToLong(), 501);
  dictionary.Remove("key 501");
  EXPECT_EQ(dictionary.KeyAt(499), "key 502");
  EXPECT_EQ(dictionary.Item("key 502").ToLong(), 502);
}

// The copy is made before the original changes. The assigned dictionary's own "z" is dropped, and
// the moved one takes over the assigned content. All must still read a, b, c after the original is
// emptied and refilled with "x".
TEST(DictionaryTest, ACopyOrAMovedDictionaryKeepsItsKeysWhenTheOriginalChanges) {
  Dictionary original = Letters({"a", "b", "c"});
  Dictionary copy(original);
  Dictionary assigned;
  assigned.Add("z", Variant("gone"));
  assigned = original;
  original.RemoveAll();
  original.Add("x", Variant("new"));
  Dictionary moved(std::move(assigned));
  for (const Dictionary* dictionary : {&copy, &moved}) {
    EXPECT_EQ(dictionary->Keys(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(dictionary->KeyAt(2), "c");
    EXPECT_EQ(dictionary->Item("b").ToString(), "item b");
  }
}

}  // namespace
}  // namespace corvane

#include "platform/SharedString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

const std::string kLong = "'6601'01050101'dept'0042'''''";

// Copies read the one text, which stays while any of them holds it, whatever
// happens to the others.
TEST(SharedStringTest, CopiesShareOneTextThatOutlivesEachOfThem) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {{"long", kLong}, {"short", "k"}, {"empty", ""}};
  for (const Case& c : cases) {
    auto original = std::make_unique<SharedString>(c.text);
    SharedString copied(*original);
    SharedString assigned(std::string("other"));
    assigned = copied;
    SharedString moved(std::move(copied));
    EXPECT_EQ(copied.Text(), "") << c.name;
    EXPECT_EQ(&moved.Text(), &original->Text()) << c.name;
    EXPECT_EQ(&assigned.Text(), &original->Text()) << c.name;
    original.reset();
    EXPECT_EQ(moved.Text(), c.text) << c.name;
    const SharedString& same = assigned;
    assigned = same;
    moved = std::move(assigned);
    EXPECT_EQ(moved.Text(), c.text) << c.name;
    EXPECT_EQ(SharedString().Text(), "") << c.name;
  }
}

// Only copies of one text are the same text: an equal text held apart is not,
// and every empty text is the same as every other.
TEST(SharedStringTest, CopiesAreTheSameTextAndEqualTextsHeldApartAreNot) {
  const SharedString original(kLong);
  const SharedString copy(original);
  const SharedString apart(kLong);
  const SharedString empty;
  const SharedString madeEmpty{std::string()};
  struct Case {
    const char* name;
    const SharedString& left;
    const SharedString& right;
    bool same;
  };
  const Case cases[] = {{"copy", original, copy, true},
                        {"held apart", original, apart, false},
                        {"empty and text", empty, original, false},
                        {"empty twice", empty, madeEmpty, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.left.SameAs(c.right), c.same) << c.name;
    EXPECT_EQ(c.right.SameAs(c.left), c.same) << c.name;
  }
}

// Four threads copying and dropping one text at once leave it intact for the
// holder (the sanitizers tell a lost count).
TEST(SharedStringTest, ThreadsShareAndDropOneText) {
  const SharedString held(kLong);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&held] {
      for (int i = 0; i < 10000; ++i) {
        SharedString copy(held);
        SharedString other = copy;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(held.Text(), kLong);
}

}  // namespace
}  // namespace corvane

#include "platform/KeyText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SharedString.h"

namespace corvane {
namespace {

const std::string kLong = "'6601'01050101'dept'0042'''''";

// KeyText and SharedString share a text among its copies alike; they differ
// only in how the text is read (a view, or a std::string).
template <class Held>
class SharedHolderTest : public ::testing::Test {};

using Holders = ::testing::Types<KeyText, SharedString>;
TYPED_TEST_SUITE(SharedHolderTest, Holders);

// Copies read the one text, which stays while any of them holds it, whatever
// happens to the others; the text reads back exactly, an inner NUL included.
TYPED_TEST(SharedHolderTest, CopiesShareOneTextThatOutlivesEachOfThem) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {{"long", kLong},
                        {"short", "k"},
                        {"inner NUL", std::string("a\0b", 3)},
                        {"empty", ""},
                        {"a thousand characters", std::string(1000, 'x')}};
  for (const Case& c : cases) {
    auto original = std::make_unique<TypeParam>(c.text);
    EXPECT_EQ(original->Text(), c.text) << c.name;
    TypeParam copied(*original);
    TypeParam assigned(std::string("other"));
    assigned = copied;
    TypeParam moved(std::move(copied));
    EXPECT_EQ(copied.Text(), "") << c.name;
    EXPECT_EQ(moved.Text().data(), original->Text().data()) << c.name;
    EXPECT_EQ(assigned.Text().data(), original->Text().data()) << c.name;
    original.reset();
    EXPECT_EQ(moved.Text(), c.text) << c.name;
    const TypeParam& same = assigned;
    assigned = same;
    moved = std::move(assigned);
    EXPECT_EQ(moved.Text(), c.text) << c.name;
    EXPECT_EQ(TypeParam().Text(), "") << c.name;
  }
}

// Only copies of one text are the same text: an equal text held apart is not,
// and every empty text is the same as every other.
TYPED_TEST(SharedHolderTest, CopiesAreTheSameTextAndEqualTextsHeldApartAreNot) {
  const TypeParam original(kLong);
  const TypeParam copy(original);
  const TypeParam apart(kLong);
  const TypeParam empty;
  const TypeParam madeEmpty{std::string()};
  struct Case {
    const char* name;
    const TypeParam& left;
    const TypeParam& right;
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
TYPED_TEST(SharedHolderTest, ThreadsShareAndDropOneText) {
  const TypeParam held(kLong);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&held] {
      for (int i = 0; i < 10000; ++i) {
        TypeParam copy(held);
        TypeParam other = copy;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(held.Text(), kLong);
}

}  // namespace
}  // namespace corvane

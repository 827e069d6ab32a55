/*
 * Tests the over-budget detail collection through its public calls: the first detail of a sequence
 * number wins and keeps its place, and entries keep the key they were added with. Item accepts
 * numeric positions only. Both failure paths raise errors with the expected number and text.
 */
#include "documents/clsOverBudgetDetails.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "documents/clsOverBudgetDetail.h"
#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

// Builds a detail with only the fields the checks read; each call makes a new object, so EXPECT_EQ
// on the shared pointers compares identity.
std::shared_ptr<clsOverBudgetDetail> Detail(int16_t sequenceNum, const std::string& ruleName) {
  auto detail = std::make_shared<clsOverBudgetDetail>();
  detail->SequenceNum(sequenceNum);
  detail->RuleName(ruleName);
  return detail;
}

TEST(OverBudgetDetailsTest, KeepsTheFirstDetailOfASequenceNumberInTheOrderOfAdding) {
  clsOverBudgetDetails details;
  EXPECT_EQ(details.Count(), 0);
  auto third = Detail(3, "third");
  auto first = Detail(1, "first");
  auto repeated = Detail(3, "repeated");

  EXPECT_EQ(details.AddItem(third), third);
  EXPECT_EQ(details.AddItem(first), first);
  // Sequence number 3 is held already, so repeated comes back but is not stored, and Count stays
  // 2.
  EXPECT_EQ(details.AddItem(repeated), repeated) << "the detail passed in comes back";

  ASSERT_EQ(details.Count(), 2);
  EXPECT_EQ(details.Item(Variant(0)), third) << "the very object, in the order of adding";
  EXPECT_EQ(details.Item(Variant(1)), first);

  third->IsOver(true);
  EXPECT_TRUE(details.Item(Variant(0))->IsOver()) << "held, not copied";
}

TEST(OverBudgetDetailsTest, ADetailStaysHeldUnderTheNumberItWasAddedWith) {
  clsOverBudgetDetails details;
  auto first = Detail(1, "first");
  details.AddItem(first);
  // The number changes after adding, but the entry keeps key 1, so a new 1 is refused and a 5 is
  // accepted.
  first->SequenceNum(5);

  details.AddItem(Detail(1, "again 1"));
  EXPECT_EQ(details.Count(), 1) << "1 is still held";
  auto fifth = Detail(5, "fifth");
  details.AddItem(fifth);
  ASSERT_EQ(details.Count(), 2) << "5 was not held";
  EXPECT_EQ(details.Item(Variant(1)), fifth);

  details.RemoveAll();
  EXPECT_EQ(details.Count(), 0);
  details.AddItem(Detail(1, "after"));
  EXPECT_EQ(details.Item(Variant(0))->RuleName(), "after") << "nothing is held after RemoveAll";
}

TEST(OverBudgetDetailsTest, ItemTakesPositionsOnlyAndATextNeverFindsADetail) {
  clsOverBudgetDetails details;
  auto detail = Detail(1, "r");
  details.AddItem(detail);

  EXPECT_EQ(details.Item(Variant(int16_t{0})), detail);
  // An int16_t zero and a double zero both address position 0, like the plain integer index used
  // elsewhere.
  EXPECT_EQ(details.Item(Variant(0.0)), detail);
  EXPECT_EQ(details.Item(Variant("1")), nullptr) << "the key is the number 1, not a text";
  EXPECT_EQ(details.Item(Variant("0")), nullptr);
  // With one detail held, position 1 equals Count and gives no object rather than an error.
  EXPECT_EQ(details.Item(Variant(1)), nullptr) << "a position equal to Count";
  EXPECT_EQ(details.Item(Variant::Null()), nullptr);
  EXPECT_EQ(clsOverBudgetDetails().Item(Variant(0)), nullptr) << "empty collection";
}

TEST(OverBudgetDetailsTest, ANegativePositionRaisesTheSubscriptErrorUnchanged) {
  clsOverBudgetDetails details;
  details.AddItem(Detail(1, "r"));
  // Item adds no procedure prefix, so number 9 and its description arrive exactly as raised.
  Error error = test::ErrorOf([&] { details.Item(Variant(-1)); });
  EXPECT_EQ(error.number(), 9);
  EXPECT_EQ(error.description(), "Subscript out of range");
}

TEST(OverBudgetDetailsTest, AddingNoObjectFailsWithTheProcedureNameAndStoresNothing) {
  clsOverBudgetDetails details;
  Error error = test::ErrorOf([&] { details.AddItem(nullptr); });
  EXPECT_EQ(error.number(), errnum::kObjectNotSet);
  // rfind from position 0 checks that the description begins with the prefix.
  EXPECT_EQ(error.description().rfind("AddItem:", 0), 0u) << error.description();
  EXPECT_EQ(details.Count(), 0);
}

}  // namespace
}  // namespace corvane

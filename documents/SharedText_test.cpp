#include "documents/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {
namespace {

TEST(SharedTextTest, ReadsWhatWasLastAssignedAndEmptyWhenNothingWas) {
  SharedText text;
  EXPECT_EQ(text.Text(), "");
  text.Assign("预算科目");
  EXPECT_EQ(text.Text(), "预算科目");
  text.Assign(text.Text());
  EXPECT_EQ(text.Text(), "预算科目") << "assigned from itself";
  text.Assign("");
  EXPECT_EQ(text.Text(), "");
}

TEST(SharedTextTest, EqualTextsAssignedOneAfterAnotherAreHeldOnce) {
  SharedText first;
  SharedText second;
  first.Assign("rule of the department budget");
  second.Assign(std::string("rule of the department budget"));
  EXPECT_EQ(&first.Text(), &second.Text());
  second.Assign("another rule");
  EXPECT_EQ(first.Text(), "rule of the department budget") << "the other field keeps its text";
}

TEST(SharedTextTest, AReadTextStaysValidWhileTheFieldHoldsIt) {
  SharedText kept;
  kept.Assign("a text held a long time, longer than the small buffer");
  const std::string& read = kept.Text();
  // Many other texts pass through every recent slot, and texts equal to the
  // kept one are assigned and dropped again.
  for (int i = 0; i < 5000; ++i) {
    SharedText other;
    other.Assign("text " + std::to_string(i));
    other.Assign("a text held a long time, longer than the small buffer");
  }
  EXPECT_EQ(read, "a text held a long time, longer than the small buffer");
  EXPECT_EQ(&read, &kept.Text());
}

TEST(SharedTextTest, CopiesShareAndMovesHandTheTextOver) {
  SharedText original;
  original.Assign("code 1001");
  SharedText copy(original);
  EXPECT_EQ(&copy.Text(), &original.Text());
  original.Assign("code 1002");
  EXPECT_EQ(copy.Text(), "code 1001") << "a copy is not changed through the original";

  SharedText moved(std::move(copy));
  EXPECT_EQ(moved.Text(), "code 1001");
  SharedText assigned;
  assigned = moved;
  assigned = std::move(original);
  EXPECT_EQ(assigned.Text(), "code 1002");
  EXPECT_EQ(moved.Text(), "code 1001");
}

TEST(SharedTextTest, ATextMadeOnOneThreadLivesOnWhereverItsFieldsGo) {
  std::vector<SharedText> fields(100);
  std::thread filler([&fields] {
    for (size_t i = 0; i < fields.size(); ++i) fields[i].Assign("line " + std::to_string(i / 10));
  });
  filler.join();
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Text(), "line " + std::to_string(i / 10));
  }
  EXPECT_EQ(&fields[0].Text(), &fields[9].Text()) << "shared on the filling thread";
}

TEST(SharedTextTest, FieldsSharingATextAreDroppedOnSeveralThreadsAtOnce) {
  // Each thread copies and drops its own fields while the others do theirs, all
  // holding one text: its count stays right however the threads interleave.
  constexpr size_t kThreads = 4;
  std::vector<std::vector<SharedText>> fields(kThreads);
  SharedText first;
  first.Assign("the rule every line is checked under");
  for (std::vector<SharedText>& own : fields) own.assign(5000, first);
  first.Assign("");
  std::vector<std::thread> droppers;
  for (std::vector<SharedText>& own : fields) {
    droppers.emplace_back([&own] {
      while (!own.empty()) {
        SharedText again(own.back());
        own.pop_back();
        again.Assign("another text");
      }
    });
  }
  for (std::thread& dropper : droppers) dropper.join();
  SharedText later;
  later.Assign("the rule every line is checked under");
  EXPECT_EQ(later.Text(), "the rule every line is checked under");
}

}  // namespace
}  // namespace corvane

#include "documents/SharedTextGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

constexpr size_t kFields = SharedTextGroup::kFields;
using Expected = std::array<std::string, kFields>;

void ExpectHolds(const SharedTextGroup& group, const Expected& expected) {
  for (size_t field = 0; field < kFields; ++field) {
    EXPECT_EQ(group.Text(field), expected[field]) << "field " << field;
  }
}

TEST(SharedTextGroupTest, EachFieldReadsWhatWasLastAssignedToIt) {
  struct Step {
    size_t field;
    const char* text;
  };
  // Every field empty at first; a field assigned its own text, or "" again.
  const Step steps[] = {{0, "预算规则"},
                        {kFields - 1, "部门"},
                        {3, "rule of the department budget"},
                        {0, "another rule"},
                        {kFields - 1, ""},
                        {3, "rule of the department budget"},
                        {0, ""}};
  SharedTextGroup group;
  Expected expected;
  ExpectHolds(group, expected);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.field) + " = " + step.text);
    group.Assign(step.field, step.text);
    expected[step.field] = step.text;
    ExpectHolds(group, expected);
    group.Assign(step.field, group.Text(step.field));
    ExpectHolds(group, expected);
  }
}

// Groups of one thread pass through each other's sets: however many there
// are, and in whatever order their fields are assigned, each keeps its own.
TEST(SharedTextGroupTest, ManyGroupsFilledTogetherKeepTheirOwnTexts) {
  constexpr size_t kGroups = 1500;
  std::vector<SharedTextGroup> groups(kGroups);
  std::vector<Expected> expected(kGroups);
  for (int round = 0; round < 6; ++round) {
    for (size_t g = 0; g < kGroups; ++g) {
      // Most groups alike, some apart, fields in a changing order.
      const size_t field = (g * 7 + static_cast<size_t>(round) * 3) % kFields;
      const std::string text =
          g % 5 == 0 ? "own " + std::to_string(g) : "rule " + std::to_string((g + round) % 3);
      groups[g].Assign(field, text);
      expected[g][field] = text;
    }
  }
  for (size_t g = 0; g < kGroups; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    ExpectHolds(groups[g], expected[g]);
  }
}

TEST(SharedTextGroupTest, GroupsFilledAlikeHoldTheirTextsOnce) {
  std::vector<SharedTextGroup> groups(3);
  for (SharedTextGroup& group : groups) {
    group.Assign(0, "rule of the department budget");
    group.Assign(4, "over the control value");
  }
  EXPECT_EQ(&groups[0].Text(0), &groups[2].Text(0));
  EXPECT_EQ(&groups[0].Text(4), &groups[1].Text(4));
  groups[1].Assign(4, "under the budget");
  EXPECT_EQ(groups[0].Text(4), "over the control value") << "a group changes only itself";
  EXPECT_EQ(groups[2].Text(4), "over the control value");
  EXPECT_EQ(groups[1].Text(0), "rule of the department budget");
}

TEST(SharedTextGroupTest, AReadTextStaysValidWhileOtherFieldsChange) {
  SharedTextGroup group;
  group.Assign(2, "a text held a long time, longer than the small buffer");
  const std::string& read = group.Text(2);
  for (int i = 0; i < 2000; ++i) {
    group.Assign(static_cast<size_t>(i) % 2, "text " + std::to_string(i));
  }
  EXPECT_EQ(read, "a text held a long time, longer than the small buffer");
  EXPECT_EQ(&read, &group.Text(2));
}

TEST(SharedTextGroupTest, CopiesShareAndChangeApart) {
  SharedTextGroup original;
  original.Assign(1, "code 1001");
  SharedTextGroup copy(original);
  EXPECT_EQ(&copy.Text(1), &original.Text(1));
  original.Assign(1, "code 1002");
  copy.Assign(5, "name");
  EXPECT_EQ(copy.Text(1), "code 1001");
  EXPECT_EQ(original.Text(5), "");
  SharedTextGroup assigned;
  assigned = copy;
  assigned = original;
  EXPECT_EQ(assigned.Text(1), "code 1002");
  EXPECT_EQ(copy.Text(5), "name");
}

TEST(SharedTextGroupTest, GroupsMadeOnOneThreadAreChangedAndDroppedOnAnother) {
  std::vector<SharedTextGroup> groups(300);
  std::thread filler([&groups] {
    for (size_t g = 0; g < groups.size(); ++g) {
      groups[g].Assign(0, "rule " + std::to_string(g % 3));
      groups[g].Assign(1, "line");
    }
  });
  filler.join();
  for (size_t g = 0; g < groups.size(); g += 2) groups[g].Assign(1, "");
  std::thread dropper([&groups] { groups.resize(100); });
  dropper.join();
  for (size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(groups[g].Text(0), "rule " + std::to_string(g % 3));
    EXPECT_EQ(groups[g].Text(1), g % 2 == 0 ? "" : "line");
  }
}

}  // namespace
}  // namespace corvane

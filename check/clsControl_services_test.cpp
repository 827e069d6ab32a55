#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::FakeComponent;

// A fake of a service that counts how often it is created.
struct CountedService {
  std::shared_ptr<FakeComponent> fake = std::make_shared<FakeComponent>();
  int created = 0;

  void Register(const char* classId) {
    Registry::Instance().Register(classId, [this] {
      ++created;
      return fake;
    });
  }
  std::vector<std::string> Initializations() const {
    std::vector<std::string> strings;
    for (const FakeComponent::Call& call : fake->CallsOf("Initialize")) {
      strings.push_back(call.args.at(0).ToString());
      EXPECT_EQ(call.args.size(), 4u);
    }
    return strings;
  }
};

class ServicesTest : public ::testing::Test {
 protected:
  ServicesTest() {
    authority_.Register(clsControl::kAuthorityServiceClassId);
    budget_.Register(clsControl::kBudgetServiceClassId);
  }

  test::CheckFixture f_;
  CountedService authority_;
  CountedService budget_;
};

TEST_F(ServicesTest, ServicesAreCreatedOnceAndSetUpWithTheBudgetLink) {
  std::shared_ptr<clsControl> control = f_.NewControl();
  const std::string budgetConnString = f_.Server().BudgetConnectionString();

  ObjectPtr authority = control->GetAuthorityService();
  EXPECT_EQ(control->GetAuthorityService(), authority);
  ObjectPtr budget = control->GetBudgetService();
  EXPECT_EQ(control->GetBudgetService(), budget);

  EXPECT_EQ(authority_.created, 1);
  EXPECT_EQ(authority_.Initializations(), std::vector<std::string>{budgetConnString});
  // The budget service was already set up by Init and is not set up again.
  EXPECT_EQ(budget_.created, 1);
  EXPECT_EQ(budget_.Initializations(), std::vector<std::string>{budgetConnString});
}

TEST_F(ServicesTest, SetUpFollowsWhatTheContextKnows) {
  // Set up on the budget database alone: its own string is the budget string.
  auto budgetOnly = std::make_shared<clsControl>();
  budgetOnly->InitBudget(f_.Server().BudgetConnectionString());
  budgetOnly->GetAuthorityService();
  budgetOnly->GetBudgetService();
  EXPECT_EQ(authority_.Initializations(),
            std::vector<std::string>{f_.Server().BudgetConnectionString()});
  EXPECT_EQ(budget_.Initializations(),
            std::vector<std::string>{f_.Server().BudgetConnectionString()});

  // Without a budget link there is nothing to set up with.
  f_.Account("delete from BG_BudgetAccount");
  std::shared_ptr<clsControl> unlinked = f_.NewControl();
  unlinked->GetAuthorityService();
  unlinked->GetBudgetService();
  EXPECT_EQ(authority_.created, 2);
  EXPECT_EQ(budget_.created, 2);
  EXPECT_EQ(authority_.Initializations().size(), 1u);
  EXPECT_EQ(budget_.Initializations().size(), 1u);
}

TEST_F(ServicesTest, FailedSetUpLeavesNoServiceBehind) {
  std::shared_ptr<clsControl> control = f_.NewControl();
  authority_.fake->Fail("Initialize", 3704, "cannot open");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    try {
      control->GetAuthorityService();
      ADD_FAILURE() << "set-up failure swallowed";
    } catch (const Error& e) {
      EXPECT_EQ(e.description(), "cannot open");
    }
    EXPECT_EQ(authority_.created, attempt);
  }
}

// Init answers False when the budget service's set-up fails, and keeps no
// service that was never set up: the next use sets up a new one.
TEST_F(ServicesTest, InitKeepsNoBudgetServiceWhoseSetUpFailed) {
  budget_.fake->Fail("Initialize", 3704, "budget database offline");
  auto control = std::make_shared<clsControl>();
  EXPECT_FALSE(control->Init(Variant(f_.AccountConnection())));
  EXPECT_EQ(control->ShareString(), "budget database offline");

  budget_.fake->On("Initialize", [](std::vector<Variant>&) { return Variant(); });
  control->GetBudgetService();

  EXPECT_EQ(budget_.created, 2);
  EXPECT_EQ(budget_.Initializations(),
            std::vector<std::string>(2, f_.Server().BudgetConnectionString()));
}

TEST_F(ServicesTest, CheckRightPassesTheRequestAndAnswersTheRefusal) {
  std::shared_ptr<clsControl> control = f_.NewControl();
  authority_.fake->Answer("CheckRight", 3, Variant("no right"));

  EXPECT_EQ(control->CheckRight("u1", "<root/>", clsControl::kAuthorityRightQuery), "no right");
  authority_.fake->Answer("CheckRight", 3, Variant(""));
  EXPECT_EQ(control->CheckRight("u1", "<root/>", clsControl::kAuthorityRightInput), "");

  std::vector<FakeComponent::Call> calls = authority_.fake->CallsOf("CheckRight");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args,
            (std::vector<Variant>{Variant("u1"), Variant("<root/>"), Variant("12"), Variant("")}));
  EXPECT_EQ(calls[1].args.at(2), Variant("13"));
}

TEST_F(ServicesTest, OnlyTheExactAnswerTrueAdmitsToACaliberGroup) {
  struct Case {
    Variant answer;
    bool expected;
  };
  const Case cases[] = {
      {Variant("true"), true},   {Variant("True"), false}, {Variant("TRUE"), false},
      {Variant("false"), false}, {Variant(""), false},     {Variant(true), false},
      {Variant(" true"), false}, {Variant::Null(), false},
  };
  std::shared_ptr<clsControl> control = f_.NewControl();
  for (size_t i = 0; i < std::size(cases); ++i) {
    budget_.fake->Answer("IsInCaliberGroup", 9, cases[i].answer);
    EXPECT_EQ(control->IsInCaliberGroup("G1", "6601", "001", "Dept", "D1", "", "", "", ""),
              cases[i].expected)
        << "case " << i;
  }
  std::vector<FakeComponent::Call> calls = budget_.fake->CallsOf("IsInCaliberGroup");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].args,
            (std::vector<Variant>{Variant("G1"), Variant("6601"), Variant("001"), Variant("Dept"),
                                  Variant("D1"), Variant(""), Variant(""), Variant(""), Variant(""),
                                  Variant("")}));
}

}  // namespace
}  // namespace corvane

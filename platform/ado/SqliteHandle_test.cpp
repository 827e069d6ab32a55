#include "platform/ado/SqliteHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// A handle on a server folder of the suite's databases.
class SqliteHandleTest : public ::testing::Test {
 protected:
  test::TestServer server_;
  std::unique_ptr<SqliteHandle> handle_ =
      std::make_unique<SqliteHandle>(server_.Folder(), text::LCase(server_.AccountDatabase()));
};

TEST_F(SqliteHandleTest, AStatementInSteadyUseStaysPreparedWhileOneOffTextsComeAndGo) {
  const std::string hot = "select 1 as one";
  const std::shared_ptr<SqliteStatement> first = handle_->Prepare(hot).statement;
  for (int i = 0; i < 3000; ++i) {
    handle_->Prepare("select " + std::to_string(i) + " as code");
    if (i % 10 == 0) {
      EXPECT_EQ(handle_->Prepare(hot).statement, first) << i;
    }
  }
}

TEST_F(SqliteHandleTest, LookupsThatDifferInTheirLiteralsShareOneStatement) {
  const SqliteHandle::Prepared x = handle_->Prepare("select 1 as one where 'a' = 'x'");
  const SqliteHandle::Prepared y = handle_->Prepare("select 1 as one where 'a' = 'y'");
  EXPECT_EQ(x.statement, y.statement);
  EXPECT_EQ(x.literals, std::vector<std::string>{"x"});
  EXPECT_EQ(y.literals, std::vector<std::string>{"y"});
}

}  // namespace
}  // namespace corvane::ado

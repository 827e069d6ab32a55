#include "platform/ado/SqliteHandle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

// A handle on a server folder holding one empty database.
class SqliteHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-handle-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    sqlite3* db = nullptr;
    sqlite3_open((folder_ + "/acct.db").c_str(), &db);
    sqlite3_close(db);
    handle_ = std::make_unique<SqliteHandle>(folder_, "acct");
  }
  void TearDown() override {
    handle_.reset();
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  std::string folder_;
  std::unique_ptr<SqliteHandle> handle_;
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

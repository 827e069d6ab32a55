#include "platform/ado/Fields.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

// A connection to an empty database in a temporary server folder, through each
// database driver.
class FieldsTest : public ::testing::TestWithParam<test::Driver> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-fields-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = pattern;
    sqlite3* db = nullptr;
    sqlite3_open((folder_ + "/acct.db").c_str(), &db);
    sqlite3_close(db);
    route_ = std::make_unique<test::DriverRoute>(GetParam(), folder_);
    connection_->Open("Provider=SQLOLEDB.1;User ID=sa;Password=;Initial Catalog=acct;Data Source=" +
                      folder_ + ";");
  }
  void TearDown() override {
    connection_->Close();
    std::error_code error;
    fs::remove_all(folder_, error);
  }

  std::string folder_;
  std::unique_ptr<test::DriverRoute> route_;
  std::shared_ptr<Connection> connection_ = std::make_shared<Connection>();
};

INSTANTIATE_TEST_SUITE_P(Drivers, FieldsTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

TEST_P(FieldsTest, ANameFindsTheFirstFieldOfThatNameWithoutRegardToCase) {
  auto recordset =
      connection_->Execute("select 1 as Amount, 2 as AMOUNT, 3 as cCode, 4 as \"Größe\"");
  const Fields& fields = recordset->Fields();
  struct Case {
    const char* name;
    int32_t index;
  };
  // Only ASCII letters fold, as everywhere else names are compared.
  const Case cases[] = {{"Amount", 0}, {"amount", 0}, {"AMOUNT", 0}, {"CCODE", 2},
                        {"cCod", -1},  {"", -1},      {"GRößE", 3},  {"GRÖßE", -1}};
  for (const Case& c : cases) EXPECT_EQ(fields.IndexOf(c.name), c.index) << c.name;
  EXPECT_EQ(recordset->Value("aMOUNT"), Variant(1));
  EXPECT_EQ(test::ErrorNumberOf([&] { fields.Item("cName"); }), adErrItemNotFound);
}

TEST_P(FieldsTest, NamesFollowTheColumnsOfEachOpening) {
  Recordset recordset;
  recordset.Open("select 1 as a, 2 as b", connection_);
  EXPECT_EQ(recordset.Fields().IndexOf("b"), 1);
  recordset.Close();
  recordset.Open("select 3 as b, 4 as c", connection_);
  EXPECT_EQ(recordset.Fields().IndexOf("a"), -1);
  EXPECT_EQ(recordset.Fields().IndexOf("B"), 0);
  EXPECT_EQ(recordset.Value("c"), Variant(4));
}

TEST_P(FieldsTest, AnAppendedFieldIsFoundByNameAtOnce) {
  Recordset recordset;
  recordset.Fields().Append("RowSequence", adVariant);
  EXPECT_EQ(recordset.Fields().IndexOf("ruleName"), -1);
  recordset.Fields().Append("RuleName", adVariant);
  EXPECT_EQ(recordset.Fields().IndexOf("ruleName"), 1);
  EXPECT_EQ(test::ErrorNumberOf([&] { recordset.Fields().Append("ROWSEQUENCE", adVariant); }),
            adErrObjectInCollection);
}

}  // namespace
}  // namespace corvane::ado

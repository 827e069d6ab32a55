#include "platform/ado/OdbcBoundRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ado/OdbcConnection.h"
#include "tests/Drivers.h"
#include "tests/TestServer.h"

namespace corvane::ado {
namespace {

// Bit for bit: a double's sign and payload count, not only its value.
std::string Exactly(const Variant& value) {
  std::string shown = std::to_string(static_cast<int>(value.type())) + ":";
  if (value.type() != Variant::Type::Double)
    return shown + (value.IsNull() ? "" : value.ToString());
  const double number = value.ToDouble();
  uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return shown + std::to_string(bits);
}

// A result of several rows is read with its columns bound; one row alone is read value by
// value. Every kind of stored value comes back the same either way, as the driver gives it.
TEST(OdbcBoundRowTest, EachStoredValueComesBackAsTheDriverGivesItValueByValue) {
  test::TestServer server;
  const std::string database = server.AccountDatabase();
  server.Exec(database,
              "create table b (i integer primary key, t TEXT, f FLOAT, n INTEGER, d DATETIME)");
  const std::vector<std::string> stored = {
      "'short', 1.5, 7, '2026-02-10 08:30:05'",
      "'', 0.1, -3, '2026-12-31'",
      "NULL, NULL, NULL, NULL",
      "'" + std::string(255, 'a') + "', -0.0, 0, NULL",
      "'" + std::string(256, 'b') + "', 1e300, 9007199254740993, NULL",
      "'" + std::string(5000, 'c') + "', 1e-300, 1, NULL",
      "'Grüße ✓', 123456789012345.6, 2, NULL",
      "'x', '10blurk', 3, NULL",
      "'y', 'blurk', 4, NULL",
      "'z', 9e999, 5, NULL",
      "'w', -9e999, 6, NULL",
      "'v', ' 12', '12', NULL",
      "'u', 0.30000000000000004, 8, NULL",
      "'s', 5, 9, NULL",
      "'r', 'nan', 10, NULL",
      "'q', 'infinity', 11, NULL",
      "'p', ' 12', 12, NULL",
      "'o', '+5', 13, NULL",
      "'m', '0x10', 14, NULL",
  };
  for (size_t i = 0; i < stored.size(); ++i) {
    server.Exec(database, "insert into b values (" + std::to_string(i) + ", " + stored[i] + ")");
  }
  OdbcConnection odbc("DRIVER=" + std::string(test::kSqliteOdbcDriver) +
                          ";Database=" + server.DatabasePath(database),
                      5, OdbcConnection::Text::Utf8);
  odbc.TypeByDeclaration(true);
  odbc.CountsResultRows(true);
  const std::string columns = "select t, f, n, d from b";
  const RowSet all = odbc.ExecutePrepared(columns + " order by i", {});
  ASSERT_EQ(all.values.size(), stored.size() * 4);
  for (size_t i = 0; i < stored.size(); ++i) {
    const RowSet one = odbc.ExecutePrepared(columns + " where i = ?", {Variant::FromInt64(i)});
    ASSERT_EQ(one.values.size(), 4u);
    for (size_t column = 0; column < 4; ++column) {
      EXPECT_EQ(Exactly(all.values[i * 4 + column]), Exactly(one.values[column]))
          << "row " << i << " (" << stored[i] << "), column " << column;
    }
  }
}

}  // namespace
}  // namespace corvane::ado

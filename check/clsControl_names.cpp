#include <string>

#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// The first row's `column` of `sql` as text; "" when there is no row or the
// value is Null.
std::string FirstName(const std::string& sql, const std::string& column,
                      const std::shared_ptr<ado::Connection>& cnn) {
  ado::Recordset rst;
  rst.Open(sql, cnn);
  std::string name;
  if (rst.RecordCount() != 0) name = modGlobal::TextColumn(rst, column);
  rst.Close();
  return name;
}

}  // namespace

std::string clsControl::ReadName(const std::string& sql, const std::string& column) {
  if (!mKeepCheckReads) return FirstName(sql, column, GetCnn());
  auto found = mCheckNames.find(sql);
  if (found != mCheckNames.end()) return found->second;
  std::string name = FirstName(sql, column, GetCnn());
  mCheckNames.emplace(sql, name);
  return name;
}

std::string clsControl::GetCaliberValueName(const std::string& key, const std::string& code) {
  return ReadName("select cItemName from " + mBudgetDataBaseName +
                      "..BG_V_CaliberDatas where cKey='" + SqlText::Escape(key) +
                      "' and cItemCode='" + SqlText::Escape(code) + "'",
                  "cItemName");
}

std::string clsControl::GetArchiveTypeName(const std::string& key) {
  // The budget organisation is no archive of its own.
  if (text::LCase(key) == "organ") return "预算机构";
  return ReadName("select cName from " + mBudgetDataBaseName + ".dbo.BG_Archive where cKey='" +
                      SqlText::Escape(key) + "'",
                  "cName");
}

}  // namespace corvane

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// Codes named by one statement of KeepCaliberValueNames: a long document
// still reads in a few statements of a size every server takes.
constexpr size_t kCodesPerRead = 200;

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

std::string CaliberValueNameSql(const std::string& budgetDataBaseName, const std::string& key,
                                const std::string& code) {
  return "select cItemName from " + budgetDataBaseName + "..BG_V_CaliberDatas where cKey='" +
         SqlText::Escape(key) + "' and cItemCode='" + SqlText::Escape(code) + "'";
}

// What a caliber value's name is kept under in a check: the key's length
// keeps every key and code pair apart.
std::string CaliberValueNameKey(const std::string& key, const std::string& code) {
  return "V" + std::to_string(key.size()) + ":" + key + code;
}

// ASCII letters and digits only. Two such codes that differ other than in
// letter case are told apart by every collation the servers use (no accents,
// widths or trailing blanks to fold), so a row that comes back with one of
// them as its code is that code's row and no other's.
bool IsPlainCode(const std::string& code) {
  if (code.empty()) return false;
  for (char c : code) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (c < '0' || c > '9')) return false;
  }
  return true;
}

// What the rows of one batch gave for a code: how many came back with the
// code exactly, and the first one's name.
struct CodeRows {
  int count = 0;
  std::string name;
};

}  // namespace

const std::string* clsControl::KeptName(const std::string& nameKey) const {
  if (!mKeepCheckReads) return nullptr;
  auto found = mCheckNames.find(nameKey);
  return found == mCheckNames.end() ? nullptr : &found->second;
}

const std::string& clsControl::KeepName(const std::string& nameKey, const std::string& name) {
  if (!mKeepCheckReads) return name;
  return mCheckNames.emplace(nameKey, name).first->second;
}

std::string clsControl::GetCaliberValueName(const std::string& key, const std::string& code) {
  const std::string nameKey = CaliberValueNameKey(key, code);
  if (const std::string* kept = KeptName(nameKey)) return *kept;
  return KeepName(nameKey, FirstName(CaliberValueNameSql(mBudgetDataBaseName, key, code),
                                     "cItemName", GetCnn()));
}

// A code's own statement reads the first of the rows whose code the server
// finds equal to it. The batch's rows are those rows of all its codes
// together, so a code may take its name from them when none came back under
// a code outside the batch (a code of another letter case or form, which the
// server matched to one of them) and at most one came back under the code
// itself (which row comes first is the server's choice). Codes that differ
// only in letter case are left out: the server may match each to the other's
// row. What is kept stays for the check like every name it reads: the check
// writes no archive data.
void clsControl::KeepCaliberValueNames(const std::string& key,
                                       const std::vector<std::string>& codes) {
  if (!mKeepCheckReads) return;
  // Each code's name key, built once for the test and for keeping its name.
  std::unordered_map<std::string, std::string> nameKeys;
  std::unordered_map<std::string, int> folded;
  std::vector<std::string> candidates;
  for (const std::string& code : codes) {
    if (!IsPlainCode(code) || nameKeys.count(code) != 0) continue;
    std::string nameKey = CaliberValueNameKey(key, code);
    const bool kept = KeptName(nameKey) != nullptr;
    nameKeys.emplace(code, std::move(nameKey));
    if (kept) continue;
    ++folded[text::LCase(code)];
    candidates.push_back(code);
  }
  std::vector<std::string> batch;
  for (const std::string& code : candidates) {
    if (folded[text::LCase(code)] == 1) batch.push_back(code);
  }
  for (size_t first = 0; first < batch.size(); first += kCodesPerRead) {
    const size_t last = std::min(batch.size(), first + kCodesPerRead);
    std::unordered_map<std::string, CodeRows> rows;
    std::string list;
    for (size_t i = first; i < last; ++i) {
      rows[batch[i]];
      list += (list.empty() ? "'" : ",'") + SqlText::Escape(batch[i]) + "'";
    }
    ado::Recordset rst;
    rst.Open("select cItemCode, cItemName from " + mBudgetDataBaseName +
                 "..BG_V_CaliberDatas where cKey='" + SqlText::Escape(key) +
                 "' and cItemCode in (" + list + ")",
             GetCnn());
    bool foreign = false;
    // The columns by their place in the select, not looked up by name row after row.
    while (!rst.Eof()) {
      auto found = rows.find(modGlobal::NullToStr(rst.CurrentValue(0)).ToString());
      if (found == rows.end()) {
        foreign = true;
        break;
      }
      if (++found->second.count == 1) {
        found->second.name = modGlobal::NullToStr(rst.CurrentValue(1)).ToString();
      }
      rst.MoveNext();
    }
    rst.Close();
    if (foreign) continue;
    for (const auto& [code, read] : rows) {
      if (read.count <= 1) KeepName(nameKeys.at(code), read.name);
    }
  }
}

std::string clsControl::GetArchiveTypeName(const std::string& key) {
  // The budget organisation is no archive of its own.
  if (text::LCase(key) == "organ") return "预算机构";
  const std::string nameKey = "A" + key;
  if (const std::string* kept = KeptName(nameKey)) return *kept;
  return KeepName(nameKey,
                  FirstName("select cName from " + mBudgetDataBaseName +
                                ".dbo.BG_Archive where cKey='" + SqlText::Escape(key) + "'",
                            "cName", GetCnn()));
}

}  // namespace corvane

/*
 * Builds the SQL texts for the budget reference lists and drives a reference dialog over them. The
 * lists are controlled items, items limited by a department's organ, the item tree, organs, and
 * other archive codes of an item. Each builder hands its parameters to a ReferenceSql bound to the
 * budget database name and the control account ID. The dialog methods pick a builder and titles by
 * the upper-cased archive key, prepare and show the client component, then write the chosen row's
 * 编码 and 名称 as XML. CheckRefContent runs the exact-match text itself on GetCnn() instead of
 * showing a dialog.
 */
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/XmlEscape.h"
#include "platform/ado/Recordset.h"
#include "query/ReferenceSql.h"

namespace corvane {

namespace {

// Resource string IDs read through modGlobal::GetResString; the code and name IDs are used in
// pairs, one title per column.
constexpr int16_t kNoBudgetAccount = 1116;
constexpr int16_t kCodeTitle = 1098;
constexpr int16_t kNameTitle = 1112;
constexpr int16_t kOrganCodeTitle = 1117;
constexpr int16_t kOrganNameTitle = 1118;
constexpr int16_t kItemCodeTitle = 1119;
constexpr int16_t kItemNameTitle = 1120;
// Last argument of StrRefInit_SetColWidth; its two entries line up with the two titles and with
// the two columns 编码 and 名称 that the reference texts select.
constexpr const char* kColumnWidths = "3000,3000";

// The trapping form of the item-list builders: an error is traced under the
// operation's name and gives "".
template <class Build>
std::string TracedOrEmpty(const char* operation, Build build) {
  // catch (...) traps every exception, so the caller gets "" for any failure; the logged text is
  // whatever description ResourceError::Current() holds at that moment.
  try {
    return build();
  } catch (...) {
    IniFunction::WriteLog("clsControl", operation, ResourceError::Current().description());
    return "";
  }
}

// One title per column, in the order of the two widths, joined by a comma the same way
// kColumnWidths is.
std::string Titles(int16_t codeTitle, int16_t nameTitle) {
  return modGlobal::GetResString(codeTitle) + "," + modGlobal::GetResString(nameTitle);
}

// Prepares the client's dialog over `sql` and shows it: the chosen rows, or
// no object when the client declines (answers False) or nothing was chosen.
std::shared_ptr<ado::Recordset> ShowReference(const ObjectPtr& client, const ObjectPtr& g_oLogin,
                                              const std::string& sql, const std::string& titles) {
  // Six positional arguments: the login object, false, an empty string, the SQL, the titles and
  // the widths; the tests check this exact order and position 3 for the SQL.
  std::vector<Variant> args{Variant(g_oLogin), Variant(false),  Variant(""),
                            Variant(sql),      Variant(titles), Variant(kColumnWidths)};
  Variant prepared = client->Invoke("StrRefInit_SetColWidth", args);
  // A Null answer from preparation counts as consent; only an explicit False stops here, before
  // Show, so a declined dialog is never displayed.
  if (!prepared.IsNull() && !prepared.ToBoolean()) return nullptr;
  std::vector<Variant> none;
  client->Invoke("Show", none);
  // recmx is read as a property; an empty object converts to no recordset, which the callers
  // answer like a declined dialog.
  return client->Invoke("recmx", none, CallKind::PropertyGet).ToObjectOf<ado::Recordset>();
}

}  // namespace

// sCondition is accepted and ignored. The text is logged only when a query is typed, and an error
// anywhere inside is logged by TracedOrEmpty and answers "".
std::string clsControl::GetItemRefSql(bool isExact, const std::string& sQuery,
                                      const std::string& /*sCondition*/) {
  return TracedOrEmpty("GetItemRefSql", [&] {
    std::string sql = ReferenceSql(mBudgetDataBaseName, mCtrlAccountID).ItemRef(isExact, sQuery);
    if (!sQuery.empty()) IniFunction::WriteLog("clsControl", "GetItemRefSql", sql);
    return sql;
  });
}

std::string clsControl::GetItemRefSqlByDepartment(bool isExact, const std::string& sQuery,
                                                  bool isFilter, const std::string& sDepCode,
                                                  const std::string& /*sCondition*/) {
  return TracedOrEmpty("GetItemRefSqlByDepartment", [&] {
    ReferenceSql reference(mBudgetDataBaseName, mCtrlAccountID);
    // The department text is built and logged before isFilter is looked at, so it reaches the log
    // even when the plain list is answered.
    std::string departmentBase = reference.DepartmentItemBase(sDepCode);
    IniFunction::WriteLog("clsControl", "GetItemRefSqlByDepartment", departmentBase);
    // ItemTail adds the query condition and the ordering for one alias; the department base names
    // its columns with a and the plain base with BG_V_CtrlItem, so each tail's alias must match
    // the base it follows.
    if (isFilter) return departmentBase + ReferenceSql::ItemTail("a", isExact, sQuery);
    return reference.PlainItemBase() + ReferenceSql::ItemTail("BG_V_CtrlItem", isExact, sQuery);
  });
}

std::string clsControl::GetItemTreeRefSql() {
  return TracedOrEmpty("GetItemTreeRefSql", [&] {
    return ReferenceSql(mBudgetDataBaseName, mCtrlAccountID).ItemTree();
  });
}

// Unlike the item builders, this one traps nothing: a failing conversion of sItemCode, such as a
// Null item code in the tests, reaches the caller as an error.
std::string clsControl::GetArchiveRefSql(const Variant& sItemCode, const std::string& sArchiveKey,
                                         bool isExact, const std::string& sQuery,
                                         const std::string& /*sCondition*/) {
  const std::string itemCode = sItemCode.ToString();
  // The upper-cased key only chooses the branch; the archive-code branch gets sArchiveKey in its
  // original case, so Department stays Department in the text.
  const std::string key = text::UCase(sArchiveKey);
  ReferenceSql reference(mBudgetDataBaseName, mCtrlAccountID);
  // ORGAN and ITEM return before any trace; only archive-code texts are logged below.
  if (key == "ORGAN") return reference.OrganRef(itemCode, isExact, sQuery);
  if (key == "ITEM") return reference.ItemRef(isExact, sQuery);
  std::string sql = reference.ArchiveCodeRef(itemCode, sArchiveKey, isExact, sQuery);
  // The trace key records the filter mode. value1 means no filter, which includes an empty query
  // whatever isExact says. value2 means exact and value3 fuzzy. For example, isExact=false with C1
  // logs under value3.
  const char* traceKey = "value1";
  if (ReferenceSql::FilterOf(isExact, sQuery) == ReferenceSql::Filter::Exact) traceKey = "value2";
  if (ReferenceSql::FilterOf(isExact, sQuery) == ReferenceSql::Filter::Fuzzy) traceKey = "value3";
  IniFunction::WriteLog("GetArchiveRefSql", traceKey, sql);
  return sql;
}

std::string clsControl::ShowRefControl(const ObjectPtr& g_oLogin, const Variant& sItemCode,
                                       const std::string& sArchiveKey, const std::string& sQuery,
                                       const std::string& /*sCondition*/, bool isExact) {
  // The client is created before the budget link is checked, so when the connection string is
  // empty one client has still been created when the business error is raised.
  ObjectPtr client = CreateObject(kReferenceClientProgId);
  if (GetBudgetConnString().empty()) {
    ResourceError::RaiseBusiness(modGlobal::GetResString(kNoBudgetAccount) + "！");
  }
  std::string sql;
  std::string titles;
  const std::string key = text::UCase(sArchiveKey);
  // The branches differ in list and titles; ORGAN and the default both go through
  // GetArchiveRefSql, which routes by the same key, while ITEM uses the trapping GetItemRefSql.
  if (key == "ORGAN") {
    sql = GetArchiveRefSql(sItemCode, sArchiveKey, isExact, sQuery);
    titles = Titles(kOrganCodeTitle, kOrganNameTitle);
  } else if (key == "ITEM") {
    sql = GetItemRefSql(isExact, sQuery);
    titles = Titles(kItemCodeTitle, kItemNameTitle);
  } else {
    sql = GetArchiveRefSql(sItemCode, sArchiveKey, isExact, sQuery);
    titles = Titles(kCodeTitle, kNameTitle);
  }
  std::shared_ptr<ado::Recordset> chosen = ShowReference(client, g_oLogin, sql, titles);
  // No recordset means declined or nothing chosen, and nothing is logged; an empty recordset below
  // is logged as 空.
  if (!chosen) return "";
  if (chosen->RecordCount() <= 0) {
    IniFunction::WriteLog("ShowRefControl", "value", "空");
    return "";
  }
  // Filling a document escapes &, < and > in the values; an empty value comes out as an empty
  // element, e.g. <name/> for a Null name in the tests.
  xml::XmlDocument document;
  document.LoadXml("<root><code></code><name></name></root>");
  document.SelectSingleNode("root/code").SetText(modGlobal::TextColumn(*chosen, "编码"));
  document.SelectSingleNode("root/name").SetText(modGlobal::TextColumn(*chosen, "名称"));
  std::string answer = document.Xml();
  IniFunction::WriteLog("ShowRefControl", "value", answer);
  return answer;
}

// Same client creation, budget check and preparation as ShowRefControl, over the item tree text
// with the item titles, but the answer is not logged.
std::string clsControl::ShowItemTreeRefControl(const ObjectPtr& g_oLogin) {
  ObjectPtr client = CreateObject(kReferenceClientProgId);
  if (GetBudgetConnString().empty()) {
    ResourceError::RaiseBusiness(modGlobal::GetResString(kNoBudgetAccount) + "！");
  }
  std::shared_ptr<ado::Recordset> chosen =
      ShowReference(client, g_oLogin, GetItemTreeRefSql(), Titles(kItemCodeTitle, kItemNameTitle));
  if (!chosen || chosen->RecordCount() <= 0) return "";
  // Built by hand with AppendEscapedText, so an empty value keeps both tags (<name></name>) where
  // ShowRefControl's document writes <name/>.
  std::string answer = "<root><code>";
  xml::AppendEscapedText(answer, modGlobal::TextColumn(*chosen, "编码"));
  answer += "</code><name>";
  xml::AppendEscapedText(answer, modGlobal::TextColumn(*chosen, "名称"));
  answer += "</name></root>";
  return answer;
}

std::string clsControl::CheckRefContent(const Variant& sItemCode, const std::string& sArchiveKey,
                                        const std::string& sQuery,
                                        const std::string& /*sCondition*/) {
  IniFunction::WriteLog("CheckRefContent", "begin", "ok");
  // Always exact, so a typed value must equal a code or name in full; an empty query applies no
  // filter and the whole list's first row is answered.
  std::string sql = GetArchiveRefSql(sItemCode, sArchiveKey, true, sQuery);
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  // Any nonzero count counts as found and the current row's code and name are read; with no rows
  // both stay empty.
  const bool found = rst.RecordCount() != 0;
  std::string code;
  std::string name;
  if (found) {
    code = modGlobal::TextColumn(rst, "编码");
    name = modGlobal::TextColumn(rst, "名称");
  }
  rst.Close();
  xml::XmlDocument document;
  document.LoadXml(
      "<root><Result></Result><ArchiveKey></ArchiveKey><ArchiveCode></ArchiveCode>"
      "<ArchiveCodeName></ArchiveCodeName></root>");
  document.SelectSingleNode("root/Result").SetText(found ? "true" : "false");
  document.SelectSingleNode("root/ArchiveKey").SetText(sArchiveKey);
  // When nothing matches, the typed text comes back as the code, with an empty name.
  document.SelectSingleNode("root/ArchiveCode").SetText(found ? code : sQuery);
  document.SelectSingleNode("root/ArchiveCodeName").SetText(name);
  std::string answer = document.Xml();
  // The same XML is logged under both value and end.
  IniFunction::WriteLog("CheckRefContent", "value", answer);
  IniFunction::WriteLog("CheckRefContent", "end", answer);
  return answer;
}

}  // namespace corvane

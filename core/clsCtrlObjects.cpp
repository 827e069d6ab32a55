/*
 * Loads the controlled subsystems of one control account from the budget database and writes their
 * started flags back. Init checks the database name, builds one SELECT through Statement and
 * passes every row to AddItemByRst, which merges rows of the same subsystem into items_. GetXml
 * and Update then walk items_. Every database access goes through GetCnn, so a missing connection
 * fails inside the calling method's try block and is reported under that method's error number.
 */
#include "core/clsCtrlObjects.h"

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsCtrlObject.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/XmlEscape.h"

namespace corvane {

namespace {
constexpr int16_t kInitFailed = 1020;
constexpr int16_t kAddFailed = 1021;
constexpr int16_t kItemFailed = 1022;
constexpr int16_t kUpdateFailed = 1023;
constexpr int16_t kNoCtrlAccountDetail = 1121;
constexpr int32_t kCursorDynamic = 2;

// Builds ` name="value"` with a leading space, so several attributes can follow the element name
// directly; the value is escaped for a double-quoted attribute, e.g. A&B becomes A&amp;B.
std::string Attribute(const std::string& name, const std::string& value) {
  std::string attribute = " " + name + "=\"";
  xml::AppendEscapedAttribute(attribute, value);
  return attribute + "\"";
}

}  // namespace

bool clsCtrlObjects::Init(const std::shared_ptr<ado::Connection>& objCn,
                          const std::string& sCtrlAccountID,
                          const std::string& sBudgetDataBaseName) {
  try {
    cnn_ = objCn;
    budgetDataBaseName_ = sBudgetDataBaseName;
    ctrlAccountID_ = sCtrlAccountID;
    // Runs before any SQL is built, because the name is pasted unquoted in front of every table;
    // "zk;drop" fails here with 1020.
    modGlobal::RequireDatabaseName(sBudgetDataBaseName);
    std::string sql = Statement(sCtrlAccountID);
    IniFunction::WriteLog("CtrlObjects", "sql", sql);
    ado::Recordset rst;
    rst.Open(sql, GetCnn(), kCursorDynamic);
    // Rows are added as they are read and nothing is cleared first, so a row that fails leaves the
    // earlier ones held.
    modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
    return true;
  } catch (...) {
    Error cause = ResourceError::Current();
    // Matches the table name case-insensitively anywhere in the database's message; 1121 is raised
    // without the cause text, while 1020 appends it after a colon.
    if (text::InStr(text::LCase(cause.description()), "bg_ctrlaccount_detail") > 0) {
      ResourceError::RaiseMessage(kNoCtrlAccountDetail, cause);
    }
    ResourceError::Raise(kInitFailed, cause);
  }
}

bool clsCtrlObjects::IsExists(const std::string& sSysID) const { return items_.Exists(sSysID); }

int32_t clsCtrlObjects::Count() const { return items_.Count(); }

std::shared_ptr<clsCtrlObject> clsCtrlObjects::Item(const Variant& Index) const {
  try {
    return items_.Item(Index);
  } catch (...) {
    ResourceError::Raise(kItemFailed, ResourceError::Current());
  }
}

std::string clsCtrlObjects::GetXml(bool /*bStart*/) const {
  std::string xml = "<Root>";
  for (const auto& object : items_.Items()) {
    if (!object->IsStart()) continue;
    xml += "<DataRow" + Attribute("SysID", object->SysID()) +
           Attribute("SysName", object->SysName()) +
           Attribute("Style", std::to_string(object->Style())) + "/>";
  }
  return xml + "</Root>";
}

bool clsCtrlObjects::Update() {
  try {
    for (const auto& object : items_.Items()) {
      // One statement per held subsystem, changed or not; subsystems not loaded for this account
      // keep their stored bIsStart.
      GetCnn()->Execute("update " + budgetDataBaseName_ + "..bg_CtrlObject set bIsStart=" +
                        std::to_string(modGlobal::BoolToInt(object->IsStart())) +
                        " where cSysId='" + SqlText::Escape(object->SysID()) + "'");
    }
    return true;
  } catch (...) {
    ResourceError::Raise(kUpdateFailed, ResourceError::Current());
  }
}

// The account condition sits in WHERE, so subsystems whose left join found no rule row of the
// account drop out. DISTINCT folds identical rows only: several rule ids of one subsystem still
// give several rows, and ORDER BY cSysId fixes the positions Item sees.
std::string clsCtrlObjects::Statement(const std::string& sCtrlAccountID) const {
  const std::string& db = budgetDataBaseName_;
  return "SELECT distinct " + db + "..BG_CtrlObject.cSysId, " + db +
         "..BG_CtrlObject_Res.cName cSysName, " + db + "..BG_CtrlObject.iStyle , " + db +
         "..BG_CtrlRuleObjectsDetail.cCtrlRuleID as bIsStart " + " FROM " + db +
         "..BG_CtrlObject INNER JOIN " + db + "..BG_CtrlObject_Res ON  " + db +
         "..BG_CtrlObject.cSysId = " + db + "..BG_CtrlObject_Res.cSysId " + "LEFT OUTER JOIN  " +
         db + "..BG_CtrlRuleObjectsDetail ON " + db + "..BG_CtrlObject.cSysId = " + db +
         "..BG_CtrlRuleObjectsDetail.cSysId " + " WHERE (" + db +
         "..BG_CtrlObject_Res.cLocalID = dbo.UDF_GetLocaleID()) and (" + db +
         "..BG_CtrlRuleObjectsDetail.cAccountID = '" + SqlText::Escape(sCtrlAccountID) + "')" +
         " ORDER BY " + db + "..BG_CtrlObject.cSysId";
}

std::shared_ptr<clsCtrlObject> clsCtrlObjects::AddItemByRst(ado::Recordset& rst) {
  try {
    auto object = std::make_shared<clsCtrlObject>();
    object->SysID(text::UCase(rst.Value("cSysID").ToString()));
    object->SysName(rst.Value("cSysName").ToString());
    Variant ruleId = rst.Value("bIsStart");
    // A Null or empty rule id means not started; a Null iStyle makes ToInteger below fail, which
    // raises 1021.
    object->IsStart(!ruleId.IsNull() && ruleId.ToString() != "");
    object->Style(rst.Value("iStyle").ToInteger());
    // Of several rows of one subsystem the last one read gives the name and
    // style; any rule id starts it, whatever order the rows come in.
    std::shared_ptr<clsCtrlObject> held = items_.ByKey(object->SysID());
    if (held && held->IsStart()) object->IsStart(true);
    items_.Replace(object->SysID(), object);
    return object;
  } catch (...) {
    ResourceError::Raise(kAddFailed, ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsCtrlObjects::GetCnn() const {
  if (!cnn_) RaisePlatform(errnum::kObjectNotSet, "the controlled subsystems have no connection");
  return cnn_;
}

}  // namespace corvane

#include "core/clsControl.h"

#include <vector>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsArchiveTypes.h"
#include "core/clsBGItems.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsCtrlObjects.h"
#include "core/clsMoneyAuths.h"
#include "core/clsOptions.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
#include "core/modResources.h"
#include "documents/clsFactDatas.h"
#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/DataSourceRouter.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

constexpr int16_t kNoPeriodOfDate = 1003;
constexpr int16_t kInvalidDate = 1004;
constexpr int32_t kConnectionTimeout = 90;
constexpr int32_t kCommandTimeout = 360;

// The user of the provider connection strings that the conversion builds:
// key ProviderUser of section [Config] in Corvane_Config.INI beside the
// library; "" when the file or the key is missing.
std::string ProviderUser() {
  return text::Trim(IniFunction::GetIniString("Config", "ProviderUser", ""));
}

// The value of `key` in a connection string: from the end of the key's first
// occurrence in the lower-cased copy `low` up to the next ";", taken from `s`
// so that it keeps its letter case. `found` tells whether a ";" ends it; a
// missing key is error 5.
std::string EntryValue(const std::string& s, const std::string& low, const std::string& key,
                       bool& found) {
  size_t at = low.find(key);
  if (at == std::string::npos) RaisePlatform(errnum::kInvalidCall, "no \"" + key + "\" entry");
  size_t begin = at + key.size();
  size_t end = low.find(';', begin);
  found = end != std::string::npos;
  return found ? s.substr(begin, end - begin) : "";
}

// An entry that must be ended by ";" (error 5 otherwise).
std::string EndedEntryValue(const std::string& s, const std::string& low, const std::string& key) {
  bool ended = false;
  std::string value = EntryValue(s, low, key, ended);
  if (!ended) {
    RaisePlatform(errnum::kInvalidCall, "the \"" + key + "\" entry is not ended by \";\"");
  }
  return value;
}

// The suite's own form of a connection string, told by a "server=" entry.
bool IsServerForm(const std::string& s) {
  return text::LCase(s).find("server=") != std::string::npos;
}

// The Initial Catalog of a connection string, lower-cased; error 5 without one, or when no ";"
// ends it. Only the database's own entry is read: a login or a password may hold any text,
// "initial catalog=" included.
std::string InitialCatalog(const std::string& s) {
  const ConnectionString entries(s);
  if (!entries.Has("initial catalog")) {
    RaisePlatform(errnum::kInvalidCall, "no \"initial catalog=\" entry");
  }
  if (!entries.IsEnded("initial catalog")) {
    RaisePlatform(errnum::kInvalidCall, "the \"initial catalog=\" entry is not ended by \";\"");
  }
  return text::LCase(entries.Database());
}

void PrepareConnection(ado::Connection& connection) {
  connection.CursorLocation(ado::adUseClient);
  connection.ConnectionTimeout(kConnectionTimeout);
  connection.CommandTimeout(kCommandTimeout);
}

// A budget link of the suite's own form whose server entry is a relative
// folder names it from the settings file's folder, not the current one.
std::string WithStoredServer(const std::string& link) {
  const std::string low = text::LCase(link);
  const size_t at = low.find("server=");
  const size_t end = at == std::string::npos ? at : low.find(';', at);
  if (end == std::string::npos) return link;
  const size_t begin = at + std::string("server=").size();
  const std::string server = link.substr(begin, end - begin);
  return link.substr(0, begin) + ado::DataSourceRouter::StoredDataSource(server) + link.substr(end);
}

// `cause` again, with the budget link it arose from (its password left out).
[[noreturn]] void RaiseLinkError(const std::string& link, const Error& cause) {
  Raise(cause.number(), cause.source(),
        cause.description() + " (budget link \"" + ConnectionString::WithoutPassword(link) +
            "\" of BG_BudgetAccount)");
}

bool IsFourDigits(const std::string& text) {
  if (text.size() != 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

clsControl::clsControl() {
  if (!modResources::ResourceService()) modResources::InitResourceService();
}

clsControl::~clsControl() {
  mGLCtrlObject.reset();
  mCaliberCombos.reset();
  mItemCodeCache.reset();
  try {
    CloseConnection();
  } catch (...) {
    // A release never fails; the engine drops the connection with the object.
  }
}

bool clsControl::Init(const Variant& objCnn) {
  try {
    std::string typeName = TypeName(objCnn.type());
    if (text::LCase(typeName) == "string") {
      mConnString = ConvertConnString(objCnn.ToString());
      IniFunction::WriteLog("clsControl.Init", "Sring", typeName);
    } else {
      std::shared_ptr<ado::Connection> connection = objCnn.ToObjectOf<ado::Connection>();
      if (!connection) {
        RaisePlatform(errnum::kObjectNotSet,
                      "Init needs a connection object or a connection string");
      }
      mCnn = connection;
      mCnn->CursorLocation(ado::adUseClient);
      mCnn->CommandTimeout(kCommandTimeout);
      IniFunction::WriteLog("clsControl.Init", "Connection", "Connection");
      IniFunction::WriteLog("clsControl.Init", "ConnectionString",
                            ConnectionString::WithoutPassword(mCnn->ConnectionString()));
    }
    if (!GetBudgetConnString().empty()) {
      GetBudgetConnString();
      InitBudgetService();
    }
    return true;
  } catch (...) {
    mShareString = ResourceError::Caught();
    IniFunction::WriteLog("clsControl.Init", "Error", mShareString);
    return false;
  }
}

bool clsControl::Initialize(const std::string& connString) {
  mConnString = ConvertConnString(connString);
  GetBudgetCnn();
  return true;
}

bool clsControl::InitBudget(const std::string& connString) {
  IniFunction::WriteLog("InitBudget", "connString", ConnectionString::WithoutPassword(connString));
  mBudgetConnString = connString;
  mConnString = connString;
  SetBudgetDataBaseName(InitialCatalog(connString));
  return true;
}

void clsControl::UserID(const std::string& userId) {
  mUserID = userId;
  // Nothing read for one user may serve another: a second approver is never
  // judged by the first one's limits, name or administrator flag.
  mMoneyAuths.reset();
  mUserName.clear();
  mIsAdmin = 0;
}

std::shared_ptr<ado::Connection> clsControl::GetCnn() {
  if (!mCnn) mCnn = std::make_shared<ado::Connection>();
  if (mCnn->State() == ado::adStateClosed) {
    PrepareConnection(*mCnn);
    mCnn->Open(mConnString, "", "", -1);
  }
  return mCnn;
}

std::shared_ptr<ado::Connection> clsControl::GetBudgetCnn() {
  if (!mBudgetCnn) mBudgetCnn = std::make_shared<ado::Connection>();
  if (mBudgetCnn->State() == ado::adStateClosed) {
    PrepareConnection(*mBudgetCnn);
    if (mBudgetConnString.empty()) mBudgetConnString = GetBudgetConnString();
    if (!mBudgetConnString.empty()) OpenBudgetCnn();
  }
  return mBudgetCnn;
}

void clsControl::OpenBudgetCnn() {
  if (!mBudgetCnn) mBudgetCnn = std::make_shared<ado::Connection>();
  if (mBudgetCnn->State() != ado::adStateClosed) return;
  PrepareConnection(*mBudgetCnn);
  mBudgetCnn->Open(mBudgetConnString, "", "", -1);
}

void clsControl::CloseConnection() {
  if (mConnString.empty() || !mCnn) return;
  if (mCnn->State() == ado::adStateOpen) mCnn->Close();
  mCnn.reset();
}

std::string clsControl::GetBudgetConnString() {
  if (!mBudgetConnString.empty()) {
    SetBudgetDataBaseName(InitialCatalog(mBudgetConnString));
    return mBudgetConnString;
  }
  ado::Recordset rst;
  rst.Open("select cConnString,cCtrlAccountID from BG_BudgetAccount", GetCnn());
  if (rst.RecordCount() == 0) {
    rst.Close();
    SetBudgetDataBaseName("");
    return "";
  }
  mCtrlAccountID = text::Trim(rst.Value("cCtrlAccountID").ToString());
  Variant connString = rst.Value("cConnString");
  rst.Close();
  const std::string link = text::Trim(connString.ToString());
  try {
    // The suite's own form names the database as written; the conversion sets it.
    std::string converted = ConvertConnString(WithStoredServer(link));
    if (!IsServerForm(link)) SetBudgetDataBaseName(InitialCatalog(converted));
    if (mBudgetDataBaseName.empty()) RaisePlatform(errnum::kInvalidCall, "no database named");
    mBudgetConnString = converted;
    // Opened now, so that a link naming a server or database that is not there
    // is reported as such, not as missing tables later.
    OpenBudgetCnn();
    mBudgetLinkFaulty = false;
  } catch (const Error& error) {
    // Nothing is left to address budget tables through a link that failed.
    mBudgetLinkFaulty = true;
    mBudgetConnString.clear();
    mBudgetDataBaseName.clear();
    RaiseLinkError(link, error);
  }
  return mBudgetConnString;
}

const std::string& clsControl::LinkedBudgetDataBaseName() {
  // A link that is there but faulty is read again, so that its error is told
  // again instead of budget tables being looked for in the account database.
  if (mBudgetLinkFaulty) GetBudgetConnString();
  return mBudgetDataBaseName;
}

std::shared_ptr<Dictionary> clsControl::GetCtrlAccountConnStrings() {
  if (mCtrlAccountConnStrings) return mCtrlAccountConnStrings;
  const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
  mCtrlAccountConnStrings = std::make_shared<Dictionary>();
  ado::Recordset rst;
  rst.Open(" select cAccountID,cConnString from " + budgetDataBaseName + ".dbo.BG_CtrlAccount",
           GetCnn());
  for (; !rst.Eof(); rst.MoveNext()) {
    std::string accountID = text::Trim(rst.Value("cAccountID").ToString());
    // Another account's string must not move the budget database of this context.
    std::string connString =
        Convert(WithStoredServer(text::Trim(rst.Value("cConnString").ToString())), nullptr, false);
    mCtrlAccountConnStrings->Add(accountID, Variant(connString));
  }
  rst.Close();
  return mCtrlAccountConnStrings;
}

std::string clsControl::ConvertConnString(const std::string& s) {
  return Convert(s, &mServer, true);
}

std::string clsControl::Convert(const std::string& s, std::string* server, bool setDatabaseName) {
  if (!IsServerForm(s)) return s;
  std::string low = text::LCase(s);
  std::string serverName = EndedEntryValue(s, low, "server=");
  if (server) *server = serverName;
  bool ended = false;
  std::string password = EntryValue(s, low, "password=", ended);
  std::string database = EndedEntryValue(s, low, "database=");
  if (setDatabaseName) SetBudgetDataBaseName(database);
  std::string tail;
  if (low.find("current language=") != std::string::npos) {
    tail = "Current Language=" + EndedEntryValue(s, low, "current language=");
  }
  // No login is assumed: without ProviderUser the data source's own user and
  // password apply, and a password goes only with the user it belongs to.
  const std::string user = ProviderUser();
  const std::string credentials =
      user.empty() ? "" : "User ID=" + user + ";Password=" + password + ";";
  return "Provider=SQLOLEDB.1;Persist Security Info=True;" + credentials +
         "Initial Catalog=" + database + ";Data Source=" + serverName + ";" + tail;
}

void clsControl::SetBudgetDataBaseName(const std::string& name) {
  modGlobal::RequireDatabaseName(name);
  mBudgetDataBaseName = name;
}

// The budget service's set-up is the fifth method of its interface; it is
// reached late bound under the name "Initialize". A service whose set-up
// failed is not kept: the next use creates and sets up a new one.
void clsControl::InitBudgetService() {
  ObjectPtr service = mBudgetService ? mBudgetService : CreateObject(kBudgetServiceClassId);
  mBudgetService.reset();
  std::vector<Variant> args{Variant(mBudgetConnString), Variant(""), Variant(""), Variant("")};
  service->Invoke("Initialize", args);
  mBudgetService = service;
}

std::shared_ptr<clsBGItems> clsControl::GetBGItems() {
  if (!mBGItems) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mBGItems = std::make_shared<clsBGItems>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mBGItems->Init(cnn, budgetDataBaseName);
  }
  return mBGItems;
}

std::shared_ptr<clsCtrlObjects> clsControl::GetCtrlObjects() {
  if (!mCtrlObjects) {
    GetBudgetConnString();
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mCtrlObjects = std::make_shared<clsCtrlObjects>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mCtrlObjects->Init(cnn, mCtrlAccountID, budgetDataBaseName);
  }
  return mCtrlObjects;
}

std::shared_ptr<clsArchiveTypes> clsControl::GetArchiveTypes() {
  if (!mArchiveTypes) {
    mArchiveTypes = std::make_shared<clsArchiveTypes>();
    mArchiveTypes->Init(GetCnn());
  }
  return mArchiveTypes;
}

std::shared_ptr<clsCaliberKeyConts> clsControl::GetCaliberKeyConts() {
  if (!mCaliberKeyConts) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mCaliberKeyConts = std::make_shared<clsCaliberKeyConts>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mCaliberKeyConts->Init(cnn, mCtrlAccountID, budgetDataBaseName);
    // Every code mapping shares the context's one archive-type collection.
    for (int32_t i = 0; i < mCaliberKeyConts->Count(); ++i) {
      mCaliberKeyConts->Item(Variant(i))->CaliberCodeConts()->InitArchives(GetArchiveTypes());
    }
  }
  return mCaliberKeyConts;
}

std::shared_ptr<clsMoneyAuths> clsControl::GetMoneyAuths() {
  // The amounts belong to the user they were loaded for.
  if (!mMoneyAuths || mMoneyAuths->UserID() != mUserID) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mMoneyAuths = std::make_shared<clsMoneyAuths>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mMoneyAuths->Init(cnn, mUserID, budgetDataBaseName);
  }
  return mMoneyAuths;
}

std::shared_ptr<clsOptions> clsControl::GetOptions() {
  if (!mOptions) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mOptions = std::make_shared<clsOptions>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mOptions->Init(cnn, mCtrlAccountID, budgetDataBaseName);
  }
  return mOptions;
}

std::shared_ptr<clsRules> clsControl::GetRules() {
  if (!mRules) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mRules = std::make_shared<clsRules>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mRules->Init(cnn, mCtrlAccountID, budgetDataBaseName);
  }
  return mRules;
}

std::shared_ptr<clsFactDatas> clsControl::GetFactDatas() {
  if (!mFactDatas) {
    const std::string budgetDataBaseName = LinkedBudgetDataBaseName();
    mFactDatas = std::make_shared<clsFactDatas>();
    std::shared_ptr<ado::Connection> cnn = GetCnn();
    mFactDatas->Init(cnn, GetOptions()->GetControlOption(), mCtrlAccountID, budgetDataBaseName);
  }
  return mFactDatas;
}

std::string clsControl::GetUserName(const std::string& userId) {
  ado::Recordset rst;
  rst.Open("select cUser_name from zksystem.dbo.ka_user where cuser_id='" +
               SqlText::Escape(userId) + "'",
           GetCnn());
  std::string name;
  if (rst.RecordCount() != 0) name = modGlobal::TextColumn(rst, "cUser_name");
  rst.Close();
  return name;
}

int16_t clsControl::GetPeriodByDate(const std::string& sDate) {
  // A check asks once per date: it writes no accounting periods.
  if (mKeepCheckReads) {
    auto found = mCheckPeriods.find(sDate);
    if (found != mCheckPeriods.end()) return found->second;
  }
  std::string date = text::Replace(sDate, ".", "-");
  if (!IsDate(Variant(date))) ResourceError::RaiseMessage(kInvalidDate);
  // Only the database's own entry is read: a login or a password may hold any text, a
  // database's name included.
  const std::string database = ConnectionString(GetCnn()->ConnectionString()).Database();
  std::string accountId = modGlobal::GetAccountIdFromConnString(database);
  std::string year = modGlobal::GetAccountYearFromConnString(database);
  // The year stands unquoted in the statement: only digits may go there.
  if (!IsFourDigits(year)) ResourceError::RaiseMessage(kInvalidDate);
  std::string sql = "select iId from zksystem.dbo.ka_period where dbegin<='" +
                    SqlText::Escape(date) + "' and dend >='" + SqlText::Escape(date) + "'" +
                    " and cAcc_Id = '" + SqlText::Escape(accountId) + "' AND iYear = " + year;
  ado::Recordset rst;
  rst.Open(sql, GetCnn());
  // The connection string is taken apart only for a trace that is written.
  if (IniFunction::IsLogOn()) {
    IniFunction::WriteLog("GetPeriodByDate", "strCmd", sql);
    IniFunction::WriteLog("GetPeriodByDate", "GetCnn",
                          ConnectionString::WithoutPassword(GetCnn()->ConnectionString()));
  }
  if (rst.RecordCount() == 0) ResourceError::RaiseMessage(kNoPeriodOfDate);
  int16_t period = rst.Value("iID").ToInteger();
  rst.Close();
  if (mKeepCheckReads) mCheckPeriods.emplace(sDate, period);
  return period;
}

}  // namespace corvane

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "check/clsAuditInfoPass.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsMoneyAuth.h"
#include "core/clsMoneyAuths.h"
#include "core/modGlobal.h"
#include "core/modXml.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVouchers.h"
#include "platform/ConnectionString.h"
#include "platform/Dictionary.h"
#include "platform/Error.h"
#include "platform/NumberFormat.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace corvane {
namespace {

constexpr int16_t kOverFlagWaiting = 1;
constexpr int16_t kOverFlagApproved = 2;
constexpr int16_t kOverFlagRejected = 3;

constexpr int16_t kMsgIsAdminFailed = 1055;
constexpr int16_t kMsgBadOpinions = 1086;
constexpr int16_t kMsgLaterThanLogin = 1087;
constexpr int16_t kMsgChangedMeanwhile = 1088;
constexpr int16_t kMsgNoMoneyAuth = 1090;
constexpr int16_t kMsgMoneyAuthTooLow = 1091;
constexpr int16_t kMsgStillWaiting = 1092;
constexpr int16_t kMsgAudited = 1093;
constexpr int16_t kMsgNotFound = 1094;

constexpr const char* kSetupFailed =
    "获得预算账套相关数据出错，请检查控制选项中的信息是否正确并重新进行保存！";
// Subsystem ids, compared upper-cased as everywhere else.
constexpr const char* kGeneralLedger = "GL";
constexpr const char* kStock = "ST";
constexpr const char* kFailureKey = "DoOverAudit";
constexpr const char* kCommitSection = "审批完毕";
constexpr const char* kCommitKey = "CommitTrans";
constexpr const char* kAccountDatabasePrefix = "ZKDATA_";
constexpr const char* kInitBudgetPrefix = "ZKBUDGET_";

// An approval step the document or the user does not allow: the text for the
// user, and whether the context's fact data go with it. It ends the step's
// transaction like an error, but is no failure.
struct Refusal {
  std::string text;
  bool dropFactDatas;
};

[[noreturn]] void Refuse(int16_t messageId) {
  throw Refusal{modGlobal::GetResString(messageId), false};
}

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsFourDigits(const std::string& text) { return text.size() == 4 && IsDigits(text); }

// Whether `name` is a budget database's name as `corvane init` gives it:
// "ZKBUDGET_nnn_yyyy", the prefix in any letter case.
bool IsInitBudgetName(const std::string& name) {
  const std::string prefix = kInitBudgetPrefix;
  const size_t account = prefix.size();
  const size_t year = account + 4;
  return name.size() == year + 4 && text::UCase(name.substr(0, account)) == prefix &&
         IsDigits(name.substr(account, 3)) && name[account + 3] == '_' &&
         IsDigits(name.substr(year));
}

// The account number and year a budget database's name stands for: the
// suite names it as an account database (ZKDATA_nnn_yyyy), `corvane init`
// after the account it serves (ZKBUDGET_nnn_yyyy). False for a name of
// neither form: no account year holds authorities for it.
bool AccountYearOfBudgetDatabase(const std::string& name, std::string& accountId,
                                 std::string& year) {
  if (text::InStr(text::UCase(name), kAccountDatabasePrefix) > 0) {
    accountId = modGlobal::GetAccountIdFromConnString(name);
    year = modGlobal::GetAccountYearFromConnString(name);
    return true;
  }
  if (!IsInitBudgetName(name)) return false;
  const size_t account = std::string(kInitBudgetPrefix).size();
  accountId = name.substr(account, 3);
  year = name.substr(account + 4);
  return true;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string DoubleApostrophes(const std::string& text) { return text::Replace(text, "'", "''"); }

bool IsSubsystem(const std::string& sSysID, const char* id) { return text::UCase(sSysID) == id; }

// Whether a document's OverFlag is a decision that can be taken back.
bool IsDecided(int16_t overFlag) {
  return overFlag == kOverFlagApproved || overFlag == kOverFlagRejected;
}

// The approval state a document's header shows.
struct ApprovalState {
  int16_t overFlag = 0;
  std::string auditor;
  std::string auditTime;
};

ApprovalState StateOf(const clsVoucher& voucher) {
  return {voucher.OverFlag(), voucher.Auditor(), voucher.AuditTime()};
}

// The context's document list shows a document as a step left it stored,
// also where it holds a copy fetched before the step or before another
// approver decided it.
void ShowInList(clsControl& control, const std::shared_ptr<clsVoucher>& voucher,
                const ApprovalState& state) {
  if (!voucher) return;
  std::shared_ptr<clsVoucher> held = control.GetVouchers()->Item(Variant(voucher->PKID()));
  if (!held) return;
  held->OverFlag(state.overFlag);
  held->Auditor(state.auditor);
  held->AuditTime(state.auditTime);
}

void TraceFailure(const Error& error) {
  IniFunction::WriteLog("error", kFailureKey, std::to_string(error.number()));
  IniFunction::WriteLog("error", kFailureKey, error.description());
}

// Begins a step's transaction on the account connection (a context that
// cannot reach its connection raises). The transaction takes the write lock
// before the document's state is read, so two approvers never both decide
// one document. It may write the account database (the document's state) and
// the budget database (what an approval posts), so that another program's
// write lock on either is waited out before they are read. No connection when
// it cannot begin; `shareString` then holds message 1094 with the cause.
std::shared_ptr<ado::Connection> BeginStep(clsControl& control, std::string& shareString) {
  std::shared_ptr<ado::Connection> cnn = control.GetCnn();
  try {
    cnn->BeginTrans();
    cnn->WillWrite();
    if (!control.BudgetDataBaseName().empty()) cnn->WillWrite(control.BudgetDataBaseName());
    return cnn;
  } catch (...) {
    const Error cause = ResourceError::Current();
    TraceFailure(cause);
    shareString = modGlobal::GetResString(kMsgNotFound) + ":" + cause.description();
    return nullptr;
  }
}

// The waiting document of a key from its subsystem's plug-in; no object when
// the plug-in has none.
std::shared_ptr<clsVoucher> FetchVoucher(clsControl& control, const std::string& sPKID,
                                         const std::string& sSysID) {
  clsControl::RequireSubsystemId(sSysID);
  std::string key = sPKID;
  return control.GetVouchers()->GetVoucherByPKID(key, sSysID);
}

// Runs the document through its subsystem's driver again; the answer is not
// examined.
void Refill(clsControl& control, const std::shared_ptr<clsVoucher>& voucher,
            const std::string& sSysID, bool useOld) {
  if (IsSubsystem(sSysID, kGeneralLedger)) {
    control.CheckGLVoucherLines(voucher, useOld);
  } else {
    control.CheckVoucherLines(voucher, useOld);
  }
}

// Names each caliber pair that has a key but no key name yet.
void NameCalibers(clsControl& control, clsVoucherChild& line) {
  if (!line.CaliberKey1().empty() && line.CaliberKey1Name().empty()) {
    line.CaliberKey1Name(control.GetArchiveTypeName(line.CaliberKey1()));
    line.CaliberName1(control.GetCaliberValueName(line.CaliberKey1(), line.caliberCode1()));
  }
  if (!line.CaliberKey2().empty() && line.CaliberKey2Name().empty()) {
    line.CaliberKey2Name(control.GetArchiveTypeName(line.CaliberKey2()));
    line.CaliberName2(control.GetCaliberValueName(line.CaliberKey2(), line.caliberCode2()));
  }
  if (!line.CaliberKey3().empty() && line.CaliberKey3Name().empty()) {
    line.CaliberKey3Name(control.GetArchiveTypeName(line.CaliberKey3()));
    line.CaliberName3(control.GetCaliberValueName(line.CaliberKey3(), line.caliberCode3()));
  }
}

// Asks the authority service whether the user may see the line's figures
// and tells every detail of the line.
void MarkVisibility(clsControl& control, clsVoucherChild& line, const std::string& userId) {
  const std::string request = clsControl::AuthString(
      line.itemCode(), line.CaliberKey1(), line.caliberCode1(), line.CaliberKey2(),
      line.caliberCode2(), line.CaliberKey3(), line.caliberCode3());
  IniFunction::WriteLog("GetVoucherByPKID", "AuthString",
                        "userid:" + userId + "\r\n" + "AuthString:" + request);
  const bool userCanSee =
      control.CheckRight(userId, request, clsControl::kAuthorityRightQuery).empty();
  std::shared_ptr<clsOverBudgetDetails> details = line.OverBudgetDetails();
  for (int32_t i = 0; i < details->Count(); ++i) {
    details->Item(Variant(i))->UserCanSee(userCanSee);
  }
}

// Counts the holders of the authority "admin" for the user, directly or
// through one of the user's roles.
std::string AdminStatement(const std::string& userId, const std::string& accountId,
                           const std::string& year) {
  const std::string s = "zksystem.dbo.";
  const std::string columns = " select distinct " + s + "KA_User.cUser_Id, " + s +
                              "KA_User.cUser_Name, " + s + "KA_HoldAuth.cAuth_Id, " + s +
                              "KA_HoldAuth.cAcc_Id, " + s + "KA_HoldAuth.iYear";
  const std::string filter = " where " + s + "KA_HoldAuth.cAuth_Id = 'admin' and " + s +
                             "KA_HoldAuth.cAcc_Id = '" + SqlText::Escape(accountId) + "' and " + s +
                             "KA_HoldAuth.iYear = " + year + " and " + s + "KA_User.cUser_Id = '" +
                             SqlText::Escape(userId) + "'";
  const std::string own = columns + " from " + s + "KA_User inner join " + s + "KA_HoldAuth on " +
                          s + "KA_User.cUser_Id = " + s + "KA_HoldAuth.cUser_Id" + filter;
  const std::string byRole = columns + " from " + s + "KA_Role inner join " + s + "KA_User on " +
                             s + "KA_Role.cUser_Id = " + s + "KA_User.cUser_Id inner join " + s +
                             "KA_Group on " + s + "KA_Role.cGroup_Id = " + s +
                             "KA_Group.cGroup_Id inner join " + s + "KA_HoldAuth on " + s +
                             "KA_Group.cGroup_Id = " + s + "KA_HoldAuth.cUser_Id" + filter;
  return "select count(cUser_Id) as iCount from" + std::string(" (") + own + " Union" + byRole +
         " ) as tt";
}

// Whether the document is dated after the login date; error 13 when either
// is no date.
bool IsAfterLogin(const std::string& voucherDate, const std::string& loginDate) {
  double voucher = 0;
  double login = 0;
  if (!ParseDate(voucherDate, voucher) || !ParseDate(loginDate, login)) {
    RaisePlatform(errnum::kTypeMismatch, "the document date or the login date is no date");
  }
  return voucher > login;
}

// Why the user may not decide an over line by money authority ("" when the
// authority covers it): no authority for the item, or one below the line's
// over amount (0 or less sets no limit). `position` counts from 1.
std::string MoneyRefusal(clsControl& control, const clsVoucherChild& line, int32_t position) {
  std::shared_ptr<clsMoneyAuth> auth = control.GetMoneyAuths()->Item(Variant(line.itemCode()));
  std::string text;
  if (!auth) {
    text = modGlobal::GetResString(kMsgNoMoneyAuth);
  } else if (auth->Money() > 0 && auth->Money() < line.OverValue()) {
    text = text::Replace(modGlobal::GetResString(kMsgMoneyAuthTooLow), "#MONEY#",
                         FormatNumberPattern(auth->Money(), "#,##0.##"));
  } else {
    return "";
  }
  return text::Replace(text, "#ROWID#", std::to_string(position)) + "\r\n";
}

// Hands the document with its new flags to its subsystem's plug-in, on the
// account connection and so inside the step's transaction. A False answer
// refuses the step with the plug-in's own text.
void HandBack(clsControl& control, const std::string& sSysID,
              const std::shared_ptr<clsVoucher>& voucher) {
  ObjectPtr plugin = CreateObject("W7" + sSysID + "Ctrl.clsCtrl");
  std::vector<Variant> init{Variant(control.GetCnn())};
  plugin->Invoke("Init", init);
  auto vouchers = std::make_shared<clsVouchers>();
  vouchers->Add(voucher);
  std::vector<Variant> args{Variant(vouchers)};
  if (plugin->Invoke("SetOverVoucherFlag", args).ToBoolean()) return;
  std::vector<Variant> none;
  throw Refusal{plugin->Invoke("ShareString", none, CallKind::PropertyGet).ToString(), true};
}

// The text a failed step leaves for the user: a business error's own, else
// message 1094. Traced with the error's number.
std::string FailureText(const Error& error) {
  TraceFailure(error);
  return error.number() == errnum::kBusiness ? error.description()
                                             : modGlobal::GetResString(kMsgNotFound);
}

// One AlreadyAuditInfo per key of a line's target dictionary; `before` and
// `after` are the trace values around each (traced for an approval only).
void NotifyTargets(clsControl& control, const std::shared_ptr<clsAuditInfoPass>& notice,
                   const std::string& sSysID, const std::shared_ptr<clsVoucher>& voucher,
                   const clsVoucherChild& line, const std::shared_ptr<Dictionary>& targets,
                   const std::string& userId, const char* before, const char* after, bool trace) {
  if (!targets) return;
  for (int32_t i = 0; i < targets->Count(); ++i) {
    control.SetAuditInfo(notice, sSysID, voucher);
    if (trace) IniFunction::WriteLog(kCommitSection, kCommitKey, before);
    notice->AlreadyAuditInfo(line.itemCode(), text::Trim(targets->ItemAt(i).ToString()),
                             line.ShowCaliberKey1, line.ShowCaliberCode1, line.ShowCaliberKey2,
                             line.ShowCaliberCode2, line.ShowCaliberKey3, line.ShowCaliberCode3,
                             userId);
    if (trace) IniFunction::WriteLog(kCommitSection, kCommitKey, after);
  }
}

// Tells the recipients of every compared target of every line that the
// document was decided.
void SendApprovalResults(clsControl& control, bool bAudit, const std::string& sSysID,
                         const std::shared_ptr<clsVoucher>& voucher, const std::string& userId) {
  auto notice = std::make_shared<clsAuditInfoPass>();
  notice->Init(Variant(control.GetCnn()));
  if (bAudit && IsSubsystem(sSysID, kStock)) {
    notice->FuncNo("ST020203");
    notice->VouchType("09");
    notice->VouchID(voucher->PKID());
    IniFunction::WriteLog("AuditInfoPass", "FuncNo", notice->FuncNo());
    IniFunction::WriteLog("AuditInfoPass", "VouchType", notice->VouchType());
    IniFunction::WriteLog("AuditInfoPass", "VouchID", notice->VouchID());
  }
  const int32_t count = voucher->VoucherChilds()->Count();
  for (int32_t p = 0; p < count; ++p) {
    std::shared_ptr<clsVoucherChild> line = LineAt(*voucher, p);
    NotifyTargets(control, notice, sSysID, voucher, *line, line->TargetCodeMoneyItem, userId, "ok1",
                  "ok2", bAudit);
    NotifyTargets(control, notice, sSysID, voucher, *line, line->TargetCodeQuantityItem, userId,
                  "ok3", "ok4", bAudit);
  }
}

}  // namespace

bool clsControl::InitOverBudget(const std::string& sUserId, const std::string& sLoginDate) {
  try {
    UserID(sUserId);
    mLoginDate = sLoginDate;
    mUserName = GetUserName(sUserId);
    mIsAdmin = IsAdmin() ? 1 : 0;
  } catch (...) {
    const Error cause = ResourceError::Current();
    throw Error(cause.number(), cause.source(), kSetupFailed);
  }
  return false;
}

std::string clsControl::GetVouchersXml(const std::string& sSysID) {
  std::string xml;
  try {
    RequireSubsystemId(sSysID);
    std::shared_ptr<clsVouchers> vouchers = GetVouchers();
    vouchers->Fill(sSysID);
    xml = vouchers->GetXml();
  } catch (...) {
    mShareString = ResourceError::Caught();
  }
  return xml;
}

std::shared_ptr<clsVoucher> clsControl::GetVoucherByPKID(const std::string& sPKID,
                                                         const std::string& sSysID) {
  constexpr const char* kSection = "GetVoucherByPKID";
  const IniFunction::LogSwitchHold logSwitch;
  try {
    IniFunction::WriteLog(kSection, "1", "begin");
    std::shared_ptr<clsVoucher> voucher = FetchVoucher(*this, sPKID, sSysID);
    if (!voucher) ResourceError::RaiseMessage(kMsgNotFound);
    if (IniFunction::IsLogOn())
      IniFunction::WriteLog(kSection, "objVoucher-begin", voucher->GetXml());
    Refill(*this, voucher, sSysID, true);
    const int32_t count = voucher->VoucherChilds()->Count();
    for (int32_t p = 0; p < count; ++p) {
      std::shared_ptr<clsVoucherChild> line = LineAt(*voucher, p);
      std::shared_ptr<clsBGItem> item = GetBGItems()->Item(Variant(line->itemCode()));
      if (item) line->ItemName(item->ItemName());
      if (IsSubsystem(sSysID, kGeneralLedger)) MapVoucherChildCalibers(line);
      NameCalibers(*this, *line);
      MarkVisibility(*this, *line, mUserID);
    }
    if (IniFunction::IsLogOn()) {
      IniFunction::WriteLog(kSection, "objVoucher", voucher->GetOverBudgetDetailsXml());
    }
    return voucher;
  } catch (...) {
    mShareString = ResourceError::Caught();
    IniFunction::WriteLog(kSection, "5", "5");
    return nullptr;
  }
}

bool clsControl::IsAdmin() {
  try {
    // Only the database's own entry is read: a login or a password may hold
    // any text, a database's name included.
    const std::string budgetDatabase = ConnectionString(GetBudgetConnString()).Database();
    std::string accountId;
    std::string year;
    if (!AccountYearOfBudgetDatabase(budgetDatabase, accountId, year)) return false;
    // The year stands unquoted in the statement: only digits may go there. A
    // malformed one is a broken set-up, not "no administrator".
    if (!IsFourDigits(year)) {
      RaisePlatform(errnum::kTypeMismatch, "the account year \"" + year + "\" is not four digits");
    }
    const std::string sql = AdminStatement(mUserID, accountId, year);
    IniFunction::WriteLog("IsAdmin", "strCmd", sql);
    ado::Recordset rst;
    rst.Open(sql, GetCnn());
    const bool admin = rst.RecordCount() > 0 && modGlobal::NullToDbl(rst.Value("iCount")) > 0;
    rst.Close();
    return admin;
  } catch (...) {
    ResourceError::Raise(kMsgIsAdminFailed, ResourceError::Current());
  }
}

std::shared_ptr<clsVouchers> clsControl::GetVouchers() {
  if (!mVouchers) {
    auto vouchers = std::make_shared<clsVouchers>();
    vouchers->Init(GetCnn());
    mVouchers = vouchers;
  }
  return mVouchers;
}

void clsControl::RequireSubsystemId(const std::string& sSysID) {
  bool plain = sSysID.size() >= 2 && sSysID.size() <= 4;
  for (char c : sSysID) plain = plain && IsLetterOrDigit(c);
  if (!plain) {
    ResourceError::RaiseBusiness("the subsystem id \"" + sSysID +
                                 "\" is not 2 to 4 letters or digits");
  }
}

bool clsControl::DoOverAudit(const std::string& sPKID, const std::string& strXml,
                             const std::string& sSysID) {
  return DoOverAuditOrCancel(true, sPKID, strXml, sSysID);
}

bool clsControl::DoOverCancel(const std::string& sPKID, const std::string& strXml,
                              const std::string& sSysID) {
  return DoOverAuditOrCancel(false, sPKID, strXml, sSysID);
}

bool clsControl::DoOverAuditOrCancel(bool bAudit, const std::string& sPKID,
                                     const std::string& strXml, const std::string& sSysID) {
  const int16_t target = bAudit ? kOverFlagApproved : kOverFlagRejected;
  const IniFunction::LogSwitchHold logSwitch;
  std::shared_ptr<ado::Connection> cnn = BeginStep(*this, mShareString);
  if (!cnn) return false;
  std::shared_ptr<clsVoucher> voucher;
  ApprovalState stored;
  try {
    modGlobal::FinishTransaction(*cnn, [&] {
      if (bAudit) {
        IniFunction::WriteLog("sPKID", "DoOverAudit", sPKID);
        IniFunction::WriteLog("strXml", "DoOverAudit", strXml);
        IniFunction::WriteLog("sSysID", "DoOverAudit", sSysID);
      }
      voucher = FetchVoucher(*this, sPKID, sSysID);
      if (bAudit) {
        if (!voucher) ResourceError::RaiseMessage(kMsgNotFound);
        if (IniFunction::IsLogOn()) IniFunction::WriteLog("objVoucher", "XML", voucher->GetXml());
        // The refill then asks whether the budget behind the document is approved.
        mHasCtrlLine = true;
      } else if (!voucher) {
        Refuse(kMsgNotFound);
      }
      stored = StateOf(*voucher);
      // Only a waiting document is decided: one decided already (by another
      // approver too, read under this step's lock) keeps its decision and
      // what that decision posted.
      if (stored.overFlag != kOverFlagWaiting) Refuse(kMsgChangedMeanwhile);
      if (IsAfterLogin(voucher->VoucherDate(), mLoginDate)) Refuse(kMsgLaterThanLogin);
      Refill(*this, voucher, sSysID, false);
      ApplyAuditOpinions(voucher, strXml);

      std::string refusals;
      const int32_t count = voucher->VoucherChilds()->Count();
      for (int32_t p = 0; p < count; ++p) {
        std::shared_ptr<clsVoucherChild> line = LineAt(*voucher, p);
        if (bAudit && IsSubsystem(sSysID, kGeneralLedger)) MapVoucherChildCalibers(line);
        if (line->IsCtrl() && line->IsUpdateFactData() && line->OverFlag() != kOverFlagWaiting) {
          Refuse(kMsgChangedMeanwhile);
        }
        // An approval needs money authority only for an amount over budget;
        // a rejection for any over line.
        const bool needsAuthority =
            line->IsOver() && mIsAdmin == 0 && (!bAudit || line->isOverValue);
        const std::string refusal = needsAuthority ? MoneyRefusal(*this, *line, p + 1) : "";
        if (refusal.empty()) {
          line->OverFlag(target);
        } else {
          refusals += refusal;
        }
      }
      if (!refusals.empty()) throw Refusal{refusals, true};

      voucher->OverFlag(target);
      voucher->Auditor(mUserName);
      voucher->AuditTime(mLoginDate);
      HandBack(*this, sSysID, voucher);
      if (bAudit) voucher->FactDatas()->Update();
    });
  } catch (const Refusal& refusal) {
    ShowInList(*this, voucher, stored);
    mShareString = refusal.text;
    if (refusal.dropFactDatas) mFactDatas = nullptr;
    return false;
  } catch (...) {
    ShowInList(*this, voucher, stored);
    mShareString = FailureText(ResourceError::Current());
    mFactDatas = nullptr;
    return false;
  }
  ShowInList(*this, voucher, StateOf(*voucher));
  if (bAudit) IniFunction::WriteLog(kCommitSection, kCommitKey, "ok");
  // The decision stands once committed: a failing notice is only reported.
  try {
    SendApprovalResults(*this, bAudit, sSysID, voucher, mUserID);
  } catch (...) {
    const Error error = ResourceError::Current();
    TraceFailure(error);
    mShareString = error.description();
  }
  mFactDatas = nullptr;
  return true;
}

bool clsControl::DoOverUnAudit(const std::string& sPKID, const std::string& sSysID) {
  const IniFunction::LogSwitchHold logSwitch;
  std::shared_ptr<ado::Connection> cnn = BeginStep(*this, mShareString);
  if (!cnn) return false;
  std::shared_ptr<clsVoucher> voucher;
  ApprovalState stored;
  try {
    modGlobal::FinishTransaction(*cnn, [&] {
      IniFunction::WriteLog("sPKID", "DoOverAudit", sPKID);
      IniFunction::WriteLog("sSysID", "DoOverAudit", sSysID);
      voucher = FetchVoucher(*this, sPKID, sSysID);
      if (!voucher) ResourceError::RaiseMessage(kMsgNotFound);
      if (IniFunction::IsLogOn()) IniFunction::WriteLog("objVoucher", "xml", voucher->GetXml());
      stored = StateOf(*voucher);
      std::shared_ptr<clsVoucherChild> first = LineAt(*voucher, 0);
      if (first && first->OverFlag() == kOverFlagWaiting) Refuse(kMsgStillWaiting);
      if (voucher->VoucherAudited()) Refuse(kMsgAudited);
      // Only a decision is taken back, and once: the state is read under this
      // step's lock.
      if (stored.overFlag == kOverFlagWaiting) Refuse(kMsgStillWaiting);
      if (!IsDecided(stored.overFlag)) Refuse(kMsgChangedMeanwhile);

      // Taking an approval back posts the approved amounts negated; a
      // rejection posted nothing.
      const bool wasApproved = stored.overFlag == kOverFlagApproved;
      const int32_t count = voucher->VoucherChilds()->Count();
      for (int32_t p = 0; p < count; ++p) {
        std::shared_ptr<clsVoucherChild> line = LineAt(*voucher, p);
        line->AuditRemark(DoubleApostrophes(line->AuditRemark()));
        line->OverFlag(kOverFlagWaiting);
        line->AuditOpinion("");
        if (wasApproved) {
          line->FactValue(NumberText(-Variant(line->FactValue()).ToDouble()));
          line->OverValue(0);
          line->FactQuantity(NumberText(-Variant(line->FactQuantity()).ToDouble()));
          line->OverQuantity(0);
        }
      }
      Refill(*this, voucher, sSysID, false);
      voucher->OverFlag(kOverFlagWaiting);
      voucher->Auditor("");
      voucher->AuditTime("");
      HandBack(*this, sSysID, voucher);
      if (wasApproved) voucher->FactDatas()->Update();
    });
  } catch (const Refusal& refusal) {
    ShowInList(*this, voucher, stored);
    mShareString = refusal.text;
    if (refusal.dropFactDatas) mFactDatas = nullptr;
    return false;
  } catch (...) {
    ShowInList(*this, voucher, stored);
    mShareString = FailureText(ResourceError::Current());
    mFactDatas = nullptr;
    return false;
  }
  ShowInList(*this, voucher, StateOf(*voucher));
  mFactDatas = nullptr;
  return true;
}

void clsControl::ApplyAuditOpinions(const std::shared_ptr<clsVoucher>& objVoucher,
                                    const std::string& strXml) {
  try {
    auto doc = std::make_shared<xml::XmlDocument>();
    if (!doc->LoadXml(strXml)) {
      RaisePlatform(errnum::kObjectNotSet, "the opinions are no XML: " + doc->ParseError());
    }
    for (const xml::XmlNode& node : doc->DocumentElement().ChildNodes()) {
      if (!node.IsElement()) continue;
      const std::string rowId = modXml::GetNodeText(node, Variant("RowID")).ToString();
      std::shared_ptr<clsVoucherChild> line = objVoucher->VoucherChilds()->Item(Variant(rowId));
      if (!line) RaisePlatform(errnum::kObjectNotSet, "the document has no line " + rowId);
      line->AuditOpinion(modXml::GetNodeText(node, Variant("AuditOpinion")).ToString());
      line->AuditRemark(
          DoubleApostrophes(modXml::GetNodeText(node, Variant("AuditRemark")).ToString()));
    }
  } catch (...) {
    const Error cause = ResourceError::Current();
    throw Error(cause.number(), cause.source(),
                modGlobal::GetResString(kMsgBadOpinions) + cause.description());
  }
}

}  // namespace corvane

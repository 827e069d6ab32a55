/*
 * Implements clsControl's control administration. Before an item or a control object stops being
 * controlled, it checks whether documents still wait in any started subsystem. It also clears
 * over-budget flags, stops an item's rules, lists an item's subjects and tells whether a subsystem
 * is started. Each account is worked on through a CtrlAccountSession of its own, so the context's
 * connection, account and subsystem collection stay as they were. CancelStartItem,
 * CancelStartCtrlObject and ClearVoucherFlag clear mShareString first and catch every error,
 * answering False with the reason in mShareString.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "approval/CtrlAccountSession.h"
#include "check/XmlText.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/modGlobal.h"
#include "platform/Dictionary.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// Resource string numbers: 1002 follows the subsystem name in the unhandled-forms text, 1052 is
// the subject-list error, and 1053 and 1054 head the failure messages of CancelStartItem and
// ClearVoucherFlag.
constexpr int16_t kMsgUnhandledForms = 1002;
constexpr int16_t kMsgSubjectList = 1052;
constexpr int16_t kMsgCancelStartItem = 1053;
constexpr int16_t kMsgClearVoucherFlag = 1054;
constexpr const char* kCancelCtrlObjectFailed = "取消控制对象时验证是否存在中间状态单据时出错:";
constexpr const char* kNoCtrlAccount = "没有找到指定的控制账套";
// Compared with the upper-cased SysID. This subsystem is given the item's subject list instead of
// the item code.
constexpr const char* kGeneralLedger = "GL";

// The plug-in's answer to a question; Null counts as False.
bool Ask(Object& plugin, const std::string& member, std::vector<Variant>& args) {
  return modGlobal::NullToBool(plugin.Invoke(member, args));
}

bool HasUnhandledForms(Object& plugin, const std::string& itemOrSubjects) {
  // The plug-in takes its argument by reference: a copy keeps the caller's.
  std::vector<Variant> args{Variant(itemOrSubjects)};
  return Ask(plugin, "CheckUnhandledForms", args);
}

std::string UnhandledFormsText(const clsCtrlObject& subsystem) {
  return subsystem.SysName() + modGlobal::GetResString(kMsgUnhandledForms);
}

// Stops the item's rules of the account database the statement runs in.
std::string StopRulesStatement(const std::string& itemCode) {
  // The item code is escaped, so an item such as 66'03 matches only itself. The statement names no
  // database, so it runs in whichever account database the connection is in.
  return "update Bg_CtrlRule set bStarted=0 where citemcode='" + SqlText::Escape(itemCode) + "'";
}

// A control account as the administration works on it: its id and the
// connection string of its account database.
struct CtrlAccount {
  std::string id;
  std::string connString;
};

// The control accounts of the budget database, in its order. Without any, the
// context's own account is the one whose documents wait on the item and whose
// rules control it: asking none would answer "nothing waits" unasked.
std::vector<CtrlAccount> AdministeredAccounts(clsControl& control) {
  std::shared_ptr<Dictionary> accounts = control.GetCtrlAccountConnStrings();
  std::vector<CtrlAccount> administered;
  for (int32_t i = 0; i < accounts->Count(); ++i) {
    // The dictionary keys are the account ids. Each connection string is trimmed before use.
    administered.push_back({accounts->KeyAt(i), text::Trim(accounts->ItemAt(i).ToString())});
  }
  if (administered.empty()) {
    administered.push_back(
        {control.ctrlAccountID().ToString(), control.GetCnn()->ConnectionString()});
  }
  return administered;
}

// The position of the control account `accountID` in any letter case, -1
// when there is none: the suite writes ids in either case.
int32_t AccountPosition(const Dictionary& accounts, const std::string& accountID) {
  const std::string wanted = text::UCase(accountID);
  for (int32_t i = 0; i < accounts.Count(); ++i) {
    if (text::UCase(accounts.KeyAt(i)) == wanted) return i;
  }
  return -1;
}

}  // namespace

std::string clsControl::GetItemSubjectListXml(const std::string& itemCode,
                                              const std::string& accountID) {
  try {
    ado::Recordset rst;
    // Runs on the context's connection and reaches the budget database through its name prefix.
    // Distinct and order by turn mapped subjects 6602, 6601, 6601 into 6601, 6602.
    rst.Open("select distinct cSubjectCode from " + mBudgetDataBaseName +
                 "..BG_SubjectContradistinguish_Master where cItemCode='" +
                 SqlText::Escape(itemCode) + "' and cAccountID='" + SqlText::Escape(accountID) +
                 "' order by cSubjectCode",
             GetCnn());
    // No subject gives an empty string, not an empty List element. CancelStartItem reads the empty
    // string as nothing to ask.
    if (rst.Eof()) {
      rst.Close();
      return "";
    }
    std::string list = "<List>";
    modGlobal::ForEachRecord(rst, [&](ado::Recordset& row) {
      list += XmlText::Element("Code", modGlobal::TextColumn(row, "cSubjectCode"));
    });
    return list + "</List>";
  } catch (...) {
    // Any failure of the query or of building the list is raised as resource error 1052.
    ResourceError::Raise(kMsgSubjectList, ResourceError::Current());
  }
}

bool clsControl::CancelStartItem(const std::string& strItemCode) {
  // Cleared first, so a True answer leaves no message from an earlier call.
  mShareString.clear();
  try {
    IniFunction::WriteLog("CancelStartItem", "strItemCode", strItemCode);
    for (const CtrlAccount& ctrlAccount : AdministeredAccounts(*this)) {
      // Scoped to one loop pass: this account's connection closes before the next account opens,
      // and also on the early return and on an exception.
      CtrlAccountSession account(ctrlAccount.id, ctrlAccount.connString, mBudgetDataBaseName);
      for (const std::shared_ptr<clsCtrlObject>& subsystem : account.StartedSubsystems()) {
        const std::string sysID = text::UCase(subsystem->SysID());
        ObjectPtr plugin = account.Plugin(sysID);
        bool unhandled = false;
        if (sysID == kGeneralLedger) {
          std::string subjects = GetItemSubjectListXml(strItemCode, account.AccountID());
          // A general ledger that has no subjects for the item in this account is not asked, and
          // it counts as having nothing waiting.
          if (!subjects.empty()) unhandled = HasUnhandledForms(*plugin, subjects);
        } else {
          unhandled = HasUnhandledForms(*plugin, strItemCode);
        }
        if (unhandled) {
          mShareString = UnhandledFormsText(*subsystem);
          // The first subsystem with waiting documents ends the search; later subsystems and
          // accounts are not asked.
          return false;
        }
      }
    }
    return true;
  } catch (...) {
    // A failing plug-in, a refused subsystem id or an answer that is no Boolean all end here as
    // False.
    mShareString = modGlobal::GetResString(kMsgCancelStartItem) + ":" + ResourceError::Caught();
    return false;
  }
}

bool clsControl::CancelStartCtrlObject(const std::string& cAccountID, const std::string& cSysID) {
  mShareString.clear();
  try {
    IniFunction::WriteLog("CancelStartCtrlObject", "cAccountID", cAccountID);
    IniFunction::WriteLog("CancelStartCtrlObject", "cSysID", cSysID);
    std::shared_ptr<Dictionary> accounts = GetCtrlAccountConnStrings();
    const int32_t position = AccountPosition(*accounts, cAccountID);
    // Nothing was asked: "nothing waits" would be a guess.
    if (position < 0) {
      mShareString = std::string(kCancelCtrlObjectFailed) + kNoCtrlAccount;
      return false;
    }
    // The session gets the key as stored, not the caller's spelling of the id.
    CtrlAccountSession account(accounts->KeyAt(position),
                               text::Trim(accounts->ItemAt(position).ToString()),
                               mBudgetDataBaseName);
    const std::string sysID = text::UCase(cSysID);
    for (const std::shared_ptr<clsCtrlObject>& subsystem : account.StartedSubsystems()) {
      // A subsystem that is not started, or not controlled in this account, never matches. The
      // answer is then True, and no plug-in is created.
      if (text::UCase(subsystem->SysID()) != sysID) continue;
      ObjectPtr plugin = account.Plugin(sysID);
      std::vector<Variant> none;
      if (Ask(*plugin, "CheckUnhandledByCtrlAccountForms", none)) {
        mShareString = UnhandledFormsText(*subsystem);
        return false;
      }
    }
    return true;
  } catch (...) {
    // kCancelCtrlObjectFailed already ends in a colon, so none is added here, unlike the other two
    // failure messages.
    mShareString = kCancelCtrlObjectFailed + ResourceError::Caught();
    return false;
  }
}

bool clsControl::ClearVoucherFlag(const std::string& strItemCode) {
  mShareString.clear();
  try {
    for (const CtrlAccount& ctrlAccount : AdministeredAccounts(*this)) {
      CtrlAccountSession account(ctrlAccount.id, ctrlAccount.connString, mBudgetDataBaseName);
      // One transaction per account: an earlier account stays committed. A failure rolls back this
      // account's plug-in writes and its rule stop, and it leaves later accounts untouched.
      modGlobal::RunInTransaction(*account.Connection(), [&] {
        for (const std::shared_ptr<clsCtrlObject>& subsystem : account.StartedSubsystems()) {
          const std::string sysID = text::UCase(subsystem->SysID());
          ObjectPtr plugin = account.Plugin(sysID);
          // The general ledger is told the item's subjects, also when there are none.
          std::vector<Variant> args{Variant(
              sysID == kGeneralLedger ? GetItemSubjectListXml(strItemCode, account.AccountID())
                                      : strItemCode)};
          plugin->Invoke("ClearOverVoucherFlag", args);
        }
        // Runs after every started plug-in has been told, inside the same transaction.
        account.Connection()->Execute(StopRulesStatement(strItemCode));
      });
    }
    return true;
  } catch (...) {
    mShareString = modGlobal::GetResString(kMsgClearVoucherFlag) + ":" + ResourceError::Caught();
    return false;
  }
}

bool clsControl::IsStart(std::string& strSubId) {
  // Without a budget connection string the answer is False, and no query is made.
  if (GetBudgetConnString().empty()) return false;
  try {
    // A fresh collection on the context's connection and control account, so the context's own
    // collection is neither read nor replaced.
    auto ctrlObjects = std::make_shared<clsCtrlObjects>();
    ctrlObjects->Init(GetCnn(), mCtrlAccountID, mBudgetDataBaseName);
    // The existence check turns an unknown or empty id into False before Item is called.
    if (!ctrlObjects->IsExists(strSubId)) return false;
    return ctrlObjects->Item(Variant(strSubId))->IsStart();
  } catch (...) {
    IniFunction::WriteLog("clsControl", "IsStart", ResourceError::Caught());
    // The error is logged, then rethrown unchanged, so the caller sees the collection's own error
    // number.
    throw;
  }
}

}  // namespace corvane

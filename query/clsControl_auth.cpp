/*
 * Binds a user to the control once the authority service accepts them, and works out a carrier's
 * input and query rights from the started budget rules of its item. InitUser clears the user ID
 * first and sets it only after CheckUser accepts the name. GetBudgetAuth sends mUserID to
 * CheckRight twice for each started rule, once for input and once for query. For the general
 * ledger, GetItemByVoucherChild first maps the carrier's subject to its item, and each rule then
 * rewrites a fresh line of that item before its request is built.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsBGAuth.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
#include "documents/clsVoucherChild.h"
#include "platform/ConnectionString.h"
#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {

namespace {

// Resource numbers for modGlobal::GetResString; a full-width exclamation mark is appended to each
// message.
constexpr int16_t kNoInputRightGL = 1113;
constexpr int16_t kNoInputRight = 1114;
constexpr int16_t kUserRefused = 1115;

const char* BoolText(bool value) { return value ? "True" : "False"; }

// The carrier as a general-ledger line: its subject code, calibers and
// user-defined fields.
std::shared_ptr<clsVoucherChild> LineOf(const clsBGAuth& auth) {
  auto line = std::make_shared<clsVoucherChild>();
  line->Code(auth.itemCode());
  line->CaliberKey1(auth.CaliberKey1());
  line->caliberCode1(auth.caliberCode1());
  line->CaliberKey2(auth.CaliberKey2());
  line->caliberCode2(auth.caliberCode2());
  line->CaliberKey3(auth.CaliberKey3());
  line->caliberCode3(auth.caliberCode3());
  line->CaliberCDefineXml(auth.CaliberCDefineXml());
  return line;
}

}  // namespace

// Returns true when a user is bound or when there is no budget connection string. Returns false,
// with the reason in mShareString, when the user is refused or anything in the try block throws.
bool clsControl::InitUser(const std::string& strUserID) {
  try {
    // Cleared before any check, so a refused user leaves no earlier user bound; the test then sees
    // CheckRight asked with an empty user.
    UserID("");
    const std::string connString = GetBudgetConnString();
    auto trace = [&](const char* outcome, bool result) {
      IniFunction::WriteLog("XML", outcome, BoolText(result));
      IniFunction::WriteLog("XML", "cnn", ConnectionString::WithoutPassword(connString));
      IniFunction::WriteLog("XML", "strUserID", strUserID);
    };
    // Without a budget link there is nothing to check: the call returns true with no user bound
    // and no service called.
    if (connString.empty()) {
      trace("InitUser3", true);
      return true;
    }
    // A service created now is set up on creation; one held is set up again.
    const bool held = mAuthorityService != nullptr;
    ObjectPtr authority = GetAuthorityService();
    if (held) {
      std::vector<Variant> setup{Variant(connString), Variant(""), Variant(""), Variant("")};
      authority->Invoke("Initialize", setup);
    }
    // CheckUser writes its verdict into the second argument, which is read back after the call.
    std::vector<Variant> check{Variant(strUserID), Variant(false)};
    authority->Invoke("CheckUser", check);
    if (!check[1].ToBoolean()) {
      trace("InitUser2", false);
      mShareString = modGlobal::GetResString(kUserRefused) + "！";
      return false;
    }
    UserID(strUserID);
    // The budget service hears of the user only after acceptance; a refused user causes no SetUser
    // call.
    std::vector<Variant> announce{Variant(strUserID), Variant(""), Variant(int16_t{0})};
    GetBudgetService()->Invoke("SetUser", announce);
    trace("InitUser1", true);
    return true;
  } catch (...) {
    mShareString = ResourceError::Caught();
    IniFunction::WriteLog("InitUser", "Error", mShareString);
    return false;
  }
}

std::shared_ptr<clsBGAuth> clsControl::GetBudgetAuth(std::shared_ptr<clsBGAuth>& objBGAuth) {
  std::string errorMsg;
  return GetBudgetAuth(objBGAuth, errorMsg);
}

// Sets both rights on the carrier and returns the same pointer. Both rights become true when the
// item has no rules or a ledger subject maps to no item. Otherwise index 0 sets each right and any
// later refusal clears it. Example: with two started rules answering input granted, query granted,
// input refused, query granted, input ends false and query ends true. Service errors are not
// caught here.
std::shared_ptr<clsBGAuth> clsControl::GetBudgetAuth(std::shared_ptr<clsBGAuth>& objBGAuth,
                                                     std::string& errorMsg) {
  if (!objBGAuth) RaisePlatform(errnum::kObjectNotSet, "GetBudgetAuth needs a clsBGAuth");
  clsBGAuth& auth = *objBGAuth;
  IniFunction::WriteLog("GetBudgetAuth", "begin", "ok");
  IniFunction::WriteLog("GetBudgetAuth", "SysID", auth.SysID());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberKey1", auth.CaliberKey1());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberKey2", auth.CaliberKey2());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberKey3", auth.CaliberKey3());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberCode1", auth.caliberCode1());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberCode2", auth.caliberCode2());
  IniFunction::WriteLog("GetBudgetAuth", "CaliberCode3", auth.caliberCode3());
  IniFunction::WriteLog("GetBudgetAuth", "mUserID", mUserID);
  IniFunction::WriteLog("GetBudgetAuth", "itemCode", auth.itemCode());

  // "GL" in any letter case: the item is the one the subject maps to. Read
  // otherwise, "gl" would take the subject code for an item and find no rule.
  const bool ledger = text::UCase(auth.SysID()) == "GL";
  // The control's shared rule collection is emptied first, so no rules from an earlier call count.
  std::shared_ptr<clsRules> rules = GetRules();
  rules->RemoveAll();
  std::string mappedItem;
  if (ledger) {
    std::shared_ptr<clsVoucherChild> line = LineOf(auth);
    if (!rules->GetItemByVoucherChild(line)) {
      auth.IsInputAuth(true);
      auth.IsQueryAuth(true);
      return objBGAuth;
    }
    // GetItemByVoucherChild wrote the subject's item into the line; in the tests, subject 5501
    // maps to item 6601.
    mappedItem = line->itemCode();
  } else {
    rules->GetItems(auth.itemCode(), auth.SysID());
  }

  const int32_t count = rules->Count();
  if (count == 0) {
    auth.IsInputAuth(true);
    auth.IsQueryAuth(true);
  }
  bool startedRuleSeen = false;
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsRule> rule = rules->Item(Variant(i));
    if (!rule->Started()) {
      // Unstarted rules ahead of the first started one reset both rights to true; after a started
      // rule they change nothing.
      if (!startedRuleSeen) {
        auth.IsInputAuth(true);
        auth.IsQueryAuth(true);
      }
      continue;
    }
    startedRuleSeen = true;
    std::string request;
    if (ledger) {
      // A fresh line per rule, given the mapped item, so what MatchVoucherChildToRule writes for
      // one rule is not carried into the next, and the carrier's codes stay unchanged.
      std::shared_ptr<clsVoucherChild> line = LineOf(auth);
      line->itemCode(mappedItem);
      MatchVoucherChildToRule(line, rule);
      request = AuthString(line->itemCode(), line->CaliberKey1(), line->caliberCode1(),
                           line->CaliberKey2(), line->caliberCode2(), line->CaliberKey3(),
                           line->caliberCode3());
      IniFunction::WriteLog("XML", "sAuthString", request);
    } else {
      request =
          AuthString(auth.itemCode(), auth.CaliberKey1(), auth.caliberCode1(), auth.CaliberKey2(),
                     auth.caliberCode2(), auth.CaliberKey3(), auth.caliberCode3());
      IniFunction::WriteLog("GetBudgetAuth", "sAuthString", request);
    }
    // A non-empty answer is a refusal. A grant sets the right only at index 0; later grants keep
    // what is there, so the result is the AND over the started rules.
    if (!CheckRight(mUserID, request, kAuthorityRightInput).empty()) {
      auth.IsInputAuth(false);
      errorMsg = modGlobal::GetResString(ledger ? kNoInputRightGL : kNoInputRight) + "！";
    } else if (i == 0) {
      auth.IsInputAuth(true);
    }
    // A refused query writes no message, so errorMsg keeps what the caller passed in.
    if (!CheckRight(mUserID, request, kAuthorityRightQuery).empty()) {
      auth.IsQueryAuth(false);
    } else if (i == 0) {
      auth.IsQueryAuth(true);
    }
  }

  if (!ledger) IniFunction::WriteLog("XML", "IsInputAuth", BoolText(auth.IsInputAuth()));
  IniFunction::WriteLog("GetBudgetAuth", "IsInputAuth", BoolText(auth.IsInputAuth()));
  IniFunction::WriteLog("GetBudgetAuth", "IsQueryAuth", BoolText(auth.IsQueryAuth()));
  IniFunction::WriteLog("GetBudgetAuth", "end", "ok");
  return objBGAuth;
}

}  // namespace corvane

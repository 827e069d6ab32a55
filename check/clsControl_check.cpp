#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/BudgetApprovals.h"
#include "check/XmlText.h"
#include "check/clsAuditInfoPass.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/modGlobal.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Dictionary.h"
#include "platform/Error.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ReadCacheScope.h"

namespace corvane {
namespace {

constexpr int16_t kOverFlagWaiting = 1;
constexpr int16_t kOverFlagApproved = 2;

constexpr int16_t kResultPassed = -1;
constexpr int16_t kResultBlocked = 0;
constexpr int16_t kResultApproval = 1;
constexpr int16_t kResultWarning = 2;
constexpr int16_t kResultNoBudget = 3;

constexpr int16_t kModeNew = 100;
constexpr int16_t kModeRigid = 0;
constexpr int16_t kModeApproval = 1;
constexpr int16_t kModeWarning = 2;
constexpr int16_t kModeNoControl = 3;

constexpr int16_t kMsgSubsystemMissing = 1001;
constexpr int16_t kMsgOverNow = 1072;
constexpr int16_t kMsgPassed = 1074;
constexpr int16_t kMsgRigid = 1076;
constexpr int16_t kMsgApproval = 1077;
constexpr int16_t kMsgWarning = 1078;
constexpr int16_t kMsgItemText = 1080;
constexpr int16_t kMsgMoneyGroup = 1102;
constexpr int16_t kMsgForeignGroup = 1103;
constexpr int16_t kMsgQuantityGroup = 1104;
constexpr int16_t kMsgTarget = 1105;
constexpr int16_t kMsgDifference = 1106;
constexpr int16_t kMsgOver = 1107;

constexpr int16_t kMoneyGroupType = 1;

constexpr const char* kSection = "CheckOverBudget";
// The subsystem id of the general ledger, compared exactly.
constexpr const char* kGeneralLedger = "GL";
// The subsystem id the approval-request notices carry.
constexpr const char* kNoticeSysId = "BM";

std::string BoolText(bool value) { return value ? "True" : "False"; }

std::string AmountText(double value) { return FormatNumberPattern(value, "##0.##"); }

std::shared_ptr<clsVoucherChild> LineAt(clsVoucher& voucher, int32_t position) {
  return voucher.VoucherChilds()->Item(Variant(position));
}

void ClearDictionary(std::shared_ptr<Dictionary>& dictionary) {
  if (dictionary) {
    dictionary->RemoveAll();
  } else {
    dictionary = std::make_shared<Dictionary>();
  }
}

// The caliber pairs under which the last check compared the line.
void ClearShownCalibers(clsVoucherChild& line) {
  for (std::string* field :
       {&line.ShowCaliberKey1, &line.ShowCaliberKey2, &line.ShowCaliberKey3,
        &line.ShowCaliberKey1Name, &line.ShowCaliberKey2Name, &line.ShowCaliberKey3Name,
        &line.ShowCaliberCode1, &line.ShowCaliberCode2, &line.ShowCaliberCode3,
        &line.ShowCaliberCode1Name, &line.ShowCaliberCode2Name, &line.ShowCaliberCode3Name}) {
    field->clear();
  }
}

// A check decides from the document's inputs and the database alone: what an
// earlier check left in the same document object goes. A line's OverFlag (its
// approval state) and IsCtrl (marked by the caller of an audited document)
// are inputs and stay.
void ClearFindings(clsVoucher& voucher) {
  voucher.ControlResult(kResultBlocked);
  voucher.ControlResultInfo("");
  voucher.FactDatas(nullptr);
  const int32_t count = voucher.VoucherChilds()->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsVoucherChild> line = LineAt(voucher, i);
    line->AuditOpinion("");
    line->IsOver(false);
    line->isOverValue = false;
    line->isOverQuantity = false;
    line->isOverValueSub = false;
    line->isOverQuantitySub = false;
    line->OverValue(0);
    line->OverQuantity(0);
    line->CtrlMode(kModeNew);
    line->CtrlModeForMoney(kModeNew);
    line->CtrlModeForQuantity(kModeNew);
    line->BudgetValue(0);
    line->UsedValue(0);
    line->BudgetQuantity(0);
    line->UsedQuantity(0);
    line->CalcedFactValue("0");
    line->CalcedFactQuantity("0");
    line->DefaultCalcOperator("");
    line->targetType(0);
    line->MoneyTargetGroupName("");
    line->QuantityTargetGroupName("");
    ClearShownCalibers(*line);
    line->OverBudgetDetails()->RemoveAll();
    line->IsCtrlByCtrlCaliberGroup(false);
    line->FactDatasOfValue(nullptr);
    line->FactDatasOfQuantity(nullptr);
    ClearDictionary(line->TargetCodeMoneyItem);
    ClearDictionary(line->TargetCodeQuantityItem);
  }
}

std::string LineAuthString(const clsVoucherChild& line) {
  return clsControl::AuthString(line.itemCode(), line.ShowCaliberKey1, line.ShowCaliberCode1,
                                line.ShowCaliberKey2, line.ShowCaliberCode2, line.ShowCaliberKey3,
                                line.ShowCaliberCode3);
}

// The money part of an over line's opinion; the amount only for a user who
// may see it.
std::string MoneyOpinion(clsControl& control, const std::shared_ptr<clsVoucherChild>& line,
                         bool userCanSee) {
  const int16_t groupMessage =
      line->targetType() == kMoneyGroupType ? kMsgMoneyGroup : kMsgForeignGroup;
  std::string opinion = control.GetLineItemText(line) + modGlobal::GetResString(groupMessage) +
                        line->MoneyTargetGroupName() + modGlobal::GetResString(kMsgTarget);
  if (!userCanSee) return opinion + modGlobal::GetResString(kMsgOver) + "  ";
  const bool overNow = !line->isOverValueSub && line->OverValue() > 0;
  return opinion + modGlobal::GetResString(overNow ? kMsgOverNow : kMsgDifference) +
         AmountText(line->OverValue()) + "  ";
}

std::string QuantityOpinion(clsControl& control, const std::shared_ptr<clsVoucherChild>& line,
                            bool userCanSee) {
  std::string opinion = control.GetLineItemText(line) + modGlobal::GetResString(kMsgQuantityGroup) +
                        line->QuantityTargetGroupName() + modGlobal::GetResString(kMsgTarget);
  if (!userCanSee) return opinion + modGlobal::GetResString(kMsgOver) + "  ";
  const bool overNow = !line->isOverQuantitySub && line->OverQuantity() > 0;
  return opinion + modGlobal::GetResString(overNow ? kMsgOverNow : kMsgDifference) +
         AmountText(line->OverQuantity()) + "  ";
}

// An over line: waiting for approval, its details told whether the user may
// see their figures, its opinion built and added to the document's text.
void MarkOverLine(clsControl& control, clsVoucher& voucher,
                  const std::shared_ptr<clsVoucherChild>& line, const std::string& userId) {
  line->OverFlag(kOverFlagWaiting);
  const std::string request = LineAuthString(*line);
  IniFunction::WriteLog(kSection, "AuthString",
                        "userid:" + userId + "\r\n" + "AuthString:" + request);
  const bool userCanSee =
      control.CheckRight(userId, request, clsControl::kAuthorityRightQuery).empty();
  std::shared_ptr<clsOverBudgetDetails> details = line->OverBudgetDetails();
  for (int32_t i = 0; i < details->Count(); ++i) {
    details->Item(Variant(i))->UserCanSee(userCanSee);
  }
  line->AuditOpinion("");
  if (line->isOverValue) {
    IniFunction::WriteLog(kSection, "IsHaveAuth", "begin");
    if (userCanSee) {
      IniFunction::WriteLog(kSection, "IsHaveAuth1", userId);
      IniFunction::WriteLog(kSection, "IsHaveAuth1", request);
    }
    line->AuditOpinion(MoneyOpinion(control, line, userCanSee));
    IniFunction::WriteLog(kSection, "IsHaveAuth", "end");
  }
  if (line->isOverQuantity) {
    if (userCanSee) {
      IniFunction::WriteLog(kSection, "IsHaveAuth2", userId);
      IniFunction::WriteLog(kSection, "IsHaveAuth2", request);
    }
    std::string opinion = line->AuditOpinion();
    if (!opinion.empty()) opinion += "; ";
    line->AuditOpinion(opinion + QuantityOpinion(control, line, userCanSee));
  }
  voucher.ControlResultInfo(voucher.ControlResultInfo() + ":" + line->AuditOpinion() + "\r");
}

// Every line of a document not yet audited is to be controlled; an audited
// one keeps its lines' marks. Whether a line is marked now.
bool MarkLines(clsVoucher& voucher) {
  bool anyMarked = false;
  const int32_t count = voucher.VoucherChilds()->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsVoucherChild> line = LineAt(voucher, i);
    if (!voucher.VoucherAudited()) line->IsCtrl(true);
    if (line->IsCtrl()) anyMarked = true;
  }
  return anyMarked;
}

// Marks every over line (see MarkOverLine) and finds the strictest mode among
// them (-1 when there is none). Whether there was an over line.
bool MarkOverLines(clsControl& control, clsVoucher& voucher, const std::string& userId,
                   int16_t& lowestMode) {
  bool hasOver = false;
  const int32_t count = voucher.VoucherChilds()->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsVoucherChild> line = LineAt(voucher, i);
    if (!line->IsOver()) continue;
    hasOver = true;
    MarkOverLine(control, voucher, line, userId);
    if (lowestMode == -1 || lowestMode > line->CtrlMode()) lowestMode = line->CtrlMode();
  }
  return hasOver;
}

// The verdict from the strictest mode of the over lines. Returns whether the
// document counts as having an over line afterwards (a document without one
// but with the verdict no budget does).
bool DecideVerdict(clsVoucher& voucher, bool hasOver, int16_t lowestMode) {
  if (!hasOver) {
    if (voucher.ControlResult() == kResultNoBudget) return true;
    voucher.ControlResult(kResultPassed);
    voucher.ControlResultInfo(modGlobal::GetResString(kMsgPassed));
    return false;
  }
  if (voucher.ControlResult() == kResultNoBudget) return true;
  struct Verdict {
    int16_t mode;
    int16_t result;
    int16_t message;
  };
  static constexpr Verdict kVerdicts[] = {{kModeRigid, kResultBlocked, kMsgRigid},
                                          {kModeApproval, kResultApproval, kMsgApproval},
                                          {kModeWarning, kResultWarning, kMsgWarning},
                                          {kModeNoControl, kResultPassed, kMsgPassed}};
  for (const Verdict& verdict : kVerdicts) {
    if (verdict.mode != lowestMode) continue;
    voucher.ControlResult(verdict.result);
    voucher.ControlResultInfo(modGlobal::GetResString(verdict.message));
  }
  return true;
}

// Writes the document's fact data back and, for a document with an over
// line, stores its audit information; the caller's transaction makes it both
// or neither.
void WriteBack(clsControl& control, const std::shared_ptr<clsVoucher>& voucher, bool hasOver) {
  voucher->FactDatas()->Update();
  IniFunction::WriteLog(kSection, "IsModifyRate", BoolText(voucher->IsModifyRate()));
  IniFunction::WriteLog(kSection, "VoucherAudited", BoolText(voucher->VoucherAudited()));
  IniFunction::WriteLog(kSection, "OverFlag", std::to_string(voucher->OverFlag()));
  IniFunction::WriteLog(kSection, "IsUpdateDatabase", BoolText(voucher->IsUpdateDatabase()));
  if (hasOver) control.SaveCtrlAuditInfo(voucher);
}

// The approval requests of one line: one WaitAuditInfo per key of its target
// dictionary, read and not sent.
void ReadTargetRequests(clsControl& control, const std::shared_ptr<clsAuditInfoPass>& notice,
                        const std::shared_ptr<clsVoucher>& voucher, const clsVoucherChild& line,
                        const Dictionary& targets, const std::string& userId,
                        std::vector<clsAuditInfoPass::Notice>& requests) {
  for (int32_t i = 0; i < targets.Count(); ++i) {
    control.SetAuditInfo(notice, kNoticeSysId, voucher);
    std::vector<clsAuditInfoPass::Notice> read = notice->ReadWaitAuditInfo(
        line.itemCode(), text::Trim(targets.ItemAt(i).ToString()), line.ShowCaliberKey1,
        line.ShowCaliberCode1, line.ShowCaliberKey2, line.ShowCaliberCode2, line.ShowCaliberKey3,
        line.ShowCaliberCode3, userId);
    requests.insert(requests.end(), read.begin(), read.end());
  }
}

// Approval-request notices for every compared target of every line, all read
// before any is sent: a fault of the notice data then ends the check before a
// request contradicts its verdict.
std::vector<clsAuditInfoPass::Notice> ReadApprovalRequests(
    clsControl& control, const std::shared_ptr<clsAuditInfoPass>& notice,
    const std::shared_ptr<clsVoucher>& voucher, const std::string& userId) {
  std::vector<clsAuditInfoPass::Notice> requests;
  notice->Init(Variant(control.GetCnn()));
  const int32_t count = voucher->VoucherChilds()->Count();
  for (int32_t i = 0; i < count; ++i) {
    std::shared_ptr<clsVoucherChild> line = LineAt(*voucher, i);
    if (line->TargetCodeMoneyItem) {
      ReadTargetRequests(control, notice, voucher, *line, *line->TargetCodeMoneyItem, userId,
                         requests);
    }
    if (line->TargetCodeQuantityItem) {
      ReadTargetRequests(control, notice, voucher, *line, *line->TargetCodeQuantityItem, userId,
                         requests);
    }
  }
  return requests;
}

}  // namespace

std::shared_ptr<clsVoucher> clsControl::CheckOverBudget(std::shared_ptr<clsVoucher>& objVoucher) {
  if (!objVoucher) return objVoucher;
  clsVoucher& voucher = *objVoucher;
  const IniFunction::LogSwitchHold logSwitch;
  voucher.checkFailed_ = false;
  try {
    if (IniFunction::IsLogOn()) {
      IniFunction::WriteLog("XML", "Value" + voucher.VoucherDate(), voucher.GetXml());
    }
    if (GetBudgetConnString().empty()) {
      IniFunction::WriteLog("是否与预算关联", "", "GetBudgetConnString函数返回为空");
      return objVoucher;
    }
    std::shared_ptr<clsCtrlObjects> ctrlObjects = GetCtrlObjects();
    if (!ctrlObjects->IsExists(voucher.ControlObject())) {
      ResourceError::RaiseMessage(kMsgSubsystemMissing);
    }
    if (!ctrlObjects->Item(Variant(voucher.ControlObject()))->IsStart()) {
      voucher.ControlResult(kResultPassed);
      voucher.ControlResultInfo(modGlobal::GetResString(kMsgPassed));
      return objVoucher;
    }
    if (!voucher.VoucherAudited() && IsAllLinesApproved(objVoucher)) return objVoucher;
    ClearFindings(voucher);
    // One check reads the same master data many times: each distinct read
    // runs once, and a write clears what was kept.
    const ado::ReadCacheScope readCache({GetCnn(), GetBudgetCnn()});
    // Master data and budget approvals are read once per check, and only for it.
    struct CheckReads {
      clsControl& control;
      explicit CheckReads(clsControl& c) : control(c) {
        control.mKeepCheckReads = true;
        control.mCheckApprovals =
            std::make_shared<BudgetApprovals>(control.GetCnn(), control.mBudgetDataBaseName);
      }
      ~CheckReads() {
        control.mKeepCheckReads = false;
        control.mCheckNames.clear();
        control.mCheckTargetGroupTypes.clear();
        control.mCheckTargetCodes.clear();
        control.mCheckPeriods.clear();
        control.mCheckApprovals = nullptr;
      }
    } checkReads(*this);

    auto notice = std::make_shared<clsAuditInfoPass>();
    std::vector<clsAuditInfoPass::Notice> requests;
    // Reading the fact data, comparing and posting are one unit with respect
    // to every other check: a check that may post holds the write lock (one
    // transaction on the account connection, shared by the budget connection
    // of the same server, a savepoint inside a caller's) from before its first
    // read until its postings are committed.
    auto compareAndPost = [&] {
      // The postings go to the budget database: another program's write lock on it is waited
      // out before it is read.
      GetCnn()->WillWrite(mBudgetDataBaseName);
      // Once set, the flag stays for the context's life.
      if (MarkLines(voucher)) mHasCtrlLine = true;

      bool useOld = false;
      if (voucher.ControlObject() == kGeneralLedger) {
        CheckGLVoucherLines(objVoucher, useOld);
      } else {
        CheckVoucherLines(objVoucher, useOld);
      }

      int16_t lowestMode = -1;
      const bool overLines = MarkOverLines(*this, voucher, mUserID, lowestMode);
      const bool hasOver = DecideVerdict(voucher, overLines, lowestMode);

      const bool save = voucher.ControlResultInfo() == modGlobal::GetResString(kMsgPassed) ||
                        voucher.ControlResult() == kResultWarning || voucher.IsModifyRate() ||
                        !hasOver;
      if (!voucher.IsModifyRate() && voucher.ControlResult() == kResultApproval) {
        requests = ReadApprovalRequests(*this, notice, objVoucher, mUserID);
      }
      if (save && voucher.IsUpdateDatabase()) WriteBack(*this, objVoucher, hasOver);
    };
    if (voucher.IsUpdateDatabase()) {
      modGlobal::RunInTransaction(*GetCnn(), compareAndPost);
    } else {
      compareAndPost();
    }
    mFactDatas = nullptr;
    if (IniFunction::IsLogOn()) IniFunction::WriteLog(kSection, kSection, voucher.GetXml());
    // Last, once nothing can change the verdict any more; a failed send stays
    // with the notice object.
    notice->SendNotices(requests);
  } catch (...) {
    const Error error = ResourceError::Current();
    if (voucher.ControlResult() != kResultNoBudget) {
      voucher.ControlResult(kResultBlocked);
      voucher.checkFailed_ = true;
    }
    voucher.ControlResultInfo(error.description());
    IniFunction::WriteLog(kSection, "err.message", voucher.ControlResultInfo());
    mFactDatas = nullptr;
  }
  return objVoucher;
}

bool clsControl::IsAllLinesApproved(const std::shared_ptr<clsVoucher>& objVoucher) {
  bool approved = true;
  const int32_t count = objVoucher->VoucherChilds()->Count();
  for (int32_t i = 0; i < count; ++i) {
    if (LineAt(*objVoucher, i)->OverFlag() != kOverFlagApproved) approved = false;
  }
  return approved;
}

std::string clsControl::GetLineItemText(const std::shared_ptr<clsVoucherChild>& objChild) {
  const std::string& itemCode = objChild->itemCode();
  std::shared_ptr<clsBGItem> item = GetBGItems()->Item(Variant(itemCode));
  if (!item)
    RaisePlatform(errnum::kObjectNotSet, "the budget item " + itemCode + " does not exist");
  return modGlobal::GetResString(kMsgItemText) + itemCode + ")" + item->ItemName() + "; ";
}

std::string clsControl::AuthString(const std::string& itemCode, const std::string& key1,
                                   const std::string& code1, const std::string& key2,
                                   const std::string& code2, const std::string& key3,
                                   const std::string& code3) {
  return "<root>" + XmlText::Element("key1", "Item") + XmlText::Element("code1", itemCode) +
         XmlText::Element("key2", key1) + XmlText::Element("code2", code1) +
         XmlText::Element("key3", key2) + XmlText::Element("code3", code2) +
         XmlText::Element("key4", key3) + XmlText::Element("code4", code3) + "</root>";
}

}  // namespace corvane

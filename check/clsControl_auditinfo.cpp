/*
 * Builds the XML kept for a document that went over budget and stores it as the document's row in
 * BG_CtrlAuditInfo. AuditInfoXml writes the document's header fields, then one
 * VoucherChildOverDetails group per line, including lines with no details, holding one Detail per
 * over-budget detail. Details are numbered from 1 across the whole document. Each element is
 * written through XmlText::Element, and numbers are written as plain decimals. SaveCtrlAuditInfo
 * deletes and then reinserts the row keyed by control account, control object and PKID inside a
 * single transaction.
 */
#include <cstdint>
#include <memory>
#include <string>

#include "check/XmlText.h"
#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/SqlText.h"
#include "platform/Variant.h"
#include "platform/XmlNumber.h"
#include "platform/ado/Connection.h"

namespace corvane {
namespace {

// Quantity details list the budget before the used actual; the others the
// other way round. The approval-detail grid reads the elements by name.
constexpr const char* kQuantityGroupType = "2";
// For this control type, rate elements replace the over values after VoucherChildValue.
constexpr int16_t kCtrlTypeRatio = 1;

// Plain decimal, also for the largest amounts: readers parse these values.
std::string Number(double value) { return xml::PlainNumber(value); }
std::string Integer(int32_t value) { return std::to_string(value); }
// Flags are written as "True" or "False", the spelling the stored XML uses.
std::string Boolean(bool value) { return value ? "True" : "False"; }

// The element order is fixed, because readers locate the elements in it. AuditOpinion,
// AuditRemark, Remark1 and Remark2 are always empty.
std::string DetailXml(int32_t sequence, const clsVoucherChild& line,
                      const clsOverBudgetDetail& detail) {
  using XmlText::Element;
  std::string xml = "<Detail>" + Element("iSequenceNum", Integer(sequence)) +
                    Element("DisplayRowID", line.DisplayRowID()) + Element("AuditOpinion", "") +
                    Element("AuditRemark", "") + Element("RuleName", detail.RuleName()) +
                    Element("Note", detail.Note()) + Element("ItemCode", detail.itemCode()) +
                    Element("ItemName", detail.ItemName()) +
                    Element("CaliberKeyName1", detail.CaliberKeyName1()) +
                    Element("CaliberCodeName1", detail.CaliberCodeName1()) +
                    Element("CaliberKeyName2", detail.CaliberKeyName2()) +
                    Element("CaliberCodeName2", detail.CaliberCodeName2()) +
                    Element("CaliberKeyName3", detail.CaliberKeyName3()) +
                    Element("CaliberCodeName3", detail.CaliberCodeName3());
  const std::string budget = Element("BudgetValue", Number(detail.BudgetValue()));
  const std::string used = Element("UsedFactValue", Number(detail.UsedFactValue()));
  // The group type is compared as text. "2" writes budget then used; any other value, including
  // empty, writes used then budget.
  xml += detail.TargetGroupType() == kQuantityGroupType ? budget + used : used + budget;
  xml += Element("VoucherChildValue", Number(detail.VoucherChildValue()));
  // Built once because it is written twice: after VoucherChildValue for non-ratio details, and at
  // the end of every detail. A ratio detail therefore carries it only at the end.
  const std::string overValues = Element("OverBudgetValue", Number(detail.OverBudgetValue())) +
                                 Element("OverCtrlValue", Number(detail.OverCtrlValue()));
  if (detail.CtrlType() == kCtrlTypeRatio) {
    xml += Element("OverBudgetRate", detail.OverBudgetRate()) +
           Element("OverCtrlRate", detail.OverCtrlRate());
  } else {
    xml += overValues;
  }
  // CtrlPoint and CtrlPointValue are text that is rewritten as plain decimals, for example
  // "1.1E+15" becomes 1100000000000000. OverFlag is always "2".
  xml +=
      Element("SubjectName", detail.SubjectName()) + Element("Summary", detail.Summary()) +
      Element("CaliberKey1", detail.CaliberKey1()) + Element("CaliberKey2", detail.CaliberKey2()) +
      Element("CaliberKey3", detail.CaliberKey3()) +
      Element("CaliberCode1", detail.caliberCode1()) +
      Element("CaliberCode2", detail.caliberCode2()) +
      Element("CaliberCode3", detail.caliberCode3()) +
      Element("CtrlBase", Integer(detail.CtrlBase())) +
      Element("CtrlPoint", xml::PlainNumberText(detail.CtrlPoint())) +
      Element("CtrlPointValue", xml::PlainNumberText(detail.CtrlPointValue())) +
      Element("SubjectCode", detail.subjectCode()) +
      Element("VirtualFactValue", Number(detail.VirtualFactValue())) +
      Element("IsOver", Boolean(detail.IsOver())) +
      Element("IsOverSub", Boolean(detail.IsOverSub())) + Element("OverColor", detail.OverColor()) +
      Element("OverMessage", detail.OverMessage()) + Element("TargetCode", detail.TargetCode()) +
      Element("TargetGroupName", detail.TargetGroupName()) +
      Element("TargetGroupType", detail.TargetGroupType()) +
      Element("TargetName", detail.TargetName()) + Element("TargetType", detail.targetType()) +
      Element("OverFlag", "2") + Element("IsCtrl", Boolean(line.IsCtrl())) +
      Element("IsUpdateFactData", Boolean(line.IsUpdateFactData())) + Element("Remark1", "") +
      Element("Remark2", "") + Element("IsCtrlMoney", Boolean(line.IsCtrlMoney())) +
      Element("IsCtrlQuantity", Boolean(line.IsCtrlQuantity())) +
      Element("CtrlDirection", Integer(detail.CtrlDirection())) +
      Element("VoucherChildRowID", Integer(detail.VoucherChildRowID())) +
      Element("CtrlMode", Integer(detail.CtrlMode())) +
      Element("CtrlType", Integer(detail.CtrlType())) + overValues;
  return xml + "</Detail>";
}

}  // namespace

std::string clsControl::AuditInfoXml(const std::shared_ptr<clsVoucher>& objVoucher) {
  using XmlText::Element;
  clsVoucher& voucher = *objVoucher;
  std::string xml = "<Voucher>" + Element("PKID", voucher.PKID()) +
                    Element("ControlObject", voucher.ControlObject()) +
                    Element("VoucherType", voucher.VoucherType()) +
                    Element("VoucherFlag", voucher.VoucherFlag()) +
                    Element("VoucherCode", voucher.VoucherCode()) +
                    Element("VoucherDate", voucher.VoucherDate()) + "<VoucherChilds>";
  std::shared_ptr<clsVoucherChilds> lines = voucher.VoucherChilds();
  int32_t sequence = 0;
  for (int32_t i = 0; i < lines->Count(); ++i) {
    // Items are fetched by zero-based position, wrapped in a Variant.
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    std::shared_ptr<clsOverBudgetDetails> details = line->OverBudgetDetails();
    xml += "<VoucherChildOverDetails>";
    for (int32_t k = 0; k < details->Count(); ++k) {
      xml += DetailXml(++sequence, *line, *details->Item(Variant(k)));
    }
    xml += "</VoucherChildOverDetails>";
  }
  return xml + "</VoucherChilds></Voucher>";
}

void clsControl::SaveCtrlAuditInfo(const std::shared_ptr<clsVoucher>& objVoucher) {
  const std::string xml = AuditInfoXml(objVoucher);
  // Each value is escaped for use inside a quoted SQL literal.
  const std::string accountId = SqlText::Escape(mCtrlAccountID);
  const std::string sysId = SqlText::Escape(objVoucher->ControlObject());
  const std::string pkid = SqlText::Escape(objVoucher->PKID());
  std::shared_ptr<ado::Connection> cnn = GetBudgetCnn();
  // The row is replaced as a whole: a failed insert must not leave the
  // document without its stored row.
  modGlobal::RunInTransaction(*cnn, [&] {
    cnn->Execute("DELETE FROM BG_CtrlAuditInfo WHERE cAccountId ='" + accountId + "' and cSysId='" +
                 sysId + "' and cPKID='" + pkid + "'");
    // The stored text is the XML followed by one space, because of the space before the closing
    // quote.
    cnn->Execute(
        std::string("INSERT INTO BG_CtrlAuditInfo(cAccountID,cSysId,cPKID,cAuditInfoXml) ") +
        " Values('" + accountId + "','" + sysId + "','" + pkid + "','" + SqlText::Escape(xml) +
        " ')");
  });
}

}  // namespace corvane

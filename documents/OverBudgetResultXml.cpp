#include "documents/OverBudgetResultXml.h"

#include <cstdint>

#include "core/modGlobal.h"
#include "core/modXml.h"
#include "documents/clsOverBudgetDetail.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlNumber.h"

namespace corvane {

namespace {

using xml::XmlDocument;
using xml::XmlNode;

std::string Decimal(int16_t value) { return std::to_string(value); }
// The line's and the header's flags.
std::string Flag(bool value) { return value ? "1" : "0"; }
// The detail's own Booleans, in the platform's text of True.
std::string Boolean(bool value) { return value ? "-1" : "0"; }

// Numbers in plain decimal (never "1E+15"), normalized for display.
std::string DisplayNumber(double value) {
  return modGlobal::FormatNumberText(Variant(xml::PlainNumber(value))).ToString();
}

std::string DisplayNumber(const std::string& value) {
  return modGlobal::FormatNumberText(Variant(xml::PlainNumberText(value))).ToString();
}

// An amount over a limit: nothing when there is none.
std::string OverAmount(double value) { return value == 0 ? "" : DisplayNumber(value); }

void AppendDetail(const std::shared_ptr<XmlDocument>& doc, XmlNode& parent,
                  const clsVoucher& voucher, const clsVoucherChild& line,
                  const clsOverBudgetDetail& detail) {
  XmlNode element = doc->CreateElement("Detail");
  parent.AppendChild(element);
  auto add = [&](const char* name, const std::string& value) {
    modXml::AppendElement(doc, element, Variant(name), Variant(value));
  };
  add("SequenceNum", Decimal(detail.SequenceNum()));
  add("VoucherChildRowID", detail.RowID());
  add("DisplayRowID", detail.DisplayRowID());
  add("AuditResult", detail.AuditResult());
  add("AuditOpinion", detail.AuditOpinion());
  add("RuleName", detail.RuleName());
  add("Note", detail.Note());
  add("ItemCode", detail.itemCode());
  add("ItemName", detail.ItemName());
  add("CaliberKey1", detail.CaliberKey1());
  add("CaliberKey2", detail.CaliberKey2());
  add("CaliberKey3", detail.CaliberKey3());
  add("CaliberKeyName1", detail.CaliberKeyName1());
  add("CaliberKeyName2", detail.CaliberKeyName2());
  add("CaliberKeyName3", detail.CaliberKeyName3());
  add("CaliberCode1", detail.caliberCode1());
  add("CaliberCode2", detail.caliberCode2());
  add("CaliberCode3", detail.caliberCode3());
  add("CaliberCodeName1", detail.CaliberCodeName1());
  add("CaliberCodeName2", detail.CaliberCodeName2());
  add("CaliberCodeName3", detail.CaliberCodeName3());
  add("BudgetValue", DisplayNumber(detail.BudgetValue()));
  add("CtrlBase", Decimal(detail.CtrlBase()));
  add("CtrlMode", Decimal(detail.CtrlMode()));
  add("CtrlType", Decimal(detail.CtrlType()));
  add("CtrlPoint", DisplayNumber(detail.CtrlPoint()));
  add("CtrlPointValue", DisplayNumber(detail.CtrlPointValue()));
  add("UsedFactValue", DisplayNumber(detail.UsedFactValue()));
  add("SubjectCode", detail.subjectCode());
  add("SubjectName", detail.SubjectName());
  add("CtrlDirection", Decimal(detail.CtrlDirection()));
  // A detail without a summary of its own shows the document's.
  add("Summary", text::Trim(detail.Summary()).empty() ? voucher.Summary() : detail.Summary());
  add("VoucherChildValue", DisplayNumber(detail.VoucherChildValue()));
  add("VirtualFactValue", DisplayNumber(detail.VirtualFactValue()));
  add("BudgetFactDiff", DisplayNumber(detail.BudgetFactDiff()));
  add("Ctrl_Fact_Diff", DisplayNumber(detail.Ctrl_Fact_Diff()));
  add("OverBudgetRate", DisplayNumber(detail.OverBudgetRate()));
  add("OverCtrlRate", DisplayNumber(detail.OverCtrlRate()));
  add("OverBudgetValue", OverAmount(detail.OverBudgetValue()));
  add("OverCtrlValue", OverAmount(detail.OverCtrlValue()));
  add("IsOver", Boolean(detail.IsOver()));
  add("IsOverSub", Boolean(detail.IsOverSub()));
  add("OverColor", detail.OverColor());
  add("OverMessage", detail.OverMessage());
  add("TargetCode", detail.TargetCode());
  add("TargetGroupName", detail.TargetGroupName());
  add("TargetGroupType", detail.TargetGroupType());
  add("TargetName", detail.TargetName());
  add("TargetType", detail.targetType());
  // The line's values, repeated in each of its details.
  add("OverFlag", Decimal(line.OverFlag()));
  add("IsCtrl", Flag(line.IsCtrl()));
  add("IsUpdateFactData", Flag(line.IsUpdateFactData()));
  add("AuditRemark", line.AuditRemark());
  add("Remark1", text::Trim(line.Remark1()));
  add("Remark2", text::Trim(line.Remark2()));
  add("IsCtrlMoney", Flag(line.IsCtrlMoney()));
  add("IsCtrlQuantity", Flag(line.IsCtrlQuantity()));
  add("UserCanSee", Boolean(detail.UserCanSee()));
}

}  // namespace

std::string OverBudgetResultXml::Write(clsVoucher& voucher) {
  auto doc = std::make_shared<XmlDocument>();
  doc->LoadXml("<Voucher></Voucher>");
  XmlNode root = doc->DocumentElement();
  AppendHeader(doc, root, voucher);
  XmlNode childs = doc->CreateElement("VoucherChilds");
  std::shared_ptr<clsVoucherChilds> lines = voucher.VoucherChilds();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    XmlNode lineDetails = doc->CreateElement("VoucherChildOverDetails");
    childs.AppendChild(lineDetails);
    std::shared_ptr<clsOverBudgetDetails> details = line->OverBudgetDetails();
    for (int32_t j = 0; j < details->Count(); ++j) {
      AppendDetail(doc, lineDetails, voucher, *line, *details->Item(Variant(j)));
    }
  }
  root.AppendChild(childs);
  return doc->Xml();
}

void OverBudgetResultXml::AppendHeader(const std::shared_ptr<XmlDocument>& doc, XmlNode& root,
                                       const clsVoucher& voucher) {
  auto add = [&](const char* name, const std::string& value) {
    modXml::AppendElement(doc, root, Variant(name), Variant(value));
  };
  add("PKID", voucher.PKID());
  add("ControlObject", voucher.ControlObject());
  add("VoucherType", voucher.VoucherType());
  add("VoucherFlag", voucher.VoucherFlag());
  add("VoucherCode", voucher.VoucherCode());
  add("VoucherDate", FormatDateText(voucher.VoucherDate()));
  add("Summary", voucher.Summary());
  add("VoucherAudited", Flag(voucher.VoucherAudited()));
  add("OverFlag", Decimal(voucher.OverFlag()));
  add("Auditor", voucher.Auditor());
  add("AuditTime", FormatDateText(voucher.AuditTime()));
  add("ControlResult", Decimal(voucher.ControlResult()));
  add("ControlResultInfo", voucher.ControlResultInfo());
  add("Remark1", voucher.Remark1());
  add("Remark2", voucher.Remark2());
}

}  // namespace corvane

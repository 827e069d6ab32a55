#include "documents/clsVoucher.h"

#include <cmath>
#include <set>

#include "core/ObjectMember.h"
#include "core/ResourceError.h"
#include "core/clsRules.h"
#include "core/modXml.h"
#include "documents/OverBudgetGridXml.h"
#include "documents/OverBudgetResultXml.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"

namespace corvane {
namespace {

// A date up to this year is a subsystem's blank date (1899-12-30, 1900-01-01).
constexpr int kLastEmptyAuditYear = 1901;
constexpr int16_t kReadMessage = 1010;
constexpr const char* kLoadSource = "clsVoucher.LoadXml";
constexpr const char* kXmlSpace = " \t\r\n";

using xml::XmlDocument;
using xml::XmlNode;

std::string FlagText(bool value) { return value ? "1" : "0"; }

std::string IntegerText(int16_t value) { return std::to_string(value); }

std::string ReadText(const XmlNode& node, const char* name) {
  return modXml::GetNodeText(node, Variant(name)).ToString();
}

// The leading number of the text, rounded half to even into 16 bits (error 6
// outside them).
int16_t ReadInteger(const XmlNode& node, const char* name) {
  return Variant(LeadingNumber(ReadText(node, name))).ToInteger();
}

double ReadNumber(const XmlNode& node, const char* name) {
  return LeadingNumber(ReadText(node, name));
}

// Lines store their own number as text: the leading number's general text.
std::string ReadNumberText(const XmlNode& node, const char* name) {
  return NumberText(ReadNumber(node, name));
}

// A flag's text without the white space that a laid-out document puts around it.
std::string ReadFlagText(const XmlNode& node, const char* name) {
  const std::string text = ReadText(node, name);
  const size_t first = text.find_first_not_of(kXmlSpace);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(kXmlSpace) - first + 1);
}

// Only the text "1" is True; an absent element gives `absent`, the line's
// default, so that a line stays controlled unless it says otherwise.
bool ReadFlag(const XmlNode& node, const char* name, bool absent) {
  if (node.SelectSingleNode(name).IsNull()) return absent;
  return ReadFlagText(node, name) == "1";
}

// "1", as the document XML writes it, or the word True in any letter case.
bool ReadAudited(const XmlNode& root) {
  const std::string text = ReadFlagText(root, "VoucherAudited");
  return text == "1" || text::UCase(text) == "TRUE";
}

// The cdefine element of a line: the fields of the stored cdefine markup
// (its attributes and children) copied in as markup, so that reading the
// document back gives the same fields. A stored text that is no XML is
// written as the element's text.
void AppendCDefine(const std::shared_ptr<XmlDocument>& doc, XmlNode& line,
                   const std::string& cdefineXml) {
  XmlNode cdefine = modXml::AppendElement(doc, line, Variant("cdefine"), Variant(""));
  XmlDocument stored;
  if (!stored.LoadXml(cdefineXml)) {
    cdefine.SetText(cdefineXml);
    return;
  }
  XmlNode root = stored.DocumentElement();
  for (const XmlNode& attribute : root.SelectNodes("@*")) {
    cdefine.SetAttribute(attribute.NodeName(), attribute.Text());
  }
  for (const XmlNode& child : root.ChildNodes()) cdefine.AppendCopy(child);
}

[[noreturn]] void RaiseUnreadable(const std::string& reason) {
  ResourceError::Raise(kReadMessage, Error(errnum::kInvalidCall, kLoadSource, reason));
}

// Every line a document holds has a key of its own: a line whose RowID is
// held already, by a line read before or held from before, would be lost.
void RequireDistinctLineKeys(const XmlNode& childs, const clsVoucherChilds& held) {
  std::set<std::string> keys;
  for (const XmlNode& node : childs.ChildNodes()) {
    // A node that is no line element fails later, for want of cdefine.
    if (!node.IsElement()) continue;
    const std::string key = ReadText(node, "RowID");
    if (held.Item(Variant(key))) {
      RaiseUnreadable("the line key (RowID) \"" + key + "\" is held by a line of the document");
    }
    if (keys.insert(key).second) continue;
    if (key.empty()) RaiseUnreadable("several lines have no line key (RowID)");
    RaiseUnreadable("several lines share the line key (RowID) \"" + key + "\"");
  }
}

// A line's amounts, empty (or absent: 0) or a number as a whole, held exactly
// by the stored values (below 1e15 in magnitude) and finite. Reading "12,50"
// or "abc" by its leading number would post another amount than the document
// names; a larger one would be rounded when posted, and one huge negative
// posting would switch a control off for good.
void RequireReadableAmounts(const XmlNode& childs) {
  static constexpr double kAmountLimit = 1e15;
  static constexpr const char* kAmounts[] = {"BudgetValue", "UsedValue", "FactValue", "OverValue",
                                             "FactQuantity"};
  for (const XmlNode& node : childs.ChildNodes()) {
    if (!node.IsElement()) continue;
    for (const char* name : kAmounts) {
      const std::string text = ReadFlagText(node, name);
      if (text.empty()) continue;
      const std::string line = "the amount <" + std::string(name) + "> \"" + text +
                               "\" of the line \"" + ReadText(node, "RowID") + "\"";
      // Digit grouping is refused too: "1,234" may be meant as 1.234.
      if (text.find(',') != std::string::npos || !IsNumeric(Variant(text))) {
        RaiseUnreadable(line + " is not a number");
      }
      const double value = LeadingNumber(text);
      if (!std::isfinite(value) || std::fabs(value) >= kAmountLimit) {
        RaiseUnreadable(line + " is not below 1E+15 in magnitude");
      }
    }
  }
}

void AppendLine(const std::shared_ptr<XmlDocument>& doc, XmlNode& parent,
                const clsVoucherChild& line) {
  XmlNode child = doc->CreateElement("VoucherChild");
  auto add = [&](const char* name, const std::string& value) {
    modXml::AppendElement(doc, child, Variant(name), Variant(value));
  };
  add("RowID", line.RowID());
  add("Code", line.Code());
  add("Name", line.Name());
  add("Summary", line.Summary());
  add("Direction", IntegerText(line.Direction()));
  add("ItemCode", line.itemCode());
  add("ItemName", line.ItemName());
  add("CaliberKey1", line.CaliberKey1());
  add("CaliberKey2", line.CaliberKey2());
  add("CaliberKey3", line.CaliberKey3());
  add("CaliberKey1Name", line.CaliberKey1Name());
  add("CaliberKey2Name", line.CaliberKey2Name());
  add("CaliberKey3Name", line.CaliberKey3Name());
  add("CaliberCode1", line.caliberCode1());
  add("CaliberCode2", line.caliberCode2());
  add("CaliberCode3", line.caliberCode3());
  add("CaliberName1", line.CaliberName1());
  add("CaliberName2", line.CaliberName2());
  add("CaliberName3", line.CaliberName3());
  AppendCDefine(doc, child, line.CaliberCDefineXml());
  add("BudgetValue", NumberText(line.BudgetValue()));
  add("UsedValue", NumberText(line.UsedValue()));
  add("FactValue", text::Trim(line.FactValue()));
  add("OverValue", NumberText(line.OverValue()));
  add("BudgetQuantity", NumberText(line.BudgetQuantity()));
  add("UsedQuantity", NumberText(line.UsedQuantity()));
  add("FactQuantity", text::Trim(line.FactQuantity()));
  add("OverQuantity", NumberText(line.OverQuantity()));
  add("OverFlag", IntegerText(line.OverFlag()));
  add("AuditOpinion", text::Trim(line.AuditOpinion()));
  add("IsCtrl", FlagText(line.IsCtrl()));
  add("IsUpdateFactData", FlagText(line.IsUpdateFactData()));
  add("IsOver", FlagText(line.IsOver()));
  add("AuditRemark", line.AuditRemark());
  add("Remark1", text::Trim(line.Remark1()));
  add("Remark2", text::Trim(line.Remark2()));
  add("IsCtrlMoney", FlagText(line.IsCtrlMoney()));
  add("IsCtrlQuantity", FlagText(line.IsCtrlQuantity()));
  parent.AppendChild(child);
}

// A new line filled from one child node of VoucherChilds. Error 91 when the
// node holds no cdefine element (a node that is no element holds none).
std::shared_ptr<clsVoucherChild> ReadLine(const XmlNode& node) {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID(ReadText(node, "RowID"));
  line->Code(ReadText(node, "Code"));
  line->Name(ReadText(node, "Name"));
  line->Summary(ReadText(node, "Summary"));
  line->Direction(ReadInteger(node, "Direction"));
  line->itemCode(ReadText(node, "ItemCode"));
  line->ItemName(ReadText(node, "ItemName"));
  line->CaliberKey1(ReadText(node, "CaliberKey1"));
  line->CaliberKey2(ReadText(node, "CaliberKey2"));
  line->CaliberKey3(ReadText(node, "CaliberKey3"));
  line->CaliberKey1Name(ReadText(node, "CaliberKey1Name"));
  line->CaliberKey2Name(ReadText(node, "CaliberKey2Name"));
  line->CaliberKey3Name(ReadText(node, "CaliberKey3Name"));
  line->caliberCode1(ReadText(node, "CaliberCode1"));
  line->caliberCode2(ReadText(node, "CaliberCode2"));
  line->caliberCode3(ReadText(node, "CaliberCode3"));
  line->CaliberName1(ReadText(node, "CaliberName1"));
  line->CaliberName2(ReadText(node, "CaliberName2"));
  line->CaliberName3(ReadText(node, "CaliberName3"));
  line->BudgetValue(ReadNumber(node, "BudgetValue"));
  line->UsedValue(ReadNumber(node, "UsedValue"));
  line->FactValue(ReadNumberText(node, "FactValue"));
  line->OverValue(ReadNumber(node, "OverValue"));
  line->FactQuantity(ReadNumberText(node, "FactQuantity"));
  line->OverFlag(ReadInteger(node, "OverFlag"));
  line->AuditOpinion(ReadText(node, "AuditOpinion"));
  line->IsCtrl(ReadFlag(node, "IsCtrl", line->IsCtrl()));
  line->IsUpdateFactData(ReadFlag(node, "IsUpdateFactData", line->IsUpdateFactData()));
  line->IsOver(ReadFlag(node, "IsOver", line->IsOver()));
  line->Remark1(ReadText(node, "Remark1"));
  line->Remark2(ReadText(node, "Remark2"));
  line->IsCtrlMoney(ReadFlag(node, "IsCtrlMoney", line->IsCtrlMoney()));
  line->IsCtrlQuantity(ReadFlag(node, "IsCtrlQuantity", line->IsCtrlQuantity()));
  XmlNode cdefine = node.SelectSingleNode("cdefine");
  if (cdefine.IsNull()) RaisePlatform(errnum::kObjectNotSet, "the line has no cdefine element");
  line->CaliberCDefineXml(cdefine.Xml());
  return line;
}

}  // namespace

void clsVoucher::ControlObject(const std::string& value) { controlObject_ = text::UCase(value); }

void clsVoucher::TimeStamp(const std::string& value) { timeStamp_ = text::UCase(value); }

void clsVoucher::AuditTime(const std::string& value) {
  auditTime_ = value;
  double serial = 0;
  if (!ParseDate(value, serial)) return;
  int year, month, day, hour, minute, second;
  DateParts(serial, year, month, day, hour, minute, second);
  if (year <= kLastEmptyAuditYear) auditTime_.clear();
}

std::shared_ptr<clsVoucherChilds> clsVoucher::VoucherChilds() {
  return ReadObjectMember(voucherChilds_);
}

void clsVoucher::VoucherChilds(const std::shared_ptr<clsVoucherChilds>& value) {
  voucherChilds_ = value;
}

bool clsVoucher::LoadXml(const std::string& strXml) {
  // Refused before anything is read: a text that is no XML (characters XML
  // cannot carry included), lines that share a key and amounts that are no
  // numbers or out of bounds.
  auto doc = std::make_shared<XmlDocument>();
  if (!doc->LoadXml(strXml)) RaiseUnreadable("the text is no XML document: " + doc->ParseError());
  XmlNode root = doc->DocumentElement();
  XmlNode childs = root.SelectSingleNode("VoucherChilds");
  if (!childs.IsNull()) {
    RequireDistinctLineKeys(childs, *VoucherChilds());
    RequireReadableAmounts(childs);
  }
  PKID(ReadText(root, "PKID"));
  ControlObject(ReadText(root, "ControlObject"));
  VoucherType(ReadText(root, "VoucherType"));
  VoucherFlag(ReadText(root, "VoucherFlag"));
  VoucherCode(ReadText(root, "VoucherCode"));
  VoucherDate(ReadText(root, "VoucherDate"));
  Summary(ReadText(root, "Summary"));
  VoucherAudited(ReadAudited(root));
  OverFlag(ReadInteger(root, "OverFlag"));
  Auditor(ReadText(root, "Auditor"));
  AuditTime(ReadText(root, "AuditTime"));
  ControlResult(ReadInteger(root, "ControlResult"));
  Remark1(ReadText(root, "Remark1"));
  Remark2(ReadText(root, "Remark2"));
  if (childs.IsNull()) RaisePlatform(errnum::kObjectNotSet, "the document has no VoucherChilds");
  for (const XmlNode& node : childs.ChildNodes()) VoucherChilds()->Add(ReadLine(node));
  return true;
}

std::string clsVoucher::GetXml() {
  auto doc = std::make_shared<XmlDocument>();
  doc->LoadXml("<Voucher></Voucher>");
  XmlNode root = doc->DocumentElement();
  OverBudgetResultXml::AppendHeader(doc, root, *this);
  XmlNode childs = doc->CreateElement("VoucherChilds");
  std::shared_ptr<clsVoucherChilds> lines = VoucherChilds();
  int32_t count = lines->Count();
  for (int32_t i = 0; i < count; ++i) AppendLine(doc, childs, *lines->Item(Variant(i)));
  root.AppendChild(childs);
  return doc->Xml();
}

void clsVoucher::FactDatas(const std::shared_ptr<clsFactDatas>& value) { factDatas_ = value; }

std::shared_ptr<clsFactDatas> clsVoucher::FactDatas() { return ReadObjectMember(factDatas_); }

void clsVoucher::Rules(const std::shared_ptr<clsRules>& value) { rules_ = value; }

std::shared_ptr<clsRules> clsVoucher::Rules() { return ReadObjectMember(rules_); }

std::string clsVoucher::GetOverBudgetDetailsXml() { return OverBudgetResultXml::Write(*this); }

std::string clsVoucher::GetOverDetailsXml() { return OverBudgetGridXml::Write(*this); }

}  // namespace corvane

#include "suite/SubsystemPlugin.h"

#include <utility>
#include <vector>

#include "core/modGlobal.h"
#include "core/modXml.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVouchers.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/XmlNode.h"
#include "platform/ado/Recordset.h"

namespace corvane {
namespace {

constexpr int16_t kOverFlagWaiting = 1;

// A stored document read from its row; the row's key is its PKID.
std::shared_ptr<clsVoucher> Read(const ado::Recordset& record) {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->LoadXml(modGlobal::TextColumn(record, "cVoucherXml"));
  voucher->PKID(modGlobal::TextColumn(record, "cPKID"));
  return voucher;
}

// Sets the text of the first child element `name` of `parent`, appending one when there is
// none.
void SetChildText(const std::shared_ptr<xml::XmlDocument>& doc, xml::XmlNode parent,
                  const std::string& name, const std::string& value) {
  xml::XmlNode child = parent.SelectSingleNode(name);
  if (child.IsNull()) {
    modXml::AppendElement(doc, parent, Variant(name), Variant(value));
  } else {
    child.SetText(value);
  }
}

// The stored line of a row id; a null node when there is none.
xml::XmlNode StoredLine(const xml::XmlNode& root, const std::string& rowId) {
  for (const xml::XmlNode& line : root.SelectNodes("VoucherChilds/*")) {
    if (modXml::GetNodeText(line, Variant("RowID")).ToString() == rowId) return line;
  }
  return xml::XmlNode();
}

}  // namespace

SubsystemPlugin::SubsystemPlugin(std::string sysID) : sysID_(std::move(sysID)) {}

std::string SubsystemPlugin::ProgId(const std::string& sysID) {
  return "W7" + sysID + "Ctrl.clsCtrl";
}

void SubsystemPlugin::Init(const std::shared_ptr<ado::Connection>& connection) {
  connection_ = connection;
}

std::shared_ptr<clsVouchers> SubsystemPlugin::GetOverVouchers() {
  return Load(" and iOverFlag = " + std::to_string(kOverFlagWaiting));
}

std::shared_ptr<clsVouchers> SubsystemPlugin::GetOverVouchers(const std::string& pkid) {
  return Load(" and cPKID = " + SqlText::Quote(pkid));
}

bool SubsystemPlugin::SetOverVoucherFlag(const std::shared_ptr<clsVouchers>& vouchers) {
  if (!vouchers) RaisePlatform(errnum::kObjectNotSet, "SetOverVoucherFlag takes a document set");
  std::vector<std::shared_ptr<Decision>> decisions;
  for (int32_t i = 0; i < vouchers->Count(); ++i) {
    std::shared_ptr<Decision> decision = MergeFlags(*vouchers->Item(Variant(i)));
    if (!decision) return false;
    decisions.push_back(decision);
  }
  for (const std::shared_ptr<Decision>& decision : decisions) Store(*decision);
  return true;
}

std::shared_ptr<clsVouchers> SubsystemPlugin::Load(const std::string& condition) {
  ado::Recordset rst;
  rst.Open(Select(condition), Connection());
  auto vouchers = std::make_shared<clsVouchers>();
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) { vouchers->Add(Read(record)); });
  return vouchers;
}

const std::shared_ptr<ado::Connection>& SubsystemPlugin::Connection() const {
  if (!connection_) RaisePlatform(errnum::kObjectNotSet, "the plug-in was given no connection");
  return connection_;
}

std::string SubsystemPlugin::Select(const std::string& condition) const {
  return "select cPKID, cVoucherXml from W7_OverVoucher where cSysID = " + SqlText::Quote(sysID_) +
         condition + " order by cPKID";
}

std::shared_ptr<SubsystemPlugin::Decision> SubsystemPlugin::MergeFlags(clsVoucher& decided) {
  const std::string& pkid = decided.PKID();
  ado::Recordset rst;
  rst.Open(Select(" and cPKID = " + SqlText::Quote(pkid)), Connection());
  std::string storedXml;
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) {
    storedXml = modGlobal::TextColumn(record, "cVoucherXml");
  });
  auto decision = std::make_shared<Decision>();
  if (storedXml.empty() || !decision->xml->LoadXml(storedXml)) {
    shareString_ = "the document " + pkid + " of " + sysID_ + " is not held";
    return nullptr;
  }
  decision->pkid = pkid;
  decision->overFlag = decided.OverFlag();
  decision->auditor = decided.Auditor();
  decision->auditTime = decided.AuditTime();
  xml::XmlNode root = decision->xml->DocumentElement();
  SetChildText(decision->xml, root, "OverFlag", std::to_string(decided.OverFlag()));
  SetChildText(decision->xml, root, "Auditor", decided.Auditor());
  SetChildText(decision->xml, root, "AuditTime", decided.AuditTime());
  std::shared_ptr<clsVoucherChilds> lines = decided.VoucherChilds();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    xml::XmlNode held = StoredLine(root, line->RowID());
    if (held.IsNull()) {
      shareString_ = "the line " + line->RowID() + " of the document " + pkid + " is not held";
      return nullptr;
    }
    const std::string remark = text::Replace(line->AuditRemark(), "''", "'");
    SetChildText(decision->xml, held, "OverFlag", std::to_string(line->OverFlag()));
    SetChildText(decision->xml, held, "AuditOpinion", line->AuditOpinion());
    SetChildText(decision->xml, held, "AuditRemark", remark);
    if (remark.empty()) continue;
    decision->remarks += (decision->remarks.empty() ? "" : "; ") + remark;
  }
  return decision;
}

void SubsystemPlugin::Store(const Decision& decision) {
  Connection()->Execute(
      "update W7_OverVoucher set cVoucherXml = " + SqlText::Quote(decision.xml->Xml()) +
      ", iOverFlag = " + std::to_string(decision.overFlag) + ", cAuditor = " +
      SqlText::Quote(decision.auditor) + ", dAuditTime = " + SqlText::Quote(decision.auditTime) +
      ", cAuditRemark = " + SqlText::Quote(decision.remarks) + " where cSysID = " +
      SqlText::Quote(sysID_) + " and cPKID = " + SqlText::Quote(decision.pkid));
}

Variant SubsystemPlugin::Invoke(const std::string& name, std::vector<Variant>& args,
                                CallKind kind) {
  std::string member = text::LCase(name);
  if (kind == CallKind::Method && member == "init") {
    if (args.empty()) RaisePlatform(errnum::kInvalidCall, "Init takes a connection");
    Init(args[0].ToObjectOf<ado::Connection>());
    return Variant();
  }
  if (kind == CallKind::Method && member == "getovervouchers") {
    if (args.empty()) return Variant(GetOverVouchers());
    return Variant(GetOverVouchers(args[0].ToString()));
  }
  if (kind == CallKind::Method && member == "setovervoucherflag") {
    if (args.empty())
      RaisePlatform(errnum::kInvalidCall, "SetOverVoucherFlag takes a document set");
    return Variant(SetOverVoucherFlag(args[0].ToObjectOf<clsVouchers>()));
  }
  if (kind == CallKind::PropertyGet && member == "sharestring") return Variant(ShareString());
  return Object::Invoke(name, args, kind);
}

}  // namespace corvane

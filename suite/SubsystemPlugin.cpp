#include "suite/SubsystemPlugin.h"

#include <utility>
#include <vector>

#include "core/modGlobal.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVouchers.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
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
  std::vector<std::shared_ptr<clsVoucher>> merged;
  for (int32_t i = 0; i < vouchers->Count(); ++i) {
    std::shared_ptr<clsVoucher> voucher = MergeFlags(*vouchers->Item(Variant(i)));
    if (!voucher) return false;
    merged.push_back(voucher);
  }
  for (const std::shared_ptr<clsVoucher>& voucher : merged) Store(*voucher);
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

std::shared_ptr<clsVoucher> SubsystemPlugin::MergeFlags(clsVoucher& decided) {
  const std::string& pkid = decided.PKID();
  ado::Recordset rst;
  rst.Open(Select(" and cPKID = " + SqlText::Quote(pkid)), Connection());
  std::shared_ptr<clsVoucher> stored;
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) { stored = Read(record); });
  if (!stored) {
    shareString_ = "the document " + pkid + " of " + sysID_ + " is not held";
    return nullptr;
  }
  stored->OverFlag(decided.OverFlag());
  stored->Auditor(decided.Auditor());
  stored->AuditTime(decided.AuditTime());
  std::shared_ptr<clsVoucherChilds> lines = decided.VoucherChilds();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    std::shared_ptr<clsVoucherChild> held = stored->VoucherChilds()->Item(Variant(line->RowID()));
    if (!held) {
      shareString_ = "the line " + line->RowID() + " of the document " + pkid + " is not held";
      return nullptr;
    }
    held->OverFlag(line->OverFlag());
    held->AuditOpinion(line->AuditOpinion());
    held->AuditRemark(text::Replace(line->AuditRemark(), "''", "'"));
  }
  return stored;
}

void SubsystemPlugin::Store(clsVoucher& merged) {
  std::string remarks;
  std::shared_ptr<clsVoucherChilds> lines = merged.VoucherChilds();
  for (int32_t i = 0; i < lines->Count(); ++i) {
    const std::string& remark = lines->Item(Variant(i))->AuditRemark();
    if (remark.empty()) continue;
    remarks += (remarks.empty() ? "" : "; ") + remark;
  }
  Connection()->Execute(
      "update W7_OverVoucher set cVoucherXml = " + SqlText::Quote(merged.GetXml()) +
      ", iOverFlag = " + std::to_string(merged.OverFlag()) + ", cAuditor = " +
      SqlText::Quote(merged.Auditor()) + ", dAuditTime = " + SqlText::Quote(merged.AuditTime()) +
      ", cAuditRemark = " + SqlText::Quote(remarks) + " where cSysID = " + SqlText::Quote(sysID_) +
      " and cPKID = " + SqlText::Quote(merged.PKID()));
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

#include "suite/SubsystemPlugin.h"

#include <utility>

#include "check/CodePrefix.h"
#include "core/modGlobal.h"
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

constexpr int16_t kNeverOver = 0;
constexpr int16_t kWaiting = 1;

// The codes of a subject list; none for "".
std::vector<std::string> SubjectCodes(const std::string& subjectList) {
  std::vector<std::string> codes;
  if (subjectList.empty()) return codes;
  xml::XmlDocument list;
  if (!list.LoadXml(subjectList)) {
    RaisePlatform(errnum::kInvalidCall, "the subject list is no XML: " + list.ParseError());
  }
  for (const xml::XmlNode& code : list.SelectNodes("/List/Code")) codes.push_back(code.Text());
  return codes;
}

std::vector<std::shared_ptr<clsVoucherChild>> Lines(clsVoucher& voucher) {
  std::vector<std::shared_ptr<clsVoucherChild>> lines;
  std::shared_ptr<clsVoucherChilds> childs = voucher.VoucherChilds();
  for (int32_t i = 0; i < childs->Count(); ++i) lines.push_back(childs->Item(Variant(i)));
  return lines;
}

}  // namespace

SubsystemPlugin::SubsystemPlugin(std::string sysID) : sysID_(std::move(sysID)) {}

std::string SubsystemPlugin::ProgId(const std::string& sysID) {
  return "W7" + sysID + "Ctrl.clsCtrl";
}

void SubsystemPlugin::Init(const std::shared_ptr<ado::Connection>& connection) {
  connection_ = connection;
}

std::shared_ptr<clsVouchers> SubsystemPlugin::GetOverVouchers() { return Load(""); }

std::shared_ptr<clsVouchers> SubsystemPlugin::GetOverVouchers(const std::string& pkid) {
  return Load(" and cPKID = " + SqlText::Quote(pkid));
}

std::shared_ptr<clsVouchers> SubsystemPlugin::Load(const std::string& condition) {
  if (!connection_) RaisePlatform(errnum::kObjectNotSet, "the plug-in was given no connection");
  ado::Recordset rst;
  rst.Open("select cPKID, cVoucherXml from W7_OverVoucher where cSysID = " +
               SqlText::Quote(sysID_) + condition + " order by cPKID",
           connection_);
  auto vouchers = std::make_shared<clsVouchers>();
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) {
    auto voucher = std::make_shared<clsVoucher>();
    voucher->LoadXml(modGlobal::TextColumn(record, "cVoucherXml"));
    voucher->PKID(modGlobal::TextColumn(record, "cPKID"));
    vouchers->Add(voucher);
  });
  return vouchers;
}

std::vector<std::shared_ptr<clsVoucher>> SubsystemPlugin::WaitingDocuments() {
  if (!connection_) RaisePlatform(errnum::kObjectNotSet, "the plug-in was given no connection");
  ado::Recordset rst;
  rst.Open(
      "select cPKID, cVoucherXml from W7_OverVoucher where cSysID = " + SqlText::Quote(sysID_) +
          " and iOverFlag = " + std::to_string(kWaiting) + " order by cPKID",
      connection_);
  std::vector<std::shared_ptr<clsVoucher>> documents;
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) {
    auto voucher = std::make_shared<clsVoucher>();
    voucher->LoadXml(modGlobal::TextColumn(record, "cVoucherXml"));
    voucher->PKID(modGlobal::TextColumn(record, "cPKID"));
    documents.push_back(voucher);
  });
  return documents;
}

std::function<bool(const clsVoucherChild&)> SubsystemPlugin::LineMatcher(
    const std::string& itemOrSubjects) const {
  if (text::UCase(sysID_) != "GL") {
    return
        [itemOrSubjects](const clsVoucherChild& line) { return line.itemCode() == itemOrSubjects; };
  }
  std::vector<std::string> codes = SubjectCodes(itemOrSubjects);
  return [codes](const clsVoucherChild& line) {
    for (const std::string& code : codes) {
      if (StartsWithCode(line.Code(), code)) return true;
    }
    return false;
  };
}

bool SubsystemPlugin::CheckUnhandledForms(const std::string& itemOrSubjects) {
  auto belongs = LineMatcher(itemOrSubjects);
  for (const auto& voucher : WaitingDocuments()) {
    for (const auto& line : Lines(*voucher)) {
      if (line->OverFlag() == kWaiting && belongs(*line)) return true;
    }
  }
  return false;
}

bool SubsystemPlugin::CheckUnhandledByCtrlAccountForms() { return !WaitingDocuments().empty(); }

void SubsystemPlugin::ClearOverVoucherFlag(const std::string& itemOrSubjects) {
  auto belongs = LineMatcher(itemOrSubjects);
  for (const auto& voucher : WaitingDocuments()) {
    bool cleared = false;
    bool stillWaiting = false;
    for (const auto& line : Lines(*voucher)) {
      if (line->OverFlag() != kWaiting) continue;
      if (belongs(*line)) {
        line->OverFlag(kNeverOver);
        cleared = true;
      } else {
        stillWaiting = true;
      }
    }
    if (!cleared) continue;
    if (!stillWaiting) voucher->OverFlag(kNeverOver);
    connection_->Execute(
        "update W7_OverVoucher set cVoucherXml = " + SqlText::Quote(voucher->GetXml()) +
        ", iOverFlag = " + std::to_string(voucher->OverFlag()) + " where cSysID = " +
        SqlText::Quote(sysID_) + " and cPKID = " + SqlText::Quote(voucher->PKID()));
  }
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
  if (kind == CallKind::Method && member == "checkunhandledforms") {
    if (args.empty()) RaisePlatform(errnum::kInvalidCall, "CheckUnhandledForms takes an item");
    return Variant(CheckUnhandledForms(args[0].ToString()));
  }
  if (kind == CallKind::Method && member == "checkunhandledbyctrlaccountforms") {
    return Variant(CheckUnhandledByCtrlAccountForms());
  }
  if (kind == CallKind::Method && member == "clearovervoucherflag") {
    if (args.empty()) RaisePlatform(errnum::kInvalidCall, "ClearOverVoucherFlag takes an item");
    ClearOverVoucherFlag(args[0].ToString());
    return Variant();
  }
  return Object::Invoke(name, args, kind);
}

}  // namespace corvane

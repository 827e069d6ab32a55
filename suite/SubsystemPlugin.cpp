#include "suite/SubsystemPlugin.h"

#include <utility>
#include <vector>

#include "core/CodePrefix.h"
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

constexpr int16_t kNeverOver = 0;
constexpr int16_t kOverFlagWaiting = 1;
constexpr int16_t kOverFlagApproved = 2;
constexpr int16_t kOverFlagRejected = 3;

bool IsDecided(int16_t overFlag) {
  return overFlag == kOverFlagApproved || overFlag == kOverFlagRejected;
}

// Why a document stored with `stored` may not take the OverFlag `handed`
// ("" when it may): a decision is taken only on a waiting document, and only
// a decision is taken back (to waiting).
std::string TransitionRefusal(const std::string& document, int16_t stored, int16_t handed) {
  const std::string flags =
      " (stored " + std::to_string(stored) + ", handed " + std::to_string(handed) + ")";
  if (IsDecided(handed)) {
    return stored == kOverFlagWaiting ? "" : document + " is not waiting for approval" + flags;
  }
  if (handed == kOverFlagWaiting) {
    return IsDecided(stored) ? "" : document + " has no decision to take back" + flags;
  }
  return document + " is handed no decision" + flags;
}

// The state a stored OverFlag stands for, as a refusal names it.
std::string StateName(int16_t overFlag) {
  switch (overFlag) {
    case kOverFlagWaiting:
      return "waiting";
    case kOverFlagApproved:
      return "approved";
    case kOverFlagRejected:
      return "rejected";
    default:
      return "not over budget";
  }
}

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
  for (const std::shared_ptr<Decision>& decision : decisions) {
    if (Store(*decision)) continue;
    shareString_ = "the document " + decision->pkid + " of " + sysID_ + " was decided meanwhile";
    return false;
  }
  return true;
}

bool SubsystemPlugin::HoldOverVoucher(clsVoucher& voucher) {
  const std::string pkid = voucher.PKID();
  if (pkid.empty()) {
    shareString_ = "a document of " + sysID_ + " without a PKID is not held";
    return false;
  }
  bool held = false;
  modGlobal::RunInTransaction(*Connection(), [&] {
    // Another program's write lock on the table is waited out before the stored state is read.
    Connection()->WillWrite();
    const int16_t stored = StoredFlag(pkid);
    if (IsDecided(stored)) {
      shareString_ = DecidedRefusal(pkid, stored);
    } else if (!StoreWaiting(voucher, stored)) {
      shareString_ = "the document " + pkid + " of " + sysID_ +
                     " was decided meanwhile: it is left as it stands";
    } else {
      held = true;
    }
  });
  return held;
}

std::string SubsystemPlugin::HoldRefusal(const std::string& pkid) {
  const int16_t stored = StoredFlag(pkid);
  return IsDecided(stored) ? DecidedRefusal(pkid, stored) : "";
}

std::string SubsystemPlugin::DecidedRefusal(const std::string& pkid, int16_t stored) const {
  return "the document " + pkid + " of " + sysID_ + " is " + StateName(stored) +
         ", not waiting: it is left as it stands";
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
  return "select cPKID, cVoucherXml, iOverFlag from W7_OverVoucher where cSysID = " +
         SqlText::Quote(sysID_) + condition + " order by cPKID";
}

std::shared_ptr<SubsystemPlugin::Decision> SubsystemPlugin::MergeFlags(clsVoucher& decided) {
  const std::string& pkid = decided.PKID();
  ado::Recordset rst;
  rst.Open(Select(" and cPKID = " + SqlText::Quote(pkid)), Connection());
  std::string storedXml;
  auto decision = std::make_shared<Decision>();
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) {
    storedXml = modGlobal::TextColumn(record, "cVoucherXml");
    decision->storedFlag = static_cast<int16_t>(modGlobal::NullToDbl(record.Value("iOverFlag")));
  });
  const std::string document = "the document " + pkid + " of " + sysID_;
  if (storedXml.empty() || !decision->xml->LoadXml(storedXml)) {
    shareString_ = document + " is not held";
    return nullptr;
  }
  shareString_ = TransitionRefusal(document, decision->storedFlag, decided.OverFlag());
  if (!shareString_.empty()) return nullptr;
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

bool SubsystemPlugin::Store(const Decision& decision) {
  int32_t stored = 0;
  Connection()->Execute(
      "update W7_OverVoucher set cVoucherXml = " + SqlText::Quote(decision.xml->Xml()) +
          ", iOverFlag = " + std::to_string(decision.overFlag) +
          ", cAuditor = " + SqlText::Quote(decision.auditor) +
          ", dAuditTime = " + SqlText::Quote(decision.auditTime) + ", cAuditRemark = " +
          SqlText::Quote(decision.remarks) + " where cSysID = " + SqlText::Quote(sysID_) +
          " and cPKID = " + SqlText::Quote(decision.pkid) +
          " and iOverFlag = " + std::to_string(decision.storedFlag),
      &stored);
  return stored == 1;
}

int16_t SubsystemPlugin::StoredFlag(const std::string& pkid) {
  ado::Recordset rst;
  rst.Open(Select(" and cPKID = " + SqlText::Quote(pkid)), Connection());
  int16_t stored = kNotHeld;
  modGlobal::ForEachRecord(rst, [&](ado::Recordset& record) {
    stored = static_cast<int16_t>(modGlobal::NullToDbl(record.Value("iOverFlag")));
  });
  return stored;
}

bool SubsystemPlugin::StoreWaiting(clsVoucher& voucher, int16_t stored) {
  voucher.OverFlag(kOverFlagWaiting);
  const std::string xml = SqlText::Quote(voucher.GetXml());
  const std::string key = SqlText::Quote(voucher.PKID());
  int32_t written = 0;
  if (stored == kNotHeld) {
    Connection()->Execute(
        "insert into W7_OverVoucher (cSysID, cPKID, cVoucherXml, iOverFlag) values (" +
            SqlText::Quote(sysID_) + ", " + key + ", " + xml + ", " +
            std::to_string(kOverFlagWaiting) + ")",
        &written);
  } else {
    // A waiting document checked again is kept as it now is, with no decision of its own.
    Connection()->Execute(
        "update W7_OverVoucher set cVoucherXml = " + xml +
            ", iOverFlag = " + std::to_string(kOverFlagWaiting) +
            ", cAuditor = '', dAuditTime = '', cAuditRemark = '' where cSysID = " +
            SqlText::Quote(sysID_) + " and cPKID = " + key +
            " and iOverFlag = " + std::to_string(stored),
        &written);
  }
  return written == 1;
}

std::vector<std::shared_ptr<clsVoucher>> SubsystemPlugin::WaitingDocuments() {
  std::shared_ptr<clsVouchers> waiting = GetOverVouchers();
  std::vector<std::shared_ptr<clsVoucher>> documents;
  for (int32_t i = 0; i < waiting->Count(); ++i) documents.push_back(waiting->Item(Variant(i)));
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
      if (line->OverFlag() == kOverFlagWaiting && belongs(*line)) return true;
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
      if (line->OverFlag() != kOverFlagWaiting) continue;
      if (belongs(*line)) {
        line->OverFlag(kNeverOver);
        cleared = true;
      } else {
        stillWaiting = true;
      }
    }
    if (!cleared) continue;
    if (!stillWaiting) voucher->OverFlag(kNeverOver);
    Connection()->Execute(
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
  if (kind == CallKind::Method && member == "setovervoucherflag") {
    if (args.empty())
      RaisePlatform(errnum::kInvalidCall, "SetOverVoucherFlag takes a document set");
    return Variant(SetOverVoucherFlag(args[0].ToObjectOf<clsVouchers>()));
  }
  if (kind == CallKind::PropertyGet && member == "sharestring") return Variant(ShareString());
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

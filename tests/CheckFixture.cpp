#include "tests/CheckFixture.h"

#include <cstdio>
#include <string>

#include "core/clsControl.h"
#include "documents/clsFactData.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"
#include "suite/SuiteDefaults.h"

namespace corvane::test {
namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string CaliberValues(const CaliberPairs& c) {
  return SqlText::Quote(c.key1) + "," + SqlText::Quote(c.code1) + "," + SqlText::Quote(c.key2) +
         "," + SqlText::Quote(c.code2) + "," + SqlText::Quote(c.key3) + "," +
         SqlText::Quote(c.code3);
}

std::string CaliberWhere(const CaliberPairs& c) {
  return " and cCaliberKey1=" + SqlText::Quote(c.key1) +
         " and cCaliberCode1=" + SqlText::Quote(c.code1) +
         " and cCaliberKey2=" + SqlText::Quote(c.key2) +
         " and cCaliberCode2=" + SqlText::Quote(c.code2) +
         " and cCaliberKey3=" + SqlText::Quote(c.key3) +
         " and cCaliberCode3=" + SqlText::Quote(c.code3);
}

// The fPeriod columns a period layout uses.
std::vector<int> LayoutColumns(int16_t periodType) {
  if (periodType == 1) return {1, 4, 7, 10};
  if (periodType == 2 || periodType == 3) return {1};
  return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

// The four members of a family (kinds 1 to 4), period by period, from the amounts and the
// opening of period 1.
std::vector<std::vector<double>> Family(std::vector<double> amounts, double opening,
                                        size_t periods) {
  amounts.resize(periods, 0);
  std::vector<std::vector<double>> members(4, std::vector<double>(periods, 0));
  double total = 0;
  for (size_t i = 0; i < periods; ++i) {
    members[0][i] = i == 0 ? opening : members[3][i - 1];
    members[1][i] = amounts[i];
    total += amounts[i];
    members[2][i] = total;
    members[3][i] = members[0][i] + amounts[i];
  }
  return members;
}

// "fPeriod1, fPeriod4, ..." and the values for them.
std::string Columns(const std::vector<int>& columns) {
  std::string text;
  for (int column : columns) text += ", fPeriod" + std::to_string(column);
  return text;
}
std::string Values(const std::vector<double>& values) {
  std::string text;
  for (double value : values) text += ", " + Number(value);
  return text;
}

}  // namespace

std::string FactTarget(int kind, int type, const std::string& group) {
  return "12" + std::to_string(kind) + std::to_string(type) + "0" + group;
}

std::string BudgetTarget(int kind, int type, const std::string& group) {
  return "11" + std::to_string(kind) + std::to_string(type) + "0" + group;
}

void SetCalibers(clsVoucherChild& line, const CaliberPairs& calibers) {
  line.CaliberKey1(calibers.key1);
  line.caliberCode1(calibers.code1);
  line.CaliberKey2(calibers.key2);
  line.caliberCode2(calibers.code2);
  line.CaliberKey3(calibers.key3);
  line.caliberCode3(calibers.code3);
}

void SetCalibers(clsFactData& record, const CaliberPairs& calibers) {
  record.CaliberKey1(calibers.key1);
  record.caliberCode1(calibers.code1);
  record.CaliberKey2(calibers.key2);
  record.caliberCode2(calibers.code2);
  record.CaliberKey3(calibers.key3);
  record.caliberCode3(calibers.code3);
}

void RegisterFake(const std::string& id, const std::shared_ptr<FakeComponent>& fake) {
  Registry::Instance().Register(id, [fake] { return fake; });
}

CheckFixture::CheckFixture(Driver driver, BudgetName budgetName)
    : server_(budgetName), route_(driver, server_.Folder()) {
  std::string periods;
  const int lastDay[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; ++month) {
    std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
    periods += std::string(month > 1 ? ", " : "") + "('001', 2026, " + std::to_string(month) +
               ", '2026-" + mm + "-01', '2026-" + mm + "-" + std::to_string(lastDay[month - 1]) +
               "')";
  }
  System("insert into KA_period (cAcc_Id, iYear, iId, dbegin, dend) values " + periods);

  authority_->Answer("CheckRight", 3, Variant(""));
  budget_->Answer("IsInCaliberGroup", 9, Variant("true"));
  glPlugin_->On("GetFactData", [](std::vector<Variant>&) { return Variant("<DataTable/>"); });
  RegisterFake(clsControl::kAuthorityServiceClassId, authority_);
  RegisterFake(clsControl::kBudgetServiceClassId, budget_);
  RegisterFake(clsControl::kGLCtrlProgId, glPlugin_);
  RegisterFake(clsControl::kMessageCenterProgId, messageCenter_);
}

CheckFixture::~CheckFixture() {
  Registry& registry = Registry::Instance();
  for (const char* id : {clsControl::kAuthorityServiceClassId, clsControl::kBudgetServiceClassId,
                         clsControl::kGLCtrlProgId, clsControl::kMessageCenterProgId}) {
    registry.Unregister(id);
  }
  RegisterSuiteDefaults();
}

void CheckFixture::Budget(const std::string& sql) const {
  server_.Exec(server_.BudgetDatabase(), sql);
}

void CheckFixture::Account(const std::string& sql) const {
  server_.Exec(server_.AccountDatabase(), sql);
}

void CheckFixture::System(const std::string& sql) const {
  server_.Exec(server_.SystemDatabase(), sql);
}

Variant CheckFixture::BudgetScalar(const std::string& sql) const {
  return server_.Scalar(server_.BudgetDatabase(), sql);
}

void CheckFixture::ControlSubsystem(const std::string& sysId, bool started) {
  Budget("insert into BG_CtrlObject (cSysId, iStyle, bIsStart) values (" + SqlText::Quote(sysId) +
         ", 0, " + (started ? "1" : "0") + ")");
  Budget("insert into BG_CtrlObject_Res (cSysId, cLocalID, cName) values (" +
         SqlText::Quote(sysId) + ", '2052', " + SqlText::Quote(sysId + " subsystem") + ")");
  Budget("insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values (" +
         SqlText::Quote(started ? "started" : "") + ", " + SqlText::Quote(sysId) + ", " +
         SqlText::Quote(server_.CtrlAccountId()) + ")");
}

void CheckFixture::AddItem(const std::string& code, const std::string& name) {
  Budget("insert into BG_Item (cItemCode, cItemName) values (" + SqlText::Quote(code) + ", " +
         SqlText::Quote(name) + ")");
}

void CheckFixture::AddTargetGroup(const std::string& code, int type, const std::string& name) {
  Budget("insert into BG_TargetGroup (cGroupCode, iType) values (" + SqlText::Quote(code) + ", " +
         std::to_string(type) + ")");
  Budget("insert into BG_TargetGroup_Res (cGroupCode, cLangID, cGroupName) values (" +
         SqlText::Quote(code) + ", '2052', " + SqlText::Quote(name) + ")");
}

std::string CheckFixture::AddRule(const RuleSpec& rule) {
  std::string id = "R" + std::to_string(++ruleCount_);
  Budget(
      "insert into BG_CtrlRulesMaster (cId, cItemCode, cCtrlRuleName, cTargetGroup, "
      "cCaliberKey1, cCaliberKey2, cCaliberKey3, bStartCtrl) values (" +
      SqlText::Quote(id) + ", " + SqlText::Quote(rule.itemCode) + ", " + SqlText::Quote(rule.name) +
      ", " + SqlText::Quote(rule.targetGroup) + ", " + SqlText::Quote(rule.key1) + ", " +
      SqlText::Quote(rule.key2) + ", " + SqlText::Quote(rule.key3) + ", " +
      (rule.started ? "1" : "0") + ")");
  for (const std::string& sysId : rule.sysIds) {
    Budget("insert into BG_CtrlRuleObjectsDetail (cCtrlRuleID, cSysId, cAccountID) values (" +
           SqlText::Quote(id) + ", " + SqlText::Quote(sysId) + ", " +
           SqlText::Quote(server_.CtrlAccountId()) + ")");
  }
  return id;
}

void CheckFixture::AddParameter(const std::string& ruleId, const ParameterSpec& p) {
  int sequence = ++parameterCounts_[ruleId];
  Budget(
      "insert into BG_CtrlRulesDetail (cID, cSequenceNum, cTargetCode, iPeriod, iCtrlType, "
      "cCtrlSign, fCtrlPoint, iCtrlMode, cCaliberGroupCode, cOverMessage, iCtrlBase, cNote) "
      "values (" +
      SqlText::Quote(ruleId) + ", " + SqlText::Quote(std::to_string(sequence)) + ", " +
      SqlText::Quote(p.targetCode) + ", " + std::to_string(p.period) + ", " +
      std::to_string(p.ctrlType) + ", " + SqlText::Quote(p.ctrlSign) + ", " + Number(p.ctrlPoint) +
      ", " + std::to_string(p.ctrlMode) + ", " + SqlText::Quote(p.caliberGroup) + ", " +
      SqlText::Quote(p.overMessage) + ", " + std::to_string(p.ctrlBase) + ", " +
      SqlText::Quote(p.note) + ")");
  if (BudgetScalar("select count(*) from BG_Target_res where cTargetCode=" +
                   SqlText::Quote(p.targetCode))
          .ToLong() == 0) {
    Budget("insert into BG_Target_res (cTargetCode, cTargetName) values (" +
           SqlText::Quote(p.targetCode) + ", " + SqlText::Quote(p.targetName) + ")");
  }
}

void CheckFixture::AddSubjectMapping(const SubjectMappingSpec& m) {
  Budget(
      "insert into BG_SubjectContradistinguish_Master (cItemCode, cAccountID, cTargetGroup, "
      "cSubjectCode, iCtrlDirection, cCalcOperator, iCtrlDataType, cCaliberType1, "
      "cCaliberCode1, cCaliberType2, cCaliberCode2, cCaliberType3, cCaliberCode3) values (" +
      SqlText::Quote(m.itemCode) + ", " + SqlText::Quote(server_.CtrlAccountId()) + ", " +
      SqlText::Quote(m.targetGroup) + ", " + SqlText::Quote(m.subjectCode) + ", " +
      std::to_string(m.direction) + ", " + SqlText::Quote(m.calcOperator) + ", " +
      std::to_string(m.ctrlDataType) + ", " + CaliberValues(m.fixed) + ")");
}

void CheckFixture::AddFactFamily(const FactFamilySpec& f) {
  const std::vector<int> columns = LayoutColumns(f.periodType);
  const auto actual = Family(f.actual, f.openingActual, columns.size());
  const auto budget = Family(f.budget, f.openingBudget, columns.size());
  const std::string period = std::to_string(f.periodType);
  for (int kind = 1; kind <= 4; ++kind) {
    Budget(
        "insert into BG_CtrlFactDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3, cPeriod" +
        Columns(columns) + ") values (" + SqlText::Quote(f.itemCode) + ", " +
        SqlText::Quote(FactTarget(kind, f.type, f.targetGroup)) + ", " + CaliberValues(f.calibers) +
        ", " + SqlText::Quote(period) + Values(actual[kind - 1]) + ")");
    if (f.budget.empty()) continue;
    Budget(
        "insert into BG_BudgetDatas (cItemCode, cTargetCode, cCaliberKey1, cCaliberCode1, "
        "cCaliberKey2, cCaliberCode2, cCaliberKey3, cCaliberCode3, iPeriodType, bApproved" +
        Columns(columns) + ") values (" + SqlText::Quote(f.itemCode) + ", " +
        SqlText::Quote(BudgetTarget(kind, f.type, f.targetGroup)) + ", " +
        CaliberValues(f.calibers) + ", " + period + ", " + (f.approved ? "1" : "0") +
        Values(budget[kind - 1]) + ")");
  }
}

void CheckFixture::AddArchive(const std::string& key, const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& values) {
  Budget("insert into BG_Archive (cKey, cName) values (" + SqlText::Quote(key) + ", " +
         SqlText::Quote(name) + ")");
  for (const auto& [code, valueName] : values) {
    Budget("insert into BG_ArchiveData (cKey, cItemCode, cItemName) values (" +
           SqlText::Quote(key) + ", " + SqlText::Quote(code) + ", " + SqlText::Quote(valueName) +
           ")");
  }
}

void CheckFixture::AddCaliberMapping(
    const std::string& ctrlKey, const std::string& budgetKey,
    const std::vector<std::pair<std::string, std::string>>& codes) {
  std::string id = "M" + std::to_string(++caliberMappingCount_);
  Budget(
      "insert into BG_CtrlContradistinguish_Master (cID, cAccountID, cCtrlArchiveKey, "
      "cBudgetArchiveKey) values (" +
      SqlText::Quote(id) + ", " + SqlText::Quote(server_.CtrlAccountId()) + ", " +
      SqlText::Quote(ctrlKey) + ", " + SqlText::Quote(budgetKey) + ")");
  for (const auto& [ctrlCode, budgetCode] : codes) {
    Budget(
        "insert into BG_CtrlContradistinguish_Detail (cID, cCtrlArchiveCode, cBudgetArchiveCode) "
        "values (" +
        SqlText::Quote(id) + ", " + SqlText::Quote(ctrlCode) + ", " + SqlText::Quote(budgetCode) +
        ")");
  }
}

Variant CheckFixture::StoredFact(const std::string& itemCode, const std::string& targetCode,
                                 const CaliberPairs& calibers, int column) const {
  return BudgetScalar("select fPeriod" + std::to_string(column) +
                      " from BG_CtrlFactDatas where cItemCode=" + SqlText::Quote(itemCode) +
                      " and cTargetCode=" + SqlText::Quote(targetCode) + CaliberWhere(calibers));
}

std::string CheckFixture::StoredAuditInfo(const std::string& sysId, const std::string& pkid) const {
  Variant xml = BudgetScalar("select cAuditInfoXml from BG_CtrlAuditInfo where cAccountID=" +
                             SqlText::Quote(server_.CtrlAccountId()) + " and cSysId=" +
                             SqlText::Quote(sysId) + " and cPKID=" + SqlText::Quote(pkid));
  return xml.IsEmpty() || xml.IsNull() ? "" : xml.ToString();
}

int64_t CheckFixture::AuditRowCount() const {
  return BudgetScalar("select count(*) from BG_CtrlAuditInfo").ToLong();
}

const std::shared_ptr<ado::Connection>& CheckFixture::AccountConnection() {
  if (!accountConnection_) {
    accountConnection_ = std::make_shared<ado::Connection>();
    accountConnection_->Open(server_.AccountConnectionString());
  }
  return accountConnection_;
}

std::shared_ptr<clsControl> CheckFixture::NewControl() {
  auto control = std::make_shared<clsControl>();
  control->Init(Variant(AccountConnection()));
  return control;
}

std::shared_ptr<clsVoucher> CheckFixture::NewVoucher(const std::string& sysId,
                                                     const std::string& pkid,
                                                     const std::string& date) {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->ControlObject(sysId);
  voucher->PKID(pkid);
  voucher->VoucherCode(pkid);
  voucher->VoucherDate(date);
  return voucher;
}

std::shared_ptr<clsVoucherChild> CheckFixture::AddLine(const std::shared_ptr<clsVoucher>& voucher,
                                                       const std::string& itemCode,
                                                       const std::string& amount,
                                                       const CaliberPairs& calibers) {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID(std::to_string(voucher->VoucherChilds()->Count() + 1));
  line->itemCode(itemCode);
  line->FactValue(amount);
  SetCalibers(*line, calibers);
  voucher->VoucherChilds()->Add(line);
  return line;
}

}  // namespace corvane::test

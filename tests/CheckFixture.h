#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Variant.h"
#include "tests/Drivers.h"
#include "tests/FakeComponent.h"
#include "tests/TestServer.h"

namespace corvane {
class clsControl;
class clsFactData;
class clsVoucher;
class clsVoucherChild;
namespace ado {
class Connection;
}
}  // namespace corvane

namespace corvane::test {

// Up to three caliber pairs, as lines, rules, mappings and fact records carry them.
struct CaliberPairs {
  std::string key1{}, code1{}, key2{}, code2{}, key3{}, code3{};
};

// A control rule of an item and a target group, enabled for subsystems of the fixture's
// control account.
struct RuleSpec {
  std::string itemCode;
  std::string targetGroup = "001";
  bool started = true;
  std::vector<std::string> sysIds = {"NE"};
  // The budget caliber keys of the rule.
  std::string key1{}, key2{}, key3{};
  std::string name = "Rule";
};

// One control parameter of a rule (BG_CtrlRulesDetail, with its target name).
struct ParameterSpec {
  std::string targetCode;  // the fact target compared, see FactTarget
  int16_t period = 0;      // 0 month, 1 quarter, 2 and 3 year
  int16_t ctrlType = 2;    // 1 budget x point, 2 point, 3 budget + point
  std::string ctrlSign = ">";
  double ctrlPoint = 0;
  int16_t ctrlMode = 0;  // 0 rigid, 1 approval, 2 warning, 3 no control
  std::string caliberGroup{};
  int16_t ctrlBase = 0;
  std::string overMessage{};
  std::string note{};
  std::string targetName = "Target";
};

// A general-ledger subject mapped to an item (BG_SubjectContradistinguish_Master).
struct SubjectMappingSpec {
  std::string itemCode;
  std::string subjectCode;
  std::string targetGroup = "001";
  int16_t direction = 0;  // 0 debit
  std::string calcOperator = "+";
  int16_t ctrlDataType = 0;  // 1: the closing balance is the actual side
  CaliberPairs fixed{};
};

// The fact family (opening, period amount, cumulative, closing) of an item, target group
// and calibers, with the budget family beside it. Values follow the period layout: 12
// monthly, 4 quarterly, 1 yearly; a shorter list is padded with zeros. The stored family is
// consistent (closing = opening + amount, the next opening = the closing before,
// cumulative = running total).
struct FactFamilySpec {
  std::string itemCode;
  std::string targetGroup = "001";
  int type = 1;  // 1 money, 2 quantity, 3 foreign currency
  CaliberPairs calibers{};
  int16_t periodType = 0;  // 0 monthly, 1 quarterly, 2 and 3 yearly
  std::vector<double> actual{};
  double openingActual = 0;
  std::vector<double> budget{};  // no budget rows when empty
  double openingBudget = 0;
  bool approved = true;
};

// The eight-character fact target code of a family member: "12", the kind (1 opening, 2
// period amount, 3 cumulative, 4 closing, 5 preset formula), the target-group type, "0",
// the group.
std::string FactTarget(int kind, int type, const std::string& group = "001");
// The budget target code of the same member ("11" in front).
std::string BudgetTarget(int kind, int type, const std::string& group = "001");

// Writes the three caliber pairs into a line or a fact record.
void SetCalibers(clsVoucherChild& line, const CaliberPairs& calibers);
void SetCalibers(clsFactData& record, const CaliberPairs& calibers);

// The set-up a check runs on: the fixture server (account ZKDATA_001_2026 linked to the
// budget database, named as `budgetName` says), the twelve monthly accounting periods of 2026, and
// programmable fakes registered for the outside components (authority service: the user may see;
// budget service: every record is in every caliber group; general-ledger plug-in: an answer without
// values; message centre: records posts). The suite defaults come back when the fixture goes. The
// component reaches the server through `driver`.
//
//   CheckFixture f;
//   f.ControlSubsystem("NE");
//   f.AddItem("6601", "Travel");
//   f.AddTargetGroup("001", 1, "Money");
//   std::string rule = f.AddRule({.itemCode = "6601"});
//   f.AddParameter(rule, {.targetCode = FactTarget(2, 1), .ctrlPoint = 1.0});
//   f.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}});
//   auto control = f.NewControl();
//   auto voucher = f.NewVoucher("NE", "V1", "2026-01-15");
//   f.AddLine(voucher, "6601", "120");
//   control->CheckOverBudget(voucher);
class CheckFixture {
 public:
  explicit CheckFixture(Driver driver = Driver::Embedded,
                        BudgetName budgetName = BudgetName::Suite);
  ~CheckFixture();
  CheckFixture(const CheckFixture&) = delete;
  CheckFixture& operator=(const CheckFixture&) = delete;

  TestServer& Server() { return server_; }
  void Budget(const std::string& sql) const;
  void Account(const std::string& sql) const;
  void System(const std::string& sql) const;
  Variant BudgetScalar(const std::string& sql) const;

  // A subsystem controlled in the control account; a started one has a rule row for the
  // account (so do subsystems that AddRule enables rules for).
  void ControlSubsystem(const std::string& sysId, bool started = true);
  void AddItem(const std::string& code, const std::string& name);
  void AddTargetGroup(const std::string& code, int type, const std::string& name);
  // The rule's id (BG_CtrlRulesMaster.cId).
  std::string AddRule(const RuleSpec& rule);
  // Sequence numbers follow the order of adding, per rule.
  void AddParameter(const std::string& ruleId, const ParameterSpec& parameter);
  void AddSubjectMapping(const SubjectMappingSpec& mapping);
  void AddFactFamily(const FactFamilySpec& family);
  // A budget archive (caliber key) with its name and values.
  void AddArchive(const std::string& key, const std::string& name,
                  const std::vector<std::pair<std::string, std::string>>& values = {});

  // A caliber-key mapping of the control account: the control-side archive key, the budget
  // key it stands for, and its code mappings (control code, budget code) in read order.
  void AddCaliberMapping(const std::string& ctrlKey, const std::string& budgetKey,
                         const std::vector<std::pair<std::string, std::string>>& codes = {});

  // A stored fact value: column `column` (fPeriod1 ..) of the fact row of the item, target
  // and calibers; Empty when there is no such row.
  Variant StoredFact(const std::string& itemCode, const std::string& targetCode,
                     const CaliberPairs& calibers, int column) const;
  // The stored audit information of a document ("" without a row) and the number of rows.
  std::string StoredAuditInfo(const std::string& sysId, const std::string& pkid) const;
  int64_t AuditRowCount() const;

  // The account connection, open; the context of NewControl is set up on it.
  const std::shared_ptr<ado::Connection>& AccountConnection();
  // A context set up (Init) on AccountConnection().
  std::shared_ptr<clsControl> NewControl();

  // A document of a subsystem, not audited.
  static std::shared_ptr<clsVoucher> NewVoucher(const std::string& sysId, const std::string& pkid,
                                                const std::string& date);
  // Adds a line (row id: the next number) with an item, an amount and calibers.
  static std::shared_ptr<clsVoucherChild> AddLine(const std::shared_ptr<clsVoucher>& voucher,
                                                  const std::string& itemCode,
                                                  const std::string& amount,
                                                  const CaliberPairs& calibers = {});

  // The fakes registered while the fixture lives.
  const std::shared_ptr<FakeComponent>& AuthorityService() const { return authority_; }
  const std::shared_ptr<FakeComponent>& BudgetService() const { return budget_; }
  const std::shared_ptr<FakeComponent>& GLPlugin() const { return glPlugin_; }
  const std::shared_ptr<FakeComponent>& MessageCenter() const { return messageCenter_; }

 private:
  TestServer server_;
  DriverRoute route_;  // outlives the connections
  std::shared_ptr<ado::Connection> accountConnection_;
  std::shared_ptr<FakeComponent> authority_ = std::make_shared<FakeComponent>();
  std::shared_ptr<FakeComponent> budget_ = std::make_shared<FakeComponent>();
  std::shared_ptr<FakeComponent> glPlugin_ = std::make_shared<FakeComponent>();
  std::shared_ptr<FakeComponent> messageCenter_ = std::make_shared<FakeComponent>();
  int ruleCount_ = 0;
  int caliberMappingCount_ = 0;
  std::map<std::string, int> parameterCounts_;
};

// Registers `fake` under `id`: every creation gives that same object.
void RegisterFake(const std::string& id, const std::shared_ptr<FakeComponent>& fake);

}  // namespace corvane::test

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvane {

class clsControl;
class clsFactData;
class clsFactDataPeriodValue;
class clsFactDatas;
class clsRule;
class clsRules;
class clsVoucherChild;

// What the available-budget text and the control data share: the rules of a
// request line, a rule's records for it, their caliber groups, the period
// index of the question's date and the remnant of a period value.
namespace BudgetQuery {

// One caliber group of a rule's records: the group key and its first record
// in record order, the one that decides for the whole group.
struct CaliberGroup {
  std::string key;
  std::shared_ptr<clsFactData> record;
};

// The record's caliber pairs joined by "#" (five separators, empty parts
// kept): key 1, code 1, key 2, code 2, key 3, code 3.
std::string GroupKey(const clsFactData& record);

// Whether a caliber key of the line is set while its code is empty: such a
// question has no budget to answer with.
bool HasIncompleteCaliber(const clsVoucherChild& line);

// The context's rule collection emptied and refilled for the line: for the
// general ledger the rules of the item its subject Code maps to (written into
// the line's itemCode), no object when the subject maps to none; otherwise
// the rules of the line's item and its leading items enabled for `sysId`.
std::shared_ptr<clsRules> LoadRules(clsControl& control,
                                    const std::shared_ptr<clsVoucherChild>& line,
                                    bool generalLedger, const std::string& sysId);

// A started rule of the line's item or of an item leading it.
bool Covers(const clsRule& rule, const clsVoucherChild& line);

// The rule's records for the line: the general ledger's selection, or the
// selection by the rule's item, target group and caliber keys paired with the
// line's codes by position. No object when the general ledger finds no
// mapping for the line. The result is the context's shared fact data.
std::shared_ptr<clsFactDatas> RuleRecords(clsControl& control,
                                          const std::shared_ptr<clsVoucherChild>& line,
                                          const std::shared_ptr<clsRule>& rule, bool generalLedger);

// The admitted caliber groups of the records, in order of their first
// records: a group is admitted when the budget service puts its first record
// into the caliber group of one of the rule's parameters.
std::vector<CaliberGroup> AdmittedGroups(clsControl& control, const std::shared_ptr<clsRule>& rule,
                                         const clsFactDatas& records);

// The period of `date` in a grid of `periodType`: the accounting period for a
// monthly grid, its quarter for a quarterly one (a period outside 1-12 stays
// as it is), 1 for a yearly one without reading the date.
int16_t PeriodIndex(clsControl& control, int16_t periodType, const std::string& date);

// The control sign of the rule's first parameter ("" without one).
std::string FirstCtrlSign(const std::shared_ptr<clsRule>& rule);

// What is left of the budget of a period value under `ctrlSign`: budget minus
// actual for ">=" and ">", actual minus budget for "<=" and "<", 0 for any
// other sign.
double Remnant(const clsFactDataPeriodValue& value, const std::string& ctrlSign);

// The row-authority request of a record: its item and its three caliber pairs.
std::string RecordAuthString(const clsFactData& record);

}  // namespace BudgetQuery

}  // namespace corvane

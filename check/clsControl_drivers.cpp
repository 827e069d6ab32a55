#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check/LineFamilies.h"
#include "core/CodePrefix.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/clsOptions.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "core/clsRules.h"
#include "core/modGlobal.h"
#include "documents/DocumentFactRows.h"
#include "documents/SharedText.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/KeyText.h"
#include "platform/Text.h"

namespace corvane {
namespace {

constexpr int16_t kMsgGLDriverFailed = 1048;
constexpr int16_t kMsgDriverFailed = 1051;
constexpr int16_t kMsgNoBudget = 1073;
constexpr int16_t kMsgCaliberType = 1097;
constexpr int16_t kMsgCode = 1098;
constexpr int16_t kMsgCaliberIncomplete = 1101;

constexpr int16_t kResultNoBudget = 3;

constexpr int16_t kMoneyGroup = 1;
constexpr int16_t kQuantityGroup = 2;
constexpr int16_t kForeignGroup = 3;

// The subsystem id of the general ledger, compared exactly.
constexpr const char* kGeneralLedger = "GL";

bool IsMoneyType(int16_t type) { return type == kMoneyGroup || type == kForeignGroup; }

// Whether a rule of `type` is compared on the line at all.
bool TypeFitsLine(int16_t type, const clsVoucherChild& line) {
  return (type == kQuantityGroup && line.IsCtrlQuantity()) ||
         (IsMoneyType(type) && line.IsCtrlMoney());
}

// A rule covers a line when the line's item lies at or below the rule's.
bool Covers(const clsRule& rule, const clsVoucherChild& line) {
  return StartsWithCode(line.itemCode(), rule.itemCode());
}

std::shared_ptr<clsRule> RuleAt(clsRules& rules, int32_t position) {
  return rules.Item(Variant(position));
}

// The calibers a line is matched against records by: its own for the
// subsystems, the ones the general-ledger selection showed on it.
struct LineCalibers {
  std::string key1, key2, key3, code1, code2, code3;
};

LineCalibers CalibersOf(const clsVoucherChild& line, bool generalLedger) {
  if (generalLedger) {
    return {line.ShowCaliberKey1,  line.ShowCaliberKey2,  line.ShowCaliberKey3,
            line.ShowCaliberCode1, line.ShowCaliberCode2, line.ShowCaliberCode3};
  }
  return {line.CaliberKey1(),  line.CaliberKey2(),  line.CaliberKey3(),
          line.caliberCode1(), line.caliberCode2(), line.caliberCode3()};
}

// A line's dates decide its period: its own when it has one, else the
// document's.
int16_t LinePeriod(clsControl& control, const clsVoucherChild& line, int16_t documentPeriod) {
  if (text::Trim(line.VoucherChildDate()).empty()) return documentPeriod;
  return control.GetPeriodByDate(line.VoucherChildDate());
}

// The relation of a rule for a general-ledger line: the last of its subject
// mappings with the line's direction whose subject code leads the line's code.
std::shared_ptr<clsRuleRelation> LastFittingRelation(clsRule& rule, const clsVoucherChild& line) {
  std::shared_ptr<clsRuleRelation> found;
  std::shared_ptr<clsRuleRelations> relations = rule.RuleRelations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    std::shared_ptr<clsRuleRelation> relation = relations->Item(Variant(i));
    if (relation->Direction() == line.Direction() &&
        StartsWithCode(line.Code(), relation->subjectCode())) {
      found = relation;
    }
  }
  return found;
}

// A mapping posts the line as it stands ("+" or none) or reversed ("-").
// Any other sign would post the line multiplied by a stray number, or not at
// all, while it is still compared: the document must not pass on that.
void RequireSignOperator(const clsRuleRelation& relation) {
  const std::string sign = text::Trim(relation.CalcOperator());
  if (sign.empty() || sign == "+" || sign == "-") return;
  ResourceError::RaiseBusiness("the subject mapping of subject " + relation.subjectCode() +
                               " (target group " + relation.TargetGroup() + ", direction " +
                               std::to_string(relation.Direction()) + ") has the sign operator \"" +
                               relation.CalcOperator() +
                               "\"; only \"+\", \"-\" or none is allowed");
}

// A general-ledger line takes its item and sign from the subject mapping of
// the started rules with the longest subject code leading its code; a later
// mapping of that same subject code moves it to a deeper item of the first.
void MapLineToSubject(clsRules& rules, clsVoucherChild& line) {
  std::string bestSubject;
  for (int32_t r = 0; r < rules.Count(); ++r) {
    std::shared_ptr<clsRule> rule = RuleAt(rules, r);
    if (!rule->Started()) continue;
    std::shared_ptr<clsRuleRelations> relations = rule->RuleRelations();
    for (int32_t k = 0; k < relations->Count(); ++k) {
      std::shared_ptr<clsRuleRelation> relation = relations->Item(Variant(k));
      const std::string& subject = relation->subjectCode();
      if (relation->Direction() != line.Direction() || !StartsWithCode(line.Code(), subject)) {
        continue;
      }
      if (text::Len(subject) > text::Len(bestSubject)) {
        line.DefaultCalcOperator(relation->CalcOperator());
        line.itemCode(rule->itemCode());
        bestSubject = subject;
      } else if (subject == bestSubject && StartsWithCode(rule->itemCode(), line.itemCode())) {
        line.itemCode(rule->itemCode());
      }
    }
  }
}

// A rule's selection at a line's caliber codes (subsystem documents only).
// The codes are the line's own texts, not copies: a long document keeps a key
// for every line.
struct SelectionKey {
  const clsRule* rule;
  SharedText codes[3];
  bool operator<(const SelectionKey& other) const {
    if (rule != other.rule) return rule < other.rule;
    for (int n = 0; n < 3; ++n) {
      const std::string& code = codes[n].Text();
      const std::string& otherCode = other.codes[n].Text();
      if (code != otherCode) return code < otherCode;
    }
    return false;
  }
};

// The document keys, in order, of what each selection gave. A later line of
// the same document with the same codes under the same rule selects the same
// rows again (the document's rows do not change while its lines are
// gathered), and every key it would give is held by then: it takes the held
// records without selecting them again. A key is the held record's own text
// where that is the key, so a long document's selections copy no key text.
using DocumentSelections = std::map<SelectionKey, std::vector<KeyText>>;

// Adds the document's records under `keys` to `lineDatas`; false (nothing
// added) when one of them is not held.
bool AddHeldRecords(const std::vector<KeyText>& keys, clsFactDatas& documentDatas,
                    clsFactDatas& lineDatas) {
  std::vector<std::shared_ptr<clsFactData>> held;
  held.reserve(keys.size());
  for (const KeyText& key : keys) {
    held.push_back(documentDatas.Item(Variant(std::string(key.Text()))));
    if (!held.back()) return false;
  }
  for (const std::shared_ptr<clsFactData>& record : held) lineDatas.Add(record);
  return true;
}

// The records of every rule covering the line whose type fits it, as the
// document's instances: one per fact-data key for the whole document, so
// that what one line posts is what every other line and the write-back see.
std::shared_ptr<clsFactDatas> SelectLineRecords(clsControl& control, clsRules& rules,
                                                const std::shared_ptr<clsVoucherChild>& line,
                                                bool generalLedger, clsFactDatas& documentDatas,
                                                DocumentSelections& selections) {
  auto lineDatas = std::make_shared<clsFactDatas>();
  for (int32_t r = 0; r < rules.Count(); ++r) {
    std::shared_ptr<clsRule> rule = RuleAt(rules, r);
    if (!Covers(*rule, *line) || !TypeFitsLine(control.GetRuleTargetGroupType(*rule), *line))
      continue;
    std::vector<KeyText>* keys = nullptr;
    if (!generalLedger) {
      SelectionKey selection{
          rule.get(),
          {line->HeldCaliberCode(1), line->HeldCaliberCode(2), line->HeldCaliberCode(3)}};
      auto [found, added] = selections.try_emplace(std::move(selection));
      if (!added && AddHeldRecords(found->second, documentDatas, *lineDatas)) continue;
      keys = &found->second;
      keys->clear();
    }
    std::shared_ptr<clsFactDatas> selected =
        generalLedger ? control.GetVoucherChildFactDatas(line, rule)
                      : control.GetCaliberFactDatas(
                            rule->itemCode(), rule->TargetGroupCode(), rule->CaliberKey1(),
                            rule->CaliberKey2(), rule->CaliberKey3(), line->caliberCode1(),
                            line->caliberCode2(), line->caliberCode3(), rule);
    if (!selected) continue;
    for (int32_t k = 0; k < selected->Count(); ++k) {
      std::shared_ptr<clsFactData> record = selected->Item(Variant(k));
      // One key per record: the document's instance under it, if any, else
      // the record itself held from now on.
      const std::string keyText = documentDatas.GetFactDataKey(record, record->TargetCode());
      const Variant key(keyText);
      std::shared_ptr<clsFactData> held = documentDatas.Item(key);
      if (!held) {
        documentDatas.Add(record);
        // Added under its PKID: the record itself when that is the key.
        held = record->SharedPKID().Text() == keyText ? record : documentDatas.Item(key);
      }
      lineDatas->Add(held);
      if (keys) {
        keys->push_back(held->SharedPKID().Text() == keyText ? held->SharedPKID()
                                                             : KeyText(keyText));
      }
    }
  }
  return lineDatas;
}

// The records of a line's collection in their order, taken once for the
// visits of every rule and parameter (nothing adds to the collection meanwhile).
using LineRecords = std::vector<std::shared_ptr<clsFactData>>;

LineRecords RecordsOf(clsFactDatas& lineDatas) {
  LineRecords records;
  records.reserve(static_cast<size_t>(lineDatas.Count()));
  for (int32_t k = 0; k < lineDatas.Count(); ++k) records.push_back(lineDatas.Item(Variant(k)));
  return records;
}

// Calls `visit` for every record of the line that belongs to the rule's item
// and matches the parameter's target and the line's calibers.
template <class Visit>
void ForMatchingRecords(clsControl& control, const clsRule& rule, const clsParameter& parameter,
                        const LineCalibers& c, const LineRecords& records, Visit visit) {
  for (const std::shared_ptr<clsFactData>& record : records) {
    if (record->itemCode() == rule.itemCode() &&
        control.IsFactDataMatch(record, parameter.TargetCode(), rule.itemCode(), c.key1, c.key2,
                                c.key3, c.code1, c.code2, c.code3)) {
      visit(record);
    }
  }
}

// The deepest items whose records a parameter's caliber group admits.
struct DeepestItems {
  std::string money;
  std::string quantity;
};

void KeepDeeper(std::string& deepest, const std::string& itemCode) {
  if (text::Len(itemCode) > text::Len(deepest)) deepest = itemCode;
}

// Asks the budget service, per started rule, parameter and matching record,
// whether the record lies in the parameter's caliber group; an admitted
// record marks the line as controlled through a group.
DeepestItems AdmitByCaliberGroups(clsControl& control, clsRules& rules, clsVoucherChild& line,
                                  const LineCalibers& c, const LineRecords& records) {
  DeepestItems deepest;
  for (int32_t r = 0; r < rules.Count(); ++r) {
    std::shared_ptr<clsRule> rule = RuleAt(rules, r);
    if (!Covers(*rule, line) || !rule->Started()) continue;
    const int16_t type = control.GetRuleTargetGroupType(*rule);
    std::shared_ptr<clsParameters> parameters = rule->Parameters();
    for (int32_t p = 0; p < parameters->Count(); ++p) {
      std::shared_ptr<clsParameter> parameter = parameters->Item(Variant(p));
      ForMatchingRecords(control, *rule, *parameter, c, records, [&](const auto& record) {
        if (!control.IsInCaliberGroup(
                parameter->CtrlCaliberGroupCode(), rule->itemCode(), rule->TargetGroupCode(),
                record->CaliberKey1(), record->caliberCode1(), record->CaliberKey2(),
                record->caliberCode2(), record->CaliberKey3(), record->caliberCode3())) {
          return;
        }
        if (line.IsCtrlMoney() && IsMoneyType(type)) {
          KeepDeeper(deepest.money, rule->itemCode());
        } else if (line.IsCtrlQuantity() && type == kQuantityGroup) {
          KeepDeeper(deepest.quantity, rule->itemCode());
        }
        line.IsCtrlByCtrlCaliberGroup(true);
      });
    }
  }
  return deepest;
}

void AddOnce(clsFactDatas& lineSide, const std::shared_ptr<clsFactData>& record,
             const std::string& deepestItem) {
  if (StartsWithCode(deepestItem, record->itemCode()) && !lineSide.Exits(record)) {
    lineSide.Add(record);
  }
}

// The line's money and quantity records: the matching records of the deepest
// admitted item and of every rule item above it, one per key. A line no group
// admitted gets none.
void AssignRecords(clsControl& control, clsRules& rules, clsVoucherChild& line,
                   const LineCalibers& c, const LineRecords& records, const DeepestItems& deepest) {
  for (int32_t r = 0; r < rules.Count(); ++r) {
    std::shared_ptr<clsRule> rule = RuleAt(rules, r);
    if (!Covers(*rule, line)) continue;
    const int16_t type = control.GetRuleTargetGroupType(*rule);
    std::shared_ptr<clsParameters> parameters = rule->Parameters();
    for (int32_t p = 0; p < parameters->Count(); ++p) {
      ForMatchingRecords(control, *rule, *parameters->Item(Variant(p)), c, records,
                         [&](const auto& record) {
                           if (line.IsCtrlMoney() && IsMoneyType(type)) {
                             AddOnce(*line.FactDatasOfValue(), record, deepest.money);
                           } else if (line.IsCtrlQuantity() && type == kQuantityGroup) {
                             AddOnce(*line.FactDatasOfQuantity(), record, deepest.quantity);
                           }
                         });
    }
  }
}

// The verdict no budget for a controlled line: ControlResult 3 with message
// 1073, and business error 9999 naming the line's item and calibers.
[[noreturn]] void NoBudget(clsControl& control, clsVoucher& voucher, const clsVoucherChild& line) {
  voucher.ControlResult(kResultNoBudget);
  voucher.ControlResultInfo(modGlobal::GetResString(kMsgNoBudget));
  IniFunction::WriteLog("GetFactDataByVoucher", "ControlResult",
                        std::to_string(voucher.ControlResult()));
  std::string description = "预算项目(" + line.itemCode() + ");";
  const std::string keys[] = {line.CaliberKey1(), line.CaliberKey2(), line.CaliberKey3()};
  const std::string codes[] = {line.caliberCode1(), line.caliberCode2(), line.caliberCode3()};
  for (int n = 0; n < 3; ++n) {
    if (keys[n].empty()) continue;
    description += modGlobal::GetResString(kMsgCaliberType) + std::to_string(n + 1) + "(" +
                   control.GetArchiveTypeName(keys[n]) + ")," + modGlobal::GetResString(kMsgCode) +
                   "(" + control.GetCaliberValueName(keys[n], codes[n]) + ");";
  }
  ResourceError::RaiseBusiness(description + "在预算中不受控！");
}

// The lookups the lines of a subsystem document make under the rules that
// cover them (see SelectLineRecords), read at once before the first line.
std::vector<DocumentFactRows::Probe> DocumentProbes(clsRules& rules, clsVoucherChilds& lines) {
  std::vector<DocumentFactRows::Probe> probes;
  probes.reserve(static_cast<size_t>(lines.Count()));
  for (int32_t i = 0; i < lines.Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines.Item(Variant(i));
    for (int32_t r = 0; r < rules.Count(); ++r) {
      std::shared_ptr<clsRule> rule = RuleAt(rules, r);
      if (!Covers(*rule, *line)) continue;
      probes.push_back({rule->itemCode(),
                        rule->TargetGroupCode(),
                        {rule->CaliberKey1(), rule->CaliberKey2(), rule->CaliberKey3()},
                        {line->caliberCode1(), line->caliberCode2(), line->caliberCode3()}});
    }
  }
  return probes;
}

// The lines' caliber codes by key, whose names the comparison shows on the
// lines and (for the records of the lines' own codes) in their details.
std::map<std::string, std::vector<std::string>> LineCaliberCodes(clsVoucherChilds& lines) {
  std::map<std::string, std::vector<std::string>> codes;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines.Item(Variant(i));
    const std::string* pairs[3][2] = {{&line->CaliberKey1(), &line->caliberCode1()},
                                      {&line->CaliberKey2(), &line->caliberCode2()},
                                      {&line->CaliberKey3(), &line->caliberCode3()}};
    for (const auto& pair : pairs) {
      if (!pair[0]->empty()) codes[*pair[0]].push_back(*pair[1]);
    }
  }
  return codes;
}

}  // namespace

bool clsControl::CheckGLVoucherLines(const std::shared_ptr<clsVoucher>& objVoucher, bool& bUseOld) {
  try {
    const int16_t documentPeriod = GetPeriodByDate(objVoucher->VoucherDate());
    objVoucher->ControlResultInfo("");
    GetFactDataByVoucher(objVoucher);
    std::shared_ptr<clsRules> rules = objVoucher->Rules();
    std::shared_ptr<clsVoucherChilds> lines = objVoucher->VoucherChilds();
    for (int32_t i = 0; i < lines->Count(); ++i) {
      std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
      const int16_t period = LinePeriod(*this, *line, documentPeriod);
      if (line->itemCode().empty()) continue;

      // The exact item's mapping with the longest subject code leading the
      // line's code; it stands in for parent items without a mapping of
      // their own.
      std::shared_ptr<clsRuleRelation> chosen;
      std::string bestSubject;
      for (int32_t r = 0; r < rules->Count(); ++r) {
        std::shared_ptr<clsRule> rule = RuleAt(*rules, r);
        if (rule->itemCode() != line->itemCode() || !rule->Started()) continue;
        std::shared_ptr<clsRuleRelations> relations = rule->RuleRelations();
        for (int32_t k = 0; k < relations->Count(); ++k) {
          std::shared_ptr<clsRuleRelation> relation = relations->Item(Variant(k));
          if (relation->Direction() == line->Direction() &&
              StartsWithCode(line->Code(), relation->subjectCode()) &&
              text::Len(relation->subjectCode()) > text::Len(bestSubject)) {
            line->DefaultCalcOperator(relation->CalcOperator());
            chosen = relation;
            bestSubject = relation->subjectCode();
          }
        }
      }

      LineFamilies families;
      for (int32_t r = 0; r < rules->Count(); ++r) {
        std::shared_ptr<clsRule> rule = RuleAt(*rules, r);
        if (!rule->Started() || !Covers(*rule, *line)) continue;
        std::shared_ptr<clsRuleRelation> relation = LastFittingRelation(*rule, *line);
        if (!relation && rule->itemCode() != line->itemCode()) relation = chosen;
        if (!relation) continue;
        const int16_t type = GetRuleTargetGroupType(*rule);
        const bool fits = (IsMoneyType(type) && line->IsCtrlMoney() &&
                           Variant(line->FactValue()).ToDouble() != 0) ||
                          (type == kQuantityGroup && line->IsCtrlQuantity());
        if (!fits) continue;
        RequireSignOperator(*relation);
        CheckOverValue(relation, line, rule, period, bUseOld, mHasCtrlLine, objVoucher->FactDatas(),
                       &families);
      }
    }
    return true;
  } catch (...) {
    ResourceError::RaisePrefixed(modGlobal::GetResString(kMsgGLDriverFailed),
                                 ResourceError::Current());
  }
}

bool clsControl::CheckVoucherLines(const std::shared_ptr<clsVoucher>& objVoucher, bool& bUseOld) {
  try {
    const int16_t documentPeriod = GetPeriodByDate(objVoucher->VoucherDate());
    objVoucher->ControlResultInfo("");
    GetFactDataByVoucher(objVoucher);
    for (const auto& [key, codes] : LineCaliberCodes(*objVoucher->VoucherChilds())) {
      KeepCaliberValueNames(key, codes);
    }
    std::shared_ptr<clsRules> rules = objVoucher->Rules();
    std::shared_ptr<clsVoucherChilds> lines = objVoucher->VoucherChilds();
    for (int32_t i = 0; i < lines->Count(); ++i) {
      std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
      const int16_t period = LinePeriod(*this, *line, documentPeriod);
      if (text::Trim(line->itemCode()).empty() || !line->IsCtrlByCtrlCaliberGroup()) continue;
      const std::string keys[] = {line->CaliberKey1(), line->CaliberKey2(), line->CaliberKey3()};
      const std::string codes[] = {line->caliberCode1(), line->caliberCode2(),
                                   line->caliberCode3()};
      for (int n = 0; n < 3; ++n) {
        if (!keys[n].empty() && codes[n].empty()) {
          ResourceError::RaiseBusiness(modGlobal::GetResString(kMsgCaliberIncomplete));
        }
      }
      LineFamilies families;
      for (int32_t r = 0; r < rules->Count(); ++r) {
        std::shared_ptr<clsRule> rule = RuleAt(*rules, r);
        if (!rule || !Covers(*rule, *line)) continue;
        if (!TypeFitsLine(GetRuleTargetGroupType(*rule), *line)) continue;
        CheckOverValue(nullptr, line, rule, period, bUseOld, mHasCtrlLine, objVoucher->FactDatas(),
                       &families);
      }
    }
    return true;
  } catch (...) {
    ResourceError::RaisePrefixed(modGlobal::GetResString(kMsgDriverFailed),
                                 ResourceError::Current());
  }
}

void clsControl::GetFactDataByVoucher(const std::shared_ptr<clsVoucher>& objVoucher) {
  auto documentDatas = std::make_shared<clsFactDatas>();
  documentDatas->Init(GetCnn(), GetOptions()->GetControlOption(), mCtrlAccountID,
                      mBudgetDataBaseName);
  std::shared_ptr<clsRules> rules = GetRules();
  rules->GetItemsByVoucher(objVoucher);
  objVoucher->Rules(rules);

  const bool generalLedger = objVoucher->ControlObject() == kGeneralLedger;
  std::shared_ptr<clsVoucherChilds> lines = objVoucher->VoucherChilds();
  // The lines' lookups read their rows from one read of the whole document;
  // the rows are the check's alone.
  struct DocumentRowsHold {
    std::shared_ptr<clsFactDatas> factDatas;
    ~DocumentRowsHold() {
      if (factDatas) factDatas->DropDocumentRows();
    }
  } hold;
  // The lookups are needed only to plan the read; freed before it, since a
  // long document's lookups are a good share of what the check holds.
  if (!generalLedger) {
    const std::vector<DocumentFactRows::Probe> probes = DocumentProbes(*rules, *lines);
    if (!probes.empty()) {
      hold.factDatas = GetFactDatas();
      hold.factDatas->PlanDocumentRows(probes);
    }
  }
  DocumentSelections selections;
  for (int32_t i = 0; i < lines->Count(); ++i) {
    std::shared_ptr<clsVoucherChild> line = lines->Item(Variant(i));
    if (generalLedger) {
      if (line->itemCode().empty()) continue;
      MapLineToSubject(*rules, *line);
    }
    std::shared_ptr<clsFactDatas> lineDatas =
        SelectLineRecords(*this, *rules, line, generalLedger, *documentDatas, selections);
    if (lineDatas->Count() == 0) {
      if (!generalLedger && line->IsCtrl() && !line->itemCode().empty() &&
          !line->IsCtrlByCtrlCaliberGroup()) {
        NoBudget(*this, *objVoucher, *line);
      }
      continue;
    }
    const LineCalibers calibers = CalibersOf(*line, generalLedger);
    const LineRecords records = RecordsOf(*lineDatas);
    const DeepestItems deepest = AdmitByCaliberGroups(*this, *rules, *line, calibers, records);
    if (!generalLedger && line->IsCtrl() && !line->IsCtrlByCtrlCaliberGroup()) {
      NoBudget(*this, *objVoucher, *line);
    }
    AssignRecords(*this, *rules, *line, calibers, records, deepest);
  }
  documentDatas->ShrinkToFit();
  objVoucher->FactDatas(documentDatas->Count() > 0 ? documentDatas : nullptr);
}

}  // namespace corvane

// Fact requests to the general ledger: the year-begin actual of an opening
// balance and the public pass-through of any request.

#include <memory>
#include <string>
#include <vector>

#include "check/XmlText.h"
#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsCaliberCodeCont.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsControl.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelations.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/XmlEscape.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

constexpr const char* kYearBeginSection = "clsControl.GetFactDataYearBeginValue";
constexpr const char* kYearBeginPath = "//Period1/FactValue[@TargetCode='1211']";
// Control data type of a subject mapping whose closing balance is the actual.
constexpr int16_t kBalanceDataType = 1;

// One general-ledger caliber of a request row: key and code.
struct Candidate {
  std::string key;
  std::string code;
};

// The period type as a word; "" (no element) for a type outside 0-3.
std::string PeriodWord(int16_t periodType) {
  switch (periodType) {
    case 0:
      return "月";
    case 1:
      return "季";
    case 2:
    case 3:
      return "年";
    default:
      return "";
  }
}

const std::string& RecordKey(const clsFactData& record, int n) {
  if (n == 1) return record.CaliberKey1();
  return n == 2 ? record.CaliberKey2() : record.CaliberKey3();
}

const std::string& RecordCode(const clsFactData& record, int n) {
  if (n == 1) return record.caliberCode1();
  return n == 2 ? record.caliberCode2() : record.caliberCode3();
}

const std::string& FixedCode(const clsRuleRelation& relation, int n) {
  if (n == 1) return relation.caliberCode1();
  return n == 2 ? relation.caliberCode2() : relation.caliberCode3();
}

// Sends a request and returns the answer; the plug-in's errors pass on as
// they are, so its own text reaches the caller.
std::string AskGeneralLedger(clsControl& control, const std::string& request) {
  IniFunction::WriteLog("获取实际数", "GetFactData", request);
  ObjectPtr plugin = control.GetGLCtrlObject();
  std::vector<Variant> args{Variant(request)};
  std::string answer = plugin->Invoke("GetFactData", args).ToString();
  IniFunction::WriteLog("获取实际数over", "GetFactData", answer);
  return answer;
}

// The sum of the year-begin values of an answer.
double YearBeginSum(const std::string& answer) {
  xml::XmlDocument doc;
  if (!doc.LoadXml(answer) || doc.DocumentElement().IsNull()) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the general ledger's answer to the fact request is not an XML document");
  }
  double sum = 0;
  for (const xml::XmlNode& node : doc.DocumentElement().SelectNodes(kYearBeginPath)) {
    sum = Variant(node.Text()).ToDouble() + sum;
  }
  return sum;
}

// The figures of period 1 of the opening-balance record `record`; error 91
// when it has none. The figures themselves: a check sets the opening of many
// records and keeps no period object of them.
const clsFactDataPeriodValue::Figures& FirstPeriodOf(const clsFactData& record) {
  const clsFactDataPeriodValue::Figures* first = record.ReadFiguresOf(1);
  if (!first) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the opening-balance record " + record.PKID() + " has no period 1");
  }
  return *first;
}

// Sets the actual of period 1 of `record`, rounded as a period's setter rounds.
void SetFirstActual(clsFactData& record, double value) {
  clsFactDataPeriodValue::Figures first = FirstPeriodOf(record);
  first.FactValue(value);
  record.PutFigures(1, first);
}

}  // namespace

std::string clsControl::GetFactData(const std::string& strXml) {
  try {
    xml::RequireWritable(strXml, "the fact request");
    return AskGeneralLedger(*this, strXml);
  } catch (...) {
    mShareString = ResourceError::Caught();
    return "";
  }
}

ObjectPtr clsControl::GetGLCtrlObject() {
  if (!mGLCtrlObject) {
    ObjectPtr plugin = CreateObject(kGLCtrlProgId);
    std::vector<Variant> args{Variant(GetCnn())};
    plugin->Invoke("Init", args);
    // Kept only once set up: a failed Init leaves no half-set-up plug-in
    // behind for later requests.
    mGLCtrlObject = plugin;
  }
  return mGLCtrlObject;
}

void clsControl::GetFactDataYearBeginValue(const std::shared_ptr<clsRule>& rule,
                                           const std::shared_ptr<clsFactData>& factData) {
  SetFirstActual(*factData, 0);
  // The general ledger's figure replaces what is stored: a write-back must
  // store it as set, since adding its change would count it once per writer.
  factData->IsFactValueSetOf(1, true);
  std::string rows;
  std::shared_ptr<clsRuleRelations> relations = rule->RuleRelations();
  for (int32_t i = 0; i < relations->Count(); ++i) {
    std::shared_ptr<clsRuleRelation> relation = relations->Item(Variant(i));
    // One request per subject code: its first mapping, whatever the other
    // direction holds.
    if (relations->Item(Variant(relation->subjectCode())) != relation) continue;
    if (relation->CtrlDataType() == kBalanceDataType) {
      rows += BuildFactDataRows(factData, relation, rule->TargetGroupCode());
    }
  }
  if (rows.empty()) return;
  const std::string request = "<DataTable>" + rows + "</DataTable>";
  IniFunction::WriteLog(kYearBeginSection, "FactXml", request);
  const std::string answer = AskGeneralLedger(*this, request);
  IniFunction::WriteLog(kYearBeginSection, "YearBeginXml", answer);
  SetFirstActual(*factData, FirstPeriodOf(*factData).factValue + YearBeginSum(answer));
}

std::string clsControl::BuildFactDataRows(const std::shared_ptr<clsFactData>& factData,
                                          const std::shared_ptr<clsRuleRelation>& relation,
                                          const std::string& targetGroupCode) {
  std::vector<Candidate> slots[3];
  for (int n = 1; n <= 3; ++n) {
    std::vector<Candidate>& candidates = slots[n - 1];
    // A fixed caliber of the mapping is the general ledger's own business.
    if (text::Trim(FixedCode(*relation, n)).empty()) {
      std::shared_ptr<clsCaliberKeyConts> map = GetCaliberKeyConts();
      for (int32_t i = 0; i < map->Count(); ++i) {
        std::shared_ptr<clsCaliberKeyCont> keyCont = map->Item(Variant(i));
        if (keyCont->BudgetKey() != RecordKey(*factData, n)) continue;
        std::shared_ptr<clsCaliberCodeConts> codeConts = keyCont->CaliberCodeConts();
        for (int32_t j = 0; j < codeConts->Count(); ++j) {
          std::shared_ptr<clsCaliberCodeCont> codeCont = codeConts->Item(Variant(j));
          if (codeCont->BudgetCode() != RecordCode(*factData, n)) continue;
          candidates.push_back({GetClassCaliberKey(keyCont->CtrlKey(), codeCont->CtrlCode()),
                                NormalizeCaliberCode(keyCont->CtrlKey(), codeCont->CtrlCode())});
        }
      }
    }
    if (candidates.empty()) candidates.push_back({"", ""});
  }
  using XmlText::Element;
  const int16_t periodType = factData->PeriodType();
  std::string head = Element("Code", relation->subjectCode()) +
                     Element("Direction", relation->Direction() == 0 ? "借" : "贷");
  const std::string word = PeriodWord(periodType);
  if (!word.empty()) head += Element("PeriodType", word);
  head +=
      Element("PeriodType", std::to_string(periodType)) + Element("TargetGroup", targetGroupCode);
  std::string rows;
  for (const Candidate& c1 : slots[0]) {
    for (const Candidate& c2 : slots[1]) {
      for (const Candidate& c3 : slots[2]) {
        rows += "<DataRow>" + head + Element("CaliberKey1", c1.key) +
                Element("CaliberCode1", c1.code) + Element("CaliberKey2", c2.key) +
                Element("CaliberCode2", c2.code) + Element("CaliberKey3", c3.key) +
                Element("CaliberCode3", c3.code) + "</DataRow>";
      }
    }
  }
  return rows;
}

std::string clsControl::GetClassCaliberKey(const std::string& ctrlKey,
                                           const std::string& ctrlCode) {
  const std::string lower = text::LCase(ctrlKey);
  std::string switchName;
  if (lower == "customer") {
    switchName = "bCustClass";
  } else if (lower == "inventory") {
    switchName = "bGoodClass";
  } else if (lower == "vendor") {
    switchName = "bProvClass";
  } else {
    return ctrlKey;
  }
  ado::Recordset rst;
  rst.Open("select cValue from AccInformation where cSysID='AA' and cName='" + switchName + "'",
           GetCnn());
  bool classified = false;
  if (rst.RecordCount() != 0) {
    Variant value = rst.Value("cValue");
    classified = !value.IsNull() && text::LCase(value.ToString()) == "true";
  }
  rst.Close();
  // A code with a class qualifier names the record itself, not its class.
  if (classified && text::InStr(ctrlCode, "'") == 0) return ctrlKey + "Sort";
  return ctrlKey;
}

std::string clsControl::NormalizeCaliberCode(const std::string& ctrlKey,
                                             const std::string& ctrlCode) {
  if (text::Len(ctrlKey) == 2) return text::Replace(ctrlCode, "'", "@");
  const int apostrophe = text::InStrRev(ctrlCode, "'");
  return apostrophe == 0 ? ctrlCode : text::Mid(ctrlCode, apostrophe + 1);
}

}  // namespace corvane

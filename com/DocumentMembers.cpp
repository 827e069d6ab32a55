// The late-bound face of documents, document lines and document sets.

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "core/clsRules.h"
#include "documents/ItemPeriodTypes.h"
#include "documents/clsFactDatas.h"
#include "documents/clsOverBudgetDetails.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVoucherType.h"
#include "documents/clsVoucherTypes.h"
#include "documents/clsVouchers.h"
#include "platform/Dictionary.h"
#include "platform/ado/Connection.h"

namespace corvane {
namespace {

// Most of the document header is read-write text. VoucherAudited, IsUpdateDatabase and
// IsModifyRate are Boolean, and OverFlag and ControlResult are Integer.
void RegisterVoucher() {
  using T = clsVoucher;
  // VoucherChilds, FactDatas and Rules are passed to ObjectRef with both accessors, so a
  // late-bound caller can swap in another collection object. LoadXml takes one text, while GetXml
  // and the two over-budget XML methods take no arguments.
  MembersOf<T>()
      .Text("PKID", &T::PKID, &T::PKID)
      .Text("ControlObject", &T::ControlObject, &T::ControlObject)
      .Text("TimeStamp", &T::TimeStamp, &T::TimeStamp)
      .Text("VoucherType", &T::VoucherType, &T::VoucherType)
      .Text("VoucherFlag", &T::VoucherFlag, &T::VoucherFlag)
      .Text("VoucherCode", &T::VoucherCode, &T::VoucherCode)
      .Text("VoucherDate", &T::VoucherDate, &T::VoucherDate)
      .Text("Summary", &T::Summary, &T::Summary)
      .Boolean("VoucherAudited", &T::VoucherAudited, &T::VoucherAudited)
      .Integer("OverFlag", &T::OverFlag, &T::OverFlag)
      .Text("Auditor", &T::Auditor, &T::Auditor)
      .Text("AuditTime", &T::AuditTime, &T::AuditTime)
      .Integer("ControlResult", &T::ControlResult, &T::ControlResult)
      .Text("ControlResultInfo", &T::ControlResultInfo, &T::ControlResultInfo)
      .Text("Remark1", &T::Remark1, &T::Remark1)
      .Text("Remark2", &T::Remark2, &T::Remark2)
      .ObjectRef<clsVoucherChilds>("VoucherChilds", &T::VoucherChilds, &T::VoucherChilds)
      .Method("LoadXml", 1, [](T& o, CallArgs& a) { return Variant(o.LoadXml(a.Text(0))); })
      .Method("GetXml", 0, [](T& o, CallArgs&) { return Variant(o.GetXml()); })
      .Boolean("IsUpdateDatabase", &T::IsUpdateDatabase, &T::IsUpdateDatabase)
      .ObjectRef<clsFactDatas>("FactDatas", &T::FactDatas, &T::FactDatas)
      .ObjectRef<clsRules>("Rules", &T::Rules, &T::Rules)
      .Method("GetOverBudgetDetailsXml", 0,
              [](T& o, CallArgs&) { return Variant(o.GetOverBudgetDetailsXml()); })
      .Method("GetOverDetailsXml", 0,
              [](T& o, CallArgs&) { return Variant(o.GetOverDetailsXml()); })
      .Boolean("IsModifyRate", &T::IsModifyRate, &T::IsModifyRate)
      // Not one of the document's own members: a late-bound or C host tells "blocked"
      // from "could not check" through it, as a C++ host does.
      .Boolean("CheckFailed", &T::CheckFailed)
      .Register("Corvane.clsVoucher");
}

// A dictionary field of a line: the write stores the reference given.
MembersOf<clsVoucherChild>& DictionaryField(MembersOf<clsVoucherChild>& members, std::string name,
                                            std::shared_ptr<Dictionary> clsVoucherChild::*field) {
  // The getter wraps the shared_ptr in a Variant, and the setter converts the incoming value with
  // ToObjectOf<Dictionary>. Both lambdas capture the member pointer by value, so one helper serves
  // both dictionary fields. The returned builder allows chaining, but the two calls below ignore
  // it.
  return members.Property(
      std::move(name), [field](clsVoucherChild& o, CallArgs&) { return Variant(o.*field); },
      [field](clsVoucherChild& o, CallArgs& a) { o.*field = a.Value().ToObjectOf<Dictionary>(); });
}

void RegisterVoucherChild() {
  using T = clsVoucherChild;
  // This is a named object rather than a temporary because DictionaryField, a free function, is
  // applied between chains. All three segments add to this same object, and Register runs once at
  // the end of the third.
  MembersOf<T> members;
  // TextField takes a single member pointer instead of a getter and setter pair. It is used for
  // the twelve display members: Show keys, key names, codes and code names, numbered 1 to 3.
  members.TextField("ShowCaliberKey1", &T::ShowCaliberKey1)
      .TextField("ShowCaliberKey2", &T::ShowCaliberKey2)
      .TextField("ShowCaliberKey3", &T::ShowCaliberKey3)
      .TextField("ShowCaliberKey1Name", &T::ShowCaliberKey1Name)
      .TextField("ShowCaliberKey2Name", &T::ShowCaliberKey2Name)
      .TextField("ShowCaliberKey3Name", &T::ShowCaliberKey3Name)
      .TextField("ShowCaliberCode1", &T::ShowCaliberCode1)
      .TextField("ShowCaliberCode2", &T::ShowCaliberCode2)
      .TextField("ShowCaliberCode3", &T::ShowCaliberCode3)
      .TextField("ShowCaliberCode1Name", &T::ShowCaliberCode1Name)
      .TextField("ShowCaliberCode2Name", &T::ShowCaliberCode2Name)
      .TextField("ShowCaliberCode3Name", &T::ShowCaliberCode3Name);
  // The money and quantity target maps are the only Dictionary members of a line.
  DictionaryField(members, "TargetCodeMoneyItem", &T::TargetCodeMoneyItem);
  DictionaryField(members, "TargetCodeQuantityItem", &T::TargetCodeQuantityItem);
  // FactValue, FactQuantity, CalcedFactValue and CalcedFactQuantity have setters that pass the
  // value through ToString, so a number assigned by a late-bound caller reaches the line's
  // overload as text. The isOver flags use BooleanField with a single member pointer.
  // OverBudgetDetails gets only a getter, so it is read-only.
  members.Integer("CtrlMode", &T::CtrlMode, &T::CtrlMode)
      .Integer("targetType", &T::targetType, &T::targetType)
      .Text("MoneyTargetGroupName", &T::MoneyTargetGroupName, &T::MoneyTargetGroupName)
      .Text("QuantityTargetGroupName", &T::QuantityTargetGroupName, &T::QuantityTargetGroupName)
      .Text("CaliberKey1Name", &T::CaliberKey1Name, &T::CaliberKey1Name)
      .Text("CaliberKey2Name", &T::CaliberKey2Name, &T::CaliberKey2Name)
      .Text("CaliberKey3Name", &T::CaliberKey3Name, &T::CaliberKey3Name)
      .Text("RowID", &T::RowID, &T::RowID)
      .Double("OverValue", &T::OverValue, &T::OverValue)
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Text("Code", &T::Code, &T::Code)
      .Integer("Direction", &T::Direction, &T::Direction)
      .Property(
          "FactValue", [](T& o, CallArgs&) { return Variant(o.FactValue()); },
          [](T& o, CallArgs& a) { o.FactValue(a.Value().ToString()); })
      .Integer("OverFlag", &T::OverFlag, &T::OverFlag)
      .Text("AuditOpinion", &T::AuditOpinion, &T::AuditOpinion)
      .Text("AuditRemark", &T::AuditRemark, &T::AuditRemark)
      .Text("CaliberName1", &T::CaliberName1, &T::CaliberName1)
      .Text("CaliberName2", &T::CaliberName2, &T::CaliberName2)
      .Text("CaliberName3", &T::CaliberName3, &T::CaliberName3)
      .Text("Name", &T::Name, &T::Name)
      .Text("Remark1", &T::Remark1, &T::Remark1)
      .Text("Remark2", &T::Remark2, &T::Remark2)
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Text("Summary", &T::Summary, &T::Summary)
      .Text("ItemName", &T::ItemName, &T::ItemName)
      .Double("BudgetValue", &T::BudgetValue, &T::BudgetValue)
      .Double("UsedValue", &T::UsedValue, &T::UsedValue)
      .Boolean("IsCtrl", &T::IsCtrl, &T::IsCtrl)
      .Boolean("IsCtrlMoney", &T::IsCtrlMoney, &T::IsCtrlMoney)
      .Boolean("IsCtrlQuantity", &T::IsCtrlQuantity, &T::IsCtrlQuantity)
      .Boolean("IsOver", &T::IsOver, &T::IsOver)
      .Boolean("IsUpdateFactData", &T::IsUpdateFactData, &T::IsUpdateFactData)
      .Double("BudgetQuantity", &T::BudgetQuantity, &T::BudgetQuantity)
      .Double("UsedQuantity", &T::UsedQuantity, &T::UsedQuantity)
      .Property(
          "FactQuantity", [](T& o, CallArgs&) { return Variant(o.FactQuantity()); },
          [](T& o, CallArgs& a) { o.FactQuantity(a.Value().ToString()); })
      .Double("OverQuantity", &T::OverQuantity, &T::OverQuantity)
      .Integer("CtrlModeForMoney", &T::CtrlModeForMoney, &T::CtrlModeForMoney)
      .Integer("CtrlModeForQuantity", &T::CtrlModeForQuantity, &T::CtrlModeForQuantity)
      .BooleanField("isOverValue", &T::isOverValue)
      .BooleanField("isOverQuantity", &T::isOverQuantity)
      .BooleanField("isOverValueSub", &T::isOverValueSub)
      .BooleanField("isOverQuantitySub", &T::isOverQuantitySub)
      .Property(
          "CalcedFactValue", [](T& o, CallArgs&) { return Variant(o.CalcedFactValue()); },
          [](T& o, CallArgs& a) { o.CalcedFactValue(a.Value().ToString()); })
      .Property(
          "CalcedFactQuantity", [](T& o, CallArgs&) { return Variant(o.CalcedFactQuantity()); },
          [](T& o, CallArgs& a) { o.CalcedFactQuantity(a.Value().ToString()); })
      .Text("DefaultCalcOperator", &T::DefaultCalcOperator, &T::DefaultCalcOperator)
      .ObjectRef<ItemPeriodTypes>("ItemTargetGroups", &T::ItemTargetGroups, &T::ItemTargetGroups)
      .ObjectRef<clsOverBudgetDetails>("OverBudgetDetails", &T::OverBudgetDetails)
      .Text("DisplayRowID", &T::DisplayRowID, &T::DisplayRowID)
      .Boolean("IsCtrlByCtrlCaliberGroup", &T::IsCtrlByCtrlCaliberGroup,
               &T::IsCtrlByCtrlCaliberGroup)
      .ObjectRef<clsFactDatas>("FactDatasOfValue", &T::FactDatasOfValue, &T::FactDatasOfValue)
      .ObjectRef<clsFactDatas>("FactDatasOfQuantity", &T::FactDatasOfQuantity,
                               &T::FactDatasOfQuantity)
      .Text("CaliberCDefineXml", &T::CaliberCDefineXml, &T::CaliberCDefineXml)
      .Text("VoucherChildDate", &T::VoucherChildDate, &T::VoucherChildDate)
      .Register("Corvane.clsVoucherChild");
}

// Registers the line collection.
void RegisterVoucherChilds() {
  using T = clsVoucherChilds;
  // Init takes the connection and one text, with no default list. Item and Remove pass the raw
  // a[0] through, while Add requires a clsVoucherChild object.
  MembersOf<T>()
      .Method(
          "Init", 2,
          [](T& o, CallArgs& a) { return Variant(o.Init(a.Obj<ado::Connection>(0), a.Text(1))); })
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Add", 1, [](T& o, CallArgs& a) { return Variant(o.Add(a.Obj<clsVoucherChild>(0))); })
      .Method("Remove", 1, [](T& o, CallArgs& a) { return Variant(o.Remove(a[0])); })
      .Register("Corvane.clsVoucherChilds");
}

// Registers the document type and its collection.
void RegisterVoucherTypes() {
  // clsVoucherType exposes a single read-write text member.
  MembersOf<clsVoucherType>()
      .Text("VoucherType", &clsVoucherType::VoucherType, &clsVoucherType::VoucherType)
      .Register("Corvane.clsVoucherType");

  using T = clsVoucherTypes;
  // Add takes a clsVoucherType object. GetXml returns the method's result without wrapping it in
  // Variant, unlike the other GetXml lambdas in this file.
  MembersOf<T>()
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Add", 1, [](T& o, CallArgs& a) { return Variant(o.Add(a.Obj<clsVoucherType>(0))); })
      .Method("GetXml", 0, [](T& o, CallArgs&) { return o.GetXml(); })
      .Register("Corvane.clsVoucherTypes");
}

// Registers the document set.
void RegisterVouchers() {
  using T = clsVouchers;
  // ShareString passes only one accessor, so late-bound callers can read it but not assign it.
  MembersOf<T>()
      .Text("ShareString", &T::ShareString)
      .Method("GetVoucherTypes", 0, [](T& o, CallArgs&) { return Variant(o.GetVoucherTypes()); })
      .Method("Init", 1,
              [](T& o, CallArgs& a) { return Variant(o.Init(a.Obj<ado::Connection>(0))); })
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("GetXml", 0, [](T& o, CallArgs&) { return Variant(o.GetXml()); })
      .Method("LoadXml", 1, [](T& o, CallArgs& a) { return Variant(o.LoadXml(a.Text(0))); })
      .Method("Exists", 1, [](T& o, CallArgs& a) { return Variant(o.Exists(a.Text(0))); })
      .Method("Add", 1, [](T& o, CallArgs& a) { return Variant(o.Add(a.Obj<clsVoucher>(0))); })
      .Method("Remove", 1, [](T& o, CallArgs& a) { return Variant(o.Remove(a[0])); })
      .Method("GetVoucherByPKID", 2,
              [](T& o, CallArgs& a) {
                // Copies the first argument into a local string so the call can work on it and the
                // result can be sent back to the caller.
                std::string pkid = a.Text(0);
                // Runs the lookup before the write-back, so the document is fetched with the
                // caller's text and pkid then holds whatever the call left in it.
                Variant voucher(o.GetVoucherByPKID(pkid, a.Text(1)));
                // Writes the local back through Ref(0), and the {0} after the empty default list
                // names that same argument. For example, a caller passing "V1" gets "V1" back if
                // the call leaves pkid unchanged, or the changed text otherwise.
                a.Ref(0) = Variant(pkid);
                // Returns the Variant built before the write-back, so the result is the document
                // from the call and is not affected by the assignment to argument 0.
                return voucher;
              },
              {}, {0})
      .Method("Fill", 1, [](T& o, CallArgs& a) { return Variant(o.Fill(a.Text(0))); })
      .Register("Corvane.clsVouchers");
}

}  // namespace

// Calls each document registration once, in this order: header, line, line collection, types, set.
void RegisterDocumentMembers() {
  RegisterVoucher();
  RegisterVoucherChild();
  RegisterVoucherChilds();
  RegisterVoucherTypes();
  RegisterVouchers();
}

}  // namespace corvane

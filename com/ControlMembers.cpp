// The late-bound face of the budget-control context: its members in the
// order of its dispatch interface.

#include "check/clsAuditInfoPass.h"
#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "core/clsBGAuth.h"
#include "core/clsBGItems.h"
#include "core/clsControl.h"
#include "core/clsCtrlObjects.h"
#include "core/clsRule.h"
#include "documents/clsFactData.h"
#include "documents/clsVoucher.h"
#include "platform/ado/Connection.h"

namespace corvane {
namespace {

using T = clsControl;

// Gives the empty Variant returned by members whose callee returns nothing.
Variant Done() { return Variant(); }

// Members whose callee may change a by-reference argument: the changed value
// goes back to the caller.
Variant OneTargetCode(T& o, CallArgs& a) {
  // Both strings are copied into locals, and the possibly changed values are written back through
  // Ref afterwards. Because the row lists positions 0 and 1 in byRef, those values reach the
  // caller's vector.
  std::string itemCode = a.Text(0);
  std::string targetGroup = a.Text(1);
  // The result is taken before the Ref writes, so the return value does not depend on them.
  Variant result(o.GetOneTargetCode(itemCode, targetGroup));
  a.Ref(0) = Variant(itemCode);
  a.Ref(1) = Variant(targetGroup);
  return result;
}

Variant CheckOverBudget(T& o, CallArgs& a) {
  // Obj raises 13 when the argument is an object of another class. Writing the pointer back
  // through Ref leaves the voucher in the caller's variant after the check, as the check test
  // expects.
  std::shared_ptr<clsVoucher> voucher = a.Obj<clsVoucher>(0);
  Variant result(o.CheckOverBudget(voucher));
  a.Ref(0) = Variant(voucher);
  return result;
}

Variant IsStart(T& o, CallArgs& a) {
  std::string subId = a.Text(0);
  // The subsystem id is written back at position 0, which is the only byRef position of IsStart.
  Variant result(o.IsStart(subId));
  a.Ref(0) = Variant(subId);
  return result;
}

Variant GetBudgetAuth(T& o, CallArgs& a) {
  // errorMsg is optional with default "". When it is omitted, the byRef copy skips position 1, so
  // the message the callee writes is not returned to the caller.
  std::shared_ptr<clsBGAuth> auth = a.Obj<clsBGAuth>(0);
  std::string errorMsg = a.Text(1);
  Variant result(o.GetBudgetAuth(auth, errorMsg));
  a.Ref(0) = Variant(auth);
  a.Ref(1) = Variant(errorMsg);
  return result;
}

}  // namespace

void RegisterControlMembers() {
  // Each row's argc and defaults bound the accepted argument count. A call outside the range from
  // argc minus the number of defaults up to argc raises kWrongArgCount before any lambda here
  // runs.
  MembersOf<T>()
      .Method("GetBGItems", 0, [](T& o, CallArgs&) { return Variant(o.GetBGItems()); })
      .Method("GetCtrlObjects", 0, [](T& o, CallArgs&) { return Variant(o.GetCtrlObjects()); })
      .Text("ShareString", &T::ShareString)
      .Text("BudgetDataBaseName", &T::BudgetDataBaseName)
      .Method("GetPeriodByDate", 1,
              [](T& o, CallArgs& a) { return Variant(o.GetPeriodByDate(a.Text(0))); })
      .Method("GetCnn", 0, [](T& o, CallArgs&) { return Variant(o.GetCnn()); })
      .Method("GetBudgetCnn", 0, [](T& o, CallArgs&) { return Variant(o.GetBudgetCnn()); })
      .Method("InitBudget", 1, [](T& o, CallArgs& a) { return Variant(o.InitBudget(a.Text(0))); })
      .Method("Init", 1, [](T& o, CallArgs& a) { return Variant(o.Init(a[0])); })
      .Method("Initialize", 1, [](T& o, CallArgs& a) { return Variant(o.Initialize(a.Text(0))); })
      .Method("GetOneTargetCode", 2, OneTargetCode, {}, {0, 1})
      .Method("CheckOverBudget", 1, CheckOverBudget, {}, {0})
      .Method("GetBgItem", 6,
              [](T& o, CallArgs& a) {
                // GetBgItem takes six arguments, and five have defaults, so only the first is
                // required. A call with just the first argument fills the other five with empty
                // strings.
                return Variant(
                    o.GetBgItem(a.Text(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4), a.Text(5)));
              },
              {Variant(""), Variant(""), Variant(""), Variant(""), Variant("")})
      .Method("GetFactData", 1, [](T& o, CallArgs& a) { return Variant(o.GetFactData(a.Text(0))); })
      .Method(
          "GetRemnantBudgetValue", 2,
          [](T& o, CallArgs& a) { return Variant(o.GetRemnantBudgetValue(a.Text(0), a.Text(1))); })
      .Method("CancelStartItem", 1,
              [](T& o, CallArgs& a) { return Variant(o.CancelStartItem(a.Text(0))); })
      .Method(
          "CancelStartCtrlObject", 2,
          [](T& o, CallArgs& a) { return Variant(o.CancelStartCtrlObject(a.Text(0), a.Text(1))); })
      .Method("ClearVoucherFlag", 1,
              [](T& o, CallArgs& a) { return Variant(o.ClearVoucherFlag(a.Text(0))); })
      .Method("IsStart", 1, IsStart, {}, {0})
      .Method("GetFactDataObject", 1,
              [](T& o, CallArgs& a) { return Variant(o.GetFactDataObject(a.Obj<clsFactData>(0))); })
      .Method("InitOverBudget", 2,
              [](T& o, CallArgs& a) { return Variant(o.InitOverBudget(a.Text(0), a.Text(1))); })
      .Method("GetVouchersXml", 1,
              [](T& o, CallArgs& a) { return Variant(o.GetVouchersXml(a.Text(0))); })
      .Method("GetVoucherByPKID", 2,
              [](T& o, CallArgs& a) { return Variant(o.GetVoucherByPKID(a.Text(0), a.Text(1))); })
      .Method(
          "DoOverAudit", 3,
          [](T& o, CallArgs& a) { return Variant(o.DoOverAudit(a.Text(0), a.Text(1), a.Text(2))); })
      .Method("DoOverCancel", 3,
              [](T& o, CallArgs& a) {
                // All three arguments are required; none has a default.
                return Variant(o.DoOverCancel(a.Text(0), a.Text(1), a.Text(2)));
              })
      .Method("DoOverUnAudit", 2,
              [](T& o, CallArgs& a) { return Variant(o.DoOverUnAudit(a.Text(0), a.Text(1))); })
      .Method("CloseConnection", 0,
              [](T& o, CallArgs&) {
                // CloseConnection has no result, so the call answers with an empty Variant.
                o.CloseConnection();
                return Done();
              })
      .Method("ConvertToBudgetArchiveKey", 1,
              [](T& o, CallArgs& a) { return Variant(o.ConvertToBudgetArchiveKey(a.Text(0))); })
      .Method("ConvertToBudgetArchiveCode", 2,
              [](T& o, CallArgs& a) {
                // Both codes are required and converted to text.
                return Variant(o.ConvertToBudgetArchiveCode(a.Text(0), a.Text(1)));
              })
      .Method("GetItemRefSql", 3,
              [](T& o, CallArgs& a) {
                // Position 0 converts to Boolean. The single default fills only the last text
                // argument, so two arguments are the minimum.
                return Variant(o.GetItemRefSql(a.Boolean(0), a.Text(1), a.Text(2)));
              },
              {Variant("")})
      .Method("GetItemTreeRefSql", 0,
              [](T& o, CallArgs&) { return Variant(o.GetItemTreeRefSql()); })
      .Method(
          "GetArchiveRefSql", 5,
          [](T& o, CallArgs& a) {
            // Position 0 is passed as the raw Variant without conversion, and position 2 is
            // converted to Boolean. Only the final text has a default, so four arguments are
            // required.
            return Variant(o.GetArchiveRefSql(a[0], a.Text(1), a.Boolean(2), a.Text(3), a.Text(4)));
          },
          {Variant("")})
      .Method("GetControlData", 1,
              [](T& o, CallArgs& a) { return Variant(o.GetControlData(a.Text(0))); })
      .Method("GetMoneyType", 2,
              [](T& o, CallArgs& a) { return Variant(o.GetMoneyType(a.Text(0), a.Text(1))); })
      .Method("GetBudgetAuth", 2, GetBudgetAuth, {Variant("")}, {0, 1})
      .Method("InitUser", 1, [](T& o, CallArgs& a) { return Variant(o.InitUser(a.Text(0))); })
      .Method("GetCtrlReportData", 1,
              [](T& o, CallArgs& a) { return Variant(o.GetCtrlReportData(a.Text(0))); })
      .Method("ShowRefControl", 6,
              [](T& o, CallArgs& a) {
                // The first argument must convert to an object, and the second is passed
                // unconverted. The last two default to "" and false, so four arguments are
                // required.
                return Variant(o.ShowRefControl(a[0].ToObject(), a[1], a.Text(2), a.Text(3),
                                                a.Text(4), a.Boolean(5)));
              },
              {Variant(""), Variant(false)})
      .Method("ShowItemTreeRefControl", 1,
              [](T& o, CallArgs& a) { return Variant(o.ShowItemTreeRefControl(a[0].ToObject())); })
      .Method("CheckRefContent", 4,
              [](T& o, CallArgs& a) {
                // Position 0 goes to the callee unconverted, and only the last text argument is
                // optional.
                return Variant(o.CheckRefContent(a[0], a.Text(1), a.Text(2), a.Text(3)));
              },
              {Variant("")})
      .Method("SetAuditInfo", 3,
              [](T& o, CallArgs& a) {
                // Positions 0 and 2 must be an audit-notice object and a voucher respectively, and
                // either raises 13 otherwise. Unlike CheckOverBudget, no position is written back.
                o.SetAuditInfo(a.Obj<clsAuditInfoPass>(0), a.Text(1), a.Obj<clsVoucher>(2));
                return Done();
              })
      .Method("GetItemRefSqlByDepartment", 5,
              [](T& o, CallArgs& a) {
                // The two Boolean positions are 0 and 2. The last text defaults to "", so four
                // arguments are required.
                return Variant(o.GetItemRefSqlByDepartment(a.Boolean(0), a.Text(1), a.Boolean(2),
                                                           a.Text(3), a.Text(4)));
              },
              {Variant("")})
      .Property("ctrlAccountID", [](T& o, CallArgs&) { return o.ctrlAccountID(); })
      .Method("GetVoucherAuditDetailByPKID", 3,
              [](T& o, CallArgs& a) {
                // The callee's result is wrapped in a Variant. The two foreign-currency members
                // that follow return their callee's value directly.
                return Variant(o.GetVoucherAuditDetailByPKID(a.Text(0), a.Text(1), a.Text(2)));
              })
      .Method("GetItemForeignCurrency", 1,
              [](T& o, CallArgs& a) { return o.GetItemForeignCurrency(a[0]); })
      .Method("GetCtrlForeignCurrencyByCode", 1,
              [](T& o, CallArgs& a) { return o.GetCtrlForeignCurrencyByCode(a.Text(0)); })
      .Register("Corvane.clsControl");
}

}  // namespace corvane

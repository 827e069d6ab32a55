// The late-bound face of fact-data records, their period values and the
// period types of budget items.

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "core/clsOption.h"
#include "documents/ItemPeriodType.h"
#include "documents/ItemPeriodTypes.h"
#include "documents/clsFactData.h"
#include "documents/clsFactDataPeriodValue.h"
#include "documents/clsFactDataPeriodValues.h"
#include "documents/clsFactDatas.h"
#include "platform/ado/Connection.h"

namespace corvane {
namespace {

void RegisterPeriodValues() {
  using V = clsFactDataPeriodValue;
  // Each row passes the same member name for the getter and the setter, and overload resolution
  // picks the const getter and the one-argument setter. The progId passed to Register also
  // installs a factory, so scripts can create a period value directly.
  MembersOf<V>()
      .Integer("Period", &V::Period, &V::Period)
      .Double("BudgetValue", &V::BudgetValue, &V::BudgetValue)
      .Double("FactValue", &V::FactValue, &V::FactValue)
      .Double("OldValue", &V::OldValue, &V::OldValue)
      .Register("Corvane.clsFactDataPeriodValue");

  using T = clsFactDataPeriodValues;
  // Count has no setter, so it is read-only. Item is a read-only property with one index; a[0] is
  // passed on unconverted, so what counts as a valid index (position or key) is left to
  // clsFactDataPeriodValues::Item.
  MembersOf<T>()
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Add", 1,
              [](T& o, CallArgs& a) {
                // The argument is handed over as a clsFactDataPeriodValue object through Obj; any
                // result of Add is dropped.
                o.Add(a.Obj<clsFactDataPeriodValue>(0));
                // An empty Variant gives the script caller no value back, as for a Sub.
                return Variant();
              })
      .Method("Remove", 1,
              [](T& o, CallArgs& a) {
                // Unlike Item, Remove always converts its argument with Integer, so it takes a
                // number, not a key.
                o.Remove(a.Integer(0));
                return Variant();
              })
      .Register("Corvane.clsFactDataPeriodValues");
}

// Registers the fact-data record. Most of its text and flag properties are read-write pairs, but
// PKID is spelled out as a general Property: the getter and the setter lambdas call the two PKID
// overloads, and the setter gets the value as text through ToString.
void RegisterFactData() {
  using T = clsFactData;
  // PeriodValues is an ObjectRef row with no writer, so scripts can read the collection object but
  // cannot assign another one to the property.
  MembersOf<T>()
      .Property(
          "PKID", [](T& o, CallArgs&) { return Variant(o.PKID()); },
          [](T& o, CallArgs& a) { o.PKID(a.Value().ToString()); })
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Integer("PeriodType", &T::PeriodType, &T::PeriodType)
      .ObjectRef<clsFactDataPeriodValues>("PeriodValues", &T::PeriodValues)
      .Boolean("IsUpdate", &T::IsUpdate, &T::IsUpdate)
      .Text("TargetCode", &T::TargetCode, &T::TargetCode)
      .Boolean("IsFinded", &T::IsFinded, &T::IsFinded)
      .Register("Corvane.clsFactData");
}

// Registers the fact-data collection. Add and RemoveAll return their results without wrapping, so
// those members of clsFactDatas already yield a Variant. Every other method with a result is
// wrapped in Variant.
void RegisterFactDatas() {
  using T = clsFactDatas;
  // Init takes four arguments and has one default, so only the last one (argument 3) may be left
  // out and then becomes "". NewItem's single argument is optional in the same way.
  MembersOf<T>()
      .Method("Init", 4,
              [](T& o, CallArgs& a) {
                // Arguments map as 0 connection, 1 option object, 2 and 3 texts. Init's result is
                // passed back to the script.
                return Variant(
                    o.Init(a.Obj<ado::Connection>(0), a.Obj<clsOption>(1), a.Text(2), a.Text(3)));
              },
              {Variant("")})
      .Method("NewItem", 1, [](T& o, CallArgs& a) { return Variant(o.NewItem(a.Text(0))); },
              {Variant("")})
      .Method("Update", 0, [](T& o, CallArgs&) { return Variant(o.Update()); })
      .Method("Add", 1, [](T& o, CallArgs& a) { return o.Add(a.Obj<clsFactData>(0)); })
      .Method("GetFactDataKey", 2,
              [](T& o, CallArgs& a) {
                // The record comes first and the text second.
                return Variant(o.GetFactDataKey(a.Obj<clsFactData>(0), a.Text(1)));
              })
      .Method("Find", 1, [](T& o, CallArgs& a) { return Variant(o.Find(a.Obj<clsFactData>(0))); })
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Exits", 1, [](T& o, CallArgs& a) { return Variant(o.Exits(a.Obj<clsFactData>(0))); })
      .Method("ShowFactBillDetail", 2,
              [](T& o, CallArgs& a) { return Variant(o.ShowFactBillDetail(a.Text(0), a.Text(1))); })
      .Method(
          "ShowFactVoucherHtml", 2,
          [](T& o, CallArgs& a) { return Variant(o.ShowFactVoucherHtml(a.Text(0), a.Text(1))); })
      .Method("RemoveAll", 0, [](T& o, CallArgs&) { return o.RemoveAll(); })
      .Method("FindControlFactDatas", 1,
              [](T& o, CallArgs& a) {
                // Any result of FindControlFactDatas is dropped, and the script gets an empty
                // Variant.
                o.FindControlFactDatas(a.Obj<clsFactData>(0));
                return Variant();
              })
      .Register("Corvane.clsFactDatas");
}

// Registers the item period type with four read-write properties (PeriodType int16_t, the rest
// text) and its collection.
void RegisterItemPeriodTypes() {
  using P = ItemPeriodType;
  MembersOf<P>()
      .Text("PKID", &P::PKID, &P::PKID)
      .Text("itemCode", &P::itemCode, &P::itemCode)
      .Text("TargetGroupCode", &P::TargetGroupCode, &P::TargetGroupCode)
      .Integer("PeriodType", &P::PeriodType, &P::PeriodType)
      .Register("Corvane.ItemPeriodType");

  using T = ItemPeriodTypes;
  // Count is read-only, and Item takes one unconverted index. Exists takes a text, not an object,
  // unlike Exits on the fact-data collection.
  MembersOf<T>()
      .Long("Count", &T::Count)
      .Method("GetPKID", 2,
              [](T& o, CallArgs& a) { return Variant(o.GetPKID(a.Text(0), a.Text(1))); })
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Exists", 1, [](T& o, CallArgs& a) { return Variant(o.Exists(a.Text(0))); })
      .Method("Init", 2,
              [](T& o, CallArgs& a) {
                // Init's second argument has a "" default, so a script may pass only the
                // connection. Any result of Init is dropped.
                o.Init(a.Obj<ado::Connection>(0), a.Text(1));
                return Variant();
              },
              {Variant("")})
      .Method("Add", 1, [](T& o, CallArgs& a) { return Variant(o.Add(a.Obj<ItemPeriodType>(0))); })
      .Register("Corvane.ItemPeriodTypes");
}

}  // namespace

// Registers the four member tables and factories of this file.
void RegisterFactDataMembers() {
  // Each call registers a different type under its own progId, so no table replaces another's.
  RegisterPeriodValues();
  RegisterFactData();
  RegisterFactDatas();
  RegisterItemPeriodTypes();
}

}  // namespace corvane

// The late-bound face of the reference model: budget items, controlled
// subsystems, caliber mappings, archives, money authority and rules.

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "core/clsArchive.h"
#include "core/clsArchiveType.h"
#include "core/clsArchiveTypes.h"
#include "core/clsArchives.h"
#include "core/clsBGAuth.h"
#include "core/clsBGItem.h"
#include "core/clsBGItems.h"
#include "core/clsCaliberCodeCont.h"
#include "core/clsCaliberCodeConts.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/clsMoneyAuth.h"
#include "core/clsMoneyAuths.h"
#include "core/clsParameter.h"
#include "core/clsParameters.h"
#include "core/clsRule.h"
#include "core/clsRuleRelation.h"
#include "core/clsRuleRelationDetail.h"
#include "core/clsRuleRelationDetails.h"
#include "core/clsRuleRelations.h"
#include "core/clsRules.h"
#include "documents/clsGLFactData.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "platform/ado/Connection.h"

namespace corvane {
namespace {

using Cnn = ado::Connection;

// Publishes clsCaliberKeyCont under "Corvane.clsCaliberKeyCont". CtrlKey and BudgetKey get both
// accessors, so they are read-write. CaliberCodeConts is given to ObjectRef with only a getter, so
// a late-bound caller can reach the nested code collection but cannot replace it.
void RegisterCaliberKeyCont() {
  using T = clsCaliberKeyCont;
  MembersOf<T>()
      .Text("CtrlKey", &T::CtrlKey, &T::CtrlKey)
      .Text("BudgetKey", &T::BudgetKey, &T::BudgetKey)
      .ObjectRef<clsCaliberCodeConts>("CaliberCodeConts", &T::CaliberCodeConts)
      .Register("Corvane.clsCaliberKeyCont");
}

// Does the same one level down: each code mapping exposes only its CtrlCode and BudgetCode as
// read-write text. Looking up one code by the other is left to the collection registered in
// RegisterCaliberConts, through GetBudgetCodeByCtrlCode.
void RegisterCaliberCodeCont() {
  using T = clsCaliberCodeCont;
  MembersOf<T>()
      .Text("CtrlCode", &T::CtrlCode, &T::CtrlCode)
      .Text("BudgetCode", &T::BudgetCode, &T::BudgetCode)
      .Register("Corvane.clsCaliberCodeCont");
}

// Registers the budget item as three read-write text members. The late-bound name "itemCode" keeps
// its lowercase first letter, and late-bound callers must spell it exactly as the string given
// here.
void RegisterBGItem() {
  using T = clsBGItem;
  MembersOf<T>()
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Text("ItemName", &T::ItemName, &T::ItemName)
      .Text("ForeignCurrency", &T::ForeignCurrency, &T::ForeignCurrency)
      .Register("Corvane.clsBGItem");
}

// Registers the controlled subsystem. IsStart goes through Boolean and Style through Integer, so
// each crosses the late-bound boundary in that type rather than as text.
void RegisterCtrlObject() {
  using T = clsCtrlObject;
  MembersOf<T>()
      .Text("SysID", &T::SysID, &T::SysID)
      .Text("SysName", &T::SysName, &T::SysName)
      .Boolean("IsStart", &T::IsStart, &T::IsStart)
      .Integer("Style", &T::Style, &T::Style)
      .Register("Corvane.clsCtrlObject");
}

// Registers the per-item money authority. The amount is registered with Double, so a fractional
// value is carried as a double and not as text.
void RegisterMoneyAuth() {
  using T = clsMoneyAuth;
  MembersOf<T>()
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Double("Money", &T::Money, &T::Money)
      .Register("Corvane.clsMoneyAuth");
}

// Registers the archive entry with code, name and class code as read-write text.
void RegisterArchive() {
  using T = clsArchive;
  MembersOf<T>()
      .Text("Code", &T::Code, &T::Code)
      .Text("Name", &T::Name, &T::Name)
      .Text("ClassCode", &T::ClassCode, &T::ClassCode)
      .Register("Corvane.clsArchive");
}

// Archives is the only member in this file registered through Property with both a getter and a
// setter lambda. The setter turns the incoming value into a clsArchives with ToObjectOf before
// passing it to the type's Archives overload. Every ObjectRef in this file passes only a getter,
// so this is the one nested collection here that a late-bound caller can assign.
void RegisterArchiveType() {
  using T = clsArchiveType;
  MembersOf<T>()
      .Boolean("IsSortArchive", &T::IsSortArchive, &T::IsSortArchive)
      .Text("ArcKey", &T::ArcKey, &T::ArcKey)
      .Text("ArcName", &T::ArcName, &T::ArcName)
      .Text("CodeField", &T::CodeField, &T::CodeField)
      .Text("NameField", &T::NameField, &T::NameField)
      .Text("ClassField", &T::ClassField, &T::ClassField)
      .Property(
          "Archives", [](T& o, CallArgs&) { return Variant(o.Archives()); },
          [](T& o, CallArgs& a) { o.Archives(a.Value().ToObjectOf<clsArchives>()); })
      .Text("TableName", &T::TableName, &T::TableName)
      .Register("Corvane.clsArchiveType");
}

// The rule carries three parallel sets, numbered 1 to 3: caliber keys, key names, value codes and
// value-code names. Parameters and RuleRelations are getter-only references to the nested
// collections, which RegisterRuleCollections publishes.
void RegisterRule() {
  using T = clsRule;
  MembersOf<T>()
      .ObjectRef<clsParameters>("Parameters", &T::Parameters)
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Text("TargetGroupCode", &T::TargetGroupCode, &T::TargetGroupCode)
      .Integer("AverageFunction", &T::AverageFunction, &T::AverageFunction)
      .ObjectRef<clsRuleRelations>("RuleRelations", &T::RuleRelations)
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("CaliberKey1Name", &T::CaliberKey1Name, &T::CaliberKey1Name)
      .Text("CaliberKey2Name", &T::CaliberKey2Name, &T::CaliberKey2Name)
      .Text("CaliberKey3Name", &T::CaliberKey3Name, &T::CaliberKey3Name)
      .Boolean("Started", &T::Started, &T::Started)
      .Text("ItemName", &T::ItemName, &T::ItemName)
      .Text("CaliberValueCode1", &T::CaliberValueCode1, &T::CaliberValueCode1)
      .Text("CaliberValueCode2", &T::CaliberValueCode2, &T::CaliberValueCode2)
      .Text("CaliberValueCode3", &T::CaliberValueCode3, &T::CaliberValueCode3)
      .Text("CaliberValueCode1Name", &T::CaliberValueCode1Name, &T::CaliberValueCode1Name)
      .Text("CaliberValueCode2Name", &T::CaliberValueCode2Name, &T::CaliberValueCode2Name)
      .Text("CaliberValueCode3Name", &T::CaliberValueCode3Name, &T::CaliberValueCode3Name)
      .Text("RuleName", &T::RuleName, &T::RuleName)
      .Register("Corvane.clsRule");
}

// Mixes five Integer members, one Double (CtrlPoint) and text. This registration passes the
// numeric codes through as they are, with no range check.
void RegisterParameter() {
  using T = clsParameter;
  MembersOf<T>()
      .Integer("SequenceNum", &T::SequenceNum, &T::SequenceNum)
      .Text("TargetCode", &T::TargetCode, &T::TargetCode)
      .Integer("Period", &T::Period, &T::Period)
      .Integer("CtrlType", &T::CtrlType, &T::CtrlType)
      .Text("CtrlSign", &T::CtrlSign, &T::CtrlSign)
      .Double("CtrlPoint", &T::CtrlPoint, &T::CtrlPoint)
      .Integer("CtrlMode", &T::CtrlMode, &T::CtrlMode)
      .Text("CtrlCaliberGroupCode", &T::CtrlCaliberGroupCode, &T::CtrlCaliberGroupCode)
      .Text("OverMessage", &T::OverMessage, &T::OverMessage)
      .Text("OverColor", &T::OverColor, &T::OverColor)
      .Integer("CtrlBase", &T::CtrlBase, &T::CtrlBase)
      .Text("Note", &T::Note, &T::Note)
      .Text("TargetName", &T::TargetName, &T::TargetName)
      .Register("Corvane.clsParameter");
}

// Keeps money and quantity apart as two Double pairs: BeginMoney/NewBeginMoney and
// BeginNumber/NewBeginNumber. The details hang off RuleRelationDetails, a getter-only reference.
void RegisterRuleRelation() {
  using T = clsRuleRelation;
  MembersOf<T>()
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Text("TargetGroup", &T::TargetGroup, &T::TargetGroup)
      .Text("subjectCode", &T::subjectCode, &T::subjectCode)
      .Integer("Direction", &T::Direction, &T::Direction)
      .Text("CalcOperator", &T::CalcOperator, &T::CalcOperator)
      .Integer("CtrlDataType", &T::CtrlDataType, &T::CtrlDataType)
      .Double("BeginMoney", &T::BeginMoney, &T::BeginMoney)
      .Double("NewBeginMoney", &T::NewBeginMoney, &T::NewBeginMoney)
      .Double("BeginNumber", &T::BeginNumber, &T::BeginNumber)
      .Double("NewBeginNumber", &T::NewBeginNumber, &T::NewBeginNumber)
      .Boolean("IsUpdate", &T::IsUpdate, &T::IsUpdate)
      .Boolean("HasGetNewQC", &T::HasGetNewQC, &T::HasGetNewQC)
      .ObjectRef<clsRuleRelationDetails>("RuleRelationDetails", &T::RuleRelationDetails)
      .Register("Corvane.clsRuleRelation");
}

// Repeats the caliber, target and flag members of clsRuleRelation. The difference is a single
// BeginValue/NewBeginValue pair in place of the separate money and number pairs.
void RegisterRuleRelationDetail() {
  using T = clsRuleRelationDetail;
  // Key is a getter-only Property that calls Key() on every read. Because no setter is given,
  // late-bound callers can read it but not assign it.
  MembersOf<T>()
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Text("TargetGroup", &T::TargetGroup, &T::TargetGroup)
      .Text("subjectCode", &T::subjectCode, &T::subjectCode)
      .Integer("Direction", &T::Direction, &T::Direction)
      .Text("CalcOperator", &T::CalcOperator, &T::CalcOperator)
      .Integer("CtrlDataType", &T::CtrlDataType, &T::CtrlDataType)
      .Double("BeginValue", &T::BeginValue, &T::BeginValue)
      .Double("NewBeginValue", &T::NewBeginValue, &T::NewBeginValue)
      .Boolean("IsUpdate", &T::IsUpdate, &T::IsUpdate)
      .Boolean("HasGetNewQC", &T::HasGetNewQC, &T::HasGetNewQC)
      .Property("Key", [](T& o, CallArgs&) { return Variant(o.Key()); })
      .Register("Corvane.clsRuleRelationDetail");
}

// Registers the budget authority: item, three caliber keys and codes, the IsQueryAuth and
// IsInputAuth flags, the subsystem id and CaliberCDefineXml. All members are read-write.
void RegisterBGAuth() {
  using T = clsBGAuth;
  MembersOf<T>()
      .Text("itemCode", &T::itemCode, &T::itemCode)
      .Text("ItemName", &T::ItemName, &T::ItemName)
      .Text("CaliberKey1", &T::CaliberKey1, &T::CaliberKey1)
      .Text("CaliberKey2", &T::CaliberKey2, &T::CaliberKey2)
      .Text("CaliberKey3", &T::CaliberKey3, &T::CaliberKey3)
      .Text("caliberCode1", &T::caliberCode1, &T::caliberCode1)
      .Text("caliberCode2", &T::caliberCode2, &T::caliberCode2)
      .Text("caliberCode3", &T::caliberCode3, &T::caliberCode3)
      .Boolean("IsQueryAuth", &T::IsQueryAuth, &T::IsQueryAuth)
      .Boolean("IsInputAuth", &T::IsInputAuth, &T::IsInputAuth)
      .Text("SysID", &T::SysID, &T::SysID)
      .Text("CaliberCDefineXml", &T::CaliberCDefineXml, &T::CaliberCDefineXml)
      .Register("Corvane.clsBGAuth");
}

void RegisterCaliberConts() {
  using K = clsCaliberKeyConts;
  // Init takes the connection, fetched with Obj<Cnn>, plus two texts, and its trailing list
  // supplies one default value. Item hands the raw argument a[0] to the collection, whereas Exists
  // converts its argument with a.Text(0), so the collection decides how an Item argument is read.
  // Item's nullptr setter with argument count 1 makes it a read-only indexed property.
  MembersOf<K>()
      .Method(
          "Init", 3,
          [](K& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2))); },
          {Variant("")})
      .Long("Count", &K::Count)
      .Method("Exists", 1, [](K& o, CallArgs& a) { return o.Exists(a.Text(0)); })
      .Property(
          "Item", [](K& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsCaliberKeyConts");

  using C = clsCaliberCodeConts;
  // The code collection follows the same Init/Exists/Count/Item shape. InitArchives takes a
  // clsArchiveTypes object, so an archive-type collection built through RegisterArchiveCollections
  // is the expected argument.
  MembersOf<C>()
      .Method("Init", 4,
              [](C& o, CallArgs& a) {
                // Takes the connection plus three texts, one more than the key collection's Init.
                return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2), a.Text(3)));
              },
              {Variant("")})
      .Method("Exists", 1, [](C& o, CallArgs& a) { return o.Exists(a.Text(0)); })
      .Long("Count", &C::Count)
      .Method("InitArchives", 1,
              [](C& o, CallArgs& a) { return o.InitArchives(a.Obj<clsArchiveTypes>(0)); })
      .Method("GetBudgetCodeByCtrlCode", 1,
              [](C& o, CallArgs& a) { return Variant(o.GetBudgetCodeByCtrlCode(a.Text(0))); })
      .Property(
          "Item", [](C& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsCaliberCodeConts");
}

// Budget items, subsystems and money authorities share one shape. Unlike the caliber collections,
// they name their lookup IsExists rather than Exists, and late-bound callers must use that
// spelling.
void RegisterItemsAndSubsystems() {
  using B = clsBGItems;
  // The budget-item Init takes the connection and one text, with one default value.
  MembersOf<B>()
      .Method("Init", 2,
              [](B& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1))); },
              {Variant("")})
      .Method("IsExists", 1, [](B& o, CallArgs& a) { return Variant(o.IsExists(a.Text(0))); })
      .Long("Count", &B::Count)
      .Property(
          "Item", [](B& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsBGItems");

  using S = clsCtrlObjects;
  // The subsystem collection adds two members: GetXml, whose single argument is converted with
  // a.Boolean(0), and Update, which takes no arguments.
  MembersOf<S>()
      .Method(
          "Init", 3,
          [](S& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2))); },
          {Variant("")})
      .Method("IsExists", 1, [](S& o, CallArgs& a) { return Variant(o.IsExists(a.Text(0))); })
      .Long("Count", &S::Count)
      .Property(
          "Item", [](S& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("GetXml", 1, [](S& o, CallArgs& a) { return Variant(o.GetXml(a.Boolean(0))); })
      .Method("Update", 0, [](S& o, CallArgs&) { return Variant(o.Update()); })
      .Register("Corvane.clsCtrlObjects");

  using M = clsMoneyAuths;
  // Money authorities match budget items except that Init takes three arguments instead of two.
  MembersOf<M>()
      .Method(
          "Init", 3,
          [](M& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2))); },
          {Variant("")})
      .Method("IsExists", 1, [](M& o, CallArgs& a) { return Variant(o.IsExists(a.Text(0))); })
      .Long("Count", &M::Count)
      .Property(
          "Item", [](M& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsMoneyAuths");
}

void RegisterArchiveCollections() {
  using A = clsArchives;
  // Registers the archive collections.
  MembersOf<A>()
      .Method("Init", 2,
              [](A& o, CallArgs& a) {
                // clsArchives.Init takes a connection and a clsArchiveType object and supplies no
                // default list, unlike the Init methods above.
                return Variant(o.Init(a.Obj<Cnn>(0), a.Obj<clsArchiveType>(1)));
              })
      .Long("Count", &A::Count)
      .Property(
          "Item", [](A& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsArchives");

  using T = clsArchiveTypes;
  // clsArchiveTypes.Init takes only the connection.
  MembersOf<T>()
      .Method("Init", 1, [](T& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0))); })
      .Long("Count", &T::Count)
      .Property(
          "Item", [](T& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsArchiveTypes");
}

void RegisterRuleCollections() {
  using R = clsRules;
  // clsRules offers lookups by code, by document line and by whole document, XML for all rules or
  // for one item code, SetClsRules from text, and RemoveAll. Several of these lambdas return the
  // method's result directly without wrapping it in Variant.
  MembersOf<R>()
      .Method(
          "Init", 3,
          [](R& o, CallArgs& a) { return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2))); },
          {Variant("")})
      .Method("GetItemCodeByCode", 1,
              [](R& o, CallArgs& a) { return Variant(o.GetItemCodeByCode(a.Text(0))); })
      .Method("GetItemByVoucherChild", 1,
              [](R& o, CallArgs& a) {
                // Takes a clsVoucherChild object, the document-line type that
                // RegisterDocumentMembers publishes.
                return Variant(o.GetItemByVoucherChild(a.Obj<clsVoucherChild>(0)));
              })
      .Long("Count", &R::Count)
      .Method("GetXml", 0, [](R& o, CallArgs&) { return Variant(o.GetXml()); })
      .Method("GetXmlByItemCode", 1,
              [](R& o, CallArgs& a) { return Variant(o.GetXmlByItemCode(a.Text(0))); })
      .Property(
          "Item", [](R& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("SetClsRules", 1, [](R& o, CallArgs& a) { return o.SetClsRules(a.Text(0)); })
      .Method("GetItemsByVoucher", 1,
              [](R& o, CallArgs& a) { return o.GetItemsByVoucher(a.Obj<clsVoucher>(0)); })
      .Method("GetItems", 2, [](R& o, CallArgs& a) { return o.GetItems(a.Text(0), a.Text(1)); })
      .Method("RemoveAll", 0, [](R& o, CallArgs&) { return o.RemoveAll(); })
      .Register("Corvane.clsRules");

  using P = clsParameters;
  // Registers the parameter collection. Its Init takes the connection plus three texts, with one
  // default value.
  MembersOf<P>()
      .Method("Init", 4,
              [](P& o, CallArgs& a) {
                return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2), a.Text(3)));
              },
              {Variant("")})
      .Long("Count", &P::Count)
      .Property(
          "Item", [](P& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Register("Corvane.clsParameters");

  using L = clsRuleRelations;
  // Registers the rule-relation collection. Update takes no arguments and returns its result
  // wrapped in Variant.
  MembersOf<L>()
      .Method("Init", 5,
              [](L& o, CallArgs& a) {
                // Takes the connection plus four texts, the widest Init signature in this file,
                // shared with the detail collection.
                return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4)));
              },
              {Variant("")})
      .Long("Count", &L::Count)
      .Property(
          "Item", [](L& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Update", 0, [](L& o, CallArgs&) { return Variant(o.Update()); })
      .Register("Corvane.clsRuleRelations");

  using D = clsRuleRelationDetails;
  // Registers the detail collection. Add takes a clsRuleRelationDetail object, so callers build a
  // detail through its own registration before adding it.
  MembersOf<D>()
      .Method("Init", 5,
              [](D& o, CallArgs& a) {
                return Variant(o.Init(a.Obj<Cnn>(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4)));
              },
              {Variant("")})
      .Long("Count", &D::Count)
      .Property(
          "Item", [](D& o, CallArgs& a) { return Variant(o.Item(a[0])); }, nullptr, 1)
      .Method("Add", 1, [](D& o, CallArgs& a) { return o.Add(a.Obj<clsRuleRelationDetail>(0)); })
      .Method("Update", 0, [](D& o, CallArgs&) { return Variant(o.Update()); })
      .Register("Corvane.clsRuleRelationDetails");
}

// The ledger fact-data object has no connection argument: Init takes one text. GetGLQCData and
// GetQCFormula each take a document line, and GetServer takes text.
void RegisterGLFactData() {
  using G = clsGLFactData;
  MembersOf<G>()
      .Method("Init", 1, [](G& o, CallArgs& a) { return o.Init(a.Text(0)); })
      .Method("GetGLQCData", 1,
              [](G& o, CallArgs& a) { return Variant(o.GetGLQCData(a.Obj<clsVoucherChild>(0))); })
      .Method("GetQCFormula", 1,
              [](G& o, CallArgs& a) { return Variant(o.GetQCFormula(a.Obj<clsVoucherChild>(0))); })
      .Method("GetServer", 1, [](G& o, CallArgs& a) { return Variant(o.GetServer(a.Text(0))); })
      .Register("Corvane.clsGLFactData");
}

}  // namespace

// Calls each registration in this file once, grouping each element type with its collection.
// clsRule names clsParameters and clsRuleRelations through ObjectRef before
// RegisterRuleCollections registers those two types.
void RegisterCoreMembers() {
  RegisterBGItem();
  RegisterCtrlObject();
  // Registers clsBGItems, clsCtrlObjects and clsMoneyAuths together. clsMoneyAuth, the element
  // type, is registered later by RegisterMoneyAuth.
  RegisterItemsAndSubsystems();
  RegisterCaliberKeyCont();
  RegisterCaliberCodeCont();
  // Registers clsCaliberKeyConts and clsCaliberCodeConts after their element types.
  RegisterCaliberConts();
  RegisterArchive();
  RegisterArchiveType();
  RegisterArchiveCollections();
  RegisterMoneyAuth();
  RegisterRule();
  RegisterParameter();
  RegisterRuleRelation();
  RegisterRuleRelationDetail();
  // Registers clsRules, clsParameters, clsRuleRelations and clsRuleRelationDetails.
  RegisterRuleCollections();
  RegisterBGAuth();
  RegisterGLFactData();
}

}  // namespace corvane

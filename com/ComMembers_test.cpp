/*
 * Tests the member-table dispatch, first on the test-only Probe class and then on every registered
 * class. Probe's table has an optional-argument method, a by-reference method, a by-value method,
 * a read-write property and a read-only property. The later tests walk every prog id in
 * ComProgIds: they check case-insensitive lookup and the argument-count errors of each member, and
 * that each class can be created. A final test builds a voucher with one line and reads it back
 * purely by member name.
 */
#include "com/ComMembers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace corvane {
namespace {

// Gives the platform error number the call raises, or 0 when it raises none. Exceptions of other
// types pass through.
int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

// A class of this test only, so the table machinery is seen apart from the
// business classes.
class Probe : public Object {
 public:
  std::string text;
  int16_t number = 0;
};

void RegisterProbe() {
  // Several tests call this, and the static flag makes only the first call register the table.
  static bool registered = false;
  if (registered) return;
  registered = true;
  // Register is called with no prog id, so Probe gets a member table but no prog id. That is why
  // the final table count expects one table more than the prog ids reached.
  MembersOf<Probe>()
      .Method("Join", 3,
              [](Probe& o, CallArgs& a) {
                // With the defaults "-" and "!", Join("a") yields "a-!" and Join("a","b") yields
                // "ab!".
                o.text = a.Text(0) + a.Text(1) + a.Text(2);
                return Variant(o.text);
              },
              {Variant("-"), Variant("!")})
      .Method("Twice", 1,
              [](Probe&, CallArgs& a) {
                // Integer turns "21" into 21. The doubled 42 is written to the call's own copy,
                // and Invoke returns it to the caller because position 0 is listed in byRef.
                a.Ref(0) = Variant(static_cast<int16_t>(a.Integer(0) * 2));
                return Variant();
              },
              {}, {0})
      .Method("Untouched", 1,
              [](Probe&, CallArgs& a) {
                // Untouched lists no byRef positions, so this write stays in the call's copy and
                // the caller still sees "kept".
                a.Ref(0) = Variant("changed");
                return Variant();
              })
      .Property(
          "Number", [](Probe& o, CallArgs&) { return Variant(o.number); },
          [](Probe& o, CallArgs& a) { o.number = a.Value().ToInteger(); })
      .Property("Text", [](Probe& o, CallArgs&) { return Variant(o.text); })
      .Register();
}

TEST(ComMembersTest, NamesResolveOnceWithoutRegardToCaseAndCallsGoByIdOrName) {
  RegisterProbe();
  Probe probe;
  const int32_t id = probe.GetIdOfName("Join");
  // The lookup ignores case, so "jOIN" resolves to the same id as "Join".
  EXPECT_EQ(probe.GetIdOfName("jOIN"), id);
  std::vector<Variant> args{Variant("a"), Variant("b"), Variant("c")};
  EXPECT_EQ(probe.InvokeById(id, args).ToString(), "abc");
  // Omitted optional arguments take their defaults.
  std::vector<Variant> one{Variant("a")};
  EXPECT_EQ(probe.Invoke("JOIN", one).ToString(), "a-!");
  std::vector<Variant> two{Variant("a"), Variant("b")};
  EXPECT_EQ(probe.InvokeById(id, two).ToString(), "ab!");
  // Defaults go into the call's own vector, so the caller's vector keeps its two entries.
  EXPECT_EQ(two.size(), 2u);
}

TEST(ComMembersTest, ByReferenceArgumentsAloneGoBackToTheCaller) {
  RegisterProbe();
  Probe probe;
  std::vector<Variant> args{Variant("21")};
  probe.Invoke("Twice", args);
  EXPECT_EQ(args[0], Variant(int16_t{42}));
  std::vector<Variant> byValue{Variant("kept")};
  probe.Invoke("Untouched", byValue);
  EXPECT_EQ(byValue[0], Variant("kept"));
}

TEST(ComMembersTest, PropertyReadAndWrite) {
  RegisterProbe();
  Probe probe;
  std::vector<Variant> put{Variant("7")};
  // The write lambda converts the string "7" to the integer 7.
  probe.Invoke("Number", put, CallKind::PropertyPut);
  std::vector<Variant> none;
  EXPECT_EQ(probe.Invoke("number", none, CallKind::PropertyGet), Variant(int16_t{7}));
  EXPECT_EQ(probe.number, 7);
}

TEST(ComMembersTest, ErrorsAreThePlatformsNumbers) {
  RegisterProbe();
  Probe probe;
  struct Case {
    std::string name;
    std::vector<Variant> args;
    CallKind kind;
    int32_t error;
  };
  // In order, these cases cover: an unknown name; Join with fewer than its one required argument;
  // Join with more than its three; a write to the read-only Text; a Number write with no value; a
  // Number write with an index although it takes none; and two values that fail conversion.
  const std::vector<Case> cases{
      {"NoSuchMember", {}, CallKind::Method, errnum::kNotSupported},
      {"Join", {}, CallKind::Method, errnum::kWrongArgCount},
      {"Join",
       {Variant("a"), Variant("b"), Variant("c"), Variant("d")},
       CallKind::Method,
       errnum::kWrongArgCount},
      {"Text", {Variant("x")}, CallKind::PropertyPut, errnum::kWrongArgCount},
      {"Number", {}, CallKind::PropertyPut, errnum::kWrongArgCount},
      {"Number", {Variant("x"), Variant("1")}, CallKind::PropertyPut, errnum::kWrongArgCount},
      {"Number", {Variant("not a number")}, CallKind::PropertyPut, errnum::kTypeMismatch},
      {"Twice", {Variant("abc")}, CallKind::Method, errnum::kTypeMismatch},
  };
  for (const Case& c : cases) {
    std::vector<Variant> args = c.args;
    EXPECT_EQ(ErrorOf([&] { probe.Invoke(c.name, args, c.kind); }), c.error) << c.name;
  }
  std::vector<Variant> none;
  EXPECT_EQ(ErrorOf([&] { probe.GetIdOfName("NoSuchMember"); }), errnum::kNotSupported);
  // An id past the end of the table raises the same kNotSupported as an unknown name.
  EXPECT_EQ(ErrorOf([&] { probe.InvokeById(999, none); }), errnum::kNotSupported);
}

// Every member of every registered table, reached through a new object of
// its class made by prog id.
TEST(ComMembersTest, EveryMemberOfEveryClassIsReachableLateBound) {
  ASSERT_FALSE(ComProgIds().empty());
  size_t tablesReached = 0;
  for (const std::string& progId : ComProgIds()) {
    SCOPED_TRACE(progId);
    ObjectPtr object = CreateObject(progId);
    ASSERT_TRUE(object);
    const Object& instance = *object;
    // The table is looked up by the object's dynamic type and must be a ComMembers, so that its
    // rows can be inspected.
    auto table = std::dynamic_pointer_cast<const ComMembers>(FindMemberTable(typeid(instance)));
    ASSERT_TRUE(table);
    ++tablesReached;
    for (const std::string& name : table->Names()) {
      SCOPED_TRACE(name);
      const int32_t id = object->GetIdOfName(name);
      EXPECT_EQ(object->GetIdOfName(text::UCase(name)), id);
      const MemberRow& row = table->Row(id);
      EXPECT_EQ(row.name, name);
      if (row.get) {
        // argc + 1 arguments exceed argc, whatever the defaults, so every member with a read or
        // method must refuse them.
        std::vector<Variant> tooMany(row.argc + 1, Variant("1"));
        EXPECT_EQ(ErrorOf([&] { object->InvokeById(id, tooMany); }), errnum::kWrongArgCount);
        // A shorter call is tested only when at least one argument is required. With argc 3 and
        // one default, it sends one argument where two are required.
        if (row.argc > row.defaults.size()) {
          std::vector<Variant> tooFew(row.argc - row.defaults.size() - 1, Variant("1"));
          EXPECT_EQ(ErrorOf([&] { object->InvokeById(id, tooFew); }), errnum::kWrongArgCount);
        }
      }
      // For a row with a write, argc + 2 values are argc + 1 indices plus the value, one index too
      // many. For a row without a write, the missing put raises first. Either way the error is
      // kWrongArgCount.
      std::vector<Variant> put(row.argc + (row.put ? 2 : 1), Variant("1"));
      EXPECT_EQ(ErrorOf([&] { object->InvokeById(id, put, CallKind::PropertyPut); }),
                errnum::kWrongArgCount);
    }
  }
  // One table per prog id (the probe of this file is the one table without).
  RegisterProbe();
  // Probe's table is counted in MemberTables but has no prog id, hence the extra one.
  EXPECT_EQ(MemberTables().size(), tablesReached + 1);
}

TEST(ComMembersTest, EveryClassIsCreatableByItsProgId) {
  for (const std::string& progId : ComProgIds()) {
    // rfind from position 0 checks that each prog id starts with "Corvane.".
    EXPECT_EQ(progId.rfind("Corvane.", 0), 0u) << progId;
    EXPECT_TRUE(Registry::Instance().IsRegistered(progId)) << progId;
  }
  for (const char* progId : {"Corvane.clsControl", "Corvane.clsVoucher", "Corvane.clsVouchers",
                             "Corvane.clsAuditInfoPass", "Corvane.clsOptions"}) {
    EXPECT_TRUE(CreateObject(progId)) << progId;
  }
}

TEST(ComMembersTest, ADocumentIsBuiltAndReadByName) {
  ObjectPtr voucher = CreateObject("Corvane.clsVoucher");
  ObjectPtr line = CreateObject("Corvane.clsVoucherChild");
  std::vector<Variant> none;
  std::vector<Variant> args{Variant("gl")};
  voucher->Invoke("ControlObject", args, CallKind::PropertyPut);
  // Reading back "GL" after writing "gl" shows that the voucher's ControlObject write upper-cases
  // its value.
  EXPECT_EQ(voucher->Invoke("controlobject", none, CallKind::PropertyGet), Variant("GL"));

  args = {Variant("R1")};
  line->Invoke("RowID", args, CallKind::PropertyPut);
  args = {Variant(12.5)};
  line->Invoke("FactValue", args, CallKind::PropertyPut);
  args = {Variant(line)};
  ObjectPtr lines = voucher->Invoke("VoucherChilds", none, CallKind::PropertyGet).ToObject();
  EXPECT_EQ(lines->Invoke("Add", args), Variant(true));
  args = {Variant("R1")};
  // Item looks a line up by its RowID and returns the very object that was added.
  EXPECT_EQ(lines->Invoke("Item", args, CallKind::PropertyGet), Variant(line));
  EXPECT_NE(voucher->Invoke("GetXml", none).ToString().find("<FactValue>12.5</FactValue>"),
            std::string::npos);

  // An object of another class where a line is wanted cannot convert.
  args = {Variant(voucher)};
  // Obj conversion of a voucher where a voucher line is wanted raises kTypeMismatch before Add
  // runs.
  EXPECT_EQ(ErrorOf([&] { lines->Invoke("Add", args); }), errnum::kTypeMismatch);
}

}  // namespace
}  // namespace corvane

// A budget check driven only through the late-bound face, as a caller in
// another language drives it: objects made by prog id, members called by
// name or by an id resolved once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CheckFixture;
using test::FactTarget;

Variant Get(Object& object, const std::string& name, std::vector<Variant> args = {}) {
  return object.Invoke(name, args, CallKind::PropertyGet);
}

void Put(Object& object, const std::string& name, const Variant& value) {
  std::vector<Variant> args{value};
  object.Invoke(name, args, CallKind::PropertyPut);
}

TEST(ComCheckTest, ACheckRunsThroughTheLateBoundFace) {
  CheckFixture f;
  f.ControlSubsystem("NE");
  f.AddItem("6601", "Travel");
  f.AddTargetGroup("001", 1, "Money");
  const std::string rule = f.AddRule({.itemCode = "6601", .name = "Travel cap"});
  f.AddParameter(rule,
                 {.targetCode = FactTarget(2, 1), .ctrlType = 2, .ctrlPoint = 100, .ctrlMode = 0});
  f.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}});

  ObjectPtr control = CreateObject("Corvane.clsControl");
  std::vector<Variant> args{Variant(f.AccountConnection())};
  ASSERT_EQ(control->Invoke("init", args), Variant(true));

  ObjectPtr voucher = CreateObject("Corvane.clsVoucher");
  Put(*voucher, "ControlObject", Variant("NE"));
  Put(*voucher, "PKID", Variant("V1"));
  Put(*voucher, "VoucherCode", Variant("V1"));
  Put(*voucher, "VoucherDate", Variant("2026-01-15"));
  ObjectPtr line = CreateObject("Corvane.clsVoucherChild");
  Put(*line, "RowID", Variant("1"));
  Put(*line, "itemCode", Variant("6601"));
  Put(*line, "FactValue", Variant("150"));
  ObjectPtr lines = Get(*voucher, "VoucherChilds").ToObject();
  args = {Variant(line)};
  lines->Invoke("Add", args);

  const int32_t check = control->GetIdOfName("CheckOverBudget");
  args = {Variant(voucher)};
  Variant result = control->InvokeById(check, args);
  EXPECT_EQ(result, Variant(voucher));
  // The document passed by reference comes back to the caller's variant.
  EXPECT_EQ(args[0], Variant(voucher));
  EXPECT_EQ(Get(*voucher, "ControlResult"), Variant(int16_t{0}));
  EXPECT_EQ(Get(*line, "IsOver"), Variant(true));

  // Too many arguments never reach the check.
  args = {Variant(voucher), Variant(voucher)};
  try {
    control->InvokeById(check, args);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kWrongArgCount);
  }
}

// Both end in the verdict blocked: a line over its cap, and a document of a
// subsystem the budget does not know, which cannot be checked at all. Only
// CheckFailed, read-only, tells them apart.
TEST(ComCheckTest, CheckFailedTellsBlockedFromCouldNotCheck) {
  CheckFixture f;
  f.ControlSubsystem("NE");
  f.AddItem("6601", "Travel");
  f.AddTargetGroup("001", 1, "Money");
  const std::string rule = f.AddRule({.itemCode = "6601", .name = "Travel cap"});
  f.AddParameter(rule,
                 {.targetCode = FactTarget(2, 1), .ctrlType = 2, .ctrlPoint = 100, .ctrlMode = 0});
  f.AddFactFamily({.itemCode = "6601", .actual = {10}, .budget = {100}});
  ObjectPtr control = CreateObject("Corvane.clsControl");
  std::vector<Variant> args{Variant(f.AccountConnection())};
  ASSERT_EQ(control->Invoke("Init", args), Variant(true));

  struct Case {
    const char* subsystem;
    bool failed;
  };
  for (const Case& c : {Case{"NE", false}, Case{"XX", true}}) {
    SCOPED_TRACE(c.subsystem);
    ObjectPtr voucher = CreateObject("Corvane.clsVoucher");
    Put(*voucher, "ControlObject", Variant(c.subsystem));
    Put(*voucher, "PKID", Variant("V1"));
    Put(*voucher, "VoucherDate", Variant("2026-01-15"));
    ObjectPtr line = CreateObject("Corvane.clsVoucherChild");
    Put(*line, "RowID", Variant("1"));
    Put(*line, "itemCode", Variant("6601"));
    Put(*line, "FactValue", Variant("150"));
    args = {Variant(line)};
    Get(*voucher, "VoucherChilds").ToObject()->Invoke("Add", args);
    EXPECT_EQ(Get(*voucher, "CheckFailed"), Variant(false)) << "before any check";

    args = {Variant(voucher)};
    control->Invoke("CheckOverBudget", args);

    EXPECT_EQ(Get(*voucher, "ControlResult"), Variant(int16_t{0}));
    EXPECT_EQ(Get(*voucher, "checkfailed"), Variant(c.failed));
    try {
      Put(*voucher, "CheckFailed", Variant(false));
      FAIL() << "written";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), errnum::kWrongArgCount);
    }
  }
}

}  // namespace
}  // namespace corvane

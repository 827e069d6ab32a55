#include "suite/SubsystemPlugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "documents/clsVouchers.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"
#include "suite/SuiteDefaults.h"
#include "tests/Drivers.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

// A document in the document XML form with one line of `item` and `amount`.
std::string DocumentXml(const std::string& pkid, const std::string& sysID, const std::string& code,
                        const std::string& item, const std::string& amount) {
  return "<Voucher><PKID>" + pkid + "</PKID><ControlObject>" + sysID +
         "</ControlObject><VoucherType>JZ</VoucherType><VoucherCode>" + code +
         "</VoucherCode><VoucherDate>2026-03-05</VoucherDate><VoucherChilds><VoucherChild>"
         "<RowID>1</RowID><ItemCode>" +
         item + "</ItemCode><FactValue>" + amount +
         "</FactValue><cdefine/></VoucherChild></VoucherChilds></Voucher>";
}

std::vector<std::string> Keys(const clsVouchers& set) {
  std::vector<std::string> keys;
  for (int32_t i = 0; i < set.Count(); ++i) keys.push_back(set.Item(Variant(i))->PKID());
  return keys;
}

// The account database holds waiting documents of GL and NE; the suite's
// defaults answer for both.
class SubsystemPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSuiteDefaults();
    AddWaiting("NE", "N2", DocumentXml("N2", "NE", "BX-2", "6602", "80"));
    AddWaiting("GL", "G2", DocumentXml("G2", "GL", "0002", "6601", "1200.5"));
    AddWaiting("GL", "G1", DocumentXml("G1", "GL", "0001", "6601", "300"));
    AddWaiting("NE", "N'1", DocumentXml("stale key", "NE", "BX-1", "6602", "45"));
    cnn_->Open(server_.AccountConnectionString());
    set_.Init(cnn_);
  }

  void AddWaiting(const std::string& sysID, const std::string& pkid, const std::string& xml) {
    server_.Exec(server_.AccountDatabase(),
                 "insert into W7_OverVoucher (cSysID, cPKID, cVoucherXml) values (" +
                     SqlText::Quote(sysID) + ", " + SqlText::Quote(pkid) + ", " +
                     SqlText::Quote(xml) + ")");
  }

  std::string Stored(const std::string& pkid, const std::string& column) const {
    return server_
        .Scalar(server_.AccountDatabase(),
                "select " + column + " from W7_OverVoucher where cPKID = " + SqlText::Quote(pkid))
        .ToString();
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  clsVouchers set_;
};

TEST_F(SubsystemPluginTest, FillListsTheSubsystemsWaitingDocumentsInKeyOrder) {
  EXPECT_TRUE(set_.Fill("GL"));
  EXPECT_EQ(Keys(set_), (std::vector<std::string>{"G1", "G2"}));
  std::shared_ptr<clsVoucher> g2 = set_.Item(Variant("G2"));
  EXPECT_EQ(g2->VoucherCode(), "0002");
  EXPECT_EQ(g2->ControlObject(), "GL");
  ASSERT_EQ(g2->VoucherChilds()->Count(), 1);
  std::shared_ptr<clsVoucherChild> line = g2->VoucherChilds()->Item(Variant(0));
  EXPECT_EQ(line->itemCode(), "6601");
  EXPECT_EQ(line->FactValue(), "1200.5");
  EXPECT_TRUE(line->IsCtrl());

  EXPECT_TRUE(set_.Fill("NE"));
  EXPECT_EQ(Keys(set_), (std::vector<std::string>{"G1", "G2", "N'1", "N2"}))
      << "the row's key is the document's PKID";
}

TEST_F(SubsystemPluginTest, GetVoucherByPKIDFindsOneDocumentOfItsSubsystem) {
  struct Case {
    std::string key;
    std::string sysID;
    std::string voucherCode;  // "" for no object
  };
  const std::vector<Case> cases = {
      {"N'1", "NE", "BX-1"}, {"N2", "NE", "BX-2"},    {"G1", "NE", ""},
      {"N2", "GL", ""},      {"' or ''='", "NE", ""},
  };
  for (const Case& c : cases) {
    std::string key = c.key;
    std::shared_ptr<clsVoucher> voucher = set_.GetVoucherByPKID(key, c.sysID);
    if (c.voucherCode.empty()) {
      EXPECT_EQ(voucher, nullptr) << c.key << " of " << c.sysID;
      continue;
    }
    ASSERT_NE(voucher, nullptr) << c.key << " of " << c.sysID;
    EXPECT_EQ(voucher->VoucherCode(), c.voucherCode);
    EXPECT_EQ(voucher->PKID(), c.key);
  }
  EXPECT_EQ(Keys(set_), (std::vector<std::string>{"N'1", "N2"}));
}

TEST_F(SubsystemPluginTest, FailuresOfThePluginReachTheSet) {
  // A document that is no XML stops the delivery.
  AddWaiting("GL", "G3", "not xml");
  Error broken = test::ErrorOf([&] { set_.Fill("GL"); });
  EXPECT_EQ(broken.number(), 1045);
  EXPECT_EQ(broken.description().find("标识为GL的产品预算控制插件创建对象失败:"), 0u)
      << broken.description();
  EXPECT_EQ(set_.Count(), 0);

  // Without a connection the plug-in cannot read its table.
  clsVouchers unset;
  Error noConnection = test::ErrorOf([&] { unset.Fill("NE"); });
  EXPECT_EQ(noConnection.number(), 1045);
  EXPECT_NE(noConnection.description().find("Object variable or With block variable not set"),
            std::string::npos)
      << noConnection.description();
}

// A decision stores the flags, the approver and the date; the amounts stay
// as the subsystem keeps them, and a decided document no longer waits.
TEST_F(SubsystemPluginTest, SetOverVoucherFlagStoresTheFlagsNotTheAmounts) {
  SubsystemPlugin plugin("GL");
  plugin.Init(cnn_);
  std::shared_ptr<clsVouchers> handed = plugin.GetOverVouchers("G2");
  std::shared_ptr<clsVoucher> decided = handed->Item(Variant("G2"));
  decided->OverFlag(2);
  decided->Auditor("Boss");
  decided->AuditTime("2026-02-28");
  std::shared_ptr<clsVoucherChild> line = decided->VoucherChilds()->Item(Variant(0));
  line->OverFlag(2);
  line->AuditOpinion("Agreed");
  line->AuditRemark("O''Brien");
  line->FactValue("-1200.5");
  std::vector<Variant> args{Variant(handed)};

  EXPECT_TRUE(plugin.Invoke("SetOverVoucherFlag", args).ToBoolean());

  EXPECT_EQ(Stored("G2", "iOverFlag"), "2");
  EXPECT_EQ(Stored("G2", "cAuditor"), "Boss");
  EXPECT_EQ(Stored("G2", "dAuditTime"), "2026-02-28");
  EXPECT_EQ(Stored("G2", "cAuditRemark"), "O'Brien");
  clsVoucher stored;
  stored.LoadXml(Stored("G2", "cVoucherXml"));
  EXPECT_EQ(stored.OverFlag(), 2);
  EXPECT_EQ(stored.Auditor(), "Boss");
  std::shared_ptr<clsVoucherChild> storedLine = stored.VoucherChilds()->Item(Variant(0));
  EXPECT_EQ(storedLine->OverFlag(), 2);
  EXPECT_EQ(storedLine->AuditOpinion(), "Agreed");
  EXPECT_EQ(storedLine->FactValue(), "1200.5");
  EXPECT_NE(Stored("G2", "cVoucherXml").find("<AuditRemark>O'Brien</AuditRemark>"),
            std::string::npos);
  EXPECT_NE(Stored("G2", "cVoucherXml").find("<ItemCode>6601</ItemCode><FactValue>1200.5<"),
            std::string::npos)
      << "the rest of the stored document is not rewritten";
  EXPECT_EQ(Keys(*plugin.GetOverVouchers()), std::vector<std::string>{"G1"});
  EXPECT_EQ(Keys(*plugin.GetOverVouchers("G2")), std::vector<std::string>{"G2"})
      << "a decided document can still be fetched to take the decision back";
}

TEST_F(SubsystemPluginTest, SetOverVoucherFlagRefusesWhatItDoesNotHold) {
  SubsystemPlugin plugin("GL");
  plugin.Init(cnn_);
  std::shared_ptr<clsVoucher> held = plugin.GetOverVouchers("G1")->Item(Variant("G1"));
  held->OverFlag(2);
  auto stranger = std::make_shared<clsVoucher>();
  stranger->PKID("G9");
  auto extraLine = std::make_shared<clsVoucherChild>();
  extraLine->RowID("7");
  auto withExtraLine = plugin.GetOverVouchers("G2")->Item(Variant("G2"));
  withExtraLine->VoucherChilds()->Add(extraLine);
  withExtraLine->OverFlag(2);
  struct Case {
    std::shared_ptr<clsVoucher> second;
    std::string text;
  };
  const std::vector<Case> cases = {
      {stranger, "the document G9 of GL is not held"},
      {withExtraLine, "the line 7 of the document G2 is not held"},
  };
  for (const Case& c : cases) {
    auto handed = std::make_shared<clsVouchers>();
    handed->Add(held);
    handed->Add(c.second);
    std::vector<Variant> args{Variant(handed)};
    EXPECT_FALSE(plugin.Invoke("SetOverVoucherFlag", args).ToBoolean());
    std::vector<Variant> none;
    EXPECT_EQ(plugin.Invoke("ShareString", none, CallKind::PropertyGet).ToString(), c.text);
    EXPECT_EQ(Stored("G1", "iOverFlag"), "1") << "nothing stored";
  }
}

// A decision (2 approved, 3 rejected) is taken only on a waiting document and
// only a decision is taken back (1); anything else is refused with the
// reason, and nothing is stored.
TEST_F(SubsystemPluginTest, SetOverVoucherFlagTakesOnlyTheStepsTheStoredStateAllows) {
  struct Case {
    int stored;
    int16_t handed;
    std::string refusal;  // "" when stored
  };
  const std::string g1 = "the document G1 of GL";
  const std::vector<Case> cases = {
      {1, 2, ""},
      {1, 3, ""},
      {2, 1, ""},
      {3, 1, ""},
      {2, 2, g1 + " is not waiting for approval (stored 2, handed 2)"},
      {2, 3, g1 + " is not waiting for approval (stored 2, handed 3)"},
      {3, 2, g1 + " is not waiting for approval (stored 3, handed 2)"},
      {0, 2, g1 + " is not waiting for approval (stored 0, handed 2)"},
      {1, 1, g1 + " has no decision to take back (stored 1, handed 1)"},
      {0, 1, g1 + " has no decision to take back (stored 0, handed 1)"},
      {1, 0, g1 + " is handed no decision (stored 1, handed 0)"},
  };
  SubsystemPlugin plugin("GL");
  plugin.Init(cnn_);
  for (const Case& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored) + ", handed " + std::to_string(c.handed));
    server_.Exec(server_.AccountDatabase(),
                 "update W7_OverVoucher set iOverFlag = " + std::to_string(c.stored) +
                     ", cAuditor = '' where cPKID = 'G1'");
    std::shared_ptr<clsVouchers> handed = plugin.GetOverVouchers("G1");
    handed->Item(Variant("G1"))->OverFlag(c.handed);
    handed->Item(Variant("G1"))->Auditor("Boss");
    std::vector<Variant> args{Variant(handed)};

    EXPECT_EQ(plugin.Invoke("SetOverVoucherFlag", args).ToBoolean(), c.refusal.empty());

    if (!c.refusal.empty()) {
      EXPECT_EQ(plugin.ShareString(), c.refusal);
    }
    EXPECT_EQ(Stored("G1", "iOverFlag"), std::to_string(c.refusal.empty() ? c.handed : c.stored));
    EXPECT_EQ(Stored("G1", "cAuditor"), c.refusal.empty() ? "Boss" : "");
  }
}

// The hold of a checked document, over each driver.
class SubsystemPluginHoldTest : public SubsystemPluginTest,
                                public ::testing::WithParamInterface<test::Driver> {
 protected:
  void SetUp() override {
    route_ = std::make_unique<test::DriverRoute>(GetParam(), server_.Folder());
    SubsystemPluginTest::SetUp();
  }

  std::unique_ptr<test::DriverRoute> route_;
};

INSTANTIATE_TEST_SUITE_P(Drivers, SubsystemPluginHoldTest, ::testing::ValuesIn(test::kDrivers),
                         test::DriverName);

// A checked document waits once held: as a new row, or over its row while that is not
// decided (checked again, it waits as it now is). A decided one keeps its decision and
// what that posted, and says so when asked before its check; a document without a key is
// never held.
TEST_P(SubsystemPluginHoldTest, HoldOverVoucherKeepsADocumentWaitingUnlessDecided) {
  struct Case {
    std::string pkid;
    int stored;           // -1: no row
    std::string refusal;  // "" when held
  };
  const std::vector<Case> cases = {
      {"N9", -1, ""},
      {"N2", 0, ""},
      {"N2", 1, ""},
      {"N2", 2, "the document N2 of NE is approved, not waiting: it is left as it stands"},
      {"N2", 3, "the document N2 of NE is rejected, not waiting: it is left as it stands"},
      {"", -1, "a document of NE without a PKID is not held"},
  };
  SubsystemPlugin plugin("NE");
  plugin.Init(cnn_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkid + " stored " + std::to_string(c.stored));
    server_.Exec(server_.AccountDatabase(), "delete from W7_OverVoucher where cPKID = 'N9'");
    server_.Exec(server_.AccountDatabase(),
                 "update W7_OverVoucher set iOverFlag = " + std::to_string(c.stored) +
                     ", cAuditor = 'Boss', cAuditRemark = 'seen' where cPKID = 'N2'");
    const std::string before = server_.Rows();
    clsVoucher checked;
    checked.LoadXml(DocumentXml(c.pkid, "NE", "BX-9", "6602", "95"));
    // Asked before the check, the stored state gives the same refusal (a missing key is the
    // hold's own).
    if (!c.pkid.empty()) {
      EXPECT_EQ(plugin.HoldRefusal(c.pkid), c.refusal);
    }

    EXPECT_EQ(plugin.HoldOverVoucher(checked), c.refusal.empty());

    if (!c.refusal.empty()) {
      EXPECT_EQ(plugin.ShareString(), c.refusal);
      EXPECT_EQ(server_.Rows(), before) << "nothing stored";
      continue;
    }
    EXPECT_EQ(Stored(c.pkid, "iOverFlag"), "1");
    EXPECT_EQ(Stored(c.pkid, "cSysID"), "NE");
    EXPECT_EQ(Stored(c.pkid, "cAuditor") + Stored(c.pkid, "cAuditRemark"), "");
    clsVoucher stored;
    stored.LoadXml(Stored(c.pkid, "cVoucherXml"));
    EXPECT_EQ(stored.OverFlag(), 1);
    EXPECT_EQ(stored.VoucherCode(), "BX-9") << "the document as now checked";
  }
}

// The hold reads and writes inside a transaction the caller has open: rolled back with it.
TEST_P(SubsystemPluginHoldTest, HoldOverVoucherIsPartOfTheCallersTransaction) {
  SubsystemPlugin plugin("NE");
  plugin.Init(cnn_);
  const std::string before = server_.Rows();
  clsVoucher checked;
  checked.LoadXml(DocumentXml("N9", "NE", "BX-9", "6602", "95"));

  cnn_->BeginTrans();
  EXPECT_TRUE(plugin.HoldOverVoucher(checked));
  cnn_->RollbackTrans();

  EXPECT_EQ(server_.Rows(), before);
}

TEST_F(SubsystemPluginTest, OtherMembersAreNotSupported) {
  SubsystemPlugin plugin("NE");
  std::vector<Variant> args{Variant("<q/>")};
  EXPECT_EQ(test::ErrorOf([&] { plugin.Invoke("GetVouchList", args); }).number(),
            errnum::kNotSupported);
}

}  // namespace
}  // namespace corvane

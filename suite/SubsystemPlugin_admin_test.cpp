#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/ado/Connection.h"
#include "suite/SubsystemPlugin.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

struct LineSpec {
  std::string code;  // accounting subject
  std::string item;
  int overFlag;
};

std::string DocumentXml(const std::string& pkid, const std::string& sysID, int overFlag,
                        const std::vector<LineSpec>& lines) {
  std::string xml = "<Voucher><PKID>" + pkid + "</PKID><ControlObject>" + sysID +
                    "</ControlObject><VoucherDate>2026-03-05</VoucherDate><OverFlag>" +
                    std::to_string(overFlag) + "</OverFlag><VoucherChilds>";
  for (size_t i = 0; i < lines.size(); ++i) {
    xml += "<VoucherChild><RowID>" + std::to_string(i + 1) + "</RowID><Code>" + lines[i].code +
           "</Code><ItemCode>" + lines[i].item + "</ItemCode><OverFlag>" +
           std::to_string(lines[i].overFlag) + "</OverFlag><cdefine/></VoucherChild>";
  }
  return xml + "</VoucherChilds></Voucher>";
}

// Documents of NE and GL in the account database's plug-in table: waiting,
// approved and rejected ones, with lines waiting or not.
class SubsystemPluginAdministrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Store("NE", "N1", 1, {{"", "6601", 1}, {"", "6602", 1}});
    Store("NE", "N2", 1, {{"", "6601", 1}, {"", "6604", 0}});
    Store("NE", "N3", 2, {{"", "6601", 2}, {"", "6603", 2}});
    Store("NE", "N4", 3, {{"", "6606", 3}});
    Store("GL", "G1", 1, {{"660101", "6601", 1}, {"5501", "5501", 1}});
    Store("GL", "G2", 1, {{"6605", "6605", 1}});
    server_.Exec(server_.AccountDatabase(),
                 "update W7_OverVoucher set cAuditor = 'Ann', cAuditRemark = 'ok' where cPKID = "
                 "'N2'");
    cnn_->Open(server_.AccountConnectionString());
  }

  void Store(const std::string& sysID, const std::string& pkid, int overFlag,
             const std::vector<LineSpec>& lines) {
    server_.Exec(server_.AccountDatabase(),
                 "insert into W7_OverVoucher (cSysID, cPKID, cVoucherXml, iOverFlag) values (" +
                     SqlText::Quote(sysID) + ", " + SqlText::Quote(pkid) + ", " +
                     SqlText::Quote(DocumentXml(pkid, sysID, overFlag, lines)) + ", " +
                     std::to_string(overFlag) + ")");
  }

  // A plug-in of the subsystem, set up late bound on the account connection.
  std::shared_ptr<SubsystemPlugin> Plugin(const std::string& sysID) {
    auto plugin = std::make_shared<SubsystemPlugin>(sysID);
    std::vector<Variant> args{Variant(cnn_)};
    plugin->Invoke("Init", args);
    return plugin;
  }

  Variant Call(Object& plugin, const std::string& member, std::vector<Variant> args) {
    return plugin.Invoke(member, args);
  }

  // The stored flags of a document: its iOverFlag, then its lines' OverFlag.
  std::vector<int> Flags(const std::string& pkid) const {
    std::string where = " from W7_OverVoucher where cPKID = " + SqlText::Quote(pkid);
    std::vector<int> flags{static_cast<int>(
        server_.Scalar(server_.AccountDatabase(), "select iOverFlag" + where).ToLong())};
    clsVoucher voucher;
    voucher.LoadXml(
        server_.Scalar(server_.AccountDatabase(), "select cVoucherXml" + where).ToString());
    EXPECT_EQ(voucher.OverFlag(), flags[0]) << pkid << ": the XML tells the same state";
    for (int32_t i = 0; i < voucher.VoucherChilds()->Count(); ++i) {
      flags.push_back(voucher.VoucherChilds()->Item(Variant(i))->OverFlag());
    }
    return flags;
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
};

TEST_F(SubsystemPluginAdministrationTest,
       UnhandledFormsAreWaitingLinesOfTheItemInWaitingDocuments) {
  struct Case {
    const char* sysID;
    const char* argument;
    bool unhandled;
  };
  const Case cases[] = {
      {"NE", "6601", true},
      {"NE", "6602", true},
      {"NE", "6604", false},  // its line is not waiting
      {"NE", "6603", false},  // only in an approved document
      {"NE", "6606", false},  // only in a rejected document
      {"NE", "66", false},    // items are compared whole
      {"NE", "6605", false},  // a document of another subsystem
      {"NE", "' or ''='", false},
      {"GL", "<List><Code>6601</Code></List>", true},  // subject 660101 starts with it
      {"GL", "<List><Code>7701</Code><Code>6605</Code></List>", true},
      {"GL", "<List><Code>66010101</Code></List>", false},
      {"GL", "<List><Code>6602</Code></List>", false},
      {"GL", "<List/>", false},
      {"GL", "", false},
  };
  for (const Case& c : cases) {
    auto plugin = Plugin(c.sysID);
    Variant answer = Call(*plugin, "CheckUnhandledForms", {Variant(c.argument)});
    EXPECT_EQ(answer.ToBoolean(), c.unhandled) << c.sysID << " " << c.argument;
  }
  auto gl = Plugin("GL");
  EXPECT_EQ(test::ErrorOf([&] { Call(*gl, "CheckUnhandledForms", {Variant("<List>")}); }).number(),
            errnum::kInvalidCall)
      << "a subject list that is no XML";
}

TEST_F(SubsystemPluginAdministrationTest, AnyWaitingDocumentIsUnhandledForTheControlAccount) {
  EXPECT_TRUE(Call(*Plugin("NE"), "CheckUnhandledByCtrlAccountForms", {}).ToBoolean());
  EXPECT_TRUE(Call(*Plugin("GL"), "CheckUnhandledByCtrlAccountForms", {}).ToBoolean());
  EXPECT_FALSE(Call(*Plugin("AP"), "CheckUnhandledByCtrlAccountForms", {}).ToBoolean());
  server_.Exec(server_.AccountDatabase(),
               "update W7_OverVoucher set iOverFlag = 2 where cSysID = 'NE'");
  EXPECT_FALSE(Call(*Plugin("NE"), "CheckUnhandledByCtrlAccountForms", {}).ToBoolean());

  SubsystemPlugin unset("NE");
  EXPECT_EQ(test::ErrorOf([&] { unset.CheckUnhandledByCtrlAccountForms(); }).number(),
            errnum::kObjectNotSet);
}

TEST_F(SubsystemPluginAdministrationTest, ClearingReleasesTheItemsWaitingLines) {
  Call(*Plugin("NE"), "ClearOverVoucherFlag", {Variant("6601")});
  EXPECT_EQ(Flags("N1"), (std::vector<int>{1, 0, 1})) << "another item's line still waits";
  EXPECT_EQ(Flags("N2"), (std::vector<int>{0, 0, 0})) << "nothing waits any more";
  EXPECT_EQ(Flags("N3"), (std::vector<int>{2, 2, 2})) << "an approved document stays";
  EXPECT_EQ(Flags("G1"), (std::vector<int>{1, 1, 1})) << "another subsystem's document stays";
  EXPECT_EQ(server_
                .Scalar(server_.AccountDatabase(),
                        "select cAuditor || '/' || cAuditRemark from W7_OverVoucher where "
                        "cPKID = 'N2'")
                .ToString(),
            "Ann/ok");

  Call(*Plugin("GL"), "ClearOverVoucherFlag", {Variant("<List><Code>6601</Code></List>")});
  EXPECT_EQ(Flags("G1"), (std::vector<int>{1, 0, 1}));
  Call(*Plugin("GL"), "ClearOverVoucherFlag", {Variant("")});
  EXPECT_EQ(Flags("G1"), (std::vector<int>{1, 0, 1})) << "no subjects clear nothing";
  Call(*Plugin("GL"), "ClearOverVoucherFlag", {Variant("<List><Code>55</Code></List>")});
  EXPECT_EQ(Flags("G1"), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Flags("G2"), (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace corvane

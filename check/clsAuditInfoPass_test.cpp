/*
 * Exercises clsAuditInfoPass, which picks the BG_CtrlInfoPass entries that apply to a budget line
 * and posts waiting or done notices to their users through the message centre. The fixture seeds
 * users and roles in the system database and entries in the budget database, creates a notice from
 * the account connection, sends it, and inspects the PostMessage calls that the fake message
 * centre records. Each recorded call carries a message type as its first argument, header XML as
 * its second and body XML as its third. A failed post is not thrown: its text is kept in
 * ShareString while the remaining recipients are still served.
 */
#include "check/clsAuditInfoPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/XmlDocument.h"
#include "suite/MessageCenter.h"
#include "suite/SuiteDefaults.h"
#include "tests/CheckFixture.h"

namespace corvane {
namespace {

using test::CheckFixture;
using test::FakeComponent;

// One row of BG_CtrlInfoPass.
struct Entry {
  // The default entry applies to item 6601 for every target and organ, and goes to user u1 by
  // portal only. Expected portal reasons are the text followed by a fixed bracketed suffix.
  std::string itemCode = "6601";
  // Every member has an initializer, so cases name only what they change.
  std::string targetCode = "";
  std::string organCode = "";
  bool group = false;
  std::string userId = "u1";
  bool email = false;
  bool note = false;
  bool portal = true;
  std::string waitText = "wait";
  std::string doneText = "done";
};

// The calibers and target a notice call is made for.
struct Line {
  std::string itemCode = "6601";
  // This target code matches an entry whose target code is empty or equal to it. The key/code
  // pairs are the caliber slots: an organ entry applies only when some slot has the key "Organ"
  // and the entry's organ code.
  std::string targetCode = "12210001";
  std::string key1 = "", code1 = "", key2 = "", code2 = "", key3 = "", code3 = "";
};

std::string ElementText(const std::string& xmlText, const std::string& xpath) {
  xml::XmlDocument document;
  EXPECT_TRUE(document.LoadXml(xmlText)) << xmlText;
  xml::XmlNode node = document.SelectSingleNode(xpath);
  return node.IsNull() ? "<none>" : node.Text();
}

class AuditInfoPassTest : public ::testing::Test {
 protected:
  // No user has a mobile number or email, so only portal posts go out unless a test sets them. The
  // apostrophes in a user id and a role id exercise quoting in the recipient queries.
  AuditInfoPassTest() {
    f_.System(
        "insert into KA_User (cUser_Id, cUser_Name, cUserHand, cUserEmail) values "
        "('u1', 'One', '', ''), ('u2', 'Two', '', ''), ('u3', 'Three', '', ''), "
        "('o''neil', 'Neil', '', '')");
    f_.System(
        "insert into KA_Role (cGroup_Id, cUser_Id) values ('R1', 'u2'), ('R1', 'u3'), "
        "('R''x', 'u1')");
  }

  void AddEntry(const Entry& e) {
    // Every text goes through SqlText::Quote so apostrophes in codes survive, and flags are
    // written as 1 or 0.
    f_.Budget(
        "insert into BG_CtrlInfoPass (cItemCode, cTargetCode, cOrganCode, bGroup, cUserID, "
        "bEmail, bNote, bPortal, cWaitAuditInfo, cAuditInfo) values (" +
        SqlText::Quote(e.itemCode) + ", " + SqlText::Quote(e.targetCode) + ", " +
        SqlText::Quote(e.organCode) + ", " + (e.group ? "1" : "0") + ", " +
        SqlText::Quote(e.userId) + ", " + (e.email ? "1" : "0") + ", " + (e.note ? "1" : "0") +
        ", " + (e.portal ? "1" : "0") + ", " + SqlText::Quote(e.waitText) + ", " +
        SqlText::Quote(e.doneText) + ")");
  }

  // A failed Init is recorded as a non-fatal failure, but the notice is still returned.
  std::shared_ptr<clsAuditInfoPass> NewNotice() {
    auto notice = std::make_shared<clsAuditInfoPass>();
    EXPECT_TRUE(notice->Init(Variant(f_.AccountConnection())));
    return notice;
  }

  // done selects AlreadyAuditInfo and otherwise WaitAuditInfo. Both receive the same arguments,
  // with the sender defaulting to "sender".
  static void Send(clsAuditInfoPass& notice, const Line& line, bool done,
                   const std::string& userId = "sender") {
    if (done) {
      notice.AlreadyAuditInfo(line.itemCode, line.targetCode, line.key1, line.code1, line.key2,
                              line.code2, line.key3, line.code3, userId);
    } else {
      notice.WaitAuditInfo(line.itemCode, line.targetCode, line.key1, line.code1, line.key2,
                           line.code2, line.key3, line.code3, userId);
    }
  }

  // Holds every PostMessage call since the fixture was built, including calls that threw.
  std::vector<FakeComponent::Call> Posts() const {
    return f_.MessageCenter()->CallsOf("PostMessage");
  }

  // "receiver:reason" of the portal posts from position `first` on, sorted (a
  // role's users come in the database's order).
  std::vector<std::string> PortalReceiversFrom(size_t first) const {
    std::vector<FakeComponent::Call> posts = Posts();
    std::vector<std::string> receivers;
    for (size_t i = first; i < posts.size(); ++i) {
      std::string body = posts[i].args.at(2).ToString();
      receivers.push_back(ElementText(body, "/PortalMessage/Receiver") + ":" +
                          ElementText(body, "/PortalMessage/Reason"));
    }
    std::sort(receivers.begin(), receivers.end());
    return receivers;
  }

  // Owns the databases and the fake message centre for a single test.
  CheckFixture f_;
};

// Each case replaces the entries, sends once and compares the portal receivers posted by that send
// alone.
TEST_F(AuditInfoPassTest, RecipientsAreTheEntriesThatApplyToTheLine) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    Line line;
    bool done;
    std::vector<std::string> expected;
  };
  // For example, the two done-notice entries expand like this: u1 has no waiting text but keeps
  // "done", so it is served; u2 has an empty done text, so it is skipped, giving only
  // "u1:done[...]".
  const Case cases[] = {
      {"no target code: every target", {{}}, {}, false, {"u1:wait[预算管理]"}},
      {"target code of the line", {{.targetCode = "12210001"}}, {}, false, {"u1:wait[预算管理]"}},
      {"target code padded with blanks",
       {{.targetCode = " 12210001 "}},
       {},
       false,
       {"u1:wait[预算管理]"}},
      {"other target code", {{.targetCode = "12210002"}}, {}, false, {}},
      {"other item", {{.itemCode = "6602"}}, {}, false, {}},
      {"organ entry, no organ on the line",
       {{.organCode = "O1"}},
       {.key1 = "Dept", .code1 = "O1", .key2 = "Customer", .code2 = "O1"},
       false,
       {}},
      {"organ entry, organ in slot 3",
       {{.organCode = "O1"}},
       {.key1 = "Dept", .code1 = "D1", .key3 = "Organ", .code3 = "O1"},
       false,
       {"u1:wait[预算管理]"}},
      {"organ entry, other organ",
       {{.organCode = "O1"}},
       {.key2 = "Organ", .code2 = "O2"},
       false,
       {}},
      {"organ key compared with its letter case",
       {{.organCode = "O1"}},
       {.key1 = "organ", .code1 = "O1"},
       false,
       {}},
      {"role: every user of it",
       {{.group = true, .userId = "R1"}},
       {},
       false,
       {"u2:wait[预算管理]", "u3:wait[预算管理]"}},
      {"role without users", {{.group = true, .userId = "R0"}}, {}, false, {}},
      {"role entry that does not apply",
       {{.targetCode = "12210002", .group = true, .userId = "R1"}},
       {},
       false,
       {}},
      {"user without a KA_User row", {{.userId = "ghost"}}, {}, false, {}},
      {"apostrophes in item, user and role",
       {{.itemCode = "66'01", .userId = "o'neil"},
        {.itemCode = "66'01", .group = true, .userId = "R'x"}},
       {.itemCode = "66'01"},
       false,
       {"o'neil:wait[预算管理]", "u1:wait[预算管理]"}},
      {"waiting notice skips entries without a waiting text",
       {{.waitText = ""}, {.userId = "u2"}},
       {},
       false,
       {"u2:wait[预算管理]"}},
      {"done notice sends the done text",
       {{.waitText = ""}, {.userId = "u2", .doneText = ""}},
       {},
       true,
       {"u1:done[预算管理]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries are cleared so that one case's rows cannot apply in the next, while users and roles
    // stay.
    f_.Budget("delete from BG_CtrlInfoPass");
    for (const Entry& e : c.entries) AddEntry(e);
    auto notice = NewNotice();
    size_t before = Posts().size();
    Send(*notice, c.line, c.done);
    // The fake keeps the calls of the earlier cases.
    EXPECT_EQ(PortalReceiversFrom(before), c.expected);
    // An empty ShareString means that no send failure was recorded.
    EXPECT_EQ(notice->ShareString(), "");
  }
}

TEST_F(AuditInfoPassTest, EachEnabledChannelGetsItsOwnPostWithOneReceiver) {
  f_.System("update KA_User set cUserEmail = 'u1@example.cn' where cUser_Id = 'u1'");
  f_.Account("update BG_BudgetAccount set cDataSource = 'Demo & Co'");
  // The brackets in the text check that it is escaped as &lt; and &gt; in both the mail and the
  // portal body.
  AddEntry({.email = true, .note = true, .portal = true, .waitText = "请审批 <6601>"});
  auto notice = NewNotice();
  notice->MessageBodyTitle(Variant("Over budget"));
  // Gives the notice the control object and document, from which the portal body's VouchType,
  // VouchID and FuncNo are filled.
  f_.NewControl()->SetAuditInfo(notice, "NE", [] {
    auto voucher = CheckFixture::NewVoucher("NE", "P1", "2026-01-15");
    voucher->VoucherType("借款单");
    return voucher;
  }());

  Send(*notice, {}, false, "boss");

  // No mobile number: the text message is not sent.
  std::vector<FakeComponent::Call> posts = Posts();
  // There is one post per enabled channel that has an address: mail (type 1) and then portal (type
  // 2).
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].args.at(0), Variant(int16_t{1}));
  // The account name's ampersand is escaped, and the subject is the default MessageHeadTitle.
  EXPECT_EQ(posts[0].args.at(1).ToString(),
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<MessageHeader xmlns="Norlith.W7.Pub.MessageCenter"><Receiver><Assigned>)"
            R"(<Mail>u1@example.cn</Mail></Assigned></Receiver><Sender>boss</Sender>)"
            R"(<SenderType>Mail</SenderType><Account>Demo &amp; Co</Account><Year>2026</Year>)"
            R"(<Subject>TessarinW7预算管理</Subject></MessageHeader>)");
  // The mail subject is the MessageBodyTitle that was set, and the context is the waiting text.
  EXPECT_EQ(posts[0].args.at(2).ToString(),
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<Message xmlns="Norlith.W7.Pub.MessageCenter"><Subject>Over budget</Subject>)"
            R"(<Context>请审批 &lt;6601&gt;</Context></Message>)");
  EXPECT_EQ(posts[1].args.at(0), Variant(int16_t{2}));
  EXPECT_EQ(posts[1].args.at(1).ToString(),
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<MessageHeader xmlns="Norlith.W7.Pub.MessageCenter"><Receiver><Assigned>)"
            R"(<Portal/></Assigned></Receiver><Sender>boss</Sender>)"
            R"(<SenderType>Portal</SenderType><Account>Demo &amp; Co</Account><Year>2026</Year>)"
            R"(<Subject>TessarinW7预算管理</Subject></MessageHeader>)");
  // MessageType 1000 equals the default ClassID.
  EXPECT_EQ(posts[1].args.at(2).ToString(),
            R"(<?xml version="1.0" encoding="UTF-8"?>)"
            R"(<PortalMessage xmlns="Norlith.W7.Pub.MessageCenter"><MessageType>1000</MessageType>)"
            R"(<Operator>boss</Operator><Receiver>u1</Receiver><VouchType>NE01</VouchType>)"
            R"(<VouchID>P1</VouchID><FuncNo>NE0202</FuncNo><ProcessInstance/>)"
            R"(<Reason>请审批 &lt;6601&gt;[预算管理]</Reason></PortalMessage>)");
  // SendUser keeps the sender of the last send.
  EXPECT_EQ(notice->SendUser(), "boss");
}

TEST_F(AuditInfoPassTest, TextMessageGoesToTheMobileNumber) {
  // Sets every user's mobile number; the entry enables only the text-message channel.
  f_.System("update KA_User set cUserHand = '13800000000', cUserEmail = 'u1@example.cn'");
  AddEntry({.email = false, .note = true, .portal = false});
  auto notice = NewNotice();

  Send(*notice, {}, false);

  std::vector<FakeComponent::Call> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].args.at(0), Variant(int16_t{3}));
  std::string header = posts[0].args.at(1).ToString();
  xml::XmlDocument document;
  ASSERT_TRUE(document.LoadXml(header));
  // The receiver holds only the Mobile element, and the email address is not added.
  EXPECT_EQ(document.SelectNodes("/MessageHeader/Receiver/Assigned/*").size(), 1u);
  EXPECT_EQ(ElementText(header, "/MessageHeader/Receiver/Assigned/Mobile"), "13800000000");
  EXPECT_EQ(ElementText(header, "/MessageHeader/SenderType"), "Mobile");
}

TEST_F(AuditInfoPassTest, AccountIsTheDataSourceOrElseTheAccountNumber) {
  struct Case {
    const char* name;
    bool done;
    const char* budgetAccountSource;  // BG_BudgetAccount of the account database
    const char* ctrlAccountSource;    // BG_CtrlAccount of the budget database
    const char* expected;
  };
  // A waiting notice reads the data source from BG_BudgetAccount of the account database, and a
  // done notice reads it from BG_CtrlAccount of the budget database. An empty value falls back to
  // the account number "001".
  const Case cases[] = {
      {"waiting: the account's data source", false, "Account DS", "Budget DS", "Account DS"},
      {"done: the control account's data source", true, "Account DS", "Budget DS", "Budget DS"},
      {"waiting, empty data source", false, "", "Budget DS", "001"},
      {"done, empty data source", true, "Account DS", "", "001"},
  };
  // One entry serves all cases. Posts accumulate, so back() is the post of the current case.
  AddEntry({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f_.Account(std::string("update BG_BudgetAccount set cDataSource = ") +
               SqlText::Quote(c.budgetAccountSource));
    f_.Budget(std::string("update BG_CtrlAccount set cDataSource = ") +
              SqlText::Quote(c.ctrlAccountSource));
    auto notice = NewNotice();
    Send(*notice, {}, c.done);
    ASSERT_FALSE(Posts().empty());
    EXPECT_EQ(ElementText(Posts().back().args.at(1).ToString(), "/MessageHeader/Account"),
              c.expected);
    // DataSourceFull exposes the same value that went into the header.
    EXPECT_EQ(notice->DataSourceFull().ToString(), c.expected);
  }
}

TEST_F(AuditInfoPassTest, SetUpWithAConnectionStringReadsTheAccountFromIt) {
  AddEntry({});
  auto notice = std::make_shared<clsAuditInfoPass>();
  // Init is given a connection string instead of a connection; the header still names account
  // "001".
  ASSERT_TRUE(notice->Init(Variant(f_.Server().AccountConnectionString())));

  Send(*notice, {}, false);

  ASSERT_EQ(Posts().size(), 1u);
  std::string header = Posts()[0].args.at(1).ToString();
  EXPECT_EQ(ElementText(header, "/MessageHeader/Account"), "001");
  EXPECT_EQ(ElementText(header, "/MessageHeader/Year"), "2026");
}

TEST_F(AuditInfoPassTest, FailedSendIsKeptAndTheNextRecipientStillServed) {
  AddEntry({.userId = "u1"});
  AddEntry({.userId = "u2"});
  // The handler replaces PostMessage's behaviour. A call that throws is still recorded, which is
  // why two posts are counted.
  f_.MessageCenter()->On("PostMessage", [](std::vector<Variant>& args) -> Variant {
    if (args.at(2).ToString().find("<Receiver>u1</Receiver>") != std::string::npos) {
      throw Error(70, "MessageClient", "outbox full");
    }
    return Variant();
  });
  auto notice = NewNotice();

  Send(*notice, {}, false);

  // The kept text is a fixed prefix followed by the error's description.
  EXPECT_EQ(notice->ShareString(), "发送信息出现错误！详细信息：outbox full");
  ASSERT_EQ(Posts().size(), 2u);
  EXPECT_NE(Posts()[1].args.at(2).ToString().find("<Receiver>u2</Receiver>"), std::string::npos);
}

TEST_F(AuditInfoPassTest, MessageCentreThatCannotBeCreatedIsAFailedSend) {
  AddEntry({});
  // Without a registered factory the message centre cannot be created, and that error is kept like
  // a failed post.
  Registry::Instance().Unregister(clsControl::kMessageCenterProgId);
  auto notice = NewNotice();

  Send(*notice, {}, false);

  // rfind with position 0 is a starts-with check, because the description after the prefix comes
  // from the registry.
  EXPECT_EQ(notice->ShareString().rfind("发送信息出现错误！详细信息：", 0), 0u)
      << notice->ShareString();
}

TEST_F(AuditInfoPassTest, AccountDatabaseOfAnotherNameIsAFailedSend) {
  f_.Server().AddAccount("LEDGER", "{C0A1B2C3-0002-0000-0000-000000000002}");
  AddEntry({});
  auto notice = std::make_shared<clsAuditInfoPass>();
  // Init succeeds on this database, but sending fails before any post with a fixed message.
  ASSERT_TRUE(notice->Init(Variant(f_.Server().ConnectionString("LEDGER"))));

  Send(*notice, {}, false);

  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(notice->ShareString(), "发送信息出现错误！详细信息：数据库连接串为空或错误");
}

TEST_F(AuditInfoPassTest, DefaultMessageCentreWritesEveryPostToTheOutbox) {
  std::string outbox = f_.Server().ConnectionString(f_.Server().SystemDatabase());
  // The real MessageCenter writes each post as a row of MC_Outbox in the system database.
  Registry::Instance().Register(clsControl::kMessageCenterProgId,
                                [outbox] { return std::make_shared<MessageCenter>(outbox); });
  f_.System("update KA_User set cUserEmail = 'u1@example.cn' where cUser_Id = 'u1'");
  AddEntry({.email = true, .portal = true, .waitText = "it's over"});
  auto notice = NewNotice();

  Send(*notice, {}, false);

  EXPECT_EQ(notice->ShareString(), "");
  Variant types =
      f_.Server().Scalar(f_.Server().SystemDatabase(),
                         "select group_concat(iMessageType, ',') from (select iMessageType from "
                         "MC_Outbox order by iId)");
  // Ordered by iId, the rows show mail (1) stored before portal (2).
  EXPECT_EQ(types.ToString(), "1,2");
  Variant body = f_.Server().Scalar(f_.Server().SystemDatabase(),
                                    "select cBody from MC_Outbox where iMessageType = 2");
  // The apostrophe in the text survives the outbox insert.
  EXPECT_EQ(ElementText(body.ToString(), "/PortalMessage/Reason"), "it's over[预算管理]");
}

TEST_F(AuditInfoPassTest, NullsReadAsEmptyTextAndFalse) {
  // The first row has NULL target, organ and group, so it applies everywhere and goes to u1. The
  // second row has a NULL user and NULL portal, so it posts nothing. cAuditInfo is left NULL.
  f_.Budget(
      "insert into BG_CtrlInfoPass (cItemCode, cTargetCode, cOrganCode, bGroup, cUserID, bEmail, "
      "bNote, bPortal, cWaitAuditInfo) values ('6601', NULL, NULL, NULL, 'u1', NULL, NULL, 1, "
      "'wait'), ('6601', '', '', 0, NULL, 0, 0, NULL, 'nobody')");
  // A NULL data source falls back to the account number, as an empty one does.
  f_.Account("update BG_BudgetAccount set cDataSource = NULL");
  auto notice = NewNotice();

  Send(*notice, {}, false);

  EXPECT_EQ(PortalReceiversFrom(0), std::vector<std::string>{"u1:wait[预算管理]"});
  EXPECT_EQ(ElementText(Posts().at(0).args.at(1).ToString(), "/MessageHeader/Account"), "001");
  EXPECT_EQ(notice->ShareString(), "");
}

// Every entry is read before the first is sent: a fault while reading reaches
// the caller with nothing sent.
TEST_F(AuditInfoPassTest, AFaultWhileReadingSendsNothing) {
  AddEntry({});
  AddEntry({.group = true, .userId = "R1"});
  // The role entry then fails to read after the user entry was read, so the empty post list shows
  // that no send started.
  f_.System("drop table KA_Role");
  auto notice = NewNotice();
  EXPECT_THROW(Send(*notice, {}, false), Error);
  EXPECT_TRUE(Posts().empty());

  // A notice that was never initialised throws kObjectNotSet instead of posting.
  clsAuditInfoPass unset;
  try {
    Send(unset, {}, false);
    ADD_FAILURE() << "sent without a context";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), errnum::kObjectNotSet);
  }
}

// Notices read for several targets and sent later each carry the sender and
// the document reference they were read with.
TEST_F(AuditInfoPassTest, NoticesReadEarlierAreSentAsTheirCallWouldHave) {
  AddEntry({});
  auto notice = NewNotice();
  auto control = f_.NewControl();
  auto voucher = CheckFixture::NewVoucher("NE", "P1", "2026-01-15");
  control->SetAuditInfo(notice, "NE", voucher);
  // ReadWaitAuditInfo returns the notices without posting, so the context can change between
  // reads.
  std::vector<clsAuditInfoPass::Notice> notices =
      notice->ReadWaitAuditInfo("6601", "12210001", "", "", "", "", "", "", "first");
  control->SetAuditInfo(notice, "BM", voucher);
  std::vector<clsAuditInfoPass::Notice> second =
      notice->ReadWaitAuditInfo("6601", "12210001", "", "", "", "", "", "", "second");
  notices.insert(notices.end(), second.begin(), second.end());
  EXPECT_TRUE(Posts().empty());

  // Posts the notices in order, each with the sender and the control object of its own read.
  notice->SendNotices(notices);

  ASSERT_EQ(Posts().size(), 2u);
  const std::string first = Posts()[0].args.at(2).ToString();
  EXPECT_EQ(ElementText(first, "/PortalMessage/Operator"), "first");
  EXPECT_EQ(ElementText(first, "/PortalMessage/FuncNo"), "NE0204");
  EXPECT_EQ(ElementText(first, "/PortalMessage/VouchID"), "P1");
  const std::string last = Posts()[1].args.at(2).ToString();
  EXPECT_EQ(ElementText(last, "/PortalMessage/Operator"), "second");
  EXPECT_EQ(ElementText(last, "/PortalMessage/FuncNo"), "BM0604");
  // The BM notice has an empty VouchID, although the same document was passed to SetAuditInfo.
  EXPECT_EQ(ElementText(last, "/PortalMessage/VouchID"), "");
}

TEST(AuditInfoPassRegistrationTest, TheClassIsCreatableByItsProgId) {
  RegisterSuiteDefaults();
  // Each CreateObject call after RegisterSuiteDefaults returns a new object.
  ObjectPtr created = CreateObject("Corvane.clsAuditInfoPass");
  EXPECT_NE(std::dynamic_pointer_cast<clsAuditInfoPass>(created), nullptr);
  EXPECT_NE(CreateObject(clsAuditInfoPass::kProgId), created) << "a new object per creation";
}

TEST(AuditInfoPassDefaultsTest, NewObjectHoldsTheDefaultsAndKeepsValuesAsText) {
  clsAuditInfoPass notice;
  EXPECT_EQ(notice.MessageHeadTitle(), "TessarinW7预算管理");
  EXPECT_EQ(notice.ClassID(), "1000");
  EXPECT_EQ(notice.DataSourceFull(), Variant(""));
  // The setters turn Variants into text: 12.5 becomes "12.5" and int16 7 becomes "7".
  notice.MessageBodyTitle(Variant(12.5));
  notice.DataSourceFull(Variant(int16_t{7}));
  EXPECT_EQ(notice.MessageBodyTitle(), Variant("12.5"));
  EXPECT_EQ(notice.DataSourceFull(), Variant("7"));
}

}  // namespace
}  // namespace corvane

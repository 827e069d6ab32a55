/*
 * Sends over-budget approval notices in two steps: reading every recipient of an item's notice
 * entries, then posting each one's text through a message centre object created by prog id.
 * ReadNotices first reads the data source and takes the organ code from the three caliber pairs.
 * It then walks the item's BG_CtrlInfoPass rows, expands role entries into users and makes a
 * Notice for each applicable recipient. SendNotices copies each Notice back into the members that
 * Send and PortalBody read, and SendMessage keeps any failure from escaping. Every database call
 * goes through Context, so Init must come first.
 */
#include "check/clsAuditInfoPass.h"

#include <vector>

#include "core/IniFunction.h"
#include "core/ResourceError.h"
#include "core/clsControl.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// Every Trace entry is written under this log section.
constexpr const char* kTraceSection = "超预算审批传递";
constexpr const char* kNamespace = "Norlith.W7.Pub.MessageCenter";
// Each send loads these templates into fresh documents and fills them by XPath, so every XPath
// used below must exist in its template.
constexpr const char* kMessageTemplate =
    "<?xml version='1.0' encoding='UTF-8'?><Message "
    "xmlns='Norlith.W7.Pub.MessageCenter'><Subject/><Context/></Message>";
constexpr const char* kHeaderTemplate =
    "<?xml version='1.0' encoding='UTF-8'?><MessageHeader><Receiver><Assigned/></Receiver><Sender/>"
    "<SenderType/><Account/><Year/><Subject/></MessageHeader>";
constexpr const char* kPortalTemplate =
    "<?xml version='1.0' encoding='UTF-8'?><PortalMessage "
    "xmlns='Norlith.W7.Pub.MessageCenter'><MessageType/><Operator/><Receiver/><VouchType/>"
    "<VouchID/><FuncNo/><ProcessInstance/><Reason/></PortalMessage>";
constexpr const char* kOrganKey = "Organ";
constexpr int16_t kBadConnString = 1008;

void Trace(const std::string& key, const std::string& value) {
  IniFunction::WriteLog(kTraceSection, key, value);
}

void LoadTemplate(xml::XmlDocument& document, const char* xmlText) {
  if (!document.LoadXml(xmlText)) RaisePlatform(errnum::kInvalidCall, document.ParseError());
}

// The element of a template at `xpath` (every template holds it).
xml::XmlNode Element(const xml::XmlDocument& document, const std::string& xpath) {
  xml::XmlNode node = document.SelectSingleNode(xpath);
  // A missing element raises kObjectNotSet naming the XPath, rather than writing into a null node.
  if (node.IsNull()) RaisePlatform(errnum::kObjectNotSet, xpath);
  return node;
}

void SetElementText(const xml::XmlDocument& document, const std::string& xpath,
                    const std::string& value) {
  Element(document, xpath).SetText(value);
}

// Makes `channel` the one child of the header's Receiver/Assigned, holding
// `address`.
void AssignReceiver(xml::XmlDocument& header, const std::string& channel,
                    const std::string& address) {
  xml::XmlNode assigned = Element(header, "/MessageHeader/Receiver/Assigned");
  // Clearing the text drops the previous channel's child, since one header document is reused for
  // mail, mobile and portal.
  assigned.SetText("");
  xml::XmlNode receiver = assigned.AppendChild(header.CreateElement(channel));
  receiver.SetText(address);
}

// The account number and year of an account connection string: the text
// between "ZKDATA_" (any letter case) and the next ";" (or the end) is
// "<number>_<year>" with a four-character year ("ZKDATA_001_2009" gives 001
// and 2009). Error 1008 for any other form.
void AccountOf(const std::string& connString, std::string& number, std::string& year) {
  const std::string prefix = "ZKDATA_";
  // The prefix is found case-insensitively, and the number and year are cut from the original
  // string.
  size_t at = text::UCase(connString).find(prefix);
  if (at == std::string::npos) ResourceError::RaiseMessage(kBadConnString);
  size_t begin = at + prefix.size();
  size_t end = connString.find(';', begin);
  std::string name = connString.substr(begin, end == std::string::npos ? end : end - begin);
  // The name needs at least six characters with an underscore five from the end. 001_2009 has size
  // 8 and '_' at index 3, giving number 001 and year 2009; _2009 alone is refused.
  if (name.size() < 6 || name[name.size() - 5] != '_') {
    ResourceError::RaiseMessage(kBadConnString);
  }
  number = name.substr(0, name.size() - 5);
  year = name.substr(name.size() - 4);
}

// Whether an entry limited to `entryCode` ("" = no limit) applies to `code`.
bool Applies(const std::string& entryCode, const std::string& code) {
  return entryCode.empty() || entryCode == code;
}

}  // namespace

struct clsAuditInfoPass::NoticeKind {
  // The data source comes from the budget database's BG_CtrlAccount instead
  // of the account database's BG_BudgetAccount.
  bool dataSourceFromBudget;
  const char* entriesSelect;  // up to the budget database name
  const char* textColumn;
  const char* beginKey;
  const char* endKey;
};

bool clsAuditInfoPass::Init(const Variant& objCnn) {
  try {
    // A new context on every call, so a second Init replaces the first one's connection.
    context_ = std::make_shared<clsControl>();
    context_->Init(objCnn);
    dataSourceFull_.clear();
    return true;
  } catch (...) {
    IniFunction::WriteLog("clsAuditInfoPass.Init", "Error", ResourceError::Caught());
    return false;
  }
}

void clsAuditInfoPass::WaitAuditInfo(const std::string& itemCode, const std::string& TargetCode,
                                     const std::string& key1, const std::string& code1,
                                     const std::string& key2, const std::string& code2,
                                     const std::string& key3, const std::string& code3,
                                     const std::string& userid) {
  SendNotices(
      ReadWaitAuditInfo(itemCode, TargetCode, key1, code1, key2, code2, key3, code3, userid));
}

void clsAuditInfoPass::AlreadyAuditInfo(const std::string& itemCode, const std::string& TargetCode,
                                        const std::string& key1, const std::string& code1,
                                        const std::string& key2, const std::string& code2,
                                        const std::string& key3, const std::string& code3,
                                        const std::string& userid) {
  SendNotices(
      ReadAlreadyAuditInfo(itemCode, TargetCode, key1, code1, key2, code2, key3, code3, userid));
}

std::vector<clsAuditInfoPass::Notice> clsAuditInfoPass::ReadWaitAuditInfo(
    const std::string& itemCode, const std::string& TargetCode, const std::string& key1,
    const std::string& code1, const std::string& key2, const std::string& code2,
    const std::string& key3, const std::string& code3, const std::string& userid) {
  // Waiting notices read the data source from the account database's BG_BudgetAccount and keep
  // entries whose cWaitAuditInfo is filled. Trace keys 1 and 0 bracket the read.
  static const NoticeKind kWaiting{false, "select * from ", "cWaitAuditInfo", "1", "0"};
  return ReadNotices(kWaiting, itemCode, TargetCode, key1, code1, key2, code2, key3, code3, userid);
}

std::vector<clsAuditInfoPass::Notice> clsAuditInfoPass::ReadAlreadyAuditInfo(
    const std::string& itemCode, const std::string& TargetCode, const std::string& key1,
    const std::string& code1, const std::string& key2, const std::string& code2,
    const std::string& key3, const std::string& code3, const std::string& userid) {
  // Done notices read the data source from the budget database's BG_CtrlAccount and keep entries
  // whose cAuditInfo is filled; trace keys 11 and 10.
  static const NoticeKind kDone{true, "select * from  ", "cAuditInfo", "11", "10"};
  return ReadNotices(kDone, itemCode, TargetCode, key1, code1, key2, code2, key3, code3, userid);
}

void clsAuditInfoPass::SendNotices(const std::vector<Notice>& notices) {
  // Each notice restores the members it was read with. Send fills an empty dataSourceFull_ with
  // the account number, so without this a notice with no data source would go out with the
  // previous one's.
  for (const Notice& notice : notices) {
    sendUser_ = notice.sendUser;
    dataSourceFull_ = notice.dataSourceFull;
    funcNo_ = notice.funcNo;
    vouchType_ = notice.vouchType;
    vouchID_ = notice.vouchID;
    SendMessage(notice.bEmail, notice.bNote, notice.bPortal, notice.userid, notice.msg);
  }
}

std::vector<clsAuditInfoPass::Notice> clsAuditInfoPass::ReadNotices(
    const NoticeKind& kind, const std::string& itemCode, const std::string& TargetCode,
    const std::string& key1, const std::string& code1, const std::string& key2,
    const std::string& code2, const std::string& key3, const std::string& code3,
    const std::string& userid) {
  clsControl& context = Context();
  // The account id sits inside a quoted SQL literal, so it is escaped, as are the item and role
  // codes below.
  const std::string accountID = SqlText::Escape(context.ctrlAccountID().ToString());
  const std::string& budgetDb = context.BudgetDataBaseName();
  if (kind.dataSourceFromBudget) {
    ReadDataSource("select cDataSource from  " + budgetDb +
                   "..BG_CtrlAccount where cAccountID = '" + accountID + "'");
  } else {
    ReadDataSource("select cDataSource from  BG_BudgetAccount where cCtrlAccountID = '" +
                   accountID + "'");
  }
  // The first caliber pair whose key is Organ gives the organ code, so key2 Organ with code 002
  // gives 002. With no such pair it stays empty, and Applies then passes only entries without an
  // organ limit.
  std::string organCode;
  if (key1 == kOrganKey) {
    organCode = code1;
  } else if (key2 == kOrganKey) {
    organCode = code2;
  } else if (key3 == kOrganKey) {
    organCode = code3;
  }
  Trace(kind.beginKey, "开始：" + itemCode + "-" + TargetCode + "-" + userid + "-" + organCode);
  // Set before the entries are read, so that EntryNotice copies the caller into every notice as
  // the sender.
  sendUser_ = userid;

  std::vector<Notice> notices;
  ado::Recordset entries;
  // A Null text fails the <> '' test, so such entries are skipped along with empty ones.
  entries.Open(std::string(kind.entriesSelect) + budgetDb +
                   "..BG_CtrlInfoPass where cItemCode = '" + SqlText::Escape(itemCode) + "' and " +
                   kind.textColumn + " <> ''",
               context.GetCnn());
  modGlobal::ForEachRecord(entries, [&](ado::Recordset& entry) {
    // The target limit is compared trimmed, and the organ limit as read.
    std::string entryTarget = text::Trim(modGlobal::TextColumn(entry, "cTargetCode"));
    std::string entryOrgan = modGlobal::TextColumn(entry, "cOrganCode");
    bool isRole = modGlobal::NullToBool(entry.Value("bGroup"));
    Trace("1.01", Variant(isRole).ToString());
    // An entry limited to target 01200001 with no organ applies to that target under any organ. An
    // entry with both limits empty applies to every line.
    bool applies = Applies(entryTarget, TargetCode) && Applies(entryOrgan, organCode);
    if (!isRole) {
      if (applies) {
        notices.push_back(EntryNotice(entry, kind, modGlobal::TextColumn(entry, "cUserID")));
      }
      return;
    }
    // A role's users are looked up (and traced) even when the entry does not apply.
    ado::Recordset users;
    // For a role entry, cUserID holds the group id. distinct keeps a user listed twice in the role
    // from getting two notices from this entry.
    users.Open("select distinct cUser_Id from ZKSystem..KA_Role where cGroup_Id = '" +
                   SqlText::Escape(modGlobal::TextColumn(entry, "cUserID")) + "'",
               context.GetCnn());
    modGlobal::ForEachRecord(users, [&](ado::Recordset& role) {
      std::string user = modGlobal::TextColumn(role, "cUser_Id");
      Trace("1.02", "角色");
      if (applies) notices.push_back(EntryNotice(entry, kind, user));
    });
  });
  Trace(kind.endKey, "结束");
  return notices;
}

clsAuditInfoPass::Notice clsAuditInfoPass::EntryNotice(const ado::Recordset& entry,
                                                       const NoticeKind& kind,
                                                       const std::string& userid) const {
  // The sender, data source and document reference are the members' values at read time. The
  // channel flags read Null as false.
  Notice notice;
  notice.sendUser = sendUser_;
  notice.dataSourceFull = dataSourceFull_;
  notice.funcNo = funcNo_;
  notice.vouchType = vouchType_;
  notice.vouchID = vouchID_;
  notice.bEmail = modGlobal::NullToBool(entry.Value("bEmail"));
  notice.bNote = modGlobal::NullToBool(entry.Value("bNote"));
  notice.bPortal = modGlobal::NullToBool(entry.Value("bPortal"));
  notice.userid = userid;
  notice.msg = modGlobal::TextColumn(entry, kind.textColumn);
  return notice;
}

void clsAuditInfoPass::ReadDataSource(const std::string& sql) {
  ado::Recordset rst;
  rst.Open(sql, Context().GetCnn());
  // With no matching row the data source is empty, and Send later replaces it with the account
  // number.
  dataSourceFull_ = rst.Eof() ? "" : modGlobal::TextColumn(rst, "cDataSource");
  rst.Close();
}

void clsAuditInfoPass::SendMessage(bool bEmail, bool bNote, bool bPortal, const std::string& userid,
                                   const std::string& msg) {
  try {
    Send(bEmail, bNote, bPortal, userid, msg);
  } catch (...) {
    // Only the last failure is kept, and SendNotices goes on to the next notice.
    shareString_ = "发送信息出现错误！详细信息：" + ResourceError::Caught();
    Trace("-1", shareString_);
  }
}

void clsAuditInfoPass::Send(bool bEmail, bool bNote, bool bPortal, const std::string& userid,
                            const std::string& msg) {
  clsControl& context = Context();
  ado::Recordset user;
  user.Open("select * from ZKSystem..ka_user where cuser_id = '" + SqlText::Escape(userid) + "'",
            context.GetCnn());
  if (user.Eof()) {
    user.Close();
    return;
  }
  // An empty address makes Send skip that channel even when its flag is set.
  std::string mobile = modGlobal::TextColumn(user, "cUserHand");
  std::string mail = modGlobal::TextColumn(user, "cUserEmail");
  user.Close();

  xml::XmlDocument body;
  LoadTemplate(body, kMessageTemplate);
  // Mail and mobile share this body; the portal gets its own body from PortalBody.
  SetElementText(body, "/Message/Subject", messageBodyTitle_);
  SetElementText(body, "/Message/Context", msg);

  xml::XmlDocument header;
  LoadTemplate(header, kHeaderTemplate);
  header.DocumentElement().SetAttribute("xmlns", kNamespace);
  SetElementText(header, "/MessageHeader/Sender", sendUser_);
  SetElementText(header, "/MessageHeader/SenderType", "Mail");
  // The open connection's own string: a context handed a connection object
  // holds no string of its own.
  std::string accountNumber;
  std::string accountYear;
  AccountOf(context.GetCnn()->ConnectionString(), accountNumber, accountYear);
  // Filled only when empty and left filled; SendNotices overwrites it again before the next
  // notice.
  if (dataSourceFull_.empty()) dataSourceFull_ = accountNumber;
  Trace("数据源全名", dataSourceFull_);
  SetElementText(header, "/MessageHeader/Account", dataSourceFull_);
  SetElementText(header, "/MessageHeader/Year", accountYear);
  SetElementText(header, "/MessageHeader/Subject", messageHeadTitle_);

  Trace("2.1", "开始调用MessageClient");
  // One object serves every channel for this recipient. If it cannot be created, the send ends
  // before any post.
  ObjectPtr messageCenter = CreateObject(clsControl::kMessageCenterProgId);
  Trace("2.2", "MessageClient实例创建成功");

  if (!mail.empty() && bEmail) {
    AssignReceiver(header, "Mail", mail);
    // The header is serialized at post time, so each post carries the receiver assigned just
    // before it.
    Post(kMessageTypeMail, messageCenter, header.Xml(), body.Xml());
    Trace("3", "邮件Message发送成功");
  }
  if (!mobile.empty() && bNote) {
    AssignReceiver(header, "Mobile", mobile);
    // The mail post keeps SenderType Mail; each later channel writes its own SenderType over it.
    SetElementText(header, "/MessageHeader/SenderType", "Mobile");
    Post(kMessageTypeMobile, messageCenter, header.Xml(), body.Xml());
    Trace("4", "短消息Message发送成功");
  }
  if (bPortal) {
    // The portal receiver element stays empty, because the recipient goes in the portal body's
    // Receiver.
    AssignReceiver(header, "Portal", "");
    SetElementText(header, "/MessageHeader/SenderType", "Portal");
    std::string headerText = header.Xml();
    std::string portalBody = PortalBody(userid, msg);
    Trace("信息类型号mClassID", classID_);
    Trace("5.1", headerText);
    Trace("5.2", portalBody);
    Post(kMessageTypePortal, messageCenter, headerText, portalBody);
    Trace("5", "门户Message发送成功");
  }
}

std::string clsAuditInfoPass::PortalBody(const std::string& userid, const std::string& msg) const {
  xml::XmlDocument portal;
  LoadTemplate(portal, kPortalTemplate);
  SetElementText(portal, "/PortalMessage/MessageType", classID_);
  SetElementText(portal, "/PortalMessage/Operator", sendUser_);
  SetElementText(portal, "/PortalMessage/Receiver", userid);
  SetElementText(portal, "/PortalMessage/VouchType", vouchType_);
  SetElementText(portal, "/PortalMessage/VouchID", vouchID_);
  SetElementText(portal, "/PortalMessage/FuncNo", funcNo_);
  // The reason is the text followed by a fixed bracketed suffix.
  SetElementText(portal, "/PortalMessage/Reason", msg + "[预算管理]");
  return portal.Xml();
}

void clsAuditInfoPass::Post(int16_t messageType, const ObjectPtr& messageCenter,
                            const std::string& header, const std::string& body) {
  // PostMessage takes the channel number, the header text and the body text, in that order.
  std::vector<Variant> args{Variant(messageType), Variant(header), Variant(body)};
  messageCenter->Invoke("PostMessage", args);
}

clsControl& clsAuditInfoPass::Context() const {
  // Every database and send path passes through here, so a call before Init raises kObjectNotSet
  // rather than dereferencing null.
  if (!context_) RaisePlatform(errnum::kObjectNotSet, "the notice object is not set up (Init)");
  return *context_;
}

}  // namespace corvane

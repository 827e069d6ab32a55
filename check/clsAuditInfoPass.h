#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsControl;
namespace ado {
class Recordset;
}

// Over-budget approval notices through the suite's message centre. The
// recipients of one document line and one target code are the entries of the
// budget database's BG_CtrlInfoPass for the line's item (a user, or every user
// of a role), limited to a target code and an organ when the entry names
// them; each gets the entry's text by mail, text message and portal as the
// entry enables.
//
//   auto notice = std::make_shared<clsAuditInfoPass>();
//   notice->Init(Variant(context->GetCnn()));
//   context->SetAuditInfo(notice, "BM", voucher);
//   notice->WaitAuditInfo(itemCode, targetCode, key1, code1, key2, code2, key3, code3, userId);
class CORVANE_EXPORT clsAuditInfoPass : public Object {
 public:
  static constexpr const char* kProgId = "Corvane.clsAuditInfoPass";
  // The first argument of the message centre's PostMessage.
  static constexpr int16_t kMessageTypeMail = 1;
  static constexpr int16_t kMessageTypePortal = 2;
  static constexpr int16_t kMessageTypeMobile = 3;

  // Creates a context of its own and sets it up with `objCnn` (an open
  // connection object, never closed here, or a connection string); empties
  // DataSourceFull. True once the context exists, whatever its set-up
  // answered; False (and a trace entry) when the context cannot be created.
  bool Init(const Variant& objCnn);

  // One notice to one recipient as read from the notice table, not yet sent:
  // with the sender, the data source and the document reference of the call
  // that read it, so it is sent as that call would have sent it.
  struct Notice {
    std::string sendUser;
    std::string dataSourceFull;
    std::string funcNo;
    std::string vouchType;
    std::string vouchID;
    bool bEmail = false;
    bool bNote = false;
    bool bPortal = false;
    std::string userid;
    std::string msg;
  };

  // Sends the entries' "approval waiting" texts (cWaitAuditInfo) for one line
  // and one target code; `userid` becomes the sender. Every entry is read
  // before the first is sent (a Null text reads as "", a Null flag as False),
  // so a database error reaches the caller with nothing sent; error 91 before
  // Init.
  void WaitAuditInfo(const std::string& itemCode, const std::string& TargetCode,
                     const std::string& key1, const std::string& code1, const std::string& key2,
                     const std::string& code2, const std::string& key3, const std::string& code3,
                     const std::string& userid);
  // The same with the "approval done" texts (cAuditInfo).
  void AlreadyAuditInfo(const std::string& itemCode, const std::string& TargetCode,
                        const std::string& key1, const std::string& code1, const std::string& key2,
                        const std::string& code2, const std::string& key3, const std::string& code3,
                        const std::string& userid);
  // The notices WaitAuditInfo and AlreadyAuditInfo would send, read and not
  // sent: a caller with notices of several lines reads them all before it
  // sends any (SendNotices). Sets SendUser and DataSourceFull as they do.
  std::vector<Notice> ReadWaitAuditInfo(const std::string& itemCode, const std::string& TargetCode,
                                        const std::string& key1, const std::string& code1,
                                        const std::string& key2, const std::string& code2,
                                        const std::string& key3, const std::string& code3,
                                        const std::string& userid);
  std::vector<Notice> ReadAlreadyAuditInfo(const std::string& itemCode,
                                           const std::string& TargetCode, const std::string& key1,
                                           const std::string& code1, const std::string& key2,
                                           const std::string& code2, const std::string& key3,
                                           const std::string& code3, const std::string& userid);
  // Sends `notices` in order, each through SendMessage with the members it
  // was read with; never fails.
  void SendNotices(const std::vector<Notice>& notices);

  // The text of the last failed send; never cleared.
  const std::string& ShareString() const { return shareString_; }

  // Posts `msg` to user `userid` on each enabled channel that the user can be
  // reached on (mail and mobile need an address in KA_User; the portal needs
  // none). A user without a KA_User row gets nothing. Never fails: a failure
  // is left in ShareString and the trace, channels already posted stay posted.
  void SendMessage(bool bEmail, bool bNote, bool bPortal, const std::string& userid,
                   const std::string& msg);

  const std::string& SendUser() const { return sendUser_; }
  void SendUser(const std::string& value) { sendUser_ = value; }
  const std::string& VouchType() const { return vouchType_; }
  void VouchType(const std::string& value) { vouchType_ = value; }
  const std::string& VouchID() const { return vouchID_; }
  void VouchID(const std::string& value) { vouchID_ = value; }
  const std::string& FuncNo() const { return funcNo_; }
  void FuncNo(const std::string& value) { funcNo_ = value; }
  const std::string& MessageHeadTitle() const { return messageHeadTitle_; }
  void MessageHeadTitle(const std::string& value) { messageHeadTitle_ = value; }
  // Any value, kept as its text.
  Variant MessageBodyTitle() const { return Variant(messageBodyTitle_); }
  void MessageBodyTitle(const Variant& value) { messageBodyTitle_ = value.ToString(); }
  const std::string& ClassID() const { return classID_; }
  void ClassID(const std::string& value) { classID_ = value; }
  // The header's Account; any value, kept as its text. Every notice call
  // reads it anew, and a send with it empty fills in the account number.
  Variant DataSourceFull() const { return Variant(dataSourceFull_); }
  void DataSourceFull(const Variant& value) { dataSourceFull_ = value.ToString(); }

 private:
  // Which of the two notices is sent: the waiting or the done text, with the
  // statements and trace keys that differ between them.
  struct NoticeKind;

  std::vector<Notice> ReadNotices(const NoticeKind& kind, const std::string& itemCode,
                                  const std::string& TargetCode, const std::string& key1,
                                  const std::string& code1, const std::string& key2,
                                  const std::string& code2, const std::string& key3,
                                  const std::string& code3, const std::string& userid);
  // The notice of one BG_CtrlInfoPass row to `userid`, with the members now set.
  Notice EntryNotice(const ado::Recordset& entry, const NoticeKind& kind,
                     const std::string& userid) const;
  void ReadDataSource(const std::string& sql);
  void Post(int16_t messageType, const ObjectPtr& messageCenter, const std::string& header,
            const std::string& body);
  void Send(bool bEmail, bool bNote, bool bPortal, const std::string& userid,
            const std::string& msg);
  std::string PortalBody(const std::string& userid, const std::string& msg) const;
  clsControl& Context() const;

  std::shared_ptr<clsControl> context_;
  std::string shareString_;
  std::string sendUser_;
  std::string vouchType_;
  std::string vouchID_;
  std::string funcNo_;
  std::string messageHeadTitle_ = "TessarinW7预算管理";
  std::string messageBodyTitle_;
  std::string classID_ = "1000";
  std::string dataSourceFull_;
};

}  // namespace corvane

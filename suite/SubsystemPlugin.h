#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsVoucher;
class clsVoucherChild;
class clsVouchers;

// Default of a business subsystem's control plug-in ("W7" + subsystem id +
// "Ctrl.clsCtrl"), for the demo and the command-line host. It keeps the
// documents of its subsystem that are in over-budget approval in the account
// database's table W7_OverVoucher, each in the document XML form with its
// approval state and last approval step. Late bound it answers
// "Init"(connection), "GetOverVouchers"([key]), "SetOverVoucherFlag"(set),
// "CheckUnhandledForms"(item or subject list), "CheckUnhandledByCtrlAccountForms"(),
// "ClearOverVoucherFlag"(item or subject list) and the property "ShareString";
// a plug-in with more members can derive from it and pass the rest on.
//
// A document in an intermediate state is one waiting for approval (iOverFlag
// 1); it concerns an item through its waiting lines (OverFlag 1) of that
// item. The general ledger is told the item's subjects instead, as
// "<List><Code>..</Code>..</List>": its lines belong to the item when their
// subject code starts with a listed code; other subsystems compare the line's
// item code with the item exactly.
class SubsystemPlugin : public Object {
 public:
  explicit SubsystemPlugin(std::string sysID);

  // The prog id of the plug-in of a subsystem.
  static std::string ProgId(const std::string& sysID);

  // Keeps the account connection (no object is kept as none).
  void Init(const std::shared_ptr<ado::Connection>& connection);

  // A new set of every document of the subsystem waiting for approval
  // (iOverFlag 1), in key order. Each document is read from its XML; the
  // row's key is its PKID. Error 91 without a connection; database and XML
  // errors reach the caller.
  std::shared_ptr<clsVouchers> GetOverVouchers();
  // A set holding only the document of `pkid`, whatever its approval state
  // (a decided one may be taken back); empty when the subsystem has none.
  std::shared_ptr<clsVouchers> GetOverVouchers(const std::string& pkid);

  // Stores the approval flags of every document of the set in its row: the
  // document's OverFlag, Auditor and AuditTime, and by RowID its lines'
  // OverFlag, AuditOpinion and AuditRemark (handed with apostrophes doubled,
  // stored as the approver wrote it; the row's cAuditRemark holds the lines'
  // remarks). They are set in the stored XML in place: amounts and all else
  // stay as stored. False, with the reason in ShareString and nothing stored,
  // when a document or one of its lines is not held, or the document's stored
  // state does not allow the handed one: a decision (2 approved, 3 rejected)
  // only on a waiting document (1), a take back (1) only of a decision. Each
  // row is written only while it still has the state that was read, so where
  // a server does not lock what a transaction read, the second of two
  // decisions is refused too (the caller rolls back what the set stored
  // before it). Error 91 without a connection; database errors reach the
  // caller.
  bool SetOverVoucherFlag(const std::shared_ptr<clsVouchers>& vouchers);

  // Keeps a document whose check needs approval waiting (OverFlag 1, set on
  // `voucher` too), as the subsystem does after such a check: a new row, or
  // the stored document replaced by this one while it is not decided. False,
  // with the reason in ShareString and nothing stored, for a document without
  // a PKID or one stored approved or rejected: a decision and what it posted
  // stand until the decision is taken back. The stored state is read and
  // written in one transaction (a savepoint of the caller's), so two holders
  // and an approver never interleave; where a server does not lock what a
  // transaction read, a row decided meanwhile is left alone too. Error 91
  // without a connection; database errors reach the caller.
  bool HoldOverVoucher(clsVoucher& voucher);
  // Why the stored document `pkid` is not held again ("" when it would be): it is approved
  // or rejected. A holder asks before its check, so a decided document is neither checked
  // again nor sent to the approvers; HoldOverVoucher reads the state afresh.
  std::string HoldRefusal(const std::string& pkid);

  // The reason of the last False answer.
  const std::string& ShareString() const { return shareString_; }

  // Whether a waiting document has a waiting line of the item (or subjects).
  // Error 91 without a connection, 5 for a subject list that is not XML.
  bool CheckUnhandledForms(const std::string& itemOrSubjects);
  // Whether any document of the subsystem waits for approval.
  bool CheckUnhandledByCtrlAccountForms();
  // Sets the waiting lines of the item (or subjects) of every waiting
  // document back to 0 (never over); a document left without a waiting line
  // is no longer waiting either (0). Stored in place (cVoucherXml, iOverFlag);
  // nothing else changes. An empty subject list clears nothing.
  void ClearOverVoucherFlag(const std::string& itemOrSubjects);

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override;

 private:
  std::shared_ptr<clsVouchers> Load(const std::string& condition);
  const std::shared_ptr<ado::Connection>& Connection() const;
  std::string Select(const std::string& condition) const;
  // What a decision stores: the document's stored XML with the flags set in
  // place (nothing else of it is rewritten), and the row's columns.
  struct Decision {
    std::shared_ptr<xml::XmlDocument> xml = std::make_shared<xml::XmlDocument>();
    std::string pkid;
    int16_t storedFlag = 0;
    int16_t overFlag = 0;
    std::string auditor;
    std::string auditTime;
    std::string remarks;
  };
  // The decision on a stored document; no object (and ShareString set) when
  // the document or one of its lines is not held, or its state refuses it.
  std::shared_ptr<Decision> MergeFlags(clsVoucher& decided);
  // False when the row no longer has the state the decision was read with.
  bool Store(const Decision& decision);
  // The stored OverFlag of the document `pkid`; kNotHeld when there is none.
  int16_t StoredFlag(const std::string& pkid);
  static constexpr int16_t kNotHeld = -1;
  // Why a document stored approved or rejected (`stored`) is left as it stands.
  std::string DecidedRefusal(const std::string& pkid, int16_t stored) const;
  // Stores a document to wait: a new row, or over the row while it has `stored`; false
  // when the row has changed meanwhile.
  bool StoreWaiting(clsVoucher& voucher, int16_t stored);

  // The waiting documents of the subsystem, in key order, each read from its
  // XML with the row's key as its PKID.
  std::vector<std::shared_ptr<clsVoucher>> WaitingDocuments();
  // Whether a line belongs to the item or to one of the subjects.
  std::function<bool(const clsVoucherChild&)> LineMatcher(const std::string& itemOrSubjects) const;

  std::string sysID_;
  std::shared_ptr<ado::Connection> connection_;
  std::string shareString_;
};

}  // namespace corvane

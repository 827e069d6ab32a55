#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/XmlDocument.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsVoucher;
class clsVouchers;

// Default of a business subsystem's control plug-in ("W7" + subsystem id +
// "Ctrl.clsCtrl"), for the demo and the command-line host. It keeps the
// documents of its subsystem that are in over-budget approval in the account
// database's table W7_OverVoucher, each in the document XML form with its
// approval state and last approval step. Late bound it answers
// "Init"(connection), "GetOverVouchers"([key]), "SetOverVoucherFlag"(set) and
// the property "ShareString"; a plug-in with more members can derive from it
// and pass the rest on.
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
  // when a document or one of its lines is not held. Error 91 without a
  // connection; database errors reach the caller.
  bool SetOverVoucherFlag(const std::shared_ptr<clsVouchers>& vouchers);

  // The reason of the last False answer.
  const std::string& ShareString() const { return shareString_; }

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
    int16_t overFlag = 0;
    std::string auditor;
    std::string auditTime;
    std::string remarks;
  };
  // The decision on a stored document; no object (and ShareString set) when
  // the document or one of its lines is not held.
  std::shared_ptr<Decision> MergeFlags(clsVoucher& decided);
  void Store(const Decision& decision);

  std::string sysID_;
  std::shared_ptr<ado::Connection> connection_;
  std::string shareString_;
};

}  // namespace corvane

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsVoucherChilds;
class clsFactDatas;
class clsRules;

// A business document of a subsystem in the form the budget check works on:
// the header, its lines, the rules and fact data gathered for it by a check,
// and the verdict of the last check. It holds values; besides a few write
// conversions its own work is the document XML (GetXml, LoadXml).
class CORVANE_EXPORT clsVoucher : public Object {
 public:
  // The document's key in its subsystem.
  const std::string& PKID() const { return pkid_; }
  void PKID(const std::string& value) { pkid_ = value; }
  // Subsystem id ("GL", "NE", ...), stored upper-cased.
  const std::string& ControlObject() const { return controlObject_; }
  void ControlObject(const std::string& value);
  // A text the subsystem keeps with the document, stored upper-cased.
  const std::string& TimeStamp() const { return timeStamp_; }
  void TimeStamp(const std::string& value);
  const std::string& VoucherType() const { return voucherType_; }
  void VoucherType(const std::string& value) { voucherType_ = value; }
  const std::string& VoucherFlag() const { return voucherFlag_; }
  void VoucherFlag(const std::string& value) { voucherFlag_ = value; }
  const std::string& VoucherCode() const { return voucherCode_; }
  void VoucherCode(const std::string& value) { voucherCode_ = value; }
  const std::string& VoucherDate() const { return voucherDate_; }
  void VoucherDate(const std::string& value) { voucherDate_ = value; }
  const std::string& Summary() const { return summary_; }
  void Summary(const std::string& value) { summary_ = value; }
  // Already audited in its subsystem.
  bool VoucherAudited() const { return voucherAudited_; }
  void VoucherAudited(bool value) { voucherAudited_ = value; }
  // Approval state: 0 never over, 1 waiting, 2 approved, 3 rejected.
  int16_t OverFlag() const { return overFlag_; }
  void OverFlag(int16_t value) { overFlag_ = value; }
  const std::string& Auditor() const { return auditor_; }
  void Auditor(const std::string& value) { auditor_ = value; }
  // Stored as given, except that a date of the year 1901 or earlier is
  // stored as "" (the subsystems' way of saying "no date").
  const std::string& AuditTime() const { return auditTime_; }
  void AuditTime(const std::string& value);
  // Verdict of the last check: -1 passed, 0 blocked, 1 needs approval,
  // 2 warning only, 3 no budget.
  int16_t ControlResult() const { return controlResult_; }
  void ControlResult(int16_t value) { controlResult_ = value; }
  const std::string& ControlResultInfo() const { return controlResultInfo_; }
  void ControlResultInfo(const std::string& value) { controlResultInfo_ = value; }
  const std::string& Remark1() const { return remark1_; }
  void Remark1(const std::string& value) { remark1_ = value; }
  const std::string& Remark2() const { return remark2_; }
  void Remark2(const std::string& value) { remark2_ = value; }

  // Object members: a write stores the reference given, shared and not
  // copied (no object empties the member); a read while none is held creates
  // an empty collection, not set up, keeps it and gives it.
  std::shared_ptr<clsVoucherChilds> VoucherChilds();
  void VoucherChilds(const std::shared_ptr<clsVoucherChilds>& value);

  // Fills the document from its XML: the fourteen header fields it reads
  // are overwritten, the lines read are added after those held. Fields the
  // XML does not carry keep their values; a line flag that is absent keeps
  // the new line's default. Errors reach the caller with what was done before
  // them kept: 1010 with the reason, and nothing changed, for a text that is
  // no XML (characters XML cannot carry included) and for lines that share a
  // RowID with each other or with a line held (no line is ever dropped);
  // 91 when VoucherChilds or a line's cdefine is missing; 6 for an integer
  // out of range.
  bool LoadXml(const std::string& strXml);
  // The document XML: root Voucher, fifteen header elements, then
  // VoucherChilds with one VoucherChild per line. Compact, no declaration.
  // A line's cdefine element holds the fields of its CaliberCDefineXml as
  // markup, so LoadXml reads back the same fields. A value XML cannot carry
  // raises error 5: such a text is never written.
  std::string GetXml();

  // When False, a check neither writes fact data back nor stores audit
  // information.
  bool IsUpdateDatabase() const { return isUpdateDatabase_; }
  void IsUpdateDatabase(bool value) { isUpdateDatabase_ = value; }
  void FactDatas(const std::shared_ptr<clsFactDatas>& value);
  std::shared_ptr<clsFactDatas> FactDatas();
  void Rules(const std::shared_ptr<clsRules>& value);
  std::shared_ptr<clsRules> Rules();

  // The over-budget result XML and the over-budget grid XML of the lines.
  std::string GetOverBudgetDetailsXml();
  std::string GetOverDetailsXml();

  // When True, a check writes fact data back whatever the verdict and sends
  // no approval request.
  bool IsModifyRate() const { return isModifyRate_; }
  void IsModifyRate(bool value) { isModifyRate_ = value; }

  // True when the last check of this document could not decide: an error in
  // the data or the set-up ended it and was turned into the verdict blocked,
  // with the error's text in ControlResultInfo. A line without budget is a
  // verdict (no budget), not such a failure. Only the check sets it; it is no
  // field of the document XML.
  bool CheckFailed() const { return checkFailed_; }

 private:
  friend class clsControl;

  std::string pkid_;
  std::string controlObject_;
  std::string timeStamp_;
  std::string voucherType_;
  std::string voucherFlag_;
  std::string voucherCode_;
  std::string voucherDate_;
  std::string summary_;
  bool voucherAudited_ = false;
  int16_t overFlag_ = 0;
  std::string auditor_;
  std::string auditTime_;
  int16_t controlResult_ = 0;
  std::string controlResultInfo_;
  std::string remark1_;
  std::string remark2_;
  std::shared_ptr<clsVoucherChilds> voucherChilds_;
  bool isUpdateDatabase_ = true;
  std::shared_ptr<clsFactDatas> factDatas_;
  std::shared_ptr<clsRules> rules_;
  bool isModifyRate_ = false;
  bool checkFailed_ = false;
};

}  // namespace corvane

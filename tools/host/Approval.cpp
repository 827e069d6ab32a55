/*
 * Links the host to a document's subsystem plug-in, which holds the document for approval, and
 * builds an approver's opinion XML covering every line of a document.
 */
#include "tools/host/Approval.h"

#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Variant.h"
#include "suite/SubsystemPlugin.h"
#include "tools/host/HostText.h"

namespace corvane::host {

std::string HoldForApproval(corvane::clsControl& control, corvane::clsVoucher& voucher) {
  corvane::SubsystemPlugin plugin(voucher.ControlObject());
  plugin.Init(control.GetCnn());
  // An empty string means the document was held; otherwise the plug-in's ShareString gives the
  // reason it was not.
  return plugin.HoldOverVoucher(voucher) ? "" : plugin.ShareString();
}

std::string Opinions(corvane::clsVoucher& voucher, const std::string& opinion,
                     const std::string& remark) {
  std::string xml = "<Opinions>";
  // Every line gets the same opinion and remark, so a document with no lines yields just
  // "<Opinions></Opinions>".
  for (int32_t i = 0; i < voucher.VoucherChilds()->Count(); ++i) {
    xml += "<Line><RowID>" + XmlText(voucher.VoucherChilds()->Item(corvane::Variant(i))->RowID()) +
           "</RowID><AuditOpinion>" + XmlText(opinion) + "</AuditOpinion><AuditRemark>" +
           XmlText(remark) + "</AuditRemark></Line>";
  }
  return xml + "</Opinions>";
}

}  // namespace corvane::host

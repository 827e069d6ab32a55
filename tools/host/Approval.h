#pragma once

#include <cstdint>
#include <string>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"

namespace corvane::host {

constexpr int16_t kNeedsApproval = 1;

// Keeps a document that needs approval waiting in its subsystem, as the subsystem does after
// the check: through its stand-in plug-in, on the context's account connection. Why it was
// not held ("" when it was): a document without a key, or one decided already.
std::string HoldForApproval(clsControl& control, clsVoucher& voucher);
// Opinions of an approver on every line of a document (AuditOpinionXml).
std::string Opinions(clsVoucher& voucher, const std::string& opinion, const std::string& remark);

}  // namespace corvane::host

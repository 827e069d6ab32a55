// Uses the public C++ classes of an installed Corvane.
#include <corvane/core/clsControl.h>
#include <corvane/documents/clsVoucher.h>
#include <corvane/platform/Error.h>
#include <corvane/platform/Registry.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main() {
  auto control = std::make_shared<corvane::clsControl>();
  // No server behind this connection string: Init answers False with the reason.
  if (control->Init(corvane::Variant(std::string("Data Source=;")))) return 1;
  if (control->ShareString().empty()) return 1;
  auto voucher = std::make_shared<corvane::clsVoucher>();
  try {
    voucher->LoadXml("<not a document");
    return 1;
  } catch (const corvane::Error&) {
    // Text that is no XML is refused with the component's error.
  }
  corvane::ObjectPtr plugin = corvane::CreateObject("W7GLCtrl.clsCtrl");
  std::vector<corvane::Variant> none;
  try {
    plugin->Invoke("NoSuchMember", none);
  } catch (const corvane::Error& error) {
    std::printf("C++: error %d\n", static_cast<int>(error.number()));
    return error.number() == 438 ? 0 : 1;
  }
  return 1;
}

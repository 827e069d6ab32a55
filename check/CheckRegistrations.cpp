// The creatable classes of the check engine, registered when the library is
// loaded, under their prog ids "Corvane.<class>".

#include <memory>

#include "check/clsAuditInfoPass.h"
#include "platform/Registry.h"

namespace corvane {
namespace {

struct CheckRegistrations {
  CheckRegistrations() {
    Registry::Instance().Register(clsAuditInfoPass::kProgId,
                                  [] { return std::make_shared<clsAuditInfoPass>(); });
  }
};

const CheckRegistrations registrations;

}  // namespace
}  // namespace corvane

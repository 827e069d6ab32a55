// Every public class becomes callable by name and creatable by its prog id
// when the library is loaded.

#include "com/ComRegistrations.h"

namespace corvane {
namespace {

std::vector<std::string>& ProgIds() {
  static std::vector<std::string> progIds;
  return progIds;
}

struct ComRegistrations {
  ComRegistrations() {
    RegisterCoreMembers();
    RegisterOptionMembers();
    RegisterDocumentMembers();
    RegisterOverBudgetMembers();
    RegisterFactDataMembers();
    RegisterCheckMembers();
    RegisterControlMembers();
  }
};

const ComRegistrations registrations;

}  // namespace

const std::vector<std::string>& ComProgIds() { return ProgIds(); }

void AddComProgId(const std::string& progId) { ProgIds().push_back(progId); }
}  // namespace corvane

#include "suite/SuiteDefaults.h"

#include <memory>

#include "core/clsControl.h"
#include "core/modResources.h"
#include "platform/Registry.h"
#include "suite/AuthorityService.h"
#include "suite/BudgetService.h"
#include "suite/GLPlugin.h"
#include "suite/MessageCenter.h"
#include "suite/ReferenceClient.h"
#include "suite/ResourceServiceFactory.h"
#include "suite/SubsystemPlugin.h"

namespace corvane {
namespace {

// Registers the defaults when the library is loaded, as if the suite were
// installed.
struct SuiteDefaultsRegistrar {
  SuiteDefaultsRegistrar() { RegisterSuiteDefaults(); }
};

const SuiteDefaultsRegistrar registrar;

}  // namespace

void RegisterSuiteDefaults() {
  Registry& registry = Registry::Instance();
  registry.Register(modResources::kFactoryProgId,
                    [] { return std::make_shared<ResourceServiceFactory>(); });
  // Created beside the factory and never called: a plain object will do.
  registry.Register(modResources::kFormatterProgId, [] { return std::make_shared<Object>(); });
  registry.Register(modResources::kEnumLangProgId, [] { return std::make_shared<Object>(); });
  registry.Register(clsControl::kBudgetServiceClassId,
                    [] { return std::make_shared<BudgetService>(); });
  registry.Register(clsControl::kAuthorityServiceClassId,
                    [] { return std::make_shared<AuthorityService>(); });
  registry.Register(clsControl::kMessageCenterProgId, [] {
    return std::make_shared<MessageCenter>(MessageCenter::ConfiguredOutbox());
  });
  // The control plug-ins of the subsystems the demo controls.
  for (const char* sysID : {"GL", "NE"}) {
    registry.Register(SubsystemPlugin::ProgId(sysID),
                      [sysID] { return std::make_shared<SubsystemPlugin>(sysID); });
  }
  registry.Register(clsControl::kGLCtrlProgId, [] { return std::make_shared<GLPlugin>(); });
  registry.Register(clsControl::kReferenceClientProgId,
                    [] { return std::make_shared<ReferenceClient>(); });
}

}  // namespace corvane

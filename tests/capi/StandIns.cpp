// Stand-ins for "Corvane.clsControl" and "Corvane.clsVoucher" with the few
// members the C example calls, so that it runs end to end against the real
// classes before their late-bound face is registered. Each registers itself
// only where nothing is registered yet: the face itself wins when present.
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace corvane {
namespace {

void RequireCount(const std::vector<Variant>& args, size_t count) {
  if (args.size() != count)
    Raise(450, "Corvane", "Wrong number of arguments or invalid property assignment");
}

class StandInVoucher : public Object {
 public:
  std::shared_ptr<clsVoucher> voucher = std::make_shared<clsVoucher>();

  Variant Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) override {
    const std::string member = text::LCase(name);
    if (kind == CallKind::Method && member == "loadxml") {
      RequireCount(args, 1);
      return Variant(voucher->LoadXml(args[0].ToString()));
    }
    if (kind == CallKind::PropertyGet && member == "controlresult") {
      RequireCount(args, 0);
      return Variant(voucher->ControlResult());
    }
    if (kind == CallKind::PropertyGet && member == "controlresultinfo") {
      RequireCount(args, 0);
      return Variant(voucher->ControlResultInfo());
    }
    return Object::Invoke(name, args, kind);
  }
};

class StandInControl : public Object {
 public:
  Variant Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) override {
    const std::string member = text::LCase(name);
    if (kind == CallKind::Method && member == "init") {
      RequireCount(args, 1);
      return Variant(control_->Init(args[0]));
    }
    if (kind == CallKind::PropertyGet && member == "sharestring") {
      RequireCount(args, 0);
      return Variant(control_->ShareString());
    }
    if (kind == CallKind::Method && member == "checkoverbudget") {
      RequireCount(args, 1);
      auto standIn = args[0].ToObjectOf<StandInVoucher>();
      if (!standIn) RaisePlatform(errnum::kObjectNotSet, "CheckOverBudget");
      control_->CheckOverBudget(standIn->voucher);
      return args[0];
    }
    return Object::Invoke(name, args, kind);
  }

 private:
  std::shared_ptr<clsControl> control_ = std::make_shared<clsControl>();
};

struct StandInRegistrar {
  StandInRegistrar() {
    Registry& registry = Registry::Instance();
    if (!registry.IsRegistered("Corvane.clsControl")) {
      registry.Register("Corvane.clsControl", [] { return std::make_shared<StandInControl>(); });
    }
    if (!registry.IsRegistered("Corvane.clsVoucher")) {
      registry.Register("Corvane.clsVoucher", [] { return std::make_shared<StandInVoucher>(); });
    }
  }
};

const StandInRegistrar registrar;

}  // namespace
}  // namespace corvane

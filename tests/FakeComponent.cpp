#include "tests/FakeComponent.h"

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane::test {

void FakeComponent::On(const std::string& name, Handler handler) {
  handlers_[text::LCase(name)] = std::move(handler);
}

void FakeComponent::Answer(const std::string& name, size_t position, const Variant& answer) {
  On(name, [position, answer](std::vector<Variant>& args) {
    if (position < args.size()) args[position] = answer;
    return answer;
  });
}

void FakeComponent::Fail(const std::string& name, int32_t number, const std::string& description) {
  On(name, [number, description](std::vector<Variant>&) -> Variant {
    throw Error(number, "FakeComponent", description);
  });
}

std::vector<FakeComponent::Call> FakeComponent::CallsOf(const std::string& name) const {
  std::vector<Call> calls;
  for (const Call& call : calls_) {
    if (text::LCase(call.name) == text::LCase(name)) calls.push_back(call);
  }
  return calls;
}

Variant FakeComponent::Invoke(const std::string& name, std::vector<Variant>& args,
                              CallKind /*kind*/) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (keepCalls_) calls_.push_back({name, args});
  auto found = handlers_.find(text::LCase(name));
  if (found == handlers_.end()) return Variant();
  return found->second(args);
}

}  // namespace corvane::test

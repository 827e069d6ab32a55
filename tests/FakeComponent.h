#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane::test {

// A programmable stand-in for an outside component of the suite (authority
// service, budget service, general-ledger plug-in, message centre), called
// late bound like the real one. It records every call with its arguments and
// answers each member by the handler set for it; a member without a handler
// answers Empty.
//
//   auto authority = std::make_shared<FakeComponent>();
//   authority->Answer("CheckRight", 3, Variant("refused"));  // out argument 3
//   RegisterFake(clsControl::kAuthorityServiceClassId, authority);
class FakeComponent : public Object {
 public:
  struct Call {
    std::string name;
    std::vector<Variant> args;  // as passed in, before the handler wrote any
  };
  using Handler = std::function<Variant(std::vector<Variant>& args)>;

  // Member `name` (compared without regard to case) runs `handler`.
  void On(const std::string& name, Handler handler);
  // Member `name` writes `answer` into its by-reference argument at
  // `position` (when passed) and returns it too.
  void Answer(const std::string& name, size_t position, const Variant& answer);
  // Member `name` raises `error`.
  void Fail(const std::string& name, int32_t number, const std::string& description);

  // Whether calls are recorded (they are unless switched off): a benchmark's
  // fake answering hundreds of thousands of calls need not hold them.
  void KeepCalls(bool keep) { keepCalls_ = keep; }
  const std::vector<Call>& Calls() const { return calls_; }
  // The calls of one member, in order.
  std::vector<Call> CallsOf(const std::string& name) const;

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override;

 private:
  std::recursive_mutex mutex_;  // checks on several threads share one fake
  std::map<std::string, Handler> handlers_;
  std::vector<Call> calls_;
  bool keepCalls_ = true;
};

}  // namespace corvane::test

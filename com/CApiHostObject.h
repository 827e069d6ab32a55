#pragma once

#include <string>
#include <vector>

#include "include/corvane.h"
#include "platform/Object.h"

namespace corvane {

// An instance of a component the host registered through the C interface.
// Calls by name go to the host's invoke callback; every argument is passed by
// reference, so what the callback leaves in one comes back to the caller. A
// failure the callback reports is raised as that component's error.
class CApiHostObject : public Object {
 public:
  CApiHostObject(std::string progId, const corvane_component& component, void* instance);
  ~CApiHostObject() override;
  CApiHostObject(const CApiHostObject&) = delete;
  CApiHostObject& operator=(const CApiHostObject&) = delete;

  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override;

 private:
  [[noreturn]] void RaiseHostError(const std::string& name, const corvane_error& error) const;

  std::string progId_;
  corvane_component component_;
  void* instance_;
};

}  // namespace corvane

#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

// Process-wide table of creatable classes: prog id or class id -> factory.
// Only what was registered can ever be created; an id built from input never
// loads code by name or path. Ids are compared without regard to case.
class CORVANE_EXPORT Registry {
 public:
  using Factory = std::function<ObjectPtr()>;

  static Registry& Instance();

  // Registers or replaces the factory of `id`.
  void Register(const std::string& id, Factory factory);
  void Unregister(const std::string& id);
  bool IsRegistered(const std::string& id) const;

  // Creates an object of `id`; error 429 when `id` is unknown, its factory
  // fails or gives no object.
  ObjectPtr Create(const std::string& id) const;

 private:
  Registry() = default;
  static std::string KeyOf(const std::string& id);

  mutable std::mutex mutex_;
  std::map<std::string, Factory> factories_;
};

// Shorthand for Registry::Instance().Create(id).
CORVANE_EXPORT ObjectPtr CreateObject(const std::string& id);

}  // namespace corvane

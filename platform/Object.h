#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Variant.h"

namespace corvane {

// How a late-bound member is reached: a method call, a property read or a
// property write (the new value is the last argument).
enum class CallKind { Method, PropertyGet, PropertyPut };

// Base of every class that can be held in a Variant, created by prog id or
// called late bound. Objects live in std::shared_ptr; an empty pointer is
// "no object".
class CORVANE_EXPORT Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  // Late-bound call. `name` is compared without regard to case; `args` are
  // passed by reference so in/out parameters can be written back. The default
  // supports no member and raises error 438.
  virtual Variant Invoke(const std::string& name, std::vector<Variant>& args,
                         CallKind kind = CallKind::Method);

  // The id of a member for InvokeById, resolved once so that later calls skip
  // the name. The default gives every distinct name (without regard to case)
  // one process-wide id, so every class that answers Invoke can be called by
  // id. Raises 438 for an empty name.
  virtual int32_t GetIdOfName(const std::string& name);
  // Calls the member of `id` as Invoke would call it by name. The default
  // calls Invoke with the name of the id; error 438 for an id never given.
  virtual Variant InvokeById(int32_t id, std::vector<Variant>& args,
                             CallKind kind = CallKind::Method);
};

using ObjectPtr = std::shared_ptr<Object>;

}  // namespace corvane

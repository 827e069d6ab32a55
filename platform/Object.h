#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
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
  // calls the member of the member table registered for the object's class
  // and raises error 438 when there is no table or no such member.
  virtual Variant Invoke(const std::string& name, std::vector<Variant>& args,
                         CallKind kind = CallKind::Method);

  // The id of a member for InvokeById, resolved once so that later calls skip
  // the name. The default gives the id of the class's member table (438 for a
  // name it does not hold); a class without a table gets one process-wide id
  // per distinct name (without regard to case), so every class that answers
  // Invoke can be called by id. Raises 438 for an empty name.
  virtual int32_t GetIdOfName(const std::string& name);
  // Calls the member of `id` as Invoke would call it by name. The default
  // calls the member of the class's table, or Invoke with the name of the id;
  // error 438 for an id never given.
  virtual Variant InvokeById(int32_t id, std::vector<Variant>& args,
                             CallKind kind = CallKind::Method);
};

using ObjectPtr = std::shared_ptr<Object>;

// The late-bound members of one class: names resolved once to ids, calls by
// id. Registered per concrete class, so the layers below the late-bound face
// need not know it.
class MemberTable {
 public:
  virtual ~MemberTable() = default;
  // The id of the member named `name` (without regard to case), or -1.
  virtual int32_t IdOfName(const std::string& name) const = 0;
  // Calls member `id` on `self`, an object of the table's class. Raises 438
  // for an unknown id, 450 for a wrong argument count or an access the member
  // has not, and writes by-reference arguments back into `args`.
  virtual Variant Invoke(Object& self, int32_t id, std::vector<Variant>& args,
                         CallKind kind) const = 0;
  // The member names, in id order.
  virtual std::vector<std::string> Names() const = 0;
};

// Registers (or replaces) the member table of the class `type`.
void RegisterMemberTable(std::type_index type, std::shared_ptr<const MemberTable> table);
// The member table of `type`, or null.
std::shared_ptr<const MemberTable> FindMemberTable(std::type_index type);
// Every registered table with its class.
std::vector<std::pair<std::type_index, std::shared_ptr<const MemberTable>>> MemberTables();

}  // namespace corvane

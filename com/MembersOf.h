#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "com/ComMembers.h"
#include "com/ComRegistrations.h"
#include "platform/Registry.h"

namespace corvane {

// Builds the member table of class T row by row and registers it:
//
//   MembersOf<clsOption>()
//       .Text("ControlVersion", &clsOption::ControlVersion, &clsOption::ControlVersion)
//       .Method("Init", 1, [](clsOptions& o, CallArgs& a) { return Variant(o.Init(...)); })
//       .Register();
//
// Calls reach T through the table registered for exactly T, so the cast of
// the object is safe.
template <class T>
class MembersOf {
 public:
  using Call = std::function<Variant(T&, CallArgs&)>;
  using Write = std::function<void(T&, CallArgs&)>;

  // A method of `argc` arguments; the last `defaults.size()` are optional.
  MembersOf& Method(std::string name, size_t argc, Call call, std::vector<Variant> defaults = {},
                    std::vector<size_t> byRef = {}) {
    MemberRow row;
    row.name = std::move(name);
    row.argc = argc;
    row.defaults = std::move(defaults);
    row.byRef = std::move(byRef);
    row.get = Wrap(std::move(call));
    rows_.push_back(std::move(row));
    return *this;
  }

  // A property; a null `write` makes it read-only, a null `read` write-only.
  // `argc` counts its indices.
  MembersOf& Property(std::string name, Call read, Write write = nullptr, size_t argc = 0,
                      std::vector<size_t> byRef = {}) {
    MemberRow row;
    row.name = std::move(name);
    row.argc = argc;
    row.byRef = std::move(byRef);
    row.isProperty = true;
    if (read) row.get = Wrap(std::move(read));
    if (write) {
      row.put = [write = std::move(write)](Object& self, CallArgs& args) {
        write(static_cast<T&>(self), args);
      };
    }
    rows_.push_back(std::move(row));
    return *this;
  }

  // Value properties over a getter/setter pair of T.
  MembersOf& Text(std::string name, const std::string& (T::*read)() const,
                  void (T::*write)(const std::string&) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToString()); }) : nullptr);
  }
  MembersOf& Boolean(std::string name, bool (T::*read)() const, void (T::*write)(bool) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToBoolean()); }) : nullptr);
  }
  MembersOf& Integer(std::string name, int16_t (T::*read)() const,
                     void (T::*write)(int16_t) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToInteger()); }) : nullptr);
  }
  MembersOf& Long(std::string name, int32_t (T::*read)() const,
                  void (T::*write)(int32_t) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToLong()); }) : nullptr);
  }
  // A count that loads the collection on first use.
  MembersOf& Long(std::string name, int32_t (T::*read)()) {
    return Property(std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); });
  }
  MembersOf& Double(std::string name, double (T::*read)() const,
                    void (T::*write)(double) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToDouble()); }) : nullptr);
  }

  // An object property: the write stores the reference given (no object
  // empties it); write "nullptr" for a read-only one.
  template <class U>
  MembersOf& ObjectRef(std::string name, std::shared_ptr<U> (T::*read)(),
                       void (T::*write)(const std::shared_ptr<U>&) = nullptr) {
    return Property(
        std::move(name), [read](T& o, CallArgs&) { return Variant((o.*read)()); },
        write ? Write([write](T& o, CallArgs& a) { (o.*write)(a.Value().ToObjectOf<U>()); })
              : nullptr);
  }

  // Public data members of T.
  MembersOf& TextField(std::string name, std::string T::*field) {
    return Property(
        std::move(name), [field](T& o, CallArgs&) { return Variant(o.*field); },
        [field](T& o, CallArgs& a) { o.*field = a.Value().ToString(); });
  }
  MembersOf& BooleanField(std::string name, bool T::*field) {
    return Property(
        std::move(name), [field](T& o, CallArgs&) { return Variant(o.*field); },
        [field](T& o, CallArgs& a) { o.*field = a.Value().ToBoolean(); });
  }

  // Registers the table for T and, when `progId` is given, T's factory.
  void Register(const std::string& progId = "") {
    RegisterMemberTable(typeid(T), std::make_shared<ComMembers>(std::move(rows_)));
    if (!progId.empty()) {
      Registry::Instance().Register(progId, [] { return std::make_shared<T>(); });
      AddComProgId(progId);
    }
  }

 private:
  static std::function<Variant(Object&, CallArgs&)> Wrap(Call call) {
    return [call = std::move(call)](Object& self, CallArgs& args) {
      return call(static_cast<T&>(self), args);
    };
  }

  std::vector<MemberRow> rows_;
};

}  // namespace corvane

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

// The arguments of one late-bound call as the member sees them: every
// argument it declares, omitted optional ones holding their defaults; for a
// property write the new value follows the indices. Conversions raise 13 for
// a value of the wrong type.
class CallArgs {
 public:
  explicit CallArgs(std::vector<Variant> values) : values_(std::move(values)) {}

  const Variant& operator[](size_t i) const { return values_[i]; }
  // An in/out argument: what is written here goes back to the caller.
  Variant& Ref(size_t i) { return values_[i]; }
  std::string Text(size_t i) const { return values_[i].ToString(); }
  int16_t Integer(size_t i) const { return values_[i].ToInteger(); }
  int32_t Long(size_t i) const { return values_[i].ToLong(); }
  double Double(size_t i) const { return values_[i].ToDouble(); }
  bool Boolean(size_t i) const { return values_[i].ToBoolean(); }
  template <class T>
  std::shared_ptr<T> Obj(size_t i) const {
    return values_[i].ToObjectOf<T>();
  }
  // The new value of a property write.
  const Variant& Value() const { return values_.back(); }

  std::vector<Variant>& values() { return values_; }

 private:
  std::vector<Variant> values_;
};

// One late-bound member: a method, or a property with a read, a write or
// both. `argc` counts the method's arguments (a property's indices); the
// last `defaults.size()` of them are optional. `byRef` lists the positions
// written back to the caller.
struct MemberRow {
  std::string name;
  size_t argc = 0;
  std::vector<Variant> defaults;
  std::vector<size_t> byRef;
  std::function<Variant(Object&, CallArgs&)> get;  // the method, or the property read
  std::function<void(Object&, CallArgs&)> put;     // the property write; null for none
  bool isProperty = false;
};

// The member table of one class: ids are the rows' positions.
class ComMembers : public MemberTable {
 public:
  explicit ComMembers(std::vector<MemberRow> rows);

  int32_t IdOfName(const std::string& name) const override;
  Variant Invoke(Object& self, int32_t id, std::vector<Variant>& args,
                 CallKind kind) const override;
  std::vector<std::string> Names() const override;

  const MemberRow& Row(int32_t id) const { return rows_[static_cast<size_t>(id)]; }

 private:
  std::vector<MemberRow> rows_;
  std::unordered_map<std::string, int32_t> ids_;  // lower-cased name -> id
};

}  // namespace corvane

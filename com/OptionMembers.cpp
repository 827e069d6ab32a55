// The late-bound face of the control options.

#include "com/ComRegistrations.h"
#include "com/MembersOf.h"
#include "core/clsOption.h"
#include "core/clsOptions.h"
#include "platform/ado/Connection.h"

namespace corvane {

// Registers the options record and its loader. On clsOption, IsStartGL and IsStartNE are
// read-write flags converted with ToBoolean.
void RegisterOptionMembers() {
  MembersOf<clsOption>()
      .Text("ControlVersion", &clsOption::ControlVersion, &clsOption::ControlVersion)
      .Boolean("IsStartGL", &clsOption::IsStartGL, &clsOption::IsStartGL)
      .Boolean("IsStartNE", &clsOption::IsStartNE, &clsOption::IsStartNE)
      .Register("Corvane.clsOption");

  using T = clsOptions;
  // ShareString has no setter, so it is read-only. Init's third argument defaults to "". On
  // clsOptions, IsStartGL and IsStartNE are methods with no arguments, not properties.
  MembersOf<T>()
      .Text("ShareString", &T::ShareString)
      .Method("Init", 3,
              [](T& o, CallArgs& a) {
                // Arguments map as 0 connection, 1 and 2 texts. Init's result goes back to the
                // script.
                return Variant(o.Init(a.Obj<ado::Connection>(0), a.Text(1), a.Text(2)));
              },
              {Variant("")})
      .Method("InitConnString", 2,
              [](T& o, CallArgs& a) { return Variant(o.InitConnString(a.Text(0), a.Text(1))); })
      .Method("CloseConnection", 0,
              [](T& o, CallArgs&) {
                // Any result of CloseConnection is dropped, so the script gets an empty Variant.
                o.CloseConnection();
                return Variant();
              })
      .Method("GetControlOption", 0, [](T& o, CallArgs&) { return Variant(o.GetControlOption()); })
      .Method("UpdateControlOption", 1,
              [](T& o, CallArgs& a) { return Variant(o.UpdateControlOption(a.Obj<clsOption>(0))); })
      .Method("IsStartGL", 0, [](T& o, CallArgs&) { return Variant(o.IsStartGL()); })
      .Method("IsStartNE", 0, [](T& o, CallArgs&) { return Variant(o.IsStartNE()); })
      .Register("Corvane.clsOptions");
}

}  // namespace corvane

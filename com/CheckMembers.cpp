// The late-bound face of the check engine's notice class.

#include "check/clsAuditInfoPass.h"
#include "com/ComRegistrations.h"
#include "com/MembersOf.h"

namespace corvane {

// Builds the member table of clsAuditInfoPass and registers it under the class's own kProgId.
// RegisterCheckMembers is one of the group functions run once when the library is loaded.
void RegisterCheckMembers() {
  using T = clsAuditInfoPass;
  // notice turns any member taking nine strings into a table entry, so WaitAuditInfo and
  // AlreadyAuditInfo share one wrapper. A member whose signature differs from exactly this one
  // does not compile here.
  auto notice = [](void (T::*send)(const std::string&, const std::string&, const std::string&,
                                   const std::string&, const std::string&, const std::string&,
                                   const std::string&, const std::string&, const std::string&)) {
    // Each of the nine arguments goes through Text, so a value that cannot become a string raises
    // 13 before the member runs.
    return [send](T& o, CallArgs& a) {
      (o.*send)(a.Text(0), a.Text(1), a.Text(2), a.Text(3), a.Text(4), a.Text(5), a.Text(6),
                a.Text(7), a.Text(8));
      // The notice members give back nothing, so the call returns an empty Variant.
      return Variant();
    };
  };
  MembersOf<T>()
      .Method("Init", 1, [](T& o, CallArgs& a) { return Variant(o.Init(a[0])); })
      .Method("WaitAuditInfo", 9, notice(&T::WaitAuditInfo))
      .Method("AlreadyAuditInfo", 9, notice(&T::AlreadyAuditInfo))
      .Text("ShareString", &T::ShareString)
      .Method("SendMessage", 5,
              [](T& o, CallArgs& a) {
                // The first three arguments are converted to Boolean and the last two to text. Any
                // of them that will not convert raises 13 before SendMessage runs.
                o.SendMessage(a.Boolean(0), a.Boolean(1), a.Boolean(2), a.Text(3), a.Text(4));
                return Variant();
              })
      .Text("SendUser", &T::SendUser, &T::SendUser)
      .Text("VouchType", &T::VouchType, &T::VouchType)
      .Text("VouchID", &T::VouchID, &T::VouchID)
      .Text("FuncNo", &T::FuncNo, &T::FuncNo)
      .Text("MessageHeadTitle", &T::MessageHeadTitle, &T::MessageHeadTitle)
      .Property(
          "MessageBodyTitle", [](T& o, CallArgs&) { return o.MessageBodyTitle(); },
          [](T& o, CallArgs& a) { o.MessageBodyTitle(a.Value()); })
      .Text("ClassID", &T::ClassID, &T::ClassID)
      .Property(
          "DataSourceFull", [](T& o, CallArgs&) { return o.DataSourceFull(); },
          [](T& o, CallArgs& a) { o.DataSourceFull(a.Value()); })
      .Register(T::kProgId);
}

}  // namespace corvane

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsCtrlObject;
class clsCtrlObjects;

// One control account as the control administration works on it: a
// connection of its own to the account's database, opened by the constructor
// and closed with the object (a transaction left open on it is rolled back),
// and the account's controlled subsystems, read through that connection from
// the budget database. The context's own connection is never touched.
//
//   CtrlAccountSession account(id, connString, budgetDataBaseName);
//   for (const auto& subsystem : account.StartedSubsystems()) {
//     ObjectPtr plugin = account.Plugin(subsystem->SysID());
//     ...
//   }
class CtrlAccountSession {
 public:
  // Errors of the open and of the subsystems' load reach the caller.
  CtrlAccountSession(std::string accountID, const std::string& connString,
                     const std::string& budgetDataBaseName);
  ~CtrlAccountSession();
  CtrlAccountSession(const CtrlAccountSession&) = delete;
  CtrlAccountSession& operator=(const CtrlAccountSession&) = delete;

  const std::string& AccountID() const { return accountID_; }
  const std::shared_ptr<ado::Connection>& Connection() const { return cnn_; }

  // The account's subsystems whose control is started, in position order.
  std::vector<std::shared_ptr<clsCtrlObject>> StartedSubsystems() const;

  // The subsystem's plug-in ("W7" + id + "Ctrl.clsCtrl", the id as given),
  // set up (Init) with this account's connection. Only registered plug-ins
  // are created (error 429 otherwise); an id that is not 2 to 4 ASCII letters
  // or digits is refused with error 5 before any lookup.
  ObjectPtr Plugin(const std::string& sysID) const;

 private:
  std::string accountID_;
  std::shared_ptr<ado::Connection> cnn_;
  std::shared_ptr<clsCtrlObjects> ctrlObjects_;
};

}  // namespace corvane

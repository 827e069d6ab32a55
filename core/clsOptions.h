#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsOption;

// Reads and writes the control options of a control account: the version from
// BG_CtrlVersion, the started flags from the controlled subsystems (those the
// context reads: of the budget database name, or of the connection's current
// database without one), and writes them back into AccInformation and the
// controlled subsystems in one transaction. The option is read once per
// object; an update sets the flags it saved into it.
class CORVANE_EXPORT clsOptions : public Object {
 public:
  // The text left by the last failed UpdateControlOption (or Init).
  const std::string& ShareString() const { return shareString_; }

  // Keeps the connection, the control account id and the budget database
  // name that prefixes BG_CtrlVersion and AccInformation. Opens nothing.
  // False, with the reason in ShareString, when the name is not a plain
  // identifier.
  bool Init(const std::shared_ptr<ado::Connection>& objCnn, const std::string& sCtrlAccountID,
            const std::string& sBudgetDataBaseName = "");

  // Keeps a connection string to be opened on first use, and the control
  // account id; the tables are then those of that connection's database.
  bool InitConnString(const std::string& connString, const std::string& sCtrlAccountID);

  // Closes the connection when open (also one handed to Init) and drops it.
  void CloseConnection();

  // The cached option, read on the first call. Error 1035; the option made
  // before a failure stays cached, filled as far as the reading went.
  std::shared_ptr<clsOption> GetControlOption();

  // Writes the version and the GL and NE started flags in one transaction:
  // bIsStart of "GL" and "NE" takes them, every other controlled subsystem
  // ("ST" included) its loaded flag; the rule rows stay. False with
  // ShareString = message 1036 when the version update fails, or the error's
  // description when the flags or the commit fail, a started flag of a
  // subsystem that is not controlled (no rule row of the account) included;
  // everything is rolled back then. A failing begin of the transaction raises.
  bool UpdateControlOption(const std::shared_ptr<clsOption>& obj);

  // The flags of GetControlOption; its error passed on.
  bool IsStartGL();
  bool IsStartNE();

 private:
  const std::shared_ptr<ado::Connection>& GetConnection();
  void ReadControlOption(clsOption& option);
  void UpdateVersion(const std::shared_ptr<clsOption>& obj);
  void UpdateStartFlags(const clsOption& obj);

  std::shared_ptr<ado::Connection> cnn_;
  std::string connString_;
  std::shared_ptr<clsOption> option_;
  std::string shareString_;
  std::string ctrlAccountID_;
  std::string budgetDataBaseName_;
};

}  // namespace corvane

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Parameters.h"

namespace corvane::ado {

class Connection;
class Recordset;

// A command on a connection: a text (adCmdText) or a stored procedure
// (adCmdStoredProc). A procedure's parameter list comes from its definition in
// the database, fetched on first use of Parameters() (or by Refresh): the
// return value at position 0, then the procedure's parameters in order.
class CORVANE_EXPORT Command : public Object {
 public:
  const std::shared_ptr<Connection>& ActiveConnection() const { return connection_; }
  void ActiveConnection(const std::shared_ptr<Connection>& connection);
  const std::string& CommandText() const { return text_; }
  void CommandText(const std::string& text);
  int32_t CommandType() const { return type_; }
  void CommandType(int32_t type);

  ado::Parameters& Parameters();
  // Fetches the procedure's parameter list again (values are reset).
  void Refresh();

  // Runs the command. A procedure gets the values of parameters 1..n by
  // position and sets the value of parameter 0 to its return value.
  std::shared_ptr<Recordset> Execute(int32_t* recordsAffected = nullptr);

 private:
  void RequireConnection() const;

  std::shared_ptr<Connection> connection_;
  std::string text_;
  int32_t type_ = adCmdUnknown;
  ado::Parameters parameters_;
  bool refreshed_ = false;
};

}  // namespace corvane::ado

#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"

namespace corvane {

class clsVoucherChild;

// General-ledger formula values of a document line: builds the line's QC
// formula from its subject, direction and calibers and the account and year
// of the kept connection string, and has the suite's service library compute
// it. Reads and writes no table.
class CORVANE_EXPORT clsGLFactData : public Object {
 public:
  // Keeps the account database's connection string. Always Empty.
  Variant Init(const std::string& connString);

  // The formula value of the line: 0 when no connection string is kept, else
  // the service library's value (Null gives 0), traced. Error 1008 (message
  // text alone, the cause's source) on any failure. The formula object of
  // the last call that got one stays kept.
  double GetGLQCData(const std::shared_ptr<clsVoucherChild>& objChild);

  // The QC formula of the line. Error 5 for a line value holding a double
  // quote or a line break (it would change the formula); the account
  // readers' error 1008 passes on.
  std::string GetQCFormula(const std::shared_ptr<clsVoucherChild>& objChild) const;

  // The upper-cased text between "DATA SOURCE=" and the next ";". Error 5
  // when either is missing.
  std::string GetServer(const std::string& connString) const;

 private:
  std::string connString_;
  std::shared_ptr<Object> formula_;
};

}  // namespace corvane

#pragma once

#include <string>

namespace corvane::ado {

// The last write of this thread that the storage refused (a read-only folder, no permission,
// a full disk, a database another program kept locked longer than the busy timeout), as the
// database layer described it when it raised the failure. A component
// may answer such a failure with a text of its own ("changed or deleted by someone else");
// its caller learns the cause here. Connections belong to one thread, and so does this.
//
//   WriteFailure::Forget();
//   if (!control.DoOverAudit(...) && !WriteFailure::Last().empty()) { /* say why */ }
class WriteFailure {
 public:
  static void Note(const std::string& description);
  static void Forget();
  // "" when no write failed since Forget.
  static const std::string& Last();
};

}  // namespace corvane::ado

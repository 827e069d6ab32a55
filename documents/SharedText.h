#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/SharedString.h"

namespace corvane {

// A text field of objects made by the thousand (one per line and rule) whose
// texts mostly repeat: an empty text holds nothing, and a text equal to one
// assigned shortly before on the same thread is held once for both. The text
// read stays valid while the field lives and until it is assigned again.
class CORVANE_EXPORT SharedText {
 public:
  const std::string& Text() const { return held_.Text(); }
  void Assign(const std::string& text);

  // A held text equal to `text` (not empty), one of those last assigned on
  // this thread: valid until the next call on this thread, for the caller to
  // copy what it keeps.
  static const SharedString& Recent(const std::string& text);

 private:
  SharedString held_;
};

}  // namespace corvane
